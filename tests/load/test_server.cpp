// The test server itself: the tests' user creates databases there and connections of
// different clients see each other's committed work.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <optional>
#include <thread>

#include "db/database.h"
#include "db/schema.h"
#include "tests/support/server_db.h"

using namespace db;

TEST(TestServer, TwoConnectionsSeeEachOthersCommittedRows) {
  ST_REQUIRE_TEST_SERVER();
  const auto server = *testsupport::testServer();
  const QString location =
      server.location(QStringLiteral("pair_%1.fdb").arg(QCoreApplication::applicationPid()));
  dropDatabase(location, server.credentials);
  createEmptyDatabase(location, server.credentials, 3);

  Database a("a"), b("b");
  a.open(location, server.credentials);
  b.open(location, server.credentials);
  a.exec("CREATE TABLE DESK_NOTE (DESK INTEGER, NOTE VARCHAR(40))");

  {
    Database::Transaction t(a);
    a.exec("INSERT INTO DESK_NOTE VALUES (?, ?)", {1, QStringLiteral("перша каса")});
    // Not yet committed: the other desk does not see it.
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM DESK_NOTE").toInt(), 0);
    t.commit();
  }
  EXPECT_EQ(b.scalar("SELECT NOTE FROM DESK_NOTE WHERE DESK = ?", {1}).toString(),
            QStringLiteral("перша каса"));

  b.exec("INSERT INTO DESK_NOTE VALUES (?, ?)", {2, QStringLiteral("друга")});
  EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM DESK_NOTE").toInt(), 2);

  // The server really is a server: both connections are attachments of their own.
  EXPECT_GE(a.scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROTOCOL IS NOT NULL")
                .toInt(),
            2);
  a.close();
  b.close();
  dropDatabase(location, server.credentials);
}

TEST(TestServer, ServesAStationDatabaseToTheTestUser) {
  ST_REQUIRE_TEST_SERVER();
  const auto server = *testsupport::testServer();
  Database d("station");
  d.open(testsupport::serverDatabase(DbKind::Station, true), server.credentials);
  EXPECT_EQ(d.scalar("SELECT CURRENT_USER FROM RDB$DATABASE").toString(),
            server.credentials.user.toUpper());
  EXPECT_GT(d.scalar("SELECT COUNT(*) FROM CASHIER").toInt(), 0);
  // The user owns what it reads: writes and procedures need no grants.
  Database::Transaction t(d);
  EXPECT_GT(d.generator("TICKET"), 0);
  t.commit();
}

// Two desks on one row: the lock time-out, a conflict the holder's commit resolves, and a
// rollback that lets the waiting write through.
class RowLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    location = testsupport::serverDatabase(DbKind::Station);
    a.open(location, server.credentials);
    b.open(location, server.credentials);
    b.setLockTimeout(1);
    a.exec("INSERT INTO SETTING (SETTING, KOL_CHAR) VALUES (?, ?)", {1, 10});
    a.begin();
    a.exec("UPDATE SETTING SET KOL_CHAR = KOL_CHAR + 1 WHERE SETTING = ?", {1});
  }
  // b's update of the row a holds; the error it gave, if any.
  std::optional<Error> bUpdates() {
    try {
      b.exec("UPDATE SETTING SET KOL_CHAR = KOL_CHAR + 100 WHERE SETTING = ?", {1});
      return std::nullopt;
    } catch (const Error& e) {
      return e;
    }
  }
  testsupport::TestServer server;
  QString location;
  Database a{"holder"}, b{"waiter"};
};

TEST_F(RowLocks, AWriteWaitsForTheLockTimeOutAndFails) {
  for (int seconds : {1, 2}) {
    SCOPED_TRACE(seconds);
    b.setLockTimeout(seconds);
    b.begin();
    const auto e = bUpdates();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind(), ErrorKind::LockTimeout) << e->what();
    b.rollback();
  }
  a.commit();
}

TEST_F(RowLocks, TheHoldersCommitEndsTheWaitWithAConflict) {
  // Firebird 3 reports the row the holder committed as a conflict at once under either
  // isolation; read committed runs the same statement again in the same transaction on the
  // committed row, a snapshot has to start again.
  b.setLockTimeout(30);
  int expected = 11;
  for (auto isolation : {Database::Isolation::ReadCommitted, Database::Isolation::Snapshot}) {
    const bool readCommitted = isolation == Database::Isolation::ReadCommitted;
    SCOPED_TRACE(readCommitted ? "read committed" : "snapshot");
    if (!a.inTransaction()) {
      a.begin();
      a.exec("UPDATE SETTING SET KOL_CHAR = KOL_CHAR + 1 WHERE SETTING = ?", {1});
      ++expected;
    }
    b.setWriteIsolation(isolation);
    b.begin();
    std::thread holder([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      a.commit();
    });
    const auto e = bUpdates();
    holder.join();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind(), ErrorKind::LockConflict) << e->what();
    const auto again = bUpdates();
    EXPECT_EQ(!again, readCommitted);
    if (again) {
      EXPECT_EQ(again->kind(), ErrorKind::LockConflict) << again->what();
      b.rollback();
      b.begin();
      EXPECT_FALSE(bUpdates());
    }
    b.commit();
    expected += 100;
    EXPECT_EQ(a.scalar("SELECT KOL_CHAR FROM SETTING WHERE SETTING = ?", {1}).toInt(), expected);
  }
}

TEST_F(RowLocks, TheHoldersRollbackLetsTheWaitingWriteThrough) {
  b.setLockTimeout(30);
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    a.rollback();
  });
  // Outside begin(): the write's own transaction waits the same way.
  const auto e = bUpdates();
  holder.join();
  EXPECT_FALSE(e) << e->what();
  EXPECT_EQ(a.scalar("SELECT KOL_CHAR FROM SETTING WHERE SETTING = ?", {1}).toInt(), 110);
}

TEST(TestServer, AConnectionDroppedByTheServerIsLost) {
  ST_REQUIRE_TEST_SERVER();
  const auto server = *testsupport::testServer();
  const QString location = testsupport::serverDatabase(DbKind::Station);
  Database desk("desk"), admin("admin");
  desk.open(location, server.credentials);
  admin.open(location, server.credentials);
  const int id = desk.scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toInt();
  // The test user may end its own attachments.
  admin.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {id});
  for (const char* sql : {"SELECT COUNT(*) FROM SETTING", "SELECT COUNT(*) FROM CASHIER"}) {
    try {
      desk.scalar(sql);
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::ConnectionLost) << e.what();
      EXPECT_TRUE(Database::isConnectionLost(e));
    }
  }
  EXPECT_THROW(desk.begin(), Error);
  desk.close();
  desk.open(location, server.credentials);
  EXPECT_EQ(desk.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 0);
}
