#pragma once
// Inside ticket issue: what one confirmation carries between its steps, and the receipt of a
// sold ticket. Not for use outside sale/ticket_*.cpp.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "sale/ticket_issue.h"

namespace sale {

struct Carrier {
  QString name, address, phone;
  int kodRep = 0;
};

struct TicketIssue::Sale {
  const SaleRequest& r;
  QDateTime now;
  int departure = 0;
  int seat = 0;          // the value stored in TICKET.SEAT
  bool extra = false;    // seat "0": an additional place
  bool transit = false;  // the instance is a transit one
  FareRecord fare;
  double total = 0;
  Carrier carrier;
  QString departureName;
  QString seatText;  // the receipt's
  int ticket = 0;    // the ticket recorded by this confirmation
  // Linked to another station: the ticket is that station's row; its copy in this station's
  // database (TICKET_ST names the row) carries this desk's cashier, desk and money.
  int homeTicket = 0;
  // Buy-out: the booked row, its kind and what its BLK was before this desk claimed it.
  int booking = 0;
  int bookingKind = 0;
  QVariant bookingBlk;
  bool fiscal = false;
  bool remote = false;
  bool notRegistered = false;  // the register answered, without a new document number
  QString logText;
  // Written in the transaction of the receipt number (TicketIssue::foldIntoConfirm); what is
  // not is written on its own after it.
  bool periodWritten = false;
  bool cashWritten = false;
  bool recounted = false;
  std::optional<std::optional<double>> drawer;  // the register's cash, asked for once
  // The instance's row with its carrier, read once before the checks (closed or not) and
  // used again for the receipt; nullopt when the instance is not there.
  std::optional<db::Row> instance;

  explicit Sale(const SaleRequest& req) : r(req) {}
  bool card() const { return r.terminalReceipt > 0; }
  QString kind() const;
  QString departureText(const QString& gap) const;
  QStringList passengerLines() const;
};

}  // namespace sale
