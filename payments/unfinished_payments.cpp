/*
 * Finds this desk's rows that were written but never got the register's answer, marks each one for
 * reconciliation and returns one line of text per marked row. Baggage places and cash moves are
 * read and marked in the station database. Carriers' fees are read and marked in the report
 * database, and their journal lines go to the station database. Each row is marked in a step of
 * its own, so a row that changed in between is skipped rather than overwritten. AfterLogin runs
 * the marking and shows its lines or its error to the cashier.
 */
#include "payments/unfinished_payments.h"

#include "base/messages.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "money/journal.h"
#include "payments/carrier_limit.h"

namespace payments {

namespace {

// One row to mark: its key, bound as the update's only parameter, and the text that is journalled
// and shown for it.
struct Unfinished {
  int key = 0;
  QString line;
};

// Marks each row with the update that must change exactly it, so a row a reconciliation or
// another step decided meanwhile is left as it now is; the journal row goes with the mark.
QStringList markEach(db::Database& db, int cashier, int desk, const QString& update,
                     const std::vector<Unfinished>& rows, db::Database* journalDb = nullptr) {
  QStringList lines;
  for (const Unfinished& u : rows) {
    // Each row gets its own transaction, so the rows committed before a skipped row or a thrown
    // error stay marked.
    db::Database::Transaction t(db);
    // The update repeats the still-undecided conditions, so it changes 0 rows when the row was
    // decided after the select; such a row is left without commit, journal line or returned line.
    if (db.exec(update, {u.key}) != 1) continue;
    // With no separate journal database, the journal line is written inside the mark's
    // transaction, so mark and line commit together.
    if (journalDb == nullptr) money::journal(db, cashier, desk, {0, 0, u.line, 0});
    t.commit();
    // For the report database, the mark commits first and the journal line then goes to the
    // station database, outside the report transaction.
    if (journalDb != nullptr) money::journalRetried(*journalDb, cashier, desk, {0, 0, u.line, 0});
    lines << u.line;
  }
  return lines;
}

}  // namespace

QStringList MarkUnfinishedPayments(desk::TDmSt& dm) {
  QStringList lines;
  // An empty list comes back when the CHECK_INF setting is off or no desk is current (CurCheckOut
  // 0).
  if (!dm.QSetting.flag(QStringLiteral("CHECK_INF")) || dm.CurCheckOut == 0) return lines;
  db::Database& db = dm.DbStation;
  const int desk = dm.CurCheckOut;
  const int cashier = dm.CurCashier;

  std::vector<Unfinished> extras;
  // Only baggage rows with KOD 1 and a cashier set are taken, in key order, so the lines follow
  // the TICKET_DOP keys.
  for (const db::Row& r :
       db.query("SELECT TICKET_DOP, TICKET, KOL, SUMMA FROM TICKET_DOP WHERE (CHECKOUT = ?) AND "
                "(KOD = 1) AND (CHECK_INF = 0) AND (RECONCILE IS NULL) AND (CASHIER IS NOT NULL) "
                "ORDER BY TICKET_DOP",
                {desk}))
    extras.push_back({r.toInt("TICKET_DOP"),
                      QStringLiteral("Сверить багаж %1 билета %2 (мест %3) на сумму %4: "
                                     "ответ регистратора не записан")
                          .arg(r.toInt("TICKET_DOP"))
                          .arg(r.toInt("TICKET"))
                          .arg(r.toInt("KOL"))
                          .arg(base::kopecksText(base::moneyKopecks(r.toDouble("SUMMA"))))});
  lines << markEach(db, cashier, desk,
                    "UPDATE TICKET_DOP SET RECONCILE = 'T' WHERE (TICKET_DOP = ?) AND "
                    "(CHECK_INF = 0) AND (RECONCILE IS NULL)",
                    extras);

  std::vector<Unfinished> moves;
  // Here the two-argument arg fills %1 with the trimmed INF text and %2 with the amount, and the
  // following arg fills %3 with the record key.
  for (const db::Row& r :
       db.query("SELECT IN_MONEY, SUMMA, INF FROM IN_MONEY WHERE (CHECKOUT = ?) AND "
                "(CHECK_INF = 0) AND (RECONCILE IS NULL) ORDER BY IN_MONEY",
                {desk}))
    moves.push_back({r.toInt("IN_MONEY"),
                     QStringLiteral("Сверить %1 на сумму %2 (запись %3): ответ регистратора "
                                    "не записан")
                         .arg(r.toString("INF").trimmed(),
                              base::kopecksText(base::moneyKopecks(r.toDouble("SUMMA"))))
                         .arg(r.toInt("IN_MONEY"))});
  lines << markEach(db, cashier, desk,
                    "UPDATE IN_MONEY SET RECONCILE = 'T' WHERE (IN_MONEY = ?) AND "
                    "(CHECK_INF = 0) AND (RECONCILE IS NULL)",
                    moves);

  // The report database is used only when KOD_REPORT is non-zero. wasOpen keeps a connection that
  // was open before still open, and a connection opened here is closed on both the normal path and
  // the error path.
  const int station = dm.QSetting.toInt(QStringLiteral("KOD_REPORT"));
  const bool wasOpen = dm.DbReport.isOpen();
  if (station != 0 && dm.OpenReportBase()) {
    try {
      std::vector<Unfinished> fees;
      // The first arg fills %1 with the carrier, then the two-argument arg fills %2 with the
      // amount and %3 with the operation date as dd.MM.yyyy.
      for (const db::Row& r : dm.DbReport.query(
               "SELECT DAY_DUES, CARRIER, SUMMA, DAT_OPER FROM DAY_DUES WHERE (STATION = ?) AND "
               "(CHECKOUT = ?) AND (STATE = ?) ORDER BY DAY_DUES",
               {station, desk, kFeePending}))
        fees.push_back({r.toInt("DAY_DUES"),
                        QStringLiteral("Сверить сбор перевозчика %1 на сумму %2 от %3: ответ "
                                       "регистратора не записан")
                            .arg(r.toInt("CARRIER"))
                            .arg(base::kopecksText(base::moneyKopecks(r.toDouble("SUMMA"))),
                                 r.toDate("DAT_OPER").toString(QStringLiteral("dd.MM.yyyy")))});
      // Only fees still in state 'P' become 'U'; passing the station database sends each journal
      // line there after the report commit.
      lines << markEach(dm.DbReport, cashier, desk,
                        "UPDATE DAY_DUES SET STATE = 'U' WHERE (DAY_DUES = ?) AND (STATE = 'P')",
                        fees, &db);
    } catch (const db::Error&) {
      if (!wasOpen) dm.CloseReportBase();
      throw;
    }
    if (!wasOpen) dm.CloseReportBase();
  }
  return lines;
}

void AfterLogin(desk::TDmSt& dm) {
  try {
    const QStringList lines = MarkUnfinishedPayments(dm);
    // All lines reach the cashier as one message, one row per line.
    if (!lines.isEmpty()) base::messages().showMessage(lines.join('\n'));
  } catch (const db::Error& e) {
    // A transaction still open on the station database is rolled back before the error text is
    // shown instead of thrown.
    if (dm.DbStation.inTransaction()) dm.DbStation.rollback();
    base::messages().showMessage(e.text());
  }
}

}  // namespace payments
