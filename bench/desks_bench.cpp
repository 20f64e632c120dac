// Sales per second of a station's desks on one Firebird server: first one desk alone, then
// eight at once. Each desk is a desk-driver process with a fiscal-emulator of its own; each
// sale is the whole window flow (reset, trip list, trip, proposed seat, fare, confirmation).
// The desks sell on the five trips of one route over ten dates, so they meet on the same
// instances without running out of seats. Afterwards the database and the registers are
// checked to agree, as the load test checks them. Per phase it prints the sales per second,
// the whole sale's median and 95th percentile, per sale the server process's CPU time
// (/proc/<pid>/stat of the pid scripts/fbserver.sh keeps), the database's page writes and
// fetches (MON$IO_STATS), the statements, prepares and transactions the desks issued after
// their login (desk-driver's COUNTS), and the attempts that sold nothing with their reasons.
//
// Needs a server: the one ./test.sh starts, or
//   scripts/fbserver.sh start /tmp/fb && . /tmp/fb/env && build/bin/desks_bench
//   scripts/fbserver.sh stop /tmp/fb
//
//   bin/desks_bench [--seconds S] [--tickets-per-trip N]
//
// --seconds: per phase (default 20). --tickets-per-trip: after each sale the desk sells the
// next seat the window proposes on the same trip, up to N tickets per trip choice (default 1:
// every sale is the whole flow from the reset), as at a window with a queue for one bus.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "db/database.h"
#include "db/schema.h"
#include "tools/desk-driver/fleet.h"

using namespace deskdriver;

