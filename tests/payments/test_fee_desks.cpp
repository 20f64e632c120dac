// Carriers' limits between desk processes on the test server, each desk with its register and
// the station and report databases shared: two desks paying the same carrier at once never
// take it beyond its day's limit, and a desk killed while holding the carrier's lock blocks
// the carrier only until the lock's lease has passed (the test backdates the lock instead of
// waiting).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "db/database.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tools/desk-driver/fleet.h"

using namespace deskdriver;

namespace {

// The demo's carrier 1 is the network's 101 (one limit); service 5 a bus's parking.
constexpr int kCarrier = 1;
constexpr int kCarrierCode = 101;
constexpr int kService = 5;

class FeeDesks : public ::testing::Test {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    station = testsupport::serverDatabase(db::DbKind::Station, true);
    report = testsupport::serverDatabase(db::DbKind::Report, true);
    check.open(station, server.credentials);
    checkReport.open(report, server.credentials);
    addDesks(check, 2);
    check.exec("UPDATE SETTING SET CONTROL_SUM = ?, SUM_LIMIT = ?", {QStringLiteral("T"), 1000});
  }

  std::unique_ptr<DeskProcess> startDesk(int desk) {
    auto reg = std::make_unique<EmulatorProcess>();
    QString error;
    EXPECT_TRUE(reg->start(&error)) << error.toStdString();
    const QString work = testsupport::tempDir() + QStringLiteral("/feedesk%1").arg(desk);
    prepareWorkDir(work, station, desk);
    // The report database is the fifth line.
    QFile ini(work + "/station.ini");
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        (station + "\r\n" + QString::number(desk) + "\r\n0\r\n\r\n" + report + "\r\n").toUtf8());
    ini.close();
    auto d = std::make_unique<DeskProcess>();
    d->start({"--work", work, "--cashier", cashierNomer(desk), "--stdin"},
             withCashierPassword(deskEnvironment(server.deskCredentials, reg->port(), 3000),
                                 cashierPassword(desk)));
    EXPECT_FALSE(d->waitFor("READY", 30000).isEmpty()) << d->lines().join('\n').toStdString();
    registers_.push_back(std::move(reg));
    return d;
  }

  // The desk's answer to a fee of amount; its READY follows.
  static QString fee(DeskProcess& d) {
    const QString line = d.waitFor("FEE ", 30000);
    d.waitFor("READY", 30000);
    return line;
  }
  static QString payFee(DeskProcess& d, int amount) {
    d.send(QStringLiteral("fee %1 %2 %3").arg(kCarrier).arg(kService).arg(amount));
    return fee(d);
  }

  double carrierFees() {
    return checkReport
        .scalar("SELECT COALESCE(SUM(SUMMA), 0) FROM DAY_DUES WHERE CARRIER = ? AND DAT_OPER = ?",
                {kCarrierCode, QDate::currentDate()})
        .toDouble();
  }
  QString lock() {
    return checkReport.scalar("SELECT LOCK FROM CARRIER_ALL WHERE CARRIER = ?", {kCarrierCode})
        .toString()
        .trimmed();
  }

  testsupport::TestServer server;
  QString station, report;
  db::Database check{"check"};
  db::Database checkReport{"checkreport"};

 private:
  std::vector<std::unique_ptr<EmulatorProcess>> registers_;
};

}  // namespace

TEST_F(FeeDesks, TwoDesksPayingOneCarrierNeverExceedItsLimit) {
  auto a = startDesk(1);
  auto b = startDesk(2);
  // Eight fees of 300.00 against a limit of 1000.00, the two desks at the same moment.
  int paid = 0;
  QStringList answers;
  for (int round = 0; round < 4; ++round) {
    const QString command = QStringLiteral("fee %1 %2 300").arg(kCarrier).arg(kService);
    a->send(command);
    b->send(command);
    for (const QString& answer : {fee(*a), fee(*b)}) {
      answers << answer;
      if (answer.startsWith("FEE PAID limit=PASSED")) {
        ++paid;
      } else {
        EXPECT_TRUE(answer.startsWith("FEE REFUSED limit=OVER_LIMIT") ||
                    answer.startsWith("FEE REFUSED limit=LOCKED"))
            << answer.toStdString();
      }
    }
  }
  EXPECT_GE(paid, 1) << answers.join('\n').toStdString();
  EXPECT_LE(paid, 3) << answers.join('\n').toStdString();
  EXPECT_DOUBLE_EQ(carrierFees(), 300.0 * paid);
  // Every fee counted in the day is a registered receipt of a fee recorded at the station.
  EXPECT_EQ(checkReport
                .scalar("SELECT COUNT(*) FROM DAY_DUES WHERE CARRIER = ? AND STATE IS NULL AND "
                        "CHECK_INF > 0",
                        {kCarrierCode})
                .toInt(),
            paid);
  EXPECT_EQ(
      check.scalar("SELECT COUNT(*) FROM DUES WHERE CHECK_INF > 0 AND CARRIER = ?", {kCarrier})
          .toInt(),
      paid);
  EXPECT_EQ(lock(), QStringLiteral("F"));
  // The day is full: the next fee is refused, whoever asks.
  if (paid == 3) {
    EXPECT_TRUE(payFee(*a, 300).startsWith("FEE REFUSED limit=OVER_LIMIT"));
  }
  a->send("quit");
  b->send("quit");
  EXPECT_TRUE(a->finish(30000));
  EXPECT_TRUE(b->finish(30000));
}

TEST_F(FeeDesks, ALockLeftByAKilledDeskExpiresWithItsLease) {
  auto dead = startDesk(1);
  dead->send(QStringLiteral("lock %1").arg(kCarrier));
  ASSERT_EQ(dead->waitFor("LOCK ", 30000), QStringLiteral("LOCK TAKEN"))
      << dead->lines().join('\n').toStdString();
  dead->kill();
  ASSERT_EQ(lock(), QStringLiteral("T"));

  // Within the lease the carrier stays locked: refused at once, nothing written.
  auto live = startDesk(2);
  EXPECT_TRUE(payFee(*live, 100).startsWith("FEE REFUSED limit=LOCKED"));
  EXPECT_DOUBLE_EQ(carrierFees(), 0.0);
  EXPECT_EQ(lock(), QStringLiteral("T"));

  // Once the lease has passed the lock is free: taken over, the fee paid, the lock released,
  // and the take-over written in the desk's daily log.
  checkReport.exec(
      "UPDATE CARRIER_ALL SET LOCK_AT = DATEADD(MINUTE, -10, CURRENT_TIMESTAMP) WHERE CARRIER = ?",
      {kCarrierCode});
  EXPECT_TRUE(payFee(*live, 100).startsWith("FEE PAID limit=PASSED"))
      << live->lines().join('\n').toStdString();
  EXPECT_DOUBLE_EQ(carrierFees(), 100.0);
  EXPECT_EQ(lock(), QStringLiteral("F"));
  QString log;
  for (const QString& name :
       QDir(testsupport::tempDir() + "/feedesk2/LOG").entryList({"*.log"}, QDir::Files)) {
    QFile f(testsupport::tempDir() + "/feedesk2/LOG/" + name);
    if (f.open(QIODevice::ReadOnly)) log += QString::fromUtf8(f.readAll());
  }
  EXPECT_TRUE(log.contains(QStringLiteral("Блокировка перевозчика %1").arg(kCarrierCode)))
      << log.toStdString();
  live->send("quit");
  EXPECT_TRUE(live->finish(30000));
}
