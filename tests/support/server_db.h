#pragma once
// The Firebird server that ./test.sh starts for tests of several connections or processes on
// one database (scripts/fbserver.sh). Run by hand without it, such tests skip.

#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "db/schema.h"

namespace testsupport {

struct TestServer {
  QString server;  // "host/port"
  QString dir;     // the server's folder for databases (the server may open nothing else)
  db::Credentials credentials;  // the tests' own user, not the server's administrator
  // What a cash desk connects as: a user that owns nothing, with the role ST_DESK, which
  // serverDatabase() grants it (the owner's credentials when ST_FB_DESK_USER is not set).
  db::Credentials deskCredentials;

  // "host/port:<dir>/<file>"
  QString location(const QString& file) const { return server + ':' + dir + '/' + file; }
};

// From ST_FB_SERVER, ST_FB_USER, ST_FB_PASSWORD, ST_FB_DESK_USER, ST_FB_DESK_PASSWORD and
// ST_FB_DIR; nullopt when ST_FB_SERVER is not set.
std::optional<TestServer> testServer();

// Location of a new database on the test server holding the whole schema (and the demo
// network with demo), owned by the test user, the desk user granted ST_DESK (station and
// report databases). Throws
// db::Error without a server.
QString serverDatabase(db::DbKind kind = db::DbKind::Station, bool demo = false);

}  // namespace testsupport

// The first statement of a test that needs the test server.
#define ST_REQUIRE_TEST_SERVER()                                                        \
  do {                                                                                  \
    if (!testsupport::testServer())                                                     \
      GTEST_SKIP() << "ST_FB_SERVER is not set: run ./test.sh, or start a server with " \
                      "scripts/fbserver.sh start DIR and source DIR/env";               \
  } while (0)
