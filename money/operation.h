#pragma once
// The one protocol of every money operation of the desk (sale, annulment, return, baggage
// ticket, fee, station service, cash in and out):
//
//   (a) the operation records itself (record-first) — or records nothing yet (register-first);
//   (b) the daily log line: the operation's pieces, the register's number before, its code;
//   (c) the receipt, described once as a fiscal::Receipt, printed on whatever register;
//   (d) the number read again decides Registered / NotRegistered / Unknown (registration.h);
//   (e) Registered: confirm (write the number; a register-first operation writes its record
//       now), tried again and journalled in REPORT_ER when it still fails;
//       NotRegistered: undo this attempt's own record (journalled);
//       Unknown: keep the record and mark it for reconciliation (journalled).
//
// An operation is a small class that fills in what differs; runOperation does the rest.
// Money rules the skeleton keeps: a record whose receipt may have printed is never deleted;
// every write after printing addresses the record by its key and is tried again.

#include <QString>
#include <functional>

#include "db/database.h"
#include "fiscal/receipt.h"
#include "fiscal/register.h"
#include "money/registration.h"

namespace desk {
class TDmSt;
}

namespace money {

// Where an operation runs.
struct Desk {
  db::Database& db;
  fiscal::Register& reg;
  int cashier = 0;
  int checkout = 0;
  // The daily log's money line, written and synced before the receipt is sent; nothing is
  // printed when it returns false.
  LogWriter writeLog;
  bool registerInUse = true;  // false: debug mode, nothing is printed (SETTING.CHECK_INF)
};

// The desk of the data module: its station database, cashier, desk, daily log and settings.
Desk deskOf(desk::TDmSt& dm, fiscal::Register& reg);

enum class Order {
  RecordFirst,    // recorded before the receipt (a ticket holds its seat while it prints)
  RegisterFirst,  // recorded once the register confirmed (a refund, a Z report)
};

// Thrown by a write that found its record gone.
struct RecordGone {};
// A write by the record's key must touch exactly that row.
inline void requireOneRow(int rows) {
  if (rows != 1) throw RecordGone{};
}

class Operation {
 public:
  virtual ~Operation() = default;
  virtual Order order() const { return Order::RecordFirst; }

  // (a) A record-first operation writes its own row, committed; false: nothing stands and
  // nothing is printed (the operation said why). Not called for register-first operations.
  virtual bool record() { return true; }
  // (b) The operation's pieces of the log line (">Ведомость:12>Место:3...") and its code.
  virtual QString logText() const = 0;
  virtual int logCode() const = 0;
  // (c) What it prints.
  virtual fiscal::Receipt receipt() const = 0;
  // Read the number once more when it could not be read after an unanswered receipt.
  virtual bool readAgainWhenUnknown() const { return false; }

  // (e) The receipt registered as `number`: write it (and a register-first operation's
  // record). Runs inside a transaction and is tried again; throws db::Error, and RecordGone
  // when its record is no longer there (requireOneRow on the write's row count).
  virtual void confirm(int number) = 0;
  // REPORT_ER's text when confirm still failed; the row keeps the number and the ticket
  // (and its kind, the operation's log code, by which the number is found again).
  virtual QString notConfirmedText(int number) const = 0;

  // (e) The record vanished before its number was written (another desk removed it): the
  // receipt printed all the same. goneText is REPORT_ER's text with what is known of the
  // record (the row keeps the number, the key and the kind); recreate writes the record again
  // with the number, marked for reconciliation, when it can (transaction, tried again;
  // throws db::Error, or RecordGone when it cannot be written again, e.g. its seat is sold).
  virtual QString goneText(int number) const { return notConfirmedText(number); }
  virtual void recreate(int /*number*/) { throw RecordGone{}; }

  // (e) Not registered: remove this attempt's own record only, never one with a receipt
  // number or a reconciliation mark. Runs inside a transaction, tried again; throws.
  virtual void undo() {}
  // REPORT_ER's text of the undoing (empty: not journalled).
  virtual QString undoText() const { return {}; }

  // (e) Unknown: keep the record and mark it for reconciliation. Transaction, tried again.
  virtual void markForReconciliation() {}
  virtual QString reconcileText() const = 0;

  // The ticket the journal rows name (0: none); the log line names it too (">Билет:").
  virtual int journalTicket() const { return 0; }
};

struct Result {
  Outcome outcome = Outcome::NotRegistered;
  bool recorded = false;    // the record stands or stood (record-first) — false: nothing done
  bool confirmed = false;   // Registered and confirm() written (else journalled)
  bool recordGone = false;  // Registered, but the record had vanished (journalled)
  bool recreated = false;   // ... and was written again, marked for reconciliation
  bool printed = true;      // false in debug mode: nothing went to the register
  int lastCheckNo = 0;
  int newCheckNo = 0;
  bool registered() const { return outcome == Outcome::Registered; }
};

// A register step that is no receipt of the operation's own (cash put in or taken out, the
// Z report): the register first; once it did its part, the operation's record, tried again
// and journalled in REPORT_ER (notRecordedText) when it still fails.
enum class StepResult {
  Refused,      // the register did not do it (it said why): nothing recorded
  Recorded,     // done and recorded
  NotRecorded,  // done, the record failed and was journalled; error holds the last failure
};
StepResult registerThenRecord(db::Database& db, int cashier, int desk,
                              const std::function<bool()>& onRegister,
                              const std::function<void()>& record, const QString& notRecordedText,
                              QString* error = nullptr);

// Runs the protocol once. Never throws: every write after the receipt is tried again and
// journalled; messages of the register go through base::messages().
Result runOperation(const Desk& desk, Operation& op);

}  // namespace money
