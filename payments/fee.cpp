/*
 * Checks, pays and records fees in DUES, and lists, corrects and deletes those rows. Fees::pay
 * refuses an incomplete entry, then runs a FeePayment on the money skeleton. For a checked cash
 * carrier payment, its record step holds the fee against the carrier's day in the report database
 * before the receipt. confirm, undo or markForReconciliation then settle that held row along with
 * the DUES write. feeLimitsOf builds the FeeLimits that a Fees keeps; each FeePayment holds only a
 * reference to them while pay runs. correct and remove leave the amount of any row that may have a
 * printed receipt as it is.
 */
#include "payments/fee.h"

#include <QtGlobal>

#include "base/messages.h"
#include "desk/dmst.h"
#include "money/registration.h"

namespace payments {

namespace {

base::Kopecks absolute(base::Kopecks k) {
  return k < 0 ? -k : k;
}

// Only a card payment carries the terminal's receipt number; a cash fee writes db::nullInt()
// instead of the entry's terminal field.
QVariant terminalOf(const FeeEntry& e) {
  return e.kind == FeePayKind::Bank ? QVariant(e.terminal) : db::nullInt();
}

// Turns a limit check's outcome into the cashier's message; Passed gives an empty string, and
// OverLimit appends r.remaining formatted by kopecksText.
QString limitMessage(const CarrierLimits::Result& r) {
  using Check = CarrierLimits::Check;
  switch (r.check) {
    case Check::Passed:
      return {};
    case Check::OverLimit:
      return QStringLiteral(" Сумма лимита ") + base::kopecksText(r.remaining) +
             QStringLiteral(". Операция с наличными не возможна ");
    case Check::NoLimit:
      return QStringLiteral(
          " Не задан дневной лимит перевозчиков. Операция с наличными не возможна ");
    case Check::Locked:
      return QStringLiteral(
          " Информация о перевозчике временно заблокирована. Попробуйте через 1 мин ");
    case Check::NoCarrier:
      return QStringLiteral(" Перевозчик отсутствует в базе отчетов ");
    case Check::Failed:
      return QStringLiteral("Ошибка при записе в базу отчетов ");
  }
  // Reached only for a check value outside the listed cases.
  return {};
}

// One fee payment as a money operation. order() puts record before the receipt; the other
// overrides are the hooks for the receipt's outcome and read what record left in feeRow_ and
// report_.
class FeePayment : public money::Operation {
 public:
  FeePayment(const money::Desk& desk, const FeeLimits& limits, const FeeEntry& e, bool checked)
      : desk_(desk), limits_(limits), e_(e), checked_(checked) {}

  // The limit's row is written before the receipt; the fee's own row after it.
  money::Order order() const override { return money::Order::RecordFirst; }

