// Trip instances: creation with standing reservations, one instance per trip and date,
// keeping instances in step with the schedule, small questions, deletions.
#include <gtest/gtest.h>

#include "tests/support/printers.h"
#include "tests/support/scripted_messages.h"
#include "tests/trips/trip_fixture.h"
#include "trips/instances.h"

using namespace trips;
using tripsfix::Network;
using tripsfix::TicketSpec;
using tripsfix::TripPlan;

namespace {

// Each test gets a new network with stations B and C besides net.here, and a bus whose instances
// are expected to show 30 seats and 3 additional places.
struct Instances : ::testing::Test {
  Network net;
  int b = 0, c = 0, bus = 0;
  // A fixed date, so instance dates and sales do not depend on the day the test runs.
  QDate day{2026, 3, 10};
  TripSettings settings;

  void SetUp() override {
    b = net.station("B");
    c = net.station("C");
    bus = net.markBus("Bus 30", 30, 3);
    settings = TripSettings::read(net.db());
  }
  // The usual trip: it leaves net.here at 7:30 and calls at B and then C. Tests change fields of
  // the returned plan before creating a trip from it.
  TripPlan plan() {
    TripPlan t;
    t.markBus = bus;
    t.stops = {{net.here, QTime(7, 30), 0}, {b, QTime(9, 0), 80}, {c, QTime(10, 15), 60}};
    return t;
  }
  // Takes the first column of the first row as an int. It is also used for non-count queries such
  // as SELECT SEAT.
  int count(const QString& sql, const db::Params& p = {}) {
    return net.db().scalar(sql, p).toInt();
  }
};

}  // namespace

