// The decision on a ticket handed back, as a table of cases on plain inputs: each regime, the
// time boundaries, disrupted and departed trips, the extra seat, the card window and the cash
// checks, with the amounts every case keeps and records.
#include <gtest/gtest.h>

#include <functional>

#include "returns/decision.h"

using returns::Decision;
using returns::DecisionInput;
using returns::Regime;

namespace {

// A fixed date keeps every case independent of the day the tests run; all other dates and times
// are set relative to it.
const QDate kToday(2026, 3, 10);
// Scheduled departure at 12:00; minutesBefore counts from this time, and a trip-time rule is
// judged against it unless an actual departure is set.
const QTime kDeparture(12, 0);

// Fare 100.00, station fee 5.00, commission 3.00, no baggage, no VAT, total 108.00; sold the
// day before, the trip today at 12:00 from this station, open statement, plenty of cash.
DecisionInput baseInput() {
  // Every case starts from this input and changes only what it tests, so a case's expected numbers
  // follow from these defaults.
  DecisionInput in;
  // The fields run fare, station fee, commission, baggage, VAT, baggage VAT, total, all in
  // kopecks; the total is the sum of the others (10000+500+300 = 10800).
  in.money = {10000, 500, 300, 0, 0, 0, 10800};
  // The sale a day earlier keeps the free window after a sale out of every case that does not move
  // soldAt.
  in.soldAt = QDateTime(kToday.addDays(-1), QTime(9, 0));
  in.trip.date = kToday;
  in.trip.departure = kDeparture;
  in.trip.fromStation = 1;
  in.trip.seat = 5;
  in.trip.busSeats = 40;
  in.typedDate = kToday;
  in.homeStation = 1;
  // 11:00 is 60 minutes before departure, so the unchanged input falls in the 20 % band.
  in.now = QDateTime(kToday, QTime(11, 0));
  // 1000.00 in the drawer with nothing held back is well above the 108.00 total, so no cash check
  // fails unless a case lowers it.
  in.registerCash = 100000;
  in.keepInRegister = 0;
  return in;
}

// A negative count gives a time after departure: minutesBefore(-179) is 14:59.
QDateTime minutesBefore(int m) {
  return QDateTime(kToday, kDeparture).addSecs(-60 * m);
}

// One row of the table: kept is the fees plus any kept share of the fare, refund is what goes back
// of the fare, and mode is the integer the decision reports for that case.
struct Case {
  const char* name;
  std::function<void(DecisionInput&)> setup;
  Regime regime;
  int mode;
  base::Kopecks kept;
  base::Kopecks refund;
  const char* text;  // the start of the information line or of the message
};

}  // namespace