  // An unchecked payment holds nothing and returns true; feeRow_ then stays 0, so confirm, undo
  // and markForReconciliation never touch the report database.
  bool record() override {
    if (!checked_) return true;
    // An empty openReport, as in a default FeeLimits, is handled like an unreachable report
    // database.
    db::Database* report = limits_.openReport ? limits_.openReport() : nullptr;
    if (!report) {
      base::messages().showMessage(QStringLiteral(" Отсутствует связь с базой отчетов. "));
      // limit_ reaches the caller through Fees::Payment::limit, so every refusal sets it before
      // returning false.
      limit_ = CarrierLimits::Check::Failed;
      return false;
    }
    CarrierFee fee;
    try {
      // The carrier's report code comes from CARRIER in the desk's own database; the db::Error is
      // caught here so that pay never throws.
      fee.carrier =
          desk_.db.scalar("SELECT KOD_REP FROM CARRIER WHERE CARRIER = ?", {e_.carrier}).toInt();
    } catch (const db::Error& err) {
      base::messages().showMessage(err.text());
      limit_ = CarrierLimits::Check::Failed;
      return false;
    }
    fee.station = limits_.station;
    fee.service = e_.service.kodRep;
    fee.checkout = desk_.checkout;
    // The limit counts the magnitude: a refund of -5000 kopecks is held as 5000.
    fee.amount = absolute(e_.amount);
    fee.inf = e_.inf;
    fee.day = QDate::currentDate();
    // Kept for the later hooks, which open CarrierLimits again on the same report database.
    report_ = report;
    CarrierLimits limits(*report, limits_.leaseMinutes,
                         QStringLiteral("%1/%2").arg(limits_.station).arg(desk_.checkout));
    const CarrierLimits::Result r = limits.holdFee(fee, limits_.sumLimit);
    limit_ = r.check;
    // When this desk took over an expired lock, the previous holder and the time it took the lock
    // go to the daily log, if a log is set.
    if (r.tookOverLock && limits_.log)
      limits_.log(QStringLiteral("Блокировка перевозчика %1 (%2, %3) просрочена и снята")
                      .arg(fee.carrier)
                      .arg(r.previousHolder, r.previousTakenAt.toString("dd.MM.yyyy hh:mm:ss")));
    if (r.check != CarrierLimits::Check::Passed) {
      // Only Failed carries a technical error for the warning log; the cashier sees limitMessage
      // for every outcome other than Passed.
      if (r.check == CarrierLimits::Check::Failed)
        qWarning("carrier %d: the limit check failed: %s", fee.carrier, qPrintable(r.error));
      base::messages().showMessage(limitMessage(r));
      return false;
    }
    // A nonzero feeRow_ is what the later hooks test to know that a pending limit row exists.
    feeRow_ = r.feeRow;
    return true;
  }

  QString logText() const override {
    using money::logPiece;
    return logPiece(QStringLiteral("Фио"), e_.fio.trimmed()) +
           logPiece(QStringLiteral("Информация"), e_.inf.trimmed()) +
           logPiece(QStringLiteral("За что"), e_.service.name.trimmed()) +
           logPiece(QStringLiteral("Сумма"), base::kopecksText(e_.amount));
  }
  // A zero amount would get the refund code, but feeEntryError refuses zero before any operation
  // is built.
  int logCode() const override { return e_.amount > 0 ? kFeeLogCode : kFeeRefundLogCode; }
  fiscal::Receipt receipt() const override { return feeReceipt(e_, desk_.checkout); }
  bool readAgainWhenUnknown() const override { return true; }

  // The DUES row is written before the limit row is confirmed, and a confirm failure is only
  // logged, so the receipt's record does not depend on the report database.
  void confirm(int number) override {
    write(number);
    if (feeRow_ == 0) return;
    // The fee counts against the carrier's day either way; a confirmation that cannot be
    // written leaves it pending, which still counts.
    try {
      // The empty holder tag is passed because the row is addressed by its key feeRow_.
      CarrierLimits(*report_, limits_.leaseMinutes, {}).confirmFee(feeRow_, number);
    } catch (const db::Error& err) {
      qWarning("DAY_DUES %d stays pending: %s", feeRow_, qPrintable(err.text()));
    }
  }
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Квитанция сбора %1 на сумму %2 не записана")
        .arg(number)
        .arg(base::kopecksText(e_.amount));
  }

  void undo() override {
    // Removes the pending limit row so that a receipt that did not print stops counting against
    // the carrier's day; database errors are not caught here.
    if (feeRow_ != 0) CarrierLimits(*report_, limits_.leaseMinutes, {}).undoFee(feeRow_);
  }
  QString undoText() const override {
    // Empty when no limit row was held.
    return feeRow_ == 0 ? QString()
                        : QStringLiteral("Сбор перевозчика на сумму %1 снят с лимита")
                              .arg(base::kopecksText(e_.amount));
  }

  // The register did not answer: the fee may have printed, so it is kept with number 0,
  // marked, and its limit's row with it.
  void markForReconciliation() override {
    // write(0) reuses any key taken by an earlier attempt; the mark set next makes remove skip the
    // row and makes correct keep its amount.
    write(0);
    desk_.db.exec("UPDATE DUES SET COR = ? WHERE DUES = ?", {kFeeReconcileMark, dues_});
    if (feeRow_ == 0) return;
    try {
      CarrierLimits(*report_, limits_.leaseMinutes, {}).markFee(feeRow_);
    } catch (const db::Error& err) {
      qWarning("DAY_DUES %d stays pending: %s", feeRow_, qPrintable(err.text()));
    }
  }
  QString reconcileText() const override {
    return QStringLiteral("Сверить квитанцию сбора на сумму %1").arg(base::kopecksText(e_.amount));
  }

