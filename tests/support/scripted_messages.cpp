/*
 * Each question is recorded, passed to the whenAsked hook, then answered from the front of the
 * prepared queue. When the queue is empty, the question is logged as unexpected and gets a null
 * variant, which every ask method reads as cancel or no. The constructor and destructor register
 * and unregister the instance through base::setMessages.
 */
#include "tests/support/scripted_messages.h"

namespace testsupport {

ScriptedMessages::ScriptedMessages() {
  base::setMessages(this);
}
ScriptedMessages::~ScriptedMessages() {
  base::setMessages(nullptr);
}

QVariant ScriptedMessages::next(const QString& question) {
  asked << question;
  // The hook runs before an answer is taken, so it can still queue answers or change state that
  // the tested code reads afterwards.
  if (whenAsked) whenAsked(question);
  if (answers_.empty()) {
    unexpected << question;
    return {};
  }
  QVariant v = answers_.front();
  answers_.pop_front();
  return v;
}

bool ScriptedMessages::askYesNo(const QString& q, bool) {
  return next(q).toBool();
}

bool ScriptedMessages::askYesNoList(const QStringList& lines) {
  // A multi-line question is recorded as one entry, with its lines joined by newlines.
  return next(lines.join('\n')).toBool();
}

QString ScriptedMessages::askText(const QString&, const QString& l1, const QString& l2, int) {
  // Text prompts are recorded as "l1|l2"; the initial text and the mode are not recorded.
  const QVariant v = next(l1 + "|" + l2);
  return v.isNull() ? QString() : v.toString();
}

bool ScriptedMessages::askAmount(const QString& l1, const QString& l2, double& value) {
  const QVariant v = next(l1 + "|" + l2);
  if (v.isNull()) return false;
  value = v.toDouble();
  return true;
}

bool ScriptedMessages::askNumber(double& value, const QString& prompt) {
  const QVariant v = next(prompt);
  if (v.isNull()) return false;
  value = v.toDouble();
  return true;
}

bool ScriptedMessages::askInteger(int& value, const QString& prompt) {
  const QVariant v = next(prompt);
  if (v.isNull()) return false;
  value = v.toInt();
  return true;
}

bool ScriptedMessages::askTime(QTime& time) {
  const QVariant v = next("time");
  if (v.isNull()) return false;
  time = v.toTime();
  return true;
}

bool ScriptedMessages::askDate(QDate& date) {
  const QVariant v = next("date");
  // Unlike the other dialogs, a cancelled date also clears the output to an invalid QDate.
  if (v.isNull()) {
    date = QDate();
    return false;
  }
  date = v.toDate();
  return true;
}

bool ScriptedMessages::pickDate(QDate& date) {
  return askDate(date);
}

bool ScriptedMessages::askDates(QDate& from, QDate& to) {
  const QVariant v = next("dates");
  if (v.isNull()) return false;
  // Expects two values; a missing entry converts from an empty variant, so a one-date list leaves
  // to as an invalid QDate.
  const QVariantList l = v.toList();
  from = l.value(0).toDate();
  to = l.value(1).toDate();
  return true;
}

bool ScriptedMessages::askNumbers(int& from, int& to) {
  const QVariant v = next("numbers");
  if (v.isNull()) return false;
  const QVariantList l = v.toList();
  from = l.value(0).toInt();
  to = l.value(1).toInt();
  return true;
}

}  // namespace testsupport
