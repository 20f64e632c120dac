#include "money/registration.h"

namespace money {

QString registrationLogLine(const QString& logText, int lastCheckNo, int logCode) {
  return logText + QStringLiteral(">Последний чек:") + QString::number(lastCheckNo) +
         QStringLiteral(">Код:") + QString::number(logCode);
}

Registration registerReceipt(fiscal::Register& reg, const fiscal::Receipt& receipt,
                             const QString& logText, int logCode,
                             const std::function<void(const QString&)>& writeLog, bool readAgain) {
  Registration r;
  const fiscal::ReceiptNumbers before = reg.numbers(receipt);
  if (!before.ok) return r;  // nothing was sent
  r.lastCheckNo = before.counter;
  if (writeLog) writeLog(registrationLogLine(logText, before.last, logCode));

  const fiscal::PrintResult printed = reg.print(receipt);
  if (printed == fiscal::PrintResult::NotSent) return r;
  r.sent = true;

  // Whatever the answer, the number decides: a receipt refused after printing, or printed
  // without an answer, still carries a new number.
  fiscal::ReceiptNumbers after = reg.numbers(receipt);
  const bool refused = printed == fiscal::PrintResult::Refused;
  if (!after.ok && !refused && readAgain) after = reg.numbers(receipt);
  if (!after.ok) {
    r.outcome = refused ? Outcome::NotRegistered : Outcome::Unknown;
    return r;
  }
  r.newCheckNo = after.counter;
  r.outcome = r.newCheckNo > 0 && r.newCheckNo != r.lastCheckNo ? Outcome::Registered
                                                                : Outcome::NotRegistered;
  return r;
}

}  // namespace money
