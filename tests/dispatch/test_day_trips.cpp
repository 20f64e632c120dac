// The dispatcher's rules on a real embedded demo database: the disruption codes as stored and
// as the return rules read them, blocking, the journal's seat changes, transit acceptance,
// closing at departure with its refusals, the return to sale and the cash order's choice.
#include <gtest/gtest.h>

#include "desk/rights.h"
#include "dispatch/day_trips.h"
#include "returns/decision.h"
#include "tests/dispatch/day_desk.h"

using namespace daytest;
using dispatch::DayTrips;

namespace {

// Each test gets a fresh demo database, a logged-in data module and its own rules object. Members
// are built in declaration order, so `desk` must come before `rules`, which binds to `*desk.dm`.
// `messages` collects in `shown` the texts the code under test puts up.
class DayTripsTest : public ::testing::Test {
 protected:
  testsupport::ScriptedMessages messages;
  DayDesk desk;
  DayTrips rules{*desk.dm};
  QDate today = QDate::currentDate();
  // Returns the CRUISE_WORK key of today's trip-105 statement. Calling it creates the statement if
  // there is none, so a test that needs "no statement yet" must ask before calling it.
  int instance() { return rules.EnsureInstance(kTrip105, today).key; }
};

}  // namespace

TEST_F(DayTripsTest, DisruptionCodesKeepTheirLatinAndCyrillicLetters) {
  const auto& reasons = dispatch::DisruptionReasons();
  ASSERT_EQ(reasons.size(), 9u);
  struct Case {
    size_t line;
    QChar letter;
  } cases[] = {{0, QChar(u'C')}, {5, QChar(u'C')}, {6, QChar(0x0421)}, {8, QChar(0x0421)}};
  for (const Case& c : cases) {
    EXPECT_EQ(reasons[c.line].code.size(), 2);
    EXPECT_EQ(reasons[c.line].code[0], c.letter) << c.line;
    EXPECT_EQ(reasons[c.line].code[1], QChar(u'1' + int(c.line)));
    // Every line shown begins with the Cyrillic letter, whatever is stored.
    EXPECT_EQ(reasons[c.line].line[0], QChar(0x0421));
  }
  // Stored as chosen: the database keeps the letter.
  const int cw = instance();
  // The same statement is disrupted twice. Each pass reloads it so that `s` matches the stored
  // row, and the second Disrupt still succeeds and overwrites STATUS_REASON.
  for (size_t line : {size_t(0), size_t(6)}) {
    dispatch::Statement s = *rules.Load(cw);
    ASSERT_TRUE(rules.Disrupt(s, reasons[line].code));
    EXPECT_EQ(desk.column(cw, "STATUS_REASON").toString(), reasons[line].code);
    EXPECT_EQ(desk.column(cw, "STATUS").toString(), QStringLiteral("РС"));
    EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("T"));
  }
  // The journal keeps the letters too: "C1" is Latin, "С7" is Cyrillic.
  EXPECT_EQ(desk.journal(cw), (QStringList{QStringLiteral("Рейс сорван Статус C1"),
                                           QStringLiteral("Рейс сорван Статус С7")}));
}

