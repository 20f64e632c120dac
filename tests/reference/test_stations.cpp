// The station directory's rules on real embedded station databases: a merge moves every row
// that names the merged station (checked table by table) in one transaction, a station is
// never merged into itself, a cashier without the administrator's right changes nothing, this
// workstation's own station stays, deleting takes the stops and distances but refuses a
// station that tickets name, distances are kept once in either direction, and a station goes by its
// code to the working stations of the network that the report database lists.
#include <gtest/gtest.h>

#include "reference/station_exchange.h"
#include "reference/stations.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"

using namespace reference;

namespace {

// Keys of the two CASHIER rows inserted in SetUp: cashier 1 with ADM 'T' and cashier 2 with ADM
// 'F'.
constexpr int kAdmin = 1, kCashier = 2;

// Every column that holds a station's key, as the schema has them.
struct Ref {
  const char* table;
  const char* column;
};
// count() turns each pair into a COUNT query. The merge tests require every pair to name the
// merged station before the merge and none after it, while the refusal tests require every pair to
// keep naming it.
constexpr Ref kRefs[] = {
    {"ROUTE", "IN_ST"},
    {"ROUTE", "OUT_ST"},
    {"STAY", "STATION"},
    {"STAY", "PARENT"},
    {"STAY", "CHILDREN"},
    {"CRUISE_TARIF", "ST_IN"},
    {"CRUISE_TARIF", "ST_OUT"},
    {"CRUISE_WORK_STAY", "STATION"},
    {"CRUISE_WORK_TARIF", "ST_IN"},
    {"CRUISE_WORK_TARIF", "ST_OUT"},
    {"CRUISE_WORK_BG", "STATION"},
    {"TICKET", "FROM_ST"},
    {"TICKET", "TO_ST"},
    {"GRUP_ST_INF", "STATION"},
    {"TYPE_CRUISE", "STATION"},
    {"SETTING", "ST_DEST"},
};

// Each test has three stations: keep (Київ), gone (Киев), which is merged into keep or removed,
// and other (Житомир), which serves as the far end of distances and as a trip stop.
class StationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = net.db();
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (1, ?, '1', 'T', 'T')",
            {QStringLiteral("Адміністратор")});
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (2, ?, '2', 'T', 'F')",
            {QStringLiteral("Касир")});
    keep = net.station(QStringLiteral("Київ"));
    gone = net.station(QStringLiteral("Киев"));
    other = net.station(QStringLiteral("Житомир"));
  }

  // A row of every table that names a station, pointing at s (and the kept station where a
  // row needs two ends).
  void referTo(int s) {
    // Every insert puts s into every station column it fills, so each kRefs pair gets at least one
    // row that names s.
    auto& db = net.db();
    db.exec("INSERT INTO ROUTE (ROUTE, NAME, IN_ST, OUT_ST) VALUES (GEN_ID(GEN_ROUTE, 1), ?, ?, ?)",
            {QStringLiteral("Маршрут"), s, s});
    db.exec("INSERT INTO STAY (STATION, PARENT, CHILDREN, ORD) VALUES (?, ?, ?, 1)", {s, s, s});
    db.exec("INSERT INTO CRUISE_TARIF (TARIF, ST_IN, ST_OUT) VALUES (10, ?, ?)", {s, s});
    db.exec("INSERT INTO CRUISE_WORK_STAY (STATION, ORD) VALUES (?, 1)", {s});
    db.exec("INSERT INTO CRUISE_WORK_TARIF (ST_IN, ST_OUT) VALUES (?, ?)", {s, s});
    db.exec("INSERT INTO CRUISE_WORK_BG (STATION) VALUES (?)", {s});
    // A sold ticket with its receipt number: a merge changes its stations, never removes it.
    db.exec("INSERT INTO TICKET (FROM_ST, TO_ST, SEAT, CHECK_INF, PRICE) VALUES (?, ?, 3, 17, 50)",
            {s, s});
    // GEN_ID with step 1 advances the generator to make the group's key.
    db.exec("INSERT INTO GRUP_ST (GRUP_ST, INF) VALUES (GEN_ID(GEN_GRUP_ST, 1), ?)",
            {QStringLiteral("Група")});
    // GEN_ID with step 0 reads the generator without advancing it, so the member joins the group
    // inserted just above.
    db.exec("INSERT INTO GRUP_ST_INF (GRUP_ST, STATION) VALUES (GEN_ID(GEN_GRUP_ST, 0), ?)", {s});
    db.exec("INSERT INTO TYPE_CRUISE (STATION, SHORT, ST_TAKE) VALUES (?, ?, 4)",
            {s, QStringLiteral("МЖГ")});
    // This makes SETTING.ST_DEST name s, which the kRefs entry for SETTING checks.
    net.setting(QStringLiteral("ST_DEST"), s);
  }

  // The table and column come only from kRefs literals and are formatted into the SQL, while the
  // station is bound as a parameter.
  int count(const Ref& r, int s) {
    return net.db()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                    .arg(QLatin1String(r.table), QLatin1String(r.column)),
                {s})
        .toInt();
  }
  int scalar(const QString& sql, const db::Params& p = {}) {
    return net.db().scalar(sql, p).toInt();
  }

  tripsfix::Network net;
  // The member is declared after net, so it is built on an already constructed database.
  Stations rules{net.db()};
  int keep = 0, gone = 0, other = 0;
};

}  // namespace

