#pragma once
// Digit and amount fields. Two layers keep them honest:
//  - keystroke rules decide, character by character, what a typed key does (a zero at the
//    start of a digit field is dropped, "," becomes ".", a third decimal is dropped, "-" only
//    at the start);
//  - validators describe which texts the field may hold at all, so pasted text is held to the
//    same rules and the final text can be checked (a lone "-" or "-." is not an amount).
// The rules are plain functions; setDigitField/setAmountField wire them to a QLineEdit.

#include <QChar>
#include <QString>
#include <QValidator>
#include <optional>

class QLineEdit;

namespace ui {

// What a typed character turns into in a digit field; nullopt drops it. caret is the
// position the character goes to (the start of the selection when there is one).
std::optional<QChar> filterDigitKey(const QString& text, int caret, QChar c,
                                    bool allowMinus = false);
// The same for an amount field.
std::optional<QChar> filterAmountKey(const QString& text, int caret, QChar c);

// Digits only, no leading zero (a lone "0" is kept); with allowMinus a "-" first.
// Empty and "-" are intermediate.
class DigitValidator : public QValidator {
 public:
  explicit DigitValidator(QObject* parent = nullptr) : QValidator(parent) {}
  DigitValidator(bool allowMinus, QObject* parent) : QValidator(parent), allowMinus_(allowMinus) {}
  State validate(QString& input, int& pos) const override;
  bool allowMinus() const { return allowMinus_; }

 private:
  bool allowMinus_ = false;
};

// An optional "-", digits, and a "." with at most two decimals, never first; "," is read as
// ".". Blanks around the number are tolerated (amounts are proposed right-aligned). Acceptable
// only with at least one digit; empty, "-" and "-." are intermediate.
class AmountValidator : public QValidator {
 public:
  explicit AmountValidator(QObject* parent = nullptr) : QValidator(parent) {}
  State validate(QString& input, int& pos) const override;
};

// Whether a whole text is an amount / an integer of a digit field.
bool isAmountText(const QString& text);
bool isDigitText(const QString& text, bool allowMinus = false);

// The amount of a trimmed text ("," read as "."); nullopt when it is not a number.
std::optional<double> readAmount(const QString& text);

// Puts the digit (or signed digit) / amount rules on an edit: validator plus keystroke rules.
void setDigitField(QLineEdit* edit, bool allowMinus = false);
void setAmountField(QLineEdit* edit);

}  // namespace ui
