#include "tests/support/server_db.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>

#include "tests/support/test_db.h"

namespace testsupport {

std::optional<TestServer> testServer() {
  const QString server = qEnvironmentVariable("ST_FB_SERVER");
  if (server.isEmpty()) return std::nullopt;
  TestServer s;
  s.server = server;
  s.dir = qEnvironmentVariable("ST_FB_DIR");
  s.credentials.user = qEnvironmentVariable("ST_FB_USER");
  s.credentials.password = qEnvironmentVariable("ST_FB_PASSWORD");
  s.deskCredentials = s.credentials;
  if (!qEnvironmentVariable("ST_FB_DESK_USER").isEmpty()) {
    s.deskCredentials.user = qEnvironmentVariable("ST_FB_DESK_USER");
    s.deskCredentials.password = qEnvironmentVariable("ST_FB_DESK_PASSWORD");
    s.deskCredentials.role = QStringLiteral("ST_DESK");
  }
  return s;
}

QString serverDatabase(db::DbKind kind, bool demo) {
  const auto s = testServer();
  if (!s) throw db::Error("ST_FB_SERVER is not set");
  // A server-side copy of the template: far quicker than building the schema through the
  // server, and the objects belong to the user the server lets in.
  const QString tpl = templateDatabase(kind, demo, s->credentials.user);
  static std::atomic<int> counter{0};
  const QString file =
      QStringLiteral("t%1_%2.fdb").arg(QCoreApplication::applicationPid()).arg(counter++);
  const QString path = s->dir + '/' + file;
  QFile::remove(path);
  if (!QFile::copy(tpl, path)) throw db::Error("cannot copy template database to " + path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  // The report database has the desks' role too (carriers' limits).
  if (kind != db::DbKind::Archive && s->deskCredentials.user != s->credentials.user) {
    db::ScriptRunner run(s->location(file), s->credentials, 3);
    run.execute("GRANT ST_DESK TO USER " + s->deskCredentials.user);
  }
  return s->location(file);
}

}  // namespace testsupport
