#pragma once
// The dispatcher's day: the trips leaving this station on one date with the state of each
// trip's statement (its CRUISE_WORK row), and every change the dispatcher makes to a
// statement. No widgets: the window TFmCruise_Day wires its keys to these operations.
//
// Rules kept here:
//  - every change is written at once in a committed unit of its own, and the events the
//    statement's journal knows are written to CRUISE_WORK_BOOK with the logged-in cashier;
//  - blocking, disrupting, closing, reopening, transit acceptance and the journal's writes
//    need the dispatcher's right (CASHIER.DISP); reading, reprinting and mailing do not;
//  - closing a statement goes through CLOSE_CRUISE_WORK, which takes the instance's row lock
//    as every sale does (TAKE_SEAT), and the statement's tickets are read only after the
//    close is committed: a sale racing the close is either on the printed statement or
//    refused with INSTANCE_CLOSED;
//  - a smaller seat count never drops a passenger: the tickets above it go to
//    trips::RelocateOverflow;
//  - reprinting and mailing a departed statement only read it.
//
// Operations that write throw db::Error after rolling back their own unit (the window shows
// the text); a refusal the cashier must read (no right, missing data, held by a desk) is
// shown through base::messages() and reported as false.

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>
#include <vector>

#include "base/money.h"
#include "desk/dmst.h"

namespace dispatch {

// A row of INF_CRUISE_DAT as the window shows it; the fields marked (copy) are set by the
// window's operations without reading the list again.
struct DayTripRow {
  int trip = 0;  // CRUISE
  QString nomer, route, vid;
  QString transit;     // TRANSIT: "T" a transit trip
  QString infTransit;  // INF_TRANSIT (copy)
  QTime departure;     // RTIME_DEP
  QTime turnaround;    // TIME_OBR (copy)
  QString status;      // STATUS (copy)
  QTime actual;        // TIME_FACT (copy)
  int seat = 0;        // SEAT (copy)
  int first = 0, last = 0;
  QString closed;  // RCLOSED (copy)
  int sold = 0;    // RKOL_SEL
  int cruiseWork = 0;
  int moved = 0;  // RTRANS (copy)
  bool reverse = false;
  int booked = 0;  // RKOL_BRON
  int platform = 0;
  int seatsForSale = 0;
  int infSel = 0, infBron = 0;  // RecountSeats when "Билеты" is ticked, else 0
};

// The statement row of a trip on a date (CRUISE_WORK), the columns the window edits.
struct Statement {
  int key = 0;
  int trip = 0;
  QDate date;
  int markBus = 0;  // 0: NULL
  bool markBusNull = true;
  int seat = 0;
  int dopSeat = 0;
  int carrier = 0;  // 0: NULL
  bool carrierNull = true;
  QString nomerBus, fioDriver, bul;
  QString closed;  // "T", "F" or empty for NULL
  bool closedNull = true;
  QString status, statusReason;
  QTime timeObr, timeDep, timeArr, timeDepFact;
  QString transit;  // CRUISE_WORK.TRANSIT
};

// One line of the reason list.
struct DisruptionReason {
  QString line;  // as shown
  QString code;  // as stored: C1..C6 with the Latin C, С7..С9 with the Cyrillic С
};
const std::vector<DisruptionReason>& DisruptionReasons();

// The dispatcher's journal buffer: outlives the window, empty at start.
struct JournalBuffer {
  int markBus = 0, seat = 0, dopSeat = 0, carrier = 0;
  QString nomerBus, fioDriver, bul;
};
JournalBuffer& journalBuffer();

// A ticket line of the printed statement.
struct StatementTicket {
  int ticket = 0;
  QDate saleDate;
  int seat = 0;
  int receipt = 0;  // CHECK_INF
  QString destination;
  int kind = 0;               // PREV_TICKET
  base::Kopecks fare = 0;     // shown (doubled for old rouble sales)
  base::Kopecks baggage = 0;  // PRICE_BAG shown
  base::Kopecks extras = 0, extrasVat = 0;
  int extrasCount = 0;
  int baggagePlaces = 0;  // BAGGAGE
  base::Kopecks nds = 0, ndsBag = 0;
  base::Kopecks rawFare = 0, rawBaggage = 0;  // undoubled PRICE, PRICE_BAG
  QString discountDoc, sellingStation, boarding, passenger;
};

struct CountByStation {
  QString name;
  int count = 0;
  bool booking = false;
};
struct TransferIn {
  int receipt = 0, seat = 0, oldSeat = 0;
  QString oldNomer;
};

// Everything the printed statement shows.
struct StatementPrint {
  QString number;  // the roll
  QDate date;
  QString tripNomer, routeName, vid, modelName, carrierName, carrierKod;
  QTime scheduledDeparture, actualDeparture;
  QString nomerBus, bul, driver, stationName, dispatcher;
  bool transit = false;
  std::vector<StatementTicket> tickets;
  std::vector<CountByStation> byDestination, byBoarding;
  std::vector<TransferIn> transfers;
  double feeFares = 0, feeBaggage = 0;  // percentages
  // Totals (kopecks): T, S, V and the carrier's part T - S.
  base::Kopecks total = 0, station = 0, vat = 0, carrierPart = 0;
  int baggageCount = 0;
  QString carrierPartWords;
};

// The extra-baggage statement of a trip on a date.
struct BaggageLine {
  QDate date;
  int seat = 0, ticketReceipt = 0, receipt = 0;
  QString destination;
  base::Kopecks amount = 0;
};
struct BaggagePrint {
  int key = 0;
  QString tripNomer, routeName, carrierName, nomerBus, bul, driver;
  QDate date;
  QTime departure, actualDeparture;
  std::vector<BaggageLine> lines;
  base::Kopecks total = 0, carrierPart = 0, stationPart = 0;
  QString carrierPartWords;
};

// A bus of the trip's route (INF_ROUTE_BUS).
struct RouteBus {
  QString nomer;  // RNOMER
  int markBus = 0;
  QString modelName, carrierName;
  int carrierRep = 0;
};

// What ChooseStatement hands to the cash order.
struct ChosenStatement {
  int key = 0;
  QString text;
  qint64 kopecks = 0;
  int carrier = 0;
};

// The steps of closing that need the cashier's answers; the window asks them.
struct CloseQuestions {
  std::function<bool()> printWithoutTickets;  // "Печатать ведомость "
  std::function<bool()> printBaggage;  // "Имеется ведомость доп багажа. Печатать "
  std::function<bool()> success;  // "Успешное завершение "
  std::function<void(const StatementPrint&)> printStatement;
  std::function<void(const BaggagePrint&)> printBaggageStatement;
  // Texts for the window's message line (missing data); without it they are shown.
  std::function<void(const QString&)> note;
};

enum class CloseResult { Refused, Departed, ClosedForSale, Reopened };

class DayTrips {
 public:
  explicit DayTrips(desk::TDmSt& dm);

