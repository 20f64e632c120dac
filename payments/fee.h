#pragma once
// Receipts of various fees ("Квитанции разных сборов"): the money a person or a carrier pays
// for one of the station's services (SERVICE), registered on the fiscal register as a receipt
// headed "Квитанция " and recorded in DUES; a negative amount is a refund.
//
// A payment is a money operation on the one skeleton (money/operation.h). When a carrier pays
// in cash and the station checks carriers' limits, the fee is checked against the carrier's
// day in the report database and counted there, pending, before the receipt prints
// (payments/carrier_limit.h); that row is confirmed, removed or kept marked with the
// receipt's outcome, so it never outlives a receipt that did not print. The DUES row is
// written once the register confirmed the number; a register that did not answer leaves it
// with number 0, marked for reconciliation (COR 'S'). A row that may have a printed receipt
// is never deleted and its amount never changed.
//
// How the money was taken goes to the register as the receipt's cash/card split, as for
// every other receipt of the desk: a card payment is card money on the receipt.
//
// Database errors propagate as db::Error unless a function says otherwise.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/money.h"
#include "db/database.h"
#include "fiscal/receipt.h"
#include "money/operation.h"
#include "payments/carrier_limit.h"

namespace desk {
class TDmSt;
}

namespace payments {

// The log codes of fee receipts: a payment, a refund.
inline constexpr int kFeeLogCode = 8;
inline constexpr int kFeeRefundLogCode = 9;

// DUES.COR: a fee whose register never answered, kept for reconciliation; a corrected row.
inline const QString kFeeReconcileMark = QStringLiteral("S");
inline const QString kFeeCorrectedMark = QStringLiteral("T");

enum class FeePayKind { Cash, Bank };

// A row of SERVICE.
struct FeeService {
  int service = 0;
  QString name;
  int kodRep = 0;  // the service's network code
};

// What the cashier typed.
struct FeeEntry {
  FeeService service;
  int carrier = 0;           // CARRIER paying; 0: a person
  QString fio;               // the payer's name (the carrier's when one is chosen)
  QString inf;               // what the fee is for
  base::Kopecks amount = 0;  // negative: a refund
  FeePayKind kind = FeePayKind::Cash;
  int terminal = 0;  // the card terminal's receipt number of a card payment
};

// A row of DUES.
struct FeeRow {
  int dues = 0;
  QDateTime dat;
  QDate curDat;
  int service = 0;
  QString fio;
  QString inf;
  base::Kopecks amount = 0;
  int checkInf = 0;
  int terminal = 0;
  int checkout = 0;
  int carrier = 0;
  QString cor;
  // A receipt may have printed for it: its amount stays and it is never deleted.
  bool mayHavePrinted() const { return checkInf != 0 || cor == kFeeReconcileMark; }
};

// The station's rules of carriers' limits, as the desk knows them.
struct FeeLimits {
  bool checked = false;                         // SETTING.CONTROL_SUM
  std::optional<base::Kopecks> sumLimit;        // SETTING.SUM_LIMIT
  int station = 0;                              // SETTING.KOD_REPORT
  int leaseMinutes = kDefaultLockLeaseMinutes;  // SETTING.CARRIER_LOCK_MIN
  // The report database, connected when needed; nullptr when it cannot be reached.
  std::function<db::Database*()> openReport;
  // The desk's daily log (a lock taken over from a stopped desk is written there).
  std::function<void(const QString&)> log;
};

// The limits as the data module's settings give them, the report database and the daily log
// of the data module.
FeeLimits feeLimitsOf(desk::TDmSt& dm);

// The receipt as the register prints it.
fiscal::Receipt feeReceipt(const FeeEntry& e, int desk);

// The first failed check of an entry, in the order the cashier is told, as its message;
// empty when the entry is complete. A zero amount counts as no amount.
QString feeEntryError(const FeeEntry& e);

class Fees {
 public:
  Fees(const money::Desk& desk, FeeLimits limits) : desk_(desk), limits_(std::move(limits)) {}

  // Whether a payment is checked against the carrier's limit: a carrier pays in cash, the
  // station checks limits and the cashier left the check ticked.
  bool limitApplies(const FeeEntry& e, bool ticked) const;

  struct Payment {
    money::Result result;
    bool refused = false;  // refused before anything was printed (the cashier was told why)
    CarrierLimits::Check limit = CarrierLimits::Check::Passed;  // of a checked payment
    int dues = 0;                                               // the DUES row written
    bool paid() const { return !refused && result.registered() && result.confirmed; }
  };
  // Pays on the register (the skeleton's protocol) with the carrier's limit when `ticked`
  // and limitApplies. An incomplete entry is refused with its message. Never throws.
  Payment pay(const FeeEntry& e, bool ticked);
  // Records a fee without a receipt (the register is not in use): number 0, no limit check,
  // no log line. Throws db::Error.
  int recordWithoutRegister(const FeeEntry& e);

  // Services whose name starts with (fragment: holds) text, by name.
  std::vector<FeeService> services(const QString& text, bool fragment);
  // The services of the fees of a date range (working dates): of one service, of the marked
  // ones, or all (marked nullopt).
  std::vector<FeeService> reportServices(const QDate& from, const QDate& to, int service,
                                         const std::optional<QList<int>>& marked);
  // The fees of one service in a date range, oldest first.
  std::vector<FeeRow> fees(const QDate& from, const QDate& to, int service);
  // A correction of a listed fee: its service, payer and text; its amount only while no
  // receipt may have printed for it (a wrong amount of a receipt is put right by a refund).
  // False when the row is gone.
  bool correct(int dues, const FeeEntry& e);
  // Deletes a fee only while no receipt may have printed for it; false otherwise.
  bool remove(int dues);

 private:
  money::Desk desk_;
  FeeLimits limits_;
};

}  // namespace payments
