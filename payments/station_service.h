#pragma once
// Receipts for the station's services to carriers ("Автостанционные услуги"): the payment a
// driver makes for a departing bus, registered on the fiscal register and recorded in RECT
// with the departure time, route, passengers, carrier, bus model, registration number and
// driver. A negative amount is a refund. Receipts printed earlier can be entered afterwards
// by their number (manual entry), the receipts of a date range are listed, and their
// descriptive data corrected.
//
// A payment is a money operation on the one skeleton (money/operation.h): the register
// first, then the RECT row with the confirmed number; an answer that never came keeps the
// row with receipt number 0 for reconciliation. A row that holds a receipt number is never
// deleted. Database errors propagate as db::Error unless a function says otherwise.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

#include "base/money.h"
#include "db/database.h"
#include "money/operation.h"

namespace payments {

// The log codes of station-service receipts.
inline constexpr int kServiceLogCode = 6;
inline constexpr int kServiceRefundLogCode = 7;

// RECT.COR: a receipt whose register never answered, kept for reconciliation (it may have
// printed, so it is never deleted), and a row whose data were corrected.
inline const QString kReconcileMark = QStringLiteral("S");
inline const QString kCorrectedMark = QStringLiteral("T");

enum class PayKind { Cash = 0, Bank = 1 };  // RECT.PAY_BANK

// What the cashier typed.
struct ServiceEntry {
  QTime departure;
  int route = 0;  // ROUTE chosen from the list; 0 for a typed name
  QString routeName;
  QString passengers;  // RECT.NOMER: the number of passengers as typed
  int carrier = 0;
  QString carrierName;
  int model = 0;
  QString modelName;
  QString gosNomer;
  QString driver;
  base::Kopecks amount = 0;  // negative: a refund
  PayKind kind = PayKind::Cash;
};

// A register period a manual entry is assigned to.
struct ManualPeriod {
  int period = 0;  // Z_OTCH
  int cashier = 0;
  int desk = 0;
};

// One row of RECT.
struct ServiceReceipt {
  int rect = 0;
  QDateTime dat;
  QDate curDat;
  int checkInf = 0;
  int checkout = 0;
  int cashier = 0;
  int period = 0;
  ServiceEntry entry;
};

// The receipt as the register prints it: the header with the legal basis and the bus's
// data, one line "Сумма" of the absolute amount, a refund for a negative amount.
fiscal::Receipt serviceReceipt(const ServiceEntry& e, int desk);

class StationServices {
 public:
  explicit StationServices(const money::Desk& desk) : desk_(desk) {}

  // Registers the payment and records it (the skeleton's protocol). A blank entry amount is
  // the window's to refuse. Never throws.
  money::Result pay(const ServiceEntry& e);
  // Records a receipt printed earlier, without printing: with a period, under that period's
  // cashier and desk; otherwise under this desk's cashier and desk with its payment kind.
  // Throws db::Error.
  int recordManual(const ServiceEntry& e, int checkInf, const QDate& date,
                   const std::optional<ManualPeriod>& period);

  // RECT of a date range (working dates), optionally of one receipt number and one desk,
  // ordered by time.
  std::vector<ServiceReceipt> list(const QDate& from, const QDate& to,
                                   std::optional<int> checkInf = {},
                                   std::optional<int> checkout = {});
  // A correction of a row's descriptive data (time, route, passengers, carrier, model,
  // registration, driver); the amount, the number and the payment kind of a receipt stay as
  // registered — a wrong amount is put right by a refund receipt. The row is marked corrected
  // (COR) unless it is kept for reconciliation. False when the row is gone.
  bool correct(int rect, const ServiceEntry& e);
  // Deletes a row only while it holds no receipt number and is not kept for reconciliation;
  // false (nothing deleted) otherwise.
  bool remove(int rect);

 private:
  money::Desk desk_;
};

}  // namespace payments
