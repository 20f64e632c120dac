#pragma once
// The statement of a trip instance ("ведомость"): its tickets with their money, the rows the
// printed statement lists, the seat grid, and the corrections a statement takes — a ticket
// entered by hand, a deletion, a missing receipt number, a move to another instance, a sum
// added or taken off, a released hold, a recount — and the instances themselves: listed by
// date, their journal, their counts per cashier, deleted, copied into the archive.
//
// Rules kept here:
//  - a seat is only ever taken through the instance's locked seat procedure (INS_TICKET for a
//    ticket entered by hand, MOVE_TICKET for a move), so a seat another desk sold meanwhile
//    is refused and a returned ticket's seat counts as free;
//  - a ticket whose receipt may have printed (a receipt number, or a reconciliation mark) is
//    never deleted;
//  - corrections that change money or registered tickets need the accountant's or the
//    administrator's right and are journalled (REPORT_ER) in the same transaction;
//  - an instance is deleted (administrator's right, journalled) only when its tickets stand
//    for no money: seat holds and bookings nobody paid for;
//  - a ticket entered by hand while linked to another station is that station's row, and this
//    station keeps its copy (sale/ticket_home_copy.h) as for a sale made while linked;
//  - money is kopecks from the moment it is read.
//
// Reads throw db::Error. Corrections show their refusals and database errors through
// base::messages(), roll back what they began, and return false; they never throw.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "base/money.h"
#include "db/database.h"
#include "desk/rights.h"

namespace desk {
class TDmSt;
}

namespace sale {

// The grid "Салон": ten seats a row. A bus of the largest capacity the seat map holds (four
// rows of twenty) fits; an instance without a capacity is drawn with the usual bus.
inline constexpr int kStatementGridColumns = 10;
inline constexpr int kStatementMaxSeats = 80;
inline constexpr int kStatementDefaultSeats = 35;

// The cells of the grid, row by row: "XX" for a seat one of the tickets has, its number
// otherwise, " X " where no seat is. seats above kStatementMaxSeats are cut there; seats 0 or
// below mean kStatementDefaultSeats.
std::vector<QStringList> StatementSeatGrid(int seats, const std::vector<int>& takenSeats);

struct StatementInstance {
  int cruiseWork = 0;
  int trip = 0;
  QString nomer, route, carrier, busModel;
  QDate date;
  int seats = 0;  // CRUISE_WORK.SEAT, 0 when NULL
  QTime departure, arrival;
  bool transit = false;
  bool closed = false;
  int soldStored = 0;  // the counts the instance row keeps
  int bookedStored = 0;
  // What the dispatcher's journal keeps of the instance.
  QString nomerBus, driver, status;
  QTime departureFact;
  int standing = 0;                   // SEAT_ST
  int extraSeats = 0, extraSold = 0;  // DOP_SEAT, SEL_DOP_SEAT
  int selTicket = 0;                  // the registered, live, seated tickets as counted now
  // "roll": the key left-padded with zeros.
  QString roll(int width) const;
};

struct StatementTicket {
  int ticket = 0;
  QDateTime dat;
  bool hasSeat = false;  // SEAT is not NULL
  int seat = 0;
  int checkInf = 0;
  bool reconcile = false;  // kept for reconciliation with the register's journal
  int checkout = 0;
  int cashier = 0;
  QString cashierName;
  int from = 0, to = 0;
  QString fromName, toName;
  base::Kopecks price = 0, stTake = 0, komission = 0, priceBag = 0, itogo = 0;
  int baggage = 0;
  int discount = 0;
  QString docDiscount;
  int prevTicket = 0, prevTicketKod = 0;
  QString blk;
  int retTicket = 0;
  int retStatus = 0;
  int infTicket = 0;
  int terminal = 0;
  // What the list of the page "Текущая ведомость" shows beyond the money.
  int disp = 0;  // who booked
  QString dispName;
  int station = 0;        // the network code of the station the ticket was sold through
  QString soldThrough;    // its name when that is another station
  QString fromElsewhere;  // the departure's name when it is not this station
  base::Kopecks nds = 0, ndsBag = 0;
  int zOtch = 0;
  int dopSeat = 0;
  QString prevTicketFio, infDoc, doc, fio;
  QDate birth;
  // The return: who, its receipt and when.
  QString retCashierName;
  int retCheckInf = 0;
  QDateTime retDat;
  // The baggage extras (TICKET_DOP with KOD 1): how many, and their sum.
  int extras = 0;
  base::Kopecks extrasSum = 0;

