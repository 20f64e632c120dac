// The database's gates: every path that takes a seat (sale, booking, hold) passes the one
// locked seat test, and a return is refused for a ticket that cannot be returned.
#include <gtest/gtest.h>

#include "db/database.h"
#include "tests/support/printers.h"
#include "tests/trips/trip_fixture.h"

using tripsfix::Network;
using tripsfix::TicketSpec;
using tripsfix::TripPlan;

namespace {

const QDate kDay(2026, 3, 10);

// A trip A -> B -> C with an instance of ten seats.
struct GateNet {
  Network net;
  int b = 0, c = 0, trip = 0, cw = 0;
  GateNet() {
    b = net.station("Б");
    c = net.station("В");
    TripPlan p;
    p.stops = {{net.here, QTime(8, 0)}, {b, QTime(9, 0), 50}, {c, QTime(10, 0), 50}};
    trip = net.trip(p);
    cw = net.instance(trip, kDay, 10);
  }
  db::Database& db() { return net.db(); }
  // The sale's own procedure, with the amounts the tests do not care about.
  int sell(int seat, int from, int to, db::Database* on = nullptr) {
    db::Database& d = on ? *on : db();
    const auto row = d.first("EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             {cw, seat, 10.0, 0.0, 0.0, 0, 0.0, 0, QString(), 0.0, 10.0, to, 1, 1,
                              QTime(8, 0), QTime(10, 0), 0, from});
    return row ? row->toInt("RTICKET") : 0;
  }
  void book(int seat, int to) {
    db().exec("EXECUTE PROCEDURE INS_TICKET_PREV (?,?,?,?,?,?)", {cw, seat, 1, 1, to, 0});
  }
  void hold(int seat, int passengerSeat) {
    db().exec("EXECUTE PROCEDURE INS_TICKET_BLK (?,?,?,?)", {cw, seat, 0, passengerSeat});
  }
};

// The name of the schema exception a statement raised; "" when it went through.
template <typename F>
QString refusal(F&& statement) {
  try {
    statement();
    return {};
  } catch (const db::Error& e) {
    return e.kind() == db::ErrorKind::UserException ? e.exceptionName() : e.text();
  }
}

}  // namespace

TEST(SeatGate, EveryWayOfTakingASeatPassesTheSameTest) {
  GateNet g;
  // A sale A -> B on seat 1: a booking and a sale over that stretch are refused, B -> C is not.
  g.sell(1, g.net.here, g.b);
  EXPECT_EQ(refusal([&] { g.book(1, g.c); }), "SEAT_TAKEN");
  EXPECT_EQ(refusal([&] { g.sell(1, g.net.here, g.c); }), "SEAT_TAKEN");
  EXPECT_EQ(refusal([&] { g.sell(1, g.b, g.c); }), "");
  // A booking on seat 2 keeps a sale off it.
  g.book(2, g.c);
  EXPECT_EQ(refusal([&] { g.sell(2, g.net.here, g.b); }), "SEAT_TAKEN");
  // A hold of seat 3 for the passenger of seat 12 (beyond a bus that shrank) keeps a sale off.
  g.net.ticket(g.cw, TicketSpec{.seat = 12, .from = g.net.here, .to = g.c});
  g.hold(3, 12);
  EXPECT_EQ(refusal([&] { g.sell(3, g.net.here, g.b); }), "SEAT_TAKEN");
  // Seats beyond the bus, and any seat of a closed instance, are refused to every path.
  EXPECT_EQ(refusal([&] { g.sell(11, g.net.here, g.b); }), "SEAT_OUTSIDE_BUS");
  EXPECT_EQ(refusal([&] { g.book(11, g.c); }), "SEAT_OUTSIDE_BUS");
  g.db().exec("UPDATE CRUISE_WORK SET CLOSED = 'T' WHERE CRUISE_WORK = ?", {g.cw});
  EXPECT_EQ(refusal([&] { g.sell(4, g.net.here, g.b); }), "INSTANCE_CLOSED");
  EXPECT_EQ(refusal([&] { g.book(4, g.c); }), "INSTANCE_CLOSED");
  EXPECT_EQ(refusal([&] { g.hold(4, 12); }), "INSTANCE_CLOSED");
}

