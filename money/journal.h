#pragma once
// What a money operation writes whatever else fails: the REPORT_ER journal of the desk's
// money trouble, and writes that are tried again before they are journalled.
//
// Both run in transactions of their own. Whatever was pending on the connection is committed
// first, as the desk's one write transaction always was, so a retry never throws away
// someone else's work. Neither throws.

#include <QString>
#include <functional>

#include "db/database.h"

namespace money {

// How often a write that must not be lost is tried before it is journalled.
inline constexpr int kWriteAttempts = 3;

// Runs work in a transaction of its own, trying again after a failure; false when every
// attempt failed (lastError, when given, then holds the last error's text).
bool retried(db::Database& db, const std::function<void()>& work, int attempts = kWriteAttempts,
             QString* lastError = nullptr);

// One REPORT_ER row: the cashier and desk, and what is known (0 and empty stay NULL).
struct JournalEntry {
  int checkInf = 0;  // a receipt number the row keeps
  int ticket = 0;    // the ticket the row is about
  QString inf;       // what happened, in the cashier's words
  int kind = 0;      // KOD: the log code of the operation whose receipt number the row keeps
};

// Writes the row in the caller's transaction; throws db::Error.
void journal(db::Database& db, int cashier, int desk, const JournalEntry& entry);
// The same in a transaction of its own, tried again; false when it could not be written.
bool journalRetried(db::Database& db, int cashier, int desk, const JournalEntry& entry);

}  // namespace money
