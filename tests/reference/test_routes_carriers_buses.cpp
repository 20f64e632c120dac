// The directories' rules on real embedded station databases: rate rows closed, reopened and
// added; a carrier's rate by trip kind read back by the fare's rate search; the carrier's
// trips running today; a bus deleted with only its own routes; a model merge that moves every
// referring row or none; a bus's model changed and models copied in another station's
// database.
#include <gtest/gtest.h>

#include "reference/buses.h"
#include "reference/carriers.h"
#include "reference/routes.h"
#include "reference/routes_rates.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"
#include "trips/tariffs.h"

using namespace reference;

namespace {

// The fixture builds station Пункт Б, two routes (route 1 from here to it with number 77, route 2
// with a name only) and carrier 1 with KOD_REP 501. It also creates a 30-seat model and a trip
// running from here at 8:00 to Пункт Б at 10:00, assigned to route 1 and carrier 1.
class RoutesCarriersBusesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    far = net.station(QStringLiteral("Пункт Б"));
    db().exec("INSERT INTO ROUTE (ROUTE, NAME, IN_ST, OUT_ST, NOMER_MNST) VALUES (1, ?, ?, ?, 77)",
              {QStringLiteral("Тут - Б"), net.here, far});
    db().exec("INSERT INTO ROUTE (ROUTE, NAME) VALUES (2, ?)", {QStringLiteral("Тут - В")});
    db().exec("INSERT INTO CARRIER (CARRIER, NAME, KOD_REP) VALUES (1, ?, 501)",
              {QStringLiteral("ТОВ Перевізник")});
    model = net.markBus(QStringLiteral("Богдан"), 30);
    tripsfix::TripPlan p;
    p.markBus = model;
    p.stops = {{net.here, QTime(8, 0)}, {far, QTime(10, 0), 100}};
    trip = net.trip(p);
    // The trip helper does not take a route or carrier, so both are set on the CRUISE row
    // afterwards.
    db().exec("UPDATE CRUISE SET ROUTE = 1, CARRIER = 1 WHERE CRUISE = ?", {trip});
  }
  db::Database& db() { return net.db(); }
  // Returns the first column as an int; it is also used to read a single MARK_BUS key, not only
  // counts.
  int count(const QString& sql, const db::Params& p = {}) { return db().scalar(sql, p).toInt(); }

  tripsfix::Network net;
  int far = 0, model = 0, trip = 0;
  // Taken once per fixture, so every case in a test compares against the same day.
  const QDate today = QDate::currentDate();
};

}  // namespace

TEST_F(RoutesCarriersBusesTest, RouteRateRowsCloseReopenAndAdd) {
  int first = 0, second = 0;
  // The first row opens on 2025-01-01, and its key comes back through the pointer.
  ASSERT_EQ(addRouteRate(db(), 1, QDate(2025, 1, 1), &first), RowChange::Done);
  // One open row at a time.
  EXPECT_EQ(addRouteRate(db(), 1, QDate(2025, 6, 1)), RowChange::ActiveExists);
  // Closing before the row's start or on its start day is refused. 31 May closes it, and any later
  // close finds it already closed.
  const struct {
    QDate day;
    RowChange result;
  } closes[] = {{QDate(2024, 12, 31), RowChange::WrongDate},
                {QDate(2025, 1, 1), RowChange::WrongDate},  // its own first day
                {QDate(2025, 5, 31), RowChange::Done},
                {QDate(2025, 6, 30), RowChange::AlreadyClosed}};
  for (const auto& c : closes)
    EXPECT_EQ(closeRouteRate(db(), first, c.day), c.result) << c.day.toString().toStdString();
  // A new row starts after the closed one ended.
  EXPECT_EQ(addRouteRate(db(), 1, QDate(2025, 5, 31)), RowChange::WrongDate);
  ASSERT_EQ(addRouteRate(db(), 1, QDate(2025, 6, 1), &second), RowChange::Done);
  // Reopening an open row gives NotClosed, and reopening the first while the second is open gives
  // ActiveExists. Once the second is closed, the first is refused as NotLatest and only the second
  // reopens.
  EXPECT_EQ(reopenRouteRate(db(), second), RowChange::NotClosed);
  EXPECT_EQ(reopenRouteRate(db(), first), RowChange::ActiveExists);
  ASSERT_EQ(closeRouteRate(db(), second, QDate(2025, 12, 31)), RowChange::Done);
  EXPECT_EQ(reopenRouteRate(db(), first), RowChange::NotLatest);
  EXPECT_EQ(reopenRouteRate(db(), second), RowChange::Done);

  // The rows read newest first; a rate and its unit set on the open row reach the fare.
  Routes routes(db());
  // Rows come newest first: the open second row, then the first, ended on 31 May.
  const auto rows = routes.rateRows(1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].key, second);
  EXPECT_FALSE(rows[0].closed());
  EXPECT_EQ(rows[1].end, QDate(2025, 5, 31));
  ASSERT_TRUE(setRate(db(), kRouteRates, second, Rate::Baggage, 7.5));
  ASSERT_TRUE(toggleFix(db(), kRouteRates, second, Rate::Baggage));
  // On 1 July the trip's route rate is read from the open second row, giving baggage 7.5 with the
  // fix flag just toggled on.
  const trips::FareRates r = trips::TripRates(db(), trip, net.here, QDate(2025, 7, 1));
  EXPECT_DOUBLE_EQ(r.baggage, 7.5);
  EXPECT_TRUE(r.baggageFix);
  // Deleting the closed first row leaves only the open one.
  EXPECT_TRUE(deleteRateRow(db(), kRouteRates, first));
  EXPECT_EQ(routes.rateRows(1).size(), 1u);
}

