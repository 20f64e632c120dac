#pragma once
// The receipts of a return, described once as fiscal::Receipt values that either driver
// renders: the refund of a ticket (kinds A, B, D), the retention receipt of the money kept
// (C, E) and the refund of a baggage extra (F). Every amount comes from the Decision; nothing
// here rounds. Pure functions; never throw.

#include <QDate>
#include <QString>

#include "fiscal/receipt.h"
#include "returns/decision.h"

namespace returns {

// What the receipts name besides the money.
struct ReceiptContext {
  int saleReceipt = 0;  // the sale receipt typed in the window (the one refunded)
  QString tripNomer;    // typed
  QDate tripDate;       // typed
  int taxNumber = 3;    // 1 for "ВНР" trips, else 3
  int baggagePieces = 0;
  int desk = 0;   // the desk the receipt is opened for
  QString basis;  // the basis of a return without deductions
};

// The refund receipt of the decided regime (A without deductions, B fees kept, D a share kept).
fiscal::Receipt refundReceipt(const Decision& d, const TicketMoney& t, const ReceiptContext& c);
// The retention receipt that takes the kept money back in (C after B, E after D); a receipt of
// no money when nothing is kept.
fiscal::Receipt retentionReceipt(const Decision& d, const TicketMoney& t, const ReceiptContext& c);

// A baggage extra handed back with its ticket.
struct ExtraMoney {
  int saleReceipt = 0;  // TICKET_DOP.CHECK_INF
  int pieces = 0;       // KOL
  Kopecks summa = 0;
  Kopecks ndsBag = 0;
};
fiscal::Receipt extraReceipt(const ExtraMoney& e, bool card, int desk);

// The basis typed for a return without deductions, cut into the receipt's 30-character lines.
QStringList basisLines(const QString& basis);

}  // namespace returns
