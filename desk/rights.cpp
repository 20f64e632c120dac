/*
 * Checks a cashier's right flags in the CASHIER row. The row overload refuses a fired cashier
 * before reading the flag, and the database overload reads the row by key. requireRight wraps both
 * for the logged-in cashier, logging and showing each refusal.
 */
#include "desk/rights.h"

#include "base/messages.h"
#include "desk/dmst.h"

namespace desk {

QString rightColumn(Right right) {
  switch (right) {
    case Right::Kassa:
      return QStringLiteral("KASSA");
    case Right::Adm:
      return QStringLiteral("ADM");
    case Right::Buh:
      return QStringLiteral("BUH");
    case Right::Disp:
      return QStringLiteral("DISP");
    case Right::Manager:
      return QStringLiteral("MANAGER");
  }
  return {};
}

bool hasRight(const db::Row& cashier, Right right) {
  if (cashier.flag(QStringLiteral("FIRED"))) return false;
  return cashier.flag(rightColumn(right));
}

bool hasRight(db::Database& db, int cashier, Right right) {
  // A key of zero or below is refused without a query.
  if (cashier <= 0) return false;
  const auto row = db.first(
      "SELECT FIRED, KASSA, ADM, BUH, DISP, MANAGER FROM CASHIER WHERE CASHIER = ?", {cashier});
  // A key with no CASHIER row counts as no right.
  return row && hasRight(*row, right);
}

QString noRightMessage() {
  return QStringLiteral(" Нет прав для этой операции ");
}

bool requireRight(TDmSt& dm, Right right, const QString& operation) {
  QString why;
  try {
    if (hasRight(dm.DbStation, dm.CurCashier, right)) return true;
  } catch (const db::Error& e) {
    // The database error is not passed on; its text is appended in parentheses to the refusal
    // written to the log.
    why = QStringLiteral(" (") + e.text() + ')';
  }
  dm.WriteLog(QStringLiteral("Отказано: %1, кассир %2 без права %3%4")
                  .arg(operation, dm.CashierNomer, rightColumn(right), why),
              dm.CurCheckOut);
  base::messages().showMessage(noRightMessage());
  return false;
}

}  // namespace desk
