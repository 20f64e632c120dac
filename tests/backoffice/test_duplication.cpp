// Duplication of a station's rows into the report database on the test Firebird server, as a
// desk does it (the desk user with its role on both databases): a day copied and copied again
// without change, a run whose report connection is cut mid-way and the run after it, two
// desks of one station at once, and a desk linked to another station copying its own rows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <memory>

#include "backoffice/duplication.h"
#include "desk/dmst.h"
#include "tests/backoffice/station_day.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"

namespace {

constexpr int kCode = 6810100;

// Every copied table: the station's row count must match the copies of this station, with no
// key copied twice.
struct Census {
  QString table;
  qlonglong station = 0, copies = 0, doubled = 0;
};

class DuplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    stationPath = testsupport::serverDatabase(db::DbKind::Station, true);
    reportPath = testsupport::serverDatabase(db::DbKind::Report);
    owner.open(stationPath, server.credentials);
    owner.exec(
        "UPDATE SETTING SET KOD_REPORT = ?, IPASSWORD = 'ip-secret', PWD_1C = 'pwd-secret', "
        "S_PWORD = 'mail-secret', FP_PASSWORD = 4321, S_USER = 'kasa'",
        {kCode});
    station.open(stationPath, server.deskCredentials);
    report.open(reportPath, server.deskCredentials);
  }

  std::vector<Census> census(db::Database& st, db::Database& rep, int code = kCode) {
    std::vector<Census> out;
    for (const auto& t : backoffice::DuplicatedTables()) {
      Census c{t.source};
      c.station = st.scalar("SELECT COUNT(*) FROM " + t.source).toLongLong();
      c.copies = rep.scalar("SELECT COUNT(*) FROM " + t.copy + " WHERE STATION_REP = ?", {code})
                     .toLongLong();
      c.doubled =
          rep.scalar("SELECT COUNT(*) FROM (SELECT " + t.source + " FROM " + t.copy +
                         " WHERE STATION_REP = ? GROUP BY " + t.source + " HAVING COUNT(*) > 1)",
                     {code})
              .toLongLong();
      out.push_back(c);
    }
    return out;
  }
  void expectWhole(db::Database& st, db::Database& rep) {
    for (const Census& c : census(st, rep)) {
      EXPECT_EQ(c.copies, c.station) << c.table.toStdString();
      EXPECT_EQ(c.doubled, 0) << c.table.toStdString();
    }
  }
  // The copies of tickets as they stand: report key, source key and the columns a return
  // changes.
  QStringList ticketCopies() {
    QStringList out;
    for (const db::Row& r : report.query(
             "SELECT TICKET_REP, TICKET, PRICE, RET_TICKET, FIO, STATION_REP FROM TICKET_REP "
             "ORDER BY TICKET"))
      out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(r.toInt("TICKET_REP"))
                 .arg(r.toInt("TICKET"))
                 .arg(r.toDouble("PRICE"))
                 .arg(r.toInt("RET_TICKET"))
                 .arg(r.toString("FIO"))
                 .arg(r.toInt("STATION_REP"));
    return out;
  }

  testsupport::TestServer server;
  QString stationPath, reportPath;
  db::Database owner{"dup-owner"};
  db::Database station{"dup-station"};
  db::Database report{"dup-report"};
};

