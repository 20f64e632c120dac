// Seat state and seat operations against a real station database.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/printers.h"
#include "tests/support/scripted_messages.h"
#include "tests/trips/trip_fixture.h"
#include "trips/seats.h"

using namespace trips;
using tripsfix::Network;
using tripsfix::Stop;
using tripsfix::TicketSpec;
using tripsfix::TripPlan;

namespace {

// Here (A) -> B -> C, 45 seats, 100 km + 150 km.
struct Line : ::testing::Test {
  Network net;
  int b = 0, c = 0, bus = 0, trip = 0, cw = 0;
  QDate day{2026, 3, 10};
  SeatSettings settings;

  void SetUp() override {
    b = net.station("B");
    c = net.station("C");
    bus = net.markBus("Bus 45", 45, 2);
    TripPlan t;
    t.markBus = bus;
    t.stops = {{net.here, QTime(12, 0), 0}, {b, QTime(13, 30), 100}, {c, QTime(15, 0), 150}};
    trip = net.trip(t);
    cw = net.instance(trip, day, 45);
    settings = SeatSettings::read(net.db());
  }

  TripChoice choice(double distance = 250) {
    TripChoice ch;
    ch.trip = trip;
    ch.rseat = 45;
    ch.rdistance = distance;
    return ch;
  }
  SeatState build(int from, int to, const TripChoice& ch) {
    SeatState s;
    BuildSeatState(net.db(), s, cw, from, to, ch, settings);
    return s;
  }
};

}  // namespace

TEST_F(Line, SeatSoldToBIsOfferedFromBToCButNotFromAToC) {
  net.ticket(cw, {.seat = 5, .from = net.here, .to = b});

  const SeatState fromB = build(b, c, choice(150));
  EXPECT_TRUE(fromB.IsFirstFree(5));
  EXPECT_EQ(fromB.SeatLabel(5), "5");
  SeatState s;
  SuggestRequest r{cw, b, c, choice(150), day, day};
  EXPECT_EQ(SuggestSeat(net.db(), s, r, settings), 5);

  const SeatState fromA = build(net.here, c, choice(250));
  EXPECT_FALSE(fromA.IsFirstFree(5));
  EXPECT_TRUE(fromA.IsTaken(5, 0));
  EXPECT_EQ(fromA.SeatLabel(5), "  ");
  EXPECT_EQ(SuggestSeat(net.db(), s, {cw, net.here, c, choice(250), day, day}, settings), 1);

  // A second ticket on the seat leaving from B takes it for good.
  net.ticket(cw, {.seat = 5, .from = b, .to = c});
  EXPECT_FALSE(build(b, c, choice(150)).IsFirstFree(5));
}

TEST_F(Line, SeatThreeIsHeldOnATripLongerThanTheLimit) {
  // 250 km is within DISTANCE_SEAT 300: seat 3 is for sale.
  SeatState s = build(net.here, c, choice(250));
  EXPECT_FALSE(s.IsTaken(3, 0));
  EXPECT_EQ(s.SeatLabel(3), "3");

  net.setting("DISTANCE_SEAT", 200);
  settings = SeatSettings::read(net.db());
  s = build(net.here, c, choice(250));
  ASSERT_FALSE(s.SelMas.empty());
  EXPECT_EQ(s.SelMas.front(), 3);
  EXPECT_TRUE(s.IsTaken(3, 0));
  EXPECT_EQ(s.SeatLabel(3), "  ");
  net.ticket(cw, {.seat = 1, .from = net.here, .to = c});
  net.ticket(cw, {.seat = 2, .from = net.here, .to = c});
  SeatState out;
  EXPECT_EQ(SuggestSeat(net.db(), out, {cw, net.here, c, choice(250), day, day}, settings), 4);

  // A missing limit counts as 0: any trip with a length holds seat 3.
  net.setting("DISTANCE_SEAT", QVariant(QMetaType(QMetaType::Int)));
  settings = SeatSettings::read(net.db());
  EXPECT_TRUE(build(net.here, b, choice(100)).IsTaken(3, 0));
}