  bool returned() const { return retTicket > 0; }
  // A receipt of the ticket may be in the register: it is never deleted.
  bool receiptMayHavePrinted() const { return checkInf != 0 || reconcile; }
  bool cancelledBooking() const { return prevTicketKod < -1 || seat < -499; }
  bool held() const { return !blk.isEmpty() && blk != QLatin1String("F"); }
  // A sum added to or taken off the statement (no seat).
  bool sumRow() const { return !hasSeat || seat == 0; }
  // "Стоимость билета": the carrier's part and the station fee, and the baggage with its
  // extras when the ticket has extras.
  base::Kopecks ticketPrice() const { return price + stTake + (extras > 0 ? dopSumma() : 0); }
  // "К-во Багажа" and "Стоим багажа" with the extras.
  int dopKol() const { return baggage + extras; }
  base::Kopecks dopSumma() const { return priceBag + extrasSum; }
  // "Информация по брони": the booking kind and who booked; empty for no booking.
  QString bookingInfo() const;
  // "Информация": who returned the ticket, with the return's receipt and time.
  QString returnInfo() const;
  // "Снято" for a cancelled booking; the seat, negated on a transit instance.
  QString seatView(bool transit) const;
  QString discountName() const;
};

struct StatementTotals {
  int tickets = 0;  // rows with a seat
  int baggage = 0;
  base::Kopecks price = 0, stTake = 0, komission = 0, priceBag = 0, itogo = 0;
};
StatementTotals StatementTotalsOf(const std::vector<StatementTicket>& rows);

// A row of the tickets sold in a period ("Проданные").
struct SoldTicket {
  StatementTicket ticket;
  int cruiseWork = 0;
  QString nomer;
  QDate departureDate;
};
// Which tickets of a period are listed.
struct SoldFilter {
  QDate from, to;         // the sale dates, both included
  int checkInf = 0;       // only this receipt number (0: any)
  int cashier = 0;        // only this cashier (0: any)
  bool manual = false;    // only tickets entered by hand
  bool terminal = false;  // only tickets paid by card
};

// A cashier's sales on the first date of a period ("Проданные"): for departure that same day
// and in advance.
struct SoldByCashier {
  int cashier = 0;
  QString name;
  int today = 0;                                 // TD_Sel
  int advance = 0;                               // FT_Sel
  int total() const { return today + advance; }  // It_Sel
};

// A ticket entered by hand ("Новый билет").
struct ManualTicket {
  int cruiseWork = 0;
  int checkout = 0;
  int cashier = 0;
  int checkInf = 0;  // 0: none given
  int seat = 0;
  int from = 0;  // departure station
  int to = 0;
  QDateTime sold;  // the receipt's date and time
  QTime departure;
  base::Kopecks price = 0, stTake = 0, komission = 0, priceBag = 0, nds = 0, ndsBag = 0;
  int baggage = 0;
  int discount = 0;  // the category's index
  QString docDiscount;
  int prevTicket = 0, prevTicketKod = 0;
  QString prevTicketFio;
  int terminal = 0;
  // The register period chosen for the receipt date; 0: the cashier's open period at the desk.
  int zPeriod = 0;
  // The network code of the station the ticket was sold through; 0: this station.
  int soldThrough = 0;
  base::Kopecks total() const { return price + stTake + komission + priceBag + nds + ndsBag; }
};

// Which instances the page "Ведомости" lists and "Удалить ведомости" deletes.
struct InstanceDates {
  enum Kind { Before, After, Between };
  Kind kind = Before;
  QDate date;
  QDate date2;  // Between only
};

// A cashier's count of registered, live, seated tickets of an instance (F5, "По кассирам").
struct CashierCount {
  int cashier = 0;
  QString name;
  int count = 0;
};

// A line of an instance's journal (CRUISE_WORK_BOOK).
struct InstanceJournalLine {
  QDateTime dat;
  int cashier = 0;
  QString cashierName;
  QString inf;
};

// A baggage extra of a ticket (TICKET_DOP with KOD 1), F7.
struct BaggageExtra {
  int ticketDop = 0;
  int ticket = 0;
  int kol = 0;
  int checkInf = 0;
  QDateTime dat;
  base::Kopecks summa = 0;
  int checkout = 0;
  int station = 0;  // 0: sold here
  QString stationName;
  bool elsewhere() const { return station != 0; }
};

// "Информация": the statement's passengers counted per station. Per destination a station has
// up to two lines: registered rows (inf 1) and rows without a receipt (inf 2, the bookings
// that count as sold, shown as "Бронь").
struct StationCount {
  int station = 0;
  QString name;
  int inf = 1;
  int count = 0;
};
struct StatementInformation {
  std::vector<StationCount> byDestination;
  std::vector<StationCount> byDeparture;
};

// A row of "Билеты": every ticket of the instance as CRUISE_WORK_TICKET gives it.
struct InstanceTicketRow {
  int ticket = 0;
  QDateTime dat;
  int seat = 0;
  QString toName;
  base::Kopecks price = 0, stTake = 0, komission = 0, priceBag = 0;
  int baggage = 0;
  int prevTicketKod = 0;
  QString dispName, cashierName, infPrev, docDiscount;
  int z = 0, checkout = 0, vid = 0, checkInf = 0;
  QString infTrans, stationName;
};
// A passenger transferred to or from the instance (INF_TRANS_TICKET).
struct TransferRow {
  int ticket = 0;
  int seat = 0, seatOld = 0;
  QString nomer, nomerOld;
  QDate dat, datOld;
  int checkInf = 0;
  QString toName;
};

// The receipt search of the page "Текущая ведомость".
struct ReceiptSearch {
  int checkInf = 0;
  bool interval = false;  // "В интервале дат"
  QDate from, to;
  QList<int> desks;  // "Список касс"; empty: any desk
};
// "1,2, 5" as desk numbers; nullopt when the text holds anything but digits and commas or an
// empty item.
std::optional<QList<int>> ParseDeskList(const QString& text);

// The statement of one instance on the desk's station connection.
class StatementBook {
 public:
  explicit StatementBook(desk::TDmSt& dm);

