#pragma once
// The trip directory's rules: the scheduled trips of the station database (INF_CRUISE) found
// by route name or trip number and narrowed by carrier, last stop and "active", and for one
// trip its cancelled and additional dates, standing reservations, dated rate rows
// (CRUISE_PROC), statements, stops with times, seat ranges open for sale and the seats they
// give; and the few changes this workstation keeps: the dates, the stops' times, next-day
// marks and reservations, a distance between two stops, the last stop, the rate rows, the
// bus and the baggage unit, and the deletion of trips that have no statements.
//
// A change that takes a date away from a trip (a cancelled date added, an additional or a
// listed date removed) never strands tickets already sold: when the trip no longer runs on
// the date and its statement of that date holds a live ticket (sold, booked or held; the
// standing reservations aside) or registered money, the change is refused and the refusal
// names the statement; a statement without them is deleted with the date, so that the sale
// no longer offers it.
// Every change runs in a transaction of its own and is committed here; the right to make it
// (the administrator's) is the window's to check. Every value is a bound parameter; database
// errors propagate as db::Error.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <vector>

#include "db/database.h"
#include "reference/routes_rates.h"
#include "trips/trip_info.h"

namespace reference {

struct TripDirRow {
  int key = 0;
  QString nomer;
  int route = 0, carrier = 0, markBus = 0, seat = 0;
  QString routeName, carrierName, modelName, vid;
  std::optional<int> vidPeriod;  // none: the trip is cancelled
  QString period;
  QDate indat, outdat, curDat;
  QTime timeIn, timeDep, timeArr;  // arrival here, departure from here, arrival at the end
  bool transit = false, reverse = false, annually = false;
  int calcTarif = 0;
  int inSeat = 0, outSeat = 0, inBron = 0, outBron = 0, kodBron = 0;
  QString pl, pr;
  int bus = 0;
  QString busNomer;
  Rates rates;
  int first = 0, last = 0;  // first and last stop's station
  bool marked = false;      // CH = 1
  QString periodText;       // the period as the list shows it (with the season)
  QString season;           // "dd.mm-dd.mm" for a seasonal trip
  double tarifLen = 0;      // fare per kilometre on the tariff date
};

struct TripDirSearch {
  QString text;  // blank: every trip; else the route name contains it or the number starts so
  int only = 0;  // > 0: that trip alone (the text is then ignored)
  std::optional<int> carrier;   // "Перевозчики" grouping
  std::optional<int> lastStop;  // "Станции назначения" grouping
  bool active = false;          // "Активные": trips with a period kind
  bool customs = false;  // "Отчет для таможни": international trips starting here, unordered
  QDate tariffDate;  // the date of the fare per kilometre; invalid: today
};

struct CarrierGroup {
  int carrier = 0;
  QString name;
};
struct StationGroup {
  int station = 0;
  QString name;
};

// CRUISE_DOP rows: kind 1 a cancelled date, 2 a standing reservation, 3 an additional date.
enum class DopKind { Cancelled = 1, Reservation = 2, Additional = 3 };
struct DopRow {
  int key = 0;
  QDate date;  // DAT_INF
  int inBron = 0, outBron = 0, kodBron = 0;
  QString info;  // PREV_TICKET_FIO
  bool reverse = false;
};

struct StatementRow {
  int key = 0;  // CRUISE_WORK
  QDate date;
};
struct UnscheduledTrip {  // a trip without statements
  int key = 0;
  QString nomer;
  QDate created;
};

struct StopRow {
  int stayTime = 0, stay = 0, station = 0;
  QString name;
  int parent = 0, children = 0, ord = 0;
  QTime in, parking, out;
  double tarif = 0;
  std::optional<int> inBron, outBron;
  int nextDay = 0;
  double lenAll = 0;  // distance along the line from the first stop
};
// The stops must form one line: exactly one first (PARENT 0) and one last (CHILDREN 0).
struct StopCheck {
  int firsts = 0, lasts = 0;
  bool ok() const { return firsts == 1 && lasts == 1; }
  QString message() const;  // "Станция отправления к-во = ..."
};
StopCheck checkStops(const std::vector<StopRow>& stops);

// A stop of the trip as STAY links it: the station before, itself and the station after
// (0 and an empty name where the line begins or ends).
struct LineRow {
  int stay = 0, ord = 0;
  int parent = 0, station = 0, children = 0;
  QString parentName, name, childName;
};
StopCheck checkLine(const std::vector<LineRow>& rows);

enum class StopTime { Arrival, Parking, Departure };

struct SeatRange {
  int key = 0;
  int from = 0, to = 0;
};

// The result of a change to a trip's dates.
struct DateChange {
  enum Kind { Done, Present, Sold, Gone } kind = Done;
  int statement = 0;  // Sold: the statement that holds sold tickets
  QDate date;
  int sold = 0;
  QString message() const;  // empty for Done
};

// The period as the trip list shows it (`InfPeriod`). It reads partly otherwise than the
// cashier's lists ("Кроме  - ", the extra trip with its dates, the odd-day kinds' spacing, a
// dates-kind text cut to 50 characters), and a seasonal trip's season (non-empty `season`)
// follows the dates wherever they stand in the text.
QString TripDirPeriodText(const trips::PeriodInput& p, const QDate& today, const QString& season);

class TripDirectory {
 public:
  // station: this station (SETTING.STATION).
  TripDirectory(db::Database& db, int station) : db_(db), station_(station) {}