TEST_F(DuplicationTest, DayCopiedThenCopiedAgainWithoutChange) {
  // A key taken by a sale whose transaction commits only after the first run.
  const qlonglong late = owner.generator(QStringLiteral("TICKET"));
  const auto day = testsupport::WriteStationDay(owner, 300);
  backoffice::Duplication d(station, report, kCode);
  d.setBatchSize(64);
  std::vector<backoffice::DuplicationProgress> seen;
  d.onProgress([&](const backoffice::DuplicationProgress& p) { seen.push_back(p); });
  const auto first = d.run();
  ASSERT_TRUE(first.ok) << first.message.toStdString() << ": " << first.error.toStdString();
  expectWhole(station, report);
  EXPECT_EQ(report.scalar("SELECT COUNT(*) FROM TICKET_REP").toInt(),
            station.scalar("SELECT COUNT(*) FROM TICKET").toInt());
  EXPECT_GE(report.scalar("SELECT COUNT(*) FROM TICKET_REP").toInt(), day.tickets);
  // The progress moved through every table and ended with all of them done.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().tablesDone, seen.back().tablesTotal);
  EXPECT_EQ(seen.back().tablesTotal, 33);
  EXPECT_GT(
      std::count_if(seen.begin(), seen.end(),
                    [](const auto& p) { return p.title == QStringLiteral("Проданные билеты"); }),
      5);

  // The settings row went without its secrets; a user name is not one.
  const auto s = report.first("SELECT * FROM SETTING_REP WHERE STATION_REP = ?", {kCode});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->toInt("KOD_REPORT"), kCode);
  EXPECT_EQ(s->toString("S_USER"), "kasa");
  for (const char* secret : {"IPASSWORD", "PWD_1C", "S_PWORD", "FP_PASSWORD"})
    EXPECT_TRUE(s->isNull(secret)) << secret;
  EXPECT_EQ(report.scalar("SELECT COUNT(*) FROM SETTING_REP").toInt(), 1);

  // Again at once: nothing new, nothing changed, no copy added.
  const QStringList before = ticketCopies();
  const auto again = d.run();
  ASSERT_TRUE(again.ok) << again.message.toStdString();
  EXPECT_EQ(again.rows, 0);
  EXPECT_EQ(ticketCopies(), before);
  expectWhole(station, report);
  EXPECT_EQ(report.scalar("SELECT COUNT(*) FROM SETTING_REP").toInt(), 1);

  // A ticket returned and a new one sold: the first copy changes in place (same report key),
  // the second is added; nothing else moves.
  const int changed = owner
                          .scalar(
                              "SELECT MIN(TICKET) FROM TICKET WHERE RET_TICKET IS NULL "
                              "AND FIO STARTING WITH 'Пасажир'")
                          .toInt();
  const QVariant copyKey =
      report.scalar("SELECT TICKET_REP FROM TICKET_REP WHERE TICKET = ?", {changed});
  owner.exec("UPDATE TICKET SET RET_TICKET = 777, FIO = 'Змінено' WHERE TICKET = ?", {changed});
  testsupport::WriteStationDay(owner, 1);
  const auto third = d.run();
  ASSERT_TRUE(third.ok) << third.message.toStdString();
  EXPECT_EQ(third.rows, 2);
  expectWhole(station, report);
  const auto copy = report.first(
      "SELECT TICKET_REP, RET_TICKET, FIO FROM TICKET_REP WHERE TICKET = ?", {changed});
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->value("TICKET_REP"), copyKey);
  EXPECT_EQ(copy->toInt("RET_TICKET"), 777);
  EXPECT_EQ(copy->toString("FIO"), QStringLiteral("Змінено"));

  // The late sale commits: below the mark's key, and still copied by the next run.
  owner.exec("INSERT INTO TICKET (TICKET, CRUISE_WORK, SEAT, PRICE, FIO) VALUES (?, 1, 1, 10, 'L')",
             {late});
  const auto fourth = d.run();
  ASSERT_TRUE(fourth.ok) << fourth.message.toStdString();
  EXPECT_EQ(fourth.rows, 1);
  expectWhole(station, report);
  EXPECT_EQ(report.scalar("SELECT FIO FROM TICKET_REP WHERE TICKET = ?", {late}).toString(), "L");
}

// A run whose report connection is cut after a few batches of tickets stops at TICKET, keeps
// what the committed batches wrote and its mark there; the next run completes the copy with
// neither a row twice nor one missing.
TEST_F(DuplicationTest, CutConnectionThenNextRunCompletes) {
  testsupport::WriteStationDay(owner, 400);
  const qlonglong attachment =
      report.scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
  db::Database killer("dup-killer");
  killer.open(reportPath, server.deskCredentials);

  backoffice::Duplication d(station, report, kCode);
  d.setBatchSize(50);
  int ticketBatches = 0;
  d.onProgress([&](const backoffice::DuplicationProgress& p) {
    if (p.title == QStringLiteral("Проданные билеты") && ++ticketBatches == 4)
      killer.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {attachment});
  });
  const auto cut = d.run();
  ASSERT_FALSE(cut.ok);
  EXPECT_EQ(cut.failedTable, "TICKET");
  EXPECT_TRUE(cut.message.startsWith(QStringLiteral("Ошибка таблица TICKET запись ")))
      << cut.message.toStdString();

  // What was committed stands, and the mark is where it ended.
  const qlonglong mark = killer
                             .scalar(
                                 "SELECT LAST_KEY FROM DUP_MARK WHERE STATION_REP = ? AND "
                                 "TAB = 'TICKET'",
                                 {kCode})
                             .toLongLong();
  const qlonglong copied =
      killer.scalar("SELECT COUNT(*) FROM TICKET_REP WHERE STATION_REP = ?", {kCode}).toLongLong();
  EXPECT_GT(copied, 0);
  EXPECT_EQ(copied % 50, 0);
  EXPECT_EQ(station.scalar("SELECT COUNT(*) FROM TICKET WHERE TICKET <= ?", {mark}).toLongLong(),
            copied);
  EXPECT_LT(copied, station.scalar("SELECT COUNT(*) FROM TICKET").toLongLong());
  EXPECT_EQ(killer.scalar("SELECT COUNT(*) FROM SETTING_REP").toInt(), 0);

  report.close();
  report.open(reportPath, server.deskCredentials);
  backoffice::Duplication next(station, report, kCode);
  const auto done = next.run();
  ASSERT_TRUE(done.ok) << done.message.toStdString() << ": " << done.error.toStdString();
  expectWhole(station, report);
  EXPECT_EQ(report.scalar("SELECT COUNT(*) FROM SETTING_REP").toInt(), 1);
}

