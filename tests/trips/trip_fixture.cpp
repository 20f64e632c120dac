/*
 * Builds trip data for tests in a database by direct inserts, with no business logic involved.
 * Each Network opens its own connection under a unique name, creates a station kept in `here`, and
 * writes one SETTING row pointing at it. The helpers then add stations, bus models, distances,
 * fares, trips with stops, instances and tickets, and return the generator ids that later calls
 * take as arguments. `trip` writes the CRUISE row, then a STAY and STAY_TIME row per stop, and
 * adds any distance between consecutive stops that is missing. The destructor closes the
 * connection, and `openAgain` opens another one on the same path.
 */
#include "tests/trips/trip_fixture.h"

#include <atomic>

#include "tests/support/test_db.h"

namespace tripsfix {

namespace {

// The counter gives each Database built here a distinct name, e.g. "tripsfix-0", then
// "tripsfix-1", so two open connections never share one.
QString nextName() {
  static std::atomic<int> n{0};
  return QStringLiteral("tripsfix-%1").arg(n++);
}

// An absent optional becomes the typed null from db::nullInt() rather than a plain empty QVariant.
QVariant opt(const std::optional<int>& v) {
  return v ? QVariant(*v) : db::nullInt();
}

}  // namespace

// Opens with the test credentials, not with those a Network was constructed with.
std::unique_ptr<db::Database> openAgain(const QString& path) {
  auto d = std::make_unique<db::Database>(nextName());
  d->open(path, testsupport::testCredentials());
  return d;
}

Network::Network() : Network(testsupport::freshDatabase(), testsupport::testCredentials()) {}

Network::Network(const QString& location, const db::Credentials& credentials) {
  path_ = location;
  db_ = std::make_unique<db::Database>(nextName());
  db_->open(path_, credentials);
  // The station must exist before the SETTING insert, because its id is bound as that row's
  // STATION.
  here = station(QStringLiteral("Автовокзал"));
  db_->exec(
      "INSERT INTO SETTING (KOL_CHAR, STATION, CHECK_INF, DAY_ROLL, DISTANCE_SEAT, ST_TAKE, "
      "KOMISSION, BAGGAGE, DOP_ST_TAKE, ST_TAKE_M, VAL_KOD) "
      "VALUES (6, ?, 'F', 15, 300, 10, 5, 10, 10, 10, 1)",
      {here});
}

Network::~Network() {
  db_->close();
}

// The column name is formatted into the SQL text rather than bound, so it must name a real column.
// The statement has no WHERE clause and updates every SETTING row; the constructor writes one.
void Network::setting(const QString& column, const QVariant& value) {
  db_->exec(QStringLiteral("UPDATE SETTING SET %1 = ?").arg(column), {value});
}

int Network::station(const QString& name) {
  const int id = static_cast<int>(db_->generator("STATION"));
  db_->exec("INSERT INTO STATION (STATION, NAME) VALUES (?, ?)", {id, name});
  return id;
}

int Network::markBus(const QString& name, int seats, int standing) {
  const int id = static_cast<int>(db_->generator("MARK_BUS"));
  db_->exec("INSERT INTO MARK_BUS (MARK_BUS, NAME, SEAT, SEAT_ST) VALUES (?, ?, ?, ?)",
            {id, name, seats, standing});
  return id;
}

// Stored once, in the order given. `trip` looks for either order before adding one.
void Network::distance(int a, int b, double km) {
  db_->exec("INSERT INTO DISTANCE (ST1, ST2, LEN) VALUES (?, ?, ?)", {a, b, km});
}

void Network::fare(int trip, int from, int to, double tarif, const QDate& fromDate) {
  db_->exec("INSERT INTO CRUISE_TARIF (CRUISE, ST_IN, ST_OUT, TARIF, DAT) VALUES (?, ?, ?, ?, ?)",
            {trip, from, to, tarif, fromDate});
}

// Stops are linked to their neighbours by station id, with 0 at the ends. For stops A, B, C: A
// gets ORD 1, PARENT 0, CHILDREN B; B gets ORD 2, PARENT A, CHILDREN C; C gets ORD 3, PARENT B,
// CHILDREN 0.
int Network::trip(const TripPlan& t) {
  const int id = static_cast<int>(db_->generator("CRUISE"));
  db_->exec(
      "INSERT INTO CRUISE (CRUISE, NOMER, MARK_BUS, VID_PERIOD, PERIOD, INDAT, OUTDAT, CUR_DAT, "
      "VID, TRANSIT, REVERSE, IN_SEAT, OUT_SEAT, IN_BRON, OUT_BRON, KOD_BRON, CALC_TARIF) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, t.nomer, t.markBus ? QVariant(t.markBus) : db::nullInt(), opt(t.vidPeriod),
       t.period.isEmpty() ? db::nullString() : QVariant(t.period),
       t.indat ? QVariant(*t.indat) : db::nullDate(),
       t.outdat ? QVariant(*t.outdat) : db::nullDate(), t.curDat, t.vid, t.transit,
       t.reverse ? QVariant(*t.reverse) : db::nullString(), opt(t.inSeat), opt(t.outSeat),
       opt(t.inBron), opt(t.outBron), opt(t.kodBron), t.calcTarif});
  for (size_t i = 0; i < t.stops.size(); ++i) {
    const Stop& s = t.stops[i];
    const int parent = i == 0 ? 0 : t.stops[i - 1].station;
    const int child = i + 1 == t.stops.size() ? 0 : t.stops[i + 1].station;
    const int stay = static_cast<int>(db_->generator("STAY"));
    db_->exec(
        "INSERT INTO STAY (STAY, CRUISE, STATION, ORD, PARENT, CHILDREN) VALUES (?, ?, ?, ?, ?, ?)",
        {stay, id, s.station, static_cast<int>(i + 1), parent, child});
    // The first stop gets a null arrival time. Every other stop arrives 300 seconds before it
    // departs, e.g. out 10:00 gives in 09:55.
    const QVariant in =
        i == 0 ? QVariant(QMetaType(QMetaType::QTime)) : QVariant(s.out.addSecs(-300));
    db_->exec(
        "INSERT INTO STAY_TIME (STAY, CRUISE, IN_TIME, OUT_TIME, IN_BRON, OUT_BRON) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {stay, id, in, s.out, opt(s.inBron), opt(s.outBron)});
    // A distance is added only past the first stop, only when km is positive, and only when no
    // DISTANCE row already has both ends among the two stations. Shared legs across trips are
    // therefore stored once.
    if (i > 0 && s.km > 0 &&
        db_->scalar("SELECT COUNT(*) FROM DISTANCE WHERE (ST1 IN (?, ?)) AND (ST2 IN (?, ?))",
                    {parent, s.station, parent, s.station})
                .toInt() == 0)
      distance(parent, s.station, s.km);
  }
  return id;
}

int Network::instance(int trip, const QDate& date, int seats) {
  const int id = static_cast<int>(db_->generator("CRUISE_WORK"));
  db_->exec(
      "INSERT INTO CRUISE_WORK (CRUISE_WORK, CRUISE, DAT, SEAT, CLOSED) VALUES (?, ?, ?, ?, 'F')",
      {id, trip, date, seats});
  return id;
}

// PRICE and ITOGO both receive t.price.
int Network::ticket(int cruiseWork, const TicketSpec& t) {
  const int id = static_cast<int>(db_->generator("TICKET"));
  db_->exec(
      "INSERT INTO TICKET (TICKET, CRUISE_WORK, SEAT, FROM_ST, TO_ST, PREV_TICKET, "
      "PREV_TICKET_KOD, CHECK_INF, BLK, DOP_SEAT, DISCOUNT, PRICE, ITOGO) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, cruiseWork, t.seat, t.from, t.to, t.prevTicket, t.prevTicketKod, t.checkInf,
       t.blk ? QVariant(*t.blk) : db::nullString(), opt(t.dopSeat), t.discount, t.price, t.price});
  return id;
}

}  // namespace tripsfix