TEST_F(Line, InSeatAndOutSeatHoldTheEndsOfTheBus) {
  TripChoice ch = choice();
  ch.rinSeat = 5;
  ch.routSeat = 40;
  const SeatState s = build(net.here, c, ch);
  for (int seat : {1, 2, 3, 4, 41, 42, 45}) EXPECT_TRUE(s.IsTaken(seat, 0)) << seat;
  for (int seat : {5, 6, 39, 40}) EXPECT_FALSE(s.IsTaken(seat, 0)) << seat;
  EXPECT_EQ(s.FreeMas.front(), 5);
  EXPECT_EQ(s.FreeMas.back(), 40);
  EXPECT_EQ(s.SeatLabel(41), "  ");
}

TEST_F(Line, AllotmentsFromTheDatabaseAreClampedToTheBus) {
  net.db().exec("INSERT INTO CRUISE_SEAT (CRUISE, IN_SEAT, OUT_SEAT) VALUES (?, ?, ?)",
                {trip, 40, 100000});
  net.db().exec("INSERT INTO CRUISE_SEAT (CRUISE, IN_SEAT) VALUES (?, ?)", {trip, 7});
  const SeatState s = build(net.here, c, choice());
  EXPECT_EQ(s.CruiseSeat.size(), 7u);  // 40..45 and 7
  EXPECT_EQ(s.SeatLabel(8), "#");
  EXPECT_TRUE(s.IsTaken(8, 0));
  EXPECT_FALSE(s.IsTaken(7, 0));
  EXPECT_FALSE(s.IsTaken(45, 0));
}

TEST_F(Line, StopReservationsOfOtherStationsAreClampedAndResoldAfterTheDestination) {
  // B reserves seats 10..12 (and an impossible range beyond the bus) for its passengers.
  net.db().exec(
      "UPDATE STAY_TIME SET IN_BRON = 10, OUT_BRON = 12 WHERE STAY = "
      "(SELECT STAY FROM STAY WHERE CRUISE = ? AND STATION = ?)",
      {trip, b});
  net.db().exec(
      "UPDATE STAY_TIME SET IN_BRON = 44, OUT_BRON = 5000 WHERE STAY = "
      "(SELECT STAY FROM STAY WHERE CRUISE = ? AND STATION = ?)",
      {trip, c});
  EXPECT_EQ(net.db().scalar("SELECT COUNT(*) FROM CRUISE_TIME_BRON_ALL(?)", {trip}).toInt(), 5);
  // Riding to B, B's seats are free again; riding past B they are not.
  const SeatState toB = build(net.here, b, choice(100));
  EXPECT_TRUE(toB.IsFirstFree(10));
  const SeatState toC = build(net.here, c, choice());
  EXPECT_TRUE(toC.IsTaken(10, 0));
  EXPECT_FALSE(toC.IsFirstFree(10));
}

// Within one step on a trip choice the seat state reads only the tickets again; what stays
// put for the choice (here another station's reservation) is kept until a new build.
TEST_F(Line, RefreshReadsTheTicketsAgainAndKeepsTheRestOfTheStep) {
  SeatState s;
  RefreshSeatState(net.db(), s, cw, net.here, c, choice(), settings);  // nothing kept yet
  EXPECT_FALSE(s.IsTaken(7, 0));
  EXPECT_FALSE(s.IsTaken(10, 0));
  net.ticket(cw, {.seat = 7, .from = net.here, .to = c});
  net.db().exec(
      "UPDATE STAY_TIME SET IN_BRON = 10, OUT_BRON = 10 WHERE STAY = "
      "(SELECT STAY FROM STAY WHERE CRUISE = ? AND STATION = ?)",
      {trip, b});

  RefreshSeatState(net.db(), s, cw, net.here, c, choice(), settings);
  EXPECT_TRUE(s.IsTaken(7, 0));
  EXPECT_FALSE(s.IsTaken(10, 0));
  EXPECT_EQ(SuggestSeat(net.db(), s, {cw, net.here, c, choice(), day, day, true}, settings), 1);
  EXPECT_FALSE(s.IsTaken(10, 0));

  // Another stretch, or a build, reads everything.
  RefreshSeatState(net.db(), s, cw, net.here, b, choice(100), settings);
  EXPECT_TRUE(s.IsTaken(7, 0));
  BuildSeatState(net.db(), s, cw, net.here, c, choice(), settings);
  EXPECT_TRUE(s.IsTaken(10, 0));
  s.forget();
  RefreshSeatState(net.db(), s, cw, net.here, c, choice(), settings);
  EXPECT_TRUE(s.IsTaken(10, 0));
}

