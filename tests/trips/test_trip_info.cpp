// The rules behind the cashier's trip information: period texts, which trips the lists show,
// and the fares and distances of a timetable counted from a chosen stop.
#include <gtest/gtest.h>

#include "tests/trips/trip_fixture.h"
#include "trips/trip_info.h"

using namespace trips;

namespace {

// A fixed day keeps the period texts steady: the cases put their start and creation dates before
// or after it, and one creation date equals it.
const QDate kToday(2025, 9, 15);

// Each case pairs a period input and a list style with the expected text, kept as UTF-8 bytes;
// "what" names the case when it fails.
struct PeriodCase {
  const char* what;
  PeriodInput in;
  PeriodStyle style;
  const char* text;
};

}  // namespace

TEST(TripInfo, PeriodTexts) {
  const QDate future(2025, 10, 1);
  const QDate past(2025, 1, 10);
  // A start after today is shown in both lists. A daily trip shows its start only on its creation
  // day. An every-other-day trip always shows it. The trip list writes two-digit years and the
  // destination list four-digit ones. An extra trip shows its dates only in the destination list.
  const PeriodCase cases[] = {
      {"cancelled", {std::nullopt, {}, {}, {}, {}}, PeriodStyle::TripList, "Рейс отменен "},
      {"weekdays from a future start",
       {2, "1,3,5", future, {}, past},
       PeriodStyle::TripList,
       "По - Пн,Ср,Пт c 01.10.25"},
      {"daily after its start", {0, {}, past, {}, past}, PeriodStyle::TripList, "Ежедневно "},
      {"daily on its creation day",
       {0, {}, past, {}, kToday},
       PeriodStyle::TripList,
       "Ежедневно  c 10.01.25"},
      {"every other day shows its start always",
       {1, {}, past, {}, past},
       PeriodStyle::TripList,
       "Ч/Д   c 10.01.25"},
      {"end date in the destination list",
       {0, {}, {}, QDate(2025, 12, 31), past},
       PeriodStyle::DestinationList,
       "Ежедневно  по 31.12.2025"},
      {"extra trip without dates in the trip list",
       {5, {}, future, {}, past},
       PeriodStyle::TripList,
       "Дополн "},
      {"extra trip with dates in the destination list",
       {5, {}, future, {}, past},
       PeriodStyle::DestinationList,
       "Дополн  c 01.10.2025"},
      {"except weekdays", {3, "6,7", {}, {}, past}, PeriodStyle::TripList, "Кроме - Сб,Вс"},
      {"given dates",
       {10, " 05.01.2026#07.01.2026 ", {}, {}, past},
       PeriodStyle::TripList,
       "По ук дат  05.01.2026#07.01.2026"},
  };
  // The expected bytes are decoded from UTF-8 before comparing, so the Cyrillic texts match the
  // QString result.
  for (const PeriodCase& c : cases)
    EXPECT_EQ(PeriodText(c.in, kToday, c.style), QString::fromUtf8(c.text)) << c.what;

  // The destination list cuts a long dates text to 50 characters.
  const QString many = QStringLiteral("05.01.2026#07.01.2026#09.01.2026#11.01.2026#13.01.2026");
  // Five ten-character dates with four separators make 54 characters, yet the whole text comes
  // back at exactly 50.
  EXPECT_EQ(PeriodText({10, many, {}, {}, past}, kToday, PeriodStyle::DestinationList).size(), 50);
  // The dates text is split at "#" and the spaces around each date are dropped.
  EXPECT_EQ(PeriodDates(QStringLiteral("05.01.2026# 07.01.2026 ")),
            (QStringList{"05.01.2026", "07.01.2026"}));
  EXPECT_TRUE(PeriodDates(QString()).isEmpty());
}