// A single table so that each boundary is checked on both of its sides, the 120/119, 10/9 and
// -179/-180 minute pairs among them.
TEST(ReturnDecision, EachCaseGivesItsRegimeAmountsAndText) {
  const std::vector<Case> cases = {
      {"a later trip day keeps only the fees, whatever the hour",
       [](DecisionInput& in) {
         // Both dates move together so the typed-date check passes; 23:59 shows that the hour has
         // no effect on a later day: kept 800 is fee 500 plus commission 300.
         in.trip.date = in.typedDate = kToday.addDays(3);
         in.now = QDateTime(kToday, QTime(23, 59));
       },
       Regime::FeesKept, 1, 800, 10000, "УДЕРЖИВАЮТСЯ ТОЛЬКО СБОРЫ  УДЕРЖАНО 8.00"},
      {"120 minutes ahead keeps 10 %", [](DecisionInput& in) { in.now = minutesBefore(120); },
       Regime::Percent, 2, 1800, 9000, "УДЕРЖИВАЮТСЯ 10% И СБОРЫ . УДЕРЖАНО 18.00"},
      {"119 minutes ahead keeps 20 %", [](DecisionInput& in) { in.now = minutesBefore(119); },
       Regime::Percent, 3, 2800, 8000, "УДЕРЖИВАЮТСЯ 20% И СБОРЫ . УДЕРЖАНО 28.00"},
      {"10 minutes ahead keeps 20 %", [](DecisionInput& in) { in.now = minutesBefore(10); },
       Regime::Percent, 3, 2800, 8000, "УДЕРЖИВАЮТСЯ 20%"},
      {"9 minutes ahead keeps 30 %", [](DecisionInput& in) { in.now = minutesBefore(9); },
       Regime::Percent, 4, 3800, 7000, "УДЕРЖИВАЮТСЯ 30% И СБОРЫ . УДЕРЖАНО 38.00"},
      {"179 minutes late keeps 30 % on the late register",
       [](DecisionInput& in) { in.now = minutesBefore(-179); }, Regime::Percent, 5, 3800, 7000,
       "УДЕРЖИВАЮТСЯ 30% И СБОРЫ .РЕЕСТР ОПОЗДАВШИХ  УДЕРЖАНО 38.00"},
      {"180 minutes late is refused", [](DecisionInput& in) { in.now = minutesBefore(-180); },
       Regime::Refused, 0, 0, 0, " Прошло больше 3 часов "},
      {"TIME_RET_TICKET 60: 45 minutes ahead is refused",
       [](DecisionInput& in) {
         // With a 60-minute cutoff the percent bands give way: 45 minutes ahead is refused, while
         // 90 minutes ahead keeps only the 800 of fees.
         in.timeRetTicket = 60;
         in.now = minutesBefore(45);
       },
       Regime::Refused, 0, 0, 0,
       "Время до отправления автобуса меньше 60 минут\n\r Прием билетов прекращен "},
      {"TIME_RET_TICKET 60: 90 minutes ahead keeps nothing of the fare",
       [](DecisionInput& in) {
         in.timeRetTicket = 60;
         in.now = minutesBefore(90);
       },
       Regime::Percent, 3, 800, 10000, "ПРИЕМ БЕЗ УДЕРЖАНИЙ"},
      {"TIME_RET_TICKET 60: after departure is refused",
       [](DecisionInput& in) {
         in.timeRetTicket = 60;
         in.now = minutesBefore(-5);
       },
       Regime::Refused, 0, 0, 0, "Автобус уже отправлен \n\r Прием билетов прекращен "},
      {"within 3 minutes of the sale on an open trip nothing is kept",
       [](DecisionInput& in) {
         in.now = minutesBefore(60);
         // 3 minutes 59 seconds after the sale still counts as inside the window, while the next
         // case, at exactly 4 minutes, falls back to 20 %.
         in.soldAt = in.now.addSecs(-3 * 60 - 59);
       },
       Regime::NoDeduction, 0, 0, 10800, "ПРИЕМ БЕЗ УДЕРЖАНИЙ "},
      {"4 minutes after the sale the time rules apply",
       [](DecisionInput& in) {
         in.now = minutesBefore(60);
         in.soldAt = in.now.addSecs(-4 * 60);
       },
       Regime::Percent, 3, 2800, 8000, "УДЕРЖИВАЮТСЯ 20%"},
      {"a disrupted trip is refunded whole, also after its day",
       [](DecisionInput& in) {
         // The status with a trailing space still counts as disrupted, and two days after the trip
         // the whole 108.00 is still returned.
         in.trip.status = QStringLiteral("РС ");
         in.now = QDateTime(kToday.addDays(2), QTime(8, 0));
       },
       Regime::NoDeduction, 0, 0, 10800, "ПРИЕМ БЕЗ УДЕРЖАНИЙ "},
      {"a disrupted trip after its day is refused in a remote window",
       [](DecisionInput& in) {
         in.trip.status = QStringLiteral("РС");
         // The same disrupted trip and date are refused once the window is remote.
         in.remote = true;
         in.now = QDateTime(kToday.addDays(2), QTime(8, 0));
       },
       Regime::Refused, 0, 0, 0, "Дата допустима только при срыве рейса"},
      {"a departed trip with a closed statement: the late passenger",
       [](DecisionInput& in) {
         in.trip.status = QStringLiteral("РО");
         in.trip.closed = QStringLiteral("T");
         // The actual departure at 11:50 puts now, 13:00, 70 minutes after it, inside the
         // 180-minute late-register limit.
         in.trip.actualDeparture = QTime(11, 50);
         in.now = QDateTime(kToday, QTime(13, 0));
       },
       Regime::Percent, 5, 3800, 7000, "УДЕРЖИВАЮТСЯ 30% И СБОРЫ .РЕЕСТР ОПОЗДАВШИХ "},
      {"a departed trip 180 minutes after the actual departure is refused",
       [](DecisionInput& in) {
         in.trip.status = QStringLiteral("РО");
         in.trip.closed = QStringLiteral("T");
         // Now equals the scheduled 12:00, yet 9:00 as the actual departure puts it exactly 180
         // minutes late, which is refused.
         in.trip.actualDeparture = QTime(9, 0);
         in.now = QDateTime(kToday, QTime(12, 0));
       },
       Regime::Refused, 0, 0, 0, " Прошло больше 3 часов "},
      {"a basis on a departed trip with its statement closed is refused",
       [](DecisionInput& in) {
         in.trip.status = QStringLiteral("РО");
         // The departed status and a basis are the only changes from the base input, and together
         // they refuse.
         in.basisGiven = true;
       },
       Regime::Refused, 0, 0, 0, " РЕЙС ОТПРАВЛЕН И ВЕДОМОСТЬ УЖЕ ЗАКРЫТА "},
      {"a basis refunds everything", [](DecisionInput& in) { in.basisGiven = true; },
       Regime::NoDeduction, 0, 0, 10800, "ПРИЕМ БЕЗ УДЕРЖАНИЙ "},
      {"an extra seat refunds everything",
       [](DecisionInput& in) {
         // Seat 41 is above the bus's 40 seats; 5 minutes ahead would otherwise keep 30 %.
         in.trip.seat = 41;
         in.now = minutesBefore(5);
       },
       Regime::NoDeduction, 0, 0, 10800, "ПРИЕМ БЕЗ УДЕРЖАНИЙ "},
      {"an allotted seat above the bus's seats is no extra seat",
       [](DecisionInput& in) {
         in.trip.seat = 41;
         // Marking 41 as the first allotted seat makes it an ordinary seat again, so the 30 % band
         // applies.
         in.trip.firstAllotted = 41;
         in.now = minutesBefore(5);
       },
       Regime::Percent, 4, 3800, 7000, "УДЕРЖИВАЮТСЯ 30%"},
      {"no fare with a commission keeps the commission",
       [](DecisionInput& in) { in.money = {0, 500, 300, 2000, 0, 0, 2800}; }, Regime::NoDeduction,
       0, 300, 2500, "УДЕРЖИВАЮТСЯ ТОЛЬКО СБОРЫ "},
      {"no fare and no baggage is the zero-fare return",
       [](DecisionInput& in) { in.money = {0, 0, 300, 0, 0, 0, 300}; }, Regime::ZeroFare, 0, 300, 0,
       ""},
      {"a past trip day is refused", [](DecisionInput& in) { in.now = in.now.addDays(1); },
       Regime::Refused, 0, 0, 0, "Дата допустима только при срыве рейса"},
      {"a typed date before today is refused",
       [](DecisionInput& in) { in.typedDate = kToday.addDays(-1); }, Regime::Refused, 0, 0, 0,
       " Текущая дата больше даты отправления "},
      {"a percent override of 20 confirms 20 %",
       [](DecisionInput& in) {
         // Three days ahead would keep only the fees; the override of 20 gives mode 3 and 2800
         // kept instead, while 15 is refused.
         in.percentOverride = 20;
         in.trip.date = in.typedDate = kToday.addDays(3);
       },
       Regime::Percent, 3, 2800, 8000, "УДЕРЖИВАЮТСЯ 20%"},
      {"a percent override of 15 is refused", [](DecisionInput& in) { in.percentOverride = 15; },
       Regime::Refused, 0, 0, 0, " Недопустимый процент удержания "},
      {"the net refund above the cash beyond the float",
       [](DecisionInput& in) {
         in.now = minutesBefore(60);
         // 20000 less 12001 held back leaves 7999, one kopeck short of the 8000 refund; the
         // amounts are still worked out and checked.
         in.registerCash = 20000;
         in.keepInRegister = 12001;
       },
       Regime::Refused, 0, 2800, 8000, " Недостаточно денег в кассе "},
      {"the whole total above the drawer: the refund receipt pays it all out first",
       [](DecisionInput& in) {
         in.now = minutesBefore(60);
         // 10799 is one short of the 108.00 total, not of the 80.00 net, because the whole total
         // is paid out before the amount kept is taken back.
         in.registerCash = 10799;
       },
       Regime::Refused, 0, 2800, 8000, " Недостаточно денег в кассе "},
      {"a card refund needs no cash in the drawer",
       [](DecisionInput& in) {
         in.paidByCard = true;
         // Sold 2 minutes before now, inside the card window, so an empty drawer does not refuse.
         in.soldAt = minutesBefore(62);
         in.now = minutesBefore(60);
         in.registerCash = 0;
       },
       Regime::NoDeduction, 0, 0, 10800, "ПРИЕМ БЕЗ УДЕРЖАНИЙ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecisionInput in = baseInput();
    c.setup(in);
    const Decision d = returns::decideReturn(in);
    EXPECT_EQ(d.regime, c.regime);
    EXPECT_EQ(d.mode, c.mode);
    // Refusals that computed nothing skip the amount checks; cash refusals carry kept 2800 and are
    // still checked.
    if (c.regime != Regime::Refused || c.kept != 0) {
      EXPECT_EQ(d.kept, c.kept);
      EXPECT_EQ(d.refund, c.refund);
    }
    // A refusal shows its message if it has one, and the information line otherwise.
    const QString shown = d.regime == Regime::Refused && !d.message.isEmpty() ? d.message : d.info;
    if (*c.text)
      EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.text)))
          << shown.toStdString() << " / " << c.text;
    else
      EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
  }
}

