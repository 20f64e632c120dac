// Whether a trip runs on a date: period kinds, validity, season, cancelled and added dates.
#include <gtest/gtest.h>

#include "tests/support/printers.h"
#include "tests/trips/trip_fixture.h"
#include "trips/instances.h"

using namespace trips;
using tripsfix::Network;
using tripsfix::TripPlan;

namespace {

// A kind of nullopt stores VID_PERIOD as NULL. Period is the text column some kinds read. Runs is
// the expected result, 1 or 0.
struct RunCase {
  std::optional<int> kind;
  QString period;
  QDate date;
  int runs;
};

// Every date in these tests falls in 2026.
QDate d(int month, int day) {
  return QDate(2026, month, day);
}

}  // namespace

TEST(Schedule, EveryPeriodKind) {
  Network net;
  const int b = net.station("B");
  // Days are counted from 1 March 2026, a Sunday.
  const std::vector<RunCase> cases = {
      {0, "", d(3, 5), 1},
      {1, "", d(3, 3), 1},
      {1, "", d(3, 4), 0},
      {2, "1,3,5", d(3, 4), 1},
      {2, "1,3,5", d(3, 5), 0},
      {2, "6, 7", d(3, 8), 1},
      {3, "6,7", d(3, 7), 0},
      {3, "6,7", d(3, 6), 1},
      {4, "", d(3, 5), 1},
      {4, "", d(3, 6), 0},
      {5, "", d(3, 5), 0},
      {6, "", d(3, 5), 1},
      {6, "", d(3, 31), 0},
      {6, "", d(3, 4), 0},
      {7, "", d(3, 4), 1},
      {7, "", d(3, 5), 0},
      {8, "", d(3, 9), 1},
      {8, "", d(3, 7), 0},
      {8, "", d(3, 6), 0},
      {9, "", d(4, 2), 1},
      {9, "", d(3, 5), 0},
      {10, "05.03.2026#07.03.2026", d(3, 7), 1},
      {10, "05.03.2026#07.03.2026", d(3, 6), 0},
      {10, "", d(3, 6), 0},
      {11, "", d(3, 4), 1},
      {11, "", d(3, 5), 0},
      {12, "", d(3, 1), 1},
      {12, "", d(3, 2), 1},
      {12, "", d(3, 3), 0},
      {13, "", d(3, 1), 0},
      {13, "", d(3, 3), 1},
      {14, "", d(3, 1), 1},
      {14, "", d(3, 2), 0},
      {std::nullopt, "", d(3, 5), 0},
      {99, "", d(3, 5), 0},
  };
  std::vector<int> trips;
  {
    // All trips are created in one transaction and committed before any check runs.
    db::Database::Transaction t(net.db());
    for (const RunCase& c : cases) {
      TripPlan plan;
      plan.vidPeriod = c.kind;
      plan.period = c.period;
      plan.indat = d(3, 1);
      plan.stops = {{net.here, QTime(8, 0), 0}, {b, QTime(9, 0), 40}};
      trips.push_back(net.trip(plan));
    }
    t.commit();
  }
  // trips[i] belongs to cases[i] by insertion order. A failure prints the kind, with -1 for NULL,
  // and the date.
  for (size_t i = 0; i < cases.size(); ++i) {
    const RunCase& c = cases[i];
    EXPECT_EQ(CruiseRunsOn(net.db(), trips[i], c.date), c.runs)
        << "kind " << (c.kind ? *c.kind : -1) << " on " << c.date.toString().toStdString();
  }
}

