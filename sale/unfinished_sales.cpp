#include "sale/unfinished_sales.h"

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/money_log.h"
#include "money/zperiod.h"
#include "sale/ticket_issue.h"
#include "trips/seats.h"

namespace sale {

namespace {

// Logs further back than this are not searched: a desk is not left unfinished for weeks.
constexpr int kLogDays = 7;
// The daily log's code of a sale, also REPORT_ER.KOD of its journalled receipt number.
constexpr int kSaleLogCode = 1;

struct Unfinished {
  int ticket = 0;
  int cruiseWork = 0;
  int seat = 0;
  double itogo = 0;
  QDate day;
  int journalled = 0;  // a receipt number REPORT_ER holds for it
};

// The desk's money lines of the days from..to, oldest first.
std::vector<desk::MoneyLogLine> moneyLines(desk::TDmSt& dm, int desk, QDate from, const QDate& to) {
  std::vector<desk::MoneyLogLine> out;
  if (from.daysTo(to) > kLogDays) from = to.addDays(-kLogDays);
  for (QDate d = from; d <= to; d = d.addDays(1)) {
    for (desk::MoneyLogLine& l : desk::readMoneyLog(dm.logFileName(desk, d)))
      out.push_back(std::move(l));
  }
  return out;
}

// The sale's own line names its ticket (">Билет:<key>") and ends in the sale's code.
bool isLineOf(const desk::MoneyLogLine& l, const Unfinished& t) {
  return l.key == t.ticket && l.code == kSaleLogCode;
}

void journal(db::Database& db, desk::TDmSt& dm, int ticket, int checkInf, const QString& text) {
  db.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT,CHECK_INF,TICKET,INF) VALUES(?,?,?,?,?)",
          {dm.CurCashier, dm.CurCheckOut, checkInf > 0 ? QVariant(checkInf) : db::nullInt(), ticket,
           text});
}

void recount(db::Database& db, int cruiseWork) {
  // Another desk counting the same instance at the same moment is waited for or tried again;
  // the next sale on the instance counts again anyway.
  trips::RecountSeatsRetried(db, cruiseWork);
}

void registerTicket(desk::TDmSt& dm, const Unfinished& t, int number, SettledSales& out) {
  db::Database& db = dm.DbStation;
  db::Database::Transaction tr(db);
  // The number belongs to exactly this ticket while it still waits for one; a ticket that
  // changed meanwhile (gone, numbered by someone else) is not settled here but kept, marked,
  // with the number journalled.
  if (db.exec("UPDATE TICKET SET CHECK_INF = ? WHERE TICKET = ? AND CHECK_INF = 0",
              {number, t.ticket}) != 1) {
    db.exec("UPDATE TICKET SET RECONCILE = 'T' WHERE TICKET = ?", {t.ticket});
    journal(db, dm, t.ticket, number,
            QStringLiteral("Чек %1 не записан в билет %2 после сбоя").arg(number).arg(t.ticket));
    tr.commit();
    out.marked.push_back(t.ticket);
    return;
  }
  int period = db.scalar("SELECT Z_OTCH FROM TICKET WHERE TICKET = ?", {t.ticket}).toInt();
  if (period <= 0) period = money::ZPeriodOf(db, dm.CurCashier, dm.CurCheckOut).period;
  if (period > 0)
    db.exec(
        "UPDATE Z_OTCH SET CHECK_INF = ? WHERE Z_OTCH = ? AND "
        "(CHECK_INF IS NULL OR CHECK_INF < ?)",
        {number, period, number});
  journal(db, dm, t.ticket, number,
          QStringLiteral("Чек %1 записан в билет %2 после сбоя").arg(number).arg(t.ticket));
  tr.commit();
  recount(db, t.cruiseWork);
  out.registered.push_back(t.ticket);
}

void removeTicket(desk::TDmSt& dm, const Unfinished& t, SettledSales& out) {
  db::Database& db = dm.DbStation;
  db::Database::Transaction tr(db);
  journal(db, dm, t.ticket, 0, QStringLiteral("Удалить билет ") + QString::number(t.ticket));
  db.exec(
      "DELETE FROM TICKET WHERE (TICKET = ?) AND (CHECK_INF = 0) AND "
      "((RECONCILE IS NULL) OR (RECONCILE <> 'T'))",
      {t.ticket});
  tr.commit();
  recount(db, t.cruiseWork);
  out.removed.push_back(t.ticket);
}

