#include "sale/ticket_issue.h"

#include "app/dmst.h"

namespace sale {

TicketIssue::TicketIssue(app::TDmSt& dm) : dm_(dm) {}

SaleOutcome TicketIssue::ConfirmSale(const SaleRequest&, const QDateTime&) {
  return {};
}

AnnulOutcome TicketIssue::AnnulLastTicket(const QDateTime&) {
  return {};
}

QString TicketIssue::StatusCaption(int) {
  return {};
}

QString TicketIssue::CounterText() const {
  return {};
}

void TicketIssue::ClearCounter() {
  count_ = 0;
  sum_ = 0;
}

int TicketIssue::DeleteUnregistered(int) {
  return 0;
}

QString TicketIssue::ReceiptSeatText(const SaleRequest&, int) const {
  return {};
}

std::vector<ReconcileTicket> TicketsToReconcile(db::Database&, int) {
  return {};
}

QString ReconcileText(const std::vector<ReconcileTicket>&) {
  return {};
}

}  // namespace sale
