// Transfers at two desks of one station on the test Firebird server, both connected as the
// desk role: a run of moves whose lowest free seat is sold by the other desk between the
// seat table and the move gives that seat to nobody else.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "dispatch/transfers.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/server_db.h"
#include "tests/trips/trip_fixture.h"

namespace {

// The cashier who answers the run's question while the other desk is selling.
class AskedWhileSelling : public testsupport::ScriptedMessages {
 public:
  std::function<void()> meanwhile;
  bool askYesNo(const QString& question, bool preferYes) override {
    if (meanwhile) std::exchange(meanwhile, {})();
    return ScriptedMessages::askYesNo(question, preferYes);
  }
};

}  // namespace

TEST(TransfersTwoDesks, SeatSoldBetweenSeatTableAndMoveIsNotGivenTwice) {
  ST_REQUIRE_TEST_SERVER();
  const testsupport::TestServer server = *testsupport::testServer();
  AskedWhileSelling messages;
  tripsfix::Network net(testsupport::serverDatabase(db::DbKind::Station, false),
                        server.credentials);
  const QDate today = QDate::currentDate();
  const int far = net.station(QStringLiteral("Пункт Б"));
  const int bus = net.markBus(QStringLiteral("Богдан"), 10);
  auto plan = [&](const QString& nomer, QTime at) {
    tripsfix::TripPlan p;
    p.nomer = nomer;
    p.markBus = bus;
    p.stops = {{net.here, at}, {far, at.addSecs(3600), 50}};
    return net.trip(p);
  };
  const int from = net.instance(plan(QStringLiteral("501"), QTime(8, 0)), today, 10);
  const int to = net.instance(plan(QStringLiteral("601"), QTime(12, 0)), today, 10);
  net.ticket(to, {1, net.here, far});
  const int a = net.ticket(from, {1, net.here, far});
  const int b = net.ticket(from, {2, net.here, far});

  db::Database desk{"transfers-desk"};
  db::Database other{"transfers-other"};
  desk.open(net.path(), server.deskCredentials);
  other.open(net.path(), server.deskCredentials);
  dispatch::Transfers rules(desk);
  const auto targets = rules.Statements(QStringLiteral("601"), today);
  ASSERT_EQ(targets.size(), 1u);
  const auto tickets = rules.Tickets(from);
  ASSERT_EQ(tickets.size(), 2u);

  // The seat table says 2 is the lowest free seat; the other desk sells it while the question
  // is on the screen.
  int sold = 0;
  messages.meanwhile = [&] {
    other.begin();
    const auto r = other.first("EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                               {to, 2, 100.0, 10.0, 0.0, 0, 0.0, 0, QString(), 0.0, 110.0, far, 1,
                                1, QTime(12, 0), QTime(13, 0), 900, net.here});
    other.commit();
    ASSERT_TRUE(r.has_value());
    sold = r->toInt("RTICKET");
  };
  messages.answer(true);
  EXPECT_EQ(rules.MoveMany(from, tickets, &targets[0]), 2)
      << messages.shown.join('|').toStdString();
  ASSERT_GT(sold, 0);

  auto seatOf = [&](int ticket) {
    return net.db().scalar("SELECT SEAT FROM TICKET WHERE TICKET = ?", {ticket}).toInt();
  };
  EXPECT_EQ(seatOf(sold), 2);
  EXPECT_EQ(seatOf(a), 3);
  EXPECT_EQ(seatOf(b), 4);
  EXPECT_EQ(net.db()
                .scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = 2", {to})
                .toInt(),
            1);
  EXPECT_EQ(
      net.db().scalar("SELECT TICKET_SEL FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {to}).toInt(), 4);
  EXPECT_EQ(
      net.db().scalar("SELECT TICKET_SEL FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {from}).toInt(),
      0);

  // The desk writes TRANSPLAN only through the two procedures (when it connects as the desk
  // role: without ST_FB_DESK_USER it is the owner).
  if (!server.deskCredentials.role.isEmpty()) {
    EXPECT_THROW(desk.exec("DELETE FROM TRANSPLAN"), db::Error);
    EXPECT_THROW(desk.exec("INSERT INTO TRANSPLAN (TICKET, CRUISE_WORK, L_CRUISE_WORK) "
                           "VALUES (?, ?, ?)",
                           {a, from, to}),
                 db::Error);
  }

  // The desk role undoes a move through its procedure as well.
  messages.answer(true);
  EXPECT_EQ(rules.Undo(rules.MovedOut(from)), 2);
  EXPECT_EQ(seatOf(a), 1);
  EXPECT_EQ(seatOf(b), 2);
}
