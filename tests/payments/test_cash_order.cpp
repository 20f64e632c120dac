// Cash orders' rules: the numbering and the code page of the accounting files as tables, and
// the payout under a carrier's daily limit, the numbering under its row and the deletion on
// real embedded station and report databases of the demo network (carrier 1 is the
// network's 101 with one limit, carrier 2 the network's 102, international: twice the limit).
#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <functional>

#include "base/cp866.h"
#include "payments/cash_order.h"
#include "tests/support/test_db.h"

using payments::CarrierPayout;
using payments::CashOrder;
using payments::CashOrders;
using payments::CashOrderSettings;
using Start = payments::CarrierPayout::Start;
using Outcome = payments::CarrierPayout::Outcome;

// nextOrderNumber increments the leading digits of the last number and keeps everything after
// them: "125/3" gives "126/3", "1/2/3" gives "2/2/3", and "41/АВ" keeps its Cyrillic suffix.
// Surrounding spaces are dropped ("  7 " gives "8"), and so are leading zeros ("0009" gives "10").
// A last number that is empty or does not begin with a digit, such as "abc" or "/5", yields an
// empty number rather than a guessed one.
TEST(CashOrderNumber, FollowsTheLastNumber) {
  const struct {
    const char* last;
    const char* next;
  } cases[] = {
      {"125/3", "126/3"}, {"99", "100"}, {"", ""},   {"  7 ", "8"},  {"1/2/3", "2/2/3"},
      {"0009", "10"},     {"abc", ""},   {"/5", ""}, {"12/", "13/"}, {"41/АВ", "42/АВ"},
  };
  // Each case streams its input, so a failing expectation names the number that broke.
  for (const auto& c : cases)
    EXPECT_EQ(payments::nextOrderNumber(QString::fromUtf8(c.last)), QString::fromUtf8(c.next))
        << c.last;
}

// Round trips through cp866 show what the code page cannot hold: Ukrainian і and І come back as
// Latin i and I, ґ as г, the typographic apostrophe and guillemets as ASCII quote marks, and a
// letter with no counterpart, such as Ω, as a question mark. Є, Ї, ё, Ё and № survive unchanged.
TEST(CashOrderText, Cp866KeepsRussianAndReplacesWhatItLacks) {
  const struct {
    const char* text;
    const char* back;  // what reading the bytes back gives
  } cases[] = {
      {"Меркурій-Транс", "Меркурiй-Транс"},
      {"ІВАНІВКА", "IВАНIВКА"},
      {"Ґанок ґудзик", "Ганок гудзик"},
      {"Кам’янець «Поділля»", "Кам'янець \"Подiлля\""},
      {"Єрмак Їжак ёж Ё", "Єрмак Їжак ёж Ё"},
      {"ПРОБА проба №5", "ПРОБА проба №5"},
      {"Ω", "?"},
  };
  // Comparing decoded text alone would pass any table that merely inverts itself, so the last
  // expectation pins the exact bytes produced for a handful of letters in both cases.
  for (const auto& c : cases)
    EXPECT_EQ(base::fromCp866(base::toCp866(QString::fromUtf8(c.text))), QString::fromUtf8(c.back))
        << c.text;
  // The bytes of the DOS table itself.
  EXPECT_EQ(base::toCp866(QStringLiteral("Аап рЯя")), QByteArray("\x80\xA0\xAF \xE0\x9F\xEF"));
}

