/*
 * Drives the ui field filters with simulated keystrokes and clipboard pastes, then checks the
 * whole-text tests isAmountText and isDigitText and the amount formatting from base/money.h. Typed
 * keys are judged one at a time, so a refused key is dropped and the rest of the text stays. A
 * pasted text that breaks the rules leaves the field empty. Each test builds a fresh field through
 * field().
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "base/money.h"
#include "tests/ui/ui_test_util.h"
#include "ui/filters.h"

using namespace ui;
using namespace base;
using uitest::press;
using uitest::type;

namespace {

struct Typing {
  const char* keys;
  const char* text;
};
void PrintTo(const Typing& t, std::ostream* os) {
  *os << t.keys;
}

// A fresh field of the given kind, active and focused.
std::unique_ptr<QLineEdit> field(int kind) {
  // Kind 0 is a digit field, 1 a digit field that also takes a leading minus, and 2 an amount
  // field; any other kind gets no filter. The window is shown and made active before setFocus so
  // that the keys sent by uitest reach this field.
  auto e = std::make_unique<QLineEdit>();
  if (kind == 0) setDigitField(e.get());
  if (kind == 1) setDigitField(e.get(), true);
  if (kind == 2) setAmountField(e.get());
  uitest::showActive(e.get());
  e->setFocus();
  return e;
}

}  // namespace

class DigitTyping : public ::testing::TestWithParam<Typing> {};

TEST_P(DigitTyping, KeepsOnlyAllowedKeys) {
  auto e = field(0);
  type(QString::fromUtf8(GetParam().keys));
  EXPECT_EQ(e->text(), QString::fromUtf8(GetParam().text)) << GetParam().keys;
}

// A leading zero is refused ("0" gives "", "0012" gives "12"), but a zero after another digit
// stays ("10"). Minus, letters, point and comma are all dropped.
INSTANTIATE_TEST_SUITE_P(Cases, DigitTyping,
                         ::testing::Values(Typing{"0", ""}, Typing{"10", "10"},
                                           Typing{"0012", "12"}, Typing{"a1-b0.,5", "105"},
                                           Typing{"-5", "5"}));

class AmountTyping : public ::testing::TestWithParam<Typing> {};

TEST_P(AmountTyping, FollowsAmountRules) {
  auto e = field(2);
  type(QString::fromUtf8(GetParam().keys));
  EXPECT_EQ(e->text(), QString::fromUtf8(GetParam().text)) << GetParam().keys;
}

// A comma becomes a point and at most two decimals are kept ("12.505" gives "12.50"). A second
// point is dropped ("12.5.3" gives "12.53"), and a minus is taken only as the first character
// ("1-2" gives "12"). A point may follow a minus ("-.5") but may not start the text (".5" gives
// "5").
INSTANTIATE_TEST_SUITE_P(Cases, AmountTyping,
                         ::testing::Values(Typing{"12,5", "12.5"}, Typing{"12.505", "12.50"},
                                           Typing{"-12.5", "-12.5"}, Typing{"1-2", "12"},
                                           Typing{".5", "5"}, Typing{",5", "5"},
                                           Typing{"12.5.3", "12.53"}, Typing{"--1", "-1"},
                                           Typing{"1a2 b", "12"}, Typing{"0.05", "0.05"},
                                           Typing{"-.5", "-.5"}));

TEST(Filters, SignedDigitFieldTakesMinusOnlyFirst) {
  auto e = field(1);
  type(QStringLiteral("-1-2"));
  EXPECT_EQ(e->text(), QStringLiteral("-12"));
}

// The two-decimal limit applies only when the cursor is after the point: with the cursor moved to
// Home, "3" is still accepted in front.
TEST(Filters, ThirdDecimalOnlyDroppedAfterThePoint) {
  auto e = field(2);
  type(QStringLiteral("12.50"));
  type(QStringLiteral("7"));
  EXPECT_EQ(e->text(), QStringLiteral("12.50"));
  press(Qt::Key_Home);
  type(QStringLiteral("3"));
  EXPECT_EQ(e->text(), QStringLiteral("312.50"));
}

// Unlike typing, a paste is judged as a whole. "12,5" is taken with its comma turned into a point,
// while "1.234", "12a" and ".5" leave the field empty instead of being trimmed to an allowed part.
// The digit field likewise refuses "007" and "12 3" outright.
TEST(Filters, PastedTextHeldToTheSameRules) {
  auto amount = field(2);
  QClipboard* clip = QGuiApplication::clipboard();
  // Clears the field first so that each paste is judged on its own, then pastes with Ctrl+V on the
  // focused field.
  auto paste = [&](QLineEdit* e, const QString& t) {
    e->clear();
    clip->setText(t);
    e->setFocus();
    press(Qt::Key_V, Qt::ControlModifier);
    return e->text();
  };
  EXPECT_EQ(paste(amount.get(), QStringLiteral("12,5")), QStringLiteral("12.5"));
  EXPECT_EQ(paste(amount.get(), QStringLiteral("1.234")), QString());
  EXPECT_EQ(paste(amount.get(), QStringLiteral("12a")), QString());
  EXPECT_EQ(paste(amount.get(), QStringLiteral(".5")), QString());
  EXPECT_EQ(paste(amount.get(), QStringLiteral("-7.25")), QStringLiteral("-7.25"));
  amount->close();
  auto digits = field(0);
  EXPECT_EQ(paste(digits.get(), QStringLiteral("007")), QString());
  EXPECT_EQ(paste(digits.get(), QStringLiteral("12 3")), QString());
  EXPECT_EQ(paste(digits.get(), QStringLiteral("123")), QStringLiteral("123"));
}

struct TextCase {
  const char* text;
  bool amount;
};
void PrintTo(const TextCase& t, std::ostream* os) {
  *os << '"' << t.text << '"';
}

class AmountText : public ::testing::TestWithParam<TextCase> {};

TEST_P(AmountText, WholeTextIsAnAmountOrNot) {
  EXPECT_EQ(isAmountText(QString::fromUtf8(GetParam().text)), GetParam().amount) << GetParam().text;
}

// Leading spaces are allowed, so the padded output of formatAmount counts as an amount. A trailing
// point ("7.") is accepted, but a leading one only after a minus ("-.5" yes, ".5" no). A bare sign
// and exponent notation are refused.
INSTANTIATE_TEST_SUITE_P(Cases, AmountText,
                         ::testing::Values(TextCase{"-", false}, TextCase{"-.", false},
                                           TextCase{"", false}, TextCase{"  ", false},
                                           TextCase{".5", false}, TextCase{"1.234", false},
                                           TextCase{"1e5", false}, TextCase{"-.5", true},
                                           TextCase{"12.5", true}, TextCase{"12,5", true},
                                           TextCase{"          12.50", true},
                                           TextCase{"0.00", true}, TextCase{"7.", true}));

// "0" on its own is a digit text, but a leading zero before other digits is not. A minus needs the
// second argument true and at least one digit after it.
TEST(Filters, DigitTexts) {
  EXPECT_TRUE(isDigitText(QStringLiteral("105")));
  EXPECT_TRUE(isDigitText(QStringLiteral("0")));
  EXPECT_FALSE(isDigitText(QStringLiteral("05")));
  EXPECT_FALSE(isDigitText(QStringLiteral("-5")));
  EXPECT_TRUE(isDigitText(QStringLiteral("-5"), true));
  EXPECT_FALSE(isDigitText(QStringLiteral("-"), true));
  EXPECT_FALSE(isDigitText(QString()));
}

TEST(Filters, AmountsAreFormattedWithAPointWhateverTheLocale) {
  // This locale writes decimals with a comma, yet formatAmount still writes a point and pads to 15
  // characters (10 spaces plus "12.50"). readAmount trims spaces and takes the comma.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Ukraine));
  EXPECT_EQ(base::formatAmount(12.5), QStringLiteral("          12.50"));
  EXPECT_EQ(base::formatAmount(-3), QStringLiteral("          -3.00"));
  EXPECT_EQ(readAmount(QStringLiteral(" 12,5 ")), 12.5);
  EXPECT_FALSE(readAmount(QStringLiteral("-")).has_value());
  // The default locale is restored so that later tests in the same process format with the C
  // locale.
  QLocale::setDefault(QLocale::c());
}
