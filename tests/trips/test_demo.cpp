// The demo network gives the desk something to sell today and on every day on sale.
#include <gtest/gtest.h>

#include "tests/support/printers.h"
#include "tests/support/test_db.h"
#include "trips/instances.h"
#include "trips/seats.h"

using namespace trips;

TEST(DemoNetwork, TripsToSellWithBookingsTransitAndDocuments) {
  db::Database d("demo-trips");
  d.open(testsupport::freshDatabase(db::DbKind::Station, true), testsupport::testCredentials());
  const SeatSettings seats = SeatSettings::read(d);
  const TripSettings trips = TripSettings::read(d);
  const QDate today = QDate::currentDate();
  const int lviv = 7, kyiv = 4;

  for (int day = 0; day < trips.dayRoll; ++day) {
    const QDate date = today.addDays(day);
    const db::Rows toLviv =
        d.query("SELECT * FROM RET_CRUISE_ST(?, ?, ?) ORDER BY RTIME_DEPT", {lviv, date, 0});
    bool documents = false;
    for (const db::Row& r : toLviv) documents |= r.toString("RVID") == QStringLiteral("МЖД");
    EXPECT_GE(toLviv.size(), 3u) << day;
    EXPECT_EQ(documents, day != 3) << day;  // the trip is cancelled three days from today
    EXPECT_FALSE(d.query("SELECT * FROM RET_CRUISE_ST(?, ?, ?)", {kyiv, date, 0}).empty());
  }

  // The documents trip: statements with reservations and bookings exist already.
  auto row = d.first("SELECT * FROM RET_CRUISE_ST(?, ?, ?) WHERE RVID = ?",
                     {lviv, today, 0, QStringLiteral("МЖД")});
  ASSERT_TRUE(row);
  const int trip = row->toInt("RCRUISE");
  const int cw = FindCruise_Work(d, trip, today);
  ASSERT_GT(cw, 0);
  EXPECT_EQ(row->toInt("VBRON"), 7);
  TripChoice choice;
  choice.trip = trip;
  choice.rseat = row->toInt("RSEAT");
  choice.rinSeat = row->toInt("RIN_SEAT");
  choice.routSeat = row->toInt("ROUT_SEAT");
  choice.rdistance = row->toDouble("RDISTANCE");
  SeatState state;
  EXPECT_EQ(SuggestSeat(d, state, {cw, seats.station, lviv, choice, today, today}, seats), 3);
  EXPECT_EQ(state.SeatLabel(10), "*");
  EXPECT_EQ(state.SeatLabel(1), "  ");
  EXPECT_TRUE(state.IsTaken(41, 0));  // kept for passengers boarding at Тернопіль
  // Riding only to Тернопіль, those seats are sold first.
  EXPECT_EQ(SuggestSeat(d, state, {cw, seats.station, 6, choice, today, today}, seats), 40);
  EXPECT_TRUE(state.IsFirstFree(41));

  // The transit trip gets an instance without seats and proposes a free place.
  auto transit =
      d.first("SELECT * FROM RET_CRUISE_ST(?, ?, ?) WHERE RNOMER = '777'", {kyiv, today, 0});
  ASSERT_TRUE(transit);
  const int tcw = FindOrCreateCruise_Work(d, transit->toInt("RCRUISE"), today, trips);
  ASSERT_GT(tcw, 0);
  choice = TripChoice{transit->toInt("RCRUISE"), transit->toInt("RSEAT"), 0, 0, 0, 0};
  EXPECT_LT(SuggestSeat(d, state, {tcw, seats.station, kyiv, choice, today, today}, seats), 0);
  d.close();
}
