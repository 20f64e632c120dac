#pragma once
// The operations of one register period as the control tape's "Отчет" tab lists them
// (INF_Z_OTCH), their totals, the gaps in their receipt numbers, the tickets of a date range
// with the cash the register and the workstation held at each sale ("Деньги"), and the print
// date of a period. Amounts are kopecks, rounded once as they are read. Database errors
// propagate as db::Error.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

#include "base/money.h"
#include "db/database.h"

namespace money {

// One money operation of a period (a row of INF_Z_OTCH).
struct ZReportRow {
  int check = 0;  // RCHECK_INF
  base::Kopecks summa = 0;
  QDateTime dat;
  QString inf;
  int kind = 0;  // RKOD
  base::Kopecks dopSum = 0;
  QString dopInf;
  int terminal = 0;  // card terminal receipt; 0 for cash
};

// "Вся информация", "Наличные", "Терминал" — the order of the tab's list.
enum class ZReportPayment { All = 0, Cash = 1, Card = 2 };

// The period's operations in receipt order.
std::vector<ZReportRow> ZReportRows(db::Database& db, int period, int cashier, int desk,
                                    ZReportPayment payment);

struct ZReportTotals {
  base::Kopecks revenue = 0;
  int tickets = 0;       // kind 1
  int returnsCount = 0;  // tickets taken back: kind 6 below 0, kind 5, kind 8 below 0
  base::Kopecks returnsSum = 0;
  int baggageBackCount = 0;  // kind 10
  base::Kopecks baggageBackSum = 0;
  int receiptsCount = 0;  // kinds 3 and 4 above 0
  base::Kopecks receiptsSum = 0;
  int receiptsBackCount = 0;  // kinds 3 and 4 at 0 or below
  base::Kopecks receiptsBackSum = 0;
};

// Counted the way the period's Z report counts them (money/zperiod.h), in kopecks.
ZReportTotals ZReportSums(const std::vector<ZReportRow>& rows);
// The title the tab shows over the list: "Выторг ... Квитанций принято ... на сумму ...".
QString ZReportTitle(const ZReportTotals& t);

// "Проверить": the receipt numbers that exceed the previous one by more than one. Kind 7
// rows (cash moved in and out) carry no receipt of the sequence and are skipped.
std::vector<int> ZReportGaps(const std::vector<ZReportRow>& rows);

// The index of the first row with that receipt number, or -1.
int FindReceipt(const std::vector<ZReportRow>& rows, int check);

// A ticket sold through the register, with the cash at the time of its sale.
struct TicketCashRow {
  int ticket = 0;
  int desk = 0;
  int check = 0;
  QDateTime dat;
  base::Kopecks cashbox = 0;   // M_CASHBOX: what the register held
  base::Kopecks computed = 0;  // M_COMP: what the workstation counted
  bool differs() const { return cashbox != computed; }
};
// The tickets with a receipt of a register period, sold on the working days from..to; desk
// 0: every desk. In the order of sale.
std::vector<TicketCashRow> TicketsWithCash(db::Database& db, const QDate& from, const QDate& to,
                                           int desk);

// F6 stamps the period's print date with the server's time, F7 clears it; each commits on
// its own. Nothing else of the period changes.
void SetPeriodPrintDate(db::Database& db, int period);
void ClearPeriodPrintDate(db::Database& db, int period);

}  // namespace money
