// The small rules the sale window's fields hand to SaleFlow: the seat of a seat-map cell, the
// information field's prefix, the terminal receipt number.
#include <gtest/gtest.h>

#include "sale/sale_flow.h"

TEST(SaleFlowFields, SeatOfAMapCell) {
  struct Case {
    const char* cell;
    int seat;
  };
  for (const Case c : {Case{"12", 12}, Case{" 7 ", 7}, Case{"*", 0}, Case{"", 0}, Case{"  ", 0},
                       Case{"0", 0}, Case{"-3", 0}, Case{"1a", 0}})
    EXPECT_EQ(sale::SeatOfMapCell(QString::fromUtf8(c.cell)), c.seat) << c.cell;
}

TEST(SaleFlowFields, InformationGetsTheBenefitsShortNameOnce) {
  struct Case {
    QString shortName, typed, kept;
  };
  const Case cases[] = {
      {QStringLiteral("УБД"), QStringLiteral("12345"), QStringLiteral("УБД 12345")},
      {QStringLiteral(" УБД "), QStringLiteral("УБД 12345"), QStringLiteral("УБД 12345")},
      {QStringLiteral("УБД"), QStringLiteral("УБД12345"), QStringLiteral("УБД УБД12345")},
      {QString(), QStringLiteral("12345"), QStringLiteral("12345")},
      {QStringLiteral("УБД"), QString(), QStringLiteral("УБД ")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sale::InformationWithPrefix(c.shortName, c.typed), c.kept) << c.typed.toStdString();
}

TEST(SaleFlowFields, TerminalReceiptNumber) {
  EXPECT_EQ(sale::TerminalReceiptNumber(QStringLiteral(" 4711 ")), 4711);
  for (const char* bad : {"", "0", "-2", "12x", "abc"})
    EXPECT_EQ(sale::TerminalReceiptNumber(QString::fromUtf8(bad)), 0) << bad;
}