// Checks the record's fields and the payout, not only the regime.
TEST(ReturnDecision, TheRecordCarriesWhatTheReceiptsKeep) {
  // 60 minutes ahead: 20 % of 100.00 kept as profit, the fees kept, 80.00 back.
  DecisionInput in = baseInput();
  in.now = minutesBefore(60);
  Decision d = returns::decideReturn(in);
  ASSERT_EQ(d.regime, Regime::Percent);
  // 10000 fare less the 2000 kept share is the 8000 recorded; payout is the full 10800, since the
  // kept part is taken back separately.
  EXPECT_EQ(d.record.summa, 8000);
  EXPECT_EQ(d.record.profit, 2000);
  EXPECT_EQ(d.record.stTake, 0);
  EXPECT_EQ(d.record.komission, 0);
  EXPECT_EQ(d.payout, 10800);

  // With VAT and baggage: 30 % of 33.35 is 10.005, profit-rounded to 10.01 (the kopeck
  // rounding of that double gives 10.00); the VAT kept is the kopeck-rounded 30 % of 1.55.
  in.money = {3335, 200, 100, 1000, 155, 50, 4840};
  // Five minutes ahead puts these amounts in the 30 % band.
  in.now = minutesBefore(5);
  d = returns::decideReturn(in);
  ASSERT_EQ(d.regime, Regime::Percent);
  EXPECT_EQ(d.keptShare, base::moneyKopecks(base::profitRound(33.35 * 30 / 100)));
  EXPECT_EQ(d.keptVat, base::moneyKopecks(1.55 * 30 / 100));
  // 300 is the fee 200 plus the commission 100, kept whole alongside the fare and VAT shares.
  EXPECT_EQ(d.kept, 300 + d.keptShare + d.keptVat);
  EXPECT_EQ(d.record.summa, 3335 - d.keptShare + 1000);
  EXPECT_EQ(d.record.nds, 155 - d.keptVat);
  EXPECT_EQ(d.record.ndsBag, 50);
  EXPECT_EQ(d.record.priceBag, 1000);

  // Fees kept: the record refunds fare, baggage and VAT; the copies carry fare and baggage.
  in.trip.date = in.typedDate = kToday.addDays(1);
  d = returns::decideReturn(in);
  ASSERT_EQ(d.regime, Regime::FeesKept);
  EXPECT_EQ(d.record.summa, 3335 + 1000 + 155 + 50);
  EXPECT_EQ(d.record.copyItogo, 3335 + 1000);

  // A disrupted trip marks the record.
  in.trip.status = QStringLiteral("РС");
  d = returns::decideReturn(in);
  ASSERT_EQ(d.regime, Regime::NoDeduction);
  EXPECT_TRUE(d.record.disrupted);
  EXPECT_EQ(d.record.summa, 4840);
  EXPECT_EQ(d.record.komission, 100);
}

