// A sale racing the dispatcher's close of the statement, on two connections to the test
// Firebird server as the desk's role: the close takes the instance's lock that every sale
// takes first, so the sale lands before the close (and is on the printed statement) or is
// refused with INSTANCE_CLOSED, never after the statement was printed.
#include <gtest/gtest.h>

#include <thread>

#include "dispatch/day_trips.h"
#include "tests/dispatch/day_desk.h"

using namespace daytest;

namespace {

// A sale as the desk makes it: the seat gate, then the ticket, in one unit of work. A lock
// conflict with a transaction that has just committed is met by running the gate again, as the
// sale does.
void sell(db::Database& db, int cw, int seat, int receipt) {
  db::Database::Transaction t(db);
  for (int attempt = 1;; ++attempt) {
    try {
      db.exec("EXECUTE PROCEDURE TAKE_SEAT(?, ?, ?, ?, NULL)", {cw, seat, kHome, kChernivtsi});
      break;
    } catch (const db::Error& e) {
      if (attempt >= 3 || e.kind() != db::ErrorKind::LockConflict) throw;
    }
  }
  db.exec(
      "INSERT INTO TICKET (CRUISE_WORK, SEAT, PRICE, FROM_ST, TO_ST, CHECK_INF, CHECKOUT) "
      "VALUES (?, ?, 100, ?, ?, ?, 2)",
      {cw, seat, kHome, kChernivtsi, receipt});
  t.commit();
}

QString refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const db::Error& e) {
    return e.exceptionName();
  }
  return {};
}

}  // namespace

TEST(DayTripsServer, SaleRacingTheCloseLandsBeforeItOrIsRefused) {
  ST_REQUIRE_TEST_SERVER();
  testsupport::ScriptedMessages messages;
  DayDesk desk(true);
  dispatch::DayTrips rules(*desk.dm);
  const QDate today = QDate::currentDate();
  const int cw = rules.EnsureInstance(kTrip105, today).key;
  desk.ready(cw);
  db::Database other{"other desk"};
  other.open(desk.path, testsupport::testServer()->deskCredentials);

  std::vector<dispatch::StatementPrint> printed;
  dispatch::CloseQuestions q;
  q.printStatement = [&](const dispatch::StatementPrint& p) { printed.push_back(p); };
  q.success = [] { return false; };  // back on sale afterwards, for the next round
  auto seats = [&] {
    std::vector<int> out;
    for (const auto& t : printed.back().tickets) out.push_back(t.seat);
    return out;
  };

  // 1. The sale is past the gate (holding the instance's lock) when the close starts: the
  // close waits for it, and the sale is on the statement.
  {
    db::Database::Transaction t(other);
    other.exec("EXECUTE PROCEDURE TAKE_SEAT(?, 5, ?, ?, NULL)", {cw, kHome, kChernivtsi});
    other.exec(
        "INSERT INTO TICKET (CRUISE_WORK, SEAT, PRICE, FROM_ST, TO_ST, CHECK_INF, "
        "CHECKOUT) VALUES (?, 5, 100, ?, ?, 701, 2)",
        {cw, kHome, kChernivtsi});
    dispatch::CloseResult result = dispatch::CloseResult::Refused;
    std::thread closer([&] { result = rules.Close(kTrip105, QStringLiteral("105"), today, q); });
    t.commit();
    closer.join();
    EXPECT_EQ(result, dispatch::CloseResult::Reopened);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(seats(), std::vector<int>{5});
  }

  // 2. The close has committed: the next sale is refused at the gate.
  {
    db::Database::Transaction t(desk.seed);
    desk.seed.exec("EXECUTE PROCEDURE CLOSE_CRUISE_WORK(?, ?)", {cw, QTime(13, 15)});
    t.commit();
    EXPECT_EQ(refusal([&] { sell(other, cw, 6, 702); }), QStringLiteral("INSTANCE_CLOSED"));
  }

  // 3. The close holds the lock (another dispatcher, not yet committed) while a sale comes:
  // the sale waits and is then refused.
  {
    desk.seed.exec("UPDATE CRUISE_WORK SET CLOSED = 'F' WHERE CRUISE_WORK = ?", {cw});
    db::Database dispatcher{"dispatcher"};
    dispatcher.open(desk.path, testsupport::testServer()->deskCredentials);
    db::Database::Transaction t(dispatcher);
    dispatcher.exec("EXECUTE PROCEDURE CLOSE_CRUISE_WORK(?, ?)", {cw, QTime(13, 16)});
    QString refused;
    std::thread sale([&] { refused = refusal([&] { sell(other, cw, 7, 703); }); });
    t.commit();
    sale.join();
    EXPECT_EQ(refused, QStringLiteral("INSTANCE_CLOSED"));
  }

  // Only the sale that passed the gate before any close holds a ticket.
  EXPECT_EQ(desk.seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ?", {cw}).toInt(), 1);

  // The desk's role may journal the departure and block (its grants are what the dispatcher's
  // work needs, no more).
  desk.seed.exec("UPDATE CRUISE_WORK SET CLOSED = 'F' WHERE CRUISE_WORK = ?", {cw});
  q.success = [] { return true; };
  EXPECT_EQ(rules.Close(kTrip105, QStringLiteral("105"), today, q),
            dispatch::CloseResult::Departed);
  EXPECT_EQ(desk.journal(cw), QStringList{QStringLiteral(" Рейс отправлен ")});
  dispatch::Statement s = *rules.Load(cw);
  EXPECT_TRUE(rules.ReturnToSale(s, rules.Roll(cw), QStringLiteral("105")));
  EXPECT_TRUE(rules.ToggleBlock(kTrip105, today, [] { return true; }));
  EXPECT_EQ(desk.journal(cw), (QStringList{QStringLiteral(" Рейс отправлен "),
                                           QStringLiteral(" Возврат ведомости в продажу "),
                                           QStringLiteral("Заблокировано ")}));
}
