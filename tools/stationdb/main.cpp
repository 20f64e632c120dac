// stationdb: creates a station, report or archive database from the scripts built into the
// program, optionally with the demo network.
//
//   stationdb create <path-or-host:path> [--report|--archive] [--demo]
//
// Credentials come from ISC_USER/ISC_PASSWORD or the protected credentials file.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "db/schema.h"
#include "tools/stationdb/options.h"

namespace {

void fail(const QString& text) {
  std::fprintf(stderr, "stationdb: %s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const tools::CreateOptions opt = tools::parseCreateOptions(app.arguments().mid(1));
  if (!opt.error.isEmpty()) {
    fail(opt.error + QStringLiteral("; ") + tools::usage());
    return 2;
  }
  try {
    db::createDatabase(opt.location, db::Credentials::fromEnvironment(), opt.kind, opt.demo);
  } catch (const db::Error& e) {
    fail(tools::oneLine(e.text()));
    return 1;
  }
  std::printf("created %s\n", qPrintable(opt.location));
  return 0;
}