// printRefusal returns the message of the first check that fails, or an empty string when the
// order can be printed; the cases change one field of a valid order at a time.
TEST(CashOrderPrint, ChecksInTheirOrder) {
  CashOrder ok;
  ok.datOrder = QDate(2026, 12, 13);
  ok.nomer = QStringLiteral("5");
  ok.nomerNull = false;
  ok.corSch = QStringLiteral("6311");
  // A zero amount is accepted, unlike the negative and absent amounts refused below.
  ok.summa = 0;
  ok.destination = QStringLiteral("ТОВ \"Поділля-Авто\"");
  ok.nstation = QStringLiteral("Хмельницький");
  ok.cause = QStringLiteral("Вед. 5");
  ok.vid = payments::kOrderOut;
  EXPECT_EQ(payments::printRefusal(ok), QString()) << "an order of 0.00 prints";
  // Each change is a captureless lambda, which converts to the plain function pointer stored in
  // the table.
  const struct {
    const char* what;
    void (*change)(CashOrder&);
    const char* message;
  } cases[] = {
      {"no date", [](CashOrder& o) { o.datOrder = {}; }, " Не указана дата ордера "},
      {"no number", [](CashOrder& o) { o.nomerNull = true; }, " Не указан номер ордера "},
      {"blank account", [](CashOrder& o) { o.corSch = "  "; }, " Не указан кор счет "},
      {"negative amount", [](CashOrder& o) { o.summa = -1; }, " Не верно указана сумма "},
      {"no amount", [](CashOrder& o) { o.summa.reset(); }, " Не верно указана сумма "},
      {"nobody", [](CashOrder& o) { o.destination.clear(); }, " Не указано кому выдать "},
      {"nobody, incoming",
       [](CashOrder& o) {
         // The kind decides the wording: an incoming order with no counterpart asks from whom the
         // money was received rather than to whom it is paid.
         o.vid = payments::kOrderIn;
         o.destination.clear();
       },
       " Не указано от кого принято "},
      {"no station", [](CashOrder& o) { o.nstation = " "; }, " Не указана автостанция"},
      {"no reason", [](CashOrder& o) { o.cause.clear(); }, " Не указано основание для выдачи "},
      {"no reason, incoming",
       [](CashOrder& o) {
         o.vid = payments::kOrderIn;
         o.cause.clear();
       },
       " Не указано основание "},
      {"date and amount: the date first",
       [](CashOrder& o) {
         // With two faults at once, the date is checked before the amount, so only the date's
         // message comes back.
         o.datOrder = {};
         o.summa = -5;
       },
       " Не указана дата ордера "},
  };
  // Each case starts from a fresh copy of the valid order, so earlier changes do not leak into
  // later cases. Blank-only texts, such as the account's two spaces and the station's one space,
  // count as missing.
  for (const auto& c : cases) {
    CashOrder o = ok;
    c.change(o);
    EXPECT_EQ(payments::printRefusal(o), QString::fromUtf8(c.message)) << c.what;
  }
}

// The accounting files list the same nine fields for both kinds but in a different order: incoming
// puts CAUSE before NSTATION and VID. Outgoing and incoming orders go to separate files.
// genitiveMonth gives the month name used in printed dates, and an empty string for 13.
TEST(CashOrderFiles, FieldsOfBothKinds) {
  QStringList out, in;
  for (const auto& f : payments::accountingFields(payments::kOrderOut)) out << f.name;
  for (const auto& f : payments::accountingFields(payments::kOrderIn)) in << f.name;
  EXPECT_EQ(out.join(','), "DEST,CASH_ORDER,SUMMA,DAT_ORDER,COR_SCH,NOMER,NSTATION,VID,CAUSE");
  EXPECT_EQ(in.join(','), "DEST,CASH_ORDER,SUMMA,DAT_ORDER,COR_SCH,NOMER,CAUSE,NSTATION,VID");
  EXPECT_EQ(payments::accountingFile(payments::kOrderOut), "cash_ord.dbf");
  EXPECT_EQ(payments::accountingFile(payments::kOrderIn), "cash_ord_pr.dbf");
  EXPECT_EQ(payments::genitiveMonth(12), QStringLiteral("декабря"));
  EXPECT_EQ(payments::genitiveMonth(3), QStringLiteral("марта"));
  EXPECT_EQ(payments::genitiveMonth(13), QString());
}