  db::Database& db();

  // Reads (throw db::Error).
  std::optional<StatementInstance> instance(int cruiseWork);
  // The instance of trip number nomer on date; 0 when the trip or the instance is missing.
  int findInstance(const QString& nomer, const QDate& date);
  // Every row of the instance, by seat.
  std::vector<StatementTicket> tickets(int cruiseWork);
  // The rows of the printed statement: live (or with an undone return), not pre-sale copies
  // (bookings of kinds 3 and 7 count), with a receipt when the station registers every ticket,
  // seated and not held; by seat.
  std::vector<StatementTicket> statementRows(int cruiseWork);
  // Tickets sold in a period (seated rows and sums), by sale time.
  std::vector<SoldTicket> soldInPeriod(const SoldFilter& f);
  // The cashiers who sold in the period, each with the numbers sold on its first date.
  std::vector<SoldByCashier> soldByCashier(const QDate& from, const QDate& to);
  // One ticket, whatever its instance.
  std::optional<StatementTicket> ticket(int ticket);

  // Corrections (show their refusals; never throw).
  // F2 (anyTicket false) deletes an unfinished sale, a hold or a booking that was not
  // cancelled; Ctrl+F2 (anyTicket true) any row without a receipt. Asks first. While linked
  // to another station this station's copy of the ticket is deleted first, on its own.
  bool deleteTicket(int ticket, bool anyTicket);
  // Sets a missing (or wrong) receipt number; refused when the desk has it already.
  bool setReceiptNumber(int ticket, int number);
  // Moves the ticket with its seat to trip nomer's instance on date. Asks first.
  bool moveTicket(int ticket, const QString& nomer, const QDate& date);
  // Adds (takeOff false) or takes off a sum: the carrier's part, baggage places and sum.
  bool addSum(int cruiseWork, bool takeOff, base::Kopecks price, int baggage,
              base::Kopecks baggageSum, const QString& note);
  // Releases a seat hold (BLK set). Asks first.
  bool releaseHold(int ticket);
  // Records a ticket entered by hand; its key, or 0 when refused or failed. On this station
  // the desk, the cashier and the receipt number are required. While linked to another
  // station the ticket is written there (no cashier or desk of its own, our code in STATION,
  // the receipt number only when given) and its copy, with the cashier and desk (the logged-in
  // ones when none was given), into this station's database.
  int addManualTicket(const ManualTicket& t);
  // A smaller bus: the passengers seated above seats are given holds on free seats, then on
  // seats of bookings given up. Returns how many could not be placed, -1 on an error (both
  // shown by the seat rules).
  int reduceSeats(int cruiseWork, int seats);
  // Counts the sold and booked seats again and stores them.
  bool recount(int cruiseWork);
  // The same counts, read without storing them (Ctrl+F2 in the instance list); nullopt
  // (shown) on an error.
  std::optional<std::pair<int, int>> countSeats(int cruiseWork);
  // "Изменить перевозчика": the instance's carrier. Administrator's right; asks first;
  // journalled.
  bool changeCarrier(int cruiseWork, int carrier);
  // Carriers whose name starts with (fragment: holds) text, by name.
  std::vector<std::pair<int, QString>> carriersNamed(const QString& text, bool fragment);
  // The booking records of the instance's seat table, a line each: seat, kind and priority
  // separated by two blanks.
  QStringList seatTableLines(int cruiseWork);

