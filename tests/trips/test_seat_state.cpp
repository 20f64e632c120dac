// The seat rules on plain rows, where the database would only get in the way.
#include <gtest/gtest.h>

#include "tests/support/printers.h"
#include "trips/seat_state.h"

using namespace trips;

namespace {

SeatInputs bus(int seats, int dep = 1, int dest = 3) {
  SeatInputs in;
  in.depOrd = dep;
  in.destOrd = dest;
  in.departureStation = 100 + dep;
  in.ownStation = 101;
  in.distanceSeat = 300;
  in.capacity = seats;
  in.trip.rseat = seats;
  in.trip.rdistance = 100;
  return in;
}

}  // namespace

TEST(SeatState, SeatZeroOnlyWhileAdditionalPlacesRemain) {
  SeatState s;
  s.build(bus(10));
  EXPECT_FALSE(s.IsTaken(0, 2));
  EXPECT_FALSE(s.IsTaken(0, 0));  // not in SelMas either: the sale checks the free count
  SeatInputs in = bus(10);
  in.tickets = {{-99, 0, 0, 101}};
  s.build(in);
  EXPECT_FALSE(s.IsTaken(0, 1));
}

TEST(SeatState, BookingsShowAStarUnlessResellable) {
  SeatInputs in = bus(10, 2, 3);
  // Seat 4 booked for the whole trip, seat 5 booked only up to this stop.
  in.tickets = {{4, 1, 0, 101}, {5, 1, 0, 101}};
  in.segments = {{1, 4, 1, 3}, {2, 5, 1, 2}};
  SeatState s;
  s.build(in);
  EXPECT_EQ(s.SeatLabel(4), "*");
  EXPECT_EQ(s.SeatLabel(5), "5");
  EXPECT_TRUE(s.IsFirstFree(5));
  EXPECT_EQ(s.suggest(10, 0, false), 5);
  // A sale, not a booking, shows two blanks.
  in.tickets[0].prevTicket = 0;
  s.build(in);
  EXPECT_EQ(s.SeatLabel(4), "  ");
}

TEST(SeatState, OtherStationsBookingBlocksResale) {
  SeatInputs in = bus(10, 2, 4);
  in.tickets = {{6, 0, 0, 101}};
  in.segments = {{1, 6, 1, 2}};
  SeatState s;
  s.build(in);
  EXPECT_TRUE(s.IsFirstFree(6));
  in.otherAll = {{6, 3, 555}};  // station 555 boards passengers on seat 6 at stop 3
  s.build(in);
  EXPECT_TRUE(s.IsOtherBooked(6));
  EXPECT_FALSE(s.IsFirstFree(6));
  in.otherAll = {{6, 3, 101}};  // our own station's booking does not count as another's
  s.build(in);
  EXPECT_FALSE(s.IsOtherBooked(6));
}

TEST(SeatState, SeatsSoldBeyondTheDestinationAreFreeHere) {
  SeatInputs in = bus(10, 1, 2);
  in.tickets = {{7, 0, 0, 102}};
  in.segments = {{1, 7, 2, 3}};  // boards where we get off
  SeatState s;
  s.build(in);
  EXPECT_EQ(s.SeatLabel(7), "7");
  EXPECT_TRUE(s.IsFirstFree(7));
  EXPECT_TRUE(s.IsTaken(7, 0));  // every live ticket takes its seat in SelMas
  EXPECT_EQ(s.suggest(10, 0, false), 7);
  EXPECT_EQ(s.FreeMas.size(), 9u);
}

TEST(SeatState, FreeViewSkipsTheFirstFreeSeat) {
  SeatInputs in = bus(4);
  in.tickets = {{2, 0, 0, 101}};
  SeatState s;
  s.build(in);
  EXPECT_EQ(s.FreeMas, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(s.freeView(), (std::vector<int>{3, 4}));
  EXPECT_EQ(s.discountCount, 0);
}

TEST(SeatState, AllotmentWithEmptyRangeMeansNoAllotment) {
  SeatInputs in = bus(10);
  in.allotments = {{8, 3}};  // OUT_SEAT below IN_SEAT allots nothing
  SeatState s;
  s.build(in);
  EXPECT_FALSE(s.allotted);
  EXPECT_FALSE(s.IsTaken(1, 0));
  EXPECT_EQ(s.SeatLabel(1), "1");
}

TEST(SeatState, ABigBusWithManyTicketsKeepsEverything) {
  // 150 seats, 40 stops and 3,000 segments: no list stops at 80 or 100 entries.
  SeatInputs in = bus(150, 10, 30);
  int id = 0;
  for (int seat = 1; seat <= 150; ++seat)
    for (int leg = 0; leg < 20; ++leg) {
      const int from = 1 + leg * 2;
      in.segments.push_back({++id, seat, from, from + 2});
    }
  for (int seat = 1; seat <= 150; ++seat) in.tickets.push_back({seat, 0, seat % 3 == 0, 105});
  for (int seat = 1; seat <= 150; ++seat) in.otherAll.push_back({seat, 35, 700});
  SeatState s;
  s.build(in);
  EXPECT_EQ(s.BronOther.size(), 150u);
  EXPECT_EQ(s.SelMas.size(), 150u);
  EXPECT_EQ(s.discountCount, 50);
  EXPECT_GT(s.InDep.size(), 150u);
  EXPECT_EQ(s.SeatLabel(150), "  ");
  EXPECT_TRUE(s.IsTaken(120, 0));
}
