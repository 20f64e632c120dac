#include "trips/seats.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "base/messages.h"
#include "trips/unit_of_work.h"

namespace trips {

namespace {

const char* const kLive = "((RET_TICKET = 0) OR (RET_TICKET IS NULL))";

QString blockErrorText() {
  return QStringLiteral(" Ошибка при блокировке мест ");
}

int lastStopStation(db::Database& db, int trip, bool& found) {
  auto row = db.first("SELECT STATION FROM STAY WHERE (CRUISE = ?) AND (CHILDREN = 0)", {trip});
  found = row.has_value();
  return row ? row->toInt("STATION") : 0;
}

struct Instance {
  int trip = 0;
  int seat = 0;
  bool transit = false;
};

Instance readInstance(db::Database& db, int cruiseWork) {
  Instance i;
  auto row =
      db.first("SELECT CRUISE, SEAT, TRANSIT FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cruiseWork});
  if (row) {
    i.trip = row->toInt("CRUISE");
    i.seat = row->toInt("SEAT");
    i.transit = row->flag("TRANSIT");
  }
  return i;
}

}  // namespace

SeatSettings SeatSettings::read(db::Database& db) {
  SeatSettings s;
  auto row = db.first("SELECT STATION, DISTANCE_SEAT, CONTR_SEAT FROM SETTING ORDER BY SETTING");
  if (!row) return s;
  s.station = row->toInt("STATION");
  if (!row->isNull("DISTANCE_SEAT")) s.distanceSeat = row->toInt("DISTANCE_SEAT");
  s.contrSeat = row->toInt("CONTR_SEAT");
  return s;
}

int StopOrd(db::Database& db, int trip, int station) {
  auto row = db.first("SELECT ORD FROM STAY WHERE (CRUISE = ?) AND (STATION = ?)", {trip, station});
  return row ? row->toInt("ORD") : 0;
}

double TripLength(db::Database& db, int trip, int from, int to) {
  if (from == to) return 0;
  double sum = 0;
  for (const db::Row& pair :
       db.query("SELECT * FROM FULL_CRUISE_BETWEEN_ST(?, ?, ?)", {from, to, trip})) {
    const int a = pair.toInt("RPARENT");
    const int b = pair.toInt("RST");
    sum += db.scalar("SELECT LEN FROM DISTANCE WHERE (ST1 IN (?, ?)) AND (ST2 IN (?, ?))",
                     {a, b, a, b})
               .toDouble();
  }
  return sum;
}

namespace {

// Stop order of a station on the trip: the first (or last) stop at it, else the trip's first
// (or last) stop, else 0, as TICKET_SEAT_CW and TAKE_SEAT read a ticket's stretch.
int firstOrdOf(const std::vector<TripStop>& stops, int station) {
  for (const TripStop& st : stops)
    if (st.station == station) return st.ord;
  return stops.empty() ? 0 : stops.front().ord;
}
int lastOrdOf(const std::vector<TripStop>& stops, int station) {
  for (auto it = stops.rbegin(); it != stops.rend(); ++it)
    if (it->station == station) return it->ord;
  return stops.empty() ? 0 : stops.back().ord;
}
// Stop order of a station; 0 when the trip does not stop there.
int stopOrdOf(const std::vector<TripStop>& stops, int station) {
  for (const TripStop& st : stops)
    if (st.station == station) return st.ord;
  return 0;
}

// The live tickets of the instance in one statement: the segments (seats above 0, with the
// stop orders of their ends taken from the trip's stops) in the order they were sold, and
// the tickets in seat order.
void readTickets(db::Database& db, SeatInputs& in) {
  in.segments.clear();
  in.tickets.clear();
  for (const db::Row& r :
       db.query(QStringLiteral("SELECT TICKET, SEAT, FROM_ST, TO_ST, PREV_TICKET, DISCOUNT "
                               "FROM TICKET WHERE (CRUISE_WORK = ?) AND %1 AND (SEAT <> 0) "
                               "ORDER BY TICKET")
                    .arg(kLive),
                {in.cruiseWork})) {
    const int seat = r.toInt("SEAT");
    if (seat > 0)
      in.segments.push_back({r.toInt("TICKET"), seat, firstOrdOf(in.stops, r.toInt("FROM_ST")),
                             lastOrdOf(in.stops, r.toInt("TO_ST"))});
    in.tickets.push_back({seat, r.toInt("PREV_TICKET"), r.toInt("DISCOUNT"), r.toInt("FROM_ST")});
  }
  std::stable_sort(in.tickets.begin(), in.tickets.end(),
                   [](const LiveTicket& a, const LiveTicket& b) { return a.seat < b.seat; });
}

}  // namespace

SeatInputs ReadSeatInputs(db::Database& db, int cruiseWork, int departure, int destination,
                          const TripChoice& trip, const SeatSettings& s) {
  SeatInputs in;
  const Instance inst = readInstance(db, cruiseWork);
  in.cruiseWork = cruiseWork;
  in.destination = destination;
  in.transit = inst.transit;
  in.trip = trip;
  in.capacity = inst.seat;
  in.ownStation = s.station;
  in.distanceSeat = s.distanceSeat;
  in.departureStation = departure;
  for (const db::Row& r :
       db.query("SELECT STATION, ORD FROM STAY WHERE CRUISE = ? ORDER BY ORD", {inst.trip}))
    in.stops.push_back({r.toInt("STATION"), r.toInt("ORD")});
  in.depOrd = stopOrdOf(in.stops, departure);
  in.destOrd = stopOrdOf(in.stops, destination);

  readTickets(db, in);
  // Other stations' reservations: every one with its stop (CRUISE_TIME_BRON_ALL); those at
  // stops before the destination and those from it on are the same rows split by their stop
  // (CRUISE_TIME_BRON_SEAT, CRUISE_TIME_BRON_SEAT_AFTER).
  for (const db::Row& r : db.query(
           "SELECT RSEAT, RORD, RSTATION FROM CRUISE_TIME_BRON_ALL(?) ORDER BY RSEAT", {inst.trip}))
    in.otherAll.push_back({r.toInt("RSEAT"), r.toInt("RORD"), r.toInt("RSTATION")});
  for (const OtherBooking& b : in.otherAll) {
    if (b.ord <= in.destOrd - 1) in.otherBefore.push_back(b.seat);
    if (b.ord >= in.destOrd) in.otherAfter.push_back(b.seat);
  }
  for (const db::Row& r :
       db.query("SELECT IN_SEAT, OUT_SEAT FROM CRUISE_SEAT WHERE CRUISE = ? ORDER BY CRUISE_SEAT",
                {inst.trip})) {
    SeatAllotment a;
    a.inSeat = r.toInt("IN_SEAT");
    if (!r.isNull("OUT_SEAT")) a.outSeat = r.toInt("OUT_SEAT");
    in.allotments.push_back(a);
  }
  return in;
}

void BuildSeatState(db::Database& db, SeatState& state, int cruiseWork, int departure,
                    int destination, const TripChoice& trip, const SeatSettings& s) {
  state.build(ReadSeatInputs(db, cruiseWork, departure, destination, trip, s));
}

void RefreshSeatState(db::Database& db, SeatState& state, int cruiseWork, int departure,
                      int destination, const TripChoice& trip, const SeatSettings& s) {
  const SeatInputs& last = state.inputs();
  if (cruiseWork == 0 || last.cruiseWork != cruiseWork || last.departureStation != departure ||
      last.destination != destination || last.trip.trip != trip.trip) {
    BuildSeatState(db, state, cruiseWork, departure, destination, trip, s);
    return;
  }
  SeatInputs in = last;
  in.trip = trip;
  in.ownStation = s.station;
  in.distanceSeat = s.distanceSeat;
  readTickets(db, in);
  state.build(in);
}

int SuggestSeat(db::Database& db, SeatState& state, const SuggestRequest& r,
                const SeatSettings& s) {
  if (s.contrSeat > 0 && r.date > r.today && CountSoldSeats(db, r.cruiseWork) >= s.contrSeat)
    return 0;
  if (r.sameStep)
    RefreshSeatState(db, state, r.cruiseWork, r.departure, r.destination, r.trip, s);
  else
    BuildSeatState(db, state, r.cruiseWork, r.departure, r.destination, r.trip, s);
  return state.suggest(r.trip.rseat, r.trip.rfreedopSeat, state.inputs().transit);
}

int CountSoldSeats(db::Database& db, int cruiseWork) {
  return db
      .scalar(QStringLiteral("SELECT COUNT(*) FROM TICKET WHERE (CRUISE_WORK = ?) AND (SEAT <> 0) "
                             "AND %1 AND (CHECK_INF > 0) AND (CHECK_INF IS NOT NULL)")
                  .arg(kLive),
              {cruiseWork})
      .toInt();
}

int CountStatementSeats(db::Database& db, int cruiseWork) {
  return db
      .scalar(
          "SELECT COUNT(*) FROM TICKET WHERE (CRUISE_WORK = ?) AND (SEAT <> 0) "
          "AND ((RET_TICKET = 0) OR (RET_TICKET IS NULL) OR (RET_TICKET_STATUS = 1)) "
          "AND (CHECK_INF > 0) AND (CHECK_INF IS NOT NULL) "
          "AND ((PREV_TICKET_KOD = 0) OR (PREV_TICKET_KOD IS NULL)) AND (SEAT IS NOT NULL)",
          {cruiseWork})
      .toInt();
}

int CountInstanceTickets(db::Database& db, int cruiseWork) {
  return db.scalar("SELECT COUNT(*) FROM TICKET WHERE (CRUISE_WORK = ?)", {cruiseWork}).toInt();
}

namespace {

// Desks that collided on a row would collide again at once; a short, uneven pause lets one
// of them through first.
void pauseAfterConflict() {
  QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(5, 25)));
}

}  // namespace

