// How long the desk waits when it chooses a trip and when it lists the trips to a destination.
//
//   seat state: a 60-seat instance of a trip with 30 stops and 2,000 ticket segments, built
//     from rows already read (SeatStateCompute) and read from the database and built
//     (BuildSeatState), between the 5th and the 20th stop;
//   trip list: RET_CRUISE_ST for one destination and date on a network of 1,000 trips of
//     every period kind, a third of them with an instance and tickets on that date.
//
// The data are generated into a fresh embedded database under the temporary folder, which
// is removed at the end.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>

#include "db/database.h"
#include "db/schema.h"
#include "trips/seats.h"

namespace {

const QDate kDate(2026, 3, 10);
const int kHome = 1;

db::Credentials credentials() {
  db::Credentials c;
  c.user = "SYSDBA";
  return c;
}

class BenchDatabase {
 public:
  BenchDatabase() {
    // ST_TRIPS_BENCH_DB names a database to build and keep (to look at plans afterwards).
    keep_ = qEnvironmentVariableIsSet("ST_TRIPS_BENCH_DB");
    path_ = keep_
                ? qEnvironmentVariable("ST_TRIPS_BENCH_DB")
                : QDir::tempPath() +
                      QStringLiteral("/trips_bench_%1.fdb").arg(QCoreApplication::applicationPid());
    QFile::remove(path_);
    db::createDatabase(path_, credentials(), db::DbKind::Station);
    db_.open(path_, credentials());
    generate();
  }
  ~BenchDatabase() {
    db_.close();
    if (keep_) return;
    db::dropDatabase(path_, credentials());
    QFile::remove(path_);
  }
  db::Database& db() { return db_; }
  int seatInstance = 0;
  int seatTrip = 0;
  int destination = 0;

 private:
  void generate() {
    db::Database::Transaction t(db_);
    db_.exec(
        "INSERT INTO SETTING (SETTING, STATION, CHECK_INF, DAY_ROLL, DISTANCE_SEAT, ST_TAKE, "
        "KOMISSION, BAGGAGE) VALUES (1, ?, 'F', 15, 300, 10, 5, 10)",
        {kHome});
    // 200 stations, every consecutive pair 10 to 59 km apart.
    db_.exec(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= 200) DO BEGIN "
        "  INSERT INTO STATION (STATION, NAME) VALUES (:I, 'Станція ' || :I); I = I + 1; END "
        "END");
    db_.exec("INSERT INTO MARK_BUS (MARK_BUS, NAME, SEAT, SEAT_ST) VALUES (1, 'Bus 60', 60, 5)");

    // The long trip of the seat benchmark: stations 101..130, 2,000 segments on 60 seats.
    seatTrip = 5000;
    db_.exec(
        "EXECUTE BLOCK (T INTEGER = ?) AS DECLARE I INTEGER = 1; DECLARE S INTEGER; BEGIN "
        "INSERT INTO CRUISE (CRUISE, NOMER, MARK_BUS, VID_PERIOD, CUR_DAT) "
        "VALUES (:T, 'LONG', 1, 0, '2015-05-01'); "
        "WHILE (I <= 30) DO BEGIN "
        "  S = GEN_ID(GEN_STAY, 1); "
        "  INSERT INTO STAY (STAY, CRUISE, STATION, ORD, PARENT, CHILDREN) VALUES (:S, :T, 100 + "
        ":I, "
        "    :I, IIF(:I = 1, 0, 99 + :I), IIF(:I = 30, 0, 101 + :I)); "
        "  INSERT INTO STAY_TIME (STAY, CRUISE, OUT_TIME, IN_BRON, OUT_BRON) VALUES (:S, :T, "
        "    DATEADD(:I * 20 MINUTE TO TIME '06:00'), IIF(MOD(:I, 7) = 0, :I, NULL), "
        "    IIF(MOD(:I, 7) = 0, :I + 2, NULL)); "
        "  IF (I > 1) THEN INSERT INTO DISTANCE (ST1, ST2, LEN) VALUES (99 + :I, 100 + :I, "
        "    10 + MOD(:I * 37, 50)); "
        "  I = I + 1; END "
        "END",
        {seatTrip});
    seatInstance = 5000;
    db_.exec(
        "EXECUTE BLOCK (W INTEGER = ?, T INTEGER = ?) AS DECLARE I INTEGER = 0; "
        "DECLARE F INTEGER; DECLARE L INTEGER; BEGIN "
        "INSERT INTO CRUISE_WORK (CRUISE_WORK, CRUISE, DAT, SEAT, CLOSED) VALUES (:W, :T, "
        "  DATE '2026-03-10', 60, 'F'); "
        "WHILE (I < 2000) DO BEGIN "
        "  F = 1 + MOD(:I * 7919, 29); L = F + 1 + MOD(:I * 104729, 30 - F); "
        "  INSERT INTO TICKET (CRUISE_WORK, SEAT, FROM_ST, TO_ST, PREV_TICKET, PREV_TICKET_KOD, "
        "    CHECK_INF, DISCOUNT) VALUES (:W, 1 + MOD(:I, 60), 100 + :F, 100 + :L, "
        "    IIF(MOD(:I, 50) = 0, 1, 0), IIF(MOD(:I, 50) = 0, :I + 1, NULL), :I + 1, "
        "    IIF(MOD(:I, 9) = 0, 1, 0)); "
        "  I = I + 1; END "
        "END",
        {seatInstance, seatTrip});