namespace {

constexpr int kOne = 101;    // one limit
constexpr int kInter = 102;  // twice the limit

// Each test gets freshly created embedded station and report databases. seed is a separate
// connection to the report database; it arranges rows and reads results without going through the
// report connection handed to the code under test.
class CashOrderBases : public ::testing::Test {
 protected:
  void SetUp() override {
    stationPath = testsupport::freshDatabase(db::DbKind::Station, true);
    reportPath = testsupport::freshDatabase(db::DbKind::Report, true);
    station.open(stationPath, testsupport::testCredentials());
    report.open(reportPath, testsupport::testCredentials());
    seed.open(reportPath, testsupport::testCredentials());
    // sumLimit is in kopecks while DAY_LIMIT.SUMMA holds currency units: 100000 is a daily limit
    // of 1000.00, and the international carrier's 200000 minus the 1500.00 already paid leaves the
    // 50000 seen in the first test. holder names this desk's lock, which a test below replaces
    // under it.
    s.controlSum = true;
    s.sumLimit = 100000;
    s.kodReport = 1;
    s.station = 1;
    s.stationName = QStringLiteral("Хмельницький");
    s.holder = QStringLiteral("1/1");
  }
  // Records a payout of sum currency units made today by station 2, as another desk would, without
  // taking the carrier's lock.
  void paidOut(int carrier, double sum) {
    seed.exec("INSERT INTO DAY_LIMIT (CARRIER, STATION, SUMMA, DAT_ORDER) VALUES (?, 2, ?, ?)",
              {carrier, sum, today});
  }
  // Today's total for the carrier in currency units; COALESCE turns the NULL sum of no rows into
  // 0.
  double paid(int carrier) {
    return seed
        .scalar("SELECT COALESCE(SUM(SUMMA), 0) FROM DAY_LIMIT WHERE CARRIER = ? AND DAT_ORDER = ?",
                {carrier, today})
        .toDouble();
  }
  // The lock flag is read trimmed, so a padded character column compares with a single letter.
  QString lock(int carrier) {
    return seed.scalar("SELECT LOCK FROM CARRIER_ALL WHERE CARRIER = ?", {carrier})
        .toString()
        .trimmed();
  }
  // The statement number cruiseWork is both the order's kodCause and part of its cause text, so
  // the payout row's CRUISE_WORK can be checked against it.
  payments::PayoutOrder order(int cruiseWork) const {
    payments::PayoutOrder o;
    o.datOrder = today;
    o.corSch = QStringLiteral("6311");
    o.kodDestination = 2;
    o.destination = QStringLiteral("ПП \"Меркурій-Транс\"");
    o.cause = QStringLiteral("Вед. %1 Вод. Шевчук").arg(cruiseWork);
    o.kodCause = cruiseWork;
    return o;
  }

  QString stationPath, reportPath;
  db::Database station{"station"};
  db::Database report{"report"};
  db::Database seed{"seed"};
  CashOrderSettings s;
  // Read once per fixture, so every row a test writes and queries shares one date.
  QDate today = QDate::currentDate();
};

}  // namespace

// start takes the carrier's lock and computes the rest: twice 100000 kopecks less the 150000
// already paid is 50000. Paying exactly that rest writes an order of 500.00 and a payout row,
// lifts the day to 2000.00 and releases the lock.
TEST_F(CashOrderBases, InternationalCarrierHasTwiceTheLimitAndIsPaidItsRest) {
  paidOut(kInter, 1500);
  CarrierPayout p(report, s);
  ASSERT_EQ(p.start(kInter, false, today), Start::Ready);
  EXPECT_EQ(p.remaining(), 50000);
  EXPECT_EQ(lock(kInter), "T");
  const auto o = order(7);
  const auto r = p.pay(50000, 1, 7, &station, &o);
  ASSERT_EQ(r.outcome, Outcome::Paid) << r.error.toStdString();
  EXPECT_EQ(lock(kInter), "F") << "released with the payout";
  EXPECT_DOUBLE_EQ(paid(kInter), 2000);
  // The order and the payout point at each other: the order's DAY_LIMIT holds the payout key and
  // the payout's CASH_ORDER holds the order key. The payout's CRUISE_WORK is the statement passed
  // to pay.
  const auto row = station.first("SELECT * FROM CASH_ORDER WHERE CASH_ORDER = ?", {r.cashOrder});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->toInt("DAY_LIMIT"), r.dayLimit);
  EXPECT_EQ(row->toInt("KOD_CARRIER"), kInter);
  EXPECT_EQ(row->toString("VID").trimmed(), "-");
  EXPECT_DOUBLE_EQ(row->toDouble("SUMMA"), 500);
  const auto payout = seed.first("SELECT * FROM DAY_LIMIT WHERE DAY_LIMIT = ?", {r.dayLimit});
  ASSERT_TRUE(payout);
  EXPECT_EQ(payout->toInt("CASH_ORDER"), r.cashOrder);
  EXPECT_EQ(payout->toInt("CRUISE_WORK"), 7);
  EXPECT_EQ(payout->toInt("STATION"), 1);
  // The day is spent now.
  CarrierPayout next(report, s);
  EXPECT_EQ(next.start(kInter, false, today), Start::Exhausted);
  EXPECT_EQ(lock(kInter), "F");
}

