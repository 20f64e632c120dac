#pragma once
// Cash orders: the outgoing orders ("Расходный кассовый ордер", VID '-') that pay a carrier
// its share of a statement or pay a person, and the incoming ones ("Приходный кассовый
// ордер", VID '+'), with their numbering, the payout of a statement under the carrier's daily
// limit, the payouts made for other stations, the checks before an order prints, the search,
// the deletion and the records the accounting system reads from DBF files.
//
// Rules kept here:
//  - An order's number follows the last order of its kind ("125/3" -> "126/3"). It is taken
//    in the transaction that writes the order while that transaction holds its kind's row of
//    CASH_ORDER_NUMBER, so two desks never issue the same number: the second waits for the
//    first to commit and then reads the first one's number.
//  - A payout under the daily limit holds the carrier's lock (payments/carrier_limit.h) from
//    the check to the commit. At the write the lock is confirmed and the day's payouts are
//    read again inside the report transaction that records the payout; that transaction also
//    releases the lock, so no other desk reads the day between the check and the payout.
//    An amount over the limit is never written. Every path that took the lock releases it.
//  - The report transaction commits before the station's: should the station's commit fail,
//    the payout row is removed again; a payout row left behind only ever over-counts the day.
//  - Amounts are kopecks.
//
// Database errors propagate as db::Error unless a function says otherwise.

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

#include "base/money.h"
#include "db/database.h"
#include "payments/carrier_limit.h"

namespace desk {
class TDmSt;
}

namespace payments {

// CASH_ORDER.VID.
inline const QString kOrderOut = QStringLiteral("-");
inline const QString kOrderIn = QStringLiteral("+");

// The number after `last`: the whole number, or its part before the first "/", increased by
// one, the rest kept ("125/3" -> "126/3", "99" -> "100"). Empty after an empty number and
// after one whose leading part is no whole number.
QString nextOrderNumber(const QString& last);

// The number of the last order of the kind, as the next one is derived from.
QString lastOrderNumber(db::Database& station, const QString& vid);

// Takes the next number of the kind for an order the caller writes in its open transaction
// on station (begin()): holds the kind's numbering row until that transaction ends. Throws
// db::Error (LockTimeout when another desk holds the row past the lock time-out).
QString takeOrderNumber(db::Database& station, const QString& vid);

// The genitive name of a month as the order's date is printed ("декабря"); empty outside 1..12.
QString genitiveMonth(int month);

// A row of CASH_ORDER (or of its network copy CASH_ORDER_REP).
struct CashOrder {
  int key = 0;  // CASH_ORDER
  QDate datOrder;
  QDate curDat;
  QString nomer;
  QString corSch;
  std::optional<base::Kopecks> summa;
  int kodDestination = 0;  // carrier > 0, minus an employee < 0
  QString destination;
  int kodCause = 0;  // statement > 0; -1, -2, -3 the incoming reasons
  QString cause;
  int station = 0;
  QString nstation;
  QString vid;
  int kodCarrier = 0;  // the carrier's network code
  int dayLimit = 0;    // DAY_LIMIT of its payout, 0 for none
  bool nomerNull = true;
  // CASH_ORDER_REP only.
  int keyRep = 0;
  int stationRep = 0;

  static CashOrder of(const db::Row& r);
  bool incoming() const { return vid.trimmed() == kOrderIn; }
};

// The incoming reasons (Ctrl+1..3): "ВЫРУЧКА" -1, "ВОЗВРАТ ПОДОТЧЕТА" -2, "ВЫРУЧКА КПП" -3.
struct IncomingReason {
  int code = 0;
  QString text;
};
const std::vector<IncomingReason>& incomingReasons();

// What the cash orders read of the settings.
struct CashOrderSettings {
  bool controlSum = false;                // CONTROL_SUM "T": payouts are limited
  std::optional<base::Kopecks> sumLimit;  // SUM_LIMIT
  bool proxy = false;                     // PROXY "T": a payout needs a power of attorney
  bool matrixPrinter = false;             // M_PRINTER "T"
  int kodReport = 0;                      // KOD_REPORT: this station in the network
  int station = 0;                        // STATION
  QString stationName;
  int valKod = 0;  // VAL_KOD
  int leaseMinutes = kDefaultLockLeaseMinutes;
  QString holder;  // "station/desk" in the carrier's lock