// A ticket of a disrupted trip is handed back whole: the return rules read the statement's
// status through the ticket search and give everything back, where the same ticket of a
// blocked, closed statement keeps its deductions.
TEST_F(DayTripsTest, DisruptedTripTicketsAreReturnedWithoutDeduction) {
  // Receipt 901 is sold on seat 4 for 100.00. The row is then dated three hours back with ITOGO
  // 120, ST_TAKE 10 and KOMISSION 10.
  const int cw = instance();
  desk.sell(cw, 4, 100.0, 0, 901);
  desk.seed.exec(
      "UPDATE TICKET SET DAT = ?, ITOGO = 120, ST_TAKE = 10, KOMISSION = 10 "
      "WHERE CHECK_INF = 901",
      {QDateTime::currentDateTime().addSecs(-3 * 3600)});
  // Builds the return decision from the row FOR_RET_TICKET yields for receipt 901 at desk 1 on
  // trip "105". Between the two calls only the statement's status and CLOSED differ, so any change
  // in the result comes from those two.
  auto decide = [&] {
    const auto r = desk.seed.first("SELECT * FROM FOR_RET_TICKET(?, ?, ?, ?, ?)",
                                   {901, 1, today, QStringLiteral("105"), 0});
    EXPECT_TRUE(r);
    returns::DecisionInput in;
    // These amounts in kopecks mirror the ticket row: 10000 for the 100.00 price and 12000 for the
    // 120 ITOGO.
    in.money = {10000, 1000, 1000, 0, 0, 0, 12000};
    in.soldAt = QDateTime::currentDateTime().addSecs(-3 * 3600);
    in.trip.closed = r->toString("RCLOSED");
    in.trip.fromStation = r->toInt("RFROM_ST");
    in.trip.date = r->toDate("RDAT_OUT");
    // The departure is one minute ago, so the trip counts as already gone.
    in.trip.departure = QTime::currentTime().addSecs(-60);
    in.trip.status = r->toString("RSTATUS");
    in.trip.seat = r->toInt("RSEAT");
    in.trip.busSeats = r->toInt("RMAX_SEAT");
    in.trip.firstAllotted = r->toInt("RIN_SEAT");
    in.trip.lastAllotted = r->toInt("ROUT_SEAT");
    in.typedDate = today;
    in.now = QDateTime::currentDateTime();
    in.homeStation = kHome;
    in.registerCash = 1000000;
    return returns::decideReturn(in);
  };
  // A blocked, closed statement is not a disruption, so the usual deductions apply.
  desk.seed.exec("UPDATE CRUISE_WORK SET STATUS = 'БЛ', CLOSED = 'T' WHERE CRUISE_WORK = ?", {cw});
  const returns::Decision blocked = decide();
  EXPECT_FALSE(blocked.record.disrupted);
  EXPECT_NE(blocked.regime, returns::Regime::NoDeduction);

  dispatch::Statement s = *rules.Load(cw);
  ASSERT_TRUE(rules.Disrupt(s, QStringLiteral("C2")));
  // After C2 is stored, FOR_RET_TICKET reports the disruption and the refund is the full 12000
  // kopecks.
  const returns::Decision d = decide();
  EXPECT_TRUE(d.record.disrupted);
  EXPECT_EQ(d.regime, returns::Regime::NoDeduction);
  EXPECT_EQ(d.refund, 12000);
}

// Each row gives the status and CLOSED before, the answer to the question, and the status, message
// and journal line expected after. Rows with status РС or РО change nothing, even when the answer
// is yes. A no answer on an open statement also changes nothing.
TEST_F(DayTripsTest, BlockingFollowsStatusAndClosedAndIsJournalled) {
  struct Case {
    const char* status;  // before
    const char* closed;  // before; nullptr: NULL
    bool answer;
    const char* after;
    const char* shown;    // nullptr: nothing
    const char* journal;  // nullptr: nothing
  } cases[] = {
      {nullptr, "F", true, "БЛ", " Заблокировано ", "Заблокировано "},
      {"БЛ", "F", true, nullptr, " Разблокировано ", "Разблокировано "},
      // Never opened for sale: blocked it stays.
      {"БЛ", nullptr, true, "БЛ", " Заблокировано ", "Заблокировано "},
      {nullptr, "F", false, nullptr, nullptr, nullptr},
      {"РС", "T", true, "РС", nullptr, nullptr},
      {"РО", "T", true, "РО", nullptr, nullptr},
  };
  const int cw = instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status ? c.status : "NULL") + "/" + (c.closed ? c.closed : "NULL"));
    // The journal is emptied each pass so `journal()` returns only this case's line. `journal()`
    // also checks that every row was written by the dispatcher.
    desk.seed.exec("DELETE FROM CRUISE_WORK_BOOK");
    // `db::nullString()` writes SQL NULL, which is how the unblocked and never-opened states are
    // stored.
    desk.seed.exec("UPDATE CRUISE_WORK SET STATUS = ?, CLOSED = ? WHERE CRUISE_WORK = ?",
                   {c.status ? QVariant(QString::fromUtf8(c.status)) : db::nullString(),
                    c.closed ? QVariant(QString::fromUtf8(c.closed)) : db::nullString(), cw});
    messages.shown.clear();
    bool asked = false;
    rules.ToggleBlock(kTrip105, today, [&] {
      asked = true;
      return c.answer;
    });
    const QVariant after = desk.column(cw, "STATUS");
    if (c.after)
      EXPECT_EQ(after.toString(), QString::fromUtf8(c.after));
    else
      EXPECT_TRUE(after.isNull()) << after.toString().toStdString();
    EXPECT_EQ(messages.shown, c.shown ? QStringList{QString::fromUtf8(c.shown)} : QStringList{});
    EXPECT_EQ(desk.journal(cw),
              c.journal ? QStringList{QString::fromUtf8(c.journal)} : QStringList{});
  }
}

