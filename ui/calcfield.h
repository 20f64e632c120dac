#pragma once
// Calculator fields: a one-line edit where the cashier types an arithmetic expression and
// Enter puts its value in place. A failed evaluation keeps the expression and shows the error
// with its position (the caret goes there), so a mistyped "12,5" is never taken as 12.

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

namespace ui {

class FormBase;

// The cent adjustment of F5: x × 10^4 without decimals, right-aligned in 10 characters; when
// its last two characters do not start with "0" and read below 57, one cent comes off.
double CentAdjust(double x);

class CalculatorField : public QObject {
  Q_OBJECT
 public:
  // decimals: the field with the number of decimals ("2" when absent; blank means 0).
  // previous: the label that keeps the previous expression (optional).
  explicit CalculatorField(QLineEdit* edit, QLineEdit* decimals = nullptr,
                           QLabel* previous = nullptr);

  // Enter (and F5 with centAdjust): evaluates, keeps the expression in the label and puts
  // the value, right-aligned in 15 characters, into the field. False after an error.
  bool evaluate(bool centAdjust = false);
  // F6: the previous expression back into the field.
  void recall();
  // Esc: empties the field and the label.
  void clear();

  // Declares the field on a window's form with its keys: Enter, F5, F6, Esc.
  void attach(FormBase& form, const QString& hint);

  QLineEdit* edit() const { return edit_; }

 private:
  int decimals() const;
  QPointer<QLineEdit> edit_;
  QPointer<QLineEdit> decimals_;
  QPointer<QLabel> previous_;
};

}  // namespace ui
