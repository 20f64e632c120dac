/*
 * Computes the amount the cashier sees in two currencies and the change due from the money
 * received, and runs the two-currency change calculator. ChangeBase cycles through three candidate
 * amounts on repeated presses: the amount due, the group sum and the counter amount. The amount it
 * shows becomes the base that change() subtracts from. CurrencyCalculator keeps the window's field
 * texts: each setter stores one field and recomputes the fields that depend on it. Conversions
 * between the currencies use the rate read once in the constructor, and each converted amount is
 * rounded once.
 */
#include "sale/change.h"

#include <cmath>

#include "base/messages.h"
#include "base/money.h"
#include "sale/fare.h"

namespace sale {

// Source 1 parses the amount-due text, and blank or unparseable text gives nothing. Sources 2 and
// 3 return the group sum or the counter amount, where 0 means absent. Any other number, including
// 0, gives nothing.
std::optional<double> ChangeBase::amountOf(int source, const Sources& src) {
  switch (source) {
    case 1:
      if (src.amountDue.trimmed().isEmpty()) return std::nullopt;
      return base::parseMoney(src.amountDue);
    case 2:
      if (src.groupSum == 0) return std::nullopt;
      return src.groupSum;
    case 3:
      if (src.counterAmount == 0) return std::nullopt;
      return src.counterAmount;
  }
  return std::nullopt;
}

int ChangeBase::firstSource(const Sources& src) {
  // With both sums 0 the amount due comes first. Otherwise a positive group sum wins, else the
  // counter amount: a group sum of 0 with a counter of 40 picks 3.
  if (src.groupSum == 0 && src.counterAmount == 0) return 1;
  return src.groupSum > 0 ? 2 : 3;
}

std::optional<double> ChangeBase::firstAmount(const Sources& src) {
  return amountOf(firstSource(src), src);
}

void ChangeBase::show(double amount) {
  // The text is the amount and the amount divided by kCurrencyRate, joined by a slash: 100 gives
  // the texts of 100 and 40.
  calcSum_ = base::moneyText(amount) + '/' + base::moneyText(amount / kCurrencyRate);
  base_ = amount;
}

bool ChangeBase::press(const Sources& src) {
  // Focus is requested only on a successful first press; every other press clears the request.
  focusPay_ = false;
  // An empty text means nothing has been shown since the last reset, so the first source is taken
  // instead of the next one in the cycle.
  if (calcSum_.isEmpty()) {
    const int s = firstSource(src);
    auto amount = amountOf(s, src);
    if (!amount) return false;
    source_ = s;
    show(*amount);
    focusPay_ = true;
    return true;
  }
  // Cycles 1→2→3→1. source_ moves before the amount is checked. If the next source is empty, the
  // press returns false and keeps the earlier text and base, and the following press moves past
  // that source.
  source_ = source_ % 3 + 1;
  auto amount = amountOf(source_, src);
  if (!amount) return false;
  show(*amount);
  return true;
}

void ChangeBase::reset() {
  // Clearing the text makes the next press a first press again.
  calcSum_.clear();
  base_.reset();
  source_ = 0;
  focusPay_ = false;
}

ChangeBase::Change ChangeBase::change(double received) const {
  Change c;
  // The change is received minus base, rounded. With no base yet the whole amount received is the
  // change. With base 37.5, receiving 50 gives 12.5, and receiving 30 gives -7.5, which is marked
  // negative.
  c.amount = base::moneyRounded(received - base_.value_or(0));
  c.text = base::moneyText(c.amount);
  c.negative = c.amount < 0;
  return c;
}

QString ChangeBase::receivedInAccountingCurrency(double received) {
  // Multiplies by kCurrencyRate: 20 received is written back as the text of 50.
  return base::moneyText(received * kCurrencyRate);
}

namespace {

// An amount of kopecks turned into the other currency (or scaled by a rate): the one rounding.
base::Kopecks scaled(double kopecks, double factor) {
  // Kopecks times factor are kopecks of the target currency. Dividing by 100 gives a money amount,
  // which moneyKopecks turns back into whole kopecks: 1000 kopecks at factor 2 give the kopecks of
  // 20.00.
  return base::moneyKopecks(kopecks * factor / 100.0);
}

}  // namespace

// Blank or unparseable text gives nothing, and callers treat that as a field that was not given.
std::optional<base::Kopecks> CurrencyCalculator::kopecksOf(const QString& text) {
  const auto v = base::parseMoney(text);
  if (!v) return std::nullopt;
  return base::moneyKopecks(*v);
}

CurrencyCalculator::CurrencyCalculator(double amountDue, const QString& cursGrn,
                                       const QString& cursRub) {
  // The defaults "1" and "2" give a rate_ of 2, so one hryvnia counts as two rubles.
  const auto g = base::parseMoney(cursGrn);
  const auto r = base::parseMoney(cursRub);
  // A rate that cannot be divided by keeps the window's defaults.
  if (g && r && *g > 0 && *r > 0) rate_ = *r / *g;
  // Going through the setter also fills debtRub. The pay fields are still blank at this point, so
  // no change is computed yet.
  setDebtGrn(base::moneyText(amountDue));
}

QString CurrencyCalculator::currencyText() const {
  return currency_ == Hryvnia ? QStringLiteral("ГРИВНА") : QStringLiteral("РУБЛИ");
}

void CurrencyCalculator::setDebtGrn(const QString& text) {
  debtGrn = text;
  const auto d = kopecksOf(text);
  // The ruble debt is the hryvnia kopecks times the rate: 150.00 at rate 2 is 15000 kopecks,
  // written as the text of 300.00. A debt that does not parse blanks this field.
  debtRub = d ? base::kopecksText(scaled(double(*d), rate_)) : QString();
  // Change is recomputed only once a payment is typed. Editing only the debt leaves the change
  // fields and the label as they were.
  if (!payGrn.trimmed().isEmpty() || !payRub.trimmed().isEmpty()) recomputeChange();
}

bool CurrencyCalculator::paymentAllowed() {
  // A payment field takes text only once the debt parses. Otherwise the message is shown and the
  // setter leaves its field unchanged.
  if (kopecksOf(debtGrn)) return true;
  base::messages().showMessage(QStringLiteral(" Не указана сумма к оплате "));
  return false;
}

void CurrencyCalculator::setPayGrn(const QString& text) {
  if (!paymentAllowed()) return;
  payGrn = text;
  recomputeChange();
}

void CurrencyCalculator::setPayRub(const QString& text) {
  if (!paymentAllowed()) return;
  payRub = text;
  recomputeChange();
}

std::optional<double> CurrencyCalculator::paidTotalGrn() const {
  const auto g = kopecksOf(payGrn);
  const auto r = kopecksOf(payRub);
  if (!g && !r) return std::nullopt;
  // Rubles are divided by the rate into hryvnia kopecks and are not rounded. A blank field counts
  // as 0 when the other one is given: 50.00 grn plus 100.00 rub at rate 2 give 5000 + 5000 =
  // 10000.
  return double(g.value_or(0)) + double(r.value_or(0)) / rate_;
}

void CurrencyCalculator::recomputeChange() {
  // The label and both change fields are cleared first, so every outcome starts from blanks.
  label.clear();
  const auto paid = paidTotalGrn();
  const double debt = double(kopecksOf(debtGrn).value_or(0));
  oddGrn.clear();
  oddRub.clear();
  if (!paid) return;
  // The surplus is in hryvnia kopecks and is multiplied by the rate when the change is given in
  // rubles; this is its only rounding. Paid 10000 against a debt of 8000 leaves 2000; in rubles at
  // rate 2 that is 4000 kopecks.
  const base::Kopecks change = scaled(*paid - debt, currency_ == Rubles ? rate_ : 1.0);
  // An exact payment, with change 0, also shows the not-enough label.
  if (change <= 0) {
    label = QStringLiteral("Недостаточно денег для оплаты ");
    return;
  }
  (currency_ == Hryvnia ? oddGrn : oddRub) = base::kopecksText(change);
}

void CurrencyCalculator::changeGiven(Currency given, const QString& text) {
  const auto paid = paidTotalGrn();
  if (!paid) {
    base::messages().showMessage(QStringLiteral(" Не указана сумма оплаты "));
    return;
  }
  label.clear();
  // The change still owed, in unrounded hryvnia kopecks.
  const double owedGrn = *paid - double(kopecksOf(debtGrn).value_or(0));
  const double givenKopecks = double(kopecksOf(text).value_or(0));
  base::Kopecks rest = 0;
  // The rest is written in the other currency. Owed 2000: giving 15.00 grn leaves 500 kopecks,
  // which at rate 2 is written as 1000 in oddRub. Giving 20.00 rub leaves 2000 − 1000 = 1000 in
  // oddGrn.
  if (given == Hryvnia) {
    oddGrn = text;
    rest = scaled(owedGrn - givenKopecks, rate_);
  } else {
    oddRub = text;
    rest = scaled(owedGrn - givenKopecks / rate_, 1.0);
  }
  QString& other = given == Hryvnia ? oddRub : oddGrn;
  // Giving more than is owed makes the rest negative. The other field is blanked, and the label
  // names the excess in the other currency.
  if (rest < 0) {
    other.clear();
    label = QStringLiteral("Должны доплатить ") + base::kopecksText(-rest) +
            (given == Hryvnia ? QStringLiteral(" руб.") : QStringLiteral(" грн."));
  } else {
    other = base::kopecksText(rest);
  }
}

void CurrencyCalculator::setOddGrn(const QString& text) {
  changeGiven(Hryvnia, text);
}
void CurrencyCalculator::setOddRub(const QString& text) {
  changeGiven(Rubles, text);
}

void CurrencyCalculator::switchCurrency() {
  // recomputeChange clears both change fields and writes only the selected one, so the change
  // moves to the other field.
  currency_ = currency_ == Hryvnia ? Rubles : Hryvnia;
  recomputeChange();
}

}  // namespace sale
