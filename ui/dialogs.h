#pragma once
// The small modal windows that the other windows use to ask the cashier something. Each is
// created for one question, shown modally, read and destroyed; none keeps state between
// calls. Windows normally ask through base::messages() (QtMessages runs these dialogs); tests
// construct a dialog, show it and drive it with key events.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include "ui/formdialog.h"

class QCalendarWidget;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;
class QTimer;
class QAction;

namespace ui {

// "???": the question with " ?", "Да"/"Нет"; the focus starts on the preferred answer.
class TFmYesNo : public FormDialog {
  Q_OBJECT
 public:
  TFmYesNo(const QString& question, bool preferYes, QWidget* parent = nullptr);
  bool yes() const { return yes_; }

  QLabel* lInf;
  QPushButton* BtYes;
  QPushButton* BtNo;

 private:
  bool yes_ = false;
};

// "Что будет": a list of lines (at most 100) and "Да"/"Нет", the focus on "Нет".
class TFmYesNo_Memo : public FormDialog {
  Q_OBJECT
 public:
  explicit TFmYesNo_Memo(const QStringList& lines, QWidget* parent = nullptr);
  bool yes() const { return yes_; }

  QListWidget* lInf;
  QPushButton* BtYes;
  QPushButton* BtNo;

 private:
  bool yes_ = false;
};

// "ВНИМАНИЕ" with one text and "ОК".
class TFmMyMessege : public FormDialog {
  Q_OBJECT
 public:
  explicit TFmMyMessege(const QString& text, QWidget* parent = nullptr);

  QLabel* lInf;
  QPushButton* BtOk;
};

// "ВНИМАНИЕ" with two lines; its "OK" is enabled (and focused) only two seconds after the
// window opens, so a key typed in the rush of selling cannot dismiss it unread.
class TFmAttention : public FormDialog {
  Q_OBJECT
 public:
  static constexpr int kDelayMs = 2000;
  TFmAttention(const QString& line1 = {}, const QString& line2 = {}, QWidget* parent = nullptr);

  QLabel* L1;
  QLabel* L2;
  QPushButton* BtOk;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QTimer* timer_;
};

// "Укажите необходимую информацию": a line of text. Mode 1 amount field, mode 2 digit
// field, other modes free text.
class TFmStrInf : public FormDialog {
  Q_OBJECT
 public:
  TFmStrInf(const QString& initial, const QString& label1, const QString& label2, int mode,
            QWidget* parent = nullptr);
  // The text on confirmation, empty on cancel.
  QString text() const;

  QLabel* LInf1;
  QLabel* LInf2;
  QLineEdit* EdInf;
  QPushButton* BtOk;
  QPushButton* BtCancel;

 private:
  void confirm();
  int mode_;
};

// "Укажите информацию": an amount.
class TFmInf : public FormDialog {
  Q_OBJECT
 public:
  TFmInf(const QString& label1, const QString& label2, double value, QWidget* parent = nullptr);
  // The number in the edit (0 when blank or not a number), on confirmation and on cancel.
  double value() const;

  QLabel* LInf1;
  QLabel* LInf2;
  QLineEdit* EdInf;

 private:
  void confirm();
};

// "Укажите информацию": a number, with a calculator field (F2).
class TFmNumber : public FormDialog {
  Q_OBJECT
 public:
  enum Mode { Amount, Integer };
  TFmNumber(Mode mode, double value, const QString& prompt, QWidget* parent = nullptr);
  bool ok() const { return ok_; }
  double value() const { return value_; }
  int intValue() const { return intValue_; }

  QLabel* LInf;
  QLineEdit* EdNumber;
  QLineEdit* EdCalc;
  QPushButton* BtOk;
  QPushButton* BtCancel;

 private:
  void confirm();
  bool calculate();  // evaluates EdCalc in place; false (and a message) when it fails
  Mode mode_;
  bool ok_ = false;
  double value_ = 0;
  int intValue_ = 0;
};

// "Укажите время".
class TFmTime : public FormDialog {
  Q_OBJECT
 public:
  explicit TFmTime(QWidget* parent = nullptr);
  QTime time() const;

  QTimeEdit* DtTime;
};

// "Укажите дату": a date picker and the month calendar beside it.
class TFmRetDat : public FormDialog {
  Q_OBJECT
 public:
  explicit TFmRetDat(const QDate& date, QWidget* parent = nullptr);
  // The date confirmed; the zero (null) date when cancelled.
  QDate date() const { return result() == Accepted ? date_ : QDate(); }

  QDateEdit* DtInf;
  QCalendarWidget* MtInf;

 private:
  QDate date_;
};

// "Календарь": a date, today proposed.
class TFmCalendar : public FormDialog {
  Q_OBJECT
 public:
  explicit TFmCalendar(QWidget* parent = nullptr);
  QDate date() const { return result() == Accepted ? date_ : QDate(); }

  QDateEdit* DtDat;
  QAction* AcOk;
  QAction* AcCancel;

 private:
  QDate date_;
};

// "Укажите интервал дат": two dates.
class TFmDates : public FormDialog {
  Q_OBJECT
 public:
  // Invalid dates start at the window's own proposal, 2 March 2015.
  TFmDates(const QDate& from = {}, const QDate& to = {}, QWidget* parent = nullptr);
  QDate from() const;
  QDate to() const;

  QDateEdit* Dt1;
  QDateEdit* Dt2;
};

// "Интервал номеров": two numbers from digit fields (0 for a blank field).
class TFmNumbers : public FormDialog {
  Q_OBJECT
 public:
  explicit TFmNumbers(QWidget* parent = nullptr);
  int from() const;
  int to() const;

  QLineEdit* EdMin;
  QLineEdit* EdMax;
};

// The texts of the dialogs, for callers and tests.
inline constexpr char16_t kWrongInput[] = u"Не верно указана информация ";

// "Найдите ": an open-file dialog for a mask such as "/path/*.dbf" or "*.*".
QString FindFileDialog(const QString& mask);

}  // namespace ui