// Cashier 1 lacks the dispatcher's right. Each of the seven calls below is refused and shows the
// no-right message once, giving a count of 7. The statement is left unchanged and nothing is
// journalled.
TEST_F(DayTripsTest, AChangeNeedsTheDispatchersRight) {
  const int cw = instance();
  desk.ready(cw);
  desk.dm->CurCashier = kCashierOnly;
  EXPECT_FALSE(rules.ToggleBlock(kTrip105, today, [] { return true; }));
  dispatch::Statement s = *rules.Load(cw);
  EXPECT_FALSE(rules.Disrupt(s, QStringLiteral("C1")));
  EXPECT_FALSE(rules.Reopen(kTrip105, today));
  EXPECT_FALSE(rules.OpenJournal(kTrip105, today));
  EXPECT_FALSE(rules.WriteJournal(s));
  EXPECT_FALSE(rules.AcceptTransit(s, 31, 5));
  EXPECT_EQ(rules.Close(kTrip105, QStringLiteral("105"), today, {}),
            dispatch::CloseResult::Refused);
  EXPECT_TRUE(desk.column(cw, "STATUS").isNull());
  EXPECT_EQ(messages.shown.count(desk::noRightMessage()), 7);
  desk.dm->CurCashier = kDispatcher;
  EXPECT_TRUE(desk.journal(cw).isEmpty());
}

// Fewer seats never drop a passenger: the two above the new count get held seats below it;
// more seats only write the journal.
TEST_F(DayTripsTest, SeatCountLoweredRelocatesPassengersRaisedOnlyJournals) {
  // The bus is set to 50 seats with passengers on 3, 45 and 48, so lowering it to 40 strands two
  // of them.
  const int cw = instance();
  desk.seed.exec("UPDATE CRUISE_WORK SET SEAT = 50 WHERE CRUISE_WORK = ?", {cw});
  desk.sell(cw, 3, 100);
  const int t45 = desk.sell(cw, 45, 100);
  const int t48 = desk.sell(cw, 48, 100);
  dispatch::Statement s = *rules.Load(cw);
  // `s.seat` carries the new count and the second argument the old one. SeatsChanged returns the
  // count now in force.
  s.seat = 40;
  EXPECT_EQ(rules.SeatsChanged(s, 50), 40);
  EXPECT_EQ(desk.journal(cw), QStringList{QStringLiteral("Изменение к-во мест с 50 на 40")});
  // The tickets stay; each passenger above 40 holds a seat within the bus.
  for (int t : {t45, t48})
    EXPECT_EQ(desk.seed.scalar("SELECT COUNT(*) FROM TICKET WHERE TICKET = ?", {t}).toInt(), 1);
  // Each relocated passenger appears as a held (BLK 'T') row. DOP_SEAT is the former seat and SEAT
  // is a free seat from 1 to 40 that avoids the occupied seat 3.
  const auto holds = desk.seed.query(
      "SELECT SEAT, DOP_SEAT FROM TICKET WHERE CRUISE_WORK = ? AND BLK = 'T' ORDER BY DOP_SEAT",
      {cw});
  ASSERT_EQ(holds.size(), 2u);
  EXPECT_EQ(holds[0].toInt("DOP_SEAT"), 45);
  EXPECT_EQ(holds[1].toInt("DOP_SEAT"), 48);
  for (const auto& h : holds) {
    EXPECT_GE(h.toInt("SEAT"), 1);
    EXPECT_LE(h.toInt("SEAT"), 40);
    EXPECT_NE(h.toInt("SEAT"), 3);
  }

  // Raising the count from 40 to 45 adds one journal line but creates no new holds; the two
  // existing holds remain.
  s.seat = 45;
  EXPECT_EQ(rules.SeatsChanged(s, 40), 45);
  EXPECT_EQ(desk.journal(cw).size(), 2);
  EXPECT_EQ(desk.journal(cw).last(), QStringLiteral("Изменение к-во мест с 40 на 45"));
  EXPECT_EQ(
      desk.seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND BLK = 'T'", {cw})
          .toInt(),
      2);
  // Unchanged: nothing written.
  EXPECT_EQ(rules.SeatsChanged(s, 45), 45);
  EXPECT_EQ(desk.journal(cw).size(), 2);
}