TEST_F(Line, CountsAndRecount) {
  net.ticket(cw, {.seat = 1, .from = net.here, .to = c, .checkInf = 12});
  net.ticket(cw, {.seat = 2, .from = net.here, .to = c, .checkInf = 0});
  net.ticket(
      cw,
      {.seat = 3, .from = net.here, .to = c, .prevTicket = 1, .prevTicketKod = 77, .checkInf = 0});
  net.ticket(cw, {.seat = -503,
                  .from = net.here,
                  .to = c,
                  .prevTicket = 1,
                  .prevTicketKod = 78,
                  .checkInf = 0});
  EXPECT_EQ(CountSoldSeats(net.db(), cw), 1);
  EXPECT_EQ(CountInstanceTickets(net.db(), cw), 4);
  const SeatCounts counts = RecountSeats(net.db(), cw, true);
  EXPECT_EQ(counts.sold, 2);  // without a fiscal register every sale counts
  EXPECT_EQ(counts.booked, 1);
  EXPECT_EQ(
      net.db().scalar("SELECT TICKET_SEL FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw}).toInt(), 2);
  net.setting("CHECK_INF", "T");
  EXPECT_EQ(RecountSeats(net.db(), cw, false).sold, 1);
}

TEST_F(Line, AdvanceSaleLimitStopsTheProposal) {
  net.setting("CONTR_SEAT", 1);
  settings = SeatSettings::read(net.db());
  net.ticket(cw, {.seat = 1, .from = net.here, .to = c, .checkInf = 5});
  SeatState s;
  EXPECT_EQ(SuggestSeat(net.db(), s, {cw, net.here, c, choice(), day, day.addDays(-1)}, settings),
            0);
  EXPECT_EQ(SuggestSeat(net.db(), s, {cw, net.here, c, choice(), day, day}, settings), 2);
}

TEST_F(Line, TransitInstanceProposesNegativeSeat) {
  net.db().exec("UPDATE CRUISE_WORK SET TRANSIT = 'T' WHERE CRUISE_WORK = ?", {cw});
  SeatState s;
  EXPECT_EQ(SuggestSeat(net.db(), s, {cw, net.here, c, choice(), day, day}, settings), -1);
}

TEST_F(Line, ApostropheInABookingName) {
  const std::vector<int> made =
      PrebookSeats(net.db(), trip, cw, 44, 60, 5, 5, QStringLiteral("  Кам'янець O'Brien  "));
  ASSERT_EQ(made.size(), 2u);  // 44 and 45: the range stops at the bus
  EXPECT_EQ(
      net.db().scalar("SELECT PREV_TICKET_FIO FROM TICKET WHERE TICKET = ?", {made[0]}).toString(),
      QStringLiteral("Кам'янець O'Brien"));
  auto row = net.db().first(
      "SELECT SEAT, PREV_TICKET, PREV_TICKET_KOD, TO_ST, FROM_ST, DISP "
      "FROM TICKET WHERE TICKET = ?",
      {made[1]});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->toInt("SEAT"), 45);
  EXPECT_EQ(row->toInt("PREV_TICKET"), 5);
  EXPECT_EQ(row->toInt("PREV_TICKET_KOD"), 5);
  EXPECT_EQ(row->toInt("TO_ST"), c);
  EXPECT_EQ(row->toInt("FROM_ST"), net.here);
  EXPECT_EQ(row->toInt("DISP"), 17);
  EXPECT_TRUE(PrebookSeats(net.db(), trip, cw, 9, 8, 5, 5, {}).empty());
}

// A smaller bus: 45 seats become 40, passengers on 41..45 move.
TEST_F(Line, HoldSetsTheRelocatedSeatAndIsNeverDoubled) {
  const int t44 = net.ticket(cw, {.seat = 44, .from = net.here, .to = c});
  net.db().exec("UPDATE CRUISE_WORK SET SEAT = 40 WHERE CRUISE_WORK = ?", {cw});
  BlockSeat(net.db(), cw, 40, 44, 9);
  BlockSeat(net.db(), cw, 39, 44, 9);  // the same passenger again
  EXPECT_EQ(net.db()
                .scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND BLK = 'T'", {cw})
                .toInt(),
            1);
  EXPECT_EQ(net.db().scalar("SELECT DOP_SEAT FROM TICKET WHERE TICKET = ?", {t44}).toInt(), 40);
  auto hold = net.db().first(
      "SELECT SEAT, DOP_SEAT, DISP, FROM_ST, TO_ST FROM TICKET WHERE CRUISE_WORK = ? AND BLK = 'T'",
      {cw});
  ASSERT_TRUE(hold);
  EXPECT_EQ(hold->toInt("SEAT"), 40);
  EXPECT_EQ(hold->toInt("DOP_SEAT"), 44);
  EXPECT_EQ(hold->toInt("DISP"), 9);
  EXPECT_EQ(hold->toInt("TO_ST"), c);
}

TEST_F(Line, RelocateOverflowUsesFreeSeatsFromTheTopThenBookings) {
  testsupport::ScriptedMessages cashier;
  net.ticket(cw, {.seat = 43, .from = net.here, .to = c, .checkInf = 3});
  net.ticket(cw, {.seat = 44, .from = net.here, .to = c, .checkInf = 4});
  net.ticket(cw, {.seat = 45, .from = net.here, .to = c, .checkInf = 5});
  // Seats 1..3 of a 3-seat bus: seat 1 sold, 2 booked (kind 5), 3 free.
  net.ticket(cw, {.seat = 1, .from = net.here, .to = c});
  const int booking = net.ticket(
      cw,
      {.seat = 2, .from = net.here, .to = c, .prevTicket = 5, .prevTicketKod = 9, .checkInf = 0});
  net.setting("DISTANCE_SEAT", 1000);
  settings = SeatSettings::read(net.db());

  // Seat 3 goes to the first passenger, the booking on seat 2 to the next; the third waits.
  EXPECT_EQ(RelocateOverflow(net.db(), cw, 3, true, settings, 9), 1);
  EXPECT_TRUE(cashier.contains(QStringLiteral("Заблокировано 2 мест ")));
  EXPECT_EQ(
      net.db()
          .scalar("SELECT DOP_SEAT FROM TICKET WHERE CRUISE_WORK = ? AND BLK = 'T' AND SEAT = 3",
                  {cw})
          .toInt(),
      43);
  auto b2 = net.db().first("SELECT BLK, DOP_SEAT FROM TICKET WHERE TICKET = ?", {booking});
  EXPECT_EQ(b2->toString("BLK"), "T");
  EXPECT_EQ(b2->toInt("DOP_SEAT"), 44);
  // Nothing is left to give: the count comes back without a message.
  cashier.shown.clear();
  EXPECT_EQ(RelocateOverflow(net.db(), cw, 3, false, settings, 9), 1);
  EXPECT_TRUE(cashier.shown.isEmpty());
  // Nobody beyond the bus: 0 without a message.
  EXPECT_EQ(RelocateOverflow(net.db(), cw, 45, true, settings, 9), 0);
  EXPECT_TRUE(cashier.shown.isEmpty());
}

// Bookings are released by kind as departure (12:00) comes closer.
TEST_F(Line, BookingsReleasedSeventyThirtyAndTenMinutesBeforeDeparture) {
  struct Case {
    QTime now;
    int days;
    std::vector<int> released;  // booking kinds whose seat is given up
  };
  const std::vector<Case> cases = {
      {QTime(10, 50), 0, {4}},       {QTime(11, 30), 0, {1, 4}},
      {QTime(11, 50), 0, {1, 2, 4}}, {QTime(8, 0), 0, {4}},  // 240 minutes: still within the day
      {QTime(10, 0), 1, {}},                                 // tomorrow's 12:00 is 26 hours away
      {QTime(23, 0), 1, {4}},                                // 13 hours
  };
  TripPlan t;
  t.nomer = "202";
  t.markBus = bus;
  t.stops = {{net.here, QTime(12, 0), 0}, {b, QTime(13, 0), 50}};
  const int tr = net.trip(t);
  int dayOffset = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE((k.now.toString() + " days " + QString::number(k.days)).toStdString());
    const int w = net.instance(tr, day.addDays(++dayOffset), 20);
    std::map<int, int> ticketOfKind;
    for (int kind : {1, 2, 4, 5})
      ticketOfKind[kind] = net.ticket(w, {.seat = kind + 10,
                                          .from = net.here,
                                          .to = b,
                                          .prevTicket = kind,
                                          .prevTicketKod = 100 + kind,
                                          .checkInf = 0});
    testsupport::ScriptedMessages cashier;
    ASSERT_TRUE(ReleaseBookings(net.db(), w, k.days, settings, 9, QDateTime(day, k.now)));
    for (auto [kind, id] : ticketOfKind) {
      auto row = net.db().first("SELECT SEAT, DOC_DISCOUNT FROM TICKET WHERE TICKET = ?", {id});
      const bool released =
          std::find(k.released.begin(), k.released.end(), kind) != k.released.end();
      EXPECT_EQ(row->toInt("SEAT"), released ? -500 - (kind + 10) : kind + 10) << kind;
      if (released) {
        EXPECT_TRUE(row->toString("DOC_DISCOUNT").contains(QStringLiteral(" снято за ")));
      }
    }
    EXPECT_TRUE(cashier.shown.isEmpty());
  }
}

