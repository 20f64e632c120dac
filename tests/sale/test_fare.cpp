// Fare of one ticket: the category table, baggage, tax, and the one pricing rule shared by
// the trip list, the timetable and the sale.
#include <gtest/gtest.h>

#include "sale/fare.h"
#include "tests/support/printers.h"
#include "tests/support/scripted_messages.h"
#include "tests/trips/trip_fixture.h"

using namespace sale;
using tripsfix::Network;
using tripsfix::TripPlan;

namespace {

// A fixed today keeps the date comparisons steady. A sale dated today is charged no commission,
// and a sale for a later day is charged one.
const QDate today(2026, 3, 10);

// A list price of 110 on a ПРГ trip. With the 10 % station fee from rates(), the fee is taken back
// out of it: 110 / 1.10 = 100, the fare the category table expects for Full.
FareInput input(int category, const QDate& date = today, const QString& bg = {}) {
  FareInput in;
  in.rprice = 110;
  in.tripKind = "ПРГ";
  in.date = date;
  in.today = today;
  in.category = category;
  in.baggageText = bg;
  return in;
}

// The fee and commission are percentages of the fare. Baggage is 10 % of the fare per piece unless
// baggageFix makes it an amount per piece.
FareRates rates() {
  FareRates r;
  r.stTake = 10;
  r.komission = 5;
  r.baggage = 10;
  return r;
}

}  // namespace

// Full always carries the 10 % fee, while the reduced categories pay it only with yesStTake, and
// then on the discounted fare (Reduced75: 7.5). The commission stays 5 % of the undiscounted 100
// for every category, but a reduced or free ticket pays it only with yesKomission.
TEST(Fare, CategoryTable) {
  struct Case {
    int category;
    bool yesStTake, yesKomission;
    double fare, stTake, komission, discount;
  };
  // Sold for tomorrow, so a commission of 5 % is due.
  const Case cases[] = {
      {Full, false, false, 100, 10, 5, 0},      {Full, true, true, 100, 10, 5, 0},
      {Reduced50, false, false, 50, 0, 0, 100}, {Reduced50, true, true, 50, 5, 5, 100},
      {FreeTravel, true, true, 0, 0, 5, 100},   {FreeTravel, true, false, 0, 0, 0, 100},
      {Reduced75, false, true, 75, 0, 5, 100},  {Reduced75, true, false, 75, 7.5, 0, 100},
  };
  for (const Case& c : cases) {
    FareSettings s;
    s.yesStTake = c.yesStTake;
    s.yesKomission = c.yesKomission;
    // Every case is priced for tomorrow so that the commission column is exercised.
    const FareOutcome r = ComputeFare(input(c.category, today.addDays(1)), rates(), s);
    SCOPED_TRACE(DiscountCategoryText(c.category).toStdString());
    ASSERT_TRUE(r.ok);
    EXPECT_DOUBLE_EQ(r.fare.fare, c.fare);
    EXPECT_DOUBLE_EQ(r.fare.stTake, c.stTake);
    EXPECT_DOUBLE_EQ(r.fare.komission, c.komission);
    EXPECT_DOUBLE_EQ(r.fare.discount, c.discount);
    EXPECT_DOUBLE_EQ(r.fare.total(), c.fare + c.stTake + c.komission);
  }
  // Today no commission is due.
  EXPECT_DOUBLE_EQ(ComputeFare(input(Full), rates(), {}).fare.komission, 0);
  // Without the flag only the first two categories are offered; with it all four are.
  EXPECT_EQ(DiscountCategoryItems(false), (QStringList{"Полный", "Льготный - 50%"}));
  EXPECT_EQ(DiscountCategoryItems(true).size(), 4);
}