void markTicket(desk::TDmSt& dm, const Unfinished& t, SettledSales& out) {
  db::Database& db = dm.DbStation;
  db::Database::Transaction tr(db);
  db.exec("UPDATE TICKET SET RECONCILE = 'T' WHERE TICKET = ?", {t.ticket});
  journal(db, dm, t.ticket, 0, QStringLiteral("Сверить билет ") + QString::number(t.ticket));
  tr.commit();
  out.marked.push_back(t.ticket);
}

}  // namespace

SettledSales SettleUnfinishedSales(desk::TDmSt& dm) {
  SettledSales out;
  db::Database& db = dm.DbStation;
  const int desk = dm.CurCheckOut;
  if (desk == 0 || !dm.QSetting.flag(QStringLiteral("CHECK_INF"))) return out;

  // Sales of this desk waiting for their receipt number; bookings, holds, group placeholders
  // and tickets already marked (or decided at reconciliation) are no sale in progress.
  std::vector<Unfinished> open;
  for (const db::Row& r :
       db.query("SELECT T.TICKET, T.CRUISE_WORK, T.SEAT, T.ITOGO, T.DAT, "
                "(SELECT MAX(E.CHECK_INF) FROM REPORT_ER E WHERE (E.TICKET = T.TICKET) AND "
                "(E.KOD = ?)) AS JOURNALLED "
                "FROM TICKET T WHERE (T.CHECKOUT = ?) AND (T.CHECK_INF = 0) "
                "AND (T.RECONCILE IS NULL) "
                "AND ((T.RET_TICKET IS NULL) OR (T.RET_TICKET = 0)) "
                "AND ((T.PREV_TICKET_KOD IS NULL) OR (T.PREV_TICKET_KOD = 0)) "
                "AND ((T.BAGGAGE IS NULL) OR (T.BAGGAGE <> -1)) "
                "AND ((T.BLK IS NULL) OR (T.BLK = 'F')) AND (T.SEAT > -500) "
                "ORDER BY T.TICKET",
                {kSaleLogCode, desk}))
    open.push_back({r.toInt("TICKET"), r.toInt("CRUISE_WORK"), r.toInt("SEAT"), r.toDouble("ITOGO"),
                    r.toDateTime("DAT").date(), r.toInt("JOURNALLED")});
  if (open.empty()) return out;

  // The register confirmed these and only the write of the number failed.
  std::vector<Unfinished> rest;
  for (const Unfinished& t : open) {
    if (t.journalled > 0)
      registerTicket(dm, t, t.journalled, out);
    else
      rest.push_back(t);
  }
  if (rest.empty()) return out;

  // A desk sells one ticket at a time: only a single unfinished sale can be the last thing
  // the register printed. A free ticket on the automation driver is a text document, whose
  // numbers the log does not hold.
  const Unfinished& t = rest.front();
  bool decided = false;
  if (rest.size() == 1 && (t.itogo > 0 || dm.Fp.usesService())) {
    const QDate from = t.day.isValid() ? t.day : QDate::currentDate();
    const std::vector<desk::MoneyLogLine> lines = moneyLines(dm, desk, from, QDate::currentDate());
    const fiscal::DocInfo reg = dm.Fp.FpDocInfo();
    if (reg.ok && !lines.empty() && lines.back().lastCheckNo >= 0) {
      const desk::MoneyLogLine& last = lines.back();
      const int n0 = last.lastCheckNo;
      // Only the ticket's own line, the last money line of the desk, decides. No line at
      // all is no proof that nothing printed (the line may be lost, the log unreadable):
      // such a ticket waits for the cashier.
      if (isLineOf(last, t)) {
        if (reg.lastNumber == n0) {
          removeTicket(dm, t, out);
          decided = true;
        } else if (reg.lastNumber == n0 + 1) {
          registerTicket(dm, t, n0 + 1, out);
          decided = true;
        }
      }
    }
  }
  if (!decided)
    for (const Unfinished& u : rest) markTicket(dm, u, out);
  return out;
}

void AfterLogin(desk::TDmSt& dm) {
  try {
    SettleUnfinishedSales(dm);
    const QStringList lines = ReconcileText(TicketsToReconcile(dm.DbStation, dm.CurCheckOut));
    if (!lines.isEmpty()) base::messages().showMessage(lines.join('\n'));
  } catch (const db::Error& e) {
    if (dm.DbStation.inTransaction()) dm.DbStation.rollback();
    base::messages().showMessage(e.text());
  }
}

}  // namespace sale