TEST_F(Instances, CreatedWithItsStandingReservations) {
  TripPlan t = plan();
  t.inBron = 1;
  t.outBron = 2;
  t.kodBron = 77;
  const int trip = net.trip(t);
  // An extra reservation row with KOD 2 for seat 5 alone. Its name is padded on both sides and is
  // expected back trimmed on the ticket.
  net.db().exec(
      "INSERT INTO CRUISE_DOP (CRUISE, KOD, IN_BRON, OUT_BRON, KOD_BRON, PREV_TICKET_FIO, REVERSE) "
      "VALUES (?, 2, 5, 5, 78, ?, 'T')",
      {trip, QStringLiteral(" Обл'автотранс ")});
  // Here OUT_BRON is below IN_BRON, so this row adds no ticket. The total is 2 tickets from the
  // trip's seats 1 to 2 plus 1 from seat 5, which gives the 3 that TICKET_BRON is expected to
  // hold.
  net.db().exec(
      "INSERT INTO CRUISE_DOP (CRUISE, KOD, IN_BRON, OUT_BRON, KOD_BRON) VALUES (?, 2, 9, 8, 79)",
      {trip});

  const int cw = CreateCruise_Work(net.db(), trip, day, settings);
  ASSERT_GT(cw, 0);
  auto row = net.db().first(
      "SELECT CRUISE, DAT, SEAT, DOP_SEAT, CLOSED, TICKET_BRON, TICKET_SEL, MARK_BUS "
      "FROM CRUISE_WORK WHERE CRUISE_WORK = ?",
      {cw});
  EXPECT_EQ(row->toInt("SEAT"), 30);
  EXPECT_EQ(row->toInt("DOP_SEAT"), 3);
  EXPECT_EQ(row->toString("CLOSED"), "F");
  EXPECT_EQ(row->toInt("TICKET_BRON"), 3);
  EXPECT_EQ(row->toInt("TICKET_SEL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND PREV_TICKET = 5 "
                  "AND PREV_TICKET_KOD = 77 AND TO_ST = ?",
                  {cw, c}),
            2);
  EXPECT_EQ(
      net.db()
          .scalar("SELECT PREV_TICKET_FIO FROM TICKET WHERE CRUISE_WORK = ? AND PREV_TICKET = 7 "
                  "AND SEAT = 5",
                  {cw})
          .toString(),
      QStringLiteral("Обл'автотранс"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ?", {cw}), 3);
  EXPECT_FALSE(IsCruise_WorkClosed(net.db(), cw));
  // Closing is only the CLOSED flag: setting it directly is enough for IsCruise_WorkClosed to
  // report it.
  net.db().exec("UPDATE CRUISE_WORK SET CLOSED = 'T' WHERE CRUISE_WORK = ?", {cw});
  EXPECT_TRUE(IsCruise_WorkClosed(net.db(), cw));
}

TEST_F(Instances, TripsEndingHereAndTransitTrips) {
  TripPlan inbound = plan();
  inbound.stops = {{c, QTime(6, 0), 0}, {net.here, QTime(7, 0), 60}};
  const int in = net.trip(inbound);
  // A trip that only arrives here gets no instance, shown by the 0.
  EXPECT_EQ(CreateCruise_Work(net.db(), in, day, settings), 0);
  inbound.reverse = QStringLiteral("T");
  inbound.nomer = "102";
  EXPECT_GT(CreateCruise_Work(net.db(), net.trip(inbound), day, settings), 0);
  TripPlan nowhere = plan();
  nowhere.stops.clear();
  // A trip without any stops still gets an instance.
  EXPECT_GT(CreateCruise_Work(net.db(), net.trip(nowhere), day, settings), 0);
  // An id the fixture never created gives 0, not an error.
  EXPECT_EQ(CreateCruise_Work(net.db(), 987654, day, settings), 0);

  TripPlan transit = plan();
  transit.transit = "T";
  // Reserved seats are 29 to 35 on a 30-seat bus, so only seats 29 and 30 are written, which is
  // the count of 2 checked below.
  transit.inBron = 29;
  transit.outBron = 35;
  transit.kodBron = 5;
  const int cw = CreateCruise_Work(net.db(), net.trip(transit), day, settings);
  // A transit instance stores SEAT as 0.
  EXPECT_EQ(count("SELECT SEAT FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw}), 0);
  EXPECT_EQ(
      net.db().scalar("SELECT TRANSIT FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw}).toString(),
      "T");
  // Written even on a transit instance, but only for seats the bus has.
  EXPECT_EQ(count("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ?", {cw}), 2);
}

TEST_F(Instances, TwoDesksGetOneInstance) {
  // The other desk has its transaction open when this desk creates and commits. Read
  // committed (the desks' isolation) sees the committed instance in that transaction; a
  // snapshot does not, tries to make its own and is handed the first one.
  for (const auto isolation :
       {db::Database::Isolation::ReadCommitted, db::Database::Isolation::Snapshot}) {
    // Every pass makes a new trip, so the counts below only see rows of the current pass.
    SCOPED_TRACE(isolation == db::Database::Isolation::Snapshot ? "snapshot" : "read committed");
    TripPlan t = plan();
    t.inBron = 1;
    t.outBron = 1;
    t.kodBron = 7;
    const int trip = net.trip(t);
    // A second connection to the same database file stands in for another desk.
    auto other = tripsfix::openAgain(net.path());
    other->setWriteIsolation(isolation);

    // The other desk's transaction starts before this desk creates the instance, which is the case
    // the two isolations treat differently.
    other->begin();
    EXPECT_EQ(FindCruise_Work(*other, trip, day), 0);
    const int mine = FindOrCreateCruise_Work(net.db(), trip, day, settings);
    ASSERT_GT(mine, 0);
    const int theirs = FindOrCreateCruise_Work(*other, trip, day, settings);
    EXPECT_EQ(theirs, mine);
    // Rolled back only if still open: FindOrCreateCruise_Work may already have ended the
    // transaction, depending on the isolation.
    if (other->inTransaction()) other->rollback();
    // The procedure itself finds the instance too.
    EXPECT_EQ(CreateCruise_Work(*other, trip, day, settings), mine);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE = ?", {trip}), 1);
    // The standing reservation of seat 1 is written once, not once per desk that asked for the
    // instance.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ?", {mine}), 1);
    other->close();
  }
}

TEST_F(Instances, RollKeepsInstancesInStepWithTheSchedule) {
  TripPlan t = plan();
  t.vidPeriod = 7;  // even dates
  const int trip = net.trip(t);
  const QDate first(2026, 3, 1);
  // A roll of 0 days creates nothing.
  RollCruise_Work(net.db(), trip, 0, first, settings);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE_WORK"), 0);
  // Four days from 1 March cover the 1st to the 4th; of these, only the 2nd and 4th are even.
  RollCruise_Work(net.db(), trip, 4, first, settings);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE = ?", {trip}), 2);  // 2nd, 4th
  EXPECT_GT(FindCruise_Work(net.db(), trip, QDate(2026, 3, 4)), 0);
  EXPECT_EQ(FindCruise_Work(net.db(), trip, QDate(2026, 3, 5)), 0);

  // Now odd dates: the empty even instances go, the one with a returned ticket stays.
  const int kept = FindCruise_Work(net.db(), trip, QDate(2026, 3, 2));
  // A ticket with RET_TICKET set is what keeps this instance when the schedule no longer covers
  // its date.
  net.db().exec("INSERT INTO TICKET (CRUISE_WORK, SEAT, RET_TICKET) VALUES (?, 4, 1)", {kept});
  net.db().exec("UPDATE CRUISE SET VID_PERIOD = 6 WHERE CRUISE = ?", {trip});
  // After the roll, the empty instance of the 4th is gone, the 2nd stays, and the odd 1st and 3rd
  // are created.
  RollCruise_Work(net.db(), trip, 4, first, settings);
  EXPECT_EQ(FindCruise_Work(net.db(), trip, QDate(2026, 3, 2)), kept);
  EXPECT_EQ(FindCruise_Work(net.db(), trip, QDate(2026, 3, 4)), 0);
  EXPECT_GT(FindCruise_Work(net.db(), trip, QDate(2026, 3, 1)), 0);
  EXPECT_GT(FindCruise_Work(net.db(), trip, QDate(2026, 3, 3)), 0);

  // Not before the trip is current; a cancelled trip makes nothing.
  net.db().exec("UPDATE CRUISE SET CUR_DAT = ? WHERE CRUISE = ?", {QDate(2026, 4, 1), trip});
  RollCruise_Work(net.db(), trip, 1, QDate(2026, 3, 7), settings);
  EXPECT_EQ(FindCruise_Work(net.db(), trip, QDate(2026, 3, 7)), 0);
  // CUR_DAT is moved well back, so the trip is current; the only reason the roll below makes
  // nothing is the NULL period.
  net.db().exec("UPDATE CRUISE SET VID_PERIOD = NULL, CUR_DAT = ? WHERE CRUISE = ?",
                {QDate(2015, 5, 1), trip});
  RollCruise_Work(net.db(), trip, 1, QDate(2026, 3, 3), settings);
  EXPECT_EQ(FindCruise_Work(net.db(), trip, QDate(2026, 3, 3)), 0);
}

TEST_F(Instances, TimesTitleStopsAndTakings) {
  TripPlan t = plan();
  // The number is padded, and so is the route name below; CruiseTitle is expected to trim both and
  // join them with a slash.
  t.nomer = "  305 ";
  const int trip = net.trip(t);
  net.db().exec("INSERT INTO ROUTE (ROUTE, NAME, NOMER_MNST) VALUES (41, ' Город - Село ', 1234)");
  net.db().exec("UPDATE CRUISE SET ROUTE = 41 WHERE CRUISE = ?", {trip});
  const CruiseTimesResult times = CruiseTimes(net.db(), trip, settings);
  EXPECT_EQ(times.departure, QTime(7, 30));
  EXPECT_EQ(times.arrival, QTime(10, 10));
  EXPECT_EQ(CruiseFirstDeparture(net.db(), trip), QTime(7, 30));
  int mnst = -1;
  EXPECT_EQ(CruiseTitle(net.db(), trip, &mnst), QStringLiteral("305/Город - Село"));
  EXPECT_EQ(mnst, 1234);
  mnst = -1;
  // For an unknown trip, the title is empty and the out parameter keeps its old value.
  EXPECT_EQ(CruiseTitle(net.db(), 999, &mnst), "");
  EXPECT_EQ(mnst, -1);
  EXPECT_TRUE(IsCruiseStop(net.db(), trip, b));
  EXPECT_FALSE(IsCruiseStop(net.db(), trip, 999));

  const int cw = net.instance(trip, day, 30);
  // A negative price is written as a NULL price.
  auto sale = [&](double price, QDate sold, int checkInf) {
    net.db().exec(
        "INSERT INTO TICKET (CRUISE_WORK, SEAT, PRICE, CUR_DAT, CHECK_INF) "
        "VALUES (?, 1, ?, ?, ?)",
        {cw, price < 0 ? db::nullDouble() : QVariant(price), sold, checkInf});
  };
  // The sale dates are far from the instance date, yet the sales count: sales are grouped by the
  // instance's date, and the following day has none.
  sale(100, QDate(2015, 8, 31), 1);
  sale(100, QDate(2015, 9, 1), 2);
  sale(-1, QDate(2015, 9, 1), 3);
  sale(50, QDate(2015, 9, 1), 0);
  DaySales s = CruiseDaySales(net.db(), trip, day, settings);
  // With the default settings all four tickets count, and the sum is 100 + 100 + 50 = 250; the
  // NULL price adds nothing.
  EXPECT_EQ(s.count, 4);
  EXPECT_DOUBLE_EQ(s.sum, 250);
  net.setting("VAL_KOD", 2);
  net.setting("CHECK_INF", "T");
  // Settings are read again, because TripSettings holds the values read at the time, not live
  // ones.
  s = CruiseDaySales(net.db(), trip, day, TripSettings::read(net.db()));
  EXPECT_EQ(s.count, 3);
  EXPECT_DOUBLE_EQ(s.sum, 300);
  EXPECT_EQ(CruiseDaySales(net.db(), trip, day.addDays(1), settings).count, 0);
}

TEST_F(Instances, TheTriggerSwitchIsPerConnection) {
  const int trip = net.trip(plan());
  const int cw = net.instance(trip, day, 30);
  net.ticket(cw, {.seat = 1, .from = net.here, .to = c});
  // An instance that holds a ticket cannot be deleted while the switch is on.
  EXPECT_THROW(net.db().exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw}), db::Error);
  auto other = tripsfix::openAgain(net.path());
  setCruiseWorkDelActive(*other, false);
  // Switched off on the other desk only.
  EXPECT_THROW(net.db().exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw}), db::Error);
  // Only a switch turned off on this connection lets the delete through.
  setCruiseWorkDelActive(net.db(), false);
  net.db().exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw});
  setCruiseWorkDelActive(net.db(), true);
  // Turning the switch back on clears the session variable, not just sets it to another value.
  EXPECT_TRUE(net.db()
                  .scalar("SELECT RDB$GET_CONTEXT('USER_SESSION', 'CRUISE_WORK_DEL_OFF') "
                          "FROM RDB$DATABASE")
                  .isNull());
  other->close();
}