// With two pieces at 10 % of the pre-discount fare of 100, baggage is 20, and it is the same for a
// 50 % ticket.
TEST(Fare, BaggageAndItsLimit) {
  FareSettings s;
  FareOutcome r = ComputeFare(input(Full, today, "2"), rates(), s);
  EXPECT_DOUBLE_EQ(r.fare.priceBag, 20);  // 10 % of the fare per piece
  r = ComputeFare(input(Reduced50, today, "2"), rates(), s);
  EXPECT_DOUBLE_EQ(r.fare.priceBag, 20);  // of the fare before the discount
  FareRates fix = rates();
  fix.baggage = 7.5;
  fix.baggageFix = true;
  // A fixed rate of 7.5 per piece gives 15 for two pieces.
  EXPECT_DOUBLE_EQ(ComputeFare(input(Full, today, "2"), fix, s).fare.priceBag, 15);
  s.sumBg = 12;
  // A non-zero sumBg replaces the trip's rate: 12 × 2 = 24.
  EXPECT_DOUBLE_EQ(ComputeFare(input(Full, today, "2"), fix, s).fare.priceBag, 24);
  s.sumBg = 0;  // zero is no fixed price
  // Blank baggage text counts as no pieces.
  EXPECT_DOUBLE_EQ(ComputeFare(input(Full, today, " "), rates(), s).fare.priceBag, 0);

  // Without kolBaggage the limit is 2 pieces, and the refusal text names that limit.
  r = ComputeFare(input(Full, today, "3"), rates(), s);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.refusal, " Максимально мест 2");
  s.kolBaggage = 3;
  EXPECT_TRUE(ComputeFare(input(Full, today, "3"), rates(), s).ok);
  // A piece count this large is refused even with the limit raised to 3.
  EXPECT_FALSE(ComputeFare(input(Full, today, "99999999999999"), rates(), s).ok);
}

// Only a ВНР trip gets tax number 1 and an amount of tax; the ПРГ trip gets number 3 and zero. The
// tax is charged on the extra fee share (dopStTake) of the fare and on the bagProc share of the
// baggage.
TEST(Fare, TaxOnlyOnTripsThatCarryIt) {
  FareSettings s;
  s.nds = 20;
  s.dopStTake = 10;
  s.bagProc = 50;
  FareInput in = input(Full, today, "2");
  FareOutcome r = ComputeFare(in, rates(), s);
  EXPECT_EQ(r.fare.taxNumber, 3);
  EXPECT_DOUBLE_EQ(r.fare.nds, 0);
  EXPECT_EQ(r.fare.ndsText, "0.00");
  in.tripKind = "ВНР";
  r = ComputeFare(in, rates(), s);
  EXPECT_EQ(r.fare.taxNumber, 1);
  EXPECT_DOUBLE_EQ(r.fare.nds, 2);     // 20 % of 10 % of 100.00
  EXPECT_DOUBLE_EQ(r.fare.ndsBag, 2);  // 20 % of 50 % of 20.00
  EXPECT_EQ(r.fare.ndsText, "2.00");
  // 100 fare + 10 fee + 20 baggage + 2 + 2 tax; no commission is due on today's date.
  EXPECT_DOUBLE_EQ(r.fare.total(), 100 + 10 + 20 + 2 + 2);
  // Spaces around the trip kind are ignored.
  EXPECT_EQ(TaxNumber(" ВНР "), 1);
}

// With no fee the list price is the fare, so half of 20.25 is 10.125, which rounds up to 10.13.
TEST(Fare, HalfOfAnOddFareRoundsTheTieUp) {
  FareRates r;  // no station fee: the fare is the price
  FareInput in = input(Reduced50);
  in.rprice = 20.25;
  EXPECT_DOUBLE_EQ(ComputeFare(in, r, {}).fare.fare, 10.13);
  // TripListPrice adds the commission amount (5) only when the sale date is after today: 110 stays
  // 110, and tomorrow gives 115.
  EXPECT_EQ(TripListPrice(110, 5, today, today), 110);
  EXPECT_EQ(TripListPrice(110, 5, today.addDays(1), today), 115);
}