SeatCounts RecountSeats(db::Database& db, int cruiseWork, bool save) {
  // Storing the counts writes the instance row, which every sale on the instance locks too:
  // the statement fails when another desk changed the row meanwhile. Under read committed
  // the same statement run again, in the caller's transaction as well, counts that desk's
  // committed work; a snapshot would only fail again, so there the caller decides.
  const bool again = save && db.writeIsolation() == db::Database::Isolation::ReadCommitted;
  const int attempts = again ? 4 : 1;
  std::optional<db::Row> row;
  for (int attempt = 1;; ++attempt) {
    try {
      row = db.first("EXECUTE PROCEDURE RET_INF_SEAT(?, ?)", {cruiseWork, save ? 1 : 0});
      break;
    } catch (const db::Error& e) {
      if (attempt >= attempts || e.kind() != db::ErrorKind::LockConflict) throw;
      pauseAfterConflict();
    }
  }
  SeatCounts c;
  if (row) {
    c.sold = row->toInt("RSEL");
    c.booked = row->toInt("RBRON");
  }
  return c;
}

std::optional<SeatCounts> RecountSeatsRetried(db::Database& db, int cruiseWork, int attempts) {
  if (db.inTransaction()) return RecountSeats(db, cruiseWork, true);
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    try {
      db::Database::Transaction t(db);
      const SeatCounts c = RecountSeats(db, cruiseWork, true);
      t.commit();
      return c;
    } catch (const db::Error& e) {
      if (e.kind() != db::ErrorKind::LockConflict && e.kind() != db::ErrorKind::LockTimeout)
        return std::nullopt;
      if (attempt < attempts) pauseAfterConflict();
    }
  }
  return std::nullopt;
}