TEST_F(Instances, DeletingInstancesAndTrips) {
  testsupport::ScriptedMessages cashier;
  const int trip = net.trip(plan());
  const int old1 = net.instance(trip, QDate(2026, 1, 5), 30);
  // Two instances dated before the end of the range below, and one after it that must survive.
  const int old2 = net.instance(trip, QDate(2026, 1, 6), 30);
  const int keep = net.instance(trip, day, 30);
  // Bookings without a receipt and their companions: nothing the register registered.
  for (int cw : {old1, old2, keep}) {
    // checkInf 0: a booking with no receipt. Its extra row and book entry are expected to go with
    // it.
    const int t = net.ticket(cw, {.seat = 1, .from = net.here, .to = c, .checkInf = 0});
    net.db().exec("INSERT INTO TICKET_DOP (TICKET_DOP, TICKET, KOD) VALUES (?, ?, 1)", {t, t});
    net.db().exec("INSERT INTO CRUISE_WORK_BOOK (CRUISE_WORK, INF) VALUES (?, 'x')", {cw});
  }
  QStringList captions;
  const DeleteProgress progress = [&](const QString& c) { captions << c; };
  // The range has no start date and ends on 31 January, so it covers the two January instances.
  EXPECT_EQ(DelCruise_Works(net.db(), {trip, {}, QDate(2026, 1, 31)}, progress), 2);
  // Each instance's step, then the end (the window puts its caption back).
  ASSERT_EQ(captions.size(), 3);
  EXPECT_TRUE(captions[1].startsWith(QStringLiteral("Удаление Ведомость ")))
      << captions[1].toStdString();
  EXPECT_TRUE(captions.last().isEmpty());
  EXPECT_TRUE(cashier.contains(QStringLiteral("Информация удалена ")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE_WORK"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM TICKET"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM TICKET_DOP"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE_WORK_BOOK"), 1);
  // The deletion leaves the per-connection switch on again afterwards.
  EXPECT_TRUE(net.db()
                  .scalar("SELECT RDB$GET_CONTEXT('USER_SESSION', 'CRUISE_WORK_DEL_OFF') "
                          "FROM RDB$DATABASE")
                  .isNull());

  // The trip with everything on it.
  net.db().exec("INSERT INTO CRUISE_DOP (CRUISE, KOD, DAT_INF) VALUES (?, 1, ?)", {trip, day});
  net.fare(trip, net.here, c, 100);
  // Cleared so that contains() below checks the message of the trip deletion only.
  cashier.shown.clear();
  // Deleting the trip takes its stops, extra rows, fares, instances and tickets with it, as the
  // table loop checks.
  EXPECT_EQ(DelCruises(net.db(), {trip}, progress), 1);
  EXPECT_TRUE(cashier.contains(QStringLiteral("Информация удалена ")));
  for (const char* table : {"CRUISE", "STAY", "STAY_TIME", "CRUISE_DOP", "CRUISE_TARIF",
                            "CRUISE_WORK", "TICKET", "TICKET_DOP", "RET_TICKET"})
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
}

