// Duplication of a station's day into the report database on a Firebird server: a station
// database (the demo network) with a day of 10,000 operations (tickets, returns, extras,
// fees, cash moves) is copied into an empty report database, then copied again at once with
// nothing changed. Prints the seconds of both runs and the rows each wrote.
//
// Needs a server: the one ./test.sh starts, or
//   scripts/fbserver.sh start /tmp/fb && . /tmp/fb/env && build/bin/dup_bench
//   scripts/fbserver.sh stop /tmp/fb
//
//   bin/dup_bench [--operations N]   (default 10000)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "backoffice/duplication.h"
#include "db/database.h"
#include "db/schema.h"
#include "tests/backoffice/station_day.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int operations = 10000;
  const QStringList args = app.arguments();
  const int at = args.indexOf("--operations");
  if (at > 0 && at + 1 < args.size()) operations = args[at + 1].toInt();
  const QString server = qEnvironmentVariable("ST_FB_SERVER");
  const QString dir = qEnvironmentVariable("ST_FB_DIR");
  if (server.isEmpty()) {
    std::fprintf(stderr, "ST_FB_SERVER is not set: start scripts/fbserver.sh and source its env\n");
    return 2;
  }
  db::Credentials creds;
  creds.user = qEnvironmentVariable("ST_FB_USER");
  creds.password = qEnvironmentVariable("ST_FB_PASSWORD");
  db::Credentials owner;
  owner.user = creds.user;
  const qint64 pid = QCoreApplication::applicationPid();
  const QString stationFile = QStringLiteral("%1/dup_bench_station_%2.fdb").arg(dir).arg(pid);
  const QString reportFile = QStringLiteral("%1/dup_bench_report_%2.fdb").arg(dir).arg(pid);
  try {
    db::createDatabase(stationFile, owner, db::DbKind::Station, true);
    db::createDatabase(reportFile, owner, db::DbKind::Report);
    db::Database station("bench-station");
    db::Database report("bench-report");
    station.open(server + ':' + stationFile, creds);
    report.open(server + ':' + reportFile, creds);
    station.exec("UPDATE SETTING SET KOD_REPORT = 6810100");
    const auto day = testsupport::WriteStationDay(station, operations);
    std::printf(
        "station day: %d operations, %d rows written (%d tickets, %d returns, %d extras, %d fees, "
        "%d cash moves)\n",
        operations, day.rows(), day.tickets, day.returns, day.extras, day.fees, day.cash);
    backoffice::Duplication d(station, report, 6810100);
    for (const char* name : {"first run", "repeated run"}) {
      QElapsedTimer t;
      t.start();
      const auto r = d.run();
      const double s = t.nsecsElapsed() / 1e9;
      if (!r.ok) {
        std::fprintf(stderr, "%s failed: %s: %s\n", name, qPrintable(r.message),
                     qPrintable(r.error));
        return 1;
      }
      std::printf("%-13s %7.2f s, %lld rows written\n", name, s, static_cast<long long>(r.rows));
    }
    station.close();
    report.close();
  } catch (const db::Error& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    return 1;
  }
  db::dropDatabase(server + ':' + stationFile, creds);
  db::dropDatabase(server + ':' + reportFile, creds);
  return 0;
}
