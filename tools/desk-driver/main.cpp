// desk-driver: a cash desk without windows, for several desks selling at once.
//
//   desk-driver --work DIR --cashier NOMER [--password-stdin] [sale options] [run options]
//
// The working folder holds the desk's station.ini (database, desk number) and station.fp,
// as for the cashier program; the database user comes from ISC_USER/ISC_PASSWORD (and
// ST_DB_ROLE) or station.credentials, the driver service's port from ST_FP_SERVICE_PORT.
// The cashier's password is never an argument (others on the machine can read those): it
// comes from ST_CASHIER_PASSWORD, or with --password-stdin from the first line of standard
// input (before the commands of --stdin).
//
// Sale options:
//   --trips 105,107   trip numbers to sell on (default: any trip of the list)
//   --from ST --to ST fixed departure and destination station codes; without them each sale
//                     takes a random stretch between two stops of one of the trips
//   --seat N          fixed seat; --random-seats: any seat of the bus half of the time,
//                     otherwise the proposed one (default: the proposed seat)
//   --days-ahead N    the trip date, days after today (default 3); --days-spread N: each
//                     sale takes one of N dates from there on
//   --tickets-per-trip N
//                     after a sale the next passenger takes the seat the window proposes on
//                     the same trip, up to N tickets per trip choice (default 1: every sale
//                     starts from the reset)
// Run options:
//   --sales N         sell N times; --seconds S: sell until S seconds have passed
//   --seed N          seed of the random choices (default: the desk number)
//   --stdin           after the login print "READY" and wait for commands on the input:
//                     "sell" (one sale, then "READY" again), "fee CARRIER SERVICE AMOUNT"
//                     (a carrier's cash fee, limit checked: one "FEE <result> limit=<check>
//                     dues=<id> check=<n>" line), "lock CARRIER" (take the carrier's lock
//                     in the report database and keep it: "LOCK <outcome>"), "return RECEIPT
//                     DESK YYYY-MM-DD TRIP [STATION]" (the ticket taken back without
//                     deductions, as with a basis typed: one "RETURN <result>" line) or "quit"
//   --no-close        end without the login window's close sequence
//
// Output: "MSG: <text>" for every message the desk shows, "LOGGED IN ..." after the login,
// one "SALE <result> ticket=<id> check=<n> total=<amount> cw=<instance> seat=<n> ms=<time>"
// line per sale, one "RETURN <result> ret=<id> check=<n>" line per return and "DONE
// <result>=<count> ... sales=<n> seconds=<s>" at the end. With ST_DESK_COUNTS=1 in the environment
// a "COUNTS statements=<n> prepares=<n> transactions=<n>" line before "DONE" gives what the
// database was asked for since the login; with ST_DESK_TRACE=<file> as well, each statement's text
// and how often it ran go to <file>.<pid>, the most frequent first (what to look at when a sale
// asks too much). Exit status: 0 after the run, 2 on bad arguments, 3 when the start or login
// failed.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fiscal/register.h"
#include "returns/ticket_return.h"
#include "sale/fare.h"
#include "tools/desk-driver/desk.h"

