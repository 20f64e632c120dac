#pragma once
// Records whose receipt outcome is unknown: kept, never removed by a clean-up, listed to the
// cashier after the login until someone with the right has compared them with the register's
// journal and recorded what was found there. Each function throws db::Error.
//
// The mark lives in TICKET.RECONCILE and says whose receipt is in doubt:
//   'T' the sale's (the ticket waits for its receipt number);
//   'R' the annulment's refund (the sale stands registered; the refund may have printed);
//   'V' a return's refund (its RET_TICKET row waits with receipt number 0; the refund may
//       have printed);
//   'N' decided: the sale's receipt never printed and the ticket was kept on its seat by the
//       user's choice (no clean-up removes it).
// A decision never writes a refund's number into the sale, never removes a ticket unless the
// user said so explicitly, and is journalled in REPORT_ER with what was decided.

#include <QDateTime>
#include <QStringList>
#include <vector>

#include "db/database.h"

namespace money {

inline const QString kMarkSale = QStringLiteral("T");
inline const QString kMarkRefund = QStringLiteral("R");
inline const QString kMarkNotPrinted = QStringLiteral("N");
inline const QString kMarkReturnPending = QStringLiteral("V");

// A ticket of a desk whose sale or refund receipt outcome is unknown.
struct ReconcileTicket {
  int ticket = 0;
  int cruiseWork = 0;
  int seat = 0;
  double itogo = 0;
  QDateTime sold;
  int cashier = 0;
  int desk = 0;
  bool refund = false;         // the annulment's refund is in doubt, not the sale
  bool pendingReturn = false;  // a return's refund is in doubt: its RET_TICKET row waits
  int saleReceipt = 0;         // the sale's receipt number (a refund's case)
  QStringList journal;         // REPORT_ER's lines about the ticket, oldest first
};

// Tickets of a desk (0: of every desk) marked for reconciliation, sales and refunds.
std::vector<ReconcileTicket> TicketsToReconcile(db::Database& db, int desk);
// The lines shown to the cashier; empty when there is nothing to reconcile.
QStringList ReconcileText(const std::vector<ReconcileTicket>& tickets);
// One line of the list: what the receipt in doubt is and what is known of it.
QString ReconcileLine(const ReconcileTicket& t);

// What the register's journal showed for the receipt in doubt.
struct ReconcileDecision {
  bool registered = false;    // found in the register's journal ...
  int number = 0;             // ... with this number (> 0)
  bool removeTicket = false;  // a sale not printed: remove the ticket and free its seat
};

// Records the decision for t as user (REPORT_ER's cashier) at desk, in one transaction, with
// its journal row. A registered sale gets its number; a registered refund is recorded as the
// annulment would have recorded it (RET_TICKET with the number); a refund not printed leaves
// the ticket sold; a pending return's refund gets its number in its RET_TICKET row, or, not
// printed, the pending row is taken back and the ticket is live again; a sale not printed is
// removed only with removeTicket, else kept marked 'N'. Returns the journal's text. Throws
// db::Error, also when the ticket is no longer marked as t says (someone decided meanwhile) or a
// registered decision has no number.
QString RecordReconciliation(db::Database& db, int user, int desk, const ReconcileTicket& t,
                             const ReconcileDecision& decision);

// The decision for a ticket by its key, journalled as its own cashier and desk: a number > 0
// is "registered with that number", 0 is "not printed" (the ticket kept on its seat).
void MarkReconciled(db::Database& db, int ticket, int checkInf);

}  // namespace money