  int dues() const { return dues_; }
  CarrierLimits::Check limit() const { return limit_; }

 private:
  // The key is taken once, so a write tried again never makes a second row.
  void write(int number) {
    db::Database& db = desk_.db;
    // The generator runs only on the first write; later writes, such as confirm after a failed
    // attempt, update the same key through MATCHING.
    if (dues_ == 0) dues_ = static_cast<int>(db.generator(QStringLiteral("DUES")));
    // SUMMA gets the signed amount through its kopecksText form; INF_SERVICE and FIO_SERVICE are
    // cut to 80 characters.
    db.exec(
        "UPDATE OR INSERT INTO DUES (DUES, SUMMA, CASHIER, CHECKOUT, INF_SERVICE, FIO_SERVICE, "
        "SERVICE, CHECK_INF, CARRIER, TERMINAL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "MATCHING (DUES)",
        {dues_, base::kopecksText(e_.amount).toDouble(), desk_.cashier, desk_.checkout,
         e_.inf.trimmed().left(80), e_.fio.trimmed().left(80), e_.service.service, number,
         e_.carrier, terminalOf(e_)});
  }

  money::Desk desk_;
  // A reference to the Fees object's limits; the operation must not outlive that Fees.
  const FeeLimits& limits_;
  FeeEntry e_;
  bool checked_;
  // Set only once a limit check reached the report database; the hooks use it only when feeRow_ is
  // nonzero.
  db::Database* report_ = nullptr;
  // The pending limit row's key; 0 when no limit was held or the check did not pass.
  int feeRow_ = 0;
  int dues_ = 0;
  // Starts as Passed, so an unchecked payment reports Passed.
  CarrierLimits::Check limit_ = CarrierLimits::Check::Passed;
};

FeeRow rowOf(const db::Row& r) {
  FeeRow f;
  f.dues = r.toInt("DUES");
  f.dat = r.toDateTime("DAT");
  f.curDat = r.toDate("CUR_DAT");
  f.service = r.toInt("SERVICE");
  f.fio = r.toString("FIO_SERVICE").trimmed();
  f.inf = r.toString("INF_SERVICE").trimmed();
  // SUMMA is turned back into kopecks by moneyKopecks.
  f.amount = base::moneyKopecks(r.toDouble("SUMMA"));
  f.checkInf = r.toInt("CHECK_INF");
  f.terminal = r.toInt("TERMINAL");
  f.checkout = r.toInt("CHECKOUT");
  f.carrier = r.toInt("CARRIER");
  f.cor = r.toString("COR").trimmed();
  return f;
}

}  // namespace

// A null SUM_LIMIT leaves sumLimit empty, and a CARRIER_LOCK_MIN of 0 or less falls back to
// kDefaultLockLeaseMinutes.
FeeLimits feeLimitsOf(desk::TDmSt& dm) {
  FeeLimits l;
  l.checked = dm.QSetting.flag(QStringLiteral("CONTROL_SUM"));
  if (!dm.QSetting.isNull(QStringLiteral("SUM_LIMIT")))
    l.sumLimit = base::moneyKopecks(dm.QSetting.toDouble(QStringLiteral("SUM_LIMIT")));
  l.station = dm.QSetting.toInt(QStringLiteral("KOD_REPORT"));
  const int lease = dm.QSetting.toInt(QStringLiteral("CARRIER_LOCK_MIN"));
  l.leaseMinutes = lease > 0 ? lease : kDefaultLockLeaseMinutes;
  // Both callbacks capture dm by reference, so the limits are usable only while dm lives;
  // openReport calls OpenReportBase on every use.
  l.openReport = [&dm]() -> db::Database* { return dm.OpenReportBase() ? &dm.DbReport : nullptr; };
  l.log = [&dm](const QString& text) { dm.WriteLog(text, dm.CurCheckOut); };
  return l;
}

