// Rounding of money to kopecks and its texts.
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

#include "base/money.h"
#include "tests/support/printers.h"

TEST(RoundMoney, TheExactValueOfTheDoubleDecides) {
  struct Case {
    double in;
    double out;
    const char* text;
  };
  const Case cases[] = {
      {20.25 / 2, 10.13, "10.13"},  // 10.125 exactly: a tie, away from zero
      {2.675, 2.67, "2.67"},        // stored as 2.67499999...: below the tie
      {1.005, 1.0, "1.00"},         // stored below the tie as well
      {0.125, 0.13, "0.13"},
      {0.375, 0.38, "0.38"},
      {-10.125, -10.13, "-10.13"},
      {-2.675, -2.67, "-2.67"},
      {9.995, 9.99, "9.99"},      // 9.99499999...
      {99.995, 100.0, "100.00"},  // 99.99500000000000454...
      {0.005, 0.01, "0.01"},      // 0.005000000000000000104...
      {-0.004, 0.0, "0.00"},      // no negative zero
      {110.0 / 1.1, 100.0, "100.00"},
      {1e15 + 0.125, 1e15 + 0.13, "1000000000000000.13"},  // exact tie at a large amount
      {123456.785, 123456.79, "123456.79"},                // 123456.78500000000349...: above
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(base::moneyRounded(c.in), c.out) << c.text;
    EXPECT_EQ(base::moneyText(c.in), QString::fromLatin1(c.text)) << c.text;
  }
  EXPECT_FALSE(std::signbit(base::moneyRounded(-0.001)));
}

TEST(RoundMoney, TextsUseAPointWhateverTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  const QLocale qt;
  if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "no Russian locale";
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  EXPECT_EQ(base::moneyText(1234.5), "1234.50");
  EXPECT_DOUBLE_EQ(*base::parseMoney("12,5"), 12.5);
  EXPECT_DOUBLE_EQ(*base::parseMoney("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(base::moneyRounded(20.25 / 2), 10.13);
  std::setlocale(LC_ALL, saved.c_str());
  QLocale::setDefault(qt);
  EXPECT_FALSE(base::parseMoney("").has_value());
  EXPECT_FALSE(base::parseMoney("12a").has_value());
  EXPECT_FALSE(base::parseMoney("1.2.3").has_value());
}

// The kept share of a fare: x * 100 + 0.1 to the nearest integer, halves to even.
TEST(ProfitRound, AddsATenthOfAKopeckThenRoundsHalvesToEven) {
  struct Case {
    double in;
    double out;
  };
  const Case cases[] = {
      {0.0, 0.0},       // 0.1 -> 0
      {1.234, 1.24},    // 123.5 exactly -> 124 (even)
      {1.004, 1.0},     // 100.5 -> 100 (even)
      {1.014, 1.02},    // 101.5 -> 102 (even)
      {0.994, 1.0},     // 99.5 -> 100 (even)
      {0.024, 0.02},    // 2.5 -> 2 (even)
      {0.004, 0.0},     // 0.5 -> 0 (even)
      {12.345, 12.35},  // 1234.6 -> 1235
      {2.5, 2.5},       // 250.1 -> 250
      {-1.0, -1.0},     // -99.9 -> -100
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(base::profitRound(c.in), c.out) << c.in;
}
