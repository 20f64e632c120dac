#pragma once
// Every message box and every question the workstation puts to the cashier goes through
// this interface. The desk installs the Qt dialogs; tests install a scripted stand-in, so no
// test ever waits on a modal window.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

namespace base {

class Messages {
 public:
  virtual ~Messages() = default;

  // A standard message box with one button.
  virtual void showMessage(const QString& text) = 0;
  // "ВНИМАНИЕ" window with "ОК".
  virtual void showNotice(const QString& text) = 0;
  // "ВНИМАНИЕ" window whose button is enabled only after two seconds; an empty line keeps
  // that line's default text.
  virtual void showAttention(const QString& line1 = {}, const QString& line2 = {}) = 0;

  // True only when "Да" was chosen; preferYes puts the focus on "Да".
  virtual bool askYesNo(const QString& question, bool preferYes) = 0;
  virtual bool askYesNoList(const QStringList& lines) = 0;

  // Mode 1 amount filter, 2 digit filter, otherwise free text. Empty text on cancel.
  virtual QString askText(const QString& initial, const QString& label1, const QString& label2,
                          int mode) = 0;
  // value is replaced by what was typed (also on cancel); returns the confirmation flag.
  virtual bool askAmount(const QString& label1, const QString& label2, double& value) = 0;
  virtual bool askNumber(double& value, const QString& prompt) = 0;
  virtual bool askInteger(int& value, const QString& prompt) = 0;
  virtual bool askTime(QTime& time) = 0;
  virtual bool askDate(QDate& date) = 0;
  virtual bool pickDate(QDate& date) = 0;
  virtual bool askDates(QDate& from, QDate& to) = 0;
  virtual bool askNumbers(int& from, int& to) = 0;
};

// The process-wide instance. Until one is installed, messages go to the standard error
// stream and every question is answered "no"/cancel (a console tool never blocks).
Messages& messages();
// Installs m (not owned); nullptr restores the console fallback.
void setMessages(Messages* m);

}  // namespace base
