// The trip directory's reads and edits. It stays one file (some 650 lines) because every edit
// re-reads what it changes with the same row readers (the trip row, its stops, rates and dated
// statements) and the date changes share the check of what an instance already sold.
#include "reference/trip_directory.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "trips/instances.h"
#include "trips/tariffs.h"
#include "trips/trip_info.h"

namespace reference {

namespace {

// Used both to print a statement's date in DateChange::message and to parse the dates stored in
// PERIOD.
const QString kDateForm = QStringLiteral("dd.MM.yyyy");

std::optional<int> optionalInt(const db::Row& r, const QString& column) {
  if (r.isNull(column)) return std::nullopt;
  return r.toInt(column);
}

// Maps one INF_CRUISE row; each rate is nullopt when its column is NULL, and marked is set only
// when RCH is exactly 1. Besides reading the row, it queries the season for annual trips only
// (other trips keep an empty season) and the tariff per length at tariffDate. Each listed trip
// therefore costs further calls.
TripDirRow readTrip(db::Database& db, const db::Row& r, const QDate& today,
                    const QDate& tariffDate) {
  TripDirRow t;
  t.key = r.toInt(QStringLiteral("RCRUISE"));
  t.nomer = r.toString(QStringLiteral("RNOMER")).trimmed();
  t.route = r.toInt(QStringLiteral("RROUTE"));
  t.carrier = r.toInt(QStringLiteral("RCARRIER"));
  t.markBus = r.toInt(QStringLiteral("RMARK_BUS"));
  t.seat = r.toInt(QStringLiteral("RSEAT"));
  t.routeName = r.toString(QStringLiteral("RNROUTE")).trimmed();
  t.carrierName = r.toString(QStringLiteral("RNCARRIER")).trimmed();
  t.modelName = r.toString(QStringLiteral("RNMARK_BUS")).trimmed();
  t.vid = r.toString(QStringLiteral("RVID")).trimmed();
  t.vidPeriod = optionalInt(r, QStringLiteral("RVID_PERIOD"));
  t.period = r.toString(QStringLiteral("RPERIOD")).trimmed();
  t.indat = r.toDate(QStringLiteral("RINDAT"));
  t.outdat = r.toDate(QStringLiteral("ROUTDAT"));
  t.curDat = r.toDate(QStringLiteral("RCUR_DAT"));
  t.timeIn = r.toTime(QStringLiteral("RTIME_IN"));
  t.timeDep = r.toTime(QStringLiteral("RTIME_DEP"));
  t.timeArr = r.toTime(QStringLiteral("RTIME_ARR"));
  t.transit = r.flag(QStringLiteral("RTRANSIT"));
  t.reverse = r.flag(QStringLiteral("RREVERSE"));
  t.annually = r.flag(QStringLiteral("RANNUALLY"));
  t.calcTarif = r.toInt(QStringLiteral("RCALC_TARIF"));
  t.inSeat = r.toInt(QStringLiteral("RIN_SEAT"));
  t.outSeat = r.toInt(QStringLiteral("ROUT_SEAT"));
  t.inBron = r.toInt(QStringLiteral("RIN_BRON"));
  t.outBron = r.toInt(QStringLiteral("ROUT_BRON"));
  t.kodBron = r.toInt(QStringLiteral("RKOD_BRON"));
  t.pl = r.toString(QStringLiteral("RPL")).trimmed();
  t.pr = r.toString(QStringLiteral("RPR")).trimmed();
  t.bus = r.toInt(QStringLiteral("RBUS"));
  t.busNomer = r.toString(QStringLiteral("RNBUS")).trimmed();
  t.rates.stTake = r.isNull(QStringLiteral("RST_TAKE"))
                       ? std::nullopt
                       : std::optional<double>(r.toDouble(QStringLiteral("RST_TAKE")));
  t.rates.komission = r.isNull(QStringLiteral("RKOMISSION"))
                          ? std::nullopt
                          : std::optional<double>(r.toDouble(QStringLiteral("RKOMISSION")));
  t.rates.baggage = r.isNull(QStringLiteral("RBAGGAGE"))
                        ? std::nullopt
                        : std::optional<double>(r.toDouble(QStringLiteral("RBAGGAGE")));
  t.rates.retPrice = r.isNull(QStringLiteral("RRET_PRICE"))
                         ? std::nullopt
                         : std::optional<double>(r.toDouble(QStringLiteral("RRET_PRICE")));
  t.rates.baggageFix = r.flag(QStringLiteral("RBAGGAGE_FIX"));
  t.first = r.toInt(QStringLiteral("RFIRST"));
  t.last = r.toInt(QStringLiteral("RLAST"));
  t.marked = r.toInt(QStringLiteral("RCH")) == 1;
  if (t.annually) t.season = trips::CruiseSeason(db, t.key);
  t.periodText =
      TripDirPeriodText({t.vidPeriod, t.period, t.indat, t.outdat, t.curDat}, today, t.season);
  t.tarifLen = trips::TariffPerLength(db, t.key, tariffDate);
  return t;
}

}  // namespace

// Starts from the cashier's trip-list text; a trip without a kind reads as cancelled and gets that
// text unchanged. The kinds handled below build their own wording from a fixed prefix, the dates
// suffix and the season part. Any other kind keeps the base text and only gains the season.
QString TripDirPeriodText(const trips::PeriodInput& p, const QDate& today, const QString& season) {
  const QString text = trips::PeriodText(p, today, trips::PeriodStyle::TripList);
  if (!p.kind) return text;  // cancelled: no dates, no season
  const QString seasonPart =
      season.isEmpty() ? QString() : QStringLiteral("(сезон ") + season + QStringLiteral(")");
  const QString d = trips::PeriodSuffix(p, today, trips::PeriodStyle::TripList) + seasonPart;
  switch (*p.kind) {
    case 3:
      return QStringLiteral("Кроме  - ") + trips::PeriodWeekdays(p.period.trimmed()) + d;
    case 5:
      return QStringLiteral("Дополн ") + d;
    case 6:
      return QStringLiteral("По нечетным (кроме 31) ") + d;
    case 10: {
      // The listed dates follow the prefix, and the whole text is cut to 50 characters, so a long
      // list shows only its start.
      constexpr int kShown = 50;
      return (QStringLiteral("По ук дат ") + d + QLatin1Char(' ') + p.period.trimmed())
          .left(kShown);
    }
    case 13:
      return QStringLiteral("По нечетным (кроме 1) ") + d;
    default:
      // The other kinds read as in the cashier's trip list, whose texts end with the dates.
      return text.isEmpty() ? text : text + seasonPart;
  }
}

QString StopCheck::message() const {
  return QStringLiteral("Станция отправления к-во = ") + QString::number(firsts) +
         QStringLiteral("  Станция прибытия к-во = ") + QString::number(lasts);
}

// Counts stops with no predecessor and stops with no successor. A line A→B→C gives 1 and 1, while
// a stop unlinked on both sides adds to both counts.
StopCheck checkLine(const std::vector<LineRow>& rows) {
  StopCheck c;
  for (const LineRow& s : rows) {
    if (s.parent == 0) ++c.firsts;
    if (s.children == 0) ++c.lasts;
  }
  return c;
}

StopCheck checkStops(const std::vector<StopRow>& stops) {
  StopCheck c;
  for (const StopRow& s : stops) {
    if (s.parent == 0) ++c.firsts;
    if (s.children == 0) ++c.lasts;
  }
  return c;
}

// Sold fills in the instance key, its date in kDateForm and the ticket count from soldOn.
QString DateChange::message() const {
  switch (kind) {
    case Done:
      return {};
    case Present:
      return QStringLiteral(" Дата присутствует ");
    case Gone:
      return QStringLiteral("Информация отсутствует ");
    case Sold:
      return QStringLiteral("Ведомость № %1 от %2: продано билетов %3. Дата не изменена ")
          .arg(statement)
          .arg(date.toString(kDateForm))
          .arg(sold);
  }
  return {};
}

// A positive only restricts the list to one trip and ignores the text, yet the carrier, last-stop,
// active and customs filters are still added. Conditions are joined with AND, and values are bound
// in placeholder order. The customs list has no ORDER BY.
std::vector<TripDirRow> TripDirectory::list(const TripDirSearch& s, const QDate& today) {
  QStringList where;
  db::Params p;
  if (s.only > 0) {
    where << QStringLiteral("(RCRUISE = ?)");
    p << s.only;
  } else {
    const QString text = s.text.trimmed().toLower();
    if (!text.isEmpty()) {
      where << QStringLiteral("((LOWER(RNROUTE) LIKE ?) OR (TRIM(RNOMER) LIKE ?))");
      p << QStringLiteral("%") + text + QStringLiteral("%") << text + QStringLiteral("%");
    }
  }
  if (s.carrier) {
    where << QStringLiteral("(RCARRIER = ?)");
    p << *s.carrier;
  }
  if (s.lastStop) {
    where << QStringLiteral("(RLAST = ?)");
    p << *s.lastStop;
  }
  if (s.active) where << QStringLiteral("(RVID_PERIOD IS NOT NULL)");
  if (s.customs) {
    where << QStringLiteral("(RTIME_IN IS NULL) AND (TRIM(RVID) IN (?, ?))");
    p << QStringLiteral("МЖД") << QStringLiteral("МЖР");
  }
  const QString sql =
      QStringLiteral("SELECT * FROM INF_CRUISE ") +
      (where.isEmpty() ? QString()
                       : QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND "))) +
      (s.customs ? QString() : QStringLiteral(" ORDER BY RTIME_SORT, RNOMER"));
  // Tariffs per length are read at the searched date when one is given, and at today otherwise.
  const QDate tariffDate = s.tariffDate.isValid() ? s.tariffDate : today;
  std::vector<TripDirRow> out;
  for (const db::Row& r : db_.query(sql, p)) out.push_back(readTrip(db_, r, today, tariffDate));
  return out;
}

int TripDirectory::clearMarks() {
  return db_.exec("UPDATE CRUISE SET CH = 0 WHERE CH = 1");
}

// The procedure is committed only if it returns without throwing.
void TripDirectory::clearInf() {
  db::Database::Transaction tr(db_);
  db_.exec("EXECUTE PROCEDURE CLEAR_INF");
  tr.commit();
}

// Uses this desk's station and divides both values by 100, so 15 becomes 0.15. No row gives {0,
// 0}.
std::pair<double, double> TripDirectory::stationRates(const QString& vid) {
  const auto r =
      db_.first("SELECT RST_TAKE, RBAGGAGE FROM TAKE_PROC(?, ?)", {vid.trimmed(), station_});
  if (!r) return {0, 0};
  return {r->toDouble(QStringLiteral("RST_TAKE")) / 100.0,
          r->toDouble(QStringLiteral("RBAGGAGE")) / 100.0};
}

std::vector<CarrierGroup> TripDirectory::carriers(const QString& text) {
  const QString t = text.trimmed().toLower();
  db::Params p;
  QString sql = QStringLiteral("SELECT DISTINCT RCARRIER, RNCARRIER FROM INF_CRUISE ");
  if (!t.isEmpty()) {
    sql += QStringLiteral("WHERE LOWER(RNCARRIER) LIKE ? ");
    p << QStringLiteral("%") + t + QStringLiteral("%");
  }
  sql += QStringLiteral("ORDER BY RNCARRIER");
  std::vector<CarrierGroup> out;
  for (const db::Row& r : db_.query(sql, p))
    out.push_back(
        {r.toInt(QStringLiteral("RCARRIER")), r.toString(QStringLiteral("RNCARRIER")).trimmed()});
  return out;
}

// Trips without a last stop are left out, and the LEFT JOIN keeps a last stop that has no station
// row.
std::vector<StationGroup> TripDirectory::lastStops() {
  std::vector<StationGroup> out;
  for (const db::Row& r :
       db_.query("SELECT DISTINCT I.RLAST, S.NAME FROM INF_CRUISE I "
                 "LEFT JOIN STATION S ON S.STATION = I.RLAST WHERE I.RLAST IS NOT NULL"))
    out.push_back({r.toInt(QStringLiteral("RLAST")), r.toString(QStringLiteral("NAME")).trimmed()});
  return out;
}

// KOD is matched against the kind's integer value. Reservation rows are ordered by their first
// reserved seat, the others by date.
std::vector<DopRow> TripDirectory::dop(int trip, DopKind kind) {
  const QString order =
      kind == DopKind::Reservation ? QStringLiteral("IN_BRON") : QStringLiteral("DAT_INF");
  std::vector<DopRow> out;
  for (const db::Row& r : db_.query(
           QStringLiteral("SELECT * FROM CRUISE_DOP WHERE (CRUISE = ?) AND (KOD = ?) ORDER BY ") +
               order,
           {trip, static_cast<int>(kind)})) {
    DopRow d;
    d.key = r.toInt(QStringLiteral("CRUISE_DOP"));
    d.date = r.toDate(QStringLiteral("DAT_INF"));
    d.inBron = r.toInt(QStringLiteral("IN_BRON"));
    d.outBron = r.toInt(QStringLiteral("OUT_BRON"));
    d.kodBron = r.toInt(QStringLiteral("KOD_BRON"));
    d.info = r.toString(QStringLiteral("PREV_TICKET_FIO")).trimmed();
    d.reverse = r.flag(QStringLiteral("REVERSE"));
    out.push_back(d);
  }
  return out;
}

// Returns the trip's instance key on that date and its live ticket count. With no instance both
// are 0 and no count is made. A ticket with RET_TICKET 0 or NULL counts as live.
std::pair<int, int> TripDirectory::soldOn(int trip, const QDate& date) {
  const int cw = db_.scalar("SELECT CRUISE_WORK FROM CRUISE_WORK WHERE (CRUISE = ?) AND (DAT = ?)",
                            {trip, date})
                     .toInt();
  if (!cw) return {0, 0};
  // Live tickets, bookings and held seats count; the standing reservations the instance was
  // made with (INS_TICKET_PREV: kind 5 or 7, desk 17) do not.
  const int sold = db_.scalar(
                          "SELECT COUNT(*) FROM TICKET WHERE (CRUISE_WORK = ?) "
                          "AND ((RET_TICKET = 0) OR (RET_TICKET IS NULL)) "
                          "AND NOT ((DISP = 17) AND (PREV_TICKET IN (5, 7)))",
                          {cw})
                       .toInt();
  return {cw, sold};
}

// Settles one date after its change has been written. Nothing happens while the trip still runs on
// that date or no instance exists. Otherwise the instance is kept and Sold is returned when
// tickets or registered money depend on it; when nothing does, the instance is deleted.
DateChange TripDirectory::settleDate(int trip, const QDate& date) {
  // Runs inside the change's transaction, so the schedule asked is the changed one.
  if (trips::CruiseRunsOn(db_, trip, date) != 0) return {};
  // Counted with the instance row locked, so no sale lands between the count and the deletion.
  if (const int found = soldOn(trip, date).first; !found || !trips::LockCruise_Work(db_, found))
    return {};
  // The count is taken again under the lock; the first call only found the row to lock.
  const auto [cw, sold] = soldOn(trip, date);
  if (!cw) return {};
  if (sold > 0 || trips::HoldsRegisteredMoney(db_, cw)) return {DateChange::Sold, cw, date, sold};
  // An instance left without its date would still be offered by the sale's trip list.
  trips::setCruiseWorkDelActive(db_, false);
  // The switch is turned back on both after the deletion and before rethrowing, so it never stays
  // off.
  try {
    trips::DelCruise_Work(db_, cw);
  } catch (...) {
    trips::setCruiseWorkDelActive(db_, true);
    throw;
  }
  trips::setCruiseWorkDelActive(db_, true);
  return {};
}

// A date already listed for this trip and kind returns Present without writing. Only a cancelled
// date can remove an instance, so only that kind is settled; a refusal returns before the commit.
DateChange TripDirectory::addDate(int trip, DopKind kind, const QDate& date) {
  db::Database::Transaction tr(db_);
  if (db_.first("SELECT CRUISE_DOP FROM CRUISE_DOP WHERE (CRUISE = ?) AND (KOD = ?) "
                "AND (DAT_INF = ?)",
                {trip, static_cast<int>(kind), date}))
    return {DateChange::Present, 0, date, 0};
  db_.exec("INSERT INTO CRUISE_DOP (CRUISE, KOD, DAT_INF) VALUES (?, ?, ?)",
           {trip, static_cast<int>(kind), date});
  if (kind == DopKind::Cancelled) {
    const DateChange c = settleDate(trip, date);
    if (c.kind != DateChange::Done) return c;  // rolled back
  }
  tr.commit();
  return {DateChange::Done, 0, date, 0};
}

// A positive row deletes only that row, if it belongs to this trip and kind; otherwise the result
// is Gone. A row of 0 or below deletes every row of the kind. Rows are read first, so their dates
// are still known for settleDate after deletion.
DateChange TripDirectory::deleteDate(int trip, DopKind kind, int row) {
  db::Database::Transaction tr(db_);
  db::Rows rows = row > 0 ? db_.query(
                                "SELECT CRUISE_DOP, DAT_INF FROM CRUISE_DOP WHERE (CRUISE_DOP = ?) "
                                "AND (CRUISE = ?) AND (KOD = ?)",
                                {row, trip, static_cast<int>(kind)})
                          : db_.query(
                                "SELECT CRUISE_DOP, DAT_INF FROM CRUISE_DOP WHERE (CRUISE = ?) "
                                "AND (KOD = ?)",
                                {trip, static_cast<int>(kind)});
  if (row > 0 && rows.empty()) return {DateChange::Gone, 0, {}, 0};
  for (const db::Row& r : rows)
    db_.exec("DELETE FROM CRUISE_DOP WHERE CRUISE_DOP = ?",
             {r.toInt(QStringLiteral("CRUISE_DOP"))});
  // An additional date taken away must not leave its sold tickets on a date the trip no
  // longer runs.
  if (kind == DopKind::Additional) {
    for (const db::Row& r : rows) {
      const DateChange c = settleDate(trip, r.toDate(QStringLiteral("DAT_INF")));
      if (c.kind != DateChange::Done) return c;  // rolled back
    }
  }
  tr.commit();
  return {};
}

// PERIOD is rewritten as the new dates joined by '#' after the old value is read. Each old date
// missing from the new list is settled, and an entry that does not parse is skipped. With old
// d1#d2 and new {d2}, only d1 is settled.
DateChange TripDirectory::setListedDates(int trip, const QStringList& dates) {
  db::Database::Transaction tr(db_);
  const QString old =
      db_.scalar("SELECT PERIOD FROM CRUISE WHERE CRUISE = ?", {trip}).toString().trimmed();
  db_.exec("UPDATE CRUISE SET PERIOD = ? WHERE CRUISE = ?",
           {dates.join(QStringLiteral("#")), trip});
  const std::set<QString> kept(dates.begin(), dates.end());
  for (const QString& d : trips::PeriodDates(old)) {
    if (kept.count(d)) continue;
    const QDate date = QDate::fromString(d, kDateForm);
    if (!date.isValid()) continue;
    const DateChange c = settleDate(trip, date);
    if (c.kind != DateChange::Done) return c;  // rolled back
  }
  tr.commit();
  return {};
}

// Rows with equal starts are ordered by key, and owner is the trip asked for.
std::vector<RateRow> TripDirectory::rateRows(int trip) {
  std::vector<RateRow> out;
  for (const db::Row& r : db_.query(
           "SELECT * FROM CRUISE_PROC WHERE CRUISE = ? ORDER BY DAT_BEGIN, CRUISE_PROC", {trip})) {
    RateRow row;
    row.key = r.toInt(QStringLiteral("CRUISE_PROC"));
    row.owner = trip;
    row.rates = Rates::read(r);
    row.begin = r.toDate(QStringLiteral("DAT_BEGIN"));
    row.end = r.toDate(QStringLiteral("DAT_END"));
    out.push_back(row);
  }
  return out;
}

RowChange TripDirectory::closeRate(int row, const QDate& day) {
  return closeRateRow(db_, kTripRates, row, day);
}

// The row's trip becomes the group condition for reopenRateRow.
RowChange TripDirectory::reopenRate(int row) {
  const QVariant trip = db_.scalar("SELECT CRUISE FROM CRUISE_PROC WHERE CRUISE_PROC = ?", {row});
  if (trip.isNull()) return RowChange::Gone;
  return reopenRateRow(db_, kTripRates, row, QStringLiteral("(CRUISE = ?)"), {trip});
}

std::vector<StatementRow> TripDirectory::statements(int trip) {
  std::vector<StatementRow> out;
  for (const db::Row& r : db_.query(
           "SELECT CRUISE_WORK, DAT FROM CRUISE_WORK WHERE CRUISE = ? ORDER BY DAT DESC", {trip}))
    out.push_back({r.toInt(QStringLiteral("CRUISE_WORK")), r.toDate(QStringLiteral("DAT"))});
  return out;
}

// Finds trips with no instance at all. With before given, only those whose CUR_DAT is strictly
// earlier are kept, newest first.
std::vector<UnscheduledTrip> TripDirectory::withoutStatements(const std::optional<QDate>& before) {
  QString sql = QStringLiteral(
      "SELECT CRUISE, NOMER, CUR_DAT FROM CRUISE WHERE (NOT EXISTS(SELECT CRUISE_WORK FROM "
      "CRUISE_WORK WHERE CRUISE_WORK.CRUISE = CRUISE.CRUISE))");
  db::Params p;
  if (before) {
    sql += QStringLiteral(" AND (CUR_DAT < ?)");
    p << *before;
  }
  sql += QStringLiteral(" ORDER BY CUR_DAT DESC");
  std::vector<UnscheduledTrip> out;
  for (const db::Row& r : db_.query(sql, p))
    out.push_back({r.toInt(QStringLiteral("CRUISE")), r.toString(QStringLiteral("NOMER")).trimmed(),
                   r.toDate(QStringLiteral("CUR_DAT"))});
  return out;
}

// Uses the same guard as settleDate around DelCruise, and commits only if DelCruise returns.
void TripDirectory::deleteTrip(int trip) {
  db::Database::Transaction tr(db_);
  trips::setCruiseWorkDelActive(db_, false);
  try {
    trips::DelCruise(db_, trip);
  } catch (...) {
    trips::setCruiseWorkDelActive(db_, true);
    throw;
  }
  trips::setCruiseWorkDelActive(db_, true);
  tr.commit();
}

// CRUISE_TIME gets the trip, the tariff date and this desk's station.
std::vector<StopRow> TripDirectory::stops(int trip, const QDate& tariffDate) {
  std::vector<StopRow> out;
  for (const db::Row& r : db_.query("SELECT * FROM CRUISE_TIME(?, ?, ?) ORDER BY RORD",
                                    {trip, tariffDate, station_})) {
    StopRow s;
    s.stayTime = r.toInt(QStringLiteral("RSTAY_TIME"));
    s.stay = r.toInt(QStringLiteral("RSTAY"));
    s.station = r.toInt(QStringLiteral("RST"));
    s.name = r.toString(QStringLiteral("RNAME")).trimmed();
    s.parent = r.toInt(QStringLiteral("RPARENT"));
    s.children = r.toInt(QStringLiteral("RCHILDREN"));
    s.ord = r.toInt(QStringLiteral("RORD"));
    s.in = r.toTime(QStringLiteral("RIN_TIME"));
    s.parking = r.toTime(QStringLiteral("RPARKING_TIME"));
    s.out = r.toTime(QStringLiteral("ROUT_TIME"));
    s.tarif = r.toDouble(QStringLiteral("RTARIF"));
    s.inBron = optionalInt(r, QStringLiteral("RIN_BRON"));
    s.outBron = optionalInt(r, QStringLiteral("ROUT_BRON"));
    s.nextDay = r.toInt(QStringLiteral("RNEXT_DAY"));
    out.push_back(s);
  }
  // The distance along the line: each stop adds the road from the station before it.
  double along = 0;
  // The first stop (parent 0) adds nothing. Each other stop adds the DISTANCE row between parent
  // and station in either order, or 0 when there is none. Legs of 10 and 5 give lenAll 0, 10 and
  // 15.
  for (StopRow& s : out) {
    if (s.parent != 0)
      along += db_.scalar(
                      "SELECT FIRST 1 LEN FROM DISTANCE WHERE (ST1 IN (?, ?)) AND "
                      "(ST2 IN (?, ?))",
                      {s.parent, s.station, s.parent, s.station})
                   .toDouble();
    s.lenAll = along;
  }
  return out;
}

// Reads STAY directly with the previous, own and next station names. With all false, only first
// and last stops are kept.
std::vector<LineRow> TripDirectory::line(int trip, bool all) {
  QString sql = QStringLiteral(
      "SELECT S.STAY, S.ORD, S.PARENT, S.STATION, S.CHILDREN, P.NAME AS PNAME, "
      "C.NAME AS CNAME, N.NAME AS NNAME FROM STAY S "
      "LEFT JOIN STATION P ON P.STATION = S.PARENT "
      "LEFT JOIN STATION C ON C.STATION = S.STATION "
      "LEFT JOIN STATION N ON N.STATION = S.CHILDREN WHERE (S.CRUISE = ?)");
  if (!all) sql += QStringLiteral(" AND ((S.CHILDREN = 0) OR (S.PARENT = 0))");
  sql += QStringLiteral(" ORDER BY S.ORD, S.STAY");
  std::vector<LineRow> out;
  for (const db::Row& r : db_.query(sql, {trip})) {
    LineRow l;
    l.stay = r.toInt(QStringLiteral("STAY"));
    l.ord = r.toInt(QStringLiteral("ORD"));
    l.parent = r.toInt(QStringLiteral("PARENT"));
    l.station = r.toInt(QStringLiteral("STATION"));
    l.children = r.toInt(QStringLiteral("CHILDREN"));
    l.parentName = r.toString(QStringLiteral("PNAME")).trimmed();
    l.name = r.toString(QStringLiteral("CNAME")).trimmed();
    l.childName = r.toString(QStringLiteral("NNAME")).trimmed();
    out.push_back(l);
  }
  return out;
}

void TripDirectory::setStopTime(int stayTime, StopTime which, const QTime& t) {
  const QString column = which == StopTime::Arrival   ? QStringLiteral("IN_TIME")
                         : which == StopTime::Parking ? QStringLiteral("PARKING_TIME")
                                                      : QStringLiteral("OUT_TIME");
  db_.exec(QStringLiteral("UPDATE STAY_TIME SET %1 = ? WHERE STAY_TIME = ?").arg(column),
           {t, stayTime});
}

void TripDirectory::setNextDay(int stayTime, std::optional<int> days) {
  db_.exec("UPDATE STAY_TIME SET NEXT_DAY = ? WHERE STAY_TIME = ?",
           {days ? QVariant(*days) : db::nullInt(), stayTime});
}

// Returns false without writing when the row is missing or both bounds are already NULL, so true
// means something was cleared.
bool TripDirectory::clearStopReservation(int stayTime) {
  const auto r =
      db_.first("SELECT IN_BRON, OUT_BRON FROM STAY_TIME WHERE STAY_TIME = ?", {stayTime});
  if (!r || (r->isNull(QStringLiteral("IN_BRON")) && r->isNull(QStringLiteral("OUT_BRON"))))
    return false;
  db_.exec("UPDATE STAY_TIME SET IN_BRON = NULL, OUT_BRON = NULL WHERE STAY_TIME = ?", {stayTime});
  return true;
}

// Sums NEXT_DAY over the trip's stops up to and including the station's ORD. With NEXT_DAY 1 at
// order 3 only, a stop at order 5 gives 1. A station with no stop gives 0.
int TripDirectory::dayOffset(int trip, int station) {
  const QVariant ord =
      db_.scalar("SELECT ORD FROM STAY WHERE (CRUISE = ?) AND (STATION = ?)", {trip, station});
  if (ord.isNull()) return 0;
  return db_
      .scalar(
          "SELECT SUM(STAY_TIME.NEXT_DAY) FROM STAY, STAY_TIME "
          "WHERE (STAY.STAY = STAY_TIME.STAY) AND (STAY.CRUISE = ?) "
          "AND (STAY_TIME.NEXT_DAY IS NOT NULL) AND (STAY.ORD <= ?)",
          {trip, ord})
      .toInt();
}

// Returns false before the commit while any stop already has CHILDREN 0.
bool TripDirectory::makeLast(int trip, int stay) {
  db::Database::Transaction tr(db_);
  if (db_.first("SELECT STAY FROM STAY WHERE (CRUISE = ?) AND (CHILDREN = 0)", {trip}))
    return false;
  db_.exec("UPDATE STAY SET CHILDREN = 0 WHERE (STAY = ?) AND (CRUISE = ?)", {stay, trip});
  tr.commit();
  return true;
}

// Rounds to hundredths, so 12.346 becomes 12.35. It then updates the pair's row whichever way
// round it is stored, or inserts one as (a, b).
void TripDirectory::setDistance(int a, int b, double length) {
  db::Database::Transaction tr(db_);
  const double len = std::round(length * 100.0) / 100.0;
  const QVariant key = db_.scalar(
      "SELECT DISTANCE FROM DISTANCE WHERE (ST1 IN (?, ?)) AND (ST2 IN (?, ?))", {a, b, a, b});
  if (!key.isNull())
    db_.exec("UPDATE DISTANCE SET LEN = ? WHERE DISTANCE = ?", {len, key});
  else
    db_.exec("INSERT INTO DISTANCE (ST1, ST2, LEN) VALUES (?, ?, ?)", {a, b, len});
  tr.commit();
}

// Sums legs up to and including ord, skipping the first stop, with a missing distance adding 0;
// this gives the lenAll that stops reports for that stop.
double TripDirectory::distanceTo(int trip, int ord) {
  double sum = 0;
  for (const db::Row& r :
       db_.query("SELECT S.ORD, S.PARENT, S.STATION FROM STAY S WHERE (S.CRUISE = ?) AND "
                 "(S.ORD <= ?) AND (S.PARENT <> 0) ORDER BY S.ORD",
                 {trip, ord})) {
    const int a = r.toInt(QStringLiteral("PARENT")), b = r.toInt(QStringLiteral("STATION"));
    sum += db_.scalar("SELECT FIRST 1 LEN FROM DISTANCE WHERE (ST1 IN (?, ?)) AND (ST2 IN (?, ?))",
                      {a, b, a, b})
               .toDouble();
  }
  return sum;
}

// For "ab", a prefix search binds "ab%" and a fragment search binds "%ab%".
std::vector<StationGroup> TripDirectory::stations(const QString& text, bool prefix) {
  const QString t = text.trimmed().toLower();
  db::Params p;
  QString sql = QStringLiteral("SELECT STATION, NAME FROM STATION ");
  if (!t.isEmpty()) {
    sql += QStringLiteral("WHERE (LOWER(NAME) LIKE ?) ");
    p << (prefix ? QString() : QStringLiteral("%")) + t + QStringLiteral("%");
  }
  sql += QStringLiteral("ORDER BY NAME");
  std::vector<StationGroup> out;
  for (const db::Row& r : db_.query(sql, p))
    out.push_back(
        {r.toInt(QStringLiteral("STATION")), r.toString(QStringLiteral("NAME")).trimmed()});
  return out;
}

namespace {

// The trip's stop at the station, 0 when none.
int stopAt(db::Database& db, int trip, int station) {
  return db
      .scalar("SELECT FIRST 1 STAY FROM STAY WHERE (CRUISE = ?) AND (STATION = ?)", {trip, station})
      .toInt();
}

// after and route are bound as NULL when not given. The first returned value is the new STAY key,
// and no row throws db::Error so the caller does not commit.
int addStay(db::Database& db, const QVariant& after, int route, int trip, int station) {
  const auto r = db.first("EXECUTE PROCEDURE ADD_STAY_CRUISE(?, ?, ?, ?)",
                          {after, route > 0 ? QVariant(route) : db::nullInt(), trip, station});
  if (!r) throw db::Error(QStringLiteral("ADD_STAY_CRUISE"));
  return r->value(0).toInt();
}

}  // namespace

// A station already on the trip returns 0 and, when existing is given, writes its stop there.
// Otherwise the new stop gets a time row at 00:00 and the trip is reindexed.
int TripDirectory::addStopAfter(int trip, int route, int after, int station, int* existing) {
  db::Database::Transaction tr(db_);
  if (const int stay = stopAt(db_, trip, station)) {
    if (existing) *existing = stay;
    return 0;
  }
  const int stay = addStay(db_, after > 0 ? QVariant(after) : db::nullInt(), route, trip, station);
  db_.exec(
      "INSERT INTO STAY_TIME (STAY, CRUISE, IN_TIME, PARKING_TIME, OUT_TIME) "
      "VALUES (?, ?, ?, ?, ?)",
      {stay, trip, QTime(0, 0), QTime(0, 0), QTime(0, 0)});
  // The procedure links the stop but leaves its order at 0, ahead of the first station.
  db_.exec("EXECUTE PROCEDURE INDEX_CRUISE (?)", {trip});
  tr.commit();
  return stay;
}

// The new stop's CHILDREN becomes the old first stop's station, and the old first stop's PARENT
// becomes the new station; the trip is then reindexed.
int TripDirectory::addFirstStop(int trip, int route, int station, int* existing) {
  db::Database::Transaction tr(db_);
  // The station's stop that no line reaches yet (nothing before or after it) is the one to
  // put in front; a stop already on the line is refused, as a second one would split it.
  const int loose = db_.scalar(
                           "SELECT FIRST 1 STAY FROM STAY WHERE (CRUISE = ?) AND (STATION = ?) "
                           "AND (PARENT = 0) AND (CHILDREN = 0)",
                           {trip, station})
                        .toInt();
  if (!loose)
    if (const int stay = stopAt(db_, trip, station)) {
      if (existing) *existing = stay;
      return 0;
    }
  // When loose is 0, STAY <> 0 excludes nothing; otherwise the loose stop is not taken as the old
  // first.
  const auto first = db_.first(
      "SELECT FIRST 1 STAY, STATION FROM STAY WHERE (CRUISE = ?) AND (PARENT = 0) AND "
      "(STAY <> ?) ORDER BY ORD",
      {trip, loose});
  const int stay = loose ? loose : addStay(db_, db::nullInt(), route, trip, station);
  if (first) {
    db_.exec("UPDATE STAY SET CHILDREN = ? WHERE STAY = ?",
             {first->toInt(QStringLiteral("STATION")), stay});
    db_.exec("UPDATE STAY SET PARENT = ? WHERE STAY = ?",
             {station, first->toInt(QStringLiteral("STAY"))});
  }
  db_.exec("EXECUTE PROCEDURE INDEX_CRUISE (?)", {trip});
  // A stop taken over keeps the times it has; a second time row would list it twice.
  if (!loose || db_.scalar("SELECT COUNT(*) FROM STAY_TIME WHERE STAY = ?", {stay}).toInt() == 0)
    db_.exec(
        "INSERT INTO STAY_TIME (STAY, CRUISE, IN_TIME, PARKING_TIME, OUT_TIME) "
        "VALUES (?, ?, NULL, NULL, ?)",
        {stay, trip, QTime(0, 0)});
  tr.commit();
  return stay;
}

// Gathers reserved seats from the trip, its CRUISE_DOP rows with KOD 2 and its stops, keeping only
// stops before beforeOrd when it is positive. Seats come in first-seen order without repeats.
std::vector<int> TripDirectory::reservedSeats(int trip, int seats, int beforeOrd) {
  std::vector<int> out;
  std::set<int> seen;
  // A NULL start means seat 1 and a NULL end means the last seat, so IN 3 and OUT NULL with 5
  // seats gives 3, 4, 5. Both NULL reserve nothing.
  auto range = [&](const QVariant& from, const QVariant& to) {
    if (from.isNull() && to.isNull()) return;
    const int a = from.isNull() ? 1 : from.toInt();
    const int b = to.isNull() ? seats : to.toInt();
    for (int s = a; s <= b; ++s)
      if (seen.insert(s).second) out.push_back(s);
  };
  if (const auto r = db_.first("SELECT IN_BRON, OUT_BRON FROM CRUISE WHERE CRUISE = ?", {trip}))
    range(r->value(QStringLiteral("IN_BRON")), r->value(QStringLiteral("OUT_BRON")));
  for (const db::Row& r :
       db_.query("SELECT IN_BRON, OUT_BRON FROM CRUISE_DOP WHERE (CRUISE = ?) AND (KOD = 2) "
                 "ORDER BY IN_BRON",
                 {trip}))
    range(r.value(QStringLiteral("IN_BRON")), r.value(QStringLiteral("OUT_BRON")));
  for (const db::Row& r : db_.query(
           beforeOrd > 0 ? QStringLiteral("SELECT RIN_BRON, ROUT_BRON FROM CRUISE_TIME_BRON(?) "
                                          "WHERE RORD < ?")
                         : QStringLiteral("SELECT RIN_BRON, ROUT_BRON FROM CRUISE_TIME_BRON(?)"),
           beforeOrd > 0 ? db::Params{trip, beforeOrd} : db::Params{trip}))
    range(r.value(QStringLiteral("RIN_BRON")), r.value(QStringLiteral("ROUT_BRON")));
  return out;
}

std::vector<std::pair<QDate, double>> TripDirectory::tariffPerLength(int trip) {
  std::vector<std::pair<QDate, double>> out;
  for (const db::Row& r :
       db_.query("SELECT DAT, TARIF FROM CRUISE_TARIF_LEN WHERE CRUISE = ? ORDER BY DAT", {trip}))
    out.emplace_back(r.toDate(QStringLiteral("DAT")), r.toDouble(QStringLiteral("TARIF")));
  return out;
}

std::vector<SeatRange> TripDirectory::seatRanges(int trip) {
  std::vector<SeatRange> out;
  for (const db::Row& r : db_.query("SELECT CRUISE_SEAT, IN_SEAT, OUT_SEAT FROM CRUISE_SEAT WHERE "
                                    "CRUISE = ? ORDER BY IN_SEAT",
                                    {trip}))
    out.push_back({r.toInt(QStringLiteral("CRUISE_SEAT")), r.toInt(QStringLiteral("IN_SEAT")),
                   r.toInt(QStringLiteral("OUT_SEAT"))});
  return out;
}

// A start below 1 is raised to 1, and a range ending before its start adds nothing. Ranges 0–3 and
// 2–5 give seats 1 to 5.
std::vector<int> TripDirectory::seatsForSale(int trip) {
  std::set<int> seats;
  for (const SeatRange& r : seatRanges(trip))
    for (int s = std::max(1, r.from); s <= r.to; ++s) seats.insert(s);
  return {seats.begin(), seats.end()};
}

// A key of 0 or below writes NULL.
void TripDirectory::setBus(int trip, int bus) {
  db_.exec("UPDATE CRUISE SET BUS = ? WHERE CRUISE = ?",
           {bus > 0 ? QVariant(bus) : db::nullInt(), trip});
}

// Flips 'T' to 'F' and any other value, NULL included, to 'T'.
void TripDirectory::toggleBaggageFix(int trip) {
  db_.exec(
      "UPDATE CRUISE SET BAGGAGE_FIX = CASE WHEN BAGGAGE_FIX = 'T' THEN 'F' ELSE 'T' END "
      "WHERE CRUISE = ?",
      {trip});
}

}  // namespace reference