namespace {

// Here -> B -> C with per-kilometre fares, a fixed fare here -> C, and rates in the trip's
// own dated rows.
struct Priced : ::testing::Test {
  Network net;
  int b = 0, c = 0, trip = 0;
  void SetUp() override {
    b = net.station("B");
    c = net.station("C");
    TripPlan t;
    t.markBus = net.markBus("Bus", 40, 2);
    // The distances from here are 0, 60 and 90 km; they drive the per-kilometre price.
    t.stops = {{net.here, QTime(7, 0), 0}, {b, QTime(8, 0), 60}, {c, QTime(9, 0), 90}};
    trip = net.trip(t);
    // Two per-kilometre tariffs. The latest row not after the asked date applies: 0.55 now, 0.60
    // from the later row on.
    net.db().exec("INSERT INTO CRUISE_TARIF_LEN (CRUISE, DAT, TARIF) VALUES (?, ?, 0.55)",
                  {trip, QDate(2020, 1, 1)});
    net.db().exec("INSERT INTO CRUISE_TARIF_LEN (CRUISE, DAT, TARIF) VALUES (?, ?, 0.60)",
                  {trip, QDate(2026, 4, 1)});
    // A fixed fare here to C replaces the kilometre price for that pair: 90 × 0.55 would give only
    // 49.50.
    net.fare(trip, net.here, c, 123.45);
    // The trip's own rates for the year are an 8 % fee, a 3 % commission and 2.5 per baggage
    // piece. BAGGAGE_FIX 'T' makes that 2.5 an amount, not a percentage.
    net.db().exec(
        "INSERT INTO CRUISE_PROC (CRUISE, DAT_BEGIN, DAT_END, ST_TAKE, KOMISSION, BAGGAGE, "
        "BAGGAGE_FIX) VALUES (?, ?, ?, 8, 3, 2.5, 'T')",
        {trip, QDate(2026, 1, 1), QDate(2026, 12, 31)});
  }
  // Returns the single row for that destination and departure. When none is found it returns an
  // empty Row and records a failure.
  db::Row tripRow(int dest, const QDate& date) {
    auto row = net.db().first("SELECT * FROM RET_CRUISE_ST(?, ?, ?)", {dest, date, net.here});
    EXPECT_TRUE(row.has_value());
    return row ? *row : db::Row();
  }
};

}  // namespace

TEST_F(Priced, ListTimetableAndSaleUseTheSameRates) {
  // Here -> B: 60 km at 0.55 = 33.00, 8 % fee: 35.64; here -> C: the fixed 123.45 + 8 %.
  const db::Row toB = tripRow(b, today);
  // 60 km × 0.55 = 33.00, plus 8 % = 35.64. RKOMIS 0.99 is 3 % of 33.00.
  EXPECT_DOUBLE_EQ(toB.toDouble("RPRICE"), 35.64);
  EXPECT_DOUBLE_EQ(toB.toDouble("RKOMIS"), 0.99);
  EXPECT_DOUBLE_EQ(toB.toDouble("RDISTANCE"), 60);
  const db::Row toC = tripRow(c, today);
  // 123.45 × 1.08 = 133.326, which rounds to 133.33. TicketFare and the CRUISE_TIME timetable must
  // give the same amount.
  EXPECT_DOUBLE_EQ(toC.toDouble("RPRICE"), 133.33);
  EXPECT_DOUBLE_EQ(trips::TicketFare(net.db(), trip, net.here, c, today), 133.33);
  double timetable = 0;
  for (const db::Row& stop :
       net.db().query("SELECT * FROM CRUISE_TIME(?, ?, ?) ORDER BY RORD", {trip, today, net.here}))
    if (stop.toInt("RST") == c) timetable = stop.toDouble("RTARIF");
  EXPECT_DOUBLE_EQ(timetable, 133.33);

  // The sale takes the fee back out of that price and charges the commission for tomorrow.
  const FareSettings s = FareSettings::read(net.db());
  FareInput in;
  in.trip = trip;
  in.departure = net.here;
  in.date = today.addDays(1);
  in.today = today;
  in.rprice = toC.toDouble("RPRICE");
  in.baggageText = "1";
  FareRecord f;
  ASSERT_TRUE(CalcFare(net.db(), in, s, f));
  // The fee is taken back out of 133.33 to reach the fixed 123.45. The fee is 8 % of it, 9.876
  // rounded to 9.88, and the commission is 3 %, 3.7035 rounded to 3.70.
  EXPECT_DOUBLE_EQ(f.fare, 123.45);
  EXPECT_DOUBLE_EQ(f.stTake, 9.88);
  EXPECT_DOUBLE_EQ(f.komission, 3.70);
  EXPECT_DOUBLE_EQ(f.priceBag, 2.5);  // an amount per piece in the trip's rates
  // The sale's total without baggage matches the list price plus tomorrow's commission, so the
  // list and the sale cannot drift apart.
  EXPECT_DOUBLE_EQ(f.fare + f.stTake + f.komission,
                   TripListPrice(toC.toDouble("RPRICE"), toC.toDouble("RKOMIS"), in.date, today));
  EXPECT_DOUBLE_EQ(*FareTotal(net.db(), in, s), 123.45 + 9.88 + 3.70 + 2.5);

  // From April the newer fare per kilometre applies.
  EXPECT_DOUBLE_EQ(tripRow(b, QDate(2026, 4, 2)).toDouble("RPRICE"), 38.88);
  // Without the trip's rates the settings' 10 % fee and 5 % commission apply.
  EXPECT_DOUBLE_EQ(tripRow(b, QDate(2027, 1, 5)).toDouble("RPRICE"), 39.6);
  // TAKE_PROC gives the settings-level rates for a trip kind at a station.
  auto rate = net.db().first("SELECT * FROM TAKE_PROC('ПРГ', ?)", {net.here});
  EXPECT_DOUBLE_EQ(rate->toDouble("RST_TAKE"), 10);
  EXPECT_DOUBLE_EQ(rate->toDouble("RKOMISSION"), 5);
}

