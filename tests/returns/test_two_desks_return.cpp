// Two desk processes on the test server taking the same ticket back at the same moment: the
// ticket is returned once, with one refund in the database and one in the registers' journals.
#include <gtest/gtest.h>

#include <memory>

#include "db/database.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tools/desk-driver/fleet.h"
#include "trips/instances.h"

using namespace deskdriver;

// Sets up one sold ticket on trip 101 for tomorrow and starts two desk processes, each with its
// own register emulator. Both get the same return command before either reply is read, so the two
// returns run at the same time.
TEST(TwoDesksReturn, TheSameTicketIsRefundedOnce) {
  ST_REQUIRE_TEST_SERVER();
  const testsupport::TestServer server = *testsupport::testServer();
  const QString location = testsupport::serverDatabase(db::DbKind::Station, true);
  db::Database check("two-desks-check");
  check.open(location, server.credentials);
  addDesks(check, 2);

  const QDate date = QDate::currentDate().addDays(1);
  const int trip = check.scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = '101'").toInt();
  const int cw =
      trips::FindOrCreateCruise_Work(check, trip, date, trips::TripSettings::read(check));
  const int ticket = static_cast<int>(check.generator(QStringLiteral("TICKET")));
  // CHECK_INF 41 and trip number 101 are the receipt and the trip that the return command below
  // names, so both desks look up this one row.
  check.exec(
      "INSERT INTO TICKET (TICKET, CRUISE_WORK, DAT, SEAT, PRICE, ST_TAKE, KOMISSION, PRICE_BAG, "
      "BAGGAGE, NDS, NDS_BAG, ITOGO, FROM_ST, TO_ST, CASHIER, CHECKOUT, CHECK_INF, TIME_DEPT) "
      "VALUES (?,?,CURRENT_TIMESTAMP,5,100,5,3,0,0,0,0,108,1,8,1,1,41,'23:00')",
      {ticket, cw});

  std::vector<std::unique_ptr<EmulatorProcess>> registers;
  std::vector<std::unique_ptr<DeskProcess>> desks;
  for (int d = 1; d <= 2; ++d) {
    auto reg = std::make_unique<EmulatorProcess>();
    QString error;
    ASSERT_TRUE(reg->start(&error)) << error.toStdString();
    ASSERT_TRUE(reg->control(R"({"cash":"1000.00","lastDocNumber":100})"));
    const QString work = testsupport::tempDir() + QStringLiteral("/tworeturn%1").arg(d);
    prepareWorkDir(work, location, d);
    auto desk = std::make_unique<DeskProcess>();
    desk->start({"--work", work, "--cashier", cashierNomer(d), "--stdin"},
                withCashierPassword(deskEnvironment(server.deskCredentials, reg->port(), 3000),
                                    cashierPassword(d)));
    // An empty line means READY was not seen within the 60 s wait, and the desk's output so far is
    // printed to show why.
    ASSERT_FALSE(desk->waitFor("READY", 60000).isEmpty()) << desk->lines().join('\n').toStdString();
    registers.push_back(std::move(reg));
    desks.push_back(std::move(desk));
  }

  const QString command = QStringLiteral("return 41 1 %1 101").arg(date.toString(Qt::ISODate));
  // Every command goes out before any reply is awaited. Sending and waiting desk by desk would let
  // the first return finish before the second starts, and the race would not happen.
  for (auto& d : desks) d->send(command);
  QStringList results;
  for (auto& d : desks) {
    const QString line = d->waitFor("RETURN", 60000);
    ASSERT_FALSE(line.isEmpty()) << d->lines().join('\n').toStdString();
    // Keeps the second space-separated word of the RETURN line, the result word that is counted
    // against Done below.
    results << line.section(' ', 1, 1);
  }
  for (auto& d : desks) {
    d->send("quit");
    EXPECT_TRUE(d->finish(30000));
  }

  // On failure all result words are printed, so a second Done or an unexpected word shows which
  // desk gave it.
  EXPECT_EQ(results.count("Done"), 1) << results.join(',').toStdString();
  EXPECT_EQ(check.scalar("SELECT COUNT(*) FROM RET_TICKET WHERE TICKET = ?", {ticket}).toInt(), 1);
  // A positive CHECK_INF on the refund row shows the refund was tied to a register document.
  EXPECT_GT(check.scalar("SELECT CHECK_INF FROM RET_TICKET WHERE TICKET = ?", {ticket}).toInt(), 0);
  int refunds = 0;
  // Return documents are counted over both journals, because either desk's register may hold the
  // one refund.
  for (auto& r : registers) {
    const auto journal = r->journal();
    ASSERT_TRUE(journal);
    for (const auto& doc : *journal)
      if (doc.kind == fiscal::DocKind::Return) ++refunds;
  }
  EXPECT_EQ(refunds, 1);
}