// Accepting transit adds to the stored count, so 12 + 5 gives 17. It also fills the empty CARRIER
// with trip 105's carrier, 2.
TEST_F(DayTripsTest, TransitAcceptedAddsSeatsAndTheTripsCarrier) {
  const int cw = instance();
  desk.seed.exec("UPDATE CRUISE_WORK SET SEAT = 12, CARRIER = NULL WHERE CRUISE_WORK = ?", {cw});
  dispatch::Statement s = *rules.Load(cw);
  ASSERT_TRUE(rules.AcceptTransit(s, 12, 5));
  EXPECT_EQ(desk.column(cw, "SEAT").toInt(), 17);
  EXPECT_EQ(desk.column(cw, "CARRIER").toInt(), 2);
}

// Choosing model 3 on a disrupted statement stores that model and its 49 seats, and reopens the
// statement. The text passed in is journalled as the "from" name and model 3's name as the "to"
// name, followed by the seat change from model 2's 31 seats.
TEST_F(DayTripsTest, ModelReplacedReopensAndJournalsTheNames) {
  const int cw = instance();
  dispatch::Statement s = *rules.Load(cw);
  ASSERT_TRUE(rules.Disrupt(s, QStringLiteral("C4")));
  rules.ModelChosen(s, 3, QStringLiteral("Еталон А081"));
  EXPECT_EQ(desk.column(cw, "MARK_BUS").toInt(), 3);
  EXPECT_EQ(desk.column(cw, "SEAT").toInt(), 49);
  EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("F"));
  EXPECT_TRUE(desk.column(cw, "STATUS").isNull());
  EXPECT_TRUE(desk.column(cw, "STATUS_REASON").isNull());
  // The Latin c after "машины"; the new bus's seats journalled too.
  EXPECT_EQ(desk.journal(cw),
            (QStringList{QStringLiteral("Рейс сорван Статус C4"),
                         QStringLiteral("Замена марки машины c Еталон А081 на Setra S415"),
                         QStringLiteral("Изменение к-во мест с 31 на 49")}));
}

