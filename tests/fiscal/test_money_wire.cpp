// Money texts, the wire format of the driver service and the small readers of the client.

#include <gtest/gtest.h>

#include "base/money.h"
#include "fiscal/client.h"
#include "fiscal/wire.h"
#include "tests/fiscal/locale_guard.h"

using fiscal::FiscalClient;
using fiscal::Json;

TEST(MoneyText, RoundsTheExactValueWithTiesAwayFromZero) {
  // Both the C library and Qt write decimal commas from here on, so a dot in the results shows
  // that moneyText does not follow the locale. The assertion stops the test when the locale cannot
  // be set, since the check would then prove nothing.
  fiscaltest::CommaLocale ua;
  ASSERT_TRUE(ua.active()) << "uk_UA.UTF-8 is missing: run scripts/deps.sh";
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12.5, "12.50"},
      {0, "0.00"},
      {2.675, "2.67"},  // 2.67499999... in binary
      {10.125, "10.13"},
      {-10.125, "-10.13"},
      {0.375, "0.38"},
      {1.005, "1.00"},
      {0.005, "0.01"},
      {-0.001, "0.00"},
      {1234567.891, "1234567.89"},
      {0.1 + 0.2, "0.30"},
      {99.995, "100.00"},
      {-3, "-3.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::moneyText(c.value), c.text) << c.value;
}

TEST(MoneyText, KopecksComeFromTheTextNotFromTruncation) {
  // The kopecks are read from the two-decimal text: 0.29 gives "0.29", then 29.
  EXPECT_EQ(base::moneyKopecks(0.29), 29);  // 0.29 * 100 truncates to 28
  EXPECT_EQ(base::moneyKopecks(19.99), 1999);
  EXPECT_EQ(base::moneyKopecks(-4.5), -450);
  EXPECT_EQ(base::kopecksText(-5), "-0.05");
  // The field is right-aligned to the given width: "80.00" has five characters, so ten spaces go
  // before it.
  EXPECT_EQ(base::moneyField(80, 15), "          80.00");
}

TEST(MoneyText, ParseFixedTakesOnlyTheExactForm) {
  // The second argument is the exact count of decimals required. The result is the scaled integer:
  // "1.000" with 3 gives 1000.
  EXPECT_EQ(base::parseFixed("12.50", 2), 1250);
  EXPECT_EQ(base::parseFixed("-0.05", 2), -5);
  EXPECT_EQ(base::parseFixed("1.000", 3), 1000);
  // A comma, a wrong count of decimals, a space, a missing integer part, an exponent or an empty
  // text are all rejected.
  for (const char* bad : {"12,50", "12.5", "12.500", " 12.50", "12", ".50", "1e2", "", "-"})
    EXPECT_FALSE(base::parseFixed(bad, 2)) << bad;
}

TEST(Wire, EscapesOnlyWhatTheServiceExpectsAndWritesCp1251) {
  Json j;
  j["a"] = fiscal::jsonText(QStringLiteral("http://x/\"q\"\\ Ёжик і ґ №"));
  j["c"] = fiscal::jsonText(QStringLiteral("t\tn\nr\rb\bf\f\x01 €"));
  j["n"] = 5;
  j["b"] = true;
  j["e"] = Json::array();
  const QByteArray body = fiscal::encodeBody(j);
  const QByteArray expected =
      QByteArray("{\"a\":\"http:\\/\\/x\\/\\\"q\\\"\\\\ ") +
      QByteArray("\xA8\xE6\xE8\xEA \xB3 \xB4 \xB9") +  // Ёжик і ґ № in cp1251
      QByteArray("\",\"c\":\"t\\tn\\nr\\rb\\bf\\f\\u0001 \x88\",\"n\":5,\"b\":true,\"e\":[]}");
  EXPECT_EQ(body, expected);
  // The service reads it back as the same value.
  const auto back = fiscal::decodeBody(body);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, j);
}

TEST(Wire, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // Each character without a code-page form becomes one '?'; the emoji takes two UTF-16 units yet
  // yields a single '?'.
  EXPECT_EQ(fiscal::toCp1251(QStringLiteral("a✓b😀c")), QByteArray("a?b?c"));
  EXPECT_EQ(fiscal::fromCp1251(fiscal::toCp1251(QStringLiteral("Квиток №5 «ґ»"))),
            QStringLiteral("Квиток №5 «ґ»"));
}

