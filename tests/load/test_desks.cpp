// Eight desks, each a desk-driver process with a fiscal-emulator of its own and a desk
// number of its own, sell at once on the same few trip instances of one database on the
// test server, with random stretches and seats. Afterwards the database and the eight
// registers must agree and no seat may be sold twice for overlapping stretches.
#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "db/database.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tools/desk-driver/fleet.h"

using namespace deskdriver;

namespace {

constexpr int kDesks = 8;
// Long enough for every desk to meet the others on the same seats many times, short enough
// for the suite on two cores.
constexpr int kSeconds = 20;

}  // namespace

TEST(EightDesks, SellOnTheSameInstancesWithoutDoubleSeatsOrLostReceipts) {
  ST_REQUIRE_TEST_SERVER();
  const auto server = *testsupport::testServer();
  const QString location = testsupport::serverDatabase(db::DbKind::Station, true);
  db::Database db("check");
  db.open(location, server.credentials);
  addDesks(db, kDesks);
  const int afterTicket = db.scalar("SELECT MAX(TICKET) FROM TICKET").toInt();

  std::vector<std::unique_ptr<EmulatorProcess>> registers;
  std::vector<std::unique_ptr<DeskProcess>> desks;
  for (int d = 1; d <= kDesks; ++d) {
    auto reg = std::make_unique<EmulatorProcess>();
    QString error;
    ASSERT_TRUE(reg->start(&error)) << error.toStdString();
    const QString work = testsupport::tempDir() + QStringLiteral("/desk%1").arg(d);
    prepareWorkDir(work, location, d);
    auto desk = std::make_unique<DeskProcess>();
    // Three trips of one route with four stops: every stretch of it, the proposed seat or
    // any seat of the bus. Every other desk then sells on to the next passengers of the trip
    // at the seats the window proposes, which other desks may take meanwhile.
    QStringList args = {"--work", work, "--cashier", cashierNomer(d), "--trips", "103,105,107"};
    args.append({"--random-seats", "--seconds", QString::number(kSeconds)});
    args.append({"--seed", QString::number(d)});
    if (d % 2 == 0) args.append({"--tickets-per-trip", "3"});
    desk->start(args,
                // A register that is merely slow under the load must not look silent.
                withCashierPassword(deskEnvironment(server.deskCredentials, reg->port(), 15000),
                                    cashierPassword(d)));
    registers.push_back(std::move(reg));
    desks.push_back(std::move(desk));
  }

  std::map<int, QList<fiscal::Document>> journals;
  int sold = 0, taken = 0, writeErrors = 0;
  for (int d = 1; d <= kDesks; ++d) {
    DeskProcess& desk = *desks[size_t(d - 1)];
    const QString done = desk.waitFor("DONE", (kSeconds + 90) * 1000);
    ASSERT_FALSE(done.isEmpty()) << "desk " << d << " did not finish:\n"
                                 << desk.lines().join('\n').toStdString();
    std::printf("desk %d: %s\n", d, qPrintable(done));
    ASSERT_TRUE(desk.finish(30000));
    EXPECT_EQ(desk.exitCode(), 0);
    sold += desk.linesStartingWith("SALE Sold").size();
    taken += desk.linesStartingWith("SALE SeatTaken").size();
    // A desk that could not write a sale it was asked for shows this; under the load the
    // writes wait for each other and are tried again instead.
    for (const QString& line : desk.linesStartingWith("MSG:"))
      if (line.contains(QStringLiteral("Ошибка при записе в ведомость билетов"))) ++writeErrors;
    // No sale may end without the register's word: nothing unknown, nothing unregistered.
    EXPECT_TRUE(desk.linesStartingWith("SALE Unknown").isEmpty()) << done.toStdString();
    EXPECT_TRUE(desk.linesStartingWith("SALE NotRegistered").isEmpty()) << done.toStdString();
    auto journal = registers[size_t(d - 1)]->journal();
    ASSERT_TRUE(journal.has_value()) << "register of desk " << d << " does not answer";
    journals[d] = *journal;
  }
  std::printf("eight desks in %d s: %d sold, %d refused by the database as taken\n", kSeconds, sold,
              taken);
  EXPECT_GT(sold, kDesks);
  EXPECT_EQ(writeErrors, 0);

  const Agreement a = checkAgreement(db, journals, afterTicket);
  EXPECT_TRUE(a.problems.isEmpty()) << a.problems.join('\n').toStdString();
  EXPECT_TRUE(a.marked.empty());
  EXPECT_TRUE(a.unmatchedReceipts.empty());
  EXPECT_EQ(a.liveTickets, sold);
  EXPECT_EQ(a.receipts, sold);

  const std::vector<int> instances = instancesSoldAfter(db, afterTicket);
  EXPECT_GE(instances.size(), 3u);
  const QStringList seats = checkSeats(db, instances);
  EXPECT_TRUE(seats.isEmpty()) << seats.join('\n').toStdString();
  const QStringList counts = checkSeatCounts(db, instances);
  EXPECT_TRUE(counts.isEmpty()) << counts.join('\n').toStdString();
  // One instance per trip and date, however many desks chose the trip at once.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM (SELECT CRUISE, DAT FROM CRUISE_WORK "
                      "GROUP BY CRUISE, DAT HAVING COUNT(*) > 1)")
                .toInt(),
            0);
}
