/*
 * Checks base::EvaluateExpression against two parameter tables and a few single cases. A value row
 * must evaluate with ok() true to within 1e-9 of its number. An error row must fail with exactly
 * "Error:  " plus its message plus ".", and its errorPos is compared only when the row gives a
 * position above 0. The single tests cover division by zero, text after a complete expression, the
 * message an ExpressionEvaluator keeps between calls, and input cut to 255 characters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/evaluator.h"

using base::EvaluateExpression;

struct ValueCase {
  const char* text;
  double value;
};
// gtest calls this overload when it prints a parameter, so a failing row is named by its
// expression instead of by raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.text;
}

class EvaluatorValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(EvaluatorValue, Computes) {
  const auto r = EvaluateExpression(QString::fromUtf8(GetParam().text));
  EXPECT_TRUE(r.ok()) << GetParam().text << " -> " << r.error.toStdString();
  // The 1e-9 tolerance absorbs binary rounding, since 12.505*2 is not exactly 25.01. It also lets
  // "0.5e-37" pass against 0, so that row only checks that such a small exponent is accepted.
  EXPECT_NEAR(r.value, GetParam().value, 1e-9) << GetParam().text;
}

// The rows cover precedence (2+3*4 is 14, not 20), left-to-right subtraction ("7 - 2 - 1" is
// (7-2)-1 = 4, not 6), unary signs, exponents, function names in any case with a space before the
// parenthesis, and nested functions.
INSTANTIATE_TEST_SUITE_P(Table, EvaluatorValue,
                         ::testing::Values(ValueCase{"2+3*4", 14}, ValueCase{"-(2+3)*2", -10},
                                           ValueCase{"2 * ( 3 + 4 )", 14}, ValueCase{"1.5e2", 150},
                                           ValueCase{"0.5e-37", 0}, ValueCase{"sqrt(16)", 4},
                                           ValueCase{"SQRT (16)", 4}, ValueCase{"pi", M_PI},
                                           ValueCase{"0/5", 0}, ValueCase{"  7 - 2 - 1 ", 4},
                                           ValueCase{"+5", 5}, ValueCase{"abs(-3)", 3},
                                           ValueCase{"sqr(3)", 9}, ValueCase{"ln(exp(2))", 2},
                                           ValueCase{"12.505*2", 25.01}, ValueCase{"0*5", 0}));

// One row of the error table; a position of 0 means the row does not check errorPos.
struct ErrorCase {
  const char* text;
  const char* message;  // without the "Error:  " prefix and the final "."
  int position;
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class EvaluatorError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(EvaluatorError, ReportsFirstErrorAndPosition) {
  const auto r = EvaluateExpression(QString::fromUtf8(GetParam().text));
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error, QStringLiteral("Error:  ") + QString::fromUtf8(GetParam().message) + ".")
      << GetParam().text;
  // Positions in the rows count from 1 and may point one past the text: "" gives 1, "   " gives 4
  // and "2+" gives 3.
  if (GetParam().position > 0) {
    EXPECT_EQ(r.errorPos, GetParam().position) << GetParam().text;
  }
}

// The number limits are told apart by their messages: "9e37" and the 41-digit constant are too big
// as constants, while "1e38" and "1e-40" fail on the exponent. The overflow rows check each
// operator and function by its own message.
INSTANTIATE_TEST_SUITE_P(
    Table, EvaluatorError,
    ::testing::Values(
        ErrorCase{"9e37", "constant is too big", 0},
        ErrorCase{"1e38", "magnitude of exponent is too large", 0},
        ErrorCase{"1e-40", "magnitude of exponent is too large", 0},
        ErrorCase{"3.", "end of expression encountered where decimal part expected", 3},
        ErrorCase{"3.x", "decimal part of real number is missing", 3},
        ErrorCase{"sqrt(-1)", "argument to \"SQRT\" is negative", 0},
        ErrorCase{"pi(1)", "extraneous argument supplied to function \"PI\"", 0},
        ErrorCase{"foo(1)", "the function \"FOO\" is unrecognized", 0},
        ErrorCase{"sqrt", "argument to \"SQRT\" is missing", 0},
        ErrorCase{"abs(1,2)", "extraneous argument supplied to function \"ABS\"", 0},
        ErrorCase{"abs(1 2)", "comma missing from function arguments", 0},
        ErrorCase{"abs(1", "\")\" to terminate function arguments is missing", 0},
        ErrorCase{"5/0", "division by zero attempted", 0},
        ErrorCase{"", "end of expression encountered where simple expression expected", 1},
        ErrorCase{"   ", "end of expression encountered where simple expression expected", 4},
        ErrorCase{"2+", "end of expression encountered where term was expected", 3},
        ErrorCase{"2*", "end of expression encountered where factor expected", 3},
        ErrorCase{"(2+3", "end of expression encountered where \")\" was expected", 5},
        ErrorCase{"(2+3]", "expression not followed by \")\"", 5},
        ErrorCase{"*3", "function, unsigned number, or \"(\" expected", 1},
        ErrorCase{"1e", "end of expression encountered where exponent expected", 3},
        ErrorCase{"1e-", "end of expression encountered where exponent magnitude expected", 4},
        ErrorCase{"1ex", "nonnumeric exponent encountered", 3},
        ErrorCase{"ln(0)", "argument to \"LN\" is other than positive", 0},
        ErrorCase{"exp(100)", "overflow detected while calculating \"EXP\"", 0},
        ErrorCase{"sqr(1e20)", "overflow detected during calculation of \"SQR\"", 0},
        ErrorCase{"1e30*1e10", "overflow detected during multiplication", 0},
        ErrorCase{"1e30/1e-10", "overflow detected during division", 0},
        ErrorCase{"9e36+9e36", "overflow detected during addition", 0},
        ErrorCase{"9e36-(-9e36)", "overflow detected during subtraction", 0},
        ErrorCase{"11111111111111111111111111111111111111111", "constant is too big", 0}));

// Division by zero is reported as an error (see the table), yet it leaves the value 0 and errorPos
// 4, one past the three-character text.
TEST(Evaluator, DivisionByZeroGivesZero) {
  const auto r = EvaluateExpression(QStringLiteral("5/0"));
  EXPECT_EQ(r.value, 0);
  EXPECT_EQ(r.errorPos, 4);
}

TEST(Evaluator, TrailingTextReportsItsPosition) {
  // Evaluation stops after the first complete expression: "2" is kept as the value and errorPos 3
  // points at the "3". Unlike the table messages, this message has no final ".".
  auto r = EvaluateExpression(QStringLiteral("2 3"));
  EXPECT_EQ(r.errorPos, 3);
  EXPECT_EQ(r.value, 2);
  EXPECT_EQ(r.error, QStringLiteral("Error:  expression followed by garbage"));
  // The decimal comma a cashier may type is not silently cut to the whole part.
  r = EvaluateExpression(QStringLiteral("12,5"));
  EXPECT_FALSE(r.ok());
  // Position 3 is the comma, so "12,5" fails instead of giving 12.
  EXPECT_EQ(r.errorPos, 3);
}

TEST(Evaluator, StoredMessageOnlyForGrammarErrors) {
  // Uses the evaluator object directly: evaluate() returns something convertible to double and
  // writes the error position through the pointer, and errorMessage() holds the text of the last
  // call.
  base::ExpressionEvaluator ev;
  int pos = -1;
  ev.evaluate(QStringLiteral("5/0"), &pos);
  EXPECT_EQ(ev.errorMessage(), QStringLiteral("Error:  division by zero attempted."));
  ev.evaluate(QStringLiteral("2 3"), &pos);
  EXPECT_EQ(pos, 3);
  // The trailing-text case sets only the position, and the message left by the earlier 5/0 call is
  // gone rather than kept.
  EXPECT_TRUE(ev.errorMessage().isEmpty());
  EXPECT_EQ(double(ev.evaluate(QStringLiteral("1+1"), &pos)), 2);
  // A successful evaluation writes position 0, so a pos still at 3 from the call before would fail
  // here.
  EXPECT_EQ(pos, 0);
}

TEST(Evaluator, LongTextIsCutTo255Characters) {
  // 127 times "1+" is 254 characters; the 255th is the "1" and the rest is cut off.
  QString text = QString(QStringLiteral("1+")).repeated(127) + QStringLiteral("1*1000");
  const auto r = EvaluateExpression(text);
  EXPECT_TRUE(r.ok()) << r.error.toStdString();
  // The sum is 127 ones from the "1+" pairs plus the final kept "1", giving 128. Without the cut,
  // "*1000" would bind to that last 1 and give 127 + 1000 = 1127.
  EXPECT_EQ(r.value, 128);
}
