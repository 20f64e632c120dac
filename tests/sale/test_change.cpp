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
