/*
 * Records cash put into or taken out of the register, and prints and records correction receipts.
 * `CashMoves::move` first checks that the register answers. It writes a pending IN_MONEY row in
 * its own transaction and then the money log line. Only then does it ask the register to move the
 * cash, and afterwards it confirms, marks or removes the row by the register's answer.
 * `CashMoves::correct` checks a `Correction` and passes a `CorrectionOperation` to
 * `money::runOperation`, which prints `correctionReceipt` and then calls back `confirm` or
 * `markForReconciliation` to write the COR_TICKET and RECT rows. `corrections` reads COR_TICKET
 * back for the window's list.
 */
#include "payments/cash_moves.h"

#include <QDebug>

#include "desk/dmst.h"
#include "money/journal.h"
#include "money/registration.h"

namespace payments {

namespace {

// Messages returned in `CashMove::message` or through `correct`'s message pointer; the surrounding
// spaces are part of the text the window shows.
const QString kNoAmount = QStringLiteral(" Не указана сумма ");
const QString kNotInRegister = QStringLiteral(" В кассе отсутствует указанная сумма ");
const QString kFailed = QStringLiteral(" Ошибка ");
const QString kNoCashier = QStringLiteral(" Не указана информация о кассире ");
const QString kNothing = QStringLiteral(" Отсутствует информация ");

// The texts of one correction line, indexed by `CorrectionLine`: `kLines` must keep the enum's
// order, because `correctionLineName` and `correctionReceipt` index it directly.
struct LineText {
  const char* window;      // the row's name in the window
  const char* receipt;     // the driver service's line
  const char* automation;  // the automation driver's line
  int code;                // the automation driver's line code (0: its place)
  // The tax group sent with the receipt item: 2 for the two VAT lines, 1 for the others.
  int tax;
};
// Row i belongs to the enum value i, so Fare is row 0 and VatBaggage is row 7; reordering rows
// without reordering the enum prints the wrong names.
const LineText kLines[kCorrectionLines] = {
    {"Услуги перевозчика", "Усл. перевозчика", "Усл перевозчика", 3320, 1},
    {"Автостанц сбор", "Автостанц сбор", "Автостанц сбор", 3322, 1},
    {"Удержано %", "Удержано", "Удержано %", 3323, 1},
    {"Багаж", "Багаж", "Багаж", 3321, 1},
    {"Услуги пред прод", "Усл пред прод", "Усл пред прод", 3324, 1},
    {"Автостанционные услуги", "Автост.усл", "Автост.усл", 3325, 1},
    {"НДС", "НДС", "НДС", 0, 2},
    {"НДС Багаж", "НДС Багаж", "НДС Багаж", 0, 2},
};
// The order the receipt prints the lines in.
const int kReceiptOrder[kCorrectionLines] = {Fare, BaggageLine, StationFee, Commission,
                                             Kept, Services,    Vat,        VatBaggage};

// Turns kopecks into the double the database columns take by going through base::kopecksText, so
// the stored value is the decimal that the logs print.
double amount(base::Kopecks k) {
  return base::kopecksText(k).toDouble();
}

// The correction on the skeleton: the register first, then its rows with the number.
class CorrectionOperation : public money::Operation {
 public:
  // `c_` is held by value, so the operation keeps its own copy of the amounts for the callbacks
  // that come after printing.
  CorrectionOperation(db::Database& db, const Correction& c, int desk)
      : db_(db), c_(c), desk_(desk) {}
  // The receipt is printed before any row is written, so `confirm` receives the printed number and
  // a refused print leaves nothing to undo.
  money::Order order() const override { return money::Order::RegisterFirst; }

  // Each piece carries the sign, so a refund with a Fare of 5000 kopecks logs the text of -5000;
  // the VAT lines are not logged.
  QString logText() const override {
    using money::logPiece;
    auto signedText = [&](int line) { return base::kopecksText(sign() * c_.amounts[line]); };
    return logPiece(QStringLiteral("Карточка кассира"), {}) +
           logPiece(QStringLiteral("Усл пер"), signedText(Fare)) +
           logPiece(QStringLiteral("Ст сбор"), signedText(StationFee)) +
           logPiece(QStringLiteral("Багаж"), signedText(BaggageLine)) +
           logPiece(QStringLiteral("Пред прод"), signedText(Commission)) +
           logPiece(QStringLiteral("Удержано"), signedText(Kept)) +
           logPiece(QStringLiteral("Авто усл"), signedText(Services));
  }
  // The refund flag alone chooses between the two correction log codes.
  int logCode() const override {
    return c_.refund ? kCorrectionReturnLogCode : kCorrectionInLogCode;
  }
  fiscal::Receipt receipt() const override { return correctionReceipt(c_, desk_); }

