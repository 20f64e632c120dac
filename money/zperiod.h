#pragma once
// Register periods: one Z_OTCH row per cashier, desk and period between two Z reports.
// The sale, return, cash and Z report code all count the period's money the same way here.

#include <QString>

#include "db/database.h"

namespace money {

struct ZPeriod {
  int period = 0;  // 0 when the cashier has no open period at the desk
  int checkInf = 0;
  double restSumma = 0;  // cash carried over into the period
};

// Which rows of the period count.
enum class TerminalFilter { Cash = 0, Card = 1, All = 2 };

struct ZTotals {
  double revenue = 0;
  int tickets = 0;         // kind 1
  int kind6BackCount = 0;  // kind 6 rows below 0
  double kind6BackSum = 0;
  int returnsCount = 0;  // tickets taken back: kind 6 below 0, kind 5, kind 8 below 0
  double returnsSum = 0;
  int kind5And8Count = 0;  // kind 5 rows and kind 8 rows below 0 (the "Пр бил" line)
  double kind5And8Sum = 0;
  double baggageBackSum = 0;  // kind 10
  int receiptsCount = 0;      // kinds 3 and 4 above 0
  double receiptsSum = 0;
  int receiptsBackCount = 0;  // kinds 3 and 4 at 0 or below
  double receiptsBackSum = 0;
};

ZPeriod ZPeriodOf(db::Database& db, int cashier, int desk);
// The register period a ticket joined when it was recorded, or, when it has none, the
// cashier's open period at the desk; 0 when there is neither.
int TicketPeriod(db::Database& db, int ticket, int cashier, int desk);
// Writes number as the period's last receipt number (nothing for period 0). raiseOnly: only
// when it is above the number the period holds, for numbers found after the fact (a
// settlement, a reconciliation), which may be older than the period's last one.
void SetPeriodNumber(db::Database& db, int period, int number, bool raiseOnly = false);
double ZInMoneySum(db::Database& db, int cashier, int desk, int period);
// A row whose terminal receipt number is NULL was paid in cash.
ZTotals ZPeriodSums(db::Database& db, int cashier, int desk, TerminalFilter filter, int period);
// Cash the register should hold for the period: cash revenue + cash moved in and out +
// the amount carried over. period 0: the cashier's open period at the desk.
double ZPeriodCash(db::Database& db, int desk, int cashier, int period = 0);

// The float of a register period (Z_OTCH.FLOAT_STATE): a record that it is pending or put in,
// written before the register is asked, so that the float is never put in twice.
enum class FloatState {
  Unsupported,  // the database has no such column: the balance alone decides, as it did
  None,         // not put in yet
  Pending,      // asked of the register; not known to be recorded (journalled, shown)
  PutIn,        // put in and recorded
};
// Throws db::Error.
FloatState FloatStateOf(db::Database& db, int period);
// Records the float of the period as pending, in a transaction of its own, committed; false
// when it was not free any more (another login took it) or the column is missing. Throws.
bool MarkFloatPending(db::Database& db, int period);
// Sets the state inside the caller's transaction (None: the register refused). Throws.
void SetFloatState(db::Database& db, int period, FloatState state);

}  // namespace money