// An instance holding money the register may have registered is never deleted, neither alone
// nor with its trip: the whole deletion is refused, naming it, and nothing goes.
TEST_F(Instances, InstancesHoldingRegisteredMoneyAreNotDeleted) {
  // One way of putting registered money on a ticket, named for the trace.
  struct Case {
    const char* what;
    std::function<void(db::Database&, int ticket)> money;
  };
  const std::vector<Case> cases = {
      {"a ticket with a receipt number",
       [](db::Database& d, int t) {
         d.exec("UPDATE TICKET SET CHECK_INF = 41 WHERE TICKET = ?", {t});
       }},
      {"a ticket kept for reconciliation",
       [](db::Database& d, int t) {
         d.exec("UPDATE TICKET SET RECONCILE = 'T' WHERE TICKET = ?", {t});
       }},
      {"a receipt number journalled for a ticket",
       [](db::Database& d, int t) {
         d.exec("INSERT INTO REPORT_ER (CHECK_INF, TICKET, KOD) VALUES (42, ?, 1)", {t});
       }},
      {"a return",
       [](db::Database& d, int t) { d.exec("INSERT INTO RET_TICKET (TICKET) VALUES (?)", {t}); }},
      {"an extra with a receipt number",
       [](db::Database& d, int t) {
         d.exec("INSERT INTO TICKET_DOP (TICKET_DOP, TICKET, KOD, CHECK_INF) VALUES (?, ?, 1, 43)",
                {t, t});
       }},
  };
  // Each case creates a trip with its own number: 200, 201, and so on.
  int nomer = 200;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    testsupport::ScriptedMessages cashier;
    TripPlan p = plan();
    p.nomer = QString::number(nomer++);
    const int trip = net.trip(p);
    // The clean instance holds a booking without a receipt; only the paid one gets the money from
    // the case.
    const int clean = net.instance(trip, QDate(2026, 1, 5), 30);
    const int paid = net.instance(trip, QDate(2026, 1, 6), 30);
    net.ticket(clean, {.seat = 2, .from = net.here, .to = c, .checkInf = 0});
    const int t = net.ticket(paid, {.seat = 1, .from = net.here, .to = c, .checkInf = 0});
    k.money(net.db(), t);
    EXPECT_TRUE(HoldsRegisteredMoney(net.db(), paid));
    EXPECT_FALSE(HoldsRegisteredMoney(net.db(), clean));

    const int before = count("SELECT COUNT(*) FROM TICKET");
    // Both instances fall in the range. The result -1 and the untouched counts below show that the
    // clean one is refused too.
    EXPECT_EQ(DelCruise_Works(net.db(), {trip, QDate(2026, 1, 1), QDate(2026, 1, 31)}), -1);
    EXPECT_TRUE(cashier.contains(registeredMoneyRefusal(paid)))
        << cashier.shown.join('|').toStdString();
    EXPECT_EQ(DelCruises(net.db(), {trip}), -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE = ?", {trip}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE WHERE CRUISE = ?", {trip}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TICKET"), before);
    // One alone is refused too.
    EXPECT_THROW(DelCruise_Work(net.db(), paid), db::Error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {paid}), 1);
    // A refusal may leave a transaction open; rolling it back lets the next case start from
    // committed data.
    if (net.db().inTransaction()) net.db().rollback();
  }
}