  // Writes the rows with the receipt's number and without a reconciliation mark.
  void confirm(int number) override { write(number, false); }
  // Text for a printed receipt whose rows could not be written; the total is signed, so a refund
  // shows a negative sum.
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Корректирующий чек %1 на сумму %2 не записан")
        .arg(number)
        .arg(base::kopecksText(sign() * c_.total()));
  }
  // The register gave no answer: the rows are written with number 0 and carry the reconciliation
  // mark.
  void markForReconciliation() override { write(0, true); }
  QString reconcileText() const override {
    return QStringLiteral("Сверить корректирующий чек на сумму %1")
        .arg(base::kopecksText(sign() * c_.total()));
  }

 private:
  // -1 for a refund, so every stored amount and every logged amount of a refund is negative.
  int sign() const { return c_.refund ? -1 : 1; }
  // The keys are taken once, so a write tried again never makes a second row.
  void write(int number, bool mark) {
    // A print-only correction records nothing; both `confirm` and `markForReconciliation` return
    // here.
    if (c_.printOnly) return;
    const auto a = [&](int line) { return amount(sign() * c_.amounts[line]); };
    // A COR_TICKET row exists only when some ticket component is positive; a correction of station
    // services alone writes only RECT.
    if (c_.ticketPart()) {
      if (corTicket_ == 0) corTicket_ = static_cast<int>(db_.generator("COR_TICKET"));
      // ITOGO sums the seven signed ticket lines and leaves out Services, which goes to RECT: a
      // refund with Fare 1000 and Vat 200 gives -1200.
      base::Kopecks itogo = 0;
      for (int line : {Fare, StationFee, Kept, BaggageLine, Commission, Vat, VatBaggage})
        itogo += sign() * c_.amounts[line];
      // ITOGO is what the receipt's ticket lines moved, the kept amount included, so the
      // period's cash follows the register's.
      db_.exec(
          "UPDATE OR INSERT INTO COR_TICKET (COR_TICKET, CASHIER, CHECKOUT, PRICE, ST_TAKE, "
          "PROFIT, PRICE_BAG, KOMISSION, CHECK_INF, NDS, NDS_BAG, ITOGO, PAY_BANK, RECONCILE) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) MATCHING (COR_TICKET)",
          {corTicket_, c_.cashier, desk_, a(Fare), a(StationFee), a(Kept), a(BaggageLine),
           a(Commission), number, a(Vat), a(VatBaggage), amount(itogo), static_cast<int>(c_.pay),
           mark ? QVariant(QStringLiteral("T")) : db::nullString()});
    }
    // UPDATE OR INSERT ... MATCHING on the kept key turns a repeated write into an update of the
    // same row. In RECT the mark goes into the COR column as kReconcileMark.
    if (c_.amounts[Services] > 0) {
      if (rect_ == 0) rect_ = static_cast<int>(db_.generator("RECT"));
      db_.exec(
          "UPDATE OR INSERT INTO RECT (RECT, CASHIER, CHECKOUT, SUMMA, CHECK_INF, PAY_BANK, COR) "
          "VALUES (?, ?, ?, ?, ?, ?, ?) MATCHING (RECT)",
          {rect_, c_.cashier, desk_, a(Services), number, static_cast<int>(c_.pay),
           mark ? QVariant(kReconcileMark) : db::nullString()});
    }
  }

  db::Database& db_;
  Correction c_;
  int desk_;
  // Keys are 0 until the first write generates them; later writes reuse them.
  int corTicket_ = 0;
  int rect_ = 0;
};

}  // namespace

// The collection name ends with a space, which callers trim before writing it to INF or the log.
QString cashMoveKindName(CashMoveKind kind) {
  switch (kind) {
    case CashMoveKind::In:
      return QStringLiteral("СЛ.ВНОС");
    case CashMoveKind::OutForChange:
      return QStringLiteral("ИЗЪЯТИЕ(РАЗМЕН)");
    case CashMoveKind::OutForCollection:
      return QStringLiteral("ИЗЪЯТИЕ(ИНКАС) ");
  }
  // Reached only for a value outside the three enumerators, which then gets an empty name.
  return {};
}

QString correctionLineName(int line) {
  // An index outside 0..kCorrectionLines-1 gives an empty name instead of reading past `kLines`.
  return line >= 0 && line < kCorrectionLines ? QString::fromUtf8(kLines[line].window) : QString();
}

