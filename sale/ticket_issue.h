#pragma once
// Issuing a ticket: the seat is tested once more, the ticket recorded, the receipt printed
// and registered on the fiscal register, then confirmed or undone; the annulment of the
// ticket sold a moment ago; the caption and counter of the sale window.
//
// The sale window fills a SaleRequest when the cashier confirms and calls ConfirmSale; the
// outcome tells it what to show next. Messages go through base::messages() from here, so a
// headless driver gets the same texts.
//
// The sale and the annulment are money operations on the one skeleton (money/operation.h):
// this class fills in their checks, records, receipts and what the window shows after.
//
// Money rules this class keeps:
// - a ticket whose receipt the register confirmed is never deleted; writing the receipt
//   number is retried and, when it still fails, journalled in REPORT_ER;
// - a receipt whose outcome cannot be known (no answer, number unreadable) keeps its ticket,
//   marked TICKET.RECONCILE 'T', for the cashier to reconcile; clean-ups spare it;
// - every write after printing addresses the ticket by its key;
// - linked to another station, the ticket is that station's (cashier 0, desk 0, our report code
//   in STATION) and its copy in this station's database is written before anything prints,
//   so what a desk killed while printing leaves behind is settled at home; confirming,
//   undoing and marking act on both rows;
// - INS_TICKET refuses a seat already sold for an overlapping stretch (SEAT_TAKEN), so the
//   database, not the window, decides between two desks.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <vector>

#include "db/database.h"
#include "fiscal/register.h"
#include "money/reconcile.h"
#include "sale/fare.h"
#include "trips/seat_state.h"

namespace desk {
class TDmSt;
}
namespace money {
struct Result;
}

namespace sale {

// What the sale window knows when the cashier confirms.
// The widths of the ticket's text columns (TICKET.DOC_DISCOUNT, FIO, DOC, INF_DOC): the
// window's fields take no more, and a longer text is refused before anything is recorded.
struct TicketTextLimits {
  static constexpr int information = 80;
  static constexpr int surname = 50;
  static constexpr int document = 30;
  static constexpr int documentData = 50;
};

struct SaleRequest {
  int cruiseWork = 0;       // the chosen instance
  trips::TripChoice trip;   // the chosen trip row (trip.trip is CRUISE)
  QString tripNomer;        // RNOMER
  QString routeName;        // the instance's route name
  QDate date;               // chosen date
  QDate today;              // the desk's date (for the next seat proposal)
  int departure = 0;        // FROM_ST; 0 reads as this station (SETTING.STATION)
  int destination = 0;      // TO_ST
  QString destinationText;  // as shown in the destination field
  QString seatText;         // the seat field as typed ("0": an additional place)
  QString amountText;       // the amount due field (EdPrice); blank refuses the sale
  bool transit = false;     // CRUISE_WORK.TRANSIT "T" (the instance's own flag counts too)
  QTime timeDept;           // RTIME_DEPT of the trip row
  QTime timeArr;            // RTIME_ARR of the trip row
  FareInput fareInput;      // what the fare is computed from
  int benefit = 0;          // chosen BENEFIT or FOC id, 0: none
  QString information;      // the information field
  // Passenger data ("МЖД" trips); empty when not required.
  QString surname;
  QDate birth;
  QString documentName;  // EdAnyDoc when not blank, else the cbDoc item
  QString documentData;
  int terminalReceipt = 0;  // the card terminal's receipt number; 0: cash
  int remoteStation = 0;    // 0: local mode
  // During a group sale: the placeholder ticket of this seat, filled instead of a new row.
  int placeholder = 0;
  // During a buy-out: the booking code typed; the booked row of this code and seat becomes
  // the ticket (it keeps its key) instead of a new row.
  int bookingCode = 0;
  // The window's seat state, rebuilt after a sale when given.
  trips::SeatState* seatState = nullptr;
};

enum class SaleStatus {
  Sold,       // recorded and registered (or recorded without a register)
  SeatTaken,  // " Данное место продано ": nothing recorded; nextSeat is the proposal
  Refused,        // a check failed or the database refused; the message was shown
  NotRegistered,  // the register did not confirm the receipt; the ticket was removed
  Unknown,        // the receipt went out, its number is unknown: kept and marked; or it
                  // printed for a ticket removed meanwhile: journalled, back marked if it can
};

struct SaleOutcome {
  SaleStatus status = SaleStatus::Refused;
  int ticket = 0;    // the ticket recorded (0 when none stands)
  int checkInf = 0;  // the receipt number (0 when not known)
  double total = 0;  // the ticket's total
  FareRecord fare;   // the amounts of the ticket (for the four amount labels)
  // The fare computed at confirmation differed from the amount shown and the cashier did not
  // take the new one: nothing was recorded; fare and total hold the new amounts to show.
  bool fareChanged = false;
  // Refused because another desk bought the booking out or is buying it out: nothing was
  // recorded or printed, and the window starts again.
  bool bookingGone = false;
  QString message;  // the last text shown
  // What the window does next. resetWindow: the window's reset. Otherwise, when
  // proposeSeat is set, nextSeat goes into the seat field (negative on a transit instance;
  // 0 when nothing could be proposed), the field is made editable and focused, and after a
  // sale the surname, document and information fields are cleared and the category set back
  // to "Полный".
  bool resetWindow = false;
  bool proposeSeat = false;
  int nextSeat = 0;
  bool sold() const { return status == SaleStatus::Sold; }
};

struct AnnulOutcome {
  bool done = false;
  bool nothingHappened = false;  // too late: no message, nothing printed
  int retTicket = 0;             // RET_TICKET id
  int checkInf = 0;              // the refund receipt's number
  QString message;               // the last text shown
};

// The last ticket of the window, as annulment needs it.
struct LastTicket {
  int ticket = 0;
  int cruiseWork = 0;
  int checkInf = 0;
  int terminal = 0;
  double total = 0;
  QDateTime receiptTime;  // full timestamp of its receipt
  bool annulled = false;
  int homeTicket = 0;  // sold while linked: its copy in this station's database
};

// Reconciliation lives with the money operations; these names stay for the sale's callers.
using money::MarkReconciled;
using money::ReconcileText;
using money::ReconcileTicket;
using money::TicketsToReconcile;

class TicketIssue {
 public:
  explicit TicketIssue(desk::TDmSt& dm);

