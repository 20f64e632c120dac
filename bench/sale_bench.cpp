// How long the cashier waits for a sale, from the confirmation to the next proposed seat, and
// how far that is above the floor: the same statements and requests issued by a program that
// does nothing else.
//
//   BM_Sale   ticket issue as the sale window calls it (sale::TicketIssue::ConfirmSale): the
//             checks, the ticket recorded, the receipt registered on the register (the
//             driver service emulator, in this process), the number written, the seat counts,
//             the cash figures and the next seat proposed. Embedded demo database, trip 103
//             to Чернівці three days ahead.
//   BM_Floor  the statements and transactions one such sale issued (caught by the database
//             tracer), executed again with the same values (the new ticket's key in place of
//             the captured one), and the register's requests of that sale sent again in their
//             places, over plain Qt SQL and cpp-httplib.
//
// After each iteration, outside the timing, the ticket is deleted so that every sale finds
// the same seats. The figures per sale: statements, statements prepared on the server,
// transactions, requests.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>

#include "db/database.h"
#include "db/schema.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "tools/desk-driver/desk.h"

namespace {

struct Step {
  db::Database::TraceStep step;
  QString sql;
  db::Params params;
  int requestsBefore = 0;  // requests the register had received when this step ran
};

class World {
 public:
  World() {
    base::setMessages(&quiet);
    path = dir.path() + "/STATION.GDB";
    db::Credentials creds;
    creds.user = "SYSDBA";
    db::createDatabase(path, creds, db::DbKind::Station, true);
    model = std::make_shared<fiscal::RegisterModel>();
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    port = emulator->start(0);
    const QString work = dir.path() + "/desk";
    QDir().mkpath(work);
    write(work + "/station.ini", (path + "\r\n1\r\n0\r\n\r\n\r\n").toUtf8());
    write(work + "/station.fp", "COM: 3\r\n");
    desk = std::make_unique<deskdriver::Desk>(work);
    desk->dm.credentials = creds;
    if (!desk->start()) fail("the desk did not start");
    desk->dm.Fp.config.servicePort = port;
    if (!desk->login("101", "1111")) fail("the cashier could not log in");
    desk->openSale();
    deskdriver::SalePlan plan;
    plan.trips = {"103"};
    plan.destination = 8;
    plan.date = QDate::currentDate().addDays(3);
    std::mt19937 rng(1);
    deskdriver::SaleReport rep;
    if (!desk->prepare(plan, rng, rep, fields)) fail("no trip to sell on");
    capture();
    floor = QSqlDatabase::addDatabase("QIBASE", "floor");
    floor.setDatabaseName(path);
    floor.setUserName("SYSDBA");
    floor.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    if (!floor.open()) fail("the floor connection did not open");
  }
  ~World() {
    floor.close();
    floor = QSqlDatabase();
    QSqlDatabase::removeDatabase("floor");
    desk.reset();
    base::setMessages(nullptr);
  }

  bool sell(deskdriver::SaleReport& rep) {
    rep = {};
    desk->confirm(fields, rep);
    return rep.result == deskdriver::Result::Sold;
  }
  void removeTicket(int ticket) {
    desk->dm.DbStation.exec("DELETE FROM TICKET WHERE TICKET = ?", {ticket});
  }