TEST(ReturnDecision, CardRefundWindowAndCashlessLimit) {
  // Minutes since the sale, the cashless money on hand, whether cash was already chosen, and the
  // expected card refund and question.
  struct CardCase {
    int minutesAfterSale;
    std::optional<base::Kopecks> cardAvailable;
    bool cashInstead;
    bool cardRefund;
    bool ask;
  } cases[] = {
      {3, std::nullopt, false, true, false},   // within the window: back to the card
      {4, std::nullopt, false, false, false},  // past it: cash
      {2, 5000, false, true, true},            // not enough cashless money: ask
      {2, 5000, true, false, false},           // answered "cash"
      {2, 20000, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutesAfterSale);
    DecisionInput in = baseInput();
    in.paidByCard = true;
    // Two days ahead keeps the time bands out, so only the card window and the cashless limit
    // decide.
    in.trip.date = in.typedDate = kToday.addDays(2);
    in.soldAt = in.now.addSecs(-60 * c.minutesAfterSale);
    in.cardAvailable = c.cardAvailable;
    in.cashInstead = c.cashInstead;
    const Decision d = returns::decideReturn(in);
    EXPECT_EQ(d.cardRefund, c.cardRefund);
    EXPECT_EQ(d.askCashInstead, c.ask);
    // A pending question is reported as a refusal, so no return goes ahead until the cashier
    // answers.
    EXPECT_EQ(d.regime == Regime::Refused, c.ask);
  }
}