  // The whole confirmation: checks, record, receipt, confirmation or undoing, recount, cash
  // figures, counter, next seat. now: the desk's clock, kept as the receipt time.
  SaleOutcome ConfirmSale(const SaleRequest& r,
                          const QDateTime& now = QDateTime::currentDateTime());

  // Annuls the last ticket when its receipt is at most 2 whole minutes old; a ticket is
  // annulled once.
  AnnulOutcome AnnulLastTicket(const QDateTime& now = QDateTime::currentDateTime());

  // "В кассе " ... " Порт = " ...; empty in remote mode.
  QString StatusCaption(int remoteStation = 0);
  // "Счетчик " n " на сумму " amount.
  QString CounterText() const;
  void ClearCounter();
  int counterCount() const { return count_; }
  double counterSum() const { return sum_; }
  // The sum of a group sale's totals, shown in the caption; grows with each group ticket.
  double groupSum = 0;

  // The footer's web site line (a value of the installation; station.conf [receipt] site).
  QString webSite;

  const LastTicket& lastTicket() const { return last_; }
  void ForgetLastTicket() { last_ = {}; }
  int lastCheckNo() const { return lastCheckNo_; }
  int newCheckNo() const { return newCheckNo_; }

  // The clean-up of unregistered tickets of this desk on an instance, with SETTING.DEL_ZERO
  // and CHECK_INF "T" (the window skips it while a group sale is pending): the settlement of
  // unfinished sales (unfinished_sales.h) for the desk's tickets on the instance that its log
  // names, so a ticket whose receipt may have printed is never removed. Commits; returns the
  // rows removed.
  int DeleteUnregistered(int cruiseWork);

  // The receipt's seat text ("Свободное", the seat, or SETTING.INF_SEAT).
  QString ReceiptSeatText(const QString& seatText, bool transit) const;

 private:
  struct Sale;          // one confirmation's state (ticket_sale.h)
  class SaleOperation;  // the sale on the money-operation skeleton
  class Annulment;      // the annulment on it (annulment.cpp)
  bool RecordSale(Sale& s, SaleOutcome& out);
  // Buy-out: the booked row of the code and seat (false: "Данное место не забронировано ").
  bool findBookedRow(Sale& s, SaleOutcome& out);
  // Buy-out: the booked row claimed (fiscal: held for this desk while its receipt prints;
  // without the register: written as the sale at once). False when another desk was first.
  bool claimBooking(Sale& s);
  // Buy-out: the sale written into the claimed row. tail: what else is set, then the WHERE.
  int fillBooking(const Sale& s, const QString& tail, const db::Params& tailParams);
  // After a buy-out: the next booked seat of the code, or the window's reset.
  void proposeNextBooked(const Sale& s, SaleOutcome& out);
  void SaleFailed(Sale& s, SaleOutcome& out);
  bool recordTicket(Sale& s, SaleOutcome& out);
  // Linked: the copy of the remote ticket in this station's database, waiting (CHECK_INF 0)
  // for the receipt like the ticket itself. Throws db::Error.
  void writeHomeCopy(Sale& s);
  // writeHomeCopy for the record step: when the copy cannot be written the remote ticket is
  // removed again (nothing has printed) and the cashier told; false then. Never throws.
  bool recordHomeCopy(Sale& s, SaleOutcome& out);
  // This station's database: the station connection, or the home connection while linked.
  db::Database& homeDb();
  fiscal::Receipt saleReceipt(const Sale& s) const;
  void registered(Sale& s, SaleOutcome& out, const money::Result& res);
  void notRegistered(Sale& s, SaleOutcome& out);
  void recordGone(Sale& s, SaleOutcome& out, const money::Result& res);
  void keepForReconciliation(Sale& s, SaleOutcome& out);
  void writeCashFigures(int ticket);
  void foldIntoConfirm(Sale& s, int number);
  // A new ticket's receipt number and what foldIntoConfirm writes, as one statement; the
  // number of ticket rows that took the number (requireOneRow). Throws db::Error.
  int confirmNewTicket(Sale& s, int number);
  void proposeNext(const Sale& s, SaleOutcome& out);
  void show(SaleOutcome& out, const QString& text);

  desk::TDmSt& dm_;
  fiscal::DeskRegister reg_;
  int count_ = 0;
  double sum_ = 0;
  LastTicket last_;
  int lastCheckNo_ = 0;
  int newCheckNo_ = 0;
};

}  // namespace sale
