#pragma once
// Sales a desk left unfinished: the ticket was recorded (receipt number 0) and then the desk
// stopped (process killed, power cut, connection lost) before the receipt's number was
// written into it. Such a ticket holds its seat, and the clean-up of unregistered tickets
// would remove it even when its receipt did print. So, before the desk sells again, each one
// is decided from what the desk itself wrote down and the register says:
//
// - a receipt number journalled in REPORT_ER as the sale's own (KOD 1, the write of its
//   number after printing failed) is written into it — never a number of another operation
//   on the same ticket, such as an annulment's refund;
// - otherwise the daily log tells: every receipt's line, with the ticket's key (">Билет:")
//   and the register's last number before it (">Последний чек:"), is written and synced
//   before the receipt is sent. When the ticket's line is the desk's last money line, a
//   register still at that number printed nothing (the ticket is removed as unregistered)
//   and a register one number further printed this receipt (its number is written);
// - a copy of a ticket sold while linked to another station is decided the same way, and the
//   other station's row with it;
// - anything else (no line of the ticket — it may be lost, so it proves nothing —, the register
//   does not answer, numbers that do not fit, several unfinished tickets, a free ticket printed
//   as a text document) cannot be decided here: the ticket is marked for reconciliation
//   (TICKET.RECONCILE "T"), like a receipt whose number could not be read, and the cashier
//   is shown it.

#include <QDateTime>
#include <vector>

#include "money/reconcile.h"

namespace desk {
class TDmSt;
}

namespace sale {

struct SettledSales {
  std::vector<int> registered;  // the receipt printed: its number was written
  std::vector<int> removed;     // the receipt never printed: removed as unregistered
  std::vector<int> marked;      // undecided: marked for reconciliation
  std::vector<int> restored;    // a buy-out whose receipt never printed: the booking again
};

// Settles this desk's unfinished sales (the register must be connected; nothing happens while
// the register is not in use, nor while the desk is linked to another station). Each decision
// is committed and journalled in REPORT_ER.
//
// Only rows this desk can account for are touched: its desk number, a cashier (rows without
// one, or with another station's code in STATION, were written here by a desk of another
// station working linked). The copy of a ticket this desk sold while linked (STATION: that
// station's code, TICKET_ST: its key there) is decided the same way and the decision applied
// to that station's row through the selling-station connection (its location is STATION.IP
// of the code); when that database cannot be reached the copy is marked, never removed.
//
// A booking this desk claimed for buy-out (BLK "B", CLAIM_CHECKOUT the desk) and left claimed
// is settled too: when its line is the desk's last money line and the register still stands
// at the number before it, nothing printed and the booking is given back; otherwise the
// receipt may have printed, and the row becomes this desk's sale waiting for its number,
// marked for reconciliation, with its former kind and code kept in BUYOUT_PREV (a "not
// printed" decision there makes it the booking again). Never while selling (cruiseWork > 0).
//
// cruiseWork > 0: the clean-up of unregistered tickets on that instance while selling
// (SETTING.DEL_ZERO): only the desk's own tickets on it, and only those its log names, are
// decided; nothing else is marked.
SettledSales SettleUnfinishedSales(desk::TDmSt& dm, int cruiseWork = 0);

// What the desk does once a cashier has logged in, before anything is sold: unfinished sales
// settled, then the tickets waiting for reconciliation listed to the cashier.
void AfterLogin(desk::TDmSt& dm);

// Records the reconciliation's decision on a ticket (money::RecordReconciliation) as this
// desk's user. A copy of a ticket this desk sold while linked to another station is decided
// together with that station's row, which is written first: while it cannot be reached (or
// has changed there) the decision is refused with db::Error and nothing is recorded, so the
// copy and the row never disagree. Returns the journalled text.
QString RecordReconciliation(desk::TDmSt& dm, const money::ReconcileTicket& t,
                             const money::ReconcileDecision& d);

}  // namespace sale