  db::Database& db() { return dm_.DbStation; }

  // INF_CRUISE_DAT of the date: the trips of a remote trip number when one is given, else
  // those that do not end here; by departure. With tickets, InfSel/InfBron are recounted.
  std::vector<DayTripRow> Read(const QDate& date, const QString& tripNumber = {},
                               bool tickets = false);
  // Index of the first row leaving at `at` or later; rows.size() when none.
  static int FirstFrom(const std::vector<DayTripRow>& rows, const QTime& at);

  // The trip's statement on the date, created when there is none. Throws db::Error.
  Statement EnsureInstance(int trip, const QDate& date);
  // The statement without creating it.
  std::optional<Statement> Find(int trip, const QDate& date);
  std::optional<Statement> Load(int key);
  // Writes the edited columns of the statement in a committed unit of its own.
  void Post(const Statement& s);
  // A journal row of the statement.
  void Journal(int cruiseWork, const QString& inf);
  std::vector<QString> JournalOf(int cruiseWork);

  // The statement number: the key left-padded with "0" to SETTING.KOL_CHAR.
  QString Roll(int cruiseWork) const;

  // Whether the logged-in cashier may change statements (shown and logged when not).
  bool MayChange(const QString& operation);

  // F1: the statement with the trip's model and carrier put into NULL ones; nothing without
  // the dispatcher's right (every field of the journal writes the statement).
  std::optional<Statement> OpenJournal(int trip, const QDate& date);
  // Seats field left: journal row when changed; a lower count relocates the passengers above
  // it. Returns the count to remember next.
  int SeatsChanged(Statement& s, int remembered);
  // A model chosen in the model list: the model, its seats (not on a transit statement),
  // open again; journal row when the name changed. A seat count changed on the way is
  // journalled and, when lower, relocates as SeatsChanged does.
  void ModelChosen(Statement& s, int model, const QString& rememberedName);
  // Del in the model field: model and seats cleared.
  void ClearModel(Statement& s);
  // Enter in the carrier field with a pending disruption.
  bool Disrupt(Statement& s, const QString& code);
  // The bus list: the buses of the trip's route, of the carrier's report code when a carrier
  // is given (and it has one), whose plate holds the digits when some are given.
  std::vector<RouteBus> Buses(int trip, int carrier, const QString& digits);
  // A bus taken from the list: its plate; its model on trip kinds МЖД, ПРГ (with the model's
  // seats, not on a transit statement) and ВНР (the model only).
  void BusChosen(Statement& s, const RouteBus& bus);
  // Ctrl+F3: the buffer's values (its seats only on a statement that is not a transit one),
  // a lower seat count relocating as SeatsChanged does.
  void LoadBuffer(Statement& s, const JournalBuffer& b);
  // F7: the journal written (times, open).
  bool WriteJournal(Statement& s);
  // F2 on a trip: false when nothing changed. blocked receives the new state.
  bool ToggleBlock(int trip, const QDate& date, const std::function<bool()>& confirm,
                   bool* blocked = nullptr);
  // F11.
  bool Reopen(int trip, const QDate& date);
  // "ДА" and the statement code: the departed statement back on sale.
  bool ReturnToSale(Statement& s, const QString& typedCode, const QString& tripNomer);
  // F4 Enter: seats plus n and the trip's carrier.
  bool AcceptTransit(Statement& s, int remembered, int n);
  // F6.
  CloseResult Close(int trip, const QString& tripNomer, const QDate& date, const CloseQuestions& q,
                    QTime* actual = nullptr);

  // The statement's tickets (condition C) and everything printed with them.
  std::vector<StatementTicket> Tickets(int cruiseWork);
  StatementPrint PrintData(const Statement& s, const QString& dispatcher);
  std::optional<BaggagePrint> OpenBaggage(const QString& tripNomer, const QDate& date);
  // Enter: the statement of a trip on a date for the cash order (key 0 when none).
  ChosenStatement Choose(int trip, const QDate& date);
  // F8: " К-во прданных мест " ...
  QString SalesLoad(int trip, const QDate& date);
  // RTRANS after the transfer window.
  int MovedCount(int cruiseWork);

 private:
  // After a post that changed the seat count from `before`: the journal row, and the
  // passengers above a lower count relocated.
  void seatsMoved(const Statement& s, int before);
  desk::TDmSt& dm_;
};

}  // namespace dispatch
