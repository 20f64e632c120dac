/*
 * Reads and updates register periods (Z_OTCH rows) for a cashier and desk: finding the current
 * period and its starting figures, summing a period's operations into totals and its cash, and
 * keeping the period's receipt number and float state. ZPeriodCash relies on ZPeriodOf and
 * ZPeriodSums when the server procedure cannot be used. The float-state functions first check that
 * the column exists.
 */
#include "money/zperiod.h"

#include <QDebug>
#include <cmath>

namespace money {

// A ticket with no period, or period 0, falls back to the current period of the cashier and desk.
int TicketPeriod(db::Database& db, int ticket, int cashier, int desk) {
  const int period = db.scalar("SELECT Z_OTCH FROM TICKET WHERE TICKET = ?", {ticket}).toInt();
  return period > 0 ? period : ZPeriodOf(db, cashier, desk).period;
}

// With raiseOnly the stored number only grows: if 120 is stored, 118 leaves it unchanged and 125
// replaces it; a NULL is always replaced.
void SetPeriodNumber(db::Database& db, int period, int number, bool raiseOnly) {
  if (period <= 0) return;
  if (raiseOnly)
    db.exec(
        "UPDATE Z_OTCH SET CHECK_INF = ? WHERE Z_OTCH = ? AND "
        "(CHECK_INF IS NULL OR CHECK_INF < ?)",
        {number, period, number});
  else
    db.exec("UPDATE Z_OTCH SET CHECK_INF = ? WHERE Z_OTCH = ?", {number, period});
}

// When the procedure gives 0 the struct is returned with only its period set; the other members
// keep their initial values.
ZPeriod ZPeriodOf(db::Database& db, int cashier, int desk) {
  ZPeriod z;
  z.period = db.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(?, ?)", {cashier, desk}).toInt();
  if (z.period == 0) return z;
  if (auto row = db.first("SELECT CHECK_INF,REST_SUMMA FROM Z_OTCH WHERE Z_OTCH = ?", {z.period})) {
    z.checkInf = row->toInt("CHECK_INF");
    z.restSumma = row->toDouble("REST_SUMMA");
  }
  return z;
}

double ZInMoneySum(db::Database& db, int cashier, int desk, int period) {
  return db
      .scalar(
          "SELECT SUM(SUMMA) FROM IN_MONEY WHERE (CASHIER = ?) AND (CHECKOUT = ?) AND "
          "(Z_OTCH = ?) AND (CHECK_INF > 0) AND (CHECK_INF IS NOT NULL)",
          {cashier, desk, period})
      .toDouble();
}

// The procedure's arguments run period, cashier, desk, unlike this function's own order. The
// terminal filter appends a WHERE clause to the procedure's rows.
ZTotals ZPeriodSums(db::Database& db, int cashier, int desk, TerminalFilter filter, int period) {
  QString sql = "SELECT * FROM INF_Z_OTCH(?, ?, ?)";
  if (filter == TerminalFilter::Cash) sql += " WHERE COALESCE(RTERMINAL, 0) = 0";
  if (filter == TerminalFilter::Card) sql += " WHERE RTERMINAL > 0";
  ZTotals t;
  for (const db::Row& r : db.query(sql, {period, cashier, desk})) {
    const int kind = r.toInt("RKOD");
    const double sum = r.toDouble("RSUMMA");
    const double dopSum = r.toDouble("RDOPSUM");
    // Revenue takes every kind except 6 and 7, and kind 6 only when negative: rows of kind 1 for
    // 500, kind 6 for 300 and kind 6 for -100 give 400.
    if ((kind != 6 && kind != 7) || (kind == 6 && sum < 0)) t.revenue += sum;
    switch (kind) {
      case 1:
        ++t.tickets;
        break;
      case 3:
      case 4:
        if (sum > 0) {
          ++t.receiptsCount;
          t.receiptsSum += sum;
        } else {
          ++t.receiptsBackCount;
          t.receiptsBackSum += std::fabs(sum);
        }
        break;
      case 5:
        ++t.returnsCount;
        t.returnsSum += dopSum;
        ++t.kind5And8Count;
        t.kind5And8Sum += dopSum;
        break;
      case 6:
        if (sum < 0) {
          ++t.kind6BackCount;
          t.kind6BackSum += std::fabs(sum);
          ++t.returnsCount;
          t.returnsSum += std::fabs(sum);
        }
        break;
      case 8:
        if (sum < 0) {
          ++t.returnsCount;
          t.returnsSum += std::fabs(sum);
          ++t.kind5And8Count;
          t.kind5And8Sum += std::fabs(sum);
        }
        break;
      case 10:
        t.baggageBackSum += dopSum;
        break;
      default:
        break;
    }
  }
  return t;
}

double ZPeriodCash(db::Database& db, int desk, int cashier, int period) {
  // Summed on the server (Z_PERIOD_CASH): the period grows with every sale, and a sale
  // writes this figure. A database made before that procedure sums the rows here.
  try {
    return db.scalar("SELECT RCASH FROM Z_PERIOD_CASH(?, ?, ?)", {cashier, desk, period})
        .toDouble();
  } catch (const db::Error& e) {
    // Only a db::Error of kind Other switches to the row-by-row sum; any other kind is rethrown to
    // the caller.
    if (e.kind() != db::ErrorKind::Other) throw;
    qWarning() << "cash of the period summed row by row:" << e.text();
  }
  double rest = 0;
  // Period 0 means the current period, and its starting rest comes along from ZPeriodOf.
  if (period == 0) {
    const ZPeriod z = ZPeriodOf(db, cashier, desk);
    period = z.period;
    rest = z.restSumma;
  } else {
    rest = db.scalar("SELECT REST_SUMMA FROM Z_OTCH WHERE Z_OTCH = ?", {period}).toDouble();
  }
  return ZPeriodSums(db, cashier, desk, TerminalFilter::Cash, period).revenue +
         ZInMoneySum(db, cashier, desk, period) + rest;
}

namespace {
// Looks the column up in the Firebird system table on every call, so a database without
// FLOAT_STATE makes the float functions report Unsupported, return false, or do nothing.
bool hasFloatState(db::Database& db) {
  return db.scalar(
               "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'Z_OTCH' "
               "AND RDB$FIELD_NAME = 'FLOAT_STATE'")
             .toInt() > 0;
}
}  // namespace

FloatState FloatStateOf(db::Database& db, int period) {
  if (!hasFloatState(db)) return FloatState::Unsupported;
  const QString s =
      db.scalar("SELECT FLOAT_STATE FROM Z_OTCH WHERE Z_OTCH = ?", {period}).toString().trimmed();
  // The value is trimmed before comparing; anything other than "T" or "P", NULL included, reads as
  // None.
  if (s == QLatin1String("T")) return FloatState::PutIn;
  if (s == QLatin1String("P")) return FloatState::Pending;
  return FloatState::None;
}

// Any open transaction is committed first, and the update then runs in its own transaction. The
// result is true only when exactly one row went from NULL to pending, so a second call on the same
// period returns false.
bool MarkFloatPending(db::Database& db, int period) {
  if (!hasFloatState(db)) return false;
  if (db.inTransaction()) db.commit();
  db::Database::Transaction t(db);
  const int rows = db.exec(
      "UPDATE Z_OTCH SET FLOAT_STATE = 'P' WHERE Z_OTCH = ? AND FLOAT_STATE IS NULL", {period});
  t.commit();
  return rows == 1;
}

void SetFloatState(db::Database& db, int period, FloatState state) {
  if (!hasFloatState(db)) return;
  // None writes NULL, so the state can be set again afterwards, including by MarkFloatPending.
  QVariant value = db::nullString();
  if (state == FloatState::PutIn) value = QStringLiteral("T");
  if (state == FloatState::Pending) value = QStringLiteral("P");
  db.exec("UPDATE Z_OTCH SET FLOAT_STATE = ? WHERE Z_OTCH = ?", {value, period});
}

}  // namespace money
