#pragma once
// The stand-in for the cashier in tests: it records every text shown and answers questions
// from a queue prepared by the test. An unexpected question is recorded and answered no.

#include <QDate>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <deque>
#include <functional>

#include "base/messages.h"
#include "tests/support/printers.h"

namespace testsupport {

class ScriptedMessages : public base::Messages {
 public:
  ScriptedMessages();   // installs itself
  ~ScriptedMessages();  // restores the console fallback

  // Answers, consumed in order by the questions asked: bool for yes/no, QString for text,
  // double/int for numbers, QDate/QTime for dates and times, a QVariantList of two values
  // for the interval dialogs. A null QVariant means "cancel".
  void answer(const QVariant& v) { answers_.push_back(v); }

  QStringList shown;       // every text shown, in order (messages, notices, attentions)
  QStringList asked;       // every question asked
  QStringList unexpected;  // questions that found no prepared answer
  // Called with each question before it is answered: what happens elsewhere while the cashier
  // reads it.
  std::function<void(const QString& question)> whenAsked;
  bool contains(const QString& text) const { return shown.contains(text); }

  void showMessage(const QString& text) override { shown << text; }
  void showNotice(const QString& text) override { shown << text; }
  void showAttention(const QString& l1, const QString& l2) override {
    shown << (l1.isEmpty() ? QStringLiteral("ДАННЫЕ МЕСТА УЖЕ ПРОДАНЫ") : l1) + "|" +
                 (l2.isEmpty() ? QStringLiteral("ПОВТОРИТЕ ПОПЫТКУ") : l2);
  }
  bool askYesNo(const QString& q, bool preferYes) override;
  bool askYesNoList(const QStringList& lines) override;
  QString askText(const QString& initial, const QString& l1, const QString& l2, int mode) override;
  bool askAmount(const QString& l1, const QString& l2, double& value) override;
  bool askNumber(double& value, const QString& prompt) override;
  bool askInteger(int& value, const QString& prompt) override;
  bool askTime(QTime& time) override;
  bool askDate(QDate& date) override;
  bool pickDate(QDate& date) override;
  bool askDates(QDate& from, QDate& to) override;
  bool askNumbers(int& from, int& to) override;

 private:
  QVariant next(const QString& question);
  std::deque<QVariant> answers_;
};

}  // namespace testsupport
