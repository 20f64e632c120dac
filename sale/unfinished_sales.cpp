#include "sale/unfinished_sales.h"

#include <algorithm>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/money_log.h"
#include "money/journal.h"
#include "money/zperiod.h"
#include "sale/ticket_issue.h"
#include "trips/seats.h"

namespace sale {

namespace {

// Logs further back than this are not searched: a desk is not left unfinished for weeks.
constexpr int kLogDays = 7;
// The daily log's code of a sale, also REPORT_ER.KOD of its journalled receipt number.
constexpr int kSaleLogCode = 1;
// The daily log's code of a buy-out of a booking.
constexpr int kBuyOutLogCode = 10;

struct Unfinished {
  int ticket = 0;
  int cruiseWork = 0;
  int seat = 0;
  double itogo = 0;
  QDate day;
  int journalled = 0;  // a receipt number REPORT_ER holds for it
  // A copy of a ticket sold while linked to another station: that station's code and its
  // key of the ticket, which is decided together with the copy.
  int remoteStation = 0;
  int remoteTicket = 0;
  bool remote() const { return remoteStation > 0; }
};

// The other station's database, for the ticket a copy names; nullptr when it cannot be
// reached (the allow-list refuses it, no location is known, it does not open).
db::Database* remoteBase(desk::TDmSt& dm, const Unfinished& t) {
  const QString location = dm.GetStationIp(desk::StationKodText(t.remoteStation));
  if (location.isEmpty() || !dm.ConnectRemoteBase(location)) return nullptr;
  return &dm.DBRemote;
}

// The other station's row of a copy, as this desk wrote it: no cashier, no desk, our code.
const QString kRemoteRow = QStringLiteral(
    "(TICKET = ?) AND (STATION = ?) AND (COALESCE(CASHIER, 0) = 0) AND "
    "(COALESCE(CHECKOUT, 0) = 0)");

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

// Whether the desk's log of the ticket's days has a sale line naming it.
bool namedInLog(desk::TDmSt& dm, int desk, const Unfinished& t) {
  const QDate from = t.day.isValid() ? t.day : QDate::currentDate();
  for (const desk::MoneyLogLine& l : moneyLines(dm, desk, from, QDate::currentDate()))
    if (isLineOf(l, t)) return true;
  return false;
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

void markTicket(desk::TDmSt& dm, const Unfinished& t, SettledSales& out);

void registerTicket(desk::TDmSt& dm, const Unfinished& t, int number, SettledSales& out) {
  db::Database& db = dm.DbStation;
  if (t.remote()) {
    // The other station's row first: while it cannot be written the copy waits, marked.
    db::Database* remote = remoteBase(dm, t);
    if (!remote || remote->exec("UPDATE TICKET SET CHECK_INF = ? WHERE " + kRemoteRow +
                                    " AND (CHECK_INF = 0 OR CHECK_INF = ?)",
                                {number, t.remoteTicket, dm.ReportCode, number}) != 1) {
      money::journalRetried(db, dm.CurCashier, dm.CurCheckOut,
                            {number, t.ticket,
                             QStringLiteral("Чек %1 билета %2 не записан на станции %3")
                                 .arg(number)
                                 .arg(t.ticket)
                                 .arg(t.remoteStation),
                             kSaleLogCode});
      markTicket(dm, t, out);
      return;
    }
  }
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
  money::SetPeriodNumber(db, money::TicketPeriod(db, t.ticket, dm.CurCashier, dm.CurCheckOut),
                         number, true);
  journal(db, dm, t.ticket, number,
          QStringLiteral("Чек %1 записан в билет %2 после сбоя").arg(number).arg(t.ticket));
  tr.commit();
  if (t.cruiseWork > 0) recount(db, t.cruiseWork);
  out.registered.push_back(t.ticket);
}

void removeTicket(desk::TDmSt& dm, const Unfinished& t, SettledSales& out) {
  db::Database& db = dm.DbStation;
  if (t.remote()) {
    // Nothing printed: the other station's row goes first, then the copy. A row that
    // cannot be reached (or holds a number after all) keeps its copy, marked.
    db::Database* remote = remoteBase(dm, t);
    if (!remote) {
      markTicket(dm, t, out);
      return;
    }
    remote->exec(
        "DELETE FROM TICKET WHERE " + kRemoteRow + " AND (CHECK_INF = 0) AND (RECONCILE IS NULL)",
        {t.remoteTicket, dm.ReportCode});
    if (remote->first("SELECT TICKET FROM TICKET WHERE " + kRemoteRow,
                      {t.remoteTicket, dm.ReportCode})) {
      markTicket(dm, t, out);
      return;
    }
  }
  db::Database::Transaction tr(db);
  journal(db, dm, t.ticket, 0, QStringLiteral("Удалить билет ") + QString::number(t.ticket));
  db.exec(
      "DELETE FROM TICKET WHERE (TICKET = ?) AND (CHECK_INF = 0) AND "
      "((RECONCILE IS NULL) OR (RECONCILE <> 'T'))",
      {t.ticket});
  tr.commit();
  if (t.cruiseWork > 0) recount(db, t.cruiseWork);
  out.removed.push_back(t.ticket);
}

void markTicket(desk::TDmSt& dm, const Unfinished& t, SettledSales& out) {
  db::Database& db = dm.DbStation;
  db::Database::Transaction tr(db);
  db.exec("UPDATE TICKET SET RECONCILE = 'T' WHERE TICKET = ?", {t.ticket});
  journal(db, dm, t.ticket, 0, QStringLiteral("Сверить билет ") + QString::number(t.ticket));
  tr.commit();
  if (t.remote()) {
    // The other station's row is marked too when it can be reached, so that nobody there
    // takes it for an unfinished sale either.
    if (db::Database* remote = remoteBase(dm, t)) {
      try {
        remote->exec(
            "UPDATE TICKET SET RECONCILE = 'T' WHERE " + kRemoteRow + " AND (CHECK_INF = 0)",
            {t.remoteTicket, dm.ReportCode});
      } catch (const db::Error& e) {
        dm.WriteLog(QStringLiteral("Билет %1 станции %2 не отмечен: ")
                            .arg(t.remoteTicket)
                            .arg(t.remoteStation) +
                        e.text(),
                    dm.CurCheckOut);
      }
    }
  }
  out.marked.push_back(t.ticket);
}

// Bookings the desk claimed for buy-out and never let go (see the header).
void settleClaimedBookings(desk::TDmSt& dm, int desk, SettledSales& out) {
  db::Database& db = dm.DbStation;
  const db::Rows claimed = db.query(
      "SELECT TICKET, CRUISE_WORK, PREV_TICKET, PREV_TICKET_KOD FROM TICKET WHERE "
      "(CLAIM_CHECKOUT = ?) AND (BLK = 'B') AND (COALESCE(CHECK_INF, 0) = 0) ORDER BY TICKET",
      {desk});
  if (claimed.empty()) return;
  const QDate today = QDate::currentDate();
  const std::vector<desk::MoneyLogLine> lines =
      moneyLines(dm, desk, today.addDays(-kLogDays), today);
  for (const db::Row& r : claimed) {
    const int ticket = r.toInt("TICKET");
    // The buy-out's line is written before its receipt is sent; as the desk's last money line,
    // with the register still at the number it read before, it proves that nothing printed.
    bool notPrinted = false;
    if (!lines.empty() && lines.back().key == ticket && lines.back().code == kBuyOutLogCode &&
        lines.back().lastCheckNo >= 0) {
      const fiscal::DocInfo reg = dm.Fp.FpDocInfo();
      notPrinted = reg.ok && reg.lastNumber == lines.back().lastCheckNo;
    }
    const QString still = QStringLiteral(
        " WHERE (TICKET = ?) AND (BLK = 'B') AND (CLAIM_CHECKOUT = ?) AND "
        "(COALESCE(CHECK_INF, 0) = 0)");
    db::Database::Transaction tr(db);
    if (notPrinted) {
      if (db.exec("UPDATE TICKET SET BLK = NULL, CLAIM_CHECKOUT = NULL" + still, {ticket, desk}) ==
          1) {
        journal(db, dm, ticket, 0, QStringLiteral("Вернуть бронь ") + QString::number(ticket));
        out.restored.push_back(ticket);
      }
    } else if (db.exec("UPDATE TICKET SET BLK = NULL, CLAIM_CHECKOUT = NULL, BUYOUT_PREV = ?, "
                       "PREV_TICKET = 0, PREV_TICKET_KOD = 0, CASHIER = ?, CHECKOUT = ?, "
                       "Z_OTCH = (SELECT RZ_OTCH FROM RET_Z_OTCH(?, ?)), CHECK_INF = 0, "
                       "RECONCILE = 'T'" +
                           still,
                       {QString::number(r.toInt("PREV_TICKET")) + QLatin1Char('/') +
                            QString::number(r.toInt("PREV_TICKET_KOD")),
                        dm.CurCashier, desk, dm.CurCashier, desk, ticket, desk}) == 1) {
      journal(db, dm, ticket, 0, QStringLiteral("Сверить билет ") + QString::number(ticket));
      out.marked.push_back(ticket);
    }
    tr.commit();
  }
}

}  // namespace

SettledSales SettleUnfinishedSales(desk::TDmSt& dm, int cruiseWork) {
  SettledSales out;
  db::Database& db = dm.DbStation;
  const int desk = dm.CurCheckOut;
  // Only at home: linked, the station connection is another station's, whose rows are not
  // this desk's to decide.
  if (desk == 0 || dm.LinkedToRemote() || !dm.QSetting.flag(QStringLiteral("CHECK_INF")))
    return out;
  if (cruiseWork == 0) settleClaimedBookings(dm, desk, out);

  // Sales of this desk waiting for their receipt number; bookings, holds, group placeholders
  // and tickets already marked (or decided at reconciliation) are no sale in progress. A row
  // without a cashier, or with another station's code, was written by a desk of another station
  // working here: it is never this desk's, whatever its desk number says. Copies of tickets this
  // desk sold while linked to another station are settled with that station's row.
  const QString common = QStringLiteral(
      "SELECT T.TICKET, T.CRUISE_WORK, T.SEAT, T.SEAT_R, T.ITOGO, T.DAT, T.STATION, T.TICKET_ST, "
      "(SELECT MAX(E.CHECK_INF) FROM REPORT_ER E WHERE (E.TICKET = T.TICKET) AND "
      "(E.KOD = ?)) AS JOURNALLED "
      "FROM TICKET T WHERE (T.CHECKOUT = ?) AND (T.CHECK_INF = 0) AND (T.CASHIER <> 0) "
      "AND (T.RECONCILE IS NULL) "
      "AND ((T.RET_TICKET IS NULL) OR (T.RET_TICKET = 0)) "
      "AND ((T.PREV_TICKET_KOD IS NULL) OR (T.PREV_TICKET_KOD = 0)) "
      "AND ((T.BAGGAGE IS NULL) OR (T.BAGGAGE <> -1)) "
      "AND ((T.BLK IS NULL) OR (T.BLK = 'F')) ");
  const QString own = QStringLiteral(
      "AND ((T.STATION IS NULL) OR (T.STATION = 0)) AND (T.SEAT > -500) "
      "AND ((? = 0) OR (T.CRUISE_WORK = ?)) ");
  const QString copies = QStringLiteral(
      "AND (T.STATION > 0) AND (T.TICKET_ST > 0) AND (T.CRUISE_WORK IS NULL) AND (? = 0) ");
  std::vector<Unfinished> open;
  auto read = [&](const db::Rows& rows) {
    for (const db::Row& r : rows) {
      const bool copy = r.toInt("TICKET_ST") > 0 && r.toInt("STATION") > 0;
      open.push_back({r.toInt("TICKET"), r.toInt("CRUISE_WORK"),
                      copy ? r.toInt("SEAT_R") : r.toInt("SEAT"), r.toDouble("ITOGO"),
                      r.toDateTime("DAT").date(), r.toInt("JOURNALLED"),
                      copy ? r.toInt("STATION") : 0, copy ? r.toInt("TICKET_ST") : 0});
    }
  };
  read(db.query(common + own, {kSaleLogCode, desk, cruiseWork, cruiseWork}));
  read(db.query(common + copies, {kSaleLogCode, desk, cruiseWork}));
  std::sort(open.begin(), open.end(),
            [](const Unfinished& a, const Unfinished& b) { return a.ticket < b.ticket; });
  if (open.empty()) return out;

  // The register confirmed these and only the write of the number failed.
  std::vector<Unfinished> rest;
  for (const Unfinished& t : open) {
    if (t.journalled > 0)
      registerTicket(dm, t, t.journalled, out);
    else
      rest.push_back(t);
  }
  // The clean-up while selling decides only tickets the desk's own log names; the rest
  // wait for the next login, where they are marked for the cashier.
  if (cruiseWork > 0)
    rest.erase(std::remove_if(rest.begin(), rest.end(),
                              [&](const Unfinished& u) { return !namedInLog(dm, desk, u); }),
               rest.end());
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

QString RecordReconciliation(desk::TDmSt& dm, const money::ReconcileTicket& t,
                             const money::ReconcileDecision& d) {
  const auto copy = t.refund || t.pendingReturn
                        ? std::nullopt
                        : dm.DbStation.first(
                              "SELECT STATION, TICKET_ST FROM TICKET WHERE (TICKET = ?) AND "
                              "(CRUISE_WORK IS NULL) AND (TICKET_ST > 0) AND (STATION > 0) AND "
                              "(STATION <> ?)",
                              {t.ticket, dm.ReportCode});
  if (copy) {
    Unfinished u;
    u.ticket = t.ticket;
    u.remoteStation = copy->toInt("STATION");
    u.remoteTicket = copy->toInt("TICKET_ST");
    db::Database* remote = remoteBase(dm, u);
    if (!remote) throw db::Error(QStringLiteral("Не могу подключиться к станции продажи билета "));
    const QVariantList row{u.remoteTicket, dm.ReportCode};
    const int cruiseWork =
        remote->scalar("SELECT CRUISE_WORK FROM TICKET WHERE " + kRemoteRow, row).toInt();
    int written = 0;
    {
      db::Database::Transaction tr(*remote);
      if (d.registered) {
        // Written once: a decision repeated after the home side failed finds the same number.
        written = remote->exec("UPDATE TICKET SET CHECK_INF = ?, RECONCILE = NULL WHERE " +
                                   kRemoteRow + " AND (CHECK_INF = 0 OR CHECK_INF = ?)",
                               {d.number, u.remoteTicket, dm.ReportCode, d.number});
      } else if (d.removeTicket) {
        // The mark comes off first: a marked row is guarded against deletion.
        remote->exec(
            "UPDATE TICKET SET RECONCILE = NULL WHERE " + kRemoteRow + " AND (CHECK_INF = 0)", row);
        remote->exec("DELETE FROM TICKET WHERE " + kRemoteRow + " AND (CHECK_INF = 0)", row);
        written = remote->first("SELECT TICKET FROM TICKET WHERE " + kRemoteRow, row) ? 0 : 1;
      } else {
        written = remote->exec(
            "UPDATE TICKET SET RECONCILE = ? WHERE " + kRemoteRow + " AND (CHECK_INF = 0)",
            {money::kMarkNotPrinted, u.remoteTicket, dm.ReportCode});
      }
      if (written != 1)
        throw db::Error(QStringLiteral(" Билет %1 на станции %2 уже изменен ")
                            .arg(u.remoteTicket)
                            .arg(u.remoteStation));
      tr.commit();
    }
    if (cruiseWork > 0) recount(*remote, cruiseWork);
  }
  return money::RecordReconciliation(dm.DbStation, dm.CurCashier, dm.CurCheckOut, t, d);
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