fiscal::Receipt feeReceipt(const FeeEntry& e, int desk) {
  const base::Kopecks amount = absolute(e.amount);
  fiscal::Receipt r;
  // The register gets the magnitude, with refund set for a negative amount: -5000 prints as a
  // refund of 5000.
  r.refund = e.amount < 0;
  r.desk = desk;
  r.tableMode = 1;
  r.header << QStringLiteral("Квитанция ") << e.fio.trimmed() << e.inf.trimmed();
  // lines copies the header before the refund markers, so each list gets its own marker text.
  r.lines = r.header;
  if (r.refund) {
    r.header << QStringLiteral("<<ВОЗВРАТ>>");
    r.lines << QStringLiteral(" <<ВОЗВРАТ>>");
  }
  r.items = {{e.service.name.trimmed(), amount, 1, 1, {}, e.service.service}};
  (e.kind == FeePayKind::Bank ? r.card : r.cash) = amount;
  return r;
}

// Checks service, amount, name and text in that order and stops at the first failure; a name or
// text of only spaces counts as empty.
QString feeEntryError(const FeeEntry& e) {
  if (e.service.service == 0) return QStringLiteral(" Не указан код услуги ");
  if (e.amount == 0) return QStringLiteral(" Не указана сумма услуги ");
  if (e.fio.trimmed().isEmpty()) return QStringLiteral(" Не указана информация ФИО  ");
  if (e.inf.trimmed().isEmpty()) return QStringLiteral(" Не указана информация об услуге  ");
  return {};
}

bool Fees::limitApplies(const FeeEntry& e, bool ticked) const {
  // A card fee or a person's fee (carrier 0) is never checked.
  return ticked && limits_.checked && e.carrier > 0 && e.kind == FeePayKind::Cash;
}

Fees::Payment Fees::pay(const FeeEntry& e, bool ticked) {
  Payment out;
  // The terminal check comes before feeEntryError, so a card fee with no terminal number gets that
  // message even when other fields are missing.
  if (e.kind == FeePayKind::Bank && e.terminal <= 0) {
    base::messages().showMessage(QStringLiteral("Не указан номер чека с терминала "));
    out.refused = true;
    return out;
  }
  if (const QString error = feeEntryError(e); !error.isEmpty()) {
    base::messages().showMessage(error);
    out.refused = true;
    return out;
  }
  FeePayment op(desk_, limits_, e, limitApplies(e, ticked));
  out.result = money::runOperation(desk_, op);
  out.refused = !out.result.recorded;
  out.limit = op.limit();
  out.dues = op.dues();
  return out;
}

// Unlike the operation's write, this always takes a new key and does a plain INSERT with CHECK_INF
// 0 and no COR mark, so the row stays correctable and deletable.
int Fees::recordWithoutRegister(const FeeEntry& e) {
  if (const QString error = feeEntryError(e); !error.isEmpty()) {
    base::messages().showMessage(error);
    return 0;
  }
  db::Database& db = desk_.db;
  db::Database::Transaction t(db);
  const int dues = static_cast<int>(db.generator(QStringLiteral("DUES")));
  db.exec(
      "INSERT INTO DUES (DUES, SUMMA, CASHIER, CHECKOUT, INF_SERVICE, FIO_SERVICE, SERVICE, "
      "CHECK_INF, CARRIER, TERMINAL) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
      {dues, base::kopecksText(e.amount).toDouble(), desk_.cashier, desk_.checkout,
       e.inf.trimmed().left(80), e.fio.trimmed().left(80), e.service.service, e.carrier,
       terminalOf(e)});
  t.commit();
  return dues;
}

