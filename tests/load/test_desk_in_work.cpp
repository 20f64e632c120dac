// The in-work flags of a desk on the test server: a desk process killed while in work does
// not lock its desk number out (its attachment is gone, so its flag is free), and a second
// live workstation started with the same desk number is refused while the first works.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "db/database.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tools/desk-driver/fleet.h"

using namespace deskdriver;

namespace {

constexpr int kDesk = 1;

class DeskInWork : public ::testing::Test {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    location = testsupport::serverDatabase(db::DbKind::Station, true);
    check.open(location, server.credentials);
    addDesks(check, 3);  // cashiers cashierNomer(1..3); every workstation below is desk 1
  }

  // A workstation on desk 1 with its own register and working folder.
  std::unique_ptr<DeskProcess> startDesk(int cashier) {
    auto reg = std::make_unique<EmulatorProcess>();
    QString error;
    EXPECT_TRUE(reg->start(&error)) << error.toStdString();
    const QString work = testsupport::tempDir() + QStringLiteral("/inwork%1").arg(n_++);
    prepareWorkDir(work, location, kDesk);
    auto d = std::make_unique<DeskProcess>();
    d->start({"--work", work, "--cashier", cashierNomer(cashier), "--stdin"},
             withCashierPassword(deskEnvironment(server.deskCredentials, reg->port(), 3000),
                                 cashierPassword(cashier)));
    registers_.push_back(std::move(reg));
    return d;
  }

  QString flag(const QString& sql, int key) {
    return check.scalar(sql, {key}).toString().trimmed();
  }

  // The server notices a killed client when its socket closes; wait until its attachment
  // is gone (the monitoring tables are read in a fresh transaction each time).
  bool attachmentGone(qint64 pid) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
      if (check.scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ?", {pid})
              .toInt() == 0)
        return true;
      check.close();
      check.open(location, server.credentials);
      QThread::msleep(100);
    }
    return false;
  }

  testsupport::TestServer server;
  QString location;
  db::Database check{"check"};

 private:
  std::vector<std::unique_ptr<EmulatorProcess>> registers_;
  int n_ = 0;
};

}  // namespace

TEST_F(DeskInWork, AKilledDeskDoesNotLockItsDeskOutAndASecondLiveOneIsRefused) {
  // The first workstation logs in and dies in work: its flags stay set.
  auto dead = startDesk(1);
  ASSERT_FALSE(dead->waitFor("READY", 30000).isEmpty()) << dead->lines().join('\n').toStdString();
  ASSERT_EQ(flag("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = ?", kDesk), "T");
  const qint64 pid = dead->pid();
  dead->kill();
  ASSERT_TRUE(attachmentGone(pid));
  EXPECT_EQ(flag("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = ?", kDesk), "T");

  // Started again on the same desk number by the same cashier, without the administrator
  // freeing anything.
  auto again = startDesk(1);
  ASSERT_FALSE(again->waitFor("READY", 30000).isEmpty()) << again->lines().join('\n').toStdString();
  EXPECT_EQ(again->linesStartingWith("LOGGED IN").value(0).toStdString(),
            QStringLiteral("LOGGED IN desk=%1 cashier=701").arg(kDesk).toStdString());
  const qint64 holder =
      check.scalar("SELECT IN_WORK_ATT FROM CHECKOUT WHERE CHECKOUT = ?", {kDesk}).toLongLong();
  EXPECT_EQ(check
                .scalar("SELECT MON$REMOTE_PID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?",
                        {holder})
                .toLongLong(),
            again->pid());

  // A second live workstation with the same desk number is refused and frees nothing.
  auto second = startDesk(3);
  EXPECT_TRUE(second->finish(30000));
  EXPECT_EQ(second->exitCode(), 3);
  EXPECT_EQ(second->linesStartingWith(QStringLiteral("MSG:  Данный кассовый аппарат уже в работе"))
                .size(),
            1)
      << second->lines().join('\n').toStdString();
  EXPECT_TRUE(second->linesStartingWith("LOGGED IN").isEmpty());
  EXPECT_EQ(flag("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = ?", kDesk), "T");
  EXPECT_EQ(
      check.scalar("SELECT IN_WORK_ATT FROM CHECKOUT WHERE CHECKOUT = ?", {kDesk}).toLongLong(),
      holder);
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 701), "T");
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 703), "F");

  // The working desk's close frees the desk and its cashier.
  again->send("quit");
  ASSERT_TRUE(again->finish(30000));
  EXPECT_EQ(again->exitCode(), 0);
  EXPECT_EQ(flag("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = ?", kDesk), "F");
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 701), "F");
}