TEST_F(RoutesCarriersBusesTest, CarrierRateByTripKindChangedAndReadByTheFare) {
  // Carrier 1 gets two rows of different kinds, with 3 and 9. The 3 expected below shows the trip
  // reads the ПРГ row.
  db().exec(
      "INSERT INTO CARRIER_TYPE_CRUISE (CARRIER_TYPE_CRUISE, CARRIER, VID, ST_TAKE, "
      "DAT_BEGIN) VALUES (1, 1, ?, 3, ?)",
      {QStringLiteral("ПРГ"), QDate(2020, 1, 1)});
  // Another kind's row is not this trip's.
  db().exec(
      "INSERT INTO CARRIER_TYPE_CRUISE (CARRIER_TYPE_CRUISE, CARRIER, VID, ST_TAKE, "
      "DAT_BEGIN) VALUES (2, 1, ?, 9, ?)",
      {QStringLiteral("МЖД"), QDate(2020, 1, 1)});
  EXPECT_DOUBLE_EQ(trips::TripRates(db(), trip, net.here, today).stTake, 3);
  // The rate is changed on row 1 to 4.25 and its fix flag turned on, and the fare search then
  // returns both.
  ASSERT_TRUE(setRate(db(), kCarrierRates, 1, Rate::StTake, 4.25));
  ASSERT_TRUE(toggleFix(db(), kCarrierRates, 1, Rate::StTake));
  auto r = trips::TripRates(db(), trip, net.here, today);
  EXPECT_DOUBLE_EQ(r.stTake, 4.25);
  EXPECT_TRUE(r.stTakeFix);
  // Cleared, the rate comes from the next source again (the settings' 10 %).
  ASSERT_TRUE(setRate(db(), kCarrierRates, 1, Rate::StTake, std::nullopt));
  r = trips::TripRates(db(), trip, net.here, today);
  EXPECT_DOUBLE_EQ(r.stTake, 10);
  // Reopening looks at the row's own kind only.
  ASSERT_EQ(closeCarrierRate(db(), 2, QDate(2021, 1, 1)), RowChange::Done);
  EXPECT_EQ(reopenCarrierRate(db(), 2), RowChange::Done);
  EXPECT_EQ(Carriers(db()).rateRows(1).size(), 2u);
}

