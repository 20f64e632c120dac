// The baggage window driven with key events against real embedded demo databases and the
// driver service emulator: places bought for a ticket sold and registered before, the limit
// that counts the places bought earlier, the pricing rules, and the sale made while linked to
// another station (its record there, its copy at home, a closed instance on the home
// station's supplementary document).
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "payments/baggage.h"
#include "payments/ui/fm_sel_bag.h"
#include "tests/payments/payments_desk.h"
#include "tests/ui/ui_test_util.h"

namespace {

using paytest::press;
using paytest::type;

constexpr int kTrip105 = 3;
constexpr int kHomeCode = 6810100;
constexpr int kFarCode = 6810400;

class BaggageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ours = std::make_unique<paytest::Desk>("bagdesk");
    msgs.shown.clear();
  }
  void TearDown() override {
    w.reset();
    ours.reset();
    far.reset();
  }
  void open(int remoteCode = 0) {
    w = std::make_unique<payments::TFmSelBag>(*ours->dm, remoteCode);
    uitest::showActive(w.get());
    msgs.shown.clear();
  }
  // Seat, receipt, date, trip and places typed in the window's order up to the amount.
  void enter(int seat, int checkInf, const QDate& date, const QString& nomer, int places) {
    ASSERT_EQ(QApplication::focusWidget(), w->EdTicket);
    type(QString::number(seat));
    press(Qt::Key_Return);
    type(QString::number(checkInf));
    press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w->DtRet);
    w->DtRet->setDate(date);
    press(Qt::Key_Return);
    type(nomer);
    press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w->EdKol) << shown();
    type(QString::number(places));
    press(Qt::Key_Return);
  }
  std::string shown() const { return msgs.shown.join('|').toStdString(); }

  testsupport::ScriptedMessages msgs;
  std::unique_ptr<paytest::Desk> ours, far;
  std::unique_ptr<payments::TFmSelBag> w;
  const QDate date = QDate::currentDate().addDays(2);
};

}  // namespace

TEST_F(BaggageWindowTest, PlacesForASoldTicketAreRegisteredAndTheLimitCountsThem) {
  const sale::SaleOutcome sold = ours->sell("105", 7, date);
  ASSERT_TRUE(sold.sold());
  const int before = ours->receipts().size();
  open();

  enter(7, sold.checkInf, date, "105", 1);
  EXPECT_FALSE(w->LCruise->text().isEmpty());
  ASSERT_EQ(QApplication::focusWidget(), w->btYes) << shown();
  EXPECT_TRUE(w->LInfSum->isVisible());
  EXPECT_TRUE(w->LInfSum->text().startsWith(QStringLiteral("Сумма к оплате ")));
  press(Qt::Key_Return);

  // Registered: the receipt names the ticket's receipt; the extra holds its number.
  ASSERT_EQ(ours->receipts().size(), before + 1) << shown();
  const fiscal::Document paid = ours->receipts().last();
  EXPECT_EQ(paid.header.value(0),
            QStringLiteral("Билет багажный к чеку ") + QString::number(sold.checkInf));
  ASSERT_TRUE(w->lastSale());
  EXPECT_TRUE(w->lastSale()->registered());
  auto extra = ours->seed.first("SELECT * FROM TICKET_DOP WHERE TICKET = ?", {sold.ticket});
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->toInt("KOD"), 1);
  EXPECT_EQ(extra->toInt("KOL"), 1);
  EXPECT_EQ(extra->toInt("CHECK_INF"), paid.number);
  EXPECT_EQ(base::moneyKopecks(extra->toDouble("SUMMA")), paid.cash);
  EXPECT_EQ(extra->toInt("CASHIER"), 1);
  EXPECT_EQ(extra->toInt("CHECKOUT"), 1);
  EXPECT_GT(extra->toInt("Z_OTCH"), 0);
  EXPECT_TRUE(extra->isNull("RECONCILE"));
  EXPECT_TRUE(ours->logLines().last().contains(QStringLiteral(">К чеку:") +
                                               QString::number(sold.checkInf)));
  EXPECT_TRUE(ours->logLines().last().endsWith(QStringLiteral(">Код:2")));
  EXPECT_EQ(QApplication::focusWidget(), w->EdTicket);

  // Two places with the one bought: more than the limit of 2, counting the earlier place.
  enter(7, sold.checkInf, date, "105", 2);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Не может быть больше 2 мест "))) << shown();
  EXPECT_NE(QApplication::focusWidget(), w->btYes);
  press(Qt::Key_F9);
  // One more fills it; after that nothing is left.
  enter(7, sold.checkInf, date, "105", 1);
  press(Qt::Key_Return);
  ASSERT_EQ(ours->receipts().size(), before + 2) << shown();
  msgs.shown.clear();
  enter(7, sold.checkInf, date, "105", 1);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" По данному месту баг места проданы "))) << shown();
  EXPECT_EQ(ours->receipts().size(), before + 2);
  EXPECT_EQ(
      ours->seed.scalar("SELECT SUM(KOL) FROM TICKET_DOP WHERE TICKET = ?", {sold.ticket}).toInt(),
      2);
}