TEST_F(StationsTest, MergeMovesEveryReferringRowAndDeletesTheStation) {
  referTo(gone);
  // Both gone and keep have a distance to other, 12 and 10.
  net.distance(gone, other, 12);
  net.distance(keep, other, 10);
  // Checks the precondition that every pair names gone before the merge.
  for (const Ref& r : kRefs) ASSERT_GT(count(r, gone), 0) << r.table << "." << r.column;
  const int tickets = scalar("SELECT COUNT(*) FROM TICKET");

  // With the last argument true, the merge also deletes gone.
  EXPECT_EQ(rules.merge(kAdmin, keep, gone, true), StationChange::Done);

  for (const Ref& r : kRefs) {
    EXPECT_EQ(count(r, gone), 0) << r.table << "." << r.column;
    EXPECT_GT(count(r, keep), 0) << r.table << "." << r.column;
  }
  // The ticket count is unchanged and receipt 17 now goes to keep, so tickets are moved and not
  // deleted.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM TICKET"), tickets);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM TICKET WHERE CHECK_INF = 17 AND TO_ST = ?", {keep}), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM DISTANCE WHERE ST1 = ? OR ST2 = ?", {gone, gone}), 0);
  // The gone–other distance does not become a second keep–other row: keep ends with exactly one
  // distance.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM DISTANCE WHERE ST1 = ? OR ST2 = ?", {keep, keep}), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {gone}), 0);
}

TEST_F(StationsTest, MergeKeepsOneGroupMemberAndTheKeptStationsOwnRates) {
  auto& db = net.db();
  // Both stations belong to group 1 before the merge.
  db.exec("INSERT INTO GRUP_ST (GRUP_ST, INF) VALUES (1, ?)", {QStringLiteral("Столиця")});
  db.exec("INSERT INTO GRUP_ST_INF (GRUP_ST, STATION) VALUES (1, ?)", {keep});
  db.exec("INSERT INTO GRUP_ST_INF (GRUP_ST, STATION) VALUES (1, ?)", {gone});
  // Rates: both have an untyped row; only the merged station has "МЖГ".
  db.exec("INSERT INTO TYPE_CRUISE (STATION, SHORT, ST_TAKE) VALUES (?, NULL, 1)", {keep});
  db.exec("INSERT INTO TYPE_CRUISE (STATION, SHORT, ST_TAKE) VALUES (?, NULL, 2)", {gone});
  db.exec("INSERT INTO TYPE_CRUISE (STATION, SHORT, ST_TAKE) VALUES (?, ?, 3)",
          {gone, QStringLiteral("МЖГ")});

  // Without deleting the station, the rates of a type the kept station has stay with it.
  EXPECT_EQ(rules.merge(kAdmin, keep, gone, false), StationChange::Done);
  // The two memberships collapse into one.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GRUP_ST_INF WHERE GRUP_ST = 1"), 1);
  // keep's own untyped rate, 1, survives, and gone's untyped 2 does not replace it.
  EXPECT_EQ(scalar("SELECT ST_TAKE FROM TYPE_CRUISE WHERE STATION = ? AND SHORT IS NULL", {keep}),
            1);
  // The МЖГ rate, a type that keep lacked, moves over with its value of 3.
  EXPECT_EQ(scalar("SELECT ST_TAKE FROM TYPE_CRUISE WHERE STATION = ? AND SHORT = ?",
                   {keep, QStringLiteral("МЖГ")}),
            3);
  // gone keeps one row, its untyped rate, since keep already had an untyped one.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM TYPE_CRUISE WHERE STATION = ?", {gone}), 1);
  // With false, the merged station itself stays.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {gone}), 1);
}