// Five pieces against the bus limit of 2 make CalcFare return false. It leaves the record
// untouched (fare stays 1) and shows the limit to the cashier once, and FareTotal gives no value.
TEST_F(Priced, TooMuchBaggageIsRefusedWithTheLimit) {
  testsupport::ScriptedMessages cashier;
  FareInput in;
  in.trip = trip;
  in.departure = net.here;
  in.date = in.today = today;
  in.rprice = 100;
  in.baggageText = "5";
  FareRecord f;
  f.fare = 1;
  EXPECT_FALSE(CalcFare(net.db(), in, FareSettings::read(net.db()), f));
  EXPECT_DOUBLE_EQ(f.fare, 1);
  EXPECT_EQ(cashier.shown, QStringList{" Максимально мест 2"});
  EXPECT_FALSE(FareTotal(net.db(), in, FareSettings::read(net.db())).has_value());
}

TEST_F(Priced, TripListOnlyShowsRunningTripsWithTheirSeats) {
  // An instance with 40 seats, given 2 extra seats just below.
  const int cw = net.instance(trip, today, 40);
  net.db().exec("UPDATE CRUISE_WORK SET DOP_SEAT = 2 WHERE CRUISE_WORK = ?", {cw});
  net.ticket(cw, {.seat = 1, .from = net.here, .to = b});
  net.ticket(cw, {.seat = 2, .from = b, .to = c});
  net.ticket(cw, {.seat = 2, .from = net.here, .to = b});
  net.ticket(cw, {.seat = -99, .from = net.here, .to = c});
  net.ticket(cw, {.seat = -505, .from = net.here, .to = c, .prevTicket = 4, .prevTicketKod = 1});
  const db::Row toB = tripRow(b, today);
  // Seats 1 and 2 are both taken on the leg here to B, leaving 38 of 40. One of the 2 extra seats
  // is left, and 4 of the 5 rows are counted as sold tickets.
  EXPECT_EQ(toB.toInt("RFREE_SEAT"), 38);
  EXPECT_EQ(toB.toInt("RFREEDOP_SEAT"), 1);
  EXPECT_EQ(toB.toInt("RSEAT"), 40);
  EXPECT_EQ(toB.toInt("VDEP"), 1);
  EXPECT_EQ(toB.toInt("V_STATION"), 2);
  EXPECT_EQ(toB.toInt("V_LAST"), c);
  EXPECT_EQ(toB.toTime("RTIME_DEPT"), QTime(7, 0));
  EXPECT_EQ(toB.toTime("RTIME_ARR"), QTime(7, 55));
  EXPECT_EQ(toB.toString("RNSTAY"), "B");
  EXPECT_EQ(toB.toInt("RSEL_TICKET"), 4);
  // From B on only the seat sold B -> C is taken.
  auto fromB = net.db().first("SELECT * FROM RET_CRUISE_ST(?, ?, ?)", {c, today, b});
  // From B only the seat sold B to C occupies the leg.
  EXPECT_EQ(fromB->toInt("RFREE_SEAT"), 39);

  // A cancelled trip is listed only while its instance exists, or when all trips are asked for.
  net.db().exec("UPDATE CRUISE SET VID_PERIOD = NULL WHERE CRUISE = ?", {trip});
  EXPECT_EQ(net.db().query("SELECT * FROM RET_CRUISE_ST(?, ?, ?)", {b, today, net.here}).size(),
            1u);
  EXPECT_TRUE(net.db()
                  .query("SELECT * FROM RET_CRUISE_ST(?, ?, ?)", {b, today.addDays(1), net.here})
                  .empty());
  EXPECT_EQ(
      net.db().query("SELECT * FROM RET_CRUISE_ST(?, ?, ?)", {-b, today.addDays(1), 0}).size(), 1u);
  // Not to a station the trip passes before the departure.
  EXPECT_TRUE(net.db().query("SELECT * FROM RET_CRUISE_ST(?, ?, ?)", {net.here, today, b}).empty());
  // Station 0: every trip with its last stop.
  auto group = net.db().first("SELECT * FROM RET_CRUISE_ST(0, ?, ?)", {today, net.here});
  EXPECT_EQ(group->toInt("RST"), c);
}

