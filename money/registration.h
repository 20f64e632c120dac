#pragma once
// Registering one receipt on the register, the same for every money operation of the desk:
// read the number before, write the daily log line, print the receipt, read the number
// again. The receipt counts as registered only when the number read after is above 0 and
// differs from the one read before.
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

// The daily log line of an operation: its own pieces, then ">Последний чек:" and the
// register's number before, then ">Код:" and its code. Settling at the next login reads these
// lines back (unfinished.h).
QString registrationLogLine(const QString& logText, int lastCheckNo, int logCode);

// Registers the receipt; writeLog receives the log line before the receipt is sent. With
// readAgain an unreadable number after an unanswered receipt is read once more before the
// outcome is Unknown. Shows what failed through base::messages(); never throws.
Registration registerReceipt(fiscal::Register& reg, const fiscal::Receipt& receipt,
                             const QString& logText, int logCode,
                             const std::function<void(const QString&)>& writeLog,
                             bool readAgain = false);

}  // namespace money
