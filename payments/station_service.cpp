/*
 * Registers station-service payments through the money skeleton and keeps their RECT rows, with
 * manual entry of earlier receipts, listing, correction and deletion. StationServices::pay runs a
 * ServicePayment in register-first order, so nothing is held before the receipt. confirm writes
 * the row with the register's number; markForReconciliation writes it with number 0 and the
 * reconciliation mark. The operation and correct store names upper-cased, while recordManual
 * stores them only trimmed.
 */
#include "payments/station_service.h"

#include "money/registration.h"

namespace payments {

namespace {

QString upper(const QString& s) {
  return s.trimmed().toUpper();
}

class ServicePayment : public money::Operation {
 public:
  ServicePayment(db::Database& db, const ServiceEntry& e, int cashier, int desk)
      : db_(db), e_(e), cashier_(cashier), desk_(desk) {}

  // RECT is written only from confirm or markForReconciliation, never before the register's
  // answer.
  money::Order order() const override { return money::Order::RegisterFirst; }

  QString logText() const override {
    using money::logPiece;
    return logPiece(QStringLiteral("Время отправления"), e_.departure.toString("hh:mm")) +
           logPiece(QStringLiteral("Маршрут"), e_.routeName.trimmed()) +
           logPiece(QStringLiteral("Пас"), e_.passengers.trimmed()) +
           logPiece(QStringLiteral("Пер"), e_.carrierName.trimmed()) +
           logPiece(QStringLiteral("Марка"), e_.modelName.trimmed()) +
           logPiece(QStringLiteral("Номер"), e_.gosNomer.trimmed()) +
           logPiece(QStringLiteral("ФИО"), e_.driver.trimmed()) +
           logPiece(QStringLiteral("Сумма"), base::kopecksText(e_.amount));
  }
  // A zero amount takes the refund code, since only a positive amount counts as a payment.
  int logCode() const override { return e_.amount > 0 ? kServiceLogCode : kServiceRefundLogCode; }
  fiscal::Receipt receipt() const override { return serviceReceipt(e_, desk_); }

  // Registered: the row with its number. The key is taken once, so a write tried again
  // never makes a second row.
  void confirm(int number) override { write(number); }
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Квитанция автостанционных услуг %1 на сумму %2 не записана")
        .arg(number)
        .arg(base::kopecksText(e_.amount));
  }
  // The register did not answer: the payment may have printed, so it is kept with number 0
  // for the reconciliation with the register's journal.
  void markForReconciliation() override {
    write(0);
    // The reconciliation mark keeps remove from deleting the row.
    db_.exec("UPDATE RECT SET COR = ? WHERE RECT = ?", {kReconcileMark, rect_});
  }
  QString reconcileText() const override {
    return QStringLiteral("Сверить квитанцию автостанционных услуг на сумму %1")
        .arg(base::kopecksText(e_.amount));
  }

 private:
  void write(int number) {
    // The key is taken only on the first write; a repeated write updates the same RECT row through
    // MATCHING.
    if (rect_ == 0) rect_ = static_cast<int>(db_.generator(QStringLiteral("RECT")));
    // PAY_BANK takes the enum's value, 0 for cash and 1 for bank, which entryOf reads back.
    db_.exec(
        "UPDATE OR INSERT INTO RECT (RECT, TIME_DEP, ROUTE, NROUTE, NOMER, GOS_NOMER, FIO, SUMMA, "
        "MARK_BUS, NMARK_BUS, CARRIER, NCARRIER, CHECK_INF, CASHIER, CHECKOUT, PAY_BANK) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) MATCHING (RECT)",
        {rect_, e_.departure, e_.route, upper(e_.routeName), e_.passengers.trimmed(),
         upper(e_.gosNomer), upper(e_.driver), base::kopecksText(e_.amount).toDouble(), e_.model,
         upper(e_.modelName), e_.carrier, upper(e_.carrierName), number, cashier_, desk_,
         static_cast<int>(e_.kind)});
  }

