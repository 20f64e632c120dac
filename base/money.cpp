#include "base/money.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

namespace base {

namespace {

// Digits enough for the exact decimal expansion of any finite double: a double has at most
// 1074 binary fraction digits, hence at most 1074 decimal ones, and 309 integer digits.
constexpr int kExactDigits = 1074;

double fromChars(const std::string& s) {
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// The amount rounded to kopecks as decimal text, "-" for negatives, never "-0.00".
std::string roundedText(double x) {
  if (!std::isfinite(x)) return "0.00";
  const double ax = std::fabs(x);
  std::vector<char> buf(kExactDigits + 400);
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), ax, std::chars_format::fixed,
                           kExactDigits);
  const std::string text(buf.data(), res.ptr);
  const auto point = text.find('.');
  const std::string intPart = text.substr(0, point);
  std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
  frac.resize(3, '0');
  // Away from zero when the third decimal is 5 or more: the exact value is then at or above
  // the tie. Truncating at three exact decimals never loses that information.
  std::string digits = intPart + frac.substr(0, 2);  // the amount in kopecks
  if (frac[2] >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i];
  }
  while (digits.size() > 3 && digits[0] == '0') digits.erase(digits.begin());
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  return (x < 0 && !zero ? "-" : "") + digits.substr(0, digits.size() - 2) + '.' +
         digits.substr(digits.size() - 2);
}

}  // namespace

QString moneyText(double value) {
  return QString::fromStdString(roundedText(value));
}

QString moneyField(double value, int width) {
  return moneyText(value).rightJustified(width);
}

qint64 moneyKopecks(double value) {
  return parseFixed(moneyText(value), 2).value_or(0);
}

double moneyRounded(double value) {
  if (!std::isfinite(value)) return value;
  const double v = fromChars(roundedText(value));
  return v == 0 ? 0.0 : v;
}

double profitRound(double value) {
  if (!std::isfinite(value)) return value;
  // nearbyint follows the default rounding mode, to nearest with halves to even.
  return std::nearbyint(value * 100.0 + 0.1) / 100.0;
}

std::optional<double> parseMoney(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  const std::string s = t.toStdString();
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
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
  if (decimals == 2) return moneyField(value);
  return QString::asprintf("%15.*f", decimals, value);
}

}  // namespace base