TEST_F(RoutesCarriersBusesTest, CarrierTripsRunningTodayUnlessAll) {
  // Each case adds a trip on route 1 for carrier 1 with its own bounds. A trip ending today still
  // runs, one starting tomorrow or ended yesterday does not, and a missing period kind counts as
  // not running.
  const struct {
    const char* nomer;
    std::optional<QDate> indat, outdat;
    std::optional<int> vidPeriod;
    bool runs;
  } cases[] = {
      {"open", std::nullopt, std::nullopt, 0, true},
      {"begun", today.addDays(-10), today.addDays(10), 0, true},
      {"ends today", today.addDays(-10), today, 0, true},
      {"not yet", today.addDays(1), std::nullopt, 0, false},
      {"ended", std::nullopt, today.addDays(-1), 0, false},
      {"cancelled", std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    tripsfix::TripPlan p;
    p.nomer = QString::fromUtf8(c.nomer);
    p.markBus = model;
    p.indat = c.indat;
    p.outdat = c.outdat;
    p.vidPeriod = c.vidPeriod;
    p.stops = {{net.here, QTime(9, 0)}, {far, QTime(11, 0), 100}};
    db().exec("UPDATE CRUISE SET ROUTE = 1, CARRIER = 1 WHERE CRUISE = ?", {net.trip(p)});
  }
  Carriers carriers(db());
  QStringList running;
  // With the flag false only trips running today at this station are listed.
  for (const CarrierTrip& t : carriers.trips(1, false, today, net.here)) running << t.nomer;
  for (const auto& c : cases)
    EXPECT_EQ(running.contains(QString::fromUtf8(c.nomer)), c.runs) << c.nomer;
  // With the flag true all trips are listed: the six cases plus the fixture's trip, 7 in all.
  EXPECT_EQ(carriers.trips(1, true, today, net.here).size(), std::size(cases) + 1);
  // Trips whose route ends here are not this station's departures.
  EXPECT_TRUE(carriers.trips(1, false, today, far).empty());
}

TEST_F(RoutesCarriersBusesTest, RoutesFoundByNameNumberAndOne) {
  Routes routes(db());
  // An empty filter lists both routes.
  EXPECT_EQ(routes.list({}).size(), 2u);
  // Lowercase " - б" finds route 1; with the second flag set, "- б" finds nothing.
  EXPECT_EQ(routes.list({QStringLiteral(" - б"), false, false}).size(), 1u);
  EXPECT_TRUE(routes.list({QStringLiteral("- б"), true, false}).empty());
  // The third flag keeps only routes with a number, giving route 1 with 77 and its last station's
  // name.
  const auto numbered = routes.list({{}, false, true});
  ASSERT_EQ(numbered.size(), 1u);
  EXPECT_EQ(numbered[0].nomerMnst, 77);
  EXPECT_EQ(numbered[0].nameLast, QStringLiteral("Пункт Б"));
  EXPECT_EQ(routes.one(2).size(), 1u);
  EXPECT_EQ(routes.trips(1).size(), 1u);
}

TEST_F(RoutesCarriersBusesTest, BusDeletedWithOnlyItsOwnRoutes) {
  Buses buses(db());
  // The plate is given with spaces and in lowercase, and the lowercase lookup below still finds
  // it.
  const int mine = buses.add(model, QStringLiteral("Богдан"), QStringLiteral(" ва1234ав "));
  // A second bus with the same plate, added after the confirmation.
  const int twin = buses.add(model, QStringLiteral("Богдан"), QStringLiteral("ВА1234АВ"));
  ASSERT_TRUE(buses.plateExists(QStringLiteral("ва1234ав")));
  ASSERT_TRUE(buses.addRoute(mine, 1));
  // Adding the same route to the same bus a second time is refused.
  EXPECT_FALSE(buses.addRoute(mine, 1));
  ASSERT_TRUE(buses.addRoute(mine, 2));
  ASSERT_TRUE(buses.addRoute(twin, 1));
  EXPECT_EQ(buses.routes(mine).front().name, QStringLiteral("Тут - В"));
  EXPECT_EQ(buses.routes(twin).front().nomerMnst, 77);

  // Removing the bus deletes it and its ROUTE_BUS rows, while the twin with the same plate keeps
  // its row.
  ASSERT_TRUE(buses.remove(mine));
  EXPECT_FALSE(buses.bus(mine));
  EXPECT_EQ(count("SELECT COUNT(*) FROM ROUTE_BUS WHERE BUS = ?", {mine}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ROUTE_BUS WHERE BUS = ?", {twin}), 1);
  EXPECT_TRUE(buses.bus(twin));

  // A plate changed in the bus and its route rows together.
  buses.setPlate(twin, QStringLiteral("АА0001ВВ"));
  EXPECT_EQ(db().scalar("SELECT NOMER FROM ROUTE_BUS WHERE BUS = ?", {twin}).toString(),
            QStringLiteral("АА0001ВВ"));
  // Changing a route row to the route it already holds returns false; route 2 is accepted.
  EXPECT_FALSE(buses.changeRoute(buses.routes(twin).front().key, 1));
  EXPECT_TRUE(buses.changeRoute(buses.routes(twin).front().key, 2));
  // Setting the carrier copies that carrier's KOD_REP, 501, into carrierRep.
  buses.setCarrier(twin, 1);
  EXPECT_EQ(buses.bus(twin)->carrierRep, 501);
  // With true, the fragment 0001 finds the bus; with false, the same fragment finds nothing.
  EXPECT_EQ(buses.byPlate(QStringLiteral("0001"), true).size(), 1u);
  EXPECT_TRUE(buses.byPlate(QStringLiteral("0001"), false).empty());
}

TEST_F(RoutesCarriersBusesTest, ModelMergeMovesEveryReferringRowOrNone) {
  BusModels models(db());
  Buses buses(db());
  // The model to be merged is referred to by a bus, by the trip and by today's instance of that
  // trip.
  const int other = models.add(QStringLiteral("Богдан А092"));
  const int bus = buses.add(other, QStringLiteral("Богдан А092"), QStringLiteral("АА1111АА"));
  db().exec("UPDATE CRUISE SET MARK_BUS = ? WHERE CRUISE = ?", {other, trip});
  const int cw = net.instance(trip, today, 30);
  db().exec("UPDATE CRUISE_WORK SET MARK_BUS = ? WHERE CRUISE_WORK = ?", {other, cw});

  // Another desk holds the instance: the merge fails and changes nothing.
  auto desk2 = tripsfix::openAgain(net.path());
  desk2->begin();
  desk2->exec("UPDATE CRUISE_WORK SET SEAT = 31 WHERE CRUISE_WORK = ?", {cw});
  db().setLockTimeout(1);
  EXPECT_THROW(models.merge(model, other, true), db::Error);
  desk2->rollback();
  EXPECT_EQ(buses.bus(bus)->model, other);
  EXPECT_EQ(count("SELECT MARK_BUS FROM CRUISE WHERE CRUISE = ?", {trip}), other);
  EXPECT_TRUE(models.model(other));

  const struct {
    const char* sql;
    int key;
  } referring[] = {{"SELECT MARK_BUS FROM BUS WHERE BUS = ?", bus},
                   {"SELECT MARK_BUS FROM CRUISE WHERE CRUISE = ?", trip},
                   {"SELECT MARK_BUS FROM CRUISE_WORK WHERE CRUISE_WORK = ?", cw}};
  // All references to the second model are moved to the first; with false the second model's own
  // row is kept.
  models.merge(model, other, false);
  for (const auto& r : referring) EXPECT_EQ(count(r.sql, {r.key}), model) << r.sql;
  EXPECT_TRUE(models.model(other));  // kept unless asked
  // The name kept with the bus is renewed on demand only.
  EXPECT_EQ(buses.bus(bus)->nmarkBus, QStringLiteral("Богдан А092"));
  // Renewing rewrites the stored name from the bus's current model, Богдан.
  buses.renewModelNames({bus});
  EXPECT_EQ(buses.bus(bus)->nmarkBus, QStringLiteral("Богдан"));
  const int third = models.add(QStringLiteral("Еталон"));
  // With true the merge also deletes the merged model once its references point to the third.
  models.merge(third, model, true);
  EXPECT_FALSE(models.model(model));
  for (const auto& r : referring) EXPECT_EQ(count(r.sql, {r.key}), third) << r.sql;
}

TEST_F(RoutesCarriersBusesTest, ModelChangedAndModelsCopiedAtAnotherStation) {
  // A second network gives another station's database, with its own bus of model Старий and a
  // Богдан model of 44 seats.
  tripsfix::Network there;
  Buses theirs(there.db());
  theirs.add(there.markBus(QStringLiteral("Старий"), 20), QStringLiteral("Старий"),
             QStringLiteral("АА2222АА"));
  const int present = there.markBus(QStringLiteral("Богдан"), 44);

  // An unknown plate returns the reply with a trailing space. A known plate returns success, and
  // the bus then shows Новий both as its stored name and as its model's name.
  EXPECT_EQ(changeModelAt(there.db(), QStringLiteral("ЖЖ0000ЖЖ"), QStringLiteral("Богдан")),
            QStringLiteral("Отсутствует "));
  EXPECT_EQ(changeModelAt(there.db(), QStringLiteral("АА2222АА"), QStringLiteral("Новий")),
            QStringLiteral("Удачно"));
  const auto bus = theirs.byPlate(QStringLiteral("АА2222АА"), false);
  ASSERT_EQ(bus.size(), 1u);
  EXPECT_EQ(bus[0].nmarkBus, QStringLiteral("Новий"));
  EXPECT_EQ(bus[0].modelName, QStringLiteral("Новий"));

  BusModels mine(db());
  // When every model name already exists there, nothing is added; after Еталон is added here, the
  // copy reports it added.
  EXPECT_EQ(copyModelsTo(there.db(), mine.list({}, false)), QStringLiteral("Присутствует"));
  mine.add(QStringLiteral("Еталон"));
  EXPECT_EQ(copyModelsTo(there.db(), mine.list({}, false)), QStringLiteral("Добавлено "));
  // A model of the same name there keeps its seats.
  EXPECT_EQ(BusModels(there.db()).model(present)->seat, 44);
  // The copied model is found there by a lowercase part of its name.
  EXPECT_EQ(BusModels(there.db()).list(QStringLiteral("етал"), false).size(), 1u);
}