// Unsigned sum of all eight lines, VAT and services included: Fare 1000 + Vat 200 + Services 300
// gives 1500.
base::Kopecks Correction::total() const {
  base::Kopecks t = 0;
  for (base::Kopecks k : amounts) t += k;
  return t;
}

// True when any line other than Services is above zero; zero or negative amounts count as not
// filled.
bool Correction::ticketPart() const {
  for (int line : {Fare, StationFee, Kept, BaggageLine, Commission, Vat, VatBaggage})
    if (amounts[line] > 0) return true;
  return false;
}

fiscal::Receipt correctionReceipt(const Correction& c, int desk) {
  fiscal::Receipt r;
  r.refund = c.refund;
  r.desk = desk;
  r.tableMode = 1;
  r.header << QStringLiteral("Карточка кассира ") + c.cashierNomer.trimmed() + ':' +
                  c.cashierName.trimmed();
  r.lines = r.header;
  // Items follow kReceiptOrder, not the window's order, and lines at zero or below are left off
  // the receipt.
  for (int line : kReceiptOrder) {
    if (c.amounts[line] <= 0) continue;
    const LineText& t = kLines[line];
    // Both drivers print the VAT lines, so the receipt's total is what is recorded.
    r.items.push_back({QString::fromUtf8(t.receipt), c.amounts[line], t.tax, 1,
                       QString::fromUtf8(t.automation), t.code});
  }
  (c.pay == PayKind::Bank ? r.card : r.cash) = c.total();
  return r;
}

namespace {

// A cash move's own pending row, once the register is known not to have moved the cash.
void removePending(db::Database& db, int record) {
  // The delete matches only a row that is still pending (CHECK_INF 0 and no mark), so a confirmed
  // or marked row is never removed; if every retry fails, the row stays pending and only a warning
  // is logged.
  if (!money::retried(db, [&] {
        db.exec(
            "DELETE FROM IN_MONEY WHERE (IN_MONEY = ?) AND (CHECK_INF = 0) AND "
            "(RECONCILE IS NULL)",
            {record});
      }))
    qWarning() << "refused cash move" << record << "could not be removed";
}

}  // namespace

CashMoves::CashMoves(desk::TDmSt& dm, fiscal::Register& reg) : dm_(dm), reg_(reg) {}

