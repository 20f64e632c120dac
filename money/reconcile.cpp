/*
 * Lists the tickets marked 'T', 'R' or 'V' and applies a reconciliation decision to one of them.
 * TicketsToReconcile reads the marked TICKET rows through fromRow, which also pulls each ticket's
 * REPORT_ER lines, and ReconcileText and ReconcileLine turn those records into the cashier's text.
 * RecordReconciliation runs in a transaction of its own, and every change it makes is guarded on
 * the mark the caller saw. A decision taken meanwhile by another desk therefore makes it throw
 * db::Error instead of deciding twice. MarkReconciled loads a ticket by its key and passes a
 * decision built from a bare receipt number.
 */
#include "money/reconcile.h"

#include <utility>

#include "base/money.h"
#include "money/journal.h"
#include "money/zperiod.h"

namespace money {

namespace {

// The log codes of the operations whose receipt is in doubt (REPORT_ER.KOD of the decision).
constexpr int kSaleCode = 1;
constexpr int kAnnulCode = 11;
constexpr int kReturnCode = 3;

// The clause is appended as given, and both callers here pass fixed literal text. The column list
// is exactly what fromRow reads.
QString selectTickets(const char* where) {
  return QStringLiteral(
             "SELECT TICKET, CRUISE_WORK, SEAT, ITOGO, DAT, CASHIER, CHECKOUT, CHECK_INF, "
             "RECONCILE FROM TICKET ") +
         QLatin1String(where);
}

// RECONCILE is trimmed before it is compared, so a padded 'R ' still counts as a refund. 'T'
// leaves both flags false, which makes the ticket a sale. Each ticket costs one more query for its
// journal lines, ordered by REPORT_ER key. A line reads "dd.MM.yyyy HH:mm:ss чек 42: text", and
// the "чек N: " part is dropped when CHECK_INF is 0 or below.
ReconcileTicket fromRow(db::Database& db, const db::Row& r) {
  ReconcileTicket t{r.toInt("TICKET"),
                    r.toInt("CRUISE_WORK"),
                    r.toInt("SEAT"),
                    r.toDouble("ITOGO"),
                    r.toDateTime("DAT"),
                    r.toInt("CASHIER"),
                    r.toInt("CHECKOUT"),
                    r.toString("RECONCILE").trimmed() == kMarkRefund,
                    r.toString("RECONCILE").trimmed() == kMarkReturnPending,
                    r.toInt("CHECK_INF"),
                    {}};
  for (const db::Row& e :
       db.query("SELECT DAT, CHECK_INF, INF FROM REPORT_ER WHERE TICKET = ? ORDER BY REPORT_ER",
                {t.ticket}))
    t.journal << QStringLiteral("%1 %2%3").arg(
        e.toDateTime("DAT").toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
        e.toInt("CHECK_INF") > 0 ? QStringLiteral("чек %1: ").arg(e.toInt("CHECK_INF")) : QString(),
        e.toString("INF").trimmed());
  return t;
}

// The kind and code of the booking a row without a receipt number was bought out of
// (BUYOUT_PREV "kind/code"); code 0 when it was no booking.
std::pair<int, int> boughtOutBooking(db::Database& db, int ticket) {
  // The query matches only a ticket that still has no receipt number, so a ticket already numbered
  // yields no booking.
  const QString prev =
      db.scalar("SELECT BUYOUT_PREV FROM TICKET WHERE TICKET = ? AND COALESCE(CHECK_INF, 0) = 0",
                {ticket})
          .toString()
          .trimmed();
  const QStringList parts = prev.split(QLatin1Char('/'));
  // "3/17" gives {3, 17}, while "3", "3/x", "0/5" or an empty value all give {0, 0}.
  if (parts.size() != 2) return {0, 0};
  bool kindOk = false, codeOk = false;
  const int kind = parts[0].toInt(&kindOk);
  const int code = parts[1].toInt(&codeOk);
  return kindOk && codeOk && kind > 0 && code > 0 ? std::make_pair(kind, code)
                                                  : std::make_pair(0, 0);
}

}  // namespace

// With desk 0 the CAST comparison is true and the CHECKOUT filter drops out, which is why desk is
// bound twice. Rows marked 'N' are already decided and are not listed.
std::vector<ReconcileTicket> TicketsToReconcile(db::Database& db, int desk) {
  std::vector<ReconcileTicket> out;
  for (const db::Row& r :
       db.query(selectTickets(
                    "WHERE (CAST(? AS INTEGER) = 0 OR CHECKOUT = ?) AND RECONCILE IN (?, ?, ?) "
                    "ORDER BY TICKET"),
                {desk, desk, kMarkSale, kMarkRefund, kMarkReturnPending}))
    out.push_back(fromRow(db, r));
  return out;
}

// Unlike ReconcileText, this line also shows the cashier and the desk. The two-argument arg fills
// %5 with the amount and %6 with the sale time.
QString ReconcileLine(const ReconcileTicket& t) {
  return QStringLiteral("%1 %2  ведомость %3  место %4  сумма %5  %6  кассир %7  касса %8")
      .arg(t.refund || t.pendingReturn ? QStringLiteral("Возврат билета") : QStringLiteral("Билет"))
      .arg(t.ticket)
      .arg(t.cruiseWork)
      .arg(t.seat)
      .arg(base::moneyText(t.itogo), t.sold.toString(QStringLiteral("dd.MM.yyyy HH:mm")))
      .arg(t.cashier)
      .arg(t.desk);
}

QStringList ReconcileText(const std::vector<ReconcileTicket>& tickets) {
  QStringList lines;
  // Without tickets there is no header either, so callers can test the result for emptiness.
  if (tickets.empty()) return lines;
  lines << QStringLiteral("Сверьте с журналом кассового аппарата билеты:");
  for (const ReconcileTicket& t : tickets)
    lines << QStringLiteral("%1 %2  ведомость %3  место %4  сумма %5  %6")
                 .arg(t.refund || t.pendingReturn ? QStringLiteral("Возврат билета")
                                                  : QStringLiteral("Билет"))
                 .arg(t.ticket)
                 .arg(t.cruiseWork)
                 .arg(t.seat)
                 .arg(base::moneyText(t.itogo),
                      t.sold.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
  return lines;
}

QString RecordReconciliation(db::Database& db, int user, int desk, const ReconcileTicket& t,
                             const ReconcileDecision& d) {
  // A registered decision without a number is refused before anything in the database is touched.
  if (d.registered && d.number <= 0) throw db::Error(QStringLiteral(" Не указан номер чека "));
  // pendingReturn is tested before refund, so it takes precedence if both flags were ever set.
  const QString mark = t.pendingReturn ? kMarkReturnPending : t.refund ? kMarkRefund : kMarkSale;
  const QString changed = QStringLiteral(" Билет %1 уже сверен или изменен ").arg(t.ticket);
  QString text;
  int kind = 0;
  // Whatever the caller had open is committed first, so that rolling back this decision cannot
  // undo the caller's work.
  if (db.inTransaction()) db.commit();
  db::Database::Transaction tr(db);
  if (t.pendingReturn) {
    kind = kReturnCode;
    // Clearing the mark under its old value is what claims the row: if the count is not 1, someone
    // else already decided.
    if (db.exec("UPDATE TICKET SET RECONCILE = NULL WHERE TICKET = ? AND RECONCILE = ?",
                {t.ticket, mark}) != 1)
      throw db::Error(changed);
    const int ret = db.scalar("SELECT RET_TICKET FROM TICKET WHERE TICKET = ?", {t.ticket}).toInt();
    if (d.registered) {
      // The number is written only while the return row is still at 0, so an existing receipt
      // number is never overwritten.
      if (db.exec("UPDATE RET_TICKET SET CHECK_INF = ? WHERE RET_TICKET = ? AND "
                  "COALESCE(CHECK_INF, 0) = 0",
                  {d.number, ret}) != 1)
        throw db::Error(changed);
      db.exec("UPDATE TICKET SET CHECK_INF_RET = ? WHERE TICKET = ?", {d.number, t.ticket});
      // The number goes to the return's own period, which is found through RET_TICKET.Z_OTCH.
      SetPeriodNumber(
          db, db.scalar("SELECT Z_OTCH FROM RET_TICKET WHERE RET_TICKET = ?", {ret}).toInt(),
          d.number, true);
      text = QStringLiteral("Сверка: возврат билета %1 чек %2").arg(t.ticket).arg(d.number);
    } else {
      // Not printed: the pending return is taken back and the ticket is live again.
      if (db.first("EXECUTE PROCEDURE DEL_RET_TICKET_PENDING (?, ?)", {ret, t.ticket})
              ->toInt("RRET") != 1)
        throw db::Error(changed);
      text = QStringLiteral("Сверка: возврат билета %1 не напечатан, билет продан").arg(t.ticket);
    }
  } else if (t.refund) {
    kind = kAnnulCode;
    // Taking the mark away first holds the row: a second decision finds nothing to decide.
    if (db.exec("UPDATE TICKET SET RECONCILE = NULL WHERE TICKET = ? AND RECONCILE = ?",
                {t.ticket, mark}) != 1)
      throw db::Error(changed);
    // The sale's amounts are read after the mark is cleared, so the refund record is built from
    // the row this decision now holds.
    const auto row = db.first(
        "SELECT PRICE, ST_TAKE, KOMISSION, PRICE_BAG, ITOGO, NDS, NDS_BAG, TERMINAL, CASHIER, "
        "CHECKOUT FROM TICKET WHERE TICKET = ?",
        {t.ticket});
    if (!row) throw db::Error(changed);
    if (d.registered) {
      // Recorded as the annulment records a registered refund, with the number found.
      const auto ret = db.first(
          "EXECUTE PROCEDURE INS_RET_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?)",
          {t.ticket, row->value("ITOGO"), QString(), row->value("PRICE"), row->value("ST_TAKE"),
           row->value("KOMISSION"), row->value("PRICE_BAG"), 0, row->value("CASHIER"),
           row->value("CHECKOUT"), d.number, row->value("NDS"), row->value("NDS_BAG")});
      const int retTicket = ret ? ret->toInt("RRET_TICKET") : 0;
      // A terminal receipt is copied to the refund only when the sale was paid by card.
      if (row->toInt("TERMINAL") > 0)
        db.exec("UPDATE RET_TICKET SET TERMINAL = ? WHERE RET_TICKET = ?",
                {row->toInt("TERMINAL"), retTicket});
      // The number found may be the last its period's register printed.
      SetPeriodNumber(
          db, db.scalar("SELECT Z_OTCH FROM RET_TICKET WHERE RET_TICKET = ?", {retTicket}).toInt(),
          d.number, true);
      text = QStringLiteral("Сверка: возврат билета %1 чек %2").arg(t.ticket).arg(d.number);
    } else {
      // Only the mark is removed here, so the ticket stays sold with its sale receipt.
      text = QStringLiteral("Сверка: возврат билета %1 не напечатан, билет продан").arg(t.ticket);
    }
  } else {
    kind = kSaleCode;
    if (d.registered) {
      // The number and the mark's removal happen in one update. It is also guarded on CHECK_INF
      // still being 0, so a sale that already has a number cannot get a second one.
      if (db.exec("UPDATE TICKET SET CHECK_INF = ?, RECONCILE = NULL WHERE TICKET = ? AND "
                  "RECONCILE = ? AND COALESCE(CHECK_INF, 0) = 0",
                  {d.number, t.ticket, mark}) != 1)
        throw db::Error(changed);
      SetPeriodNumber(db,
                      db.scalar("SELECT Z_OTCH FROM TICKET WHERE TICKET = ?", {t.ticket}).toInt(),
                      d.number, true);
      text = QStringLiteral("Сверка: билет %1 чек %2").arg(t.ticket).arg(d.number);
    } else if (const auto [prevKind, prevCode] = boughtOutBooking(db, t.ticket); prevCode > 0) {
      // A bought-out booking whose receipt did not print is the booking again, on its seat,
      // whatever the decision says of the seat: the passenger still holds the booking.
      if (db.exec("UPDATE TICKET SET PREV_TICKET = ?, PREV_TICKET_KOD = ?, BUYOUT_PREV = NULL, "
                  "BLK = NULL, RECONCILE = NULL WHERE TICKET = ? AND RECONCILE = ? AND "
                  "COALESCE(CHECK_INF, 0) = 0",
                  {prevKind, prevCode, t.ticket, mark}) != 1)
        throw db::Error(changed);
      text =
          QStringLiteral("Сверка: чек билета %1 не напечатан, бронь восстановлена").arg(t.ticket);
    } else if (d.removeTicket) {
      // The user said the seat goes free: only now is the row removed.
      if (db.exec("UPDATE TICKET SET RECONCILE = NULL WHERE TICKET = ? AND RECONCILE = ? AND "
                  "COALESCE(CHECK_INF, 0) = 0",
                  {t.ticket, mark}) != 1)
        throw db::Error(changed);
      // The mark is cleared first, under the guard, so the delete only runs for a row this
      // decision claimed.
      db.exec("DELETE FROM TICKET WHERE TICKET = ? AND COALESCE(CHECK_INF, 0) = 0", {t.ticket});
      text = QStringLiteral("Сверка: чек билета %1 не напечатан, билет удален").arg(t.ticket);
    } else {
      // 'N' takes the ticket off the list TicketsToReconcile builds while keeping it on its seat.
      if (db.exec("UPDATE TICKET SET RECONCILE = ? WHERE TICKET = ? AND RECONCILE = ? AND "
                  "COALESCE(CHECK_INF, 0) = 0",
                  {kMarkNotPrinted, t.ticket, mark}) != 1)
        throw db::Error(changed);
      text = QStringLiteral("Сверка: чек билета %1 не напечатан, место оставлено").arg(t.ticket);
    }
  }
  // The journal row is written inside the transaction, so the decision and its record commit
  // together. It carries the receipt number only for a registered decision.
  journal(db, user, desk, {d.registered ? d.number : 0, t.ticket, text, kind});
  tr.commit();
  return text;
}

// Only a ticket still marked 'T', 'R' or 'V' can be decided. The decision is journalled under the
// ticket's own cashier and desk. A checkInf of 0 or below means not printed, and because
// removeTicket is false, an unprinted sale is kept marked 'N'.
void MarkReconciled(db::Database& db, int ticket, int checkInf) {
  const auto row = db.first(selectTickets("WHERE TICKET = ? AND RECONCILE IN (?, ?, ?)"),
                            {ticket, kMarkSale, kMarkRefund, kMarkReturnPending});
  if (!row) throw db::Error(QStringLiteral(" Билет %1 не отмечен для сверки ").arg(ticket));
  const ReconcileTicket t = fromRow(db, *row);
  RecordReconciliation(db, t.cashier, t.desk, t, {checkInf > 0, checkInf, false});
}

}  // namespace money
