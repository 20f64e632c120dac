/*
 * Reads a register period's receipts from the INF_Z_OTCH procedure, and the tickets paid within a
 * date range. Money is converted to whole kopecks as each row is read. ZReportSums totals the
 * receipt list by kind, and ZReportTitle writes those totals as one line. ZReportGaps finds jumps
 * in the receipt numbers, and FindReceipt locates one number. Two updates set or clear a period's
 * CLOSE_DAT.
 */
#include "money/period_report.h"

namespace money {

namespace {

base::Kopecks kopecks(const db::Row& r, const QString& column) {
  return base::moneyKopecks(r.toDouble(column));
}

QString amount(base::Kopecks k) {
  // Pads on the left to 15 characters so amounts line up; longer text is kept whole.
  return base::kopecksText(k).rightJustified(15, QLatin1Char(' '));
}

}  // namespace

std::vector<ZReportRow> ZReportRows(db::Database& db, int period, int cashier, int desk,
                                    ZReportPayment payment) {
  QString sql = QStringLiteral("SELECT * FROM INF_Z_OTCH(?, ?, ?)");
  // RTERMINAL tells cash from card: zero or NULL means cash. Any other payment value takes every
  // row.
  if (payment == ZReportPayment::Cash)
    sql += QStringLiteral(" WHERE (RTERMINAL = 0) OR (RTERMINAL IS NULL)");
  if (payment == ZReportPayment::Card)
    sql += QStringLiteral(" WHERE (RTERMINAL > 0) AND (RTERMINAL IS NOT NULL)");
  sql += QStringLiteral(" ORDER BY RCHECK_INF");
  std::vector<ZReportRow> out;
  // The procedure's parameters are period, cashier and desk, in that order.
  for (const db::Row& r : db.query(sql, {period, cashier, desk})) {
    ZReportRow z;
    z.check = r.toInt("RCHECK_INF");
    z.summa = kopecks(r, "RSUMMA");
    z.dat = r.isNull("RDAT") ? QDateTime() : r.toDateTime("RDAT");
    z.inf = r.toString("RINF").trimmed();
    z.kind = r.toInt("RKOD");
    z.dopSum = kopecks(r, "RDOPSUM");
    z.dopInf = r.toString("RDOPINF").trimmed();
    z.terminal = r.toInt("RTERMINAL");
    out.push_back(std::move(z));
  }
  return out;
}

ZReportTotals ZReportSums(const std::vector<ZReportRow>& rows) {
  ZReportTotals t;
  for (const ZReportRow& r : rows) {
    // Kind 7 never counts toward revenue, and kind 6 counts only when negative; every other kind
    // adds its sum with its sign. Example: kinds 1 (+500), 6 (+200), 6 (-50) and 7 (+100) give
    // revenue 450.
    if ((r.kind != 6 && r.kind != 7) || (r.kind == 6 && r.summa < 0)) t.revenue += r.summa;
    switch (r.kind) {
      case 1:
        ++t.tickets;
        break;
      case 3:
      case 4:
        // For kinds 3 and 4, a zero sum counts as a receipt taken back, adding nothing to the back
        // sum.
        if (r.summa > 0) {
          ++t.receiptsCount;
          t.receiptsSum += r.summa;
        } else {
          ++t.receiptsBackCount;
          t.receiptsBackSum += -r.summa;
        }
        break;
      case 5:
        ++t.returnsCount;
        // Kinds 5 and 10 total their extra sum, not the row's own amount.
        t.returnsSum += r.dopSum;
        break;
      case 6:
      case 8:
        if (r.summa < 0) {
          ++t.returnsCount;
          t.returnsSum += -r.summa;
        }
        break;
      case 10:
        ++t.baggageBackCount;
        t.baggageBackSum += r.dopSum;
        break;
      default:
        break;
    }
  }
  return t;
}

QString ZReportTitle(const ZReportTotals& t) {
  // Issued receipts are shown net of those taken back: 5 issued and 2 taken back shows 3.
  return QStringLiteral("Выторг ") + amount(t.revenue) + QStringLiteral(" Продано билетов ") +
         QString::number(t.tickets) + QStringLiteral(" Принято билетов ") +
         QString::number(t.returnsCount) + QStringLiteral(" на сумму") + amount(t.returnsSum) +
         QStringLiteral(" Принято доп багажей ") + QString::number(t.baggageBackCount) +
         QStringLiteral(" на сумму") + amount(t.baggageBackSum) +
         QStringLiteral(" Квитанций выдано ") +
         QString::number(t.receiptsCount - t.receiptsBackCount) +
         QStringLiteral(" Квитанций принято ") + QString::number(t.receiptsBackCount) +
         QStringLiteral(" на сумму ") + amount(t.receiptsBackSum);
}

std::vector<int> ZReportGaps(const std::vector<ZReportRow>& rows) {
  std::vector<int> gaps;
  bool first = true;
  int previous = 0;
  for (const ZReportRow& r : rows) {
    // Kind 7 rows are left out of the numbering, and a jump is reported at the later row: 10, 11,
    // 14 reports 14. A repeated or falling number is not reported.
    if (r.kind == 7) continue;
    if (!first && r.check > previous + 1) gaps.push_back(r.check);
    previous = r.check;
    first = false;
  }
  return gaps;
}

// The first matching position, or -1 when the number is absent.
int FindReceipt(const std::vector<ZReportRow>& rows, int check) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].check == check) return int(i);
  return -1;
}

std::vector<TicketCashRow> TicketsWithCash(db::Database& db, const QDate& from, const QDate& to,
                                           int desk) {
  QString sql = QStringLiteral(
      "SELECT TICKET,CHECKOUT,CHECK_INF,M_CASHBOX,M_COMP,DAT FROM TICKET "
      "WHERE (CUR_DAT BETWEEN ? AND ?)");
  db::Params params{from, to};
  if (desk > 0) {
    sql += QStringLiteral(" AND (CHECKOUT = ?)");
    params << desk;
  }
  // Lists only tickets with a positive receipt number that already belong to a period (Z_OTCH
  // set).
  sql += QStringLiteral(
      " AND (CHECK_INF IS NOT NULL) AND (CHECK_INF > 0) AND (Z_OTCH IS NOT NULL) "
      "ORDER BY DAT, TICKET");
  std::vector<TicketCashRow> out;
  for (const db::Row& r : db.query(sql, params)) {
    TicketCashRow t;
    t.ticket = r.toInt("TICKET");
    t.desk = r.toInt("CHECKOUT");
    t.check = r.toInt("CHECK_INF");
    t.dat = r.toDateTime("DAT");
    t.cashbox = kopecks(r, "M_CASHBOX");
    t.computed = kopecks(r, "M_COMP");
    out.push_back(t);
  }
  return out;
}

void SetPeriodPrintDate(db::Database& db, int period) {
  // CURRENT_TIMESTAMP is evaluated by the database server, not by the desk.
  db.exec(QStringLiteral("UPDATE Z_OTCH SET CLOSE_DAT = CURRENT_TIMESTAMP WHERE Z_OTCH = ?"),
          {period});
}

void ClearPeriodPrintDate(db::Database& db, int period) {
  db.exec(QStringLiteral("UPDATE Z_OTCH SET CLOSE_DAT = NULL WHERE Z_OTCH = ?"), {period});
}

}  // namespace money
