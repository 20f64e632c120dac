/*
 * Declares the dialog-backed implementation of the message and question interface and, next to it,
 * free functions that forward each call to whatever implementation base::messages() returns, so
 * callers never name the concrete class.
 */
#pragma once
// The desk's messages and questions: the real dialogs, shown modally over the active window.
// Install once at start-up: `static ui::QtMessages qtMessages; base::setMessages(&qtMessages);`

#include "base/messages.h"

namespace ui {

// Every member overrides base::Messages and the class holds no fields, so one instance serves the
// whole program.
class QtMessages : public base::Messages {
 public:
  void showMessage(const QString& text) override;
  void showNotice(const QString& text) override;
  // Default arguments are taken from the static type, so these apply only to calls made through a
  // QtMessages; ShowAttention below supplies the same empty lines itself.
  void showAttention(const QString& line1 = {}, const QString& line2 = {}) override;
  bool askYesNo(const QString& question, bool preferYes) override;
  bool askYesNoList(const QStringList& lines) override;
  QString askText(const QString& initial, const QString& label1, const QString& label2,
                  int mode) override;
  bool askAmount(const QString& label1, const QString& label2, double& value) override;
  bool askNumber(double& value, const QString& prompt) override;
  bool askInteger(int& value, const QString& prompt) override;
  bool askTime(QTime& time) override;
  bool askDate(QDate& date) override;
  bool pickDate(QDate& date) override;
  bool askDates(QDate& from, QDate& to) override;
  bool askNumbers(int& from, int& to) override;
};

// The workstation's names for the questions; each goes through messages(), so tests answer
// them with the scripted cashier.
inline bool AskYesNo(const QString& question, bool preferYes) {
  // The answer is whatever the installed implementation returns; with QtMessages it is a modal
  // dialog.
  return base::messages().askYesNo(question, preferYes);
}
inline bool AskYesNoList(const QStringList& lines) {
  return base::messages().askYesNoList(lines);
}
inline void ShowNotice(const QString& text) {
  base::messages().showNotice(text);
}
inline void ShowAttention(const QString& line1 = {}, const QString& line2 = {}) {
  base::messages().showAttention(line1, line2);
}
inline QString AskText(const QString& initial, const QString& label1, const QString& label2,
                       int mode) {
  return base::messages().askText(initial, label1, label2, mode);
}
inline bool AskAmount(const QString& label1, const QString& label2, double& value) {
  // With QtMessages, value seeds the dialog and is overwritten with its result.
  return base::messages().askAmount(label1, label2, value);
}
inline bool AskNumber(double& value, const QString& prompt) {
  return base::messages().askNumber(value, prompt);
}
inline bool AskInteger(int& value, const QString& prompt) {
  return base::messages().askInteger(value, prompt);
}
inline bool AskTime(QTime& time) {
  return base::messages().askTime(time);
}
inline bool AskDate(QDate& date) {
  // With QtMessages an invalid date is replaced by today before the dialog opens.
  return base::messages().askDate(date);
}
inline bool PickDate(QDate& date) {
  return base::messages().pickDate(date);
}
inline bool AskDates(QDate& from, QDate& to) {
  return base::messages().askDates(from, to);
}
inline bool AskNumbers(int& from, int& to) {
  // With QtMessages, from and to are pure outputs; the dialog is not seeded with them.
  return base::messages().askNumbers(from, to);
}

}  // namespace ui