TEST_F(Line, ReleaseStaysInsideItsInstance) {
  // Booking on overflow seat 44 of a 40-seat instance held on seat 40; another instance has a
  // hold that stands for its own seat 44.
  net.db().exec("UPDATE CRUISE_WORK SET SEAT = 40 WHERE CRUISE_WORK = ?", {cw});
  const int booking = net.ticket(cw, {.seat = 44,
                                      .from = net.here,
                                      .to = c,
                                      .prevTicket = 4,
                                      .prevTicketKod = 5,
                                      .checkInf = 0,
                                      .dopSeat = 40});
  const int hold = net.ticket(cw, {.seat = 40,
                                   .from = net.here,
                                   .to = c,
                                   .checkInf = 0,
                                   .blk = QStringLiteral("T"),
                                   .dopSeat = 44});
  const int other = net.instance(trip, day.addDays(1), 40);
  const int otherHold = net.ticket(other, {.seat = 40,
                                           .from = net.here,
                                           .to = c,
                                           .checkInf = 0,
                                           .blk = QStringLiteral("T"),
                                           .dopSeat = 44});
  // A passenger on seat 45 waits for a seat.
  const int waiting = net.ticket(cw, {.seat = 45, .from = net.here, .to = c});

  testsupport::ScriptedMessages cashier;
  ASSERT_TRUE(ReleaseBookings(net.db(), cw, 0, settings, 9, QDateTime(day, QTime(10, 0))));
  EXPECT_EQ(net.db().scalar("SELECT SEAT FROM TICKET WHERE TICKET = ?", {booking}).toInt(), -544);
  EXPECT_EQ(net.db().scalar("SELECT SEAT FROM TICKET WHERE TICKET = ?", {hold}).toInt(), -540);
  EXPECT_EQ(net.db().scalar("SELECT SEAT FROM TICKET WHERE TICKET = ?", {otherHold}).toInt(), 40);
  // The freed seat 40 went to the waiting passenger.
  EXPECT_EQ(net.db().scalar("SELECT DOP_SEAT FROM TICKET WHERE TICKET = ?", {waiting}).toInt(), 40);
  EXPECT_EQ(
      net.db()
          .scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND BLK = 'T' AND SEAT = 40",
                  {cw})
          .toInt(),
      1);
}

