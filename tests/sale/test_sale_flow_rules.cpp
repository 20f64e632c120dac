// The small rules the sale window's fields hand to SaleFlow: the seat of a seat-map cell, the
// information field's prefix, the terminal receipt number; the debug view's pages.
#include <gtest/gtest.h>

#include "sale/sale_flow.h"
#include "sale/seat_debug.h"
#include "tests/support/printers.h"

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

// The debug view's pages: one per set of the seat state, the other stations' bookings on one
// page of three lists; sold seats with their booking kind, bookings with stop and station.
TEST(SaleFlowFields, SeatStatePagesOfTheDebugView) {
  trips::SeatState s;
  s.SelMas = {3, 7};
  s.SelVid = {0, 5};
  s.FreeMas = {1, 2};
  s.OtherAll = {9};
  s.OtherAfter = {9};
  s.BronOther = {{9, 4, 6810400}};
  s.BefoAfte = {11};
  s.depOrd = 1;
  s.destOrd = 4;
  const std::vector<sale::SeatStatePage> pages = sale::SeatStatePages(s);
  ASSERT_EQ(pages.size(), 13u);
  struct Case {
    size_t page, list;
    QString caption;
    QStringList lines;
  };
  const Case cases[] = {
      {0, 0, QStringLiteral("Продано - Код брони (SelMas)"), {"3 - 0", "7 - 5"}},
      {1, 0, QStringLiteral("Свободно"), {"1", "2"}},
      {2, 0, QStringLiteral("Первоначально"), {}},
      {4, 0, QStringLiteral("Другие автостанции (OtherMas)"), {"9"}},
      {4, 1, QStringLiteral("Другие автостанции (OtherMas)"), {}},
      {4, 2, QStringLiteral("Другие автостанции (OtherMas)"), {"9"}},
      {5, 0, QStringLiteral("Бронь других автостанций"), {"9 - 4 - 6810400"}},
      {12, 0, QStringLiteral("До и После"), {"11"}},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.list, pages[c.page].lists.size()) << c.page;
    EXPECT_EQ(pages[c.page].caption, c.caption) << c.page;
    EXPECT_EQ(pages[c.page].lists[c.list].lines, c.lines) << c.page << "/" << c.list;
  }
  EXPECT_EQ(pages[4].lists[1].caption, QStringLiteral("До станции назначения"));
  EXPECT_EQ(sale::SeatStateCaption(s), QStringLiteral("Информация от 1 до 4"));
}
