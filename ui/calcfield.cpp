/*
 * Binds a line edit to arithmetic evaluation through base::EvaluateExpression. Enter evaluates the
 * typed expression and F5 does the same with CentAdjust applied. F6 puts the last good expression
 * back from the label, and Esc empties both the field and the label.
 */
#include "ui/calcfield.h"

#include <QLabel>
#include <QLineEdit>

#include "base/evaluator.h"
#include "base/messages.h"
#include "base/money.h"
#include "ui/filters.h"
#include "ui/formbase.h"

namespace ui {

// For x = 1.2345 the text is "     12345" and the tail is "45", which reads 45, below 57, so
// 1.2245 comes back. For x = 1.2305 the tail "05" starts with "0" and x is returned unchanged.
double CentAdjust(double x) {
  const QString s = QString::asprintf("%10.0f", x * 10000);
  const QString tail = s.right(2);
  if (tail.size() < 2 || tail[0] == QLatin1Char('0')) return x;
  bool ok = false;
  const int v = tail.trimmed().toInt(&ok);
  if (ok && v < 57) return x - 0.01;
  return x;
}

CalculatorField::CalculatorField(QLineEdit* edit, QLineEdit* decimals, QLabel* previous)
    : QObject(edit), edit_(edit), decimals_(decimals), previous_(previous) {}

int CalculatorField::decimals() const {
  if (!decimals_) return 2;
  // Text that is blank or does not read as a number gives 0 decimals; the count is kept between 0
  // and 10.
  return qBound(0, decimals_->text().trimmed().toInt(), 10);
}

bool CalculatorField::evaluate(bool centAdjust) {
  const QString expression = edit_->text();
  const base::Evaluation e = base::EvaluateExpression(expression);
  if (!e.ok()) {
    base::messages().showMessage(base::evaluationErrorText(e));
    // The caret goes one place before errorPos and never below position 0.
    edit_->setCursorPosition(qMax(0, e.errorPos - 1));
    return false;
  }
  double v = e.value;
  if (centAdjust) v = CentAdjust(v);
  // Only an expression that evaluated replaces the kept one, so F6 never recalls a failing
  // expression.
  if (previous_) previous_->setText(expression);
  edit_->setText(base::formatAmount(v, decimals()));
  return true;
}

void CalculatorField::recall() {
  if (previous_) edit_->setText(previous_->text());
}

void CalculatorField::clear() {
  edit_->clear();
  if (previous_) previous_->clear();
}

void CalculatorField::attach(FormBase& form, const QString& hint) {
  form.field(edit_, hint,
             [this] {
               evaluate();
               return false;
             })
      .key(
          Qt::Key_F5, [this] { evaluate(true); }, edit_)
      .key(
          Qt::Key_F6, [this] { recall(); }, edit_)
      .escape([this] { clear(); }, edit_);
}

}  // namespace ui
