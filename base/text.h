#pragma once
// Small text and number routines shared by the rules and the windows.

#include <QList>
#include <QString>

namespace base {

// The trimmed text cut at each separator, every piece read as an integer; a non-blank rest
// after the last separator is the last element, a blank one is ignored. A piece that is not
// an integer (or blank between two separators) sets ok to false and gives no values.
QList<int> ParseIntList(const QString& text, QChar separator, bool* ok = nullptr);
// ParseIntList with ",", at most 100 values; blank text gives none.
QList<int> ParseIntArray(const QString& text, bool* ok = nullptr);
// Whether x is among the first count values.
bool IntInList(const QList<int>& values, int count, int x);
// 1-based position of x, 0 when absent.
int IndexOfInt(const QList<int>& values, int x);
// Decimal text left-padded with "0" to seven characters.
QString PadTo7(int value);
// Trimmed text without its leading zeros; "0" for zeros only or blank text.
QString StripLeadingZeros(const QString& text);
// Every occurrence of pattern, scanning left to right, replaced (an empty pattern changes
// nothing).
QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement);
// The digits 1..7 of the days of running turned into "Пн" .. "Вс".
QString WeekdayNames(const QString& digits);
// First character in upper case.
QString CapitalizeFirst(const QString& text);

}  // namespace base
