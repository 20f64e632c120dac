#pragma once
// Reading the REPORT_ER journal back: the rows of one ticket (a removed booking's record)
// and the rows of a date range, optionally of one cashier and one desk, each with the
// cashier's name and, for a row about a ticket, the ticket's reconciliation mark (see
// money/reconcile.h) in words, so the journal shows what is still in doubt. Reads only;
// every function throws db::Error.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

#include "db/database.h"

namespace money {

struct ErrorJournalRow {
  int key = 0;  // REPORT_ER
  QDateTime dat;
  int cashier = 0;
  QString cashierName;  // empty when the employee is gone
  int desk = 0;
  int checkInf = 0;
  QString inf;
  int ticket = 0;
  int kind = 0;       // KOD
  QString reconcile;  // the ticket's mark in words; empty without a ticket or a mark
};

// What a TICKET.RECONCILE mark means, for the journal's column; empty for no mark.
QString ReconcileMarkText(const QString& mark);

// The records about a removed booking of `ticket` (KOD = 1).
std::vector<ErrorJournalRow> ErrorJournalOfTicket(db::Database& db, int ticket);

struct ErrorJournalFilter {
  QDate from, to;   // CUR_DAT, both inclusive
  int cashier = 0;  // 0: every cashier
  int desk = 0;     // 0: every desk
};
std::vector<ErrorJournalRow> ErrorJournal(db::Database& db, const ErrorJournalFilter& filter);

}  // namespace money
