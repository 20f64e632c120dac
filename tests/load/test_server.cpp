// The test server itself: the tests' user creates databases there and connections of
// different clients see each other's committed work.
#include <gtest/gtest.h>

#include <QCoreApplication>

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