TEST_F(BaggageWindowTest, RefusalsBeforeAnythingIsPrinted) {
  const sale::SaleOutcome sold = ours->sell("105", 9, date);
  ASSERT_TRUE(sold.sold());
  const int before = ours->receipts().size();
  open();
  // No such trip.
  press(Qt::Key_Return);
  press(Qt::Key_Return);  // neither seat nor receipt
  EXPECT_TRUE(msgs.contains(QStringLiteral("Необходимо указать номер места или номер чека ")));
  ASSERT_EQ(QApplication::focusWidget(), w->EdTicket);
  type("9");
  press(Qt::Key_Return);
  type(QString::number(sold.checkInf));
  press(Qt::Key_Return);
  press(Qt::Key_Return);
  type("999");
  press(Qt::Key_Return);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Данный рейс отсутствует ")));
  EXPECT_EQ(QApplication::focusWidget(), w->EdNomer);
  press(Qt::Key_F9);

  struct Case {
    int seat;
    int checkInf;
    QDate date;
    QString text;
  };
  const Case cases[] = {
      {9, sold.checkInf + 100, date, QStringLiteral(" Данный билет не продавался ")},
      {10, sold.checkInf, date, QStringLiteral(" Данный билет не продавался ")},
      {9, sold.checkInf, date.addDays(20), QStringLiteral(" Ведомость не найдена ")},
  };
  for (const Case& c : cases) {
    msgs.shown.clear();
    enter(c.seat, c.checkInf, c.date, "105", 1);
    EXPECT_TRUE(msgs.contains(c.text)) << c.text.toStdString() << ": " << shown();
    EXPECT_NE(QApplication::focusWidget(), w->btYes);
    press(Qt::Key_F9);
  }
  // A closed instance is refused at home.
  ours->seed.exec("UPDATE CRUISE_WORK SET CLOSED = 'T' WHERE CRUISE = ? AND DAT = ?",
                  {kTrip105, date});
  msgs.shown.clear();
  enter(9, sold.checkInf, date, "105", 1);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Ведомость уже закрыта "))) << shown();
  EXPECT_EQ(ours->receipts().size(), before);
  EXPECT_EQ(ours->seed.scalar("SELECT COUNT(*) FROM TICKET_DOP").toInt(), 0);
}