  // The captured sale again, over plain Qt SQL and httplib; returns the new ticket.
  int replay() {
    int ticket = 0;
    int sent = 0;
    httplib::Client http("127.0.0.1", port);
    http.set_keep_alive(false);
    auto sendUpTo = [&](int n) {
      for (; sent < n && sent < requests.size(); ++sent) {
        const auto& r = requests[sent];
        http.Post(r.path.toStdString(), httplib::Headers{}, r.body.constData(),
                  size_t(r.body.size()), std::string());
      }
    };
    for (const Step& s : trace) {
      sendUpTo(s.requestsBefore);
      switch (s.step) {
        case db::Database::TraceStep::Begin:
          floor.transaction();
          break;
        case db::Database::TraceStep::Commit:
          floor.commit();
          break;
        case db::Database::TraceStep::Rollback:
          floor.rollback();
          break;
        case db::Database::TraceStep::Prepare:
          break;
        case db::Database::TraceStep::Statement: {
          QSqlQuery q(floor);
          q.setForwardOnly(true);
          if (!q.prepare(s.sql)) fail(q.lastError().text() + " in " + s.sql);
          for (int i = 0; i < s.params.size(); ++i) {
            const QVariant& v = s.params[i];
            const bool isTicket =
                ticket > 0 && v.typeId() == QMetaType::Int && v.toInt() == capturedTicket;
            q.bindValue(i, isTicket ? QVariant(ticket) : v);
          }
          if (!q.exec()) fail(q.lastError().text() + " in " + s.sql);
          if (s.sql.startsWith(QLatin1String("EXECUTE PROCEDURE"))) {
            // One row of output parameters (the driver repeats it for every next()).
            if (q.next() && s.sql.contains(QLatin1String("INS_TICKET")))
              ticket = q.value(0).toInt();
          } else {
            while (q.next()) {
            }
          }
          break;
        }
      }
    }
    sendUpTo(int(requests.size()));
    return ticket;
  }
  void removeFloorTicket(int ticket) {
    QSqlQuery q(floor);
    q.prepare("DELETE FROM TICKET WHERE TICKET = ?");
    q.bindValue(0, ticket);
    q.exec();
  }

  int statements = 0, transactions = 0, prepares = 0;
  std::vector<Step> trace;
  QList<fiscal::ServiceEmulator::Request> requests;

 private:
  static void fail(const QString& why) {
    std::fprintf(stderr, "sale_bench: %s\n", qPrintable(why));
    std::exit(1);
  }
  static void write(const QString& file, const QByteArray& data) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) fail("cannot write " + file);
  }

  // One sale with the tracer on: its statements, transactions and requests.
  void capture() {
    // A key no value of the sale can be mistaken for.
    desk->dm.DbStation.scalar(
        "SELECT GEN_ID(GEN_TICKET, 5000000 - GEN_ID(GEN_TICKET, 0)) FROM RDB$DATABASE");
    emulator->clearRequests();
    db::Database::tracer = [this](const db::Database& d, db::Database::TraceStep step,
                                  const QString& sql, const db::Params& params) {
      if (d.name() != desk->dm.DbStation.name()) return;
      trace.push_back({step, sql, params, int(emulator->requests().size())});
    };
    deskdriver::SaleReport rep;
    const bool sold = sell(rep);
    db::Database::tracer = nullptr;
    if (!sold) fail("the captured sale was not sold");
    requests = emulator->requests();
    capturedTicket = rep.ticket;
    for (const Step& s : trace) {
      if (s.step == db::Database::TraceStep::Statement) ++statements;
      if (s.step == db::Database::TraceStep::Begin) ++transactions;
      if (s.step == db::Database::TraceStep::Prepare) ++prepares;
    }
    removeTicket(rep.ticket);
  }

  QTemporaryDir dir{QDir::tempPath() + "/sale_bench-XXXXXX"};
  QString path;
  deskdriver::ConsoleMessages quiet{nullptr};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  int port = 0;
  std::unique_ptr<deskdriver::Desk> desk;
  sale::SaleFlow::Fields fields;
  int capturedTicket = 0;
  QSqlDatabase floor;
};

World& world() {
  static World w;
  return w;
}

void perSale(benchmark::State& state) {
  World& w = world();
  state.counters["statements"] = w.statements;
  state.counters["transactions"] = w.transactions;
  state.counters["prepares"] = w.prepares;
  state.counters["requests"] = static_cast<double>(w.requests.size());
}

void BM_Sale(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    deskdriver::SaleReport rep;
    if (!w.sell(rep)) {
      state.SkipWithError("the sale was not sold");
      break;
    }
    state.PauseTiming();
    w.removeTicket(rep.ticket);
    state.ResumeTiming();
  }
  perSale(state);
}
BENCHMARK(BM_Sale)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Floor(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    const int ticket = w.replay();
    state.PauseTiming();
    w.removeFloorTicket(ticket);
    state.ResumeTiming();
  }
  perSale(state);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