void BlockSeat(db::Database& db, int cruiseWork, int seat, int overflowSeat, int cashier) {
  db.exec("EXECUTE PROCEDURE INS_TICKET_BLK(?, ?, ?, ?)",
          {cruiseWork, seat, cashier, overflowSeat});
}

std::vector<int> PrebookSeats(db::Database& db, int trip, int cruiseWork, int first, int last,
                              int code, int kind, const QString& name) {
  std::vector<int> made;
  if (last < first) return made;
  // A range typed into the trip card may run past the bus; only real seats are booked.
  int capacity =
      db.scalar("SELECT SEAT FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cruiseWork}).toInt();
  if (capacity <= 0)
    capacity = db.scalar(
                     "SELECT MARK_BUS.SEAT FROM CRUISE, MARK_BUS "
                     "WHERE (CRUISE.MARK_BUS = MARK_BUS.MARK_BUS) AND (CRUISE.CRUISE = ?)",
                     {trip})
                   .toInt();
  if (capacity <= 0)
    capacity = db.scalar("SELECT SEAT FROM CRUISE WHERE CRUISE = ?", {trip}).toInt();
  first = std::max(first, 1);
  if (capacity > 0) last = std::min(last, capacity);
  bool hasLast = false;
  const int lastStop = lastStopStation(db, trip, hasLast);
  const QVariant toSt = hasLast ? QVariant(lastStop) : db::nullInt();
  const QString info = name.trimmed();
  for (int seat = first; seat <= last; ++seat) {
    auto row = db.first("EXECUTE PROCEDURE INS_TICKET_PREV(?, ?, ?, ?, ?, ?)",
                        {cruiseWork, seat, code, kind, toSt, 17});
    const int ticket = row ? row->toInt("RTICKET") : 0;
    if (!name.isEmpty() && ticket > 0)
      db.exec("UPDATE TICKET SET PREV_TICKET_FIO = ? WHERE TICKET = ?", {info, ticket});
    made.push_back(ticket);
  }
  return made;
}

QString SeatTable::cellText(int seat) const {
  for (const Entry& e : entries)
    if (e.seat == seat) return e.kind < 1 ? QStringLiteral("  ") : QStringLiteral("*");
  return QString::number(seat);
}

namespace {

void addHeldRange(SeatTable& t, int from, int to) {
  from = std::max(from, 1);
  to = std::min(to, t.count);
  for (int s = from; s <= to; ++s) t.entries.push_back({s, 0, false});
}

void finishFreeList(SeatTable& t) {
  std::vector<bool> held(static_cast<size_t>(std::max(t.count, 0)) + 1, false);
  for (const SeatTable::Entry& e : t.entries)
    if (e.seat >= 1 && e.seat <= t.count) held[static_cast<size_t>(e.seat)] = true;
  for (int s = 1; s <= t.count; ++s)
    if (!held[static_cast<size_t>(s)]) t.freeSeats.push_back(s);
}

}  // namespace

SeatTable BuildSeatTable(db::Database& db, int cruiseWork, int count, const SeatSettings& s) {
  SeatTable t;
  const Instance inst = readInstance(db, cruiseWork);
  t.trip = inst.trip;
  t.count = count == 0 ? inst.seat : count;
  bool hasLast = false;
  const int last = lastStopStation(db, inst.trip, hasLast);
  if (s.distanceSeat.value_or(0) < TripLength(db, inst.trip, 0, last) && t.count >= 3)
    t.entries.push_back({3, 0, false});
  if (auto trip = db.first("SELECT IN_SEAT, OUT_SEAT FROM CRUISE WHERE CRUISE = ?", {inst.trip})) {
    const int in = trip->toInt("IN_SEAT");
    const int out = trip->toInt("OUT_SEAT");
    if (in > 0) addHeldRange(t, 1, in - 1);
    if (out > 0) addHeldRange(t, out + 1, t.count);
  }
  for (const db::Row& r :
       db.query(QStringLiteral("SELECT SEAT, PREV_TICKET, BLK, TICKET FROM TICKET "
                               "WHERE (CRUISE_WORK = ?) AND %1 AND (SEAT <> 0) AND (SEAT <= ?) "
                               "ORDER BY SEAT")
                    .arg(kLive),
                {cruiseWork, t.count})) {
    const QString blk = r.toString("BLK").trimmed();
    const bool blocked = !r.isNull("BLK") && blk != "F";
    const int kind = r.toInt("PREV_TICKET");
    t.entries.push_back({r.toInt("SEAT"), kind, blocked});
    if (kind > 0 && !blocked) {
      const int priority = kind == 1 ? 9 : kind == 5 ? 10 : 1;
      t.bookings.push_back({r.toInt("SEAT"), kind, priority, r.toInt("TICKET")});
    }
  }
  std::stable_sort(t.bookings.begin(), t.bookings.end(),
                   [](const SeatTable::Booking& a, const SeatTable::Booking& b) {
                     return a.priority < b.priority;
                   });
  finishFreeList(t);
  return t;
}

SeatTable BuildTransferSeatTable(db::Database& db, int cruiseWork, const SeatSettings& s) {
  SeatTable t;
  const Instance inst = readInstance(db, cruiseWork);
  t.trip = inst.trip;
  auto info = db.first(
      "SELECT RSEAT, RIN_SEAT, ROUT_SEAT, RFIRST, RLAST FROM INF_CRUISE "
      "WHERE RCRUISE = ?",
      {inst.trip});
  t.count = inst.seat;
  if (t.count <= 0 && info) t.count = info->toInt("RSEAT");
  if (info) {
    const double length = TripLength(db, inst.trip, info->toInt("RFIRST"), info->toInt("RLAST"));
    if (s.distanceSeat.value_or(0) < length && t.count >= 3) t.entries.push_back({3, 0, false});
    const int in = info->toInt("RIN_SEAT");
    const int out = info->toInt("ROUT_SEAT");
    if (in > 0) addHeldRange(t, 1, in - 1);
    if (out > 0) addHeldRange(t, out + 1, t.count);
  }
  for (const db::Row& r :
       db.query(QStringLiteral("SELECT SEAT, PREV_TICKET FROM TICKET WHERE (CRUISE_WORK = ?) "
                               "AND %1 ORDER BY SEAT")
                    .arg(kLive),
                {cruiseWork}))
    t.entries.push_back({r.toInt("SEAT"), r.toInt("PREV_TICKET"), false});
  finishFreeList(t);
  return t;
}

namespace {

QString overflowFilter(bool registeredOnly) {
  QString f = QStringLiteral(
                  "WHERE %1 AND ((BLK IS NULL) OR (BLK = 'F')) AND (SEAT IS NOT NULL) "
                  "AND (CRUISE_WORK = ?) AND (SEAT > ?) AND ((DOP_SEAT = 0) OR (DOP_SEAT IS NULL))")
                  .arg(kLive);
  if (registeredOnly) f += " AND ((CHECK_INF > 0) AND (CHECK_INF IS NOT NULL))";
  return f;
}

}  // namespace

int RelocateOverflow(db::Database& db, int cruiseWork, int newCount, bool useFree,
                     const SeatSettings& s, int cashier) {
  try {
    UnitOfWork work(db);
    const QString f = overflowFilter(useFree);
    int k = db.scalar("SELECT COUNT(*) FROM TICKET " + f, {cruiseWork, newCount}).toInt();
    if (k == 0) return 0;
    SeatTable t = BuildSeatTable(db, cruiseWork, newCount, s);
    if (t.freeSeats.empty() && t.bookings.empty()) return k;
    int moved = 0;
    for (const db::Row& r : db.query("SELECT SEAT, TICKET FROM TICKET " + f + " ORDER BY SEAT",
                                     {cruiseWork, newCount})) {
      const int seat = r.toInt("SEAT");
      if (useFree && !t.freeSeats.empty()) {
        BlockSeat(db, cruiseWork, t.freeSeats.back(), seat, cashier);
        t.freeSeats.pop_back();
      } else if (!t.bookings.empty()) {
        const SeatTable::Booking b = t.bookings.back();
        t.bookings.pop_back();
        db.exec("UPDATE TICKET SET BLK = 'T', DOP_SEAT = ? WHERE TICKET = ?", {seat, b.ticket});
        db.exec("UPDATE TICKET SET DOP_SEAT = ? WHERE TICKET = ?", {b.seat, r.toInt("TICKET")});
      } else {
        continue;
      }
      ++moved;
      --k;
    }
    work.commit();
    base::messages().showMessage(QStringLiteral("Заблокировано ") + QString::number(moved) +
                                 QStringLiteral(" мест "));
    return k;
  } catch (const db::Error&) {
    base::messages().showMessage(blockErrorText());
    return -1;
  }
}

std::vector<int> ReleasedKinds(int minutes) {
  if (minutes > 1440) return {};
  if (minutes >= 61) return {4};
  if (minutes >= 16) return {1, 4};
  return {1, 2, 4};
}

int MinutesToDeparture(const QTime& departure, const QTime& now, int days) {
  const QTime dep = departure.isValid() ? departure : QTime(0, 0);
  if (days == 1)
    return (1440 - (now.hour() * 60 + now.minute())) + (dep.hour() * 60 + dep.minute());
  return std::abs(now.secsTo(dep) / 60);
}

namespace {

// One try of ReleaseBookings; false when there was nothing to release.
bool releaseOnce(db::Database& db, int cruiseWork, int days, const SeatSettings& s, int cashier,
                 const QDateTime& now) {
  // What there is to do is read first, outside any write: most trip choices find nothing to
  // give up, and a write transaction costs the server forced page writes at its start and
  // at its end even when it changes nothing.
  const Instance inst = readInstance(db, cruiseWork);
  auto dep = db.first(
      "SELECT FIRST 1 STAY_TIME.OUT_TIME FROM STAY, STAY_TIME "
      "WHERE (STAY_TIME.STAY = STAY.STAY) AND (STAY.CRUISE = ?) AND (STAY.STATION = ?) "
      "ORDER BY STAY.ORD",
      {inst.trip, s.station});
  // Without a departure time from this station there is nothing to count down to.
  if (!dep || dep->isNull("OUT_TIME")) return false;
  const int minutes = MinutesToDeparture(dep->toTime("OUT_TIME"), now.time(), days);
  const std::vector<int> kinds = ReleasedKinds(minutes);
  if (kinds.empty()) return false;

  QStringList kindList;
  for (int k : kinds) kindList << QString::number(k);
  // Every condition stays inside this instance: the holds given up with a booking are the
  // ones of the same instance that stand for its seats.
  const QString bookings = QStringLiteral(
                               "(PREV_TICKET_KOD > 0) AND (PREV_TICKET_KOD IS NOT NULL) "
                               "AND (PREV_TICKET IN (%1)) AND (SEAT > 0)")
                               .arg(kindList.join(','));
  const QString f = overflowFilter(false);
  const bool anything =
      db.first(QStringLiteral("SELECT FIRST 1 1 FROM RDB$DATABASE WHERE "
                              "EXISTS (SELECT 1 FROM TICKET WHERE (CRUISE_WORK = ?) AND %1) OR "
                              "EXISTS (SELECT 1 FROM TICKET %2)")
                   .arg(bookings, f),
               {cruiseWork, cruiseWork, inst.seat})
          .has_value();
  if (!anything) return false;

  UnitOfWork work(db);
  const QString note = now.toString("dd.MM.yyyy hh:mm:ss") + QStringLiteral(" снято за ") +
                       QString::number(minutes) + QStringLiteral(" мин ");
  db.exec(
      QStringLiteral("UPDATE TICKET SET SEAT = (-500 - SEAT), DOC_DISCOUNT = ? "
                     "WHERE (CRUISE_WORK = ?) AND (BLK = 'T') AND (DOP_SEAT IS NOT NULL) "
                     "AND (DOP_SEAT IN (SELECT SEAT FROM TICKET WHERE (CRUISE_WORK = ?) AND %1))")
          .arg(bookings),
      {note, cruiseWork, cruiseWork});
  db.exec(QStringLiteral("UPDATE TICKET SET SEAT = (-500 - SEAT), DOC_DISCOUNT = ? "
                         "WHERE (CRUISE_WORK = ?) AND %1")
              .arg(bookings),
          {note, cruiseWork});

  // Passengers seated beyond the bus get the free seats that remain, highest first. The
  // list is read after the release so that a cancelled booking is not given a seat.
  const db::Rows overflow =
      db.query("SELECT SEAT FROM TICKET " + f + " ORDER BY SEAT", {cruiseWork, inst.seat});
  if (!overflow.empty()) {
    SeatTable t = BuildSeatTable(db, cruiseWork, inst.seat, s);
    for (const db::Row& r : overflow) {
      if (t.freeSeats.empty()) break;
      BlockSeat(db, cruiseWork, t.freeSeats.back(), r.toInt("SEAT"), cashier);
      t.freeSeats.pop_back();
    }
  }
  work.commit();
  return true;
}

}  // namespace

bool ReleaseBookings(db::Database& db, int cruiseWork, int days, const SeatSettings& s, int cashier,
                     const QDateTime& now) {
  // Desks choosing the same trip release the same bookings at once: the one that waited gets
  // an update conflict and, in a fresh transaction, finds them released. A transaction of
  // the caller's is not tried again (its earlier work would be lost).
  const bool joined = db.inTransaction();
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    try {
      const bool released = releaseOnce(db, cruiseWork, days, s, cashier, now);
      // Counted once the release is committed, in transactions of their own, so that a
      // desk counting the same instance cannot undo the release.
      if (released) RecountSeatsRetried(db, cruiseWork);
      return true;
    } catch (const db::Error& e) {
      const bool lock =
          e.kind() == db::ErrorKind::LockConflict || e.kind() == db::ErrorKind::LockTimeout;
      if (!joined && lock && attempt < kAttempts) continue;
      base::messages().showMessage(blockErrorText());
      return false;
    }
  }
}

}  // namespace trips
