#pragma once
// Transfers of passengers from one instance (the source statement) to another (the target):
// the lists of the transfer window, the onward trips from here, a single move, a run of
// moves, undoing moves and the list of tickets moved out of an instance.
//
// Rules kept here:
//  - every move and every undo takes its seat through TAKE_SEAT (TRANSFER_TICKET and
//    UNDO_TRANSFER), under the instance's lock: a seat another desk sold after the seat table
//    was read is refused, never given twice;
//  - a move onto the ticket's own instance is refused on every path;
//  - a run of moves, and a run of undos, is one transaction with the seat counts of both
//    instances recounted in it; a database error rolls back the whole run;
//  - only the latest move of a ticket can be undone, and only onto its old seat while that
//    seat is still free;
//  - a transfer moves no money and deletes nothing but the TRANSPLAN row of an undone move.
//
// Reads throw db::Error. The operations that write show their own messages (base::messages())
// and never throw.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <vector>

#include "db/database.h"
#include "trips/seats.h"

namespace dispatch {

// An instance as the source and target lists show it.
struct TransferStatement {
  int cruiseWork = 0;
  int cruise = 0;
  QString nomer;
  QDate date;
  QTime departure;  // from this station
  QString route;
  QString carrier;
  QString markBus;
  int seats = 0;      // RSEAT
  int sold = 0;       // RKOL
  int freeSeats = 0;  // Free_Seat: a display and a gate (0 or less refuses a move)
};

// A group of the source's tickets by destination.
struct DestinationGroup {
  int station = 0;
  int count = 0;
  QString name;
};

// A live sold ticket of an instance.
struct TransferTicket {
  int ticket = 0;
  int seat = 0;
  int checkInf = 0;
  int toStation = 0;
  QString toName;    // "Куда"
  QString soldBy;    // "Продано": the selling station
  double price = 0;  // "Усл пер"
  double baggage = 0;
  int movedFrom = 0;     // L_CRUISE_WORK: above 0 while the ticket stands moved
  QString transferInfo;  // target tickets only: where it came from
};

// A move of a ticket (a TRANSPLAN row as INF_TRANS_TICKET reads it).
struct MovedTicket {
  int transplan = 0;
  int ticket = 0;
  int cruiseWork = 0;  // target
  int source = 0;      // L_CRUISE_WORK
  int seat = 0;        // new seat
  int oldSeat = 0;
  QString nomer, oldNomer;
  QDate date, oldDate;
  int cruise = 0;  // trip of the target
  int checkInf = 0;
  int toStation = 0;
  QString toName;
  QTime departure;  // first departure of the target trip
};

// A trip from here to a destination departing later today ("Поиск").
struct OnwardTrip {
  int cruise = 0;
  QString nomer;
  QTime departure;
  QString markBus;
  QString route;
  int seats = 0;
  int freeSeats = 0;
  qint64 priceKopecks = 0;  // the fare without the 10 % the trip list adds (RPRICE / 1.1)
};

// The transfer variant of the seat table, with the texts the seat map shows.
struct SeatMap {
  trips::SeatTable table;
  QStringList cells;  // seats 1..RSEAT of the statement, each with its cell text
  int soldCount = 0;  // seat-table entries
  QString soldSeats;  // their seats joined by ","
  int freeCount = 0;
  QString freeSeats;
};

class Transfers {
 public:
  // db: the station connection (another station's while the day-trips window points it
  // there). The station is read from the settings row.
  explicit Transfers(db::Database& db);

  db::Database& db() { return db_; }
  int station() const { return station_; }

  // Lists.
  // The instances of a trip number (trimmed) on a date among the trips that stop here, as
  // INF_CRUISE_DAT gives them, with their carrier and free seats.
  std::vector<TransferStatement> Statements(const QString& nomer, const QDate& date);
  std::vector<DestinationGroup> Destinations(int cruiseWork);
  // destination 0: every destination. In seat order.
  std::vector<TransferTicket> Tickets(int cruiseWork, int destination = 0);
  // The target's tickets with where each came from.
  std::vector<TransferTicket> TargetTickets(int cruiseWork);
  std::vector<MovedTicket> MovedOut(int cruiseWork);
  // The transfer information of an instance: its moved-out tickets, each with the departure
  // of its target trip on the target's date (INF_CRUISE_DAT).
  std::vector<MovedTicket> TransferInfo(int cruiseWork);
  // Trips to destination departing today after `after`; a trip without sold tickets only
  // when it runs today.
  std::vector<OnwardTrip> OnwardTrips(int destination, const QDate& today, const QTime& after);
  // The instance of a trip today, created (and committed) when missing; 0 when none can be
  // made. Shows " Ошибка при создании ведомости " on a database error.
  int EnsureInstance(int cruise, const QDate& today);
  SeatMap BuildSeatMap(const TransferStatement& s);

  // One ticket onto seat `seat` of the target (0: the lowest free seat). Checks, in order:
  // a ticket, a target, not the ticket's own instance, free seats, the seat (in the free
  // list), the destination served by the target; then TRANSFER_TICKET and the counts of both
  // instances, committed. When the lowest free seat was sold meanwhile the next one is taken;
  // a typed seat sold meanwhile is refused. True when moved (" Готово " shown).
  bool MoveOne(int source, const TransferTicket* ticket, const TransferStatement* target, int seat);
  // Checks of a run (and of the seat field): tickets, a target and free seats; false after
  // the message.
  static bool CheckRun(bool haveTickets, const TransferStatement* target);
  // Moves the tickets (in the order given: seat order) onto the free seats of the target from
  // the lowest upwards, after asking " Производить пересадку ". With marks, only the tickets
  // whose seat is marked. A ticket for a station the target does not serve stays, named with
  // "Станция отсутствует в указанном рейсе "; a free seat sold meanwhile is skipped for the
  // next one; tickets beyond the free seats stay. One transaction; the count moved, 0 after
  // a refusal, "Нет" or a database error (rolled back, " Ошибка при пересадке ").
  int MoveMany(int source, const std::vector<TransferTicket>& tickets,
               const TransferStatement* target, const QStringList* marks = nullptr);
  // Undoes the moves after asking "Отменить пересадку ", the latest first, in one
  // transaction with the counts of both instances of each. A move that cannot be undone (its
  // old seat sold since, or a later move of the ticket) is named and stays; the others are
  // undone. Returns how many were undone: 0 after "Нет", and after a database error (the
  // whole run rolled back, "Ошибка при отмене пересадки ").
  int Undo(std::vector<MovedTicket> moves);

  // Where database errors are written besides the cashier's message (the desk's daily log).
  std::function<void(const QString&)> log;

 private:
  bool serves(int cruise, int station);
  db::Database& db_;
  int station_ = 0;
  trips::SeatSettings seatSettings_;
};

// Messages of the transfer window, as the cashier knows them.
namespace transfer_text {
inline const QString kNoTickets = QStringLiteral(" Отстутствует информфция о билетах ");
inline const QString kNoTarget =
    QStringLiteral(" Отсутствует информация о ведомости для пересадки ");
inline const QString kNoSeats = QStringLiteral(" Отсутствуют места ");
inline const QString kSameStatement = QStringLiteral(" Совпадение ведомостей ");
inline const QString kDone = QStringLiteral(" Готово ");
inline const QString kAsk = QStringLiteral(" Производить пересадку ");
inline const QString kAskUndo = QStringLiteral("Отменить пересадку ");
}  // namespace transfer_text

}  // namespace dispatch