  static CashOrderSettings of(desk::TDmSt& dm);
};

// A statement whose carrier is paid.
struct PayoutStatement {
  int cruiseWork = 0;
  QString driver;  // FIO_DRIVER
  QDate dat;
  int carrier = 0;  // CARRIER of the station
  QString carrierName;
  int carrierRep = 0;  // its network code
  int nomerMnst = 0;   // of the route
  bool paidBefore = false;
  base::Kopecks share = 0;  // the carrier's share of the sales

  // "Вед. <statement> Вод. <driver>"
  QString cause() const;
};

// The condition of a search of orders.
struct OrderSearch {
  QString vid = kOrderOut;
  QDate from, to;
  bool byWriteDate = false;  // CUR_DAT instead of DAT_ORDER
  int stationRep = 0;        // report copies: one station (0: all)
};

// The fields the accounting system's DBF table of a kind has, in its order: name, type, length,
// decimals. CASH_ORDER is N 10.0, SUMMA N 15.2 in a table made here.
struct AccountingField {
  QString name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};
std::vector<AccountingField> accountingFields(const QString& vid);
// The record of an order, values in the order of accountingFields(vid).
QVariantList accountingRecord(const CashOrder& o, const QString& vid);
// "cash_ord.dbf" or "cash_ord_pr.dbf".
QString accountingFile(const QString& vid);

// Why an order may not print (the first failed check's message), empty when it may.
QString printRefusal(const CashOrder& o);

class CashOrders {
 public:
  CashOrders(db::Database& station, CashOrderSettings settings);

  const CashOrderSettings& settings() const { return s_; }

  // The statement with its carrier, route, share and whether it was paid before; nothing
  // when there is no such statement.
  std::optional<PayoutStatement> statement(int cruiseWork);
  // The carrier's network code (CARRIER.KOD_REP), 0 when none.
  int carrierKodRep(int carrier);

  std::vector<CashOrder> ofStatement(int cruiseWork);
  // The orders of the kind written on `day`, newest first.
  std::vector<CashOrder> writtenOn(const QString& vid, const QDate& day);
  std::vector<CashOrder> search(const OrderSearch& q);
  static std::vector<CashOrder> searchReport(db::Database& report, const OrderSearch& q);
  std::optional<CashOrder> order(int key);

  // The payout of a statement without daily control: an outgoing order of the share dated as
  // the statement, numbered. Returns its key.
  int payUnchecked(const PayoutStatement& st, const QString& corSch);

  // A new order of the kind (amount 0, this station), numbered when autoNumber. Its key.
  int addOrder(const QString& vid, const QDate& datOrder, bool autoNumber, const QString& corSch);
  // Writes the order's fields back.
  void saveOrder(const CashOrder& o);

  // Deletes an order, its payout row in the report database with it, and journals the
  // deletion in REPORT_ER (cashier, desk). An order with a payout needs report. Throws
  // db::Error; nothing is deleted then, unless the report's commit failed after the station's
  // (the payout row then stays and over-counts the day).
  void deleteOrder(const CashOrder& o, db::Database* report, int cashier, int desk);

 private:
  db::Database& db_;
  CashOrderSettings s_;
};

// The powers of attorney of a carrier (network code) as the outgoing page lists them: the
// holder's name and the last day, by name.
struct CarrierProxy {
  QString name;
  QDate until;
};
std::vector<CarrierProxy> carrierProxies(db::Database& report, int carrier);

// Whether the logged-in cashier may delete orders: the accountant's or the administrator's
// right. Shows the refusal and logs it otherwise. Never throws.
bool mayDeleteOrders(desk::TDmSt& dm);

// The order a checked payout writes at this station.
struct PayoutOrder {
  QDate datOrder;
  QString corSch;
  int kodDestination = 0;
  QString destination;
  QString cause;
  int kodCause = 0;
};

// One payout under the carrier's daily limit, from taking the lock to its release. The lock
// is released when the payout is written, refused, or fails, and at the latest when this
// object ends.
class CarrierPayout {
 public:
  CarrierPayout(db::Database& report, const CashOrderSettings& s);
  ~CarrierPayout();
  CarrierPayout(const CarrierPayout&) = delete;
  CarrierPayout& operator=(const CarrierPayout&) = delete;

  enum class Start {
    Ready,              // locked; remaining() is positive
    Locked,             // another desk holds the carrier
    NoCarrier,          // not in the network's list
    NoLimit,            // SUM_LIMIT is not set
    Exhausted,          // nothing remains
    ExhaustedWithDues,  // nothing remains after the day's fees
    Failed,             // database error (error())
  };
  // Takes the lock of carrier (network code) and computes what remains on `day`, the day's
  // fees counted when countDues. Any outcome but Ready leaves the carrier unlocked. Never
  // throws.
  Start start(int carrier, bool countDues, const QDate& day);
  base::Kopecks remaining() const { return remaining_; }
  base::Kopecks dues() const { return dues_; }
  bool holding() const { return held_; }
  const QString& error() const { return error_; }
  bool tookOverLock() const { return tookOver_; }

