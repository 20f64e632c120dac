#pragma once
// Seat operations on the station database: reading and building the seat state of an
// instance, the seat table used for relocation, holds, bookings released shortly before
// departure, pre-bookings and seat counts.
//
// Reads let database errors propagate. Operations that write (ReleaseBookings,
// RelocateOverflow) commit their own unit of work: they join the transaction already open
// on the connection, or open one, and commit or roll it back at the end.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "db/database.h"
#include "trips/seat_state.h"

namespace trips {

// The settings the seat rules read.
struct SeatSettings {
  int station = 0;                  // SETTING.STATION
  std::optional<int> distanceSeat;  // SETTING.DISTANCE_SEAT
  int contrSeat = 0;                // SETTING.CONTR_SEAT
  static SeatSettings read(db::Database& db);
};

// Stop order of a station on a trip; 0 when it is not a stop.
int StopOrd(db::Database& db, int trip, int station);
// Length along the trip between two stations (sum of the distances of the consecutive stop
// pairs); 0 when from equals to. from 0 means the first stop.
double TripLength(db::Database& db, int trip, int from, int to);

// Reads everything the seat state of instance cw between two stations needs.
SeatInputs ReadSeatInputs(db::Database& db, int cruiseWork, int departure, int destination,
                          const TripChoice& trip, const SeatSettings& s);
// Rebuilds state from the database.
void BuildSeatState(db::Database& db, SeatState& state, int cruiseWork, int departure,
                    int destination, const TripChoice& trip, const SeatSettings& s);
// Rebuilds state within one step on a trip choice: when state was last built for the same
// instance, trip and stretch, only the instance's tickets are read again (the stops, the
// other stations' reservations, the allotments and the bus are kept for the step);
// otherwise as BuildSeatState.
void RefreshSeatState(db::Database& db, SeatState& state, int cruiseWork, int departure,
                      int destination, const TripChoice& trip, const SeatSettings& s);

// What SuggestSeat needs besides the state.
struct SuggestRequest {
  int cruiseWork = 0;
  int departure = 0;
  int destination = 0;
  TripChoice trip;
  QDate date;   // chosen date
  QDate today;  // the desk's date
  // The same step as state's last build (the next seat after a sale): RefreshSeatState.
  bool sameStep = false;
};
// Proposes a seat: 0 when the advance-sale limit is reached or nothing is free; negative on
// a transit instance. Rebuilds state on the way.
int SuggestSeat(db::Database& db, SeatState& state, const SuggestRequest& r, const SeatSettings& s);

// Counts.
int CountSoldSeats(db::Database& db, int cruiseWork);        // registered, live, with a seat
int CountStatementSeats(db::Database& db, int cruiseWork);   // what the statements count
int CountInstanceTickets(db::Database& db, int cruiseWork);  // every row of the instance

struct SeatCounts {
  int sold = 0;
  int booked = 0;
};
// RET_INF_SEAT; with save the counts are stored with the instance. With save under read
// committed a lock conflict on the instance row (another desk changed it) is met by running
// the statement again, in the caller's transaction if one is open; other errors, and any
// error under a snapshot, go to the caller.
SeatCounts RecountSeats(db::Database& db, int cruiseWork, bool save);
// Counts and stores the seats of an instance after a sale, a return or a release has been
// committed. Outside a transaction it runs in short transactions of its own and tries again
// (up to attempts times) while another desk holds or has just changed the instance row (a
// lock conflict or time-out); a fresh read committed transaction sees that desk's work.
// Inside an open transaction it counts there once and leaves errors to the transaction's
// owner. Shows nothing: nullopt when the counts could not be stored (the next count of the
// instance stores them); other database errors (a lost connection) end the attempts too.
std::optional<SeatCounts> RecountSeatsRetried(db::Database& db, int cruiseWork, int attempts = 5);

// A hold on seat for the passenger of overflowSeat (INS_TICKET_BLK); desk: the cashier's code.
void BlockSeat(db::Database& db, int cruiseWork, int seat, int overflowSeat, int cashier);

// Books every seat from first to last (none when last < first) with the code and kind (5 from
// the trip, 7 for the return direction), writing name on each when given. Returns the new
// tickets. Seats are clamped to the instance's capacity when it has one.
std::vector<int> PrebookSeats(db::Database& db, int trip, int cruiseWork, int first, int last,
                              int code, int kind, const QString& name);

// The seat table of an instance, used to relocate passengers when a smaller bus comes.
struct SeatTable {
  struct Entry {
    int seat = 0;
    int kind = 0;  // PREV_TICKET
    bool blocked = false;
  };
  struct Booking {
    int seat = 0;
    int kind = 0;
    int priority = 0;
    int ticket = 0;
  };
  std::vector<Entry> entries;
  std::vector<Booking> bookings;  // by priority, ascending, stable
  std::vector<int> freeSeats;     // ascending
  int count = 0;                  // seats considered
  int trip = 0;
  // Cell text of the transfer variant: the number, "  " or "*".
  QString cellText(int seat) const;
};
SeatTable BuildSeatTable(db::Database& db, int cruiseWork, int count, const SeatSettings& s);
// The variant of transfers: capacity and held ranges from INF_CRUISE, no booking records.
SeatTable BuildTransferSeatTable(db::Database& db, int cruiseWork, const SeatSettings& s);

// Moves passengers seated above newCount onto free seats (useFree) or onto seats of given-up
// bookings. Returns how many could not be relocated; shows "Заблокировано " n " мест ". On a
// database error: rollback, " Ошибка при блокировке мест ", returns -1.
int RelocateOverflow(db::Database& db, int cruiseWork, int newCount, bool useFree,
                     const SeatSettings& s, int cashier);

// Cancels bookings that run out before departure. days: days ahead of the chosen date (0 or
// 1). now is the desk's clock. Returns false after a database error (already shown as
// " Ошибка при блокировке мест " and rolled back).
bool ReleaseBookings(db::Database& db, int cruiseWork, int days, const SeatSettings& s, int cashier,
                     const QDateTime& now = QDateTime::currentDateTime());
// The booking kinds released M minutes before departure: empty above 1440.
std::vector<int> ReleasedKinds(int minutes);
// Minutes to departure as ReleaseBookings counts them.
int MinutesToDeparture(const QTime& departure, const QTime& now, int days);

}  // namespace trips