    // 1,000 trips from the home station (1) over 8 of stations 2..100, each of a period kind.
    destination = 50;
    db_.exec(
        "EXECUTE BLOCK AS DECLARE T INTEGER = 1; DECLARE J INTEGER; DECLARE ST INTEGER; "
        "DECLARE PREV INTEGER; DECLARE S INTEGER; DECLARE W INTEGER; BEGIN "
        "WHILE (T <= 1000) DO BEGIN "
        "  INSERT INTO CRUISE (CRUISE, NOMER, MARK_BUS, VID_PERIOD, PERIOD, VID, CUR_DAT, INDAT) "
        "  VALUES (:T, 'N' || :T, 1, MOD(:T, 15), "
        "    IIF(MOD(:T, 15) IN (2, 3), '1,3,5', IIF(MOD(:T, 15) = 10, '10.03.2026#12.03.2026', "
        "'')), "
        "    IIF(MOD(:T, 3) = 0, 'ВНР', 'МЖМ'), '2015-05-01', '2026-01-01'); "
        "  INSERT INTO CRUISE_TARIF_LEN (CRUISE, DAT, TARIF) VALUES (:T, '2020-01-01', 1.2); "
        "  J = 1; PREV = 0; ST = 1; "
        "  WHILE (J <= 9) DO BEGIN "
        "    S = GEN_ID(GEN_STAY, 1); "
        "    INSERT INTO STAY (STAY, CRUISE, STATION, ORD, PARENT, CHILDREN) "
        "    VALUES (:S, :T, :ST, :J, :PREV, 0); "
        "    IF (PREV <> 0) THEN UPDATE STAY SET CHILDREN = :ST WHERE CRUISE = :T AND ORD = :J - "
        "1; "
        "    INSERT INTO STAY_TIME (STAY, CRUISE, IN_TIME, OUT_TIME) VALUES (:S, :T, "
        "      DATEADD(MOD(:T, 600) + :J * 30 - 5 MINUTE TO TIME '05:00'), "
        "      DATEADD(MOD(:T, 600) + :J * 30 MINUTE TO TIME '05:00')); "
        "    IF (PREV <> 0 AND NOT EXISTS (SELECT 1 FROM DISTANCE WHERE ST1 IN (:PREV, :ST) "
        "        AND ST2 IN (:PREV, :ST))) THEN "
        "      INSERT INTO DISTANCE (ST1, ST2, LEN) VALUES (:PREV, :ST, 20 + MOD(:ST * 31, 40)); "
        "    PREV = ST; ST = 2 + MOD(:T * 7 + :J * 11, 99); J = J + 1; END "
        "  IF (MOD(:T, 3) = 0) THEN BEGIN "
        "    W = GEN_ID(GEN_CRUISE_WORK, 1); "
        "    INSERT INTO CRUISE_WORK (CRUISE_WORK, CRUISE, DAT, SEAT, DOP_SEAT, CLOSED) "
        "    VALUES (:W, :T, DATE '2026-03-10', 60, 5, 'F'); "
        "    J = 1; WHILE (J <= 20) DO BEGIN "
        "      INSERT INTO TICKET (CRUISE_WORK, SEAT, FROM_ST, TO_ST, CHECK_INF) "
        "      VALUES (:W, :J, 1, :PREV, :J); J = J + 1; END "
        "  END "
        "  T = T + 1; END "
        "END");
    t.commit();
  }

  QString path_;
  bool keep_ = false;
  db::Database db_{"bench"};
};

std::unique_ptr<BenchDatabase> gData;

trips::TripChoice longTrip() {
  trips::TripChoice c;
  c.trip = gData->seatTrip;
  c.rseat = 60;
  c.rdistance = 400;
  return c;
}

void SeatStateCompute(benchmark::State& state) {
  auto& d = gData->db();
  const trips::SeatSettings s = trips::SeatSettings::read(d);
  const trips::SeatInputs in =
      trips::ReadSeatInputs(d, gData->seatInstance, 105, 120, longTrip(), s);
  trips::SeatState seats;
  for (auto _ : state) {
    seats.build(in);
    benchmark::DoNotOptimize(seats.FreeMasFirst.data());
  }
  state.counters["segments"] = static_cast<double>(in.segments.size());
  state.counters["free"] = static_cast<double>(seats.FreeMas.size());
}

void BuildSeatState(benchmark::State& state) {
  auto& d = gData->db();
  const trips::SeatSettings s = trips::SeatSettings::read(d);
  trips::SeatState seats;
  for (auto _ : state)
    trips::BuildSeatState(d, seats, gData->seatInstance, 105, 120, longTrip(), s);
  state.counters["selmas"] = static_cast<double>(seats.SelMas.size());
}

void RetCruiseSt(benchmark::State& state) {
  auto& d = gData->db();
  // A desk asks for trip lists all day on one connection: the first call, which also loads
  // the procedures into the connection, is left out.
  size_t rows =
      d.query("SELECT * FROM RET_CRUISE_ST(?, ?, ?)", {gData->destination, kDate, kHome}).size();
  for (auto _ : state)
    rows =
        d.query("SELECT * FROM RET_CRUISE_ST(?, ?, ?)", {gData->destination, kDate, kHome}).size();
  state.counters["trips"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(SeatStateCompute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildSeatState)->Unit(benchmark::kMillisecond);
BENCHMARK(RetCruiseSt)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  try {
    gData = std::make_unique<BenchDatabase>();
  } catch (const db::Error& e) {
    std::fprintf(stderr, "cannot build the benchmark database: %s\n", e.what());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gData.reset();
  return 0;
}
