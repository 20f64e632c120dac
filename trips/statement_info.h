#pragma once
// Today's timetable of the station and who travels on one trip instance (its statement): the seats
// with their destinations, and the count of passengers for each destination. A ticket counts while
// it is not returned (or its return was undone), is not a pre-sale copy, has a seat and — when the
// station issues receipts for every ticket — a receipt. Read-only; database errors propagate as
// db::Error.

#include <QDate>
#include <QString>
#include <QTime>
#include <vector>

#include "db/database.h"

namespace trips {

struct StatementSeat {
  int seat = 0;
  int destination = 0;
  QString destinationName;
  int movedTo = 0;  // DOP_SEAT: the seat the passenger was moved to, 0 when not moved
};
struct StatementDestination {
  int destination = 0;
  QString destinationName;
  int count = 0;
};

// checkInf: SETTING.CHECK_INF is "T" (only tickets with a receipt count).
std::vector<StatementSeat> StatementBySeat(db::Database& db, int cruiseWork, bool checkInf);
std::vector<StatementDestination> StatementByDestination(db::Database& db, int cruiseWork,
                                                         bool checkInf);

// A trip of today's timetable at this station (a row of INF_CRUISE_DAT).
struct DayTrip {
  int trip = 0;
  QTime departure;  // RTIME_DEP
  QString nomer, route, vid;
  QString transit;   // INF_TRANSIT
  QTime turnaround;  // TIME_OBR
  QTime actual;      // TIME_FACT
  QString status;    // the statement's state
  int first = 0, last = 0;
  QString firstName, lastName;
};
// The trips leaving this station on `day` that run that day, by departure; the trips that
// end here are not in it.
std::vector<DayTrip> DayTimetable(db::Database& db, const QDate& day, int station);

}  // namespace trips