// Each case first restores a closable statement, then breaks one thing. Close must refuse, leave
// CLOSED 'F' and TIME_DEP_FACT NULL, and print nothing. Missing data goes to the message line
// through `q.note`; the other refusals appear as message boxes.
TEST_F(DayTripsTest, ClosingRefusesAndChangesNothing) {
  const int cw = instance();
  struct Case {
    const char* setup;
    const char* expected;
    bool note;  // the message line rather than a message box
  } cases[] = {
      {"UPDATE CRUISE_WORK SET BUL = '  ' WHERE CRUISE_WORK = ?", "НЕТ ВСЕХ ДАННЫХ ДЛЯ ЗАКРЫТИЯ ",
       true},
      {"UPDATE CRUISE_WORK SET CARRIER = 0 WHERE CRUISE_WORK = ?", "НЕТ ВСЕХ ДАННЫХ ДЛЯ ЗАКРЫТИЯ ",
       true},
      {"UPDATE CHECKOUT SET CRUISE_WORK = ? WHERE CHECKOUT = 2", " КТО_ТО ДЕРЖИТ ВЕДОМОСТЬ. Каса 2",
       false},
      {"UPDATE CRUISE_WORK SET STATUS = 'РО' WHERE CRUISE_WORK = ?", " Ведомость уже закрыта ",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    // Calling `ready` again puts back the BUL or CARRIER that an earlier case blanked.
    desk.ready(cw);
    desk.seed.exec("UPDATE CRUISE_WORK SET STATUS = NULL, CLOSED = 'F' WHERE CRUISE_WORK = ?",
                   {cw});
    // Clears every desk's hold, so only the case's own setup can make desk 2 hold the statement.
    desk.seed.exec("UPDATE CHECKOUT SET CRUISE_WORK = 0");
    desk.seed.exec(QString::fromUtf8(c.setup), {cw});
    messages.shown.clear();
    QStringList noted;
    dispatch::CloseQuestions q;
    q.note = [&](const QString& t) { noted << t; };
    bool printed = false;
    q.printStatement = [&](const dispatch::StatementPrint&) { printed = true; };
    EXPECT_EQ(rules.Close(kTrip105, QStringLiteral("105"), today, q),
              dispatch::CloseResult::Refused);
    EXPECT_EQ(c.note ? noted : messages.shown, QStringList{QString::fromUtf8(c.expected)});
    EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("F"));
    EXPECT_TRUE(desk.column(cw, "TIME_DEP_FACT").isNull());
    EXPECT_FALSE(printed);
  }
  EXPECT_TRUE(desk.journal(cw).isEmpty());
}

// Closes twice. The first close, declining the baggage statement, only stops sales. The second,
// printing it, marks the statement departed.
TEST_F(DayTripsTest, ClosingAtDepartureWithAndWithoutTheBaggageStatement) {
  const int cw = instance();
  desk.ready(cw);
  desk.sell(cw, 2, 150.0, 20.0);
  desk.sell(cw, 7, 150.0);
  const int bg = desk.seed
                     .scalar(
                         "INSERT INTO CRUISE_WORK_BG (STATION, CRUISE_WORK, NOMER, DAT) "
                         "VALUES (1, ?, '105', ?) RETURNING CRUISE_WORK_BG",
                         {cw, today})
                     .toInt();
  std::vector<dispatch::StatementPrint> printed;
  int baggagePrinted = 0;
  bool printBaggage = false;
  dispatch::CloseQuestions q;
  q.printStatement = [&](const dispatch::StatementPrint& p) { printed.push_back(p); };
  q.printBaggage = [&] { return printBaggage; };
  q.printBaggageStatement = [&](const dispatch::BaggagePrint&) { ++baggagePrinted; };
  q.success = [] { return true; };

  // "No" to the baggage statement: closed for sale with the departure time, status unchanged.
  EXPECT_EQ(rules.Close(kTrip105, QStringLiteral("105"), today, q),
            dispatch::CloseResult::ClosedForSale);
  EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("T"));
  EXPECT_TRUE(desk.column(cw, "STATUS").isNull());
  EXPECT_FALSE(desk.column(cw, "TIME_DEP_FACT").isNull());
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].tickets.size(), 2u);
  // The two tickets total (150.00 + 20.00) + 150.00 = 320.00, which is 32000 kopecks.
  EXPECT_EQ(printed[0].total, 32000);
  EXPECT_EQ(printed[0].dispatcher, QStringLiteral("Мельник Тарас Богданович"));
  EXPECT_EQ(baggagePrinted, 0);

  // Again, printing it: departed, the baggage statement closed, the departure journalled.
  printBaggage = true;
  EXPECT_EQ(rules.Close(kTrip105, QStringLiteral("105"), today, q),
            dispatch::CloseResult::Departed);
  EXPECT_EQ(desk.column(cw, "STATUS").toString(), QStringLiteral("РО"));
  EXPECT_EQ(baggagePrinted, 1);
  EXPECT_FALSE(
      desk.seed.scalar("SELECT DAT_CLOSE FROM CRUISE_WORK_BG WHERE CRUISE_WORK_BG = ?", {bg})
          .isNull());
  // Only the departure is journalled; the first close wrote nothing.
  EXPECT_EQ(desk.journal(cw), QStringList{QStringLiteral(" Рейс отправлен ")});

  // A sale after the close is refused at the seat gate.
  try {
    // Once departed, the seat-taking procedure raises INSTANCE_CLOSED, so no sale can slip onto
    // the statement.
    desk.seed.exec("EXECUTE PROCEDURE TAKE_SEAT(?, 9, 1, 8, NULL)", {cw});
    ADD_FAILURE() << "a seat was taken on a departed statement";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.exceptionName(), QStringLiteral("INSTANCE_CLOSED"));
  }

  // Back on sale with the statement code; the baggage statement opens again.
  dispatch::Statement s = *rules.Load(cw);
  messages.shown.clear();
  // A wrong statement code is refused with a message. `Roll(cw)` gives the accepted code.
  EXPECT_FALSE(rules.ReturnToSale(s, QStringLiteral("1"), QStringLiteral("105")));
  EXPECT_EQ(messages.shown, QStringList{QStringLiteral(" Не верно указан код ведомости ")});
  EXPECT_TRUE(rules.ReturnToSale(s, rules.Roll(cw), QStringLiteral("105")));
  EXPECT_TRUE(desk.column(cw, "STATUS").isNull());
  // Returning to sale clears the status, reopens CLOSED and clears the baggage statement's
  // DAT_CLOSE.
  EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("F"));
  EXPECT_TRUE(
      desk.seed.scalar("SELECT DAT_CLOSE FROM CRUISE_WORK_BG WHERE CRUISE_WORK_BG = ?", {bg})
          .isNull());
  EXPECT_EQ(desk.journal(cw).last(), QStringLiteral(" Возврат ведомости в продажу "));
}