  enum class Outcome { Paid, OverLimit, LockLost, Failed };
  struct Result {
    Outcome outcome = Outcome::Failed;
    int cashOrder = 0;  // the order written at this station, -1 for none
    int dayLimit = 0;
    QString nomer;
    base::Kopecks remaining = 0;  // as read again at the write
    QString error;
  };
  // Writes the payout of amount for the statement cruiseWork by payingStation (network code)
  // on the day given to start(): with order, also the outgoing order at station, numbered.
  // The lock is released on every outcome. Never throws.
  Result pay(base::Kopecks amount, int payingStation, int cruiseWork, db::Database* station,
             const PayoutOrder* order);
  // Releases the lock now. Never throws.
  void release();

 private:
  db::Database& report_;
  CashOrderSettings s_;
  CarrierLimits limits_;
  int carrier_ = 0;
  bool countDues_ = false;
  QDate day_;
  bool held_ = false;
  bool tookOver_ = false;
  base::Kopecks remaining_ = 0;
  base::Kopecks dues_ = 0;
  QString error_;
};

// The payouts of a carrier on a day in the report database (DAY_LIMIT), by station.
struct DayPayout {
  int dayLimit = 0;
  int station = 0;
  int cashOrder = 0;
  int cruiseWork = 0;
  base::Kopecks summa = 0;
  QDate datOrder;
};
std::vector<DayPayout> dayPayouts(db::Database& report, int carrier, const QDate& day);
// What remains of the carrier's limit on the day (dues not counted); nothing without a limit.
std::optional<base::Kopecks> remainingOn(db::Database& report, const CashOrderSettings& s,
                                         int carrier, const QDate& day);
// Whether station already recorded a payout of the statement to the carrier.
bool paidAt(db::Database& report, int carrier, int cruiseWork, int station);

// A closed statement (status "РО") of a date range and what its carrier is due.
struct ClosedStatement {
  int cruiseWork = 0;
  QDate dat;
  QString nomer;  // the trip's number
  QString route;
  QString carrier;
  QString driver;
  base::Kopecks due = 0;  // (RPRICE + RSUM_BAG) x 0.9, a NULL part counting as 0
};
std::vector<ClosedStatement> closedStatements(db::Database& station, const QDate& from,
                                              const QDate& to);

// ---- synchronising payouts with the network's copies of the orders -----------------------

struct CarrierTotal {
  int carrier = 0;  // network code
  base::Kopecks total = 0;
};
// The network's orders of a day and account by carrier (CASH_ORDER_REP).
std::vector<CarrierTotal> reportOrderTotals(db::Database& report, const QDate& day,
                                            const QString& corSch);
// The carrier's orders of the day and account, by amount.
std::vector<CashOrder> reportOrdersOf(db::Database& report, const QDate& day, const QString& corSch,
                                      int carrier);
// The carrier's payouts of the day, by amount.
std::vector<DayPayout> payoutsOf(db::Database& report, const QDate& day, int carrier);
// Records a network copy of an order as its payout and ties the copy to it; the payout's key.
int synchroniseOrder(db::Database& report, const CashOrder& reportOrder);
// Removes a payout, untying the copies of orders tied to it.
void removePayout(db::Database& report, int dayLimit);

// ---- deleting old orders ----------------------------------------------------------------

struct OrderPurge {
  QDate before;               // DAT_ORDER before; invalid: any
  int carrier = 0;            // KOD_CARRIER (network code); 0: any
  QString vid;                // kOrderOut, kOrderIn or empty for both
  bool reportCopies = false;  // CASH_ORDER_REP instead of CASH_ORDER
  // CASH_ORDER: which stations' orders.
  enum class Stations { All, This, Remote, One } stations = Stations::All;
  int station = 0;     // this station (This, Remote) or the chosen one (One)
  int stationRep = 0;  // CASH_ORDER_REP: one station (0: all)
  // Whether anything narrows the deletion at all.
  bool empty() const;
};
// The orders the condition selects, newest order date first.
std::vector<CashOrder> purgeList(db::Database& db, const OrderPurge& q);
// Deletes them in one transaction; the number deleted. Throws db::Error.
int purge(db::Database& db, const OrderPurge& q);

}  // namespace payments