TEST(ClientReaders, StripLeadingZeros) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"0000000000", "0"},    {"00000000000", "0"}, {"", "0"},    {"0", "0"},
               {"0000001234", "1234"}, {" 0012 ", "12"},     {"000", "0"}, {"1200", "1200"}};
  // Surrounding spaces are trimmed and leading zeros dropped. An empty or all-zero text gives "0",
  // and trailing zeros stay ("1200").
  for (const auto& c : cases) EXPECT_EQ(FiscalClient::StripLeadingZeros(c.in), c.out) << c.in;
}

TEST(ClientReaders, ParseCashInfoReadsFixedColumns) {
  // 55 characters of other figures, then cash 12345.67, then +10.00 and -2.50.
  const QString text =
      QString(55, QLatin1Char('9')) + "00001234567" + "00000001000" + "00000000250";
  // Cash is eleven digits of kopecks after the first 55 characters: 00001234567 gives 12345.67.
  EXPECT_DOUBLE_EQ(FiscalClient::ParseCashInfo(text, false), 12345.67);
  // With the flag set, the next eleven digits are added (+10.00) and the eleven after them
  // subtracted (−2.50).
  EXPECT_DOUBLE_EQ(FiscalClient::ParseCashInfo(text, true), 12345.67 + 10.00 - 2.50);
  // A text too short to reach the columns gives 0.
  EXPECT_DOUBLE_EQ(FiscalClient::ParseCashInfo("   ", true), 0);
  EXPECT_DOUBLE_EQ(FiscalClient::ParseCashInfo(QString(55, '0') + "00000000000", false), 0);
}

TEST(ClientReaders, ErrorTextDropsTheTagsInTheirExactCase) {
  const QByteArray page =
      QStringLiteral("<HTML><BODY><B>Нет бумаги</B> <b>x</b></BODY></HTML>").toUtf8();
  // Only the upper-case tags are removed; the lower-case <b> pair stays in the text.
  EXPECT_EQ(FiscalClient::FpErrorText(page), QStringLiteral("Нет бумаги <b>x</b>"));
}

TEST(ClientReaders, CycleStateTakesTextsOrNumbers) {
  // Values may come as texts with spaces or leading zeros; both are read as numbers.
  auto s = FiscalClient::parseCycleState(R"({"nal":" 125.50 ","lastNumDoc":"0000001234"})");
  EXPECT_TRUE(s.ok);
  EXPECT_DOUBLE_EQ(s.cash, 125.5);
  EXPECT_EQ(s.lastNumDoc, 1234);
  s = FiscalClient::parseCycleState(R"({"nal":7.25,"lastNumDoc":17})");
  EXPECT_TRUE(s.ok);
  EXPECT_DOUBLE_EQ(s.cash, 7.25);
  EXPECT_EQ(s.lastNumDoc, 17);
  EXPECT_FALSE(FiscalClient::parseCycleState("<HTML>oops</HTML>").ok);
  // The state is not ok for a page that is not JSON, for cash that is not a number, or when
  // lastNumDoc is absent.
  EXPECT_FALSE(FiscalClient::parseCycleState(R"({"nal":"x","lastNumDoc":1})").ok);
  EXPECT_FALSE(FiscalClient::parseCycleState(R"({"nal":"1.00"})").ok);
}

TEST(RequestBodies, ItemAndReceiptInBothOrders) {
  // Under a comma locale the request bodies must still carry dot decimals such as "2.50".
  fiscaltest::CommaLocale ru("ru_RU.UTF-8", QLocale(QLocale::Russian, QLocale::Russia));
  ASSERT_TRUE(ru.active());
  Json items = Json::array({FiscalClient::FpItem(QStringLiteral("НДС"), 2, 1, 2.5)});
  EXPECT_EQ(fiscal::encodeBody(FiscalClient::FpReceipt(items, false, 0, 2.5)),
            fiscal::toCp1251(QStringLiteral(
                R"({"items":[{"itemName":"НДС","itemQuantity":"1.00","itemUnitPrice":"2.50",)"
                R"("sectionNumber":1,"taxNumber":2,"itemUnit":""}],"isReturn":false,)"
                R"("cash":"0.00","cashfree":"2.50"})")));
  // CashFirst puts the cash and cashfree fields before the items; the default order puts the items
  // first and the return flag after them.
  EXPECT_EQ(fiscal::encodeBody(
                FiscalClient::FpReceipt(items, true, 2.5, 0, fiscal::ReceiptOrder::CashFirst)),
            fiscal::toCp1251(
                QStringLiteral(R"({"cash":"2.50","cashfree":"0.00","items":[{"itemName":"НДС",)"
                               R"("itemQuantity":"1.00","itemUnitPrice":"2.50","sectionNumber":1,)"
                               R"("taxNumber":2,"itemUnit":""}],"isReturn":true})")));
}