  // "Информация" and "Билеты" (throw db::Error).
  StatementInformation information(int cruiseWork);
  std::vector<InstanceTicketRow> allTickets(int cruiseWork);
  std::vector<TransferRow> transfers(int cruiseWork);

  // Stations whose name starts with text (fragment: holds it), any case, by name: the
  // pickers of the manual ticket.
  std::vector<std::pair<int, QString>> stationsNamed(const QString& text, bool fragment);
  QString stationName(int station);
  // The instance of trip number nomer on date, made for that one date from the schedule when
  // missing (and committed); 0 when the trip is unknown or does not run then.
  int findOrRollInstance(const QString& nomer, const QDate& date);
  // The instance of a trip on a date; create: made (and committed) when missing.
  int tripInstance(int trip, const QDate& date, bool create);
  // Instances of a date in departure order (F9 in the date field).
  std::vector<StatementInstance> instancesOfDate(const QDate& date);
  // Instances by a date condition, by date (page "Ведомости").
  std::vector<StatementInstance> instancesBy(const InstanceDates& d);
  // F5: the registered, live, seated tickets of the instance per cashier.
  std::vector<CashierCount> cashierCounts(int cruiseWork);
  // The instance's journal, oldest first.
  std::vector<InstanceJournalLine> instanceJournal(int cruiseWork);
  // F7: a ticket's baggage extras, oldest first.
  std::vector<BaggageExtra> baggageExtras(int ticket);
  // Tickets with a receipt number, by sale time.
  std::vector<StatementTicket> findByReceipt(const ReceiptSearch& s);
  // The first ticket of the instance that stands for a sale: anything but a seat hold and a
  // booking not paid (kinds 3 and 7 count as paid); 0 when there is none.
  int firstSale(int cruiseWork);

  // Ctrl+F8: deletes an instance with its holds and bookings. Refused (named) when the
  // instance holds a sale or registered money; needs the administrator's right; does nothing
  // while the register is in use. Asks first; journalled.
  bool deleteInstance(int cruiseWork);
  // "Удалить ведомости": the instances of the date condition, as the dispatcher deletes them;
  // refused (named) when one of them holds a sale or registered money. Administrator's right;
  // asks first; journalled. The number deleted, -1 when refused or failed.
  int deleteInstances(const InstanceDates& d);
  // The archive database on its own connection; false (nothing shown) when it cannot be opened
  // or its server is not allowed. An empty path closes it. Never throws.
  bool connectArchive(const QString& path);
  void closeArchive();
  // Copies the instances into the connected archive, each with its trip number, carrier and
  // route (one already there is left as it is). Asks first. The number copied, -1 when
  // refused or failed.
  int archiveInstances(const std::vector<int>& cruiseWorks);

  // Whether the logged-in cashier may correct money or registered tickets (the accountant's
  // or the administrator's right); shows the refusal and logs it when not.
  bool mayCorrect(const QString& operation);

 private:
  int addManualTicketLinked(const ManualTicket& t);
  // While linked: this station's copy of the other station's ticket, deleted and committed
  // at home; false (shown) when it holds a receipt or on an error.
  bool deleteHomeCopy(int ticket);
  // The administrator's right (deleting instances), read from this station's database.
  bool mayAdminister(const QString& operation);
  bool hasAnyRight(const QString& operation, std::initializer_list<desk::Right> rights);
  void journal(int ticket, int checkInf, const QString& text);
  void recountAfter(int cruiseWork);
  void showDbError(const QString& message, const db::Error& e);
  void manualTicketRefused(const db::Error& e);

  desk::TDmSt& dm_;
};

}  // namespace sale
