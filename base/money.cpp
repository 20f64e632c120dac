#include "base/money.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace base {

namespace {

// True when the exact value of v lies halfway between two hundredths. A double is a binary
// fraction, so such a tie can only be an odd multiple of 1/8 (0.125, 0.375, 0.625, 0.875).
bool isHundredthTie(double v) {
  const double frac = v - std::trunc(v);  // exact
  const double eighths = frac * 8.0;      // exact: a power of two
  if (eighths != std::trunc(eighths)) return false;
  const long long n = static_cast<long long>(std::fabs(eighths));
  return n % 2 == 1;
}

}  // namespace

QString moneyText(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0.00");
  double v = value;
  // std::to_chars rounds the exact binary value correctly but sends exact ties to the even
  // neighbour; a tie is moved one step away from zero first, which cannot cross the next
  // hundredth for any amount a register holds.
  if (isHundredthTie(v)) v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  if (r.ec != std::errc()) return QStringLiteral("0.00");
  QString text = QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
  if (text == QLatin1String("-0.00")) text = QStringLiteral("0.00");
  return text;
}

QString moneyField(double value, int width) {
  return moneyText(value).rightJustified(width);
}

qint64 moneyKopecks(double value) {
  return parseFixed(moneyText(value), 2).value_or(0);
}

double moneyRounded(double value) {
  return moneyText(value).toDouble();
}

QString kopecksText(qint64 kopecks) {
  const bool negative = kopecks < 0;
  const quint64 a = negative ? quint64(-(kopecks + 1)) + 1 : quint64(kopecks);
  return QStringLiteral("%1%2.%3")
      .arg(negative ? "-" : "")
      .arg(a / 100)
      .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

std::optional<qint64> parseFixed(const QString& text, int decimals) {
  int i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == QLatin1Char('-')) {
    negative = true;
    ++i;
  }
  qint64 whole = 0;
  int digits = 0;
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
    if (++digits > 15) return std::nullopt;
    whole = whole * 10 + (text[i].unicode() - '0');
    ++i;
  }
  if (digits == 0 || i >= text.size() || text[i] != QLatin1Char('.')) return std::nullopt;
  ++i;
  qint64 frac = 0;
  int fdigits = 0;
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
    frac = frac * 10 + (text[i].unicode() - '0');
    ++fdigits;
    ++i;
  }
  if (i != text.size() || fdigits != decimals) return std::nullopt;
  qint64 scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  const qint64 v = whole * scale + frac;
  return negative ? -v : v;
}

QString formatAmount(double value, int decimals) {
  return QString::asprintf("%15.*f", decimals, value);
}

}  // namespace base
