// How long a cashier waits from starting the workstation to its login window.
//
// Prepares a desk's working folder as ./run.sh does (station.ini, station.fp and the embedded
// demo station database; the report database is not opened at start-up) under the temporary
// folder, then starts bin/cashier there on the offscreen platform with ST_EXIT_WHEN_SHOWN=1,
// which makes it end as soon as the login window is shown. The first run warms the file cache
// and is reported apart. Figures per run: the time from starting the process until it says
// the window is shown (as the cashier sees it) and the program's own count from main().
//
//   bin/startup_bench [--runs N]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "db/schema.h"

namespace {

struct Run {
  double outside = 0;  // ms from starting the process to its "shown" line
  double inside = 0;   // ms the program counted from main()
};

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

bool startOnce(const QString& program, const QString& workDir, Run& run) {
  QProcess p;
  p.setProgram(program);
  p.setWorkingDirectory(workDir);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ST_EXIT_WHEN_SHOWN", "1");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer clock;
  clock.start();
  p.start();
  if (!p.waitForStarted(10000)) return false;
  QByteArray out;
  while (!out.contains('\n')) {
    if (!p.waitForReadyRead(30000)) break;
    out += p.readAllStandardOutput();
  }
  run.outside = clock.nsecsElapsed() / 1e6;
  p.waitForFinished(30000);
  const auto m =
      QRegularExpression(QStringLiteral("shown after ([0-9.]+) ms")).match(QString::fromUtf8(out));
  if (!m.hasMatch()) {
    std::fprintf(stderr, "cashier did not show its window: %s\n%s\n", out.constData(),
                 p.readAllStandardError().constData());
    return false;
  }
  run.inside = m.captured(1).toDouble();
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = 10;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i)
    if (args[i] == "--runs") runs = std::max(1, args[i + 1].toInt());

  const QString program = QCoreApplication::applicationDirPath() + "/cashier";
  if (!QFile::exists(program)) {
    std::fprintf(stderr, "%s is not built\n", qPrintable(program));
    return 1;
  }
  QTemporaryDir work(QDir::tempPath() + "/startup_bench-XXXXXX");
  const QString dir = work.path();
  QDir().mkpath(dir + "/BAZA");
  QDir().mkpath(dir + "/LOG");
  db::Credentials creds;
  creds.user = "SYSDBA";
  try {
    db::createDatabase(dir + "/BAZA/STATION.GDB", creds, db::DbKind::Station, true);
  } catch (const db::Error& e) {
    std::fprintf(stderr, "cannot create the demo database: %s\n", qPrintable(e.text()));
    return 1;
  }
  const QByteArray ini = (dir + "/BAZA/STATION.GDB\r\n1\r\n0\r\n\r\n\r\n").toUtf8();
  if (!writeFile(dir + "/station.ini", ini) || !writeFile(dir + "/station.fp", "COM: 3\r\n")) {
    std::fprintf(stderr, "cannot write the desk's files in %s\n", qPrintable(dir));
    return 1;
  }

  Run first;
  if (!startOnce(program, dir, first)) return 1;
  std::vector<double> outside, inside;
  for (int i = 0; i < runs; ++i) {
    Run r;
    if (!startOnce(program, dir, r)) return 1;
    outside.push_back(r.outside);
    inside.push_back(r.inside);
  }
  std::printf("cashier start-up to the login window (demo desk, embedded database, offscreen)\n");
  std::printf("  first run:            %7.1f ms (program's own count %.1f ms)\n", first.outside,
              first.inside);
  std::printf("  %d further runs, median %7.1f ms (min %.1f, max %.1f)\n", runs, median(outside),
              *std::min_element(outside.begin(), outside.end()),
              *std::max_element(outside.begin(), outside.end()));
  std::printf("  program's own count:  %7.1f ms median (from main() to the shown window)\n",
              median(inside));
  return 0;
}