std::vector<FeeService> Fees::services(const QString& text, bool fragment) {
  std::vector<FeeService> out;
  // With fragment, text "ab" becomes "%ab%"; without it, "ab%". Either is matched against
  // LOWER(NAME), and the cashier's own % or _ act as wildcards.
  const QString pattern =
      (fragment ? QStringLiteral("%") : QString()) + text.trimmed().toLower() + QStringLiteral("%");
  for (const db::Row& r : desk_.db.query(
           "SELECT SERVICE, NAME, KOD_REP FROM SERVICE WHERE LOWER(NAME) LIKE ? ORDER BY NAME",
           {pattern}))
    out.push_back({r.toInt("SERVICE"), r.toString("NAME").trimmed(), r.toInt("KOD_REP")});
  return out;
}

std::vector<FeeService> Fees::reportServices(const QDate& from, const QDate& to, int service,
                                             const std::optional<QList<int>>& marked) {
  QString sql = QStringLiteral(
      "SELECT DISTINCT D.SERVICE, S.NAME, S.KOD_REP FROM DUES D "
      "LEFT JOIN SERVICE S ON S.SERVICE = D.SERVICE WHERE (D.CUR_DAT BETWEEN ? AND ?)");
  db::Params params{from, to};
  // A service above 0 wins over marked; an empty marked list returns nothing without a query,
  // while nullopt keeps every service of the range.
  if (service > 0) {
    sql += QStringLiteral(" AND (D.SERVICE = ?)");
    params << service;
  } else if (marked) {
    if (marked->isEmpty()) return {};
    // One placeholder per marked service: three ids give IN (?,?,?).
    sql += QStringLiteral(" AND (D.SERVICE IN (") +
           QStringList(marked->size(), QStringLiteral("?")).join(',') + QStringLiteral("))");
    for (int m : *marked) params << m;
  }
  // Ordered by name, then by service number.
  sql += QStringLiteral(" ORDER BY 2, 1");
  std::vector<FeeService> out;
  for (const db::Row& r : desk_.db.query(sql, params))
    out.push_back({r.toInt("SERVICE"), r.toString("NAME").trimmed(), r.toInt("KOD_REP")});
  return out;
}

std::vector<FeeRow> Fees::fees(const QDate& from, const QDate& to, int service) {
  std::vector<FeeRow> out;
  for (const db::Row& r :
       desk_.db.query("SELECT * FROM DUES WHERE (CUR_DAT BETWEEN ? AND ?) AND (SERVICE = ?) "
                      "ORDER BY CUR_DAT, DAT, DUES",
                      {from, to, service}))
    out.push_back(rowOf(r));
  return out;
}

bool Fees::correct(int dues, const FeeEntry& e) {
  db::Database& db = desk_.db;
  db::Database::Transaction t(db);
  // SUMMA changes only while CHECK_INF is 0 or null and COR is not the reconciliation mark; IS
  // DISTINCT FROM lets a null COR through. COR becomes the corrected mark unless it holds the
  // reconciliation mark. Each IIF has its own placeholder, so that mark is bound twice.
  const int rows = db.exec(
      "UPDATE DUES SET SERVICE = ?, FIO_SERVICE = ?, INF_SERVICE = ?, "
      "SUMMA = IIF(COALESCE(CHECK_INF, 0) = 0 AND COR IS DISTINCT FROM ?, "
      "CAST(? AS DECIMAL(18,2)), SUMMA), "
      "COR = IIF(COR = ?, COR, CAST(? AS CHAR(1))) WHERE DUES = ?",
      {e.service.service, e.fio.trimmed().left(80), e.inf.trimmed().left(80), kFeeReconcileMark,
       base::kopecksText(e.amount).toDouble(), kFeeReconcileMark, kFeeCorrectedMark, dues});
  t.commit();
  // Exactly one row matched by key means the correction took; 0 means the row is gone.
  return rows == 1;
}

bool Fees::remove(int dues) {
  db::Database& db = desk_.db;
  db::Database::Transaction t(db);
  // The same test as FeeRow::mayHavePrinted in SQL, so a row with a receipt number or kept for
  // reconciliation gives false.
  const int rows = db.exec(
      "DELETE FROM DUES WHERE DUES = ? AND COALESCE(CHECK_INF, 0) = 0 AND COR IS DISTINCT FROM ?",
      {dues, kFeeReconcileMark});
  t.commit();
  return rows == 1;
}

}  // namespace payments