  db::Database& db_;
  ServiceEntry e_;
  int cashier_;
  int desk_;
  int rect_ = 0;
};

ServiceEntry entryOf(const db::Row& r) {
  ServiceEntry e;
  // A null TIME_DEP gives an invalid QTime; any PAY_BANK other than 1 reads as cash.
  e.departure = r.isNull("TIME_DEP") ? QTime() : r.toTime("TIME_DEP");
  e.route = r.toInt("ROUTE");
  e.routeName = r.toString("NROUTE").trimmed();
  e.passengers = r.toString("NOMER").trimmed();
  e.carrier = r.toInt("CARRIER");
  e.carrierName = r.toString("NCARRIER").trimmed();
  e.model = r.toInt("MARK_BUS");
  e.modelName = r.toString("NMARK_BUS").trimmed();
  e.gosNomer = r.toString("GOS_NOMER").trimmed();
  e.driver = r.toString("FIO").trimmed();
  e.amount = base::moneyKopecks(r.toDouble("SUMMA"));
  e.kind = r.toInt("PAY_BANK") == 1 ? PayKind::Bank : PayKind::Cash;
  return e;
}

}  // namespace

fiscal::Receipt serviceReceipt(const ServiceEntry& e, int desk) {
  // The printed amount is the magnitude; a refund adds its two lines to the header before lines
  // copies it, so both lists carry them.
  const base::Kopecks amount = e.amount < 0 ? -e.amount : e.amount;
  fiscal::Receipt r;
  r.refund = e.amount < 0;
  r.desk = desk;
  r.header << QStringLiteral("Квитанция ") << QStringLiteral("Автостанционные услуги")
           << QStringLiteral("Согласно приказа") << QStringLiteral("Мин транспорта")
           << QStringLiteral("№ 01-А от 01.10.14") << QStringLiteral("№ 30 от 25.03.2015")
           << QStringLiteral("Время отправления ") + e.departure.toString("hh:mm")
           << e.routeName.trimmed() << QStringLiteral("К-во пас ") + e.passengers.trimmed()
           << QStringLiteral("Перев ") + e.carrierName.trimmed()
           << QStringLiteral("Марка а/м ") + e.modelName.trimmed()
           << QStringLiteral("ГОС НОМЕР ") + e.gosNomer.trimmed()
           << QStringLiteral("ФИО ") + e.driver.trimmed();
  if (r.refund)
    r.header << QStringLiteral("Автостанционная услуга") << QStringLiteral(" <<ВОЗВРАТ>>");
  r.lines = r.header;
  constexpr int kServiceLine = 895;
  constexpr int kServiceRefundLine = 897;
  // The item's last field is kServiceRefundLine for a refund and kServiceLine otherwise.
  r.items = {
      {QStringLiteral("Сумма"), amount, 1, 1, {}, r.refund ? kServiceRefundLine : kServiceLine}};
  (e.kind == PayKind::Bank ? r.card : r.cash) = amount;
  return r;
}

money::Result StationServices::pay(const ServiceEntry& e) {
  // The operation lives only for this call; runOperation's result is returned as is.
  ServicePayment op(desk_.db, e, desk_.cashier, desk_.checkout);
  return money::runOperation(desk_, op);
}

