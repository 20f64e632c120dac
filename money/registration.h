#pragma once
// Registering one receipt on the register, the same for every money operation of the desk:
// read the number before, write the daily log line, print the receipt, read the number
// again. The receipt counts as registered only when the number read after is the one before
// plus one; the number unchanged means not registered, any other number is unknown.
//
// A receipt that got no answer after it went out is not a refusal: it may have printed. The
// number is read again and decides; when it cannot be read either, the outcome is Unknown
// and the operation must be kept (with receipt number 0) rather than deleted, so a printed
// receipt is never lost.

#include <QString>
#include <functional>

#include "fiscal/receipt.h"
#include "fiscal/register.h"

namespace money {

enum class Outcome {
  Registered,     // newCheckNo is the receipt's number: record it
  NotRegistered,  // the register did not register it: the operation may be undone
  Unknown,        // the receipt went out and the number could not be read after
};

struct Registration {
  Outcome outcome = Outcome::NotRegistered;
  int lastCheckNo = 0;  // the receipt's counter before it
  int newCheckNo = 0;   // after it (0 when it could not be read)
  bool sent = false;    // the receipt reached the driver
  bool registered() const { return outcome == Outcome::Registered; }
};

// Writes a money line to the daily log and makes it durable; false when it could not.
using LogWriter = std::function<bool(const QString&)>;

// One piece of a log line, ">name:value". The value's line breaks and ">" become blanks: a
// piece never splits the line nor adds a piece of its own.
QString logPiece(const QString& name, const QString& value);

// The daily log line of an operation: its own pieces, then ">Билет:" and the key of the
// record it is about (when there is one), ">Последний чек:" and the register's number before,
// and ">Код:" and its code. Settling at the next login reads these lines back
// (sale/unfinished_sales.h) and finds a ticket's line by its key. No line break survives.
QString registrationLogLine(const QString& logText, int lastCheckNo, int logCode, int key = 0);

// Registers the receipt; writeLog receives the log line before the receipt is sent. When the
// line cannot be written nothing is sent (NotRegistered, sent false): a receipt without its
// line could not be settled after a crash. With readAgain an unreadable number after an
// unanswered receipt is read once more before the outcome is Unknown. The receipt prints one
// document: a number after that is neither the one before nor the next is Unknown. Shows what
// failed through base::messages(); never throws.
Registration registerReceipt(fiscal::Register& reg, const fiscal::Receipt& receipt,
                             const QString& logText, int logCode, const LogWriter& writeLog,
                             bool readAgain = false, int key = 0);

}  // namespace money