TEST_F(Priced, CarrierShareAndBaggageRate) {
  const int cw = net.instance(trip, today, 40);
  // Inserts a ticket row. The text before '|' in extra adds columns and the text after it adds
  // their values, so each row varies only in return or booking fields.
  auto sale = [&](double price, double bag, QDate sold, const QString& extra) {
    const int id = static_cast<int>(net.db().generator("TICKET"));
    net.db().exec(
        "INSERT INTO TICKET (TICKET, CRUISE_WORK, SEAT, PRICE, PRICE_BAG, CUR_DAT, CHECK_INF, "
        "FROM_ST, TO_ST" +
            extra.section('|', 0, 0) + ") VALUES (?, ?, 1, ?, ?, ?, 7, ?, ?" +
            extra.section('|', 1, 1) + ")",
        {id, cw, price, bag, sold, net.here, c});
    return id;
  };
  const int t1 = sale(100, 20, QDate(2026, 3, 1), "|");
  net.db().exec("INSERT INTO TICKET_DOP (TICKET, KOD, SUMMA) VALUES (?, 1, 10)", {t1});
  net.db().exec("INSERT INTO TICKET_DOP (TICKET, KOD, SUMMA) VALUES (?, 2, 1000)", {t1});
  sale(50, 0, QDate(2015, 8, 1), "|");
  sale(70, 0, QDate(2026, 3, 1), ", RET_TICKET, RET_TICKET_STATUS|, 5, 1");
  sale(80, 0, QDate(2026, 3, 1), ", RET_TICKET|, 6");
  sale(90, 0, QDate(2026, 3, 1), ", PREV_TICKET_KOD|, 3");
  CarrierShareSettings s = CarrierShareSettings::read(net.db());
  // The rows vary in sale date, return fields and booking code. Each expected share is 90 % of the
  // amounts counted under that valKod.
  EXPECT_DOUBLE_EQ(CarrierShare(net.db(), cw, s), 0.9 * (130 + 50 + 70));
  s.valKod = 2;
  EXPECT_DOUBLE_EQ(CarrierShare(net.db(), cw, s), 0.9 * (130 + 100 + 70));

  // The baggage rate is read through the ticket's trip rates: 2.5, fixed. An unknown ticket gives
  // no value.
  const auto rate = trips::BaggageRateOf(net.db(), t1);
  ASSERT_TRUE(rate.has_value());
  EXPECT_DOUBLE_EQ(rate->rate, 2.5);
  EXPECT_TRUE(rate->fix);
  EXPECT_FALSE(trips::BaggageRateOf(net.db(), 424242).has_value());
  EXPECT_DOUBLE_EQ(trips::BagProc(net.db()), 0);
  EXPECT_EQ(trips::CalcTarifOf(net.db(), trip, today), 0);
  // Today precedes the later tariff row, so the older 0.55 applies.
  EXPECT_DOUBLE_EQ(trips::TariffPerLength(net.db(), trip, today), 0.55);
}
