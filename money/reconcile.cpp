#include "money/reconcile.h"

#include "base/money.h"

namespace money {

std::vector<ReconcileTicket> TicketsToReconcile(db::Database& db, int desk) {
  std::vector<ReconcileTicket> out;
  for (const db::Row& r :
       db.query("SELECT TICKET, CRUISE_WORK, SEAT, ITOGO, DAT, CASHIER FROM TICKET "
                "WHERE (CHECKOUT = ?) AND (RECONCILE = 'T') ORDER BY TICKET",
                {desk}))
    out.push_back({r.toInt("TICKET"), r.toInt("CRUISE_WORK"), r.toInt("SEAT"), r.toDouble("ITOGO"),
                   r.toDateTime("DAT"), r.toInt("CASHIER")});
  return out;
}

QStringList ReconcileText(const std::vector<ReconcileTicket>& tickets) {
  QStringList lines;
  if (tickets.empty()) return lines;
  lines << QStringLiteral("Сверьте с журналом кассового аппарата билеты:");
  for (const ReconcileTicket& t : tickets)
    lines << QStringLiteral("Билет %1  ведомость %2  место %3  сумма %4  %5")
                 .arg(t.ticket)
                 .arg(t.cruiseWork)
                 .arg(t.seat)
                 .arg(base::moneyText(t.itogo),
                      t.sold.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
  return lines;
}

void MarkReconciled(db::Database& db, int ticket, int checkInf) {
  db::Database::Transaction t(db);
  if (checkInf > 0)
    db.exec("UPDATE TICKET SET CHECK_INF = ?, RECONCILE = NULL WHERE TICKET = ?",
            {checkInf, ticket});
  else
    db.exec("UPDATE TICKET SET RECONCILE = NULL WHERE TICKET = ?", {ticket});
  t.commit();
}

}  // namespace money