  std::vector<TripDirRow> list(const TripDirSearch& s, const QDate& today);
  // "UPDATE CRUISE SET CH = 0 WHERE CH = 1"; the number of marks cleared.
  int clearMarks();
  // The database's own clearing of the directory's working state (CLEAR_INF), committed.
  void clearInf();
  // The station fee and baggage rates of a trip type at this station (TAKE_PROC), as
  // fractions (the rates divided by 100).
  std::pair<double, double> stationRates(const QString& vid);
  std::vector<CarrierGroup> carriers(const QString& text);
  std::vector<StationGroup> lastStops();

  std::vector<DopRow> dop(int trip, DopKind kind);
  // A cancelled or additional date; Present when the list has it already, Sold when a
  // cancelled date would strand a sold ticket.
  DateChange addDate(int trip, DopKind kind, const QDate& date);
  // One dated row, or (row 0) every row of the kind; an additional date is refused while
  // its statement holds a sold ticket (nothing is deleted then).
  DateChange deleteDate(int trip, DopKind kind, int row);
  // A dates-kind trip's listed dates written back into PERIOD ("dd.MM.yyyy" joined by "#");
  // refused when a date it drops has a statement with sold tickets.
  DateChange setListedDates(int trip, const QStringList& dates);

  // The live tickets of a trip's statement on a date (sold, booked or held; standing
  // reservations and returned tickets left out), with the statement's key; {0, 0} when there
  // is no statement.
  std::pair<int, int> soldOn(int trip, const QDate& date);

  std::vector<RateRow> rateRows(int trip);
  RowChange closeRate(int row, const QDate& day);
  RowChange reopenRate(int row);

  std::vector<StatementRow> statements(int trip);
  std::vector<UnscheduledTrip> withoutStatements(const std::optional<QDate>& before);
  // The trip deleted with everything hanging on it (trips::DelCruise); refused by it while
  // a statement holds registered money. Throws db::Error.
  void deleteTrip(int trip);

  std::vector<StopRow> stops(int trip, const QDate& tariffDate);
  // The trip's stops straight from STAY in line order: only where the line begins or ends
  // (PARENT or CHILDREN 0), or every stop with `all`. A sound line gives two rows.
  std::vector<LineRow> line(int trip, bool all);
  void setStopTime(int stayTime, StopTime which, const QTime& t);
  void setNextDay(int stayTime, std::optional<int> days);
  // False when the stop holds no reservation.
  bool clearStopReservation(int stayTime);
  // The day offset of the trip's stop at a station (0 when it is not a stop).
  int dayOffset(int trip, int station);
  // The stop becomes the last one; false when the trip already has a last stop.
  bool makeLast(int trip, int stay);
  // DISTANCE between two stations (either order) set to `length` km.
  void setDistance(int a, int b, double length);
  // Distance along the trip from its first stop to the stop of order `ord`.
  double distanceTo(int trip, int ord);

  // Stations to add as stops: the name contains the text (or, prefix, begins with it).
  std::vector<StationGroup> stations(const QString& text, bool prefix);
  // A station added to the trip's line after the stop `after` (0: unlinked, for a trip without
  // stops) or as its new first stop, with a stop time row at 00:00; the stops are numbered
  // again along the line. 0 and nothing added when the station is a stop of the trip already
  // (its stop in `existing`); else the new STAY. As the first stop, the station's stop that
  // is on no line (PARENT and CHILDREN 0) is put in front instead of a new one.
  int addStopAfter(int trip, int route, int after, int station, int* existing = nullptr);
  int addFirstStop(int trip, int route, int station, int* existing = nullptr);

  // "Резервы": the seats held by reservations, each once, in this order: the trip's own range,
  // its standing reservations, the stops' ranges (only stops before order `beforeOrd` when it
  // is above 0). A range without a start starts at 1, without an end ends at `seats`; a range
  // with neither holds nothing.
  std::vector<int> reservedSeats(int trip, int seats, int beforeOrd);
  // CRUISE_TARIF_LEN: the tariff per kilometre by date.
  std::vector<std::pair<QDate, double>> tariffPerLength(int trip);

  std::vector<SeatRange> seatRanges(int trip);
  // Every seat number open for sale by the trip's seat ranges, ascending, each once.
  std::vector<int> seatsForSale(int trip);

  void setBus(int trip, int bus);  // 0: none
  void toggleBaggageFix(int trip);

 private:
  // After a change of the trip's dates, inside its transaction: when the trip no longer runs
  // on `date`, its statement of that date is refused (Sold) while it holds a live ticket or
  // registered money, and otherwise deleted, so that the sale no longer offers it.
  DateChange settleDate(int trip, const QDate& date);
  db::Database& db_;
  int station_;
};

}  // namespace reference