// The price of the places (rules only): the rate as a percent of the fare or as an amount per
// place, the station's fixed price per place, VAT of a "ВНР" trip, and the limit with the
// ticket's own places and the extras bought before.
TEST_F(BaggageWindowTest, PricesAndLimits) {
  const sale::SaleOutcome sold = ours->sell("105", 11, date);
  ASSERT_TRUE(sold.sold());
  db::Database& db = ours->seed;
  // The base of a percent rate: the discounted fare when there is one, else the fare.
  const auto t = db.first("SELECT PRICE, SUM_DISCOUNT FROM TICKET WHERE TICKET = ?", {sold.ticket});
  ASSERT_TRUE(t);
  const double price =
      t->toDouble("SUM_DISCOUNT") != 0 ? t->toDouble("SUM_DISCOUNT") : t->toDouble("PRICE");
  fiscal::DeskRegister reg(ours->dm->Fp);
  payments::Baggage baggage(*ours->dm, reg, 0);
  QString message;
  auto trip = baggage.findTrip("105", &message);
  ASSERT_TRUE(trip) << message.toStdString();

  struct Case {
    const char* name;
    int own;         // TICKET.BAGGAGE
    int earlier;     // places bought as extras before
    QVariant limit;  // SETTING.KOL_BAGGAGE
    QVariant sumBg;  // SETTING.SUM_BG
    QString vid;     // CRUISE.VID
    int places;
    base::Kopecks sum;  // -1: refused with text
    base::Kopecks vat;
    QString text;
  };
  const base::Kopecks tenth = base::moneyKopecks(base::profitRound(price * 10 / 100));
  const QString vid = trip->kind;
  const Case cases[] = {
      {"own 1, no limit set: one more", 1, 0, QVariant(), 0, vid, 1, tenth, 0, {}},
      {"own 1, no limit set: two refused", 1, 0, QVariant(), 0, vid, 2, -1, 0,
       QStringLiteral(" Не может быть больше 2 мест ")},
      {"own 1 and 1 earlier: sold out", 1, 1, 2, 0, vid, 1, -1, 0,
       QStringLiteral(" По данному месту баг места проданы ")},
      {"earlier places count in the limit", 0, 2, 3, 0, vid, 2, -1, 0,
       QStringLiteral(" Не может быть больше 3 мест ")},
      {"percent of the fare per place", 0, 0, 2, 0, vid, 2, 2 * tenth, 0, {}},
      {"fixed price per place", 0, 0, 2, 15.0, vid, 2, 3000, 0, {}},
      {"VAT of an inner-region trip", 0, 0, 2, 10.0, QStringLiteral("ВНР"), 2, 2000, 40, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db.exec("UPDATE TICKET SET BAGGAGE = ? WHERE TICKET = ?", {c.own, sold.ticket});
    db.exec("DELETE FROM TICKET_DOP");
    if (c.earlier > 0)
      db.exec(
          "INSERT INTO TICKET_DOP (TICKET, KOD, KOL, SUMMA, CHECK_INF, CASHIER, CHECKOUT) "
          "VALUES (?, 1, ?, 1, 5, 1, 1)",
          {sold.ticket, c.earlier});
    ours->dm->QSetting.set("KOL_BAGGAGE", c.limit);
    ours->dm->QSetting.set("SUM_BG", c.sumBg);
    ours->dm->QSetting.set("NDS", 20.0);
    ours->dm->QSetting.set("BAG_PROC", 10.0);
    payments::BaggageTrip t = *trip;
    t.kind = c.vid;
    message.clear();
    const auto offer = baggage.price(
        t, {QStringLiteral("11"), QString::number(sold.checkInf), date, c.places}, &message);
    if (c.sum < 0) {
      EXPECT_FALSE(offer);
      EXPECT_EQ(message, c.text);
      continue;
    }
    ASSERT_TRUE(offer) << message.toStdString();
    EXPECT_EQ(offer->sum, c.sum);
    EXPECT_EQ(offer->vat, c.vat);
    const fiscal::Receipt r = payments::baggageReceipt(*offer, payments::PayKind::Cash, 1);
    EXPECT_EQ(r.cash, c.sum + c.vat);
    EXPECT_EQ(r.items.size(), c.vat > 0 ? 2u : 1u);
  }
}

TEST_F(BaggageWindowTest, LinkedToAnotherStationTheExtraIsTheirsAndTheMoneyOurs) {
  // Two demo stations, each with its own code, each knowing where the other lives.
  far = std::make_unique<paytest::Desk>("bagfar");
  for (db::Database* d : {&ours->seed, &far->seed}) {
    d->exec("UPDATE STATION SET IP = ? WHERE KOD = '6810100'", {ours->path});
    d->exec("UPDATE STATION SET IP = ? WHERE KOD = '6810400'", {far->path});
  }
  ours->seed.exec("UPDATE SETTING SET KOD_REPORT = ?", {kHomeCode});
  far->seed.exec("UPDATE SETTING SET KOD_REPORT = ?", {kFarCode});
  ours->dm->ReportCode = kHomeCode;
  // A ticket the far station sold at its own desk.
  const sale::SaleOutcome sold = far->sell("105", 4, date);
  ASSERT_TRUE(sold.sold());
  const sale::SaleOutcome sold2 = far->sell("105", 5, date);
  ASSERT_TRUE(sold2.sold());

  ASSERT_TRUE(ours->dm->LinkRemoteStation(far->path)) << shown();
  open(kFarCode);
  const int before = ours->receipts().size();
  enter(4, sold.checkInf, date, "105", 1);
  ASSERT_EQ(QApplication::focusWidget(), w->btYes) << shown();
  press(Qt::Key_Return);
  ASSERT_EQ(ours->receipts().size(), before + 1) << shown();
  const int number = ours->receipts().last().number;

  // There: the extra of their ticket, without a cashier or desk, with our code.
  auto there = far->seed.first("SELECT * FROM TICKET_DOP WHERE TICKET = ?", {sold.ticket});
  ASSERT_TRUE(there);
  EXPECT_EQ(there->toInt("CHECK_INF"), number);
  EXPECT_EQ(there->toInt("CASHIER"), 0);
  EXPECT_EQ(there->toInt("CHECKOUT"), 0);
  EXPECT_EQ(there->toInt("STATION"), kHomeCode);
  EXPECT_TRUE(there->isNull("Z_OTCH"));
  // Here: the copy with the money, in our cashier's period.
  auto here = ours->seed.first("SELECT * FROM TICKET_DOP WHERE TICKET_DOP_ST = ?",
                               {there->toInt("TICKET_DOP")});
  ASSERT_TRUE(here);
  EXPECT_EQ(here->toInt("CHECK_INF"), number);
  EXPECT_EQ(here->toInt("STATION"), kFarCode);
  EXPECT_EQ(here->toInt("TICKET_ST"), sold.ticket);
  EXPECT_EQ(here->toInt("CASHIER"), 1);
  EXPECT_EQ(here->toInt("CHECKOUT"), 1);
  EXPECT_GT(here->toInt("Z_OTCH"), 0);
  EXPECT_EQ(here->toInt("CHECK_INF_SEL"), sold.checkInf);
  EXPECT_EQ(here->toInt("CRUISE_WORK_BG"), 0);
  EXPECT_TRUE(here->toString("REMOTE_INF").startsWith(QStringLiteral("4/105/")));

  // Their instance closed: the home station's supplementary baggage document takes it.
  far->seed.exec("UPDATE CRUISE_WORK SET CLOSED = 'T' WHERE CRUISE = ? AND DAT = ?",
                 {kTrip105, date});
  enter(5, sold2.checkInf, date, "105", 1);
  ASSERT_EQ(QApplication::focusWidget(), w->btYes) << shown();
  press(Qt::Key_Return);
  ASSERT_EQ(ours->receipts().size(), before + 2) << shown();
  auto onDoc = ours->seed.first("SELECT * FROM TICKET_DOP WHERE TICKET_ST = ?", {sold2.ticket});
  ASSERT_TRUE(onDoc);
  EXPECT_GT(onDoc->toInt("CRUISE_WORK_BG"), 0);
  EXPECT_EQ(ours->seed
                .scalar("SELECT COUNT(*) FROM CRUISE_WORK_BG WHERE CRUISE_WORK_BG = ?",
                        {onDoc->toInt("CRUISE_WORK_BG")})
                .toInt(),
            1);
  w.reset();
  ours->dm->UnlinkRemoteStation();
}

// What the register says decides the extra: a receipt it refused leaves nothing; one that
// went out unanswered, with the number unreadable after it, is kept, marked and journalled.
TEST_F(BaggageWindowTest, ARefusedReceiptLeavesNothingAndAnUnansweredOneIsKeptMarked) {
  struct Case {
    const char* name;
    std::vector<fiscal::ServiceEmulator::Fault> faults;
    bool kept;
  };
  const Case cases[] = {
      {"refused", {{.path = "/freceipt", .keepDocNumber = true}}, false},
      // Readings: before recording, before the receipt, after it (fails).
      {"unanswered",
       {{.path = "/freceipt", .dropAfterPrint = true},
        {.path = "/cyclestate", .skip = 2, .count = 1, .status = 503}},
       true},
  };
  int seat = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sale::SaleOutcome sold = ours->sell("105", ++seat, date);
    ASSERT_TRUE(sold.sold());
    open();
    const int journal = ours->seed.scalar("SELECT COUNT(*) FROM REPORT_ER").toInt();
    for (const auto& f : c.faults) ours->emulator->addFault(f);
    enter(seat, sold.checkInf, date, "105", 1);
    ASSERT_EQ(QApplication::focusWidget(), w->btYes) << shown();
    press(Qt::Key_Return);
    ours->emulator->clearFaults();
    EXPECT_TRUE(msgs.contains(QStringLiteral(" Ошибка при печати "))) << shown();
    const auto extra = ours->seed.first("SELECT * FROM TICKET_DOP WHERE TICKET = ?", {sold.ticket});
    EXPECT_GT(ours->seed.scalar("SELECT COUNT(*) FROM REPORT_ER").toInt(), journal);
    if (!c.kept) {
      EXPECT_FALSE(extra);
      continue;
    }
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->toInt("CHECK_INF"), 0);
    EXPECT_EQ(extra->toString("RECONCILE").trimmed(), QStringLiteral("T"));
  }
}
