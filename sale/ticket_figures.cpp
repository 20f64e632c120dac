// What follows a sale besides its receipt: the period's last number, the cash figures and the
// seat count written with the number, the caption and counter of the sale window, and the
// clean-up of the desk's unregistered tickets when an instance is chosen.
#include <QDebug>

#include "base/messages.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "money/zperiod.h"
#include "sale/ticket_issue.h"
#include "sale/ticket_sale.h"
#include "sale/unfinished_sales.h"
#include "trips/seats.h"

namespace sale {

namespace {

const QString kCashError = QStringLiteral("Ошибка при записе информации о сумме денег в кассе ");

QString money(double v) {
  return base::moneyText(v);
}

// The receipt number of a new ticket (RROWS: the rows that took it), then, when it did, the
// period's last number, the cash figures (ICASH 1) and the seat count, each in a block of its
// own: one that fails is undone alone and says so with the negated error code.
// clang-format off
const QString kNumberAndFigures = QStringLiteral(
    "EXECUTE BLOCK (N INTEGER = ?, T INTEGER = ?, ICASHIER INTEGER = ?, IDESK INTEGER = ?, "
    "  ICASH SMALLINT = ?, IDRAWER TYPE OF COLUMN TICKET.M_CASHBOX = ?, ICW INTEGER = ?) "
    "RETURNS (RROWS INTEGER, RPERIOD INTEGER, RCASH INTEGER, RSEATS INTEGER) AS "
    "DECLARE VARIABLE VSEL INTEGER; "
    "DECLARE VARIABLE VBRON INTEGER; "
    "BEGIN "
    "  RPERIOD = 0; RCASH = 0; RSEATS = 0; "
    "  UPDATE TICKET SET CHECK_INF = :N WHERE TICKET = :T; "
    "  RROWS = ROW_COUNT; "
    "  IF (RROWS = 1) THEN BEGIN "
    "    BEGIN "
    "      UPDATE Z_OTCH SET CHECK_INF = :N WHERE Z_OTCH = COALESCE("
    "        (SELECT IIF(Z_OTCH > 0, Z_OTCH, NULL) FROM TICKET WHERE TICKET = :T), "
    "        (SELECT RZ_OTCH FROM RET_Z_OTCH(:ICASHIER, :IDESK))); "
    "      RPERIOD = 1; "
    "      WHEN ANY DO RPERIOD = -GDSCODE; "
    "    END "
    "    IF (ICASH = 1) THEN BEGIN "
    "      UPDATE TICKET SET M_CASHBOX = :IDRAWER, "
    "        M_COMP = (SELECT RCASH FROM Z_PERIOD_CASH(:ICASHIER, :IDESK, 0)) WHERE TICKET = :T; "
    "      RCASH = 1; "
    "      WHEN ANY DO RCASH = -GDSCODE; "
    "    END "
    "    BEGIN "
    "      EXECUTE PROCEDURE RET_INF_SEAT(:ICW, 1) RETURNING_VALUES :VSEL, :VBRON; "
    "      RSEATS = 1; "
    "      WHEN ANY DO RSEATS = -GDSCODE; "
    "    END "
    "  END "
    "  SUSPEND; "
    "END");
// clang-format on

}  // namespace

void TicketIssue::foldIntoConfirm(Sale& s, int number) {
  // Inside the transaction that writes the receipt number, after it: the period's last
  // number, the cash figures and the seat counts. Each is one statement; one that fails is
  // undone alone by the engine, the number stays, and the step is taken again on its own
  // after the commit. The recount comes last: it may wait for another desk on the
  // instance row, and nothing else of this transaction is wanted by anyone.
  db::Database& db = dm_.DbStation;
  s.periodWritten = s.cashWritten = s.recounted = false;
  if (s.remote) return;
  try {
    db.exec(
        "UPDATE Z_OTCH SET CHECK_INF = ? WHERE Z_OTCH = COALESCE("
        "(SELECT IIF(Z_OTCH > 0, Z_OTCH, NULL) FROM TICKET WHERE TICKET = ?), "
        "(SELECT RZ_OTCH FROM RET_Z_OTCH(?, ?)))",
        {number, s.ticket, dm_.CurCashier, dm_.CurCheckOut});
    s.periodWritten = true;
  } catch (const db::Error& e) {
    qWarning() << "period's receipt number left for later:" << e.text();
  }
  if (s.fiscal) {
    if (!s.drawer) s.drawer = reg_.drawerCash();
    if (!*s.drawer) {
      s.cashWritten = true;  // the register did not say: no figures, as on their own
    } else {
      try {
        db.exec(
            "UPDATE TICKET SET M_CASHBOX = ?, "
            "M_COMP = (SELECT RCASH FROM Z_PERIOD_CASH(?, ?, 0)) WHERE TICKET = ?",
            {base::moneyRounded(**s.drawer), dm_.CurCashier, dm_.CurCheckOut, s.ticket});
        s.cashWritten = true;
      } catch (const db::Error& e) {
        qWarning() << "cash figures left for later:" << e.text();
      }
    }
  }
  try {
    trips::RecountSeats(db, s.r.cruiseWork, true);
    s.recounted = true;
  } catch (const db::Error& e) {
    qWarning() << "seat count left for later:" << e.text();
  }
}

int TicketIssue::confirmNewTicket(Sale& s, int number) {
  // The same steps as the number's UPDATE followed by foldIntoConfirm, run by the server in
  // one round trip: each figure sits in a block of its own, so one that fails is undone
  // alone (the number stays) and is said back as not written, to be taken again after the
  // commit (the seat count too when another desk holds the instance row: it waits there, as
  // it did last in the transaction, and is counted again in a transaction of its own).
  db::Database& db = dm_.DbStation;
  s.periodWritten = s.cashWritten = s.recounted = false;
  bool withCash = false;
  double drawer = 0;
  if (s.fiscal) {
    if (!s.drawer) s.drawer = reg_.drawerCash();
    if (*s.drawer) {
      withCash = true;
      drawer = base::moneyRounded(**s.drawer);
    }
  }
  const auto row = db.first(kNumberAndFigures, {number, s.ticket, dm_.CurCashier, dm_.CurCheckOut,
                                                withCash ? 1 : 0, drawer, s.r.cruiseWork});
  if (!row) throw db::Error(QStringLiteral("the receipt number's statement gave no answer"));
  auto written = [&](const char* column, const char* what) {
    const int v = row->toInt(column);
    if (v < 0) qWarning() << what << "left for later: error code" << -v;
    return v == 1;
  };
  s.periodWritten = written("RPERIOD", "period's receipt number");
  if (withCash)
    s.cashWritten = written("RCASH", "cash figures");
  else
    s.cashWritten = s.fiscal;  // the register did not say: no figures, as on their own
  s.recounted = written("RSEATS", "seat count");
  return row->toInt("RROWS");
}

void TicketIssue::writeCashFigures(int ticket) {
  db::Database& db = dm_.DbStation;
  const std::optional<double> cash = reg_.drawerCash();
  if (!cash) return;
  try {
    db::Database::Transaction t(db);
    const double computed = money::ZPeriodCash(db, dm_.CurCheckOut, dm_.CurCashier);
    db.exec("UPDATE TICKET SET M_CASHBOX = ?,M_COMP = ? WHERE TICKET = ?",
            {base::moneyRounded(*cash), base::moneyRounded(computed), ticket});
    t.commit();
  } catch (const db::Error&) {
    base::messages().showMessage(kCashError);
  }
}

// ---------------------------------------------------------------- caption and counter

QString TicketIssue::StatusCaption(int remoteStation) {
  if (remoteStation != 0) return {};
  db::Database& db = dm_.DbStation;
  try {
    const double cash = money::ZPeriodCash(db, dm_.CurCheckOut, dm_.CurCashier);
    const int period = money::ZPeriodOf(db, dm_.CurCashier, dm_.CurCheckOut).period;
    const money::ZTotals z =
        money::ZPeriodSums(db, dm_.CurCashier, dm_.CurCheckOut, money::TerminalFilter::All, period);
    return QStringLiteral("В кассе ") + money(cash) + QStringLiteral(" Продано ") +
           QString::number(z.tickets) + QStringLiteral(" Принято ") +
           QString::number(z.returnsCount) + QStringLiteral(" Сумма за резерв ") + money(groupSum) +
           QStringLiteral(" Порт = ") + QString::number(dm_.Fp.FpPort);
  } catch (const db::Error&) {
    return {};
  }
}

QString TicketIssue::CounterText() const {
  return QStringLiteral("Счетчик ") + QString::number(count_) + QStringLiteral(" на сумму ") +
         money(sum_);
}

void TicketIssue::ClearCounter() {
  count_ = 0;
  sum_ = 0;
}

// ---------------------------------------------------------------- clean-up and reconciliation

int TicketIssue::DeleteUnregistered(int cruiseWork) {
  if (cruiseWork <= 0 || !dm_.QSetting.flag(QStringLiteral("DEL_ZERO")) ||
      !dm_.QSetting.flag(QStringLiteral("CHECK_INF")))
    return 0;
  // Not a blind delete: a ticket whose receipt may have printed is never removed, and a row
  // another desk or station wrote is never this desk's. The clean-up decides as the login
  // does, by the desk's own log line and the register.
  try {
    return static_cast<int>(SettleUnfinishedSales(dm_, cruiseWork).removed.size());
  } catch (const db::Error& e) {
    if (dm_.DbStation.inTransaction()) dm_.DbStation.rollback();
    qWarning() << "clean-up of unregistered tickets:" << e.text();
    return 0;
  }
}

}  // namespace sale
