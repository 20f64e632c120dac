#include "money/registration.h"

#include "base/messages.h"

namespace money {

namespace {

const QString kNoLog = QStringLiteral(" Не удается записать журнал кассы. Чек не печатается ");

// Line breaks of any kind become blanks.
QString oneLine(QString text) {
  for (const QChar c : {QChar('\r'), QChar('\n'), QChar(0x2028), QChar(0x2029), QChar(0x85),
                        QChar('\v'), QChar('\f')})
    text.replace(c, QLatin1Char(' '));
  return text;
}

}  // namespace

QString logPiece(const QString& name, const QString& value) {
  return QLatin1Char('>') + name + QLatin1Char(':') +
         oneLine(value).replace(QLatin1Char('>'), QLatin1Char(' '));
}

QString registrationLogLine(const QString& logText, int lastCheckNo, int logCode, int key) {
  QString line = oneLine(logText);
  if (key > 0) line += logPiece(QStringLiteral("Билет"), QString::number(key));
  return line + logPiece(QStringLiteral("Последний чек"), QString::number(lastCheckNo)) +
         logPiece(QStringLiteral("Код"), QString::number(logCode));
}

Registration registerReceipt(fiscal::Register& reg, const fiscal::Receipt& receipt,
                             const QString& logText, int logCode, const LogWriter& writeLog,
                             bool readAgain, int key) {
  Registration r;
  const fiscal::ReceiptNumbers before = reg.numbers(receipt);
  if (!before.ok) return r;  // nothing was sent
  r.lastCheckNo = before.counter;
  if (writeLog && !writeLog(registrationLogLine(logText, before.last, logCode, key))) {
    base::messages().showMessage(kNoLog);
    return r;  // nothing was sent
  }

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
  if (r.newCheckNo > 0 && r.newCheckNo == r.lastCheckNo + 1)
    r.outcome = Outcome::Registered;
  else if (r.newCheckNo == r.lastCheckNo)
    r.outcome = Outcome::NotRegistered;
  else
    // Another document printed in between, or the counter jumped: which number is this
    // receipt's cannot be told.
    r.outcome = Outcome::Unknown;
  return r;
}

}  // namespace money
