#pragma once
// What the cashier's trip information shows, without selling anything: every trip with its
// period, the trips that reach a destination on a date with their prices and free seats, and
// the stops of one trip with the fare, the advance-sale fare, the baggage charge and the
// distance to each of them. Everything is read from the station database (INF_CRUISE,
// RET_CRUISE_ST, CRUISE_TIME, TAKE_PROC); nothing is written. Database errors propagate as
// db::Error; amounts are kopecks, each rounded once where it is computed.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <vector>

#include "base/money.h"
#include "db/database.h"

namespace trips {

// The schedule columns a period text is made of.
struct PeriodInput {
  std::optional<int> kind;  // VID_PERIOD; none: the trip is cancelled
  QString period;           // PERIOD: weekdays "1,3,5" or dates "05.01.2026#07.01.2026"
  QDate indat, outdat;      // start and end of the schedule (invalid: none)
  QDate curDat;             // the trip's creation date
};
// The trip list writes its dates as dd.mm.yy, the destination list in the full short form
// and cuts a dates-kind text to 50 characters.
enum class PeriodStyle { TripList, DestinationList };
QString PeriodText(const PeriodInput& p, const QDate& today, PeriodStyle style);
// The dates a period text ends with: " c <start>" (while the start is ahead, on the day the
// trip was made, and always for kinds 1 and 4) and " по <end>", in the style's date form.
QString PeriodSuffix(const PeriodInput& p, const QDate& today, PeriodStyle style);
// The weekday digits of PERIOD named (1,3,5 reads Пн,Ср,Пт).
QString PeriodWeekdays(const QString& period);
// The dates of a dates-kind trip (kind 10): PERIOD split at "#", blanks dropped.
QStringList PeriodDates(const QString& period);

struct TripInfo {
  int trip = 0;
  QString nomer;
  QTime departure, arrival;
  QString route, carrier, model;
  int seats = 0;
  QString vid;
  PeriodInput period;
  QString periodText;
};

enum class TripSearch { Route, Carrier, Number };
// INF_CRUISE ordered by departure. A blank text finds every trip; otherwise the route name,
// the carrier name or the trip number contains it (letter case ignored). Cancelled trips
// and those whose schedule ended before today are left out unless withCancelled.
std::vector<TripInfo> TripList(db::Database& db, TripSearch by, const QString& text,
                               bool withCancelled, const QDate& today);

struct TimeWindow {
  QTime from{5, 0};
  QTime to{23, 0};
};

struct DestinationTrip {
  TripInfo info;
  int freeSeats = 0;
  base::Kopecks price = 0;    // RPRICE: the ticket
  base::Kopecks komis = 0;    // RKOMIS: the advance-sale charge
  base::Kopecks toPay = 0;    // the ticket plus a positive advance-sale charge
  base::Kopecks advance = 0;  // the ticket sold in advance at the station's rates
};
// RET_CRUISE_ST(destination, date, -homeStation) ordered by departure from here; `window`
// keeps the trips leaving within it. destination 0 is the group of stations; a negated one
// lists every trip there (as the sale's "all trips").
std::vector<DestinationTrip> DestinationList(db::Database& db, int destination, const QDate& date,
                                             int homeStation,
                                             const std::optional<TimeWindow>& window,
                                             const QDate& today);

struct StopInfo {
  int station = 0;
  QString name;
  int ord = 0;
  QTime arrival, parking, departure;
  base::Kopecks fare = 0;     // the ticket from the "from" station to this stop
  base::Kopecks advance = 0;  // the same sold in advance
  base::Kopecks baggage = 0;  // one piece of baggage
  double distance = 0;        // from the "from" station; 0 for stops before it
};
struct Timetable {
  int fromOrd = 0;  // the stop order of the "from" station, 0 when the trip does not stop there
  std::vector<StopInfo> stops;
};
// CRUISE_TIME(trip, date, from) with the fares from `from` on `date`, at the rates of the
// trip's type at `from`.
Timetable TripTimetable(db::Database& db, int trip, const QDate& date, int from,
                        const QString& vid);

// NAME of a station, empty when there is none.
QString StationName(db::Database& db, int station);

}  // namespace trips
