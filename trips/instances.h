#pragma once
// Trips and their daily instances (statements): whether a trip runs on a date, creating and
// keeping instances in step with the schedule, small questions about a trip, and deleting
// instances and trips with everything that hangs on them.
//
// Operations that write and "leave committing to the caller" are atomic: inside the caller's
// open transaction they only add to it; with none open they run in a transaction of their
// own and commit it.

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <functional>
#include <vector>

#include "db/database.h"

namespace trips {

// Period kinds of CRUISE.VID_PERIOD, as the trip directory lists them.
QString PeriodKindLabel(int kind);

// The settings the instance operations read.
struct TripSettings {
  int station = 0;        // SETTING.STATION
  bool checkInf = false;  // SETTING.CHECK_INF "T"
  int valKod = 1;         // SETTING.VAL_KOD
  int dayRoll = 15;       // SETTING.DAY_ROLL
  static TripSettings read(db::Database& db);
};

// 1 when the trip runs on the date, 0 when it does not (RET_INF_VIEW); other answers are
// passed on unchanged and neither create nor delete anything.
int CruiseRunsOn(db::Database& db, int trip, const QDate& date);

// Creates the instance of a trip on a date with its standing reservations and counts; 0 when
// the trip does not exist or ends at this station (unless sold for the return run). When
// another desk made the instance first, that instance is returned instead.
int CreateCruise_Work(db::Database& db, int trip, const QDate& date, const TripSettings& s);
// The instance of a trip on a date, 0 when none.
int FindCruise_Work(db::Database& db, int trip, const QDate& date);
// Finds the instance or creates it (the sale window's choice of a trip), committing a new
// one at once. 0 when none can be made.
int FindOrCreateCruise_Work(db::Database& db, int trip, const QDate& date, const TripSettings& s);
// Keeps the instances of days dates from first in step with the schedule.
void RollCruise_Work(db::Database& db, int trip, int days, const QDate& first,
                     const TripSettings& s);

bool IsCruise_WorkClosed(db::Database& db, int cruiseWork);

struct CruiseTimesResult {
  QTime departure{0, 0};  // from this station
  QTime arrival{0, 0};    // at the last stop
};
CruiseTimesResult CruiseTimes(db::Database& db, int trip, const TripSettings& s);
QTime CruiseFirstDeparture(db::Database& db, int trip);
// "<number>/<route name>"; nomerMnst receives the route's NOMER_MNST when the trip is found
// and is left unchanged otherwise.
QString CruiseTitle(db::Database& db, int trip, int* nomerMnst = nullptr);
bool IsCruiseStop(db::Database& db, int trip, int station);

struct DaySales {
  int count = 0;
  double sum = 0;
};
DaySales CruiseDaySales(db::Database& db, int trip, const QDate& date, const TripSettings& s);
// "dd.mm-dd.mm" for a seasonal trip, empty otherwise.
QString CruiseSeason(db::Database& db, int trip);
// DT_IN_SEASON: -1 not seasonal, 0 outside its season, 1 inside.
int DateInSeason(db::Database& db, int trip, const QDate& date);

// Disables (false) or enables (true) the trigger CRUISE_WORK_DEL for this connection only.
void setCruiseWorkDelActive(db::Database& db, bool active);

// Whether an instance holds money the register may have registered: a ticket with a receipt
// number or kept for reconciliation, a receipt number journalled for one of its tickets, a
// return of one of its tickets, or an extra (TICKET_DOP) with a receipt number. Such an
// instance is never deleted. Throws db::Error.
bool HoldsRegisteredMoney(db::Database& db, int cruiseWork);

// What else refuses the deletion of an instance, asked with the instance row locked: a text
// naming the reason, or an empty one.
using DeleteRefusal = std::function<QString(int cruiseWork)>;
// Locks the instance row as the seat procedures lock it, so no sale lands on the instance
// until the transaction ends; false when there is no such instance. Throws db::Error.
bool LockCruise_Work(db::Database& db, int cruiseWork);
// Deletes an instance with its tickets, extras, returns and companions. The caller switches
// the trigger off around it. The instance row is locked first; then an instance holding
// registered money, or one `refusal` refuses, is left whole: db::Error (its text the
// refusal) before anything is deleted.
void DelCruise_Work(db::Database& db, int cruiseWork, const DeleteRefusal& refusal = {});
// Progress of a bulk deletion: called with each step's caption, then with an empty text when
// the deletion ends (the window puts its own caption back).
using DeleteProgress = std::function<void(const QString& caption)>;
// The instances a bulk deletion takes: those of one trip (0: of every trip) dated from..to
// (an invalid date leaves that end open).
struct InstanceRange {
  int trip = 0;
  QDate from;
  QDate to;
};
// Bulk deletion of the instances in range, reporting progress; commits, shows "Информация
// удалена " or, on error, rolls back and shows " Ошибка при удалении ведомости ". When one of
// them holds registered money, or `refusal` refuses one under its lock, nothing is deleted and
// the refusal names it. Returns the number deleted, -1 on error or refusal. Administrators
// only: windows call it through dispatch::DeleteInstances or the sale statements, which check
// the right (trips sees no cashier).
int DelCruise_Works(db::Database& db, const InstanceRange& range,
                    const DeleteProgress& progress = {}, const DeleteRefusal& refusal = {});
// Deletes a trip with everything that hangs on it, its instances included (refused, as
// above, when one of them holds registered money).
void DelCruise(db::Database& db, int trip);
// The trips by their keys, as DelCruise_Works. Administrators only: through
// dispatch::DeleteTrips.
int DelCruises(db::Database& db, const std::vector<int>& trips,
               const DeleteProgress& progress = {});

// The refusal's text for an instance holding registered money.
QString registeredMoneyRefusal(int cruiseWork);

}  // namespace trips