TEST(SeatGate, AHoldWaitsForTheInstanceLockOfASaleInProgress) {
  GateNet g;
  g.net.ticket(g.cw, TicketSpec{.seat = 12, .from = g.net.here, .to = g.c});
  auto other = tripsfix::openAgain(g.net.path());
  other->setLockTimeout(1);
  // Another desk's sale of seat 5 is recorded but not committed: the instance is locked.
  db::Database::Transaction sale(g.db());
  g.sell(5, g.net.here, g.c);
  db::Database::Transaction holding(*other);
  try {
    other->exec("EXECUTE PROCEDURE INS_TICKET_BLK (?,?,?,?)", {g.cw, 5, 0, 12});
    ADD_FAILURE() << "the hold went past the sale's lock";
  } catch (const db::Error& e) {
    EXPECT_TRUE(e.kind() == db::ErrorKind::LockTimeout || e.kind() == db::ErrorKind::LockConflict)
        << e.text().toStdString();
  }
  holding.commit();
  sale.commit();
  // Once the sale stands, the hold of that seat is not made.
  g.hold(5, 12);
  EXPECT_EQ(g.db()
                .scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND BLK = 'T'", {g.cw})
                .toInt(),
            0);
}

TEST(ReturnGate, RefusesWhatCannotBeReturned) {
  GateNet g;
  g.net.setting("CHECK_INF", "T");
  auto ret = [&](int ticket) {
    g.db().first("EXECUTE PROCEDURE INS_RET_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 {ticket, 10.0, QString(), 10.0, 0.0, 0.0, 0.0, 0.0, 1, 1, 77, 0.0, 0.0});
  };
  const int sold = g.net.ticket(g.cw, TicketSpec{.seat = 1, .from = g.net.here, .to = g.c});
  const int unregistered =
      g.net.ticket(g.cw, TicketSpec{.seat = 2, .from = g.net.here, .to = g.c, .checkInf = 0});
  const int journalled =
      g.net.ticket(g.cw, TicketSpec{.seat = 3, .from = g.net.here, .to = g.c, .checkInf = 0});
  g.db().exec(
      "INSERT INTO REPORT_ER (CASHIER, CHECKOUT, CHECK_INF, TICKET, INF) VALUES (1,1,5,?,'x')",
      {journalled});
  const int booking = g.net.ticket(
      g.cw, TicketSpec{.seat = 4, .from = g.net.here, .to = g.c, .prevTicket = 1, .checkInf = 0});
  const int held = g.net.ticket(
      g.cw, TicketSpec{.seat = 5, .from = g.net.here, .to = g.c, .checkInf = 0, .blk = "T"});

  EXPECT_EQ(refusal([&] { ret(sold); }), "");
  EXPECT_EQ(refusal([&] { ret(sold); }), "TICKET_RETURNED");
  EXPECT_EQ(refusal([&] { ret(424242); }), "TICKET_MISSING");
  EXPECT_EQ(refusal([&] { ret(unregistered); }), "TICKET_UNREGISTERED");
  EXPECT_EQ(refusal([&] { ret(journalled); }), "");  // its receipt number is journalled
  EXPECT_EQ(refusal([&] { ret(booking); }), "TICKET_NOT_SOLD");
  EXPECT_EQ(refusal([&] { ret(held); }), "TICKET_NOT_SOLD");
  EXPECT_EQ(g.db().scalar("SELECT COUNT(*) FROM RET_TICKET").toInt(), 2);
  // Without a register in use, a ticket has no number to wait for.
  g.net.setting("CHECK_INF", "F");
  EXPECT_EQ(refusal([&] { ret(unregistered); }), "");
}
