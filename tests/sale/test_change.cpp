// Change for the cashier: the amount in two currencies with its change, and the two-currency
// calculator.
#include <gtest/gtest.h>

#include "sale/change.h"
#include "tests/support/printers.h"
#include "tests/support/scripted_messages.h"

using namespace sale;

TEST(ChangeBase, FirstPressPicksTheSourceThenCycles) {
  ChangeBase c;
  // Nothing to show.
  EXPECT_FALSE(c.press({"", 0, 0}));
  EXPECT_TRUE(c.calcSumText().isEmpty());

  // Only the amount due: source 1, and the focus goes to the money received.
  EXPECT_TRUE(c.press({"125.00", 0, 0}));
  EXPECT_EQ(c.source(), 1);
  EXPECT_EQ(c.calcSumText(), "125.00/50.00");
  EXPECT_TRUE(c.focusPay());
  // Sources 2 and 3 are empty: the next presses show nothing new.
  EXPECT_FALSE(c.press({"125.00", 0, 0}));
  EXPECT_FALSE(c.press({"125.00", 0, 0}));
  EXPECT_EQ(c.calcSumText(), "125.00/50.00");
  EXPECT_TRUE(c.press({"125.00", 0, 0}));  // back at 1
  EXPECT_FALSE(c.focusPay());

  c.reset();
  EXPECT_TRUE(c.press({"10.00", 0, 33.3}));  // the counter wins over the amount due
  EXPECT_EQ(c.source(), 3);
  c.reset();
  EXPECT_TRUE(c.press({"10.00", 40.25, 33.3}));
  EXPECT_EQ(c.source(), 2);
  EXPECT_EQ(c.calcSumText(), "40.25/16.10");
  EXPECT_TRUE(c.press({"10.00", 40.25, 33.3}));
  EXPECT_EQ(c.source(), 3);
  EXPECT_DOUBLE_EQ(*c.base(), 33.3);
}

TEST(ChangeBase, ChangeFromTheMoneyReceived) {
  ChangeBase c;
  c.press({"137.03", 0, 0});
  ChangeBase::Change ch = c.change(200);
  EXPECT_EQ(ch.text, "62.97");
  EXPECT_FALSE(ch.negative);
  ch = c.change(100);
  EXPECT_EQ(ch.text, "-37.03");
  EXPECT_TRUE(ch.negative);
  EXPECT_EQ(ChangeBase::receivedInAccountingCurrency(60), "150.00");
  EXPECT_EQ(c.change(150).text, "12.97");
}

TEST(CurrencyCalculator, ChangeInEitherCurrency) {
  testsupport::ScriptedMessages cashier;
  CurrencyCalculator calc(100);
  EXPECT_DOUBLE_EQ(calc.rate(), 2);
  EXPECT_EQ(calc.debtGrn, "100.00");
  EXPECT_EQ(calc.debtRub, "200.00");

  calc.setPayGrn("50");
  EXPECT_EQ(calc.label, "Недостаточно денег для оплаты ");
  EXPECT_TRUE(calc.oddGrn.isEmpty());
  calc.setPayRub("150");  // 50 + 75 = 125 hryvnia paid
  EXPECT_EQ(calc.oddGrn, "25.00");
  EXPECT_TRUE(calc.label.isEmpty());
  calc.switchCurrency();
  EXPECT_EQ(calc.currencyText(), "РУБЛИ");
  EXPECT_EQ(calc.oddRub, "50.00");
  EXPECT_TRUE(calc.oddGrn.isEmpty());

  // 20 hryvnia given back: 5 hryvnia = 10 rubles still due.
  calc.setOddGrn("20");
  EXPECT_EQ(calc.oddRub, "10.00");
  calc.setOddGrn("30");
  EXPECT_EQ(calc.label, "Должны доплатить 10.00 руб.");
  calc.setOddRub("60");
  EXPECT_EQ(calc.label, "Должны доплатить 5.00 грн.");
  EXPECT_TRUE(cashier.shown.isEmpty());
}

TEST(CurrencyCalculator, RefusesWithoutAmounts) {
  testsupport::ScriptedMessages cashier;
  CurrencyCalculator calc(0, "0", "2");  // a rate that cannot divide keeps the default
  EXPECT_DOUBLE_EQ(calc.rate(), 2);
  calc.setOddGrn("5");
  EXPECT_EQ(cashier.shown, QStringList{" Не указана сумма оплаты "});
  calc.setDebtGrn("");
  calc.setPayGrn("10");
  EXPECT_EQ(cashier.shown.last(), " Не указана сумма к оплате ");
  EXPECT_TRUE(calc.payGrn.isEmpty());
  CurrencyCalculator other(10, "1", "2.5");
  EXPECT_EQ(other.debtRub, "25.00");
}

// The calculator counts in kopecks and rounds an amount turned into the other currency once.
TEST(CurrencyCalculator, TableOfPaymentsAndChange) {
  struct Case {
    double due;
    QString cursGrn, cursRub;
    QString payGrn, payRub;
    bool rubles;  // change in rubles
    QString debtRub, oddGrn, oddRub, label;
  };
  const Case cases[] = {
      // Paid exactly: no change to give.
      {100, "1", "2", "100", "", false, "200.00", "", "", "Недостаточно денег для оплаты "},
      // 0.10 + 0.20 paid for 0.30 due: kopecks, not binary fractions.
      {0.3, "1", "2", "0.1", "0.4", false, "0.60", "", "", "Недостаточно денег для оплаты "},
      {0.3, "1", "2", "0.11", "0.4", false, "0.60", "0.01", "", ""},
      // Ten rubles for three hryvnia: amounts turned into rubles are rounded when written.
      {5, "3", "10", "3", "10", false, "16.67", "1.00", "", ""},
      {5, "3", "10", "3", "10", true, "16.67", "", "3.33", ""},
      {137.04, "1", "2.5", "", "400", true, "342.60", "", "57.40", ""},
  };
  for (const Case& c : cases) {
    testsupport::ScriptedMessages cashier;
    CurrencyCalculator calc(c.due, c.cursGrn, c.cursRub);
    if (c.rubles) calc.switchCurrency();
    if (!c.payGrn.isEmpty()) calc.setPayGrn(c.payGrn);
    if (!c.payRub.isEmpty()) calc.setPayRub(c.payRub);
    const std::string what = QString("%1 %2/%3").arg(c.due).arg(c.payGrn, c.payRub).toStdString();
    EXPECT_EQ(calc.debtRub, c.debtRub) << what;
    EXPECT_EQ(calc.oddGrn, c.oddGrn) << what;
    EXPECT_EQ(calc.oddRub, c.oddRub) << what;
    EXPECT_EQ(calc.label, c.label) << what;
    EXPECT_TRUE(cashier.shown.isEmpty()) << what;
  }
}

TEST(ChangeBase, TheCalculatorOpensWithTheFirstPressAmount) {
  EXPECT_FALSE(ChangeBase::firstAmount({"", 0, 0}));
  EXPECT_DOUBLE_EQ(*ChangeBase::firstAmount({"125.00", 0, 0}), 125);
  EXPECT_DOUBLE_EQ(*ChangeBase::firstAmount({"125.00", 40.25, 33.3}), 40.25);
  EXPECT_DOUBLE_EQ(*ChangeBase::firstAmount({"125.00", 0, 33.3}), 33.3);
  // The counter's amount, even with nothing due now.
  EXPECT_DOUBLE_EQ(*ChangeBase::firstAmount({"", 0, 33.3}), 33.3);
}