// A choice with nothing to give up (no booking of a released kind, nobody beyond the bus)
// only reads: no write transaction is begun and nothing is recounted.
TEST_F(Line, NothingToReleaseOnlyReads) {
  // A booking of a kind kept at 10:00 (two hours before departure) and a sold seat.
  net.ticket(
      cw,
      {.seat = 3, .from = net.here, .to = c, .prevTicket = 1, .prevTicketKod = 7, .checkInf = 0});
  net.ticket(cw, {.seat = 4, .from = net.here, .to = c});
  net.db().scalar("SELECT 1 FROM RDB$DATABASE");  // the connection's read transaction is open
  std::vector<db::Database::TraceStep> steps;
  QStringList statements;
  db::Database::tracer = [&](const db::Database&, db::Database::TraceStep step, const QString& sql,
                             const db::Params&) {
    steps.push_back(step);
    if (step == db::Database::TraceStep::Statement) statements << sql;
  };
  testsupport::ScriptedMessages cashier;
  const bool ok = ReleaseBookings(net.db(), cw, 0, settings, 9, QDateTime(day, QTime(10, 0)));
  db::Database::tracer = nullptr;
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), db::Database::TraceStep::Begin), 0);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), db::Database::TraceStep::Commit), 0);
  for (const QString& sql : statements) EXPECT_FALSE(sql.startsWith("UPDATE")) << sql.toStdString();
  EXPECT_EQ(net.db()
                .scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND SEAT < 0", {cw})
                .toInt(),
            0);
  EXPECT_TRUE(cashier.shown.isEmpty());
}