CashMove CashMoves::move(CashMoveKind kind, base::Kopecks kopecks) {
  CashMove out;
  // A zero or negative amount is refused before the register is asked.
  if (kopecks <= 0) {
    out.message = kNoAmount;
    return out;
  }
  db::Database& db = dm_.DbStation;
  const int cashier = dm_.CurCashier, desk = dm_.CurCheckOut;
  const bool takeOut = kind != CashMoveKind::In;
  const QString amountText = base::kopecksText(kopecks);

  // The register must answer before anything is recorded for it; taking out needs its cash.
  const fiscal::DocInfo before = reg_.docInfo();
  // `before.lastNumber` is needed later for the money log line, so a register that does not answer
  // stops the move here.
  if (!before.ok) {
    out.message = kFailed;
    return out;
  }
  if (takeOut) {
    const std::optional<double> cash = reg_.drawerCash();
    if (!cash) {
      out.message = kFailed;
      return out;
    }
    // What may be taken out is the drawer's cash less the desk's float: 10000.00 in the drawer
    // with a float of 2000.00 allows at most 8000.00.
    const base::Kopecks available =
        base::moneyKopecks(*cash) - base::moneyKopecks(dm_.CheckboxRest());
    if (available < kopecks) {
      out.message = kNotInRegister;
      return out;
    }
  }

  try {
    db::Database::Transaction t(db);
    // The key is generated inside the transaction; on a database error it goes back to 0, so the
    // caller sees no record.
    out.record = static_cast<int>(db.generator("IN_MONEY"));
    // SUMMA is negative for a take-out. CHECK_INF 0 keeps the row pending until the register moves
    // the cash.
    db.exec(
        "INSERT INTO IN_MONEY (IN_MONEY, CASHIER, CHECKOUT, SUMMA, INF, CHECK_INF) "
        "VALUES (?, ?, ?, ?, ?, 0)",
        {out.record, cashier, desk, (takeOut ? -1 : 1) * amountText.toDouble(),
         cashMoveKindName(kind).trimmed()});
    t.commit();
  } catch (const db::Error& e) {
    out.record = 0;
    out.message = e.text();
    return out;
  }
  const QString what = QStringLiteral("%1 %2 (запись %3)")
                           .arg(cashMoveKindName(kind).trimmed(), amountText)
                           .arg(out.record);
  // The money line before the register is asked, as for a receipt; without it nothing moves.
  const QString line = money::registrationLogLine(
      money::logPiece(takeOut ? QStringLiteral("Изъятие") : QStringLiteral("Внос"), amountText) +
          money::logPiece(QStringLiteral("Запись"), QString::number(out.record)),
      before.lastNumber, takeOut ? kCashOutLogCode : kCashInLogCode);
  // Without the log line the register is never asked: the pending row is removed and the move is
  // refused.
  if (!dm_.WriteMoneyLog(line, desk)) {
    removePending(db, out.record);
    out.record = 0;
    out.message = kFailed;
    return out;
  }

  // The confirmation is tried up to money::kWriteAttempts times, and money::requireOneRow checks
  // that exactly one row was changed; the last failure's text comes back in `error` for the
  // message.
  if (reg_.moveCash(takeOut, kopecks)) {
    QString error;
    if (money::retried(
            db,
            [&] {
              money::requireOneRow(
                  db.exec("UPDATE IN_MONEY SET CHECK_INF = 1 WHERE IN_MONEY = ?", {out.record}));
            },
            money::kWriteAttempts, &error)) {
      out.outcome = CashMoveOutcome::Done;
      return out;
    }
    // The cash has moved but the row is still CHECK_INF 0, so a journal row (cut to 100
    // characters) names the move.
    money::journalRetried(db, cashier, desk,
                          {0, 0, (what + QStringLiteral(" не подтвержден")).left(100)});
    out.outcome = CashMoveOutcome::NotRecorded;
    out.message = QStringLiteral(" Операция выполнена, но не записана в базу: ") + error + ' ';
    return out;
  }

  // Sent and never answered: the register may have moved the cash.
  if (dm_.Fp.usesService() && dm_.Fp.lastPost() == fiscal::PostResult::NoAnswer) {
    // The row keeps CHECK_INF 0 and gets RECONCILE 'T'; if that update fails, it stays pending
    // without its mark and only a warning is logged.
    if (!money::retried(db, [&] {
          db.exec("UPDATE IN_MONEY SET RECONCILE = 'T' WHERE IN_MONEY = ?", {out.record});
        }))
      qWarning() << "cash move" << out.record << "stays pending without its mark";
    money::journalRetried(db, cashier, desk,
                          {0, 0, (what + QStringLiteral(": нет ответа, сверить")).left(100)});
    out.outcome = CashMoveOutcome::Unknown;
    out.message = QStringLiteral(" Кассовый аппарат не ответил. ") + what +
                  QStringLiteral(" сверить с журналом кассового аппарата ");
    return out;
  }
  // Refused: nothing moved, the pending row goes.
  removePending(db, out.record);
  out.record = 0;
  out.message = kFailed;
  return out;
}

money::Result CashMoves::correct(const Correction& c, QString* message) {
  // `message` must not be null: both refusals write to it and return a default `money::Result`
  // without printing.
  if (c.cashier <= 0) {
    *message = kNoCashier;
    return {};
  }
  if (c.total() <= 0) {
    *message = kNothing;
    return {};
  }
  // A new operation is built for each call, so its row keys start at 0 for every correction.
  CorrectionOperation op(dm_.DbStation, c, dm_.CurCheckOut);
  return money::runOperation(money::deskOf(dm_, reg_), op);
}

std::vector<CorrectionRow> CashMoves::corrections() {
  std::vector<CorrectionRow> out;
  // The LEFT JOIN keeps corrections whose cashier row is missing; their name is then empty. ITOGO
  // and the RECT rows are not read.
  for (const db::Row& r : dm_.DbStation.query(
           "SELECT T.*, C.NAME AS CASHIER_NAME FROM COR_TICKET T LEFT JOIN CASHIER C "
           "ON C.CASHIER = T.CASHIER ORDER BY T.DAT")) {
    CorrectionRow row;
    row.dat = r.toDateTime("DAT");
    row.cashier = r.toInt("CASHIER");
    row.cashierName = r.toString("CASHIER_NAME").trimmed();
    row.checkout = r.toInt("CHECKOUT");
    row.checkInf = r.toInt("CHECK_INF");
    row.price = base::moneyKopecks(r.toDouble("PRICE"));
    row.stTake = base::moneyKopecks(r.toDouble("ST_TAKE"));
    row.profit = base::moneyKopecks(r.toDouble("PROFIT"));
    row.priceBag = base::moneyKopecks(r.toDouble("PRICE_BAG"));
    row.komission = base::moneyKopecks(r.toDouble("KOMISSION"));
    row.nds = base::moneyKopecks(r.toDouble("NDS"));
    row.ndsBag = base::moneyKopecks(r.toDouble("NDS_BAG"));
    out.push_back(row);
  }
  return out;
}

}  // namespace payments