// The list is asked for the real current date, so the end dates below are set relative to it.
TEST(TripInfo, TripListHidesCancelledAndEndedTrips) {
  tripsfix::Network net;
  const int a = net.station(QStringLiteral("Пункт А"));
  const QDate today = QDate::currentDate();
  auto plan = [&](const QString& nomer) {
    tripsfix::TripPlan p;
    p.nomer = nomer;
    p.stops = {{net.here, QTime(8, 0)}, {a, QTime(9, 0), 50}};
    return p;
  };
  tripsfix::TripPlan cancelled = plan("201");
  // A trip with no period kind is the cancelled one; its period text reads "Рейс отменен ".
  cancelled.vidPeriod = std::nullopt;
  tripsfix::TripPlan endedYesterday = plan("202");
  endedYesterday.outdat = today.addDays(-1);
  // A trip ending today is still listed; one that ended yesterday shows up only when cancelled
  // trips are asked for.
  tripsfix::TripPlan endsToday = plan("203");
  endsToday.outdat = today;
  net.trip(cancelled);
  net.trip(endedYesterday);
  net.trip(endsToday);
  net.trip(plan("204"));

  auto numbers = [&](bool withCancelled, TripSearch by = TripSearch::Route,
                     const QString& text = {}) {
    QStringList out;
    for (const TripInfo& t : TripList(net.db(), by, text, withCancelled, today)) out << t.nomer;
    // The list order is not checked, so the numbers are sorted first.
    out.sort();
    return out;
  };
  EXPECT_EQ(numbers(false), (QStringList{"203", "204"}));
  EXPECT_EQ(numbers(true), (QStringList{"201", "202", "203", "204"}));
  // "04" is not the start of "204", so the number search matches anywhere in the number.
  EXPECT_EQ(numbers(false, TripSearch::Number, "04"), QStringList{"204"});
  for (const TripInfo& t : TripList(net.db(), TripSearch::Route, {}, true, today)) {
    if (t.nomer == "201") {
      EXPECT_EQ(t.periodText, QStringLiteral("Рейс отменен "));
    }
  }
}

TEST(TripInfo, DestinationListKeepsTheTimeWindowAndTimetableCountsFromAStop) {
  tripsfix::Network net;
  const int a = net.station(QStringLiteral("Пункт А"));
  const int b = net.station(QStringLiteral("Пункт Б"));
  const QDate date = QDate::currentDate().addDays(1);
  tripsfix::TripPlan early;
  early.nomer = "301";
  early.stops = {{net.here, QTime(8, 0)}, {a, QTime(9, 0), 40}, {b, QTime(10, 0), 60}};
  tripsfix::TripPlan late = early;
  late.nomer = "302";
  late.stops = {{net.here, QTime(23, 30)}, {a, QTime(23, 50), 40}, {b, QTime(23, 55), 60}};
  const int t1 = net.trip(early);
  net.trip(late);
  net.fare(t1, net.here, a, 40);
  // The plan gives each leg's length, so from here the last stop is 40 + 60 = 100.
  net.fare(t1, net.here, b, 100);
  net.fare(t1, a, b, 60);

  auto numbers = [&](const std::optional<TimeWindow>& w) {
    QStringList out;
    for (const DestinationTrip& d :
         DestinationList(net.db(), b, date, net.here, w, QDate::currentDate()))
      out << d.info.nomer;
    return out;
  };
  EXPECT_EQ(numbers(std::nullopt), (QStringList{"301", "302"}));
  // A default-built window leaves out trip 302, which departs at 23:30.
  EXPECT_EQ(numbers(TimeWindow{}), QStringList{"301"});

  // From the first stop every later stop has a distance; from the middle one the stops
  // before it show none.
  Timetable fromHere = TripTimetable(net.db(), t1, date, net.here, QStringLiteral("ПРГ"));
  ASSERT_EQ(fromHere.stops.size(), 3u);
  // fromOrd is the chosen stop's place on the trip: 1 for here, 2 for A.
  EXPECT_EQ(fromHere.fromOrd, 1);
  EXPECT_EQ(fromHere.stops[0].distance, 0);
  EXPECT_EQ(fromHere.stops[1].distance, 40);
  EXPECT_EQ(fromHere.stops[2].distance, 100);
  Timetable fromA = TripTimetable(net.db(), t1, date, a, QStringLiteral("ПРГ"));
  EXPECT_EQ(fromA.fromOrd, 2);
  EXPECT_EQ(fromA.stops[0].distance, 0);
  // Counted from A, the last stop is the 60 of its own leg. The stop list still holds all three
  // stops.
  EXPECT_EQ(fromA.stops[2].distance, 60);
}
