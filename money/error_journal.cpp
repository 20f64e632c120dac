/*
 * Reads REPORT_ER rows through one shared SELECT, to which each public function appends its own
 * condition and parameters. read turns each result row into an ErrorJournalRow, trimming the text
 * columns and putting the joined ticket's RECONCILE mark into words.
 */
#include "money/error_journal.h"

#include "money/reconcile.h"

namespace money {

namespace {

// Ends with WHERE, so every caller must supply a condition. The LEFT JOINs keep rows whose cashier
// or ticket is gone; such rows have no name or mark.
const QString kSelect = QStringLiteral(
    "SELECT E.REPORT_ER, E.DAT, E.CASHIER, C.NAME AS CASHIER_NAME, E.CHECKOUT, E.CHECK_INF, "
    "E.INF, E.TICKET, E.KOD, T.RECONCILE "
    "FROM REPORT_ER E LEFT JOIN CASHIER C ON C.CASHIER = E.CASHIER "
    "LEFT JOIN TICKET T ON T.TICKET = E.TICKET WHERE ");

std::vector<ErrorJournalRow> read(db::Database& db, const QString& where,
                                  const db::Params& params) {
  std::vector<ErrorJournalRow> out;
  for (const db::Row& r :
       db.query(kSelect + where + QStringLiteral(" ORDER BY E.DAT, E.REPORT_ER"), params)) {
    ErrorJournalRow e;
    e.key = r.toInt("REPORT_ER");
    e.dat = r.toDateTime("DAT");
    e.cashier = r.toInt("CASHIER");
    e.cashierName = r.toString("CASHIER_NAME").trimmed();
    e.desk = r.toInt("CHECKOUT");
    e.checkInf = r.toInt("CHECK_INF");
    e.inf = r.toString("INF").trimmed();
    e.ticket = r.toInt("TICKET");
    e.kind = r.toInt("KOD");
    e.reconcile = ReconcileMarkText(r.toString("RECONCILE").trimmed());
    out.push_back(e);
  }
  return out;
}

}  // namespace

// The three known marks get fixed texts. Any other non-empty mark is shown as it is, and an empty
// one gives a null QString.
QString ReconcileMarkText(const QString& mark) {
  if (mark == kMarkSale) return QStringLiteral("Чек продажи не подтвержден");
  if (mark == kMarkRefund) return QStringLiteral("Чек возврата не подтвержден");
  if (mark == kMarkNotPrinted) return QStringLiteral("Чек не печатался, место оставлено");
  return mark.isEmpty() ? QString() : mark;
}

std::vector<ErrorJournalRow> ErrorJournalOfTicket(db::Database& db, int ticket) {
  return read(db, QStringLiteral("E.KOD = 1 AND E.TICKET = ?"), {ticket});
}

std::vector<ErrorJournalRow> ErrorJournal(db::Database& db, const ErrorJournalFilter& f) {
  // BETWEEN makes both ends inclusive; cashier and desk add a condition only when positive.
  QString where = QStringLiteral("E.CUR_DAT BETWEEN ? AND ?");
  db::Params params{f.from, f.to};
  if (f.cashier > 0) {
    where += QStringLiteral(" AND E.CASHIER = ?");
    params << f.cashier;
  }
  if (f.desk > 0) {
    where += QStringLiteral(" AND E.CHECKOUT = ?");
    params << f.desk;
  }
  return read(db, where, params);
}

}  // namespace money
