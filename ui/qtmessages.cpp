/*
 * Implements each question as a dialog on the stack, centred over the active window: it runs
 * exec() and copies the dialog's answer back. Some methods report acceptance through exec()'s
 * result, others through the dialog's own yes() or ok().
 */
#include "ui/qtmessages.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/dialogs.h"

namespace ui {

void QtMessages::showMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok, dialogParent());
  box.exec();
}

void QtMessages::showNotice(const QString& text) {
  TFmMyMessege d(text, dialogParent());
  d.exec();
}

void QtMessages::showAttention(const QString& line1, const QString& line2) {
  TFmAttention d(line1, line2, dialogParent());
  d.exec();
}

bool QtMessages::askYesNo(const QString& question, bool preferYes) {
  TFmYesNo d(question, preferYes, dialogParent());
  d.exec();
  // The answer is the dialog's yes(), not the exec() result.
  return d.yes();
}

bool QtMessages::askYesNoList(const QStringList& lines) {
  TFmYesNo_Memo d(lines, dialogParent());
  d.exec();
  return d.yes();
}

QString QtMessages::askText(const QString& initial, const QString& label1, const QString& label2,
                            int mode) {
  TFmStrInf d(initial, label1, label2, mode, dialogParent());
  d.exec();
  return d.text();
}

bool QtMessages::askAmount(const QString& label1, const QString& label2, double& value) {
  TFmInf d(label1, label2, value, dialogParent());
  const bool ok = d.exec() == QDialog::Accepted;
  // value takes the dialog's value even when the dialog was not accepted; only the return tells
  // the two apart.
  value = d.value();
  return ok;
}

bool QtMessages::askNumber(double& value, const QString& prompt) {
  TFmNumber d(TFmNumber::Amount, value, prompt, dialogParent());
  d.exec();
  // Here the caller's value is left untouched unless the dialog reports ok().
  if (d.ok()) value = d.value();
  return d.ok();
}

bool QtMessages::askInteger(int& value, const QString& prompt) {
  TFmNumber d(TFmNumber::Integer, value, prompt, dialogParent());
  d.exec();
  if (d.ok()) value = d.intValue();
  return d.ok();
}

bool QtMessages::askTime(QTime& time) {
  TFmTime d(dialogParent());
  const bool ok = d.exec() == QDialog::Accepted;
  time = d.time();
  return ok;
}

bool QtMessages::askDate(QDate& date) {
  // An invalid date opens the dialog on today.
  TFmRetDat d(date.isValid() ? date : QDate::currentDate(), dialogParent());
  const bool ok = d.exec() == QDialog::Accepted;
  date = d.date();
  return ok;
}

bool QtMessages::pickDate(QDate& date) {
  TFmCalendar d(dialogParent());
  const bool ok = d.exec() == QDialog::Accepted;
  date = d.date();
  return ok;
}

bool QtMessages::askDates(QDate& from, QDate& to) {
  TFmDates d(from, to, dialogParent());
  const bool ok = d.exec() == QDialog::Accepted;
  // Both ends are copied back whatever the outcome, as with the time and date questions above.
  from = d.from();
  to = d.to();
  return ok;
}

bool QtMessages::askNumbers(int& from, int& to) {
  // Unlike askDates, the dialog starts without the caller's numbers; from and to are only outputs.
  TFmNumbers d(dialogParent());
  const bool ok = d.exec() == QDialog::Accepted;
  from = d.from();
  to = d.to();
  return ok;
}

}  // namespace ui