int StationServices::recordManual(const ServiceEntry& e, int checkInf, const QDate& date,
                                  const std::optional<ManualPeriod>& period) {
  db::Database& db = desk_.db;
  // Unlike the operation, this sets CUR_DAT to the given date and takes the key before the
  // transaction opens.
  const int rect = static_cast<int>(db.generator(QStringLiteral("RECT")));
  const db::Params common{rect,
                          date,
                          e.departure,
                          e.route,
                          e.routeName.trimmed(),
                          e.passengers.trimmed(),
                          e.gosNomer.trimmed(),
                          e.driver.trimmed(),
                          base::kopecksText(e.amount).toDouble(),
                          checkInf,
                          e.model,
                          e.modelName.trimmed(),
                          e.carrier,
                          e.carrierName.trimmed()};
  const QString columns = QStringLiteral(
      "RECT, CUR_DAT, TIME_DEP, ROUTE, NROUTE, NOMER, GOS_NOMER, FIO, SUMMA, CHECK_INF, "
      "MARK_BUS, NMARK_BUS, CARRIER, NCARRIER, CASHIER, CHECKOUT");
  db::Database::Transaction t(db);
  // With a period, the cashier, desk and Z_OTCH come from it and PAY_BANK is left unset; otherwise
  // this desk's cashier and checkout and the entry's kind are used.
  if (period) {
    // Each insert binds 17 values, the 14 common ones plus 3, matching the 16 repeated
    // placeholders plus the final one.
    db.exec(QStringLiteral("INSERT INTO RECT (%1, Z_OTCH) VALUES (%2)")
                .arg(columns, QStringLiteral("?, ").repeated(16) + QStringLiteral("?")),
            common + db::Params{period->cashier, period->desk, period->period});
  } else {
    db.exec(QStringLiteral("INSERT INTO RECT (%1, PAY_BANK) VALUES (%2)")
                .arg(columns, QStringLiteral("?, ").repeated(16) + QStringLiteral("?")),
            common + db::Params{desk_.cashier, desk_.checkout, static_cast<int>(e.kind)});
  }
  t.commit();
  return rect;
}

std::vector<ServiceReceipt> StationServices::list(const QDate& from, const QDate& to,
                                                  std::optional<int> checkInf,
                                                  std::optional<int> checkout) {
  QString sql = QStringLiteral("SELECT * FROM RECT WHERE (CUR_DAT BETWEEN ? AND ?)");
  db::Params params{from, to};
  // Each optional filter adds its condition and parameter only when set; a checkInf of 0 still
  // filters, for rows with number 0.
  if (checkInf) {
    sql += QStringLiteral(" AND (CHECK_INF = ?)");
    params << *checkInf;
  }
  if (checkout) {
    sql += QStringLiteral(" AND (CHECKOUT = ?)");
    params << *checkout;
  }
  sql += QStringLiteral(" ORDER BY DAT, RECT");
  std::vector<ServiceReceipt> out;
  for (const db::Row& r : desk_.db.query(sql, params)) {
    ServiceReceipt s;
    s.rect = r.toInt("RECT");
    s.dat = r.toDateTime("DAT");
    s.curDat = r.toDate("CUR_DAT");
    s.checkInf = r.toInt("CHECK_INF");
    s.checkout = r.toInt("CHECKOUT");
    s.cashier = r.toInt("CASHIER");
    s.period = r.toInt("Z_OTCH");
    s.entry = entryOf(r);
    out.push_back(std::move(s));
  }
  return out;
}

bool StationServices::correct(int rect, const ServiceEntry& e) {
  db::Database& db = desk_.db;
  db::Database::Transaction t(db);
  // SUMMA, CHECK_INF and PAY_BANK are not in the SET list, so they stay as registered, and CNG_DAT
  // takes the day of the correction. A null COR makes COR = ? unknown, so the IIF gives the
  // corrected mark.
  const int rows = db.exec(
      "UPDATE RECT SET TIME_DEP = ?, ROUTE = ?, NROUTE = ?, NOMER = ?, CARRIER = ?, NCARRIER = ?, "
      "MARK_BUS = ?, NMARK_BUS = ?, GOS_NOMER = ?, FIO = ?, CNG_DAT = CURRENT_DATE, "
      "COR = IIF(COR = ?, COR, ?) WHERE RECT = ?",
      {e.departure, e.route, upper(e.routeName), e.passengers.trimmed(), e.carrier,
       upper(e.carrierName), e.model, upper(e.modelName), upper(e.gosNomer), upper(e.driver),
       kReconcileMark, kCorrectedMark, rect});
  t.commit();
  return rows == 1;
}

bool StationServices::remove(int rect) {
  db::Database& db = desk_.db;
  db::Database::Transaction t(db);
  // A null CHECK_INF or COR counts as none; rows is 1 only when the key exists and passes both
  // tests.
  const int rows = db.exec(
      "DELETE FROM RECT WHERE RECT = ? AND (CHECK_INF IS NULL OR CHECK_INF = 0) "
      "AND (COR IS NULL OR COR <> ?)",
      {rect, kReconcileMark});
  t.commit();
  return rows == 1;
}

}  // namespace payments
