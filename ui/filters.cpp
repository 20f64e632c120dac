/*
 * Keystroke rules and validators for digit and amount fields, and the KeyFilter that applies the
 * rules to a QLineEdit. A typed key first passes filterDigitKey or filterAmountKey, which may drop
 * it or swap it for another character. Whatever reaches the edit is then held by DigitValidator or
 * AmountValidator. These validators share their rules with isDigitText and isAmountText through
 * digitState and amountState. setDigitField and setAmountField install both layers, replacing any
 * KeyFilter installed on the edit before.
 */
#include "ui/filters.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

namespace ui {

std::optional<QChar> filterDigitKey(const QString& text, int caret, QChar c, bool allowMinus) {
  Q_UNUSED(text);
  // A zero is refused only at position 0, so "0" can never be typed first but "10" can.
  if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) return c;
  if (c == QLatin1Char('0')) return caret > 0 ? std::optional<QChar>(c) : std::nullopt;
  // With allowMinus, "-" is taken only at the start; anywhere else it is dropped.
  if (c == QLatin1Char('-') && allowMinus && caret == 0) return c;
  return std::nullopt;
}

std::optional<QChar> filterAmountKey(const QString& text, int caret, QChar c) {
  if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
    // Comma and point both become "." and only one point is allowed, never at the very start: "12"
    // with the caret at 2 gives "12.", while an empty field or caret 0 drops the key.
    if (text.contains(QLatin1Char('.')) || caret == 0 || text.isEmpty()) return std::nullopt;
    return QLatin1Char('.');
  }
  if (c == QLatin1Char('-')) return caret == 0 ? std::optional<QChar>(c) : std::nullopt;
  if (c.isDigit() && c.unicode() < 128) {
    const int point = text.indexOf(QLatin1Char('.'));
    // A third decimal is dropped only when typed after the point: in "3.45" (point at 1, two
    // decimals) a digit at caret 4 is refused, while one at caret 1 is kept and gives "39.45".
    if (point >= 0 && text.size() - point - 1 >= 2 && caret > point) return std::nullopt;
    return c;
  }
  return std::nullopt;
}

namespace {

// Only ASCII 0–9 count, unlike QChar::isDigit, which also accepts digits of other scripts.
bool asciiDigits(QStringView s) {
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

QValidator::State digitState(const QString& input, bool allowMinus) {
  QStringView s(input);
  if (s.isEmpty()) return QValidator::Intermediate;
  if (allowMinus && s.front() == QLatin1Char('-')) {
    s = s.mid(1);
    if (s.isEmpty()) return QValidator::Intermediate;
    if (s.front() == QLatin1Char('0')) return QValidator::Invalid;  // "-0", "-05"
  }
  if (!asciiDigits(s)) return QValidator::Invalid;
  // A lone "0" is acceptable, but "05" is invalid.
  if (s.size() > 1 && s.front() == QLatin1Char('0')) return QValidator::Invalid;
  return QValidator::Acceptable;
}

QValidator::State amountState(const QString& input) {
  // Capture 1 is the sign, 2 the whole part, 3 the point with its decimals and 4 the decimals
  // alone; the static pattern is compiled once.
  static const QRegularExpression re(QStringLiteral("^ *(-?)([0-9]*)(\\.([0-9]*))? *$"));
  const auto m = re.match(input);
  if (!m.hasMatch()) return QValidator::Invalid;
  // Capture 3 includes the point itself, so its length tells that a point was typed even without
  // decimals, as in "12.".
  const bool point = m.capturedLength(3) > 0;
  const QString whole = m.captured(2);
  const QString decimals = m.captured(4);
  if (decimals.size() > 2) return QValidator::Invalid;
  // The point never comes first (it needs something before it, a "-" will do).
  if (point && whole.isEmpty() && m.capturedLength(1) == 0) return QValidator::Invalid;
  if (whole.isEmpty() && decimals.isEmpty()) return QValidator::Intermediate;  // "", "-", "-."
  return QValidator::Acceptable;
}

class KeyFilter : public QObject {
 public:
  enum Kind { Digit, SignedDigit, Amount };
  KeyFilter(QLineEdit* edit, Kind kind) : QObject(edit), edit_(edit), kind_(kind) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only key presses on the edit itself are filtered; every other event continues unchanged.
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    auto* e = static_cast<QKeyEvent*>(event);
    // Ctrl, Alt and Meta combinations pass untouched, so shortcuts and clipboard keys keep
    // working.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString t = e->text();
    // Only printable characters are filtered; editing and function keys keep working.
    if (t.size() != 1 || !t[0].isPrint()) return false;
    // With a selection the key replaces it, so the rules judge the character at the selection
    // start.
    const int caret = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    const QString text = edit_->text();
    std::optional<QChar> c;
    if (kind_ == Amount) {
      c = filterAmountKey(text, caret, t[0]);
    } else {
      c = filterDigitKey(text, caret, t[0], kind_ == SignedDigit);
    }
    // Returning true consumes the key, so a dropped character never reaches the edit.
    if (!c) return true;
    // An unchanged character is left for QLineEdit to insert itself. A replaced one, such as ","
    // turned into ".", is inserted here; QLineEdit::insert still replaces the selection and checks
    // the result with the validator.
    if (*c == t[0]) return false;
    edit_->insert(QString(*c));
    return true;
  }

 private:
  QLineEdit* edit_;
  Kind kind_;
};

void replaceFilter(QLineEdit* edit, KeyFilter::Kind kind) {
  // Removes any KeyFilter installed earlier, so switching an edit between digit and amount rules
  // leaves only one filter; deleteLater defers the deletion to the event loop.
  for (QObject* child : edit->children()) {
    if (auto* old = dynamic_cast<KeyFilter*>(child)) {
      edit->removeEventFilter(old);
      old->deleteLater();
    }
  }
  edit->installEventFilter(new KeyFilter(edit, kind));
}

}  // namespace

QValidator::State DigitValidator::validate(QString& input, int&) const {
  return digitState(input, allowMinus_);
}

QValidator::State AmountValidator::validate(QString& input, int&) const {
  // The comma is turned into a point in the edit's own text, so a pasted "1,5" is kept as "1.5".
  input.replace(QLatin1Char(','), QLatin1Char('.'));
  return amountState(input);
}

bool isAmountText(const QString& text) {
  QString s = text;
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  return amountState(s) == QValidator::Acceptable;
}

bool isDigitText(const QString& text, bool allowMinus) {
  return digitState(text, allowMinus) == QValidator::Acceptable;
}

std::optional<double> readAmount(const QString& text) {
  QString s = text.trimmed();
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = s.toDouble(&ok);
  // No decimal limit applies here: "1.234" gives 1.234. The isfinite check drops infinite or NaN
  // results.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

void setDigitField(QLineEdit* edit, bool allowMinus) {
  // The validator is parented to the edit and is freed with it.
  edit->setValidator(new DigitValidator(allowMinus, edit));
  replaceFilter(edit, allowMinus ? KeyFilter::SignedDigit : KeyFilter::Digit);
}

void setAmountField(QLineEdit* edit) {
  edit->setValidator(new AmountValidator(edit));
  replaceFilter(edit, KeyFilter::Amount);
}

}  // namespace ui
