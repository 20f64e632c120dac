#pragma once
// The arithmetic behind calculator fields: a recursive-descent evaluator of + - * /,
// parentheses, real numbers with exponents and a few functions. It never throws: the first
// error met stops the evaluation and is kept as a message and a 1-based position.

#include <QString>

namespace base {

struct Evaluation {
  double value = 0;  // what the evaluation had reached (0 for a failed operation)
  int errorPos = 0;  // 0 when the text was a complete, valid expression
  QString error;     // "Error:  ..." for the position above; empty when errorPos is 0
  bool ok() const { return errorPos == 0; }
};

class ExpressionEvaluator {
 public:
  // Evaluates text (cut to its first 255 characters). Returns the value; errorPos (when
  // given) receives 0 or the position of the error.
  long double evaluate(const QString& text, int* errorPos = nullptr);
  // The stored message of the last call: "Error:  " + message + ".", empty without error
  // (trailing garbage is reported through the position only).
  QString errorMessage() const { return errorMessage_; }

  static constexpr int kMaxLength = 255;

 private:
  bool atEnd() const { return pos_ > length_; }
  QChar ch() const { return atEnd() ? QChar() : text_[pos_ - 1]; }
  void take() { ++pos_; }
  void skipBlanks();
  void error(const QString& message);

  long double simpleExpression();
  long double term();
  long double factor();
  long double unsignedNumber();
  long double integerPart();
  long double functionCall();
  long double add(long double a, long double b);
  long double subtract(long double a, long double b);
  long double multiply(long double a, long double b);
  long double divide(long double a, long double b);

  QString text_;
  int length_ = 0;
  int pos_ = 1;
  bool errorFlag_ = false;
  QString errorMessage_;
  int errorPos_ = 0;
};

// One evaluation with a fresh evaluator; the error text includes the trailing-garbage case.
Evaluation EvaluateExpression(const QString& text);

// The message shown to the cashier for a failed evaluation.
QString evaluationErrorText(const Evaluation& e);

}  // namespace base
