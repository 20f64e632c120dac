/*
 * Builds the trip lists the desk shows. These are all trips searched by route, carrier or number;
 * the trips to one destination with their prices; and one trip's stops with distances and fares.
 * Each row carries a PeriodInput whose text PeriodText renders: PeriodSuffix adds the start and
 * end dates and PeriodWeekdays turns weekday digits into abbreviations. The destination list and
 * the timetable price through RatesCache, which asks TAKE_PROC once per trip type at one station.
 * The timetable also calls TripLength and TicketFare for every stop.
 */
#include "trips/trip_info.h"

#include <map>

#include "trips/seats.h"
#include "trips/tariffs.h"

namespace trips {

namespace {

// Kind 10 carries its own dates in the period text; in the destination list that text is cut to
// kDatesTextLength characters.
constexpr int kDatesKind = 10;
constexpr int kDatesTextLength = 50;

QTime timeOrNull(const db::Row& r, const QString& column) {
  return r.isNull(column) ? QTime() : r.toTime(column);
}

QDate dateOrNull(const db::Row& r, const QString& column) {
  return r.isNull(column) ? QDate() : r.toDate(column);
}

// A null RVID_PERIOD stays apart from kind 0, so PeriodText can render it as a cancelled trip
// rather than a daily one.
std::optional<int> kindOf(const db::Row& r) {
  if (r.isNull("RVID_PERIOD")) return std::nullopt;
  return r.toInt("RVID_PERIOD");
}

// Station-service rates of a trip type at a station, in per cent (TAKE_PROC), read once per
// type for a whole list.
struct Rates {
  double stTake = 0, komission = 0, baggage = 0;
};
// Memoises TAKE_PROC rates by trip type for one station. A type with no row caches zero rates and
// is not asked again. Returned references stay valid while the cache lives, since std::map never
// moves its nodes.
class RatesCache {
 public:
  RatesCache(db::Database& db, int station) : db_(db), station_(station) {}
  const Rates& of(const QString& vid) {
    auto it = cache_.find(vid);
    if (it != cache_.end()) return it->second;
    Rates r;
    if (auto row = db_.first("SELECT RST_TAKE, RKOMISSION, RBAGGAGE FROM TAKE_PROC(?, ?)",
                             {vid, station_})) {
      r.stTake = row->toDouble("RST_TAKE");
      r.komission = row->toDouble("RKOMISSION");
      r.baggage = row->toDouble("RBAGGAGE");
    }
    return cache_.emplace(vid, r).first->second;
  }

