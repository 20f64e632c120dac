#pragma once
// Baggage places, cash moves and carriers' fees a desk left unfinished: the row was written
// before the register was asked (so the carrier's limit and the seat's baggage count hold it)
// and then the desk stopped before the register's answer was written. The receipt may or may
// not have printed, so such a row is never removed here: it is marked for reconciliation with
// the register's journal, journalled in REPORT_ER and shown to the cashier once, at the login
// that found it. The register's own answer is not asked: another receipt may have printed
// since, and a number that cannot be tied to its row proves nothing.
//
// Only this desk's rows are touched, and only while the register is in use (without it a row
// keeps receipt number 0 by design).

#include <QStringList>

namespace desk {
class TDmSt;
}

namespace payments {

// Marks this desk's unfinished rows: TICKET_DOP baggage places and IN_MONEY cash moves with
// receipt number 0 and no mark get RECONCILE 'T'; carriers' fees of this station and desk
// still on their way in the report database (DAY_DUES STATE 'P') become unknown ('U') and keep
// counting against the carrier's day. Returns a line per row marked. The report database is
// skipped when it cannot be opened (its rows are marked at a later login). Throws db::Error.
QStringList MarkUnfinishedPayments(desk::TDmSt& dm);

// The same after a login: the lines are shown to the cashier; an error is shown, not thrown.
void AfterLogin(desk::TDmSt& dm);

}  // namespace payments