// The trip is valid from 1 to 20 March and current from 1 February. This is the window that the
// cancelled and added dates below are tested against.
TEST(Schedule, ValidityCancelledAndAddedDates) {
  Network net;
  const int b = net.station("B");
  TripPlan t;
  t.vidPeriod = 7;  // even dates
  t.indat = d(3, 1);
  t.outdat = d(3, 20);
  t.curDat = d(2, 1);
  t.stops = {{net.here, QTime(8, 0), 0}, {b, QTime(9, 0), 40}};
  const int trip = net.trip(t);
  // Adds a CRUISE_DOP row for one date. Below, KOD 1 cancels that date and KOD 3 adds it.
  auto dop = [&](int kod, QDate date) {
    net.db().exec("INSERT INTO CRUISE_DOP (CRUISE, KOD, DAT_INF) VALUES (?, ?, ?)",
                  {trip, kod, date});
  };
  EXPECT_EQ(CruiseRunsOn(net.db(), trip, d(3, 10)), 1);
  dop(1, d(3, 10));  // cancelled
  EXPECT_EQ(CruiseRunsOn(net.db(), trip, d(3, 10)), 0);
  // The 11th is odd, so an even-date trip does not run on it until the date is added.
  EXPECT_EQ(CruiseRunsOn(net.db(), trip, d(3, 11)), 0);
  dop(3, d(3, 11));  // added on an odd date
  EXPECT_EQ(CruiseRunsOn(net.db(), trip, d(3, 11)), 1);
  dop(3, d(2, 15));  // an added date needs no validity
  EXPECT_EQ(CruiseRunsOn(net.db(), trip, d(2, 15)), 1);
  EXPECT_EQ(CruiseRunsOn(net.db(), trip, d(2, 28)), 0);  // before INDAT
  EXPECT_EQ(CruiseRunsOn(net.db(), trip, d(3, 22)), 0);  // after OUTDAT
  dop(3, d(1, 10));  // but nothing runs before the trip is current
  EXPECT_EQ(CruiseRunsOn(net.db(), trip, d(1, 10)), 0);
}

TEST(Schedule, SeasonsAndTheirText) {
  Network net;
  const int b = net.station("B");
  // Creates a plain trip, then makes it annual with season bounds. A bound given as nullopt is
  // written as NULL.
  auto seasonal = [&](std::optional<int> inM, std::optional<int> inD, std::optional<int> outM,
                      std::optional<int> outD) {
    TripPlan t;
    t.stops = {{net.here, QTime(8, 0), 0}, {b, QTime(9, 0), 40}};
    const int trip = net.trip(t);
    // Typed nulls, so the NULL parameters still bind to the integer columns.
    auto v = [](std::optional<int> x) { return x ? QVariant(*x) : db::nullInt(); };
    net.db().exec(
        "UPDATE CRUISE SET ANNUALLY = 'T', IN_M = ?, IN_D = ?, OUT_M = ?, OUT_D = ? WHERE CRUISE = "
        "?",
        {v(inM), v(inD), v(outM), v(outD), trip});
    return trip;
  };
  const int summer = seasonal(6, 1, 8, 31);
  EXPECT_EQ(CruiseSeason(net.db(), summer), "01.06-31.08");
  EXPECT_EQ(DateInSeason(net.db(), summer, d(7, 15)), 1);
  EXPECT_EQ(DateInSeason(net.db(), summer, d(9, 1)), 0);
  // The season's last day is included, and its limit applies to CruiseRunsOn as well as to
  // DateInSeason.
  EXPECT_EQ(CruiseRunsOn(net.db(), summer, d(8, 31)), 1);
  EXPECT_EQ(CruiseRunsOn(net.db(), summer, d(9, 1)), 0);

  const int winter = seasonal(11, 1, 2, 28);  // across the new year
  EXPECT_EQ(DateInSeason(net.db(), winter, d(1, 15)), 1);
  EXPECT_EQ(DateInSeason(net.db(), winter, d(12, 31)), 1);
  EXPECT_EQ(DateInSeason(net.db(), winter, d(3, 15)), 0);

  // With all four bounds NULL, the season spans the whole year.
  EXPECT_EQ(
      CruiseSeason(net.db(), seasonal(std::nullopt, std::nullopt, std::nullopt, std::nullopt)),
      "01.01-31.12");
  // A missing start month becomes 01, giving 05.01. A missing end day in February becomes 29,
  // giving 29.02.
  EXPECT_EQ(CruiseSeason(net.db(), seasonal(std::nullopt, 5, 2, std::nullopt)), "05.01-29.02");

  TripPlan plain;
  plain.stops = {{net.here, QTime(8, 0), 0}, {b, QTime(9, 0), 40}};
  const int ordinary = net.trip(plain);
  EXPECT_EQ(CruiseSeason(net.db(), ordinary), "");
  // A trip that is not annual has no season text, and DateInSeason returns -1 rather than 0.
  EXPECT_EQ(DateInSeason(net.db(), ordinary, d(7, 15)), -1);
  EXPECT_EQ(PeriodKindLabel(12), "2 дня через 1");
  // A kind without a label gives an empty string.
  EXPECT_EQ(PeriodKindLabel(15), "");
}
