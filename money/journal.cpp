/*
 * Writes REPORT_ER rows and runs writes with retries. retried first commits whatever transaction
 * is already open, then runs the work in a fresh transaction on each attempt until one commits.
 */
#include "money/journal.h"

#include <QDebug>

namespace money {

bool retried(db::Database& db, const std::function<void()>& work, int attempts,
             QString* lastError) {
  try {
    if (db.inTransaction()) db.commit();
  } catch (const db::Error& e) {
    // The attempts below run in fresh transactions and report their own failure.
    qWarning() << "pending work could not be committed:" << e.text();
  }
  // With 3 attempts that all fail, lastError holds the third error. Zero or negative attempts
  // return false without running work. Only db::Error is caught; RecordGone and other exceptions
  // pass to the caller.
  for (int i = 0; i < attempts; ++i) {
    try {
      db::Database::Transaction t(db);
      work();
      t.commit();
      return true;
    } catch (const db::Error& e) {
      if (lastError) *lastError = e.text();
    }
  }
  return false;
}

void journal(db::Database& db, int cashier, int desk, const JournalEntry& e) {
  // Zero or negative numbers and empty text become typed NULLs, and INF keeps only its first 100
  // characters.
  db.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT,CHECK_INF,TICKET,INF,KOD) VALUES(?,?,?,?,?,?)",
          {cashier, desk, e.checkInf > 0 ? QVariant(e.checkInf) : db::nullInt(),
           e.ticket > 0 ? QVariant(e.ticket) : db::nullInt(),
           e.inf.isEmpty() ? db::nullString() : QVariant(e.inf.left(100)),
           e.kind > 0 ? QVariant(e.kind) : db::nullInt()});
}

bool journalRetried(db::Database& db, int cashier, int desk, const JournalEntry& entry) {
  return retried(db, [&] { journal(db, cashier, desk, entry); });
}

}  // namespace money
