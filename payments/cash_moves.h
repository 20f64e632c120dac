#pragma once
// Cash put into and taken out of the register ("Служебный внос/Инкасация") and the receipts
// that correct a cashier's takings ("КОРРЕКТИРОВКА ОТЧЕТА").
//
// A cash move is recorded before the register is asked: its IN_MONEY row is written with
// receipt number 0 (not counted in the period's cash) and its money line with the register's
// number before it (the register numbers the move as a document), the register moves the
// cash, and the row is confirmed with CHECK_INF 1. The register refusing removes the row; a
// register that did not answer may have moved the cash, so the row stays, marked for
// reconciliation (RECONCILE 'T') and journalled; a confirmation that cannot be written is
// journalled with the row left pending. A cash move out is refused when the register holds
// less than the amount plus the desk's float.
//
// A correction is a receipt on the money skeleton (money/operation.h), the register first:
// its COR_TICKET row (ticket components) and RECT row (station services) are written with
// the confirmed number; an answer that never came writes them with number 0, marked. With
// "Корректирующий билет" ticked the receipt is printed and nothing is recorded.
//
// Nothing here throws; database errors become messages or journal rows.

#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

#include "base/money.h"
#include "fiscal/receipt.h"
#include "fiscal/register.h"
#include "money/operation.h"
#include "payments/station_service.h"

namespace desk {
class TDmSt;
}

namespace payments {

// The log codes of correction receipts.
inline constexpr int kCorrectionInLogCode = 12;
inline constexpr int kCorrectionReturnLogCode = 13;
// The log codes of cash put in and taken out: the register numbers them as documents, so the
// control tape needs their lines to pair every other line with its own number.
inline constexpr int kCashInLogCode = 14;
inline constexpr int kCashOutLogCode = 15;

enum class CashMoveKind { In = 0, OutForChange = 1, OutForCollection = 2 };
// The names the window lists ("СЛ.ВНОС", "ИЗЪЯТИЕ(РАЗМЕН)", "ИЗЪЯТИЕ(ИНКАС) ").
QString cashMoveKindName(CashMoveKind kind);

enum class CashMoveOutcome {
  Refused,      // nothing moved, nothing recorded (message says why)
  Done,         // moved and recorded
  NotRecorded,  // moved; the record stays pending and the journal has it
  Unknown,      // the register did not answer: the record stays, marked and journalled
};

struct CashMove {
  CashMoveOutcome outcome = CashMoveOutcome::Refused;
  int record = 0;  // IN_MONEY
  QString message;
  bool ok() const { return outcome == CashMoveOutcome::Done; }
};

// The amounts of a correction, in the order of the window's rows.
enum CorrectionLine {
  Fare = 0,     // "Услуги перевозчика"
  StationFee,   // "Автостанц сбор"
  Kept,         // "Удержано %"
  BaggageLine,  // "Багаж"
  Commission,   // "Услуги пред прод"
  Services,     // "Автостанционные услуги"
  Vat,          // "НДС"
  VatBaggage,   // "НДС Багаж"
  kCorrectionLines
};
// The rows' names as the window shows them.
QString correctionLineName(int line);

struct Correction {
  int cashier = 0;
  QString cashierNomer, cashierName;
  bool refund = true;  // "Возврат по карточке кассира"; false: "Поступление ..."
  PayKind pay = PayKind::Cash;
  bool printOnly = false;  // "Корректирующий билет !!!": nothing recorded
  std::array<base::Kopecks, kCorrectionLines> amounts{};
  base::Kopecks total() const;
  bool ticketPart() const;  // some of the ticket components filled
};

fiscal::Receipt correctionReceipt(const Correction& c, int desk);

// One row of COR_TICKET for the list.
struct CorrectionRow {
  QDateTime dat;
  int cashier = 0;
  QString cashierName;
  int checkout = 0;
  int checkInf = 0;
  base::Kopecks price = 0, stTake = 0, profit = 0, priceBag = 0, komission = 0, nds = 0, ndsBag = 0;
};

class CashMoves {
 public:
  CashMoves(desk::TDmSt& dm, fiscal::Register& reg);

  CashMove move(CashMoveKind kind, base::Kopecks amount);
  // A correction receipt and its records. A blank correction or one without a cashier is
  // refused with the message (nothing printed).
  money::Result correct(const Correction& c, QString* message);
  std::vector<CorrectionRow> corrections();

 private:
  desk::TDmSt& dm_;
  fiscal::Register& reg_;
};

}  // namespace payments