TEST_F(Line, ReleaseJoinsTheOpenTransactionAndRollsBackOnError) {
  testsupport::ScriptedMessages cashier;
  net.db().begin();
  net.ticket(
      cw,
      {.seat = 7, .from = net.here, .to = c, .prevTicket = 4, .prevTicketKod = 1, .checkInf = 0});
  ASSERT_TRUE(ReleaseBookings(net.db(), cw, 0, settings, 9, QDateTime(day, QTime(11, 0))));
  EXPECT_FALSE(net.db().inTransaction());
  EXPECT_EQ(net.db().scalar("SELECT COUNT(*) FROM TICKET WHERE SEAT = -507").toInt(), 1);

  net.db().close();
  EXPECT_FALSE(ReleaseBookings(net.db(), cw, 0, settings, 9, QDateTime(day, QTime(11, 0))));
  EXPECT_TRUE(cashier.contains(QStringLiteral(" Ошибка при блокировке мест ")));
}

TEST_F(Line, TripLengthAndStopOrder) {
  EXPECT_EQ(StopOrd(net.db(), trip, b), 2);
  EXPECT_EQ(StopOrd(net.db(), trip, 9999), 0);
  EXPECT_DOUBLE_EQ(TripLength(net.db(), trip, net.here, c), 250);
  EXPECT_DOUBLE_EQ(TripLength(net.db(), trip, b, c), 150);
  EXPECT_DOUBLE_EQ(TripLength(net.db(), trip, 0, c), 250);
  EXPECT_DOUBLE_EQ(TripLength(net.db(), trip, c, c), 0);
}

// The trip list counts a seat as taken when a ticket on it rides over any part of the ride
// asked for, each seat once; a ticket's station the trip does not stop at does not limit its
// ride.
TEST_F(Line, TripListCountsTheSeatsOfOverlappingRidesOnce) {
  const int x = net.station("X");  // not on the trip
  net.ticket(cw, {.seat = 1, .from = net.here, .to = b});
  net.ticket(cw, {.seat = 2, .from = b, .to = c});
  net.ticket(cw, {.seat = 3, .from = net.here, .to = c});
  net.ticket(cw, {.seat = 4, .from = x, .to = b});
  net.ticket(cw, {.seat = 5, .from = b, .to = x});
  net.ticket(cw, {.seat = 6, .from = net.here, .to = b});
  net.ticket(cw, {.seat = 6, .from = b, .to = c});
  struct Case {
    int from, to, free;
    const char* taken;
  };
  const Case cases[] = {
      {net.here, b, 41, "1, 3, 4, 6"},
      {b, c, 41, "2, 3, 5, 6"},
      {net.here, c, 39, "1 to 6"},
  };
  for (const Case& k : cases) {
    const auto row =
        net.db().first("SELECT RFREE_SEAT FROM RET_CRUISE_ST(?, ?, ?) WHERE RCRUISE = ?",
                       {k.to, day, k.from, trip});
    ASSERT_TRUE(row.has_value()) << k.taken;
    EXPECT_EQ(row->toInt("RFREE_SEAT"), k.free) << "taken: " << k.taken;
  }
}
