/*
 * Table-driven tests of the amount-in-words functions. Each case names a language and currency
 * variant, an amount and the exact expected text. The cases cover grammatical number endings,
 * teens, hundreds, thousands and millions, kopeck rounding, and the amounts that give empty text.
 * A separate test checks the report wrapper, which capitalises the text and picks the currency
 * from its third argument.
 */
#include <gtest/gtest.h>

#include "base/sumwords.h"

using namespace base;

struct WordsCase {
  // Variant 0 selects the rouble function; 1 and 2 are passed to the hryvnia function as its
  // language choice.
  int variant;  // 1 Russian hryvnias, 2 Ukrainian hryvnias, 0 roubles
  double amount;
  const char* words;
};
// Lets gtest name a failing case by variant and amount instead of printing its raw bytes.
void PrintTo(const WordsCase& c, std::ostream* os) {
  *os << c.variant << ":" << c.amount;
}

class SumWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SumWords, Spells) {
  const auto& c = GetParam();
  const QString got = c.variant == 0 ? SumInWordsRub(c.amount) : SumInWordsUah(c.variant, c.amount);
  EXPECT_EQ(got.toStdString(), std::string(c.words)) << c.amount;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SumWords,
    ::testing::Values(
        WordsCase{1, 1, "одна гривна 00 коп"}, WordsCase{1, 2, "две гривны 00 коп"},
        WordsCase{1, 5, "пять гривен 00 коп"}, WordsCase{1, 21, "двадцать одна гривна 00 коп"},
        WordsCase{1, 1234.56, "одна тысяча двести тридцать четыре гривны 56 коп"},
        WordsCase{2, 1234.56, "одна тисяча двісті тридцять чотори гривні 56 коп"},
        WordsCase{1, 0.75, ""}, WordsCase{1, 1000000000, ""}, WordsCase{1, 2e9, ""},
        WordsCase{1, 11, "одиннадцать гривен 00 коп"},
        WordsCase{1, 19, "девятнадцать гривен 00 коп"},
        WordsCase{1, 5000000, "пять миллион гривен 00 коп"},
        WordsCase{1, 2000000, "две миллиона гривен 00 коп"},
        WordsCase{1, 3.05, "три гривны 05 коп"},
        WordsCase{1, 0.999, "одна гривна 00 коп"},  // rounded to kopecks first
        WordsCase{2, 7, "сімь гривень 00 коп"}, WordsCase{2, 15, "п\"ятнадцять гривень 00 коп"},
        WordsCase{2, 2000, "дві тисячи гривень 00 коп"},
        WordsCase{2, 5000, "п\"ять тисяч гривень 00 коп"},
        WordsCase{2, 3000000, "три міліони гривень 00 коп"}, WordsCase{1, 100, "сто гривен 00 коп"},
        WordsCase{1, 111, "сто одиннадцать гривен 00 коп"},
        WordsCase{1, 1001, "одна тысяча одна гривна 00 коп"},
        WordsCase{1, 999999999.99,
                  "девятьсот девяносто девять миллион девятьсот девяносто девять тысяч "
                  "девятьсот девяносто девять гривен 99 коп"},
        WordsCase{0, 1, "один рубль 00 коп"}, WordsCase{0, 2, "два рубля 00 коп"},
        WordsCase{0, 12, "двенадцать рублей 00 коп"},
        WordsCase{0, 2000000, "два миллиона рублей 00 коп"},
        WordsCase{0, 41234.5, "сорок одна тысяча двести тридцать четыре рубля 50 коп"},
        WordsCase{1, -5, ""}));

// In RETSTRSUM the second argument picks the language variant and the third picks hryvnias (1) or
// roubles (0); the first letter is capitalised.
TEST(SumWords, ReportFunctionCapitalisesAndFollowsCurrency) {
  EXPECT_EQ(RETSTRSUM(1234.56, 1, 1),
            QStringLiteral("Одна тысяча двести тридцать четыре гривны 56 коп"));
  EXPECT_EQ(RETSTRSUM(1234.56, 2, 1),
            QStringLiteral("Одна тисяча двісті тридцять чотори гривні 56 коп"));
  EXPECT_EQ(RETSTRSUM(2, 1, 0), QStringLiteral("Два рубля 00 коп"));
  // An amount that gives empty text stays empty after capitalising.
  EXPECT_EQ(RETSTRSUM(0.5, 1, 1), QString());
}