namespace {

struct Phase {
  int desks = 0;
  int ticketsPerTrip = 1;
  int sold = 0;
  int attempts = 0;
  double seconds = 0;
  std::vector<double> saleMs;  // whole flow of each sold ticket
  bool agree = false;
  double serverCpuMs = -1;  // CPU time of the Firebird server process over the phase
  // The database's page writes and fetches over the phase (MON$IO_STATS): with forced writes
  // each page write is a synchronous write the server's CPU pays for; -1 when unknown.
  qint64 pageWrites = -1, pageFetches = -1;
  long statements = 0, prepares = 0, transactions = 0;  // the desks' COUNTS lines
  std::map<QString, int> failed;  // attempts that sold nothing: result and message
};

// The server's pid: scripts/fbserver.sh keeps it beside the data folder (ST_FB_DIR/../pid).
qint64 serverPid() {
  QFile f(QFileInfo(qEnvironmentVariable("ST_FB_DIR")).dir().filePath("pid"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return f.readAll().trimmed().toLongLong();
}

// User and system CPU time of a process in milliseconds (/proc/<pid>/stat); -1 when unknown.
double cpuMs(qint64 pid) {
  if (pid <= 0) return -1;
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  // Fields after the command name (which may hold spaces) in parentheses: utime is the 14th
  // field of the line, stime the 15th.
  const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (rest.size() < 13) return -1;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (rest[11].toDouble() + rest[12].toDouble()) * 1000.0 / ticks;
}

// The database's page writes and fetches so far, as its owner sees them.
std::pair<qint64, qint64> pageCounts(db::Database& db) {
  const auto r = db.first(
      "SELECT MON$PAGE_WRITES, MON$PAGE_FETCHES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0");
  if (!r) return {-1, -1};
  return {r->value(0).toLongLong(), r->value(1).toLongLong()};
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

bool run(int desks, int seconds, int ticketsPerTrip, Phase& out) {
  const QString server = qEnvironmentVariable("ST_FB_SERVER");
  const QString dir = qEnvironmentVariable("ST_FB_DIR");
  db::Credentials creds;
  creds.user = qEnvironmentVariable("ST_FB_USER");
  creds.password = qEnvironmentVariable("ST_FB_PASSWORD");
  // Built by this process, owned by the server's user, then served by the server.
  const QString file = QStringLiteral("%1/desks_bench_%2_%3.fdb")
                           .arg(dir)
                           .arg(QCoreApplication::applicationPid())
                           .arg(desks);
  QFile::remove(file);
  db::Credentials owner;
  owner.user = creds.user;
  db::createDatabase(file, owner, db::DbKind::Station, true);
  const QString location = server + ':' + file;
  db::Database db("bench");
  db.open(location, creds);
  addDesks(db, desks);
  const int afterTicket = db.scalar("SELECT MAX(TICKET) FROM TICKET").toInt();

  QTemporaryDir work(QDir::tempPath() + "/desks_bench-XXXXXX");
  const qint64 pid = serverPid();
  const double cpuBefore = cpuMs(pid);
  const auto pagesBefore = pageCounts(db);
  std::vector<std::unique_ptr<EmulatorProcess>> registers;
  std::vector<std::unique_ptr<DeskProcess>> procs;
  for (int d = 1; d <= desks; ++d) {
    auto reg = std::make_unique<EmulatorProcess>();
    QString error;
    if (!reg->start(&error)) {
      std::fprintf(stderr, "fiscal-emulator: %s\n", qPrintable(error));
      return false;
    }
    const QString folder = work.path() + QStringLiteral("/desk%1").arg(d);
    prepareWorkDir(folder, location, d);
    auto p = std::make_unique<DeskProcess>();
    p->start({"--work", folder, "--cashier", cashierNomer(d), "--trips", "101,103,105,107,109",
              "--days-ahead", "1", "--days-spread", "10", "--seconds", QString::number(seconds),
              "--tickets-per-trip", QString::number(ticketsPerTrip), "--seed", QString::number(d)},
             [&] {
               QProcessEnvironment env =
                   withCashierPassword(deskEnvironment(creds, reg->port()), cashierPassword(d));
               env.insert("ST_DESK_COUNTS", "1");
               return env;
             }());
    registers.push_back(std::move(reg));
    procs.push_back(std::move(p));
  }
  std::map<int, QList<fiscal::Document>> journals;
  static const QRegularExpression ms(QStringLiteral(" ms=([0-9.]+)"));
  static const QRegularExpression took(QStringLiteral(" seconds=([0-9.]+)"));
  static const QRegularExpression counts(
      QStringLiteral("^COUNTS statements=([0-9]+) prepares=([0-9]+) transactions=([0-9]+)"));
  out.desks = desks;
  out.ticketsPerTrip = ticketsPerTrip;
  for (int d = 1; d <= desks; ++d) {
    DeskProcess& p = *procs[size_t(d - 1)];
    const QString done = p.waitFor("DONE", (seconds + 120) * 1000);
    if (done.isEmpty()) {
      std::fprintf(stderr, "desk %d did not finish:\n%s\n", d, qPrintable(p.lines().join('\n')));
      return false;
    }
    if (d == desks) {
      // Every desk has sold its last ticket: the server's work of the phase is done.
      const double cpuAfter = cpuMs(pid);
      if (cpuBefore >= 0 && cpuAfter >= 0) out.serverCpuMs = cpuAfter - cpuBefore;
      const auto pagesAfter = pageCounts(db);
      if (pagesBefore.first >= 0 && pagesAfter.first >= 0) {
        out.pageWrites = pagesAfter.first - pagesBefore.first;
        out.pageFetches = pagesAfter.second - pagesBefore.second;
      }
    }
    p.finish(30000);
    // A failed attempt is named by its result and the last message the desk showed for it.
    QString lastMessage;
    for (const QString& l : p.lines()) {
      if (l.startsWith("MSG: ")) lastMessage = l.mid(5).trimmed();
      if (const auto m = counts.match(l); m.hasMatch()) {
        out.statements += m.captured(1).toLong();
        out.prepares += m.captured(2).toLong();
        out.transactions += m.captured(3).toLong();
      }
      if (!l.startsWith("SALE ")) continue;
      ++out.attempts;
      if (l.startsWith("SALE Sold")) {
        ++out.sold;
        out.saleMs.push_back(ms.match(l).captured(1).toDouble());
      } else {
        ++out.failed[l.section(' ', 1, 1) + QStringLiteral(": ") + lastMessage];
      }
      lastMessage.clear();
    }
    out.seconds = std::max(out.seconds, took.match(done).captured(1).toDouble());
    if (auto j = registers[size_t(d - 1)]->journal()) journals[d] = *j;
  }
  const Agreement a = checkAgreement(db, journals, afterTicket);
  const std::vector<int> instances = instancesSoldAfter(db, afterTicket);
  out.agree = a.problems.isEmpty() && a.marked.empty() && a.unmatchedReceipts.empty() &&
              checkSeats(db, instances).isEmpty() && checkSeatCounts(db, instances).isEmpty();
  for (const QString& p : a.problems) std::fprintf(stderr, "%s\n", qPrintable(p));
  db.close();
  // ST_DESKS_BENCH_KEEP keeps the databases (to look at plans and statements afterwards).
  if (!qEnvironmentVariableIsSet("ST_DESKS_BENCH_KEEP")) db::dropDatabase(location, creds);
  return true;
}

void print(const Phase& p) {
  std::printf(
      "%d desk%s%s: %d sold of %d attempts in %.1f s = %.1f sales/s; "
      "whole sale median %.0f ms, 95th percentile %.0f ms; database and registers %s\n",
      p.desks, p.desks == 1 ? "" : "s",
      p.ticketsPerTrip > 1
          ? qPrintable(QStringLiteral(", up to %1 tickets per trip choice").arg(p.ticketsPerTrip))
          : "",
      p.sold, p.attempts, p.seconds, p.seconds > 0 ? p.sold / p.seconds : 0.0,
      percentile(p.saleMs, 0.5), percentile(p.saleMs, 0.95), p.agree ? "agree" : "DISAGREE");
  const double sold = std::max(p.sold, 1);
  std::printf("  per sale: server CPU %.1f ms, %.1f statements, %.2f prepares, %.1f transactions\n",
              p.serverCpuMs >= 0 ? p.serverCpuMs / sold : -1.0, p.statements / sold,
              p.prepares / sold, p.transactions / sold);
  if (p.pageWrites >= 0)
    std::printf("  per sale: %.1f page writes, %.0f page fetches on the server\n",
                p.pageWrites / sold, p.pageFetches / sold);
  for (const auto& [reason, n] : p.failed) std::printf("  failed %d x %s\n", n, qPrintable(reason));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int seconds = 20;
  int ticketsPerTrip = 1;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--seconds") seconds = std::max(1, args[i + 1].toInt());
    if (args[i] == "--tickets-per-trip") ticketsPerTrip = std::max(1, args[i + 1].toInt());
  }
  if (qEnvironmentVariable("ST_FB_SERVER").isEmpty()) {
    std::fprintf(stderr,
                 "desks_bench needs a Firebird server: scripts/fbserver.sh start DIR, then\n"
                 ". DIR/env (ST_FB_SERVER, ST_FB_USER, ST_FB_PASSWORD, ST_FB_DIR)\n");
    return 1;
  }
  try {
    for (int desks : {1, 8}) {
      Phase p;
      if (!run(desks, seconds, ticketsPerTrip, p)) return 1;
      print(p);
    }
  } catch (const db::Error& e) {
    std::fprintf(stderr, "desks_bench: %s\n", qPrintable(e.text()));
    return 1;
  }
  return 0;
}
