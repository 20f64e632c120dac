// Baggage tickets, cash moves and corrections from a desk that connects as the desk role
// (ST_DESK) to a station database on the test Firebird server: what the desk may write it
// writes (the extra through its procedure, the cash move's row, its confirmation or removal,
// the correction's rows), and a record that holds a receipt number it may not delete.
#include <gtest/gtest.h>

#include "money/zperiod.h"
#include "payments/baggage.h"
#include "payments/cash_moves.h"
#include "tests/payments/payments_desk.h"

TEST(PaymentsDeskRole, BaggageCashMovesAndCorrectionsWithTheDesksRights) {
  ST_REQUIRE_TEST_SERVER();
  testsupport::ScriptedMessages msgs;
  paytest::Desk desk("roledesk", paytest::Driver::Service, paytest::Base::Server);
  db::Database& db = desk.dm->DbStation;
  ASSERT_EQ(db.scalar("SELECT CURRENT_ROLE FROM RDB$DATABASE").toString().trimmed(),
            QStringLiteral("ST_DESK"));
  const QDate date = QDate::currentDate().addDays(2);
  const sale::SaleOutcome sold = desk.sell("105", 12, date);
  ASSERT_TRUE(sold.sold()) << msgs.shown.join('|').toStdString();

  fiscal::DeskRegister reg(desk.dm->Fp);
  payments::Baggage baggage(*desk.dm, reg, 0);
  QString message;
  const auto trip = baggage.findTrip("105", &message);
  ASSERT_TRUE(trip) << message.toStdString();
  const payments::BaggageQuery q{QStringLiteral("12"), QString::number(sold.checkInf), date, 1};
  // Refused by the register: the desk removes its own pending extra.
  desk.emulator->addFault({.path = "/freceipt", .status = 500});
  auto offer = baggage.price(*trip, q, &message);
  ASSERT_TRUE(offer) << message.toStdString();
  EXPECT_FALSE(baggage.sell(*offer, payments::PayKind::Cash, 0).registered());
  desk.emulator->clearFaults();
  EXPECT_EQ(desk.seed.scalar("SELECT COUNT(*) FROM TICKET_DOP").toInt(), 0);
  // Registered: confirmed, and then the desk may not delete it.
  offer = baggage.price(*trip, q, &message);
  ASSERT_TRUE(offer) << message.toStdString();
  const payments::BaggageSale bag = baggage.sell(*offer, payments::PayKind::Cash, 0);
  ASSERT_TRUE(bag.registered()) << msgs.shown.join('|').toStdString();
  EXPECT_THROW(db.exec("DELETE FROM TICKET_DOP WHERE TICKET_DOP = ?", {bag.extra}), db::Error);
  EXPECT_EQ(desk.seed.scalar("SELECT COUNT(*) FROM TICKET_DOP WHERE CHECK_INF > 0").toInt(), 1);

  payments::CashMoves moves(*desk.dm, reg);
  EXPECT_TRUE(moves.move(payments::CashMoveKind::In, 50000).ok())
      << msgs.shown.join('|').toStdString();
  desk.emulator->addFault({.path = "/soutput", .status = 500});
  EXPECT_EQ(moves.move(payments::CashMoveKind::OutForCollection, 1000).outcome,
            payments::CashMoveOutcome::Refused);
  desk.emulator->clearFaults();
  EXPECT_TRUE(moves.move(payments::CashMoveKind::OutForCollection, 20000).ok());
  EXPECT_EQ(desk.seed.scalar("SELECT COUNT(*) FROM IN_MONEY WHERE CHECK_INF = 1").toInt(), 2);
  EXPECT_EQ(desk.seed.scalar("SELECT COUNT(*) FROM IN_MONEY").toInt(), 2);

  payments::Correction c;
  c.cashier = 1;
  c.refund = false;
  c.amounts[payments::Fare] = 1500;
  c.amounts[payments::Services] = 700;
  ASSERT_TRUE(moves.correct(c, &message).registered()) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(desk.seed.scalar("SELECT COUNT(*) FROM COR_TICKET WHERE CHECK_INF > 0").toInt(), 1);
  EXPECT_EQ(desk.seed.scalar("SELECT COUNT(*) FROM RECT WHERE CHECK_INF > 0").toInt(), 1);

  EXPECT_EQ(base::moneyKopecks(money::ZPeriodCash(db, 1, 1)), desk.model->cashKopecks());
}