namespace {

struct Options {
  QString work, cashier, password;
  bool passwordStdin = false;
  QStringList trips;
  int from = 0, to = 0, seat = 0;
  bool randomSeats = false;
  int daysAhead = 3;
  int daysSpread = 1;
  int ticketsPerTrip = 1;
  int sales = -1;
  double seconds = -1;
  int seed = -1;
  bool stdinMode = false;
  bool close = true;
};

void usage() {
  std::fprintf(stderr,
               "usage: desk-driver --work DIR --cashier NOMER [--password-stdin] [--trips A,B]\n"
               "                   [--from ST --to ST] [--seat N | --random-seats]\n"
               "                   [--days-ahead N] [--days-spread N] [--tickets-per-trip N]\n"
               "                   [--sales N | --seconds S]\n"
               "                   [--seed N] [--stdin] [--no-close]\n");
}

bool parse(const QStringList& args, Options& o) {
  for (int i = 1; i < args.size(); ++i) {
    const QString a = args[i];
    const bool more = i + 1 < args.size();
    auto next = [&]() { return args[++i]; };
    bool ok = true;
    if (a == "--work" && more)
      o.work = next();
    else if (a == "--cashier" && more)
      o.cashier = next();
    else if (a == "--password-stdin")
      o.passwordStdin = true;
    else if (a == "--trips" && more)
      o.trips = next().split(',', Qt::SkipEmptyParts);
    else if (a == "--from" && more)
      o.from = next().toInt(&ok);
    else if (a == "--to" && more)
      o.to = next().toInt(&ok);
    else if (a == "--seat" && more)
      o.seat = next().toInt(&ok);
    else if (a == "--random-seats")
      o.randomSeats = true;
    else if (a == "--days-ahead" && more)
      o.daysAhead = next().toInt(&ok);
    else if (a == "--days-spread" && more)
      o.daysSpread = std::max(1, next().toInt(&ok));
    else if (a == "--tickets-per-trip" && more)
      o.ticketsPerTrip = std::max(1, next().toInt(&ok));
    else if (a == "--sales" && more)
      o.sales = next().toInt(&ok);
    else if (a == "--seconds" && more)
      o.seconds = next().toDouble(&ok);
    else if (a == "--seed" && more)
      o.seed = next().toInt(&ok);
    else if (a == "--stdin")
      o.stdinMode = true;
    else if (a == "--no-close")
      o.close = false;
    else
      return false;
    if (!ok) return false;
  }
  return !o.work.isEmpty() && !o.cashier.isEmpty();
}

// ST_CASHIER_PASSWORD, or the first line of standard input; empty when neither gives one.
QString readPassword(bool fromStdin) {
  if (!fromStdin) return qEnvironmentVariable("ST_CASHIER_PASSWORD");
  std::string line;
  if (!std::getline(std::cin, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return QString::fromStdString(line);
}

class Runner {
 public:
  Runner(deskdriver::Desk& desk, const Options& o) : desk_(desk), o_(o) {
    rng_.seed(static_cast<unsigned>(o.seed >= 0 ? o.seed : desk.dm.CurCheckOut));
    for (const QString& t : o.trips) stops_.push_back(desk.stopsOf(t));
    clock_.start();
  }

  void sellOnce() {
    deskdriver::SalePlan plan;
    plan.trips = o_.trips;
    plan.date = desk_.today().addDays(
        o_.daysAhead + std::uniform_int_distribution<int>(0, o_.daysSpread - 1)(rng_));
    if (o_.to > 0) {
      plan.departure = o_.from;
      plan.destination = o_.to;
    } else {
      pickStretch(plan);
    }
    if (o_.seat != 0)
      plan.seat = o_.seat;
    else if (o_.randomSeats && std::bernoulli_distribution(0.5)(rng_))
      plan.seat = -1;
    QElapsedTimer t;
    t.start();
    deskdriver::SaleReport r = desk_.sell(plan, rng_);
    report(r, t.nsecsElapsed() / 1e6);
    for (int k = 1; k < o_.ticketsPerTrip && r.result == deskdriver::Result::Sold && !enough();
         ++k) {
      t.restart();
      r = desk_.sellNext(r.nextSeat);
      report(r, t.nsecsElapsed() / 1e6);
    }
  }

  // The run's --sales or --seconds are used up.
  bool enough() const {
    if (o_.sales >= 0 && sales_ >= o_.sales) return true;
    return o_.seconds >= 0 && clock_.elapsed() >= o_.seconds * 1000;
  }

  void report(const deskdriver::SaleReport& r, double ms) {
    ++counts_[deskdriver::resultName(r.result)];
    ++sales_;
    std::printf("SALE %s ticket=%d check=%d total=%s cw=%d seat=%d ms=%.1f\n",
                deskdriver::resultName(r.result), r.ticket, r.checkInf,
                qPrintable(base::moneyText(r.total)), r.cruiseWork, r.seat, ms);
    std::fflush(stdout);
  }

  void done(double seconds) {
    std::printf("DONE");
    for (const auto& [name, n] : counts_) std::printf(" %s=%d", name.c_str(), n);
    std::printf(" sales=%d seconds=%.2f\n", sales_, seconds);
    std::fflush(stdout);
  }

 private:
  // A stretch between two stops of one of the trips, so that desks sell overlapping and
  // disjoint stretches of the same seats.
  void pickStretch(deskdriver::SalePlan& plan) {
    std::vector<int> stops;
    if (!stops_.empty())
      stops = stops_[std::uniform_int_distribution<size_t>(0, stops_.size() - 1)(rng_)];
    if (stops.size() < 2) {
      plan.destination = o_.to;
      return;
    }
    const int n = static_cast<int>(stops.size());
    const int a = std::uniform_int_distribution<int>(0, n - 2)(rng_);
    const int b = std::uniform_int_distribution<int>(a + 1, n - 1)(rng_);
    plan.departure = a == 0 ? 0 : stops[size_t(a)];
    plan.destination = stops[size_t(b)];
  }

  deskdriver::Desk& desk_;
  const Options& o_;
  std::mt19937 rng_;
  std::vector<std::vector<int>> stops_;
  std::map<std::string, int> counts_;
  int sales_ = 0;
  QElapsedTimer clock_;
};

// The return window's rules for one ticket, without deductions (a basis given), as the
// cashier would take it back: find, decide, record and print.
void returnOnce(deskdriver::Desk& desk, const QStringList& a) {
  const char* result = "Refused";
  int retTicket = 0, check = 0;
  if (a.size() >= 5) {
    fiscal::DeskRegister reg(desk.dm.Fp);
    returns::TicketReturn ret(desk.dm, reg);
    const QDate date = QDate::fromString(a[3], Qt::ISODate);
    const auto t = ret.find({a[1].toInt(), a[2].toInt(), date, a[4], a.value(5).toInt()});
    if (!t) {
      result = "NotFound";
    } else if (t->returned) {
      result = "AlreadyDone";
    } else if (const auto in =
                   ret.inputFor(*t, date, QDateTime::currentDateTime(), true, std::nullopt)) {
      const returns::Decision d = returns::decideReturn(*in);
      returns::TicketReturn::Context c;
      c.receipt = {a[1].toInt(),
                   a[4],
                   date,
                   t->taxNumber(),
                   t->baggage,
                   desk.dm.CurCheckOut,
                   QStringLiteral("desk-driver")};
      c.basis = QStringLiteral("desk-driver");
      switch (ret.execute(*t, d, c)) {
        case returns::ReturnResult::Done:
          result = "Done";
          break;
        case returns::ReturnResult::Failed:
          result = "Failed";
          break;
        case returns::ReturnResult::Unknown:
          result = "Unknown";
          break;
        case returns::ReturnResult::AlreadyDone:
          result = "AlreadyDone";
          break;
      }
      retTicket = ret.retTicket();
      check = ret.newCheckNo();
      if (d.regime == returns::Regime::Refused) result = "Refused";
    }
  }
  std::printf("RETURN %s ret=%d check=%d\n", result, retTicket, check);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options o;
  if (!parse(app.arguments(), o)) {
    usage();
    return 2;
  }
  o.password = readPassword(o.passwordStdin);
  if (o.password.isEmpty()) {
    std::fprintf(stderr, "desk-driver: no password (ST_CASHIER_PASSWORD or --password-stdin)\n");
    return 2;
  }
  deskdriver::ConsoleMessages messages(stdout);
  base::setMessages(&messages);

  deskdriver::Desk desk(o.work);
  if (!desk.start()) return 3;
  if (!desk.login(o.cashier, o.password)) {
    desk.close();
    return 3;
  }
  std::printf("LOGGED IN desk=%d cashier=%d\n", desk.dm.CurCheckOut, desk.dm.CurCashier);
  std::fflush(stdout);
  // Counted from here on: what the sales ask of the database, not the start and login.
  long statements = 0, prepares = 0, transactions = 0;
  const bool counting = qEnvironmentVariableIntValue("ST_DESK_COUNTS") == 1;
  const QString traceFile = qEnvironmentVariable("ST_DESK_TRACE");
  std::map<QString, long> perStatement;
  if (counting)
    db::Database::tracer = [&](const db::Database&, db::Database::TraceStep step,
                               const QString& sql, const db::Params&) {
      if (step == db::Database::TraceStep::Statement) {
        ++statements;
        if (!traceFile.isEmpty()) ++perStatement[sql.simplified()];
      }
      if (step == db::Database::TraceStep::Prepare) ++prepares;
      if (step == db::Database::TraceStep::Begin) ++transactions;
    };
  desk.openSale();

  Runner runner(desk, o);
  QElapsedTimer clock;
  clock.start();
  if (o.stdinMode) {
    std::string line;
    std::printf("READY\n");
    std::fflush(stdout);
    while (std::getline(std::cin, line)) {
      if (line == "quit") break;
      if (line == "sell") runner.sellOnce();
      const QStringList words = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
      if (words.value(0) == "fee" && words.size() == 4) {
        const deskdriver::FeeReport r =
            desk.payFee(words[1].toInt(), words[2].toInt(), words[3].toDouble());
        std::printf("FEE %s limit=%s dues=%d check=%d\n", qPrintable(r.result), qPrintable(r.limit),
                    r.dues, r.checkInf);
      }
      if (words.value(0) == "lock" && words.size() == 2)
        std::printf("LOCK %s\n", qPrintable(desk.holdCarrierLock(words[1].toInt())));
      if (line.rfind("return ", 0) == 0) returnOnce(desk, words);
      std::printf("READY\n");
      std::fflush(stdout);
    }
  } else {
    for (int n = 0;; ++n) {
      if (runner.enough()) break;
      if (o.sales < 0 && o.seconds < 0 && n >= 1) break;
      runner.sellOnce();
    }
  }
  if (counting) {
    db::Database::tracer = nullptr;
    std::printf("COUNTS statements=%ld prepares=%ld transactions=%ld\n", statements, prepares,
                transactions);
    if (!traceFile.isEmpty()) {
      std::vector<std::pair<long, QString>> byCount;
      for (const auto& [sql, n] : perStatement) byCount.push_back({n, sql});
      std::sort(byCount.begin(), byCount.end(), std::greater<>());
      QFile f(traceFile + '.' + QString::number(QCoreApplication::applicationPid()));
      if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        for (const auto& [n, sql] : byCount)
          f.write(QString::number(n).toUtf8() + '\t' + sql.toUtf8() + '\n');
    }
  }
  runner.done(clock.nsecsElapsed() / 1e9);
  if (o.close) desk.close();
  return 0;
}