TEST_F(StationsTest, RefusedMergesChangeNothing) {
  referTo(gone);
  struct Case {
    const char* what;
    int cashier, keep, gone;
    StationChange expected;
  };
  // Key 0 stands for a missing station, and the unknown cashier 99 gets NoRight just as cashier 2
  // does. net.here is this workstation's station.
  const Case cases[] = {
      {"into itself", kAdmin, gone, gone, StationChange::SameStation},
      {"a station missing", kAdmin, 0, gone, StationChange::Missing},
      {"without the right", kCashier, keep, gone, StationChange::NoRight},
      {"an unknown cashier", 99, keep, gone, StationChange::NoRight},
      {"this workstation's station", kAdmin, keep, net.here, StationChange::OwnStation},
  };
  for (const Case& c : cases) {
    // The cases run one after another on the same rows; each refusal leaves gone's rows intact for
    // the next case.
    EXPECT_EQ(rules.merge(c.cashier, c.keep, c.gone, true), c.expected) << c.what;
    // Each refusal code has a message text that is not empty.
    EXPECT_FALSE(stationChangeMessage(c.expected).isEmpty()) << c.what;
    for (const Ref& r : kRefs) EXPECT_GT(count(r, gone), 0) << c.what << " " << r.table;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {gone}), 1) << c.what;
  }
}

TEST_F(StationsTest, AFailingMergeLeavesEveryRowAsItWas) {
  referTo(gone);
  net.distance(gone, other, 12);
  // Another desk holds the merged station's ticket row: the merge waits, fails, rolls back.
  auto desk = tripsfix::openAgain(net.path());
  // Only the merging connection gets the lock timeout of 1, so its wait for the locked row ends
  // rather than blocking the test.
  net.db().setLockTimeout(1);
  desk->begin();
  // This update changes nothing, but it holds a write lock on gone's ticket until the rollback.
  desk->exec("UPDATE TICKET SET PRICE = PRICE WHERE TO_ST = ?", {gone});
  // The merge throws. After the other desk rolls back, every pair, the station and its distance
  // are still present, so nothing of the merge was committed.
  EXPECT_THROW(rules.merge(kAdmin, keep, gone, true), db::Error);
  desk->rollback();
  for (const Ref& r : kRefs) EXPECT_GT(count(r, gone), 0) << r.table << "." << r.column;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {gone}), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM DISTANCE WHERE ST1 = ? OR ST2 = ?", {gone, gone}), 1);
}

TEST_F(StationsTest, DeleteTakesStopsAndDistancesButNotAStationTicketsName) {
  tripsfix::TripPlan p;
  p.markBus = net.markBus(QStringLiteral("Богдан"), 30);
  // other is the middle stop of the trip, so it has STAY rows, a fare and a distance.
  p.stops = {{net.here, QTime(8, 0)}, {other, QTime(9, 0), 50}, {keep, QTime(10, 0), 100}};
  const int trip = net.trip(p);
  net.fare(trip, net.here, other, 30);
  net.distance(other, keep, 50);
  ASSERT_GT(scalar("SELECT COUNT(*) FROM STAY WHERE STATION = ?", {other}), 0);

  // A cashier without the right is refused, then this workstation's station is refused, and only
  // then is other removed.
  EXPECT_EQ(rules.remove(kCashier, other), StationChange::NoRight);
  EXPECT_EQ(rules.remove(kAdmin, net.here), StationChange::OwnStation);
  EXPECT_EQ(rules.remove(kAdmin, other), StationChange::Done);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {other}), 0);
  // Stop rows are removed whether other is named in STATION or in CHILDREN.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STAY WHERE STATION = ? OR CHILDREN = ?", {other, other}),
            0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM DISTANCE WHERE ST1 = ? OR ST2 = ?", {other, other}), 0);
  // The trip's CRUISE_TARIF rows are gone too; the fare added above named other.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CRUISE_TARIF WHERE CRUISE = ?", {trip}), 0);

  // Once a ticket names keep, removing keep is refused as Referenced and the station stays.
  net.db().exec("INSERT INTO TICKET (FROM_ST, TO_ST, SEAT, CHECK_INF) VALUES (?, ?, 1, 5)",
                {net.here, keep});
  EXPECT_EQ(rules.remove(kAdmin, keep), StationChange::Referenced);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {keep}), 1);
}

