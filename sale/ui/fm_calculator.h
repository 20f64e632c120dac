#pragma once
// "Калькулятор": change counted in two currencies when a passenger pays partly in hryvnia and
// partly in rubles. The amount due comes from the sale window (as its first F7 press would
// take it); the cashier types what was paid in each currency and reads the change in the
// chosen one, or types the change given in one currency and reads what is still due in the
// other. Keys: F1 amount due, F2 and F3 paid in hryvnia and in rubles, F4 and F5 change in
// hryvnia and in rubles, F9 the other change currency, F10 close; Enter goes paid hryvnia →
// paid rubles → change hryvnia → change rubles. The arithmetic is CurrencyCalculator's
// (sale/change.h); this window copies texts in and out.

#include "sale/change.h"
#include "ui/formdialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace sale {

class TFmCalculator : public ui::FormDialog {
  Q_OBJECT

 public:
  // amountDue: 0 when the sale window has none.
  explicit TFmCalculator(double amountDue, QWidget* parent = nullptr);

  const CurrencyCalculator& calculator() const { return calc_; }

  QLineEdit* EdDebt_Grn = nullptr;
  QLineEdit* EdDebt_Rub = nullptr;
  QLineEdit* EdPay_Grn = nullptr;
  QLineEdit* EdPay_Rub = nullptr;
  QLineEdit* EdOdd_Grn = nullptr;
  QLineEdit* EdOdd_Rub = nullptr;
  QLineEdit* EdCurs_Grn = nullptr;
  QLineEdit* EdCurs_Rub = nullptr;
  QComboBox* CbOdd = nullptr;  // "ГРИВНА" / "РУБЛИ"
  QLabel* LInf = nullptr;  // "Недостаточно денег для оплаты ", "Должны доплатить ..."

 private:
  // The field `edited` was typed into; every other field shows the calculator's texts.
  void edited(QLineEdit* field, const QString& text);
  void showTexts(const QLineEdit* except = nullptr);

  CurrencyCalculator calc_;
};

}  // namespace sale
