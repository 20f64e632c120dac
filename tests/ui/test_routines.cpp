/*
 * Unit tests for the shared text and number helpers and for two keyboard routines. The parsing,
 * lookup and text cases each pin down the edge behaviour callers rely on: blanks, empty elements,
 * caps and not-found values. The keyboard cases check that a flush drops keys already queued
 * without blocking later ones. They also check that layout switching does nothing harmful where
 * the platform cannot switch layouts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "base/text.h"
#include "ui/keyboard.h"

using namespace ui;
using namespace base;

// Outer blanks are trimmed and a trailing separator is tolerated, but any bad or empty element
// makes the whole parse fail.
TEST(Routines, ParseIntLists) {
  bool ok = false;
  EXPECT_EQ(ParseIntList(QStringLiteral(" 1;22;333 "), QLatin1Char(';'), &ok),
            (QList<int>{1, 22, 333}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(ParseIntList(QStringLiteral("4,5,"), QLatin1Char(','), &ok), (QList<int>{4, 5}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(ParseIntList(QStringLiteral("4, 5 , 6"), QLatin1Char(','), &ok), (QList<int>{4, 5, 6}));
  // A failed parse returns an empty list and clears ok, rather than a partial list such as {4}.
  EXPECT_TRUE(ParseIntList(QStringLiteral("4,x,6"), QLatin1Char(','), &ok).isEmpty());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(ParseIntList(QStringLiteral("4,,6"), QLatin1Char(','), &ok).isEmpty());
  EXPECT_FALSE(ok);
  // A blank string is a valid empty list, so ok stays true.
  EXPECT_TRUE(ParseIntArray(QStringLiteral("   "), &ok).isEmpty());
  EXPECT_TRUE(ok);
  QStringList many;
  for (int i = 1; i <= 130; ++i) many << QString::number(i);
  // Of 130 numbers only the first 100 are kept, so the last one is 100, not 130.
  const QList<int> parsed = ParseIntArray(many.join(','));
  EXPECT_EQ(parsed.size(), 100);
  EXPECT_EQ(parsed.last(), 100);
}

TEST(Routines, IntLookups) {
  const QList<int> v{7, 3, 9};
  EXPECT_TRUE(IntInList(v, 3, 9));
  EXPECT_FALSE(IntInList(v, 2, 9));
  EXPECT_FALSE(IntInList(v, 10, 4));
  // The position is 1-based: 3 sits at index 1, so the result is 2, and 0 means not found.
  EXPECT_EQ(IndexOfInt(v, 3), 2);
  EXPECT_EQ(IndexOfInt(v, 4), 0);
}

TEST(Routines, Texts) {
  EXPECT_EQ(PadTo7(42), QStringLiteral("0000042"));
  // Numbers longer than seven digits are neither cut nor padded.
  EXPECT_EQ(PadTo7(12345678), QStringLiteral("12345678"));
  EXPECT_EQ(StripLeadingZeros(QStringLiteral("000120")), QStringLiteral("120"));
  // Any run of zeros, or a blank string, reduces to a single "0" rather than an empty string.
  EXPECT_EQ(StripLeadingZeros(QStringLiteral("00000000000")), QStringLiteral("0"));
  EXPECT_EQ(StripLeadingZeros(QStringLiteral("0000000000")), QStringLiteral("0"));
  EXPECT_EQ(StripLeadingZeros(QStringLiteral("  ")), QStringLiteral("0"));
  EXPECT_EQ(StripLeadingZeros(QStringLiteral(" 1002 ")), QStringLiteral("1002"));
  // The scan is left to right and does not overlap: "aaa" gives "b" for the first "aa", then the
  // trailing "a" is kept.
  EXPECT_EQ(ReplaceAll(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")),
            QStringLiteral("ba"));
  // Inserted text is not scanned again, so a replacement that contains the pattern does not loop.
  EXPECT_EQ(ReplaceAll(QStringLiteral("a.b.c"), QStringLiteral("."), QStringLiteral("..")),
            QStringLiteral("a..b..c"));
  EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")),
            QStringLiteral("abc"));
  // Each digit 1–7 becomes a two-letter weekday, concatenated in input order.
  EXPECT_EQ(WeekdayNames(QStringLiteral("135")), QStringLiteral("ПнСрПт"));
  EXPECT_EQ(WeekdayNames(QStringLiteral("1234567")), QStringLiteral("ПнВтСрЧтПтСбВс"));
  EXPECT_EQ(CapitalizeFirst(QStringLiteral("одна гривна")), QStringLiteral("Одна гривна"));
  EXPECT_EQ(CapitalizeFirst(QString()), QString());
}

TEST(Routines, FlushKeyboardDropsWaitingKeys) {
  QLineEdit edit;
  edit.show();
  QApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
  // The flush runs after the key is queued but before the queue is processed, so the queued "5"
  // never reaches the edit.
  FlushKeyboard();
  QApplication::processEvents();
  EXPECT_TRUE(edit.text().isEmpty());
  // Keys typed afterwards arrive as usual.
  QApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7"));
  QApplication::processEvents();
  EXPECT_EQ(edit.text(), QStringLiteral("7"));
}

TEST(Routines, LayoutSwitchIsHarmlessWithoutSupport) {
  // The offscreen platform cannot switch layouts: nothing happens and nothing breaks.
  SwitchToRussianLayout();
  // Both directions are called so that neither one may fail on this platform.
  SwitchToEnglishLayout();
  SUCCEED();
}
