/*
 * Evaluates an arithmetic text by recursive descent over a 1-based cursor pos_. simpleExpression
 * handles an optional leading sign and + and -, term handles * and /, and factor picks a
 * parenthesised expression, a number or a function call, each level calling the one below. The
 * checked helpers add, subtract, multiply and divide do every binary operation and stop results
 * beyond about 1e37. error keeps only the first failure and its position, and every loop stops
 * once errorFlag_ is set, so the value reached so far passes up unchanged to evaluate, which
 * resets every field on each call.
 */
#include "base/evaluator.h"

#include <QList>
#include <cmath>

namespace base {

namespace {

// Bound on the size of a sum or difference, checked in add and subtract.
constexpr long double kLimit = 1e37L;
// integerPart refuses another digit once the digits read so far exceed this.
constexpr long double kDigitLimit = 1e36L;
// Bound on the decimal exponent of any result and on a written exponent. Results whose exponent
// falls below -37 become 0 without an error.
constexpr int kLogLimit = 37;

// Wraps item in double quotes between prefix and suffix, as in: expression not followed by ")".
QString quoted(const QString& prefix, const QString& item, const QString& suffix = {}) {
  return prefix + QLatin1Char('"') + item + QLatin1Char('"') + suffix;
}

// ASCII digits only, so other Unicode digits end a number.
bool isDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
// A letter here is any character whose upper case lies in A to Z, so Cyrillic letters make factor
// report an error.
bool isLetter(QChar c) {
  const QChar u = c.toUpper();
  return u >= QLatin1Char('A') && u <= QLatin1Char('Z');
}

}  // namespace

void ExpressionEvaluator::skipBlanks() {
  while (!atEnd() && ch() == QLatin1Char(' ')) take();
}

// Later calls are ignored, so the message and position always belong to the first error. Callers
// that report again after a nested failure, such as the missing ")" check in functionCall, change
// nothing.
void ExpressionEvaluator::error(const QString& message) {
  if (errorFlag_) return;
  errorFlag_ = true;
  errorMessage_ = QStringLiteral("Error:  ") + message + QLatin1Char('.');
  errorPos_ = pos_;
}

long double ExpressionEvaluator::evaluate(const QString& text, int* errorPos) {
  text_ = text.left(kMaxLength);
  length_ = int(text_.size());
  pos_ = 1;
  errorFlag_ = false;
  errorPos_ = 0;
  errorMessage_.clear();
  const long double v = simpleExpression();
  skipBlanks();
  // Text left over after a complete expression sets only the position; the message stays empty and
  // EvaluateExpression supplies the garbage text.
  if (!errorFlag_ && !atEnd()) errorPos_ = pos_;
  if (errorPos) *errorPos = errorPos_;
  return v;
}

long double ExpressionEvaluator::simpleExpression() {
  skipBlanks();
  if (atEnd()) {
    error(QStringLiteral("end of expression encountered where simple expression expected"));
    return 0;
  }
  // The sign applies to the first term as a whole: "-2*3" is -(2*3). A sign after an operator, as
  // in "2*-3", reaches factor and fails there.
  bool negate = false;
  if (ch() == QLatin1Char('+') || ch() == QLatin1Char('-')) {
    negate = ch() == QLatin1Char('-');
    take();
  }
  long double v = term();
  if (negate) v = -v;
  // At the end of the text ch() is a null QChar, which matches no operator, so the loop ends
  // without a separate end check.
  while (!errorFlag_) {
    skipBlanks();
    if (ch() == QLatin1Char('+')) {
      take();
      const long double t = term();
      v = add(v, t);
    } else if (ch() == QLatin1Char('-')) {
      take();
      const long double t = term();
      v = subtract(v, t);
    } else {
      break;
    }
  }
  return v;
}

long double ExpressionEvaluator::term() {
  skipBlanks();
  if (atEnd()) {
    error(QStringLiteral("end of expression encountered where term was expected"));
    return 0;
  }
  long double v = factor();
  while (!errorFlag_) {
    skipBlanks();
    if (ch() == QLatin1Char('*')) {
      take();
      const long double f = factor();
      v = multiply(v, f);
    } else if (ch() == QLatin1Char('/')) {
      take();
      const long double f = factor();
      v = divide(v, f);
    } else {
      break;
    }
  }
  return v;
}

// ".5" is an error, because a number must begin with a digit.
long double ExpressionEvaluator::factor() {
  skipBlanks();
  if (atEnd()) {
    error(QStringLiteral("end of expression encountered where factor expected"));
    return 0;
  }
  const QChar c = ch();
  if (c == QLatin1Char('(')) {
    take();
    const long double v = simpleExpression();
    skipBlanks();
    // A missing ")" is reported, but the inner value is still returned, like every partial result.
    if (atEnd()) {
      error(quoted(QStringLiteral("end of expression encountered where "), QStringLiteral(")"),
                   QStringLiteral(" was expected")));
    } else if (ch() != QLatin1Char(')')) {
      error(quoted(QStringLiteral("expression not followed by "), QStringLiteral(")")));
    } else {
      take();
    }
    return v;
  }
  if (isDigit(c)) return unsignedNumber();
  if (isLetter(c)) return functionCall();
  error(quoted(QStringLiteral("function, unsigned number, or "), QStringLiteral("("),
               QStringLiteral(" expected")));
  return 0;
}

// Also reads exponent magnitudes. Leading zeros keep the value 0, so they never trip the limit.
long double ExpressionEvaluator::integerPart() {
  long double v = 0;
  while (!errorFlag_ && !atEnd() && isDigit(ch())) {
    if (v > kDigitLimit) {
      error(QStringLiteral("constant is too big"));
      break;
    }
    v = v * 10 + (ch().unicode() - '0');
    take();
  }
  return v;
}

long double ExpressionEvaluator::unsignedNumber() {
  long double v = integerPart();
  if (errorFlag_) return v;
  // The point must be followed directly by a digit: "3." and "3.x" are errors. Fraction digits
  // have no count limit.
  if (ch() == QLatin1Char('.')) {
    take();
    if (atEnd()) {
      error(QStringLiteral("end of expression encountered where decimal part expected"));
      return v;
    }
    if (!isDigit(ch())) {
      error(QStringLiteral("decimal part of real number is missing"));
      return v;
    }
    long double scale = 1;
    while (!atEnd() && isDigit(ch())) {
      scale /= 10;
      v += (ch().unicode() - '0') * scale;
      take();
    }
  }
  // The exponent letter must follow the number directly. In "2 e5" the blank ends the number, and
  // "e5" becomes trailing garbage.
  if (ch() == QLatin1Char('e') || ch() == QLatin1Char('E')) {
    take();
    if (atEnd()) {
      error(QStringLiteral("end of expression encountered where exponent expected"));
      return v;
    }
    bool negative = false;
    if (ch() == QLatin1Char('+') || ch() == QLatin1Char('-')) {
      negative = ch() == QLatin1Char('-');
      take();
    }
    if (atEnd()) {
      error(QStringLiteral("end of expression encountered where exponent magnitude expected"));
      return v;
    }
    if (!isDigit(ch())) {
      error(QStringLiteral("nonnumeric exponent encountered"));
      return v;
    }
    const long double magnitude = integerPart();
    if (errorFlag_) return v;
    // Checked before the zero test, so "0e40" is still an error.
    if (magnitude > kLogLimit) {
      error(QStringLiteral("magnitude of exponent is too large"));
      return v;
    }
    long double scale = std::pow(10.0L, magnitude);
    if (negative) scale = 1 / scale;
    if (v == 0) return 0;
    // Decimal exponent of the result. "1e37" gives 37 and passes, "5e37" gives about 37.7 and
    // fails, and "1e-38" gives -38 and yields 0.
    const long double l = std::log10(scale) + std::log10(std::fabs(v));
    if (l < -kLogLimit) return 0;
    if (l > kLogLimit) {
      error(QStringLiteral("constant is too big"));
      return v;
    }
    v *= scale;
  }
  return v;
}

// The name is the run of letters, taken in upper case, so "sin" and "SIN" are the same. In "SIN2"
// the name is SIN with no argument list, which gives the missing-argument error.
long double ExpressionEvaluator::functionCall() {
  QString name;
  while (!atEnd() && isLetter(ch())) {
    name += ch().toUpper();
    take();
  }
  skipBlanks();
  QList<long double> args;
  // Every argument is parsed before the name is checked, so an error inside the arguments wins
  // over an unknown name. An unknown name is reported at the position after the list.
  if (ch() == QLatin1Char('(')) {
    take();
    bool closed = false;
    while (true) {
      // Each argument is a full simple expression. "()" is an error, because factor rejects ")";
      // PI must therefore be written without parentheses.
      args << simpleExpression();
      if (errorFlag_) break;
      skipBlanks();
      if (atEnd()) break;
      if (ch() == QLatin1Char(')')) {
        take();
        closed = true;
        break;
      }
      if (ch() == QLatin1Char(',')) {
        take();
        continue;
      }
      error(QStringLiteral("comma missing from function arguments"));
      break;
    }
    // After an argument error this call does nothing, because the first error is kept.
    if (!closed) {
      error(quoted(QString(), QStringLiteral(")"),
                   QStringLiteral(" to terminate function arguments is missing")));
    }
  }
  if (errorFlag_) return 0;

  static const QStringList known = {
      QStringLiteral("ABS"), QStringLiteral("ARCTAN"), QStringLiteral("COS"),
      QStringLiteral("EXP"), QStringLiteral("LN"),     QStringLiteral("PI"),
      QStringLiteral("SIN"), QStringLiteral("SQR"),    QStringLiteral("SQRT")};
  if (!known.contains(name)) {
    error(quoted(QStringLiteral("the function "), name, QStringLiteral(" is unrecognized")));
    return 0;
  }
  if (name == QLatin1String("PI")) {
    if (!args.isEmpty()) {
      error(quoted(QStringLiteral("extraneous argument supplied to function "), name));
      return 0;
    }
    // Pi from the arctangent of 1. The trigonometric functions work in radians.
    return 4 * std::atan(1.0L);
  }
  if (args.isEmpty()) {
    error(quoted(QStringLiteral("argument to "), name, QStringLiteral(" is missing")));
    return 0;
  }
  if (args.size() > 1) {
    error(quoted(QStringLiteral("extraneous argument supplied to function "), name));
    return 0;
  }
  const long double x = args.front();
  if (name == QLatin1String("ABS")) return std::fabs(x);
  if (name == QLatin1String("ARCTAN")) return std::atan(x);
  if (name == QLatin1String("COS")) return std::cos(x);
  if (name == QLatin1String("SIN")) return std::sin(x);
  if (name == QLatin1String("EXP")) {
    // The decimal exponent of e^x. x = 85 gives about 36.9 and passes; x = 86 gives about 37.3 and
    // overflows.
    const long double l = x / std::log(10.0L);
    if (l < -kLogLimit) return 0;
    if (l > kLogLimit) {
      error(quoted(QStringLiteral("overflow detected while calculating "), name));
      return 0;
    }
    return std::exp(x);
  }
  if (name == QLatin1String("LN")) {
    if (x <= 0) {
      error(
          quoted(QStringLiteral("argument to "), name, QStringLiteral(" is other than positive")));
      return 0;
    }
    return std::log(x);
  }
  if (name == QLatin1String("SQR")) {
    if (x == 0) return 0;
    // 1e19 squared has exponent 38 and is refused. 1e-19 squared has exponent -38 and becomes 0.
    const long double l = 2 * std::log10(std::fabs(x));
    if (l < -kLogLimit) return 0;
    if (l > kLogLimit) {
      error(quoted(QStringLiteral("overflow detected during calculation of "), name));
      return 0;
    }
    return x * x;
  }
  // SQRT
  if (x < 0) {
    error(quoted(QStringLiteral("argument to "), name, QStringLiteral(" is negative")));
    return 0;
  }
  return std::sqrt(x);
}

// Only operands of the same sign can grow in size, so only then is the sum tested.
long double ExpressionEvaluator::add(long double a, long double b) {
  if (((a > 0 && b > 0) || (a < 0 && b < 0)) && std::fabs(a + b) > kLimit) {
    error(QStringLiteral("overflow detected during addition"));
    return 0;
  }
  return a + b;
}

long double ExpressionEvaluator::subtract(long double a, long double b) {
  if (((a > 0 && b < 0) || (a < 0 && b > 0)) && std::fabs(a - b) > kLimit) {
    error(QStringLiteral("overflow detected during subtraction"));
    return 0;
  }
  return a - b;
}

// Compares logarithms instead of the product itself. 1e20*1e20 (exponent 40) fails, and
// 1e-20*1e-20 yields 0.
long double ExpressionEvaluator::multiply(long double a, long double b) {
  if (a == 0 || b == 0) return 0;
  const long double l = std::log10(std::fabs(a)) + std::log10(std::fabs(b));
  if (l < -kLogLimit) return 0;
  if (l > kLogLimit) {
    error(QStringLiteral("overflow detected during multiplication"));
    return 0;
  }
  return a * b;
}

long double ExpressionEvaluator::divide(long double a, long double b) {
  // Tested before the zero dividend, so 0/0 is a division-by-zero error.
  if (b == 0) {
    error(QStringLiteral("division by zero attempted"));
    return 0;
  }
  if (a == 0) return 0;
  const long double l = std::log10(std::fabs(a)) - std::log10(std::fabs(b));
  if (l < -kLogLimit) return 0;
  if (l > kLogLimit) {
    error(QStringLiteral("overflow detected during division"));
    return 0;
  }
  return a / b;
}

// The long double result is narrowed to double. A nonzero position with an empty message can only
// mean trailing text.
Evaluation EvaluateExpression(const QString& text) {
  ExpressionEvaluator ev;
  Evaluation r;
  r.value = double(ev.evaluate(text, &r.errorPos));
  if (r.errorPos != 0) {
    r.error = ev.errorMessage().isEmpty() ? QStringLiteral("Error:  expression followed by garbage")
                                          : ev.errorMessage();
  }
  return r;
}

// The message, then on a new line the position label and the 1-based error position.
QString evaluationErrorText(const Evaluation& e) {
  return QStringLiteral("%1\nПозиция: %2").arg(e.error).arg(e.errorPos);
}

}  // namespace base