// Two desks of the station duplicate at the same moment, each with its own connections: both
// finish, and every row is there once.
TEST_F(DuplicationTest, TwoDesksAtOnce) {
  testsupport::WriteStationDay(owner, 600);
  std::atomic<int> ready{0};
  backoffice::DuplicationResult results[2];
  auto desk = [&](int n) {
    db::Database st(QStringLiteral("dup-st-%1").arg(n));
    db::Database rep(QStringLiteral("dup-rep-%1").arg(n));
    st.open(stationPath, server.deskCredentials);
    rep.open(reportPath, server.deskCredentials);
    backoffice::Duplication d(st, rep, kCode);
    d.setBatchSize(40);
    ++ready;
    while (ready < 2) QThread::yieldCurrentThread();
    results[n] = d.run();
  };
  std::unique_ptr<QThread> a(QThread::create(desk, 0)), b(QThread::create(desk, 1));
  a->start();
  b->start();
  a->wait();
  b->wait();
  for (const auto& r : results)
    EXPECT_TRUE(r.ok) << r.message.toStdString() << ": " << r.error.toStdString();
  expectWhole(station, report);
  EXPECT_EQ(report.scalar("SELECT COUNT(*) FROM SETTING_REP").toInt(), 1);
}

// A desk linked to another station copies the rows of its own station under its own code;
// the linked station's rows stay out.
TEST_F(DuplicationTest, LinkedDeskCopiesItsHomeStation) {
  const QString farPath = testsupport::serverDatabase(db::DbKind::Station, true);
  db::Database far("dup-far");
  far.open(farPath, server.credentials);
  far.exec("UPDATE SETTING SET KOD_REPORT = 6810400");
  far.exec("INSERT INTO TICKET (CRUISE_WORK, SEAT, PRICE, FIO) VALUES (1, 1, 50, 'FAR')");
  const auto day = testsupport::WriteStationDay(owner, 30);

  const QString workDir = testsupport::tempDir() + "/duplinked";
  QDir().mkpath(workDir);
  QFile ini(workDir + "/station.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write((stationPath + "\r\n1\r\n\r\n\r\n" + reportPath + "\r\n").toUtf8());
  ini.close();
  auto dm = std::make_unique<desk::TDmSt>();
  dm->credentials = server.deskCredentials;
  ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
  ASSERT_TRUE(dm->LinkRemoteStation(farPath));
  ASSERT_TRUE(dm->LinkedToRemote());

  const auto r = backoffice::DuplicateData(*dm);
  ASSERT_TRUE(r.ok) << r.message.toStdString() << ": " << r.error.toStdString();
  EXPECT_TRUE(dm->DbReport.isOpen());
  EXPECT_EQ(report.scalar("SELECT COUNT(*) FROM TICKET_REP WHERE FIO = 'FAR'").toInt(), 0);
  EXPECT_EQ(report.scalar("SELECT COUNT(DISTINCT STATION_REP) FROM TICKET_REP").toInt(), 1);
  EXPECT_EQ(report.scalar("SELECT COUNT(*) FROM TICKET_REP WHERE STATION_REP = ?", {kCode}).toInt(),
            owner.scalar("SELECT COUNT(*) FROM TICKET").toInt());
  EXPECT_GE(owner.scalar("SELECT COUNT(*) FROM TICKET").toInt(), day.tickets);
  EXPECT_EQ(report.scalar("SELECT KOD_REPORT FROM SETTING_REP").toInt(), kCode);
  dm->UnlinkRemoteStation();
}

}  // namespace