// The rest is 1000.00 less the 600.00 paid, that is 40000 kopecks. Counting 400.00 of dues brings
// it to zero, so start refuses with ExhaustedWithDues and leaves the lock free, and the same
// object can then start again without dues.
TEST_F(CashOrderBases, RefusalsLeaveTheCarrierUnlocked) {
  seed.exec("INSERT INTO DAY_DUES (CARRIER, STATION, SUMMA, DAT_OPER) VALUES (?, 2, ?, ?)",
            {kOne, 400, today});
  paidOut(kOne, 600);
  {
    CarrierPayout p(report, s);
    EXPECT_EQ(p.start(kOne, true, today), Start::ExhaustedWithDues) << "dues equal the rest";
    EXPECT_EQ(lock(kOne), "F");
    EXPECT_EQ(p.start(kOne, false, today), Start::Ready) << "dues not counted";
    EXPECT_EQ(p.remaining(), 40000);
  }
  // The Ready start left the lock taken; ending the payout object without paying releases it.
  EXPECT_EQ(lock(kOne), "F") << "a payout given up releases the lock at its end";
  {
    CarrierPayout p(report, s);
    ASSERT_EQ(p.start(kOne, false, today), Start::Ready);
    // One kopeck over the rest is refused as OverLimit; the lock is released and nothing is
    // recorded.
    const auto r = p.pay(40001, 1, 8, &station, nullptr);
    EXPECT_EQ(r.outcome, Outcome::OverLimit);
    EXPECT_EQ(lock(kOne), "F");
  }
  EXPECT_DOUBLE_EQ(paid(kOne), 600);
  // Held by another desk: refused at once, its lock left as it was.
  seed.exec(
      "UPDATE CARRIER_ALL SET LOCK = 'T', LOCK_AT = CURRENT_TIMESTAMP, LOCK_BY = 'x' "
      "WHERE CARRIER = ?",
      {kOne});
  // A lock set by another holder with a fresh LOCK_AT is honoured: start reports Locked and does
  // not touch it.
  CarrierPayout p(report, s);
  EXPECT_EQ(p.start(kOne, false, today), Start::Locked);
  EXPECT_EQ(lock(kOne), "T");
  // Without a configured limit, start answers NoLimit and the carrier's lock stays free.
  s.sumLimit.reset();
  CarrierPayout none(report, s);
  EXPECT_EQ(none.start(kInter, false, today), Start::NoLimit);
  EXPECT_EQ(lock(kInter), "F");
}

// The rest is read at start and again when paying. start sees the whole 1000.00, then 700.00 is
// recorded behind its back. pay of 500.00 then finds only 300.00, reports that rest as 30000
// kopecks and writes neither an order nor a payout.
TEST_F(CashOrderBases, DayIsReadAgainAtTheWrite) {
  CarrierPayout p(report, s);
  ASSERT_EQ(p.start(kOne, false, today), Start::Ready);
  EXPECT_EQ(p.remaining(), 100000);
  // Paid meanwhile by a way that does not look at the lock.
  paidOut(kOne, 700);
  const auto o = order(9);
  const auto r = p.pay(50000, 1, 9, &station, &o);
  EXPECT_EQ(r.outcome, Outcome::OverLimit);
  EXPECT_EQ(r.remaining, 30000);
  EXPECT_EQ(station.scalar("SELECT COUNT(*) FROM CASH_ORDER").toInt(), 0) << "no order written";
  EXPECT_DOUBLE_EQ(paid(kOne), 700);
  EXPECT_EQ(lock(kOne), "F");
}

// Only LOCK_BY changes, so LOCK stays T. pay notices the lock now has another holder, reports
// LockLost, records nothing and leaves the other desk's lock in place.
TEST_F(CashOrderBases, LockTakenOverAfterItsLeaseIsNotWrittenUnder) {
  CarrierPayout p(report, s);
  ASSERT_EQ(p.start(kOne, false, today), Start::Ready);
  // The lease ran out and another desk took the carrier.
  seed.exec("UPDATE CARRIER_ALL SET LOCK_BY = 'other' WHERE CARRIER = ?", {kOne});
  const auto o = order(10);
  EXPECT_EQ(p.pay(100, 1, 10, &station, &o).outcome, Outcome::LockLost);
  EXPECT_DOUBLE_EQ(paid(kOne), 0);
  EXPECT_EQ(lock(kOne), "T") << "the other desk's lock stays";
}

