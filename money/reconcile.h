#pragma once
// Records whose receipt outcome is unknown (TICKET.RECONCILE 'T'): kept, never removed by a
// clean-up, listed to the cashier after the login until the cashier has compared them with
// the register's journal. Each function throws db::Error.

#include <QDateTime>
#include <QStringList>
#include <vector>

#include "db/database.h"

namespace money {

// A ticket of a desk whose receipt outcome is unknown.
struct ReconcileTicket {
  int ticket = 0;
  int cruiseWork = 0;
  int seat = 0;
  double itogo = 0;
  QDateTime sold;
  int cashier = 0;
};

// Tickets of a desk marked for reconciliation (the login window shows them).
std::vector<ReconcileTicket> TicketsToReconcile(db::Database& db, int desk);
// The lines shown to the cashier; empty when there is nothing to reconcile.
QStringList ReconcileText(const std::vector<ReconcileTicket>& tickets);
// The cashier found the receipt in the register's journal (number > 0) or not (0): the mark
// is cleared and the number recorded.
void MarkReconciled(db::Database& db, int ticket, int checkInf);

}  // namespace money