 private:
  db::Database& db_;
  int station_;
  std::map<QString, Rates> cache_;
};

}  // namespace

// Each digit 1 to 7 becomes its weekday, Monday first. Every other character, including 0, 8 and
// 9, is copied unchanged, so "1,3" gives "Пн,Ср".
QString PeriodWeekdays(const QString& period) {
  static const char* const kDays[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
  QString out;
  for (const QChar c : period) {
    if (c >= QLatin1Char('1') && c <= QLatin1Char('7'))
      out += QString::fromUtf8(kDays[c.unicode() - '1']);
    else
      out += c;
  }
  return out;
}

QString PeriodSuffix(const PeriodInput& p, const QDate& today, PeriodStyle style) {
  // A missing kind becomes -1, which matches neither special kind below.
  const int kind = p.kind.value_or(-1);
  const QString dateFormat =
      style == PeriodStyle::TripList ? QStringLiteral("dd.MM.yy") : QStringLiteral("dd.MM.yyyy");
  QString suffix;
  // The start date shows only while it is still ahead, when today is the instance's current date,
  // or for kinds 1 and 4. The end date, when set, is always appended.
  if (p.indat.isValid() && (today < p.indat || today == p.curDat || kind == 1 || kind == 4))
    suffix = QStringLiteral(" c ") + p.indat.toString(dateFormat);
  if (p.outdat.isValid()) suffix += QStringLiteral(" по ") + p.outdat.toString(dateFormat);
  return suffix;
}

QString PeriodText(const PeriodInput& p, const QDate& today, PeriodStyle style) {
  // A null kind is handled before the suffix, since a cancelled trip shows no dates.
  if (!p.kind) return QStringLiteral("Рейс отменен ");
  const int kind = *p.kind;
  const QString suffix = PeriodSuffix(p, today, style);
  switch (kind) {
    case 0:
      return QStringLiteral("Ежедневно ") + suffix;
    case 1:
      return QStringLiteral("Ч/Д  ") + suffix;
    case 2:
      return QStringLiteral("По - ") + PeriodWeekdays(p.period.trimmed()) + suffix;
    case 3:
      return QStringLiteral("Кроме - ") + PeriodWeekdays(p.period.trimmed()) + suffix;
    case 4:
      return QStringLiteral("Через 4 дня ") + suffix;
    case 5:
      // The trip list shows kind 5 without dates; the destination list adds them.
      return style == PeriodStyle::TripList ? QStringLiteral("Дополн ")
                                            : QStringLiteral("Дополн ") + suffix;
    case 6:
      return QStringLiteral("По нечетным(кроме 31) ") + suffix;
    case 7:
      return QStringLiteral("По четным ") + suffix;
    // The two four-day kinds read as the trip directory names them.
    case 8:
      return QStringLiteral("Через 4 дня по нечетным (кроме 31) ") + suffix;
    case 9:
      return QStringLiteral("Через 4 дня четным ") + suffix;
    case kDatesKind: {
      const QString text =
          QStringLiteral("По ук дат ") + suffix + QLatin1Char(' ') + p.period.trimmed();
      return style == PeriodStyle::DestinationList ? text.left(kDatesTextLength) : text;
    }
    case 11:
      return QStringLiteral("Каждый 3 день ") + suffix;
    case 12:
      return QStringLiteral("2 дня через день ") + suffix;
    case 13:
      return QStringLiteral("По нечетным(кроме 1) ") + suffix;
    case 14:
      return QStringLiteral("По нечетным ") + suffix;
    // Unknown kinds, including any above 14, render as an empty text.
    default:
      return {};
  }
}

// Splits on '#' and drops empty and blank pieces, so " a#  #b" gives "a" and "b".
QStringList PeriodDates(const QString& period) {
  QStringList out;
  for (const QString& piece : period.trimmed().split(QLatin1Char('#'), Qt::SkipEmptyParts)) {
    const QString d = piece.trimmed();
    if (!d.isEmpty()) out << d;
  }
  return out;
}

std::vector<TripInfo> TripList(db::Database& db, TripSearch by, const QString& text,
                               bool withCancelled, const QDate& today) {
  QStringList where;
  db::Params params;
  // The search is case-insensitive and matches anywhere: the lowered text is wrapped in % and
  // compared with the lowered column, so "Ab" becomes "%ab%". Each search kind binds that one
  // parameter.
  const QString needle = text.trimmed().toLower();
  if (!needle.isEmpty()) {
    switch (by) {
      case TripSearch::Route:
        where << QStringLiteral("(LOWER(RNROUTE) LIKE ?)");
        break;
      case TripSearch::Carrier:
        where << QStringLiteral("(LOWER(RNCARRIER) LIKE ?)");
        break;
      case TripSearch::Number:
        where << QStringLiteral("(LOWER(RNOMER) LIKE ?)");
        break;
    }
    params << QStringLiteral("%") + needle + QStringLiteral("%");
  }
  if (!withCancelled) {
    where << QStringLiteral("(RVID_PERIOD IS NOT NULL) AND ((ROUTDAT IS NULL) OR (ROUTDAT >= ?))");
    params << today;
  }
  QString sql = QStringLiteral("SELECT * FROM INF_CRUISE");
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY RTIME_DEP");

  std::vector<TripInfo> out;
  for (const db::Row& r : db.query(sql, params)) {
    TripInfo t;
    t.trip = r.toInt("RCRUISE");
    t.nomer = r.toString("RNOMER").trimmed();
    t.departure = timeOrNull(r, "RTIME_DEP");
    t.arrival = timeOrNull(r, "RTIME_ARR");
    t.route = r.toString("RNROUTE").trimmed();
    t.carrier = r.toString("RNCARRIER").trimmed();
    t.model = r.toString("RNMARK_BUS").trimmed();
    t.seats = r.toInt("RSEAT");
    t.vid = r.toString("RVID").trimmed();
    t.period = {kindOf(r), r.toString("RPERIOD"), dateOrNull(r, "RINDAT"), dateOrNull(r, "ROUTDAT"),
                dateOrNull(r, "RCUR_DAT")};
    t.periodText = PeriodText(t.period, today, PeriodStyle::TripList);
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<DestinationTrip> DestinationList(db::Database& db, int destination, const QDate& date,
                                             int homeStation,
                                             const std::optional<TimeWindow>& window,
                                             const QDate& today) {
  QString sql = QStringLiteral("SELECT * FROM RET_CRUISE_ST(?, ?, ?)");
  db::Params params{destination, date, -homeStation};
  if (window) {
    // The two window bounds follow the procedure's three arguments, matching placeholder order.
    sql += QStringLiteral(" WHERE (RTIME_DEPT BETWEEN ? AND ?)");
    params << window->from << window->to;
  }
  sql += QStringLiteral(" ORDER BY RTIME_DEPT");

  RatesCache rates(db, homeStation);
  std::vector<DestinationTrip> out;
  for (const db::Row& r : db.query(sql, params)) {
    DestinationTrip d;
    TripInfo& t = d.info;
    t.trip = r.toInt("RCRUISE");
    t.nomer = r.toString("RNOMER").trimmed();
    t.departure = timeOrNull(r, "RTIME_DEPT");
    t.arrival = timeOrNull(r, "RTIME_ARR");
    t.route = r.toString("RNROUTE").trimmed();
    // Runs one extra query per row.
    t.carrier = db.scalar(
                      "SELECT CR.NAME FROM CRUISE C JOIN CARRIER CR ON CR.CARRIER = C.CARRIER "
                      "WHERE C.CRUISE = ?",
                      {t.trip})
                    .toString()
                    .trimmed();
    t.model = r.toString("RNMARK_BUS").trimmed();
    t.seats = r.toInt("RSEAT");
    t.vid = r.toString("RVID").trimmed();
    t.period = {kindOf(r), r.toString("RPERIOD"), dateOrNull(r, "RINDAT"), dateOrNull(r, "ROUTDAT"),
                dateOrNull(r, "RCUR_DAT")};
    t.periodText = PeriodText(t.period, today, PeriodStyle::DestinationList);
    d.freeSeats = r.toInt("RFREE_SEAT");
    const double price = r.toDouble("RPRICE");
    const double komis = r.toDouble("RKOMIS");
    d.price = base::moneyKopecks(price);
    d.komis = base::moneyKopecks(komis);
    // Commission is added only when positive; a zero or negative RKOMIS leaves toPay equal to
    // price.
    d.toPay = base::moneyKopecks(komis > 0 ? price + komis : price);
    // The price without the station fee, times the advance-sale rate, added to the price.
    const Rates& rt = rates.of(t.vid);
    // With price 110, stTake 10 and komission 5, the net is 110·100/110 = 100, so advance is 110 +
    // 100·5/100 = 115.
    d.advance = base::moneyKopecks(price + price * 100 / (100 + rt.stTake) * rt.komission / 100);
    out.push_back(std::move(d));
  }
  return out;
}

Timetable TripTimetable(db::Database& db, int trip, const QDate& date, int from,
                        const QString& vid) {
  Timetable tt;
  const db::Rows rows =
      db.query("SELECT * FROM CRUISE_TIME(?, ?, ?) ORDER BY RORD", {trip, date, from});
  for (const db::Row& r : rows) {
    // fromOrd takes the order of the first row at from; when from is absent this loop leaves it
    // unchanged.
    if (r.toInt("RST") == from) {
      tt.fromOrd = r.toInt("RORD");
      break;
    }
  }
  RatesCache rates(db, from);
  const Rates& rt = rates.of(vid);
  for (const db::Row& r : rows) {
    StopInfo s;
    s.station = r.toInt("RST");
    s.name = r.toString("RNAME").trimmed();
    s.ord = r.toInt("RORD");
    s.arrival = timeOrNull(r, "RIN_TIME");
    s.parking = timeOrNull(r, "RPARKING_TIME");
    s.departure = timeOrNull(r, "ROUT_TIME");
    // Stops up to and including from get distance 0; later stops measure along the trip from from.
    s.distance = s.ord > tt.fromOrd ? TripLength(db, trip, from, s.station) : 0;
    const double fare = TicketFare(db, trip, from, s.station, date);
    // Strips the station fee: fare 110 with stTake 10 gives net 100. Then komission 5 gives
    // advance 115, and baggage 2 gives 2 per piece.
    const double net = fare / (rt.stTake / 100 + 1);
    s.fare = base::moneyKopecks(fare);
    s.advance = base::moneyKopecks(fare + rt.komission / 100 * net);
    s.baggage = base::moneyKopecks(rt.baggage / 100 * net);
    tt.stops.push_back(std::move(s));
  }
  return tt;
}

QString StationName(db::Database& db, int station) {
  return db.scalar("SELECT NAME FROM STATION WHERE STATION = ?", {station}).toString().trimmed();
}

}  // namespace trips
