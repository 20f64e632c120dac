/*
 * Small text helpers for settings and reports: parsing separated integer lists, searching them,
 * and reformatting numbers, weekday digits and capitalisation.
 */
#include "base/text.h"

#include <QStringList>

namespace base {

// "1, 2," gives [1, 2]; "1,,2" or a non-integer piece sets ok to false and returns an empty list.
// A blank text is an empty list with ok true.
QList<int> ParseIntList(const QString& text, QChar separator, bool* ok) {
  QList<int> out;
  if (ok) *ok = true;
  const QString t = text.trimmed();
  if (t.isEmpty()) return out;
  const QStringList pieces = t.split(separator);
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const QString p = pieces[i].trimmed();
    if (p.isEmpty() && i == pieces.size() - 1) break;  // a blank rest after the last separator
    bool good = false;
    const int v = p.toInt(&good);
    if (!good) {
      if (ok) *ok = false;
      return {};
    }
    out << v;
  }
  return out;
}

QList<int> ParseIntArray(const QString& text, bool* ok) {
  QList<int> out = ParseIntList(text, QLatin1Char(','), ok);
  // Only the first 100 numbers are kept.
  if (out.size() > 100) out.resize(100);
  return out;
}

bool IntInList(const QList<int>& values, int count, int x) {
  // Only the first count entries are searched; a count beyond the list is clamped, and a count of
  // zero or less finds nothing.
  const qsizetype n = qMin<qsizetype>(count, values.size());
  for (qsizetype i = 0; i < n; ++i)
    if (values[i] == x) return true;
  return false;
}

int IndexOfInt(const QList<int>& values, int x) {
  // A 1-based index; 0 when x is absent.
  return int(values.indexOf(x)) + 1;
}

QString PadTo7(int value) {
  // Zeros are added on the left up to 7 characters; a longer number is not cut.
  return QString::number(value).rightJustified(7, QLatin1Char('0'));
}

QString StripLeadingZeros(const QString& text) {
  QString t = text.trimmed();
  qsizetype i = 0;
  while (i < t.size() && t[i] == QLatin1Char('0')) ++i;
  t = t.mid(i);
  // A blank or all-zero text gives "0".
  return t.isEmpty() ? QStringLiteral("0") : t;
}

QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement) {
  // An empty pattern returns the text unchanged.
  if (pattern.isEmpty()) return text;
  QString out = text;
  return out.replace(pattern, replacement);
}

QString WeekdayNames(const QString& digits) {
  static const char* names[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
  QString out = digits;
  // Each digit 1 to 7 becomes a weekday abbreviation, 1 being Monday; all other characters are
  // kept.
  for (int d = 0; d < 7; ++d) out.replace(QChar(u'1' + d), QString::fromUtf8(names[d]));
  return out;
}

QString CapitalizeFirst(const QString& text) {
  if (text.isEmpty()) return text;
  // Only the first UTF-16 unit is upper-cased.
  return text.left(1).toUpper() + text.mid(1);
}

}  // namespace base