TEST_F(StationsTest, DistancesAreKeptOnceInEitherDirection) {
  // A distance from a station to itself is refused.
  EXPECT_EQ(rules.addDistance(keep, keep, 1), DistanceAdd::SameStation);
  // 140.456 is stored and read back below as 140.46.
  EXPECT_EQ(rules.addDistance(keep, other, 140.456), DistanceAdd::Added);
  // A pair is refused as Exists in either order, whatever the length given.
  EXPECT_EQ(rules.addDistance(keep, other, 140), DistanceAdd::Exists);
  EXPECT_EQ(rules.addDistance(other, keep, 140), DistanceAdd::Exists);
  const auto d = rules.distances(other, {}, false);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].station, keep);
  EXPECT_DOUBLE_EQ(d[0].len, 140.46);
  // Of the stations matching "КИ" that have no distance to keep, the only one returned is gone.
  const auto none = rules.withoutDistance(keep, QStringLiteral("КИ"), true);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].first, gone);
}

TEST_F(StationsTest, ListSearchesByNameOrCodeAndCyclesTheCategory) {
  // A code of digits is accepted, while "04a" is refused and the stored code stays "0421".
  ASSERT_TRUE(rules.setKod(gone, QStringLiteral("0421")));
  EXPECT_FALSE(rules.setKod(gone, QStringLiteral("04a")));
  // "ки" in lower case finds two stations, and "ЕВ" with the third argument false finds one.
  EXPECT_EQ(rules.list(QStringLiteral("ки"), StationSearch::Name, true, true).size(), 2u);
  EXPECT_EQ(rules.list(QStringLiteral("ЕВ"), StationSearch::Name, false, true).size(), 1u);
  // The search by code with "042" finds gone, whose code is "0421".
  const auto byKod = rules.list(QStringLiteral("042"), StationSearch::Kod, true, false);
  ASSERT_EQ(byKod.size(), 1u);
  EXPECT_EQ(byKod[0].key, gone);
  // An empty category becomes "АС", then the cycle goes on.
  net.db().exec("UPDATE STATION SET RANK = NULL WHERE STATION = ?", {gone});
  // The cycle runs NULL to АС, then ОСТ, then ПОВ, and back to АС.
  EXPECT_EQ(rules.cycleRank(gone), QStringLiteral("АС"));
  EXPECT_EQ(rules.cycleRank(gone), QStringLiteral("ОСТ"));
  EXPECT_EQ(rules.cycleRank(gone), QStringLiteral("ПОВ"));
  EXPECT_EQ(rules.cycleRank(gone), QStringLiteral("АС"));
  // add trims the name and stores StationRank::Turn as "ПОВ".
  const int added = rules.add(QStringLiteral("  Нова  "), StationRank::Turn);
  const auto row = rules.byKey(added);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, QStringLiteral("Нова"));
  EXPECT_EQ(row->rank, QStringLiteral("ПОВ"));
}