// addOrder takes the kind, the date, whether to number the order, and the account. Numbering
// follows the last order of the same kind: with none the number is empty, after 125/3 it is 126/3,
// and an incoming order ignores the outgoing ones. An unnumbered order gets nomerNull, the station
// name from the settings, and "-" as VID.
TEST_F(CashOrderBases, NumbersFollowTheLastOrderOfTheKind) {
  CashOrders orders(station, s);
  const int first = orders.addOrder(payments::kOrderOut, today, true, QStringLiteral("6311"));
  EXPECT_EQ(orders.order(first)->nomer, QString()) << "no order before: no number";
  auto o = *orders.order(first);
  o.nomer = QStringLiteral("125/3");
  o.nomerNull = false;
  orders.saveOrder(o);
  const int second = orders.addOrder(payments::kOrderOut, today, true, QString());
  EXPECT_EQ(orders.order(second)->nomer, "126/3");
  const int incoming = orders.addOrder(payments::kOrderIn, today, true, QString());
  EXPECT_EQ(orders.order(incoming)->nomer, QString()) << "the incoming orders count apart";
  const int unnumbered = orders.addOrder(payments::kOrderOut, today, false, QString());
  EXPECT_TRUE(orders.order(unnumbered)->nomerNull);
  EXPECT_EQ(orders.order(unnumbered)->nstation, "Хмельницький");
  EXPECT_EQ(orders.order(unnumbered)->vid, "-");
}

// Two orders are deleted: one written by a payout of 12345 kopecks (123.45), and a plain incoming
// order. The first is deleted with the report database, which removes its payout row as well.
TEST_F(CashOrderBases, DeletingAnOrderDeletesItsPayoutAndIsJournalled) {
  CarrierPayout p(report, s);
  ASSERT_EQ(p.start(kInter, false, today), Start::Ready);
  const auto o = order(11);
  const auto r = p.pay(12345, 1, 11, &station, &o);
  ASSERT_EQ(r.outcome, Outcome::Paid);
  CashOrders orders(station, s);
  const int plain = orders.addOrder(payments::kOrderIn, today, true, QString());
  orders.deleteOrder(*orders.order(r.cashOrder), &report, 3, 2);
  orders.deleteOrder(*orders.order(plain), nullptr, 3, 2);
  EXPECT_EQ(station.scalar("SELECT COUNT(*) FROM CASH_ORDER").toInt(), 0);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM DAY_LIMIT WHERE DAY_LIMIT = ?", {r.dayLimit}).toInt(),
            0);
  // Each deletion leaves a journal row in the station database with the cashier and checkout
  // passed to deleteOrder and, in its text, the amount.
  const auto journal = station.query(
      "SELECT CASHIER, CHECKOUT, INF FROM REPORT_ER WHERE INF STARTING WITH 'Удален кассовый "
      "ордер' "
      "ORDER BY REPORT_ER");
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].toInt("CASHIER"), 3);
  EXPECT_EQ(journal[0].toInt("CHECKOUT"), 2);
  EXPECT_TRUE(journal[0].toString("INF").contains("123.45"))
      << journal[0].toString("INF").toStdString();
  // An order with a payout is not deleted without the report database.
  CarrierPayout q(report, s);
  // An order that came from a payout needs the report database to delete its payout: with nullptr,
  // deleteOrder throws db::Error and the order stays.
  ASSERT_EQ(q.start(kInter, false, today), Start::Ready);
  const auto r2 = q.pay(100, 1, 12, &station, &o);
  ASSERT_EQ(r2.outcome, Outcome::Paid);
  EXPECT_THROW(orders.deleteOrder(*orders.order(r2.cashOrder), nullptr, 3, 2), db::Error);
  EXPECT_EQ(station.scalar("SELECT COUNT(*) FROM CASH_ORDER").toInt(), 1);
}