// Choose is called before `instance()`, because `instance()` would create the statement and there
// would then be something to choose.
TEST_F(DayTripsTest, ChosenStatementCarriesNinetyPercentOfItsTicketsInKopecks) {
  // No statement yet: nothing chosen.
  const dispatch::ChosenStatement none = rules.Choose(kTrip105, today);
  EXPECT_EQ(none.key, 0);
  EXPECT_TRUE(none.text.isEmpty());
  EXPECT_EQ(none.kopecks, 0);

  // Only live sales count toward the sum. The returned 500.00 ticket and the standing booking (the
  // PREV_TICKET row) are excluded.
  const int cw = instance();
  desk.ready(cw);
  desk.sell(cw, 1, 100.0, 12.5);
  desk.sell(cw, 2, 33.30);
  const int returned = desk.sell(cw, 3, 500.0);
  desk.seed.exec("UPDATE TICKET SET RET_TICKET = 1 WHERE TICKET = ?", {returned});
  // A standing booking is not the carrier's money.
  desk.seed.exec(
      "INSERT INTO TICKET (CRUISE_WORK, SEAT, PRICE, PREV_TICKET, PREV_TICKET_KOD, "
      "CHECK_INF) VALUES (?, 5, 70, 5, 1, 0)",
      {cw});
  const dispatch::ChosenStatement c = rules.Choose(kTrip105, today);
  EXPECT_EQ(c.key, cw);
  // The key is padded to six digits. For example, key 3 gives "Вед. 000003 Водитель Іваненко
  // Петро".
  EXPECT_EQ(c.text, QStringLiteral("Вед. ") + QString::number(cw).rightJustified(6, '0') +
                        QStringLiteral(" Водитель Іваненко Петро"));
  // (100.00 + 12.50 + 33.30) x 0.9
  EXPECT_EQ(c.kopecks, 13122);
  EXPECT_EQ(c.carrier, 2);
}