TEST_F(StationsTest, AStationGoesByItsCodeToTheOtherStationsOfTheNetwork) {
  db::Database report("report");
  report.open(testsupport::freshDatabase(db::DbKind::Report), testsupport::testCredentials());
  struct Row {
    int kod;
    const char* inWork;
    const char* location;
  };
  // Code 8 is not in work ('F'), and code 3 is the code passed to networkStations below.
  for (const Row& r :
       {Row{7, "T", "/b7"}, Row{8, "F", "/b8"}, Row{9, "T", "/b9"}, Row{3, "T", "/own"}})
    report.exec("INSERT INTO STATION (STATION, KOD_REPORT, IN_WORK, B_NAME) VALUES (?, ?, ?, ?)",
                {r.kod, r.kod, QString::fromLatin1(r.inWork), QString::fromLatin1(r.location)});
  // Only codes 7 and 9 come back, in that order: 8 is out of work and 3 is excluded as the code
  // given.
  const auto targets = networkStations(report, 3);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].kodReport, 7);
  EXPECT_EQ(targets[1].location, QStringLiteral("/b9"));

  db::Database far("far");
  far.open(testsupport::freshDatabase(), testsupport::testCredentials());
  ASSERT_TRUE(rules.setKod(keep, QStringLiteral("1001")));
  StationRow s = *rules.byKey(keep);
  // The first send adds the station, and the second, with false and the row unchanged, reports
  // Present.
  EXPECT_EQ(sendStationTo(far, s, false), SendOutcome::Added);
  EXPECT_EQ(sendStationTo(far, s, false), SendOutcome::Present);
  s.name = QStringLiteral("Київ-Центр");
  s.ip = QStringLiteral("kyiv:/db/st.fdb");
  // With true, a changed name and IP are written over the far row, and one row with the new values
  // remains.
  EXPECT_EQ(sendStationTo(far, s, true), SendOutcome::Changed);
  const auto rows = far.query("SELECT NAME, IP FROM STATION WHERE KOD = ?", {s.kod});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].toString("NAME"), QStringLiteral("Київ-Центр"));
  EXPECT_EQ(rows[0].toString("IP"), QStringLiteral("kyiv:/db/st.fdb"));

  // The traced text: a success is written "7 = Удачно", a failure "9=Ошибка", each followed by
  // "\n\r" and joined by a comma.
  EXPECT_EQ(sendSummary({{7, SendOutcome::Added}, {9, SendOutcome::Failed}}),
            QStringLiteral("7 = Удачно\n\r,9=Ошибка\n\r"));
}

TEST_F(StationsTest, AnotherStationsListIsLoadedGivenCodesAndSentBack) {
  db::Database far("far");
  far.open(testsupport::freshDatabase(), testsupport::testCredentials());
  auto add = [&far](int key, const QString& name, const QVariant& kod) {
    far.exec("INSERT INTO STATION (STATION, NAME, KOD) VALUES (?, ?, ?)", {key, name, kod});
  };
  // Clearing far first leaves only the three rows added below.
  far.exec("DELETE FROM STATION");
  add(501, QStringLiteral("Львів"), QStringLiteral("2001"));
  add(502, QStringLiteral("Броди"), db::nullString());
  // 502 has a NULL KOD and 503 an empty one; both count as having no code in the load below.
  add(503, QStringLiteral("Стрий"), QString());

  // "Только без кодов" brings only the destinations without a code.
  EXPECT_EQ(loadRemoteList(net.db(), far, true), 2);
  auto list = remoteList(net.db());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, QStringLiteral("Броди"));
  EXPECT_EQ(list[1].id, 503);

  // With false, all three rows are loaded, including 501, which has a code.
  EXPECT_EQ(loadRemoteList(net.db(), far, false), 3);
  setRemoteKod(net.db(), 502, QStringLiteral("3003"));
  list = remoteList(net.db());
  ASSERT_EQ(list.size(), 3u);
  QString failed;
  // The two rows sent are 501, with its code unchanged, and 502, with its new code; 503 is left
  // out.
  EXPECT_EQ(sendRemoteList(far, list, &failed), 2);  // Стрий has no code and is left alone
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_EQ(far.scalar("SELECT KOD FROM STATION WHERE STATION = 502").toString().trimmed(),
            QStringLiteral("3003"));
  EXPECT_EQ(far.scalar("SELECT KOD FROM STATION WHERE STATION = 501").toString().trimmed(),
            QStringLiteral("2001"));
  EXPECT_TRUE(far.scalar("SELECT KOD FROM STATION WHERE STATION = 503").toString().isEmpty());

  // After clearing, the local list is empty.
  clearRemoteList(net.db());
  EXPECT_TRUE(remoteList(net.db()).empty());
}