// The network's orders arrive in CASH_ORDER_REP. The 3010 order is left out of the 6311 totals,
// which come to 15000 kopecks for the one carrier. synchroniseOrder turns the 6311 order into a
// payout of station 2 for statement 9 and 150.00, and writes the payout key back to the order.
// removePayout deletes the payout and clears that link.
TEST_F(CashOrderBases, SynchronisingTiesTheNetworksOrderToAPayoutAndRemovingUntiesIt) {
  seed.exec(
      "INSERT INTO CASH_ORDER_REP (STATION_REP, CASH_ORDER, DAT_ORDER, COR_SCH, SUMMA, "
      "KOD_CARRIER, VID, KOD_CAUSE, NOMER) VALUES (2, 55, ?, '6311', 150, ?, '-', 9, '7')",
      {today, kOne});
  seed.exec(
      "INSERT INTO CASH_ORDER_REP (STATION_REP, CASH_ORDER, DAT_ORDER, COR_SCH, SUMMA, "
      "KOD_CARRIER, VID) VALUES (2, 56, ?, '3010', 99, ?, '-')",
      {today, kOne});
  const auto totals = payments::reportOrderTotals(report, today, QStringLiteral("6311"));
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].carrier, kOne);
  EXPECT_EQ(totals[0].total, 15000);
  const auto orders = payments::reportOrdersOf(report, today, QStringLiteral("6311"), kOne);
  ASSERT_EQ(orders.size(), 1u);
  const int payout = payments::synchroniseOrder(report, orders[0]);
  const auto row = seed.first("SELECT * FROM DAY_LIMIT WHERE DAY_LIMIT = ?", {payout});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->toInt("STATION"), 2);
  EXPECT_EQ(row->toInt("CASH_ORDER"), 55);
  EXPECT_EQ(row->toInt("CRUISE_WORK"), 9);
  EXPECT_DOUBLE_EQ(row->toDouble("SUMMA"), 150);
  EXPECT_EQ(seed.scalar("SELECT DAY_LIMIT FROM CASH_ORDER_REP WHERE CASH_ORDER = 55").toInt(),
            payout);
  EXPECT_EQ(payments::payoutsOf(report, today, kOne).size(), 1u);
  payments::removePayout(report, payout);
  EXPECT_TRUE(payments::payoutsOf(report, today, kOne).empty());
  EXPECT_TRUE(seed.scalar("SELECT DAY_LIMIT FROM CASH_ORDER_REP WHERE CASH_ORDER = 55").isNull());
}

// Each row holds a key, date, kind, station and carrier; carrier 0 is stored as a typed NULL. Each
// field set in the condition narrows the list further. So this station's outgoing orders are keys
// 4 and 1, and the stations other than 1 leave key 3 alone.
TEST_F(CashOrderBases, OldOrdersAreDeletedByTheirCondition) {
  const struct {
    int key;
    const char* date;
    const char* vid;
    int station, carrier;
  } rows[] = {{1, "2026-01-01", "-", 1, kOne},
              {2, "2026-01-01", "+", 1, 0},
              {3, "2026-06-01", "-", 2, kInter},
              {4, "2026-11-01", "-", 1, kOne}};
  for (const auto& r : rows)
    station.exec(
        "INSERT INTO CASH_ORDER (CASH_ORDER, DAT_ORDER, VID, STATION, KOD_CARRIER) "
        "VALUES (?, ?, ?, ?, ?)",
        {r.key, QDate::fromString(r.date, Qt::ISODate), QString(r.vid), r.station,
         r.carrier ? QVariant(r.carrier) : db::nullInt()});
  using P = payments::OrderPurge;
  // Builds a condition from the default by applying one lambda, so each case sets only the fields
  // it names.
  const auto q = [](auto change) {
    P p;
    change(p);
    return p;
  };
  const struct {
    const char* what;
    P purge;
    QList<int> keys;  // newest order date first
  } cases[] = {
      {"before a date", q([](P& p) { p.before = QDate(2026, 3, 1); }), {2, 1}},
      {"a carrier", q([](P& p) { p.carrier = kOne; }), {4, 1}},
      {"incoming", q([](P& p) { p.vid = payments::kOrderIn; }), {2}},
      {"other stations",
       q([](P& p) {
         p.stations = P::Stations::Remote;
         p.station = 1;
       }),
       {3}},
      {"this station's outgoing",
       q([](P& p) {
         p.stations = P::Stations::This;
         p.station = 1;
         p.vid = payments::kOrderOut;
       }),
       {4, 1}},
      {"nothing chosen", P{}, {}},
  };
  // Both lists are sorted descending, so the comparison ignores the order in which purgeList
  // returns rows.
  for (const auto& c : cases) {
    QList<int> keys;
    for (const CashOrder& o : payments::purgeList(station, c.purge)) keys << o.key;
    std::sort(keys.begin(), keys.end(), std::greater<>());
    QList<int> expected = c.keys;
    std::sort(expected.begin(), expected.end(), std::greater<>());
    EXPECT_EQ(keys, expected) << c.what;
  }
  // An empty condition deletes nothing rather than everything; the date condition deletes keys 1
  // and 2 and leaves two rows.
  EXPECT_EQ(payments::purge(station, P{}), 0) << "an empty condition deletes nothing";
  EXPECT_EQ(payments::purge(station, q([](P& p) { p.before = QDate(2026, 3, 1); })), 2);
  EXPECT_EQ(station.scalar("SELECT COUNT(*) FROM CASH_ORDER").toInt(), 2);
}
