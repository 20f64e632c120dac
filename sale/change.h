#pragma once
// Change for the cashier: the amount shown in two currencies (F7) with the change computed
// from the money received, and the two-currency change calculator (F11, "Калькулятор").
// Both are plain state machines; the window only copies texts in and out of its fields.

#include <QString>
#include <optional>

#include "base/money.h"

namespace sale {

// Accounting currency per hryvnia, as the sale window has always used it.
constexpr double kCurrencyRate = 2.5;

// Amount in two currencies and the change base of the sale window.
class ChangeBase {
 public:
  // The three amounts the window can show: the amount due (EdPrice as shown, blank when none),
  // the sum of the totals of the current multi-seat sale, the counter's amount.
  struct Sources {
    QString amountDue;
    double groupSum = 0;
    double counterAmount = 0;
  };

  // F7. Returns false when nothing changed. The first press (field empty) also asks the
  // window to move the focus to the received-amount field (focusPay()).
  bool press(const Sources& src);
  // The amount the first press takes (nothing when it would show none); the change calculator
  // opens with it.
  static std::optional<double> firstAmount(const Sources& src);

  const QString& calcSumText() const { return calcSum_; }  // EdCalcSum
  std::optional<double> base() const { return base_; }
  int source() const { return source_; }  // 1, 2, 3; 0 before the first press
  bool focusPay() const { return focusPay_; }
  void reset();

  // Enter in EdPay: received − base, as EdRet shows it; negative is painted red.
  struct Change {
    double amount = 0;
    QString text;
    bool negative = false;
  };
  Change change(double received) const;
  // F12: the amount received in hryvnia turned into the accounting currency (× 2.5), as the
  // text written back into EdPay.
  static QString receivedInAccountingCurrency(double received);

 private:
  static int firstSource(const Sources& src);
  static std::optional<double> amountOf(int source, const Sources& src);
  void show(double amount);

  QString calcSum_;
  std::optional<double> base_;
  int source_ = 0;
  bool focusPay_ = false;
};

// The change calculator window's rules. Fields are texts as the window shows them; blank
// means not given. Amounts are counted in kopecks of their currency; an amount turned into the
// other currency is rounded once, when it is written.
class CurrencyCalculator {
 public:
  enum Currency { Hryvnia = 0, Rubles = 1 };

  // amountDue: the amount chosen as on the first F7 press (0 when none). The rate is read
  // once: r = cursRub / cursGrn (defaults "1" and "2").
  explicit CurrencyCalculator(double amountDue, const QString& cursGrn = QStringLiteral("1"),
                              const QString& cursRub = QStringLiteral("2"));

  double rate() const { return rate_; }

  // Each setter takes the field's new text and recomputes what depends on it.
  void setDebtGrn(const QString& text);
  void setPayGrn(const QString& text);
  void setPayRub(const QString& text);
  void setOddGrn(const QString& text);
  void setOddRub(const QString& text);
  void switchCurrency();  // F9

  Currency oddCurrency() const { return currency_; }
  QString currencyText() const;  // "ГРИВНА" / "РУБЛИ"

  QString debtGrn, debtRub, payGrn, payRub, oddGrn, oddRub;
  QString label;  // "Недостаточно денег для оплаты ", "Должны доплатить ..." or empty

 private:
  bool paymentAllowed();
  void recomputeChange();
  void changeGiven(Currency given, const QString& text);
  // Paid in all, in kopecks of hryvnia (not rounded: rubles turned into hryvnia).
  std::optional<double> paidTotalGrn() const;
  static std::optional<base::Kopecks> kopecksOf(const QString& text);

  double rate_ = 2;
  Currency currency_ = Hryvnia;
};

}  // namespace sale
