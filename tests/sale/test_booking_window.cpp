// The buy-out of a booking and the sale of a group of seats in the sale window, driven with key
// events on the offscreen platform: two desks on one demo station database on the test
// Firebird server (each its own connection as the desk user, its own register emulator over
// HTTP), so that what one desk holds or sells is what the other meets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <memory>
#include <thread>

#include "base/money.h"
#include "desk/dmst.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "sale/fare.h"
#include "sale/sale_flow.h"
#include "sale/ticket_issue.h"
#include "sale/ui/fm_inf_bron.h"
#include "sale/ui/fm_mcashier.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tests/ui/ui_test_util.h"
#include "trips/instances.h"
#include "ui/formbase.h"

namespace {

constexpr int kZhytomyr = 5;  // the demo's destination of trip 401
constexpr int kCode = 555;    // a booking code
constexpr int kKind = 5;      // seats booked from the trip definition
// Trip 401 runs an 18-seat bus.
const QDate kDate = QDate::currentDate().addDays(1);

// One desk: its data module on the server database, its register emulator, its window. Both
// desks of a test are desk 1 of the station, each with its own cashier and register period.
struct ServerDesk {
  ServerDesk(const QString& location, const testsupport::TestServer& server, db::Database& seed,
             int cashier) {
    model = std::make_shared<fiscal::RegisterModel>();
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    EXPECT_NE(emulator->start(0), 0);
    static int n = 0;
    workDir = testsupport::tempDir() + "/bookingdesk" + QString::number(n++);
    QDir().mkpath(workDir);
    write("station.ini", (location + "\r\n1\r\n").toUtf8());
    write("station.fp", "COM: 4\r\n");
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = server.deskCredentials;
    EXPECT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 20000;
    EXPECT_TRUE(dm->Fp.ConnectRegister());
    dm->CurCashier = cashier;
    dm->CashierNomer = QString::number(100 + cashier);
    dm->CashierName = QStringLiteral("Касир ") + QString::number(cashier);
    seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(?, ?)", {cashier, 1});
    w = std::make_unique<sale::TFmMCashier>(*dm, 0);
  }
  ~ServerDesk() { w.reset(); }
  void write(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  int receipts() const {
    int n = 0;
    for (const auto& d : model->journal())
      if (d.kind == fiscal::DocKind::Receipt) ++n;
    return n;
  }

  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  QString workDir;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<sale::TFmMCashier> w;
};

class BookingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    path = testsupport::serverDatabase(db::DbKind::Station, true);
    seed.open(path, server.credentials);
    const int trip = seed.scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = '401'").toInt();
    ASSERT_GT(trip, 0);
    cw = trips::FindOrCreateCruise_Work(seed, trip, kDate, trips::TripSettings::read(seed));
    ASSERT_GT(cw, 0);
    a = std::make_unique<ServerDesk>(path, server, seed, 1);
    b = std::make_unique<ServerDesk>(path, server, seed, 2);
    msgs.shown.clear();
  }
  void TearDown() override {
    a.reset();
    b.reset();
  }

  // The desk's window in front, as the cashier at that desk sees it.
  void at(ServerDesk& d) {
    if (!d.w->isVisible()) d.w->show();
    d.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.w.get()));
    desk = &d;
  }
  sale::TFmMCashier& w() { return *desk->w; }
  QWidget* current() { return w().form().current(); }
  std::string shown() const { return msgs.shown.join('|').toStdString(); }
  void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), mods);
  }
  void enter() { press(Qt::Key_Return); }
  // Typed character by character, Cyrillic letters too.
  void typeText(const QString& text) {
    for (QChar c : text)
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                          Qt::NoModifier);
  }

  // Destination Житомир, tomorrow, the trip list with the cursor on trip 401.
  void tripListOn401() {
    w().form().focus(w().EdFStation);
    press(Qt::Key_Escape);
    typeText(QStringLiteral("Жит"));
    enter();
    ASSERT_EQ(current(), w().DBGStation) << shown();
    enter();
    ASSERT_EQ(current(), w().DtSelTicket) << shown();
    press(Qt::Key_Up);
    enter();
    enter();
    ASSERT_EQ(current(), w().DBGRet_Cruise_St) << shown();
    auto* g = w().DBGRet_Cruise_St;
    auto nomer = [g] { return g->model()->index(g->currentIndex().row(), 0).data().toString(); };
    for (int i = 0; i < g->model()->rowCount() && nomer() != QStringLiteral("401"); ++i)
      press(Qt::Key_Down);
    ASSERT_EQ(nomer(), "401");
  }
  // F5 on the trip and the code typed: the booked seat is in the seat field.
  void startBuyOut(int code) {
    tripListOn401();
    press(Qt::Key_F5);
    ASSERT_EQ(current(), w().EdKod_Prev) << shown();
    EXPECT_TRUE(w().sbPrev->isVisible());
    EXPECT_TRUE(w().DBGRet_Cruise_St->isVisible());
    typeText(QString::number(code));
    enter();
  }
  // Seat as it stands, no baggage: the amount due, the focus on BtYes.
  void toConfirmation() {
    ASSERT_EQ(current(), w().EdPlace) << shown();
    enter();
    ASSERT_EQ(current(), w().EdBg) << shown();
    enter();
    ASSERT_EQ(current(), w().BtYes) << shown();
  }
  // Trip 401 chosen with Enter; the seat field gets `seat`.
  void chooseTripAndSeat(int seat) {
    tripListOn401();
    enter();
    ASSERT_EQ(current(), w().cbDiscount) << shown();
    enter();
    ASSERT_EQ(current(), w().EdPlace) << shown();
    w().EdPlace->setText(QString::number(seat));
  }
  int booking(int seat, int code = kCode) {
    return seed
        .first("EXECUTE PROCEDURE INS_TICKET_PREV (?, ?, ?, ?, ?, ?)",
               {cw, seat, code, kKind, kZhytomyr, 17})
        ->toInt("RTICKET");
  }
  db::Row row(int ticket) {
    seed.commit();
    auto r = seed.first("SELECT * FROM TICKET WHERE TICKET = ?", {ticket});
    return r ? *r : db::Row();
  }
  int placeholders() {
    seed.commit();
    return seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND BAGGAGE = -1", {cw})
        .toInt();
  }
  db::Row sold(int seat) {
    seed.commit();
    auto r = seed.first(
        "SELECT * FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = ? AND CHECK_INF > 0 AND "
        "((PREV_TICKET_KOD = 0) OR (PREV_TICKET_KOD IS NULL))",
        {cw, seat});
    return r ? *r : db::Row();
  }

  testsupport::ScriptedMessages msgs;
  testsupport::TestServer server;
  QString path;
  db::Database seed{"booking-seed"};
  int cw = 0;
  std::unique_ptr<ServerDesk> a, b;
  ServerDesk* desk = nullptr;
};

}  // namespace

TEST_F(BookingWindowTest, BuyOutKeepsTheRowAndTheOtherDeskIsRefusedTheSameBooking) {
  const int first = booking(7);
  const int second = booking(8);
  seed.commit();

  // Both desks find the code; the first booked seat is proposed to each.
  at(*b);
  startBuyOut(kCode);
  ASSERT_EQ(b->w->EdPlace->text(), "7") << shown();
  toConfirmation();
  at(*a);
  startBuyOut(kCode);
  ASSERT_EQ(a->w->EdPlace->text(), "7") << shown();
  toConfirmation();

  // Desk A buys seat 7 out, its register answering late; desk B confirms the same booking
  // while A's receipt is printing (B's request as its window builds it): refused, nothing
  // printed there.
  sale::SaleFlow::Fields fb;
  fb.seatText = b->w->EdPlace->text();
  fb.amountText = b->w->EdPrice->text();
  fb.bookingCode = b->w->EdKod_Prev->text();
  fb.category = sale::Full;
  const sale::SaleRequest other = b->w->flow().BuildRequest(fb, QDate::currentDate());
  fiscal::ServiceEmulator::Fault slow;
  slow.path = "/freceipt";
  slow.delayMs = 6000;
  a->emulator->addFault(slow);
  sale::SaleOutcome refused;
  bool heldByA = false;
  std::thread deskB([&] {
    db::Database probe("booking-probe");
    probe.open(path, server.credentials);
    for (int i = 0; i < 2000 && !heldByA; ++i) {
      heldByA =
          probe.scalar("SELECT BLK FROM TICKET WHERE TICKET = ?", {first}).toString().trimmed() ==
          QStringLiteral("B");
      probe.commit();
      if (!heldByA) QThread::msleep(5);
    }
    if (heldByA) refused = b->w->issue().ConfirmSale(other);
  });
  enter();
  deskB.join();
  EXPECT_TRUE(heldByA);
  EXPECT_TRUE(refused.bookingGone) << refused.message.toStdString();
  EXPECT_FALSE(refused.sold());
  EXPECT_EQ(refused.message, QStringLiteral(" Бронь уже выкуплена или выкупается другой кассой "));
  EXPECT_EQ(b->receipts(), 0);

  // The booking row is A's ticket, under its own key.
  db::Row t = row(first);
  EXPECT_EQ(t.toInt("SEAT"), 7);
  EXPECT_EQ(t.toInt("PREV_TICKET"), 0);
  EXPECT_EQ(t.toInt("PREV_TICKET_KOD"), 0);
  EXPECT_EQ(t.toString("BUYOUT_PREV"), QStringLiteral("5/555"));
  EXPECT_EQ(t.toInt("CHECK_INF"), a->model->lastDocNumber()) << shown();
  EXPECT_GT(t.toInt("CHECK_INF"), 0);
  EXPECT_EQ(t.toInt("CASHIER"), 1);
  EXPECT_EQ(t.toInt("TO_ST"), kZhytomyr);
  EXPECT_GT(t.toDouble("ITOGO"), 0);
  EXPECT_TRUE(t.value("BLK").isNull());
  EXPECT_EQ(
      seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = 7", {cw}).toInt(),
      1);
  ASSERT_EQ(a->receipts(), 1);
  EXPECT_EQ(a->model->journal().last().cash, qRound64(t.toDouble("ITOGO") * 100));
  // The next seat of the same booking comes up.
  EXPECT_EQ(a->w->EdPlace->text(), "8");
  EXPECT_EQ(a->w->form().current(), a->w->EdPlace);

  // Desk B's window, confirming once more after A's sale: the seat is no booking any more.
  at(*b);
  ASSERT_EQ(current(), w().BtYes);
  msgs.shown.clear();
  enter();
  EXPECT_TRUE(msgs.contains(QStringLiteral("Данное место не забронировано "))) << shown();
  EXPECT_EQ(b->receipts(), 0);
  EXPECT_EQ(row(first).toInt("CASHIER"), 1);
  EXPECT_EQ(row(first).toInt("CHECK_INF"), t.toInt("CHECK_INF"));
  EXPECT_EQ(w().EdPlace->text(), "7");

  // A receipt the register does not register gives seat 8 back as the booking it was.
  at(*a);
  toConfirmation();
  fiscal::ServiceEmulator::Fault f;
  f.path = "/freceipt";
  f.keepDocNumber = true;
  a->emulator->addFault(f);
  msgs.shown.clear();
  enter();
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Ошибка при печати чека "))) << shown();
  db::Row back = row(second);
  EXPECT_EQ(back.toInt("SEAT"), 8);
  EXPECT_EQ(back.toInt("PREV_TICKET"), kKind);
  EXPECT_EQ(back.toInt("PREV_TICKET_KOD"), kCode);
  EXPECT_EQ(back.toString("BLK").trimmed(), "F");
  EXPECT_EQ(back.toInt("CHECK_INF"), 0);
  EXPECT_TRUE(back.value("BUYOUT_PREV").isNull());
  EXPECT_EQ(a->w->EdPlace->text(), "8");
  EXPECT_FALSE(a->w->EdKod_Prev->text().isEmpty());

  // Tried again it is bought out; no booked seat of the code is left: the window starts again.
  ASSERT_EQ(a->w->form().current(), a->w->EdPlace);
  toConfirmation();
  enter();
  EXPECT_EQ(row(second).toInt("PREV_TICKET_KOD"), 0) << shown();
  EXPECT_EQ(row(second).toInt("CHECK_INF"), a->model->lastDocNumber());
  EXPECT_EQ(current(), w().DtSelTicket) << shown();
  EXPECT_TRUE(w().EdKod_Prev->isHidden());
}

TEST_F(BookingWindowTest, BuyOutRefusals) {
  booking(9, 777);
  seed.exec("UPDATE TICKET SET BLK = 'T' WHERE CRUISE_WORK = ? AND SEAT = 9", {cw});
  seed.commit();
  at(*a);
  // A code typed with a leading 0 loses it; a booking held by a workstation is not found.
  tripListOn401();
  press(Qt::Key_F5);
  ASSERT_EQ(current(), w().EdKod_Prev);
  typeText("0777");
  EXPECT_EQ(w().EdKod_Prev->text(), "777");
  enter();
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Отсутствует информация о брони "))) << shown();
  EXPECT_EQ(current(), w().DtSelTicket);
  // A blank code.
  tripListOn401();
  press(Qt::Key_F5);
  enter();
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Не указан код брони "))) << shown();
  EXPECT_EQ(a->receipts(), 0);
}

TEST_F(BookingWindowTest, BookingInformationListsTheBookingsOfTheTrip) {
  booking(4);
  booking(5, 556);
  seed.commit();
  at(*a);
  tripListOn401();
  QString caption, nomer, firstSeat;
  int rows = -1;
  uitest::whenModal([&](QWidget* modal) {
    auto* f = qobject_cast<sale::TFmInfBron*>(modal);
    if (!f) {
      ADD_FAILURE() << "another window is modal";
      modal->close();
      return;
    }
    caption = f->windowTitle();
    nomer = f->EdCruise->text();
    rows = f->DBGBron->model()->rowCount();
    firstSeat = f->DBGBron->model()->index(0, 1).data().toString();
    uitest::press(Qt::Key_F10);
    if (f->isVisible()) f->reject();
  });
  press(Qt::Key_F6);
  EXPECT_EQ(caption, QStringLiteral("Информация по брони"));
  EXPECT_EQ(nomer, "401");
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(firstSeat, "4");
  // Back in the sale window, on the trip list.
  at(*a);
  EXPECT_EQ(current(), w().DBGRet_Cruise_St);
}

TEST_F(BookingWindowTest, GroupOfThreeAdjacentSeatsSoldAtOnce) {
  at(*a);
  chooseTripAndSeat(10);
  press(Qt::Key_F6);
  ASSERT_EQ(current(), w().EdKolSeat) << shown();
  typeText("3");
  enter();
  ASSERT_EQ(current(), w().EdYes) << shown();
  EXPECT_EQ(w().GbReserve->title(), QStringLiteral("Места для резерва 3"));
  EXPECT_EQ(w().sgReserve->item(0, 0)->text(), "10");
  EXPECT_EQ(w().sgReserve->item(0, 2)->text(), "12");
  EXPECT_EQ(placeholders(), 3);

  press(Qt::Key_F3);
  double sum = 0;
  for (int seat : {10, 11, 12}) {
    const db::Row t = sold(seat);
    EXPECT_GT(t.toInt("TICKET"), 0) << seat << shown();
    EXPECT_EQ(t.toInt("BAGGAGE"), 0);
    sum += t.toDouble("ITOGO");
  }
  EXPECT_GT(sum, 0);
  EXPECT_EQ(placeholders(), 0);
  EXPECT_EQ(a->receipts(), 3);
  EXPECT_FALSE(w().GbReserve->isVisible());
  EXPECT_TRUE(
      w().GbMain->title().contains(QStringLiteral(" Сумма за резерв ") + base::moneyText(sum)))
      << w().GbMain->title().toStdString();
}

TEST_F(BookingWindowTest, GroupInterruptedAfterTheSecondSeatLeavesNoPlaceholder) {
  at(*a);
  chooseTripAndSeat(13);
  press(Qt::Key_F6);
  typeText("3");
  enter();
  ASSERT_EQ(current(), w().EdYes) << shown();
  ASSERT_EQ(placeholders(), 3);
  enter();  // one by one
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(current(), w().cbDiscount) << i << shown();
    // The seat sold before is paid: its amount is not shown as this seat's amount due.
    EXPECT_TRUE(w().EdPrice->text().isEmpty()) << w().EdPrice->text().toStdString();
    EXPECT_EQ(w().EdPlace->text(), QString::number(15 - i));
    EXPECT_TRUE(w().EdPlace->isReadOnly());
    enter();
    toConfirmation();
    enter();
  }
  ASSERT_EQ(current(), w().cbDiscount) << shown();
  EXPECT_EQ(w().GbReserve->title(), QStringLiteral("Места для резерва 1"));
  press(Qt::Key_F9);  // the cashier gives the rest up
  EXPECT_EQ(placeholders(), 0);
  const double sum = sold(15).toDouble("ITOGO") + sold(14).toDouble("ITOGO");
  EXPECT_GT(sum, 0);
  EXPECT_EQ(sold(13).toInt("TICKET"), 0);
  EXPECT_EQ(
      seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = 13", {cw}).toInt(),
      0);
  EXPECT_EQ(a->receipts(), 2);
  EXPECT_TRUE(
      w().GbMain->title().contains(QStringLiteral(" Сумма за резерв ") + base::moneyText(sum)))
      << w().GbMain->title().toStdString();
}

TEST_F(BookingWindowTest, GroupSeatTakenByTheOtherDeskMeanwhileIsRefused) {
  at(*a);
  chooseTripAndSeat(16);
  // The other desk sells seat 17 after this desk read its free seats.
  b->dm->DbStation.first("EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         {cw, 17, 10, 0, 0, 0, 0, 0, QString(), 0, 10, kZhytomyr, 2, 1,
                          QTime(6, 45), QTime(9, 0), 1, 1});
  b->dm->DbStation.commit();
  press(Qt::Key_F6);
  typeText("3");
  enter();
  EXPECT_TRUE(msgs.contains(QStringLiteral("ВНИМАНИЕ ДАННЫЕ МЕСТА УЖЕ ПРОДАНЫ ПОВТОРИТЕ ПОПЫТКУ")))
      << shown();
  // Nothing of the group is left, and no seat was sold by this desk.
  EXPECT_EQ(placeholders(), 0);
  EXPECT_EQ(
      seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND SEAT IN (16, 18)", {cw})
          .toInt(),
      0);
  EXPECT_EQ(a->receipts(), 0);
  EXPECT_EQ(current(), w().DtSelTicket) << shown();
}

// The seat-count field looks at the seat map (F2, F3 hides it); ДА F5 opens it to add seats to
// the group one by one: each is held at once, a held one cannot be taken twice, Esc goes back.
TEST_F(BookingWindowTest, GroupSeatsAddedFromTheSeatMap) {
  at(*a);
  chooseTripAndSeat(4);
  press(Qt::Key_F6);
  ASSERT_EQ(current(), w().EdKolSeat) << shown();
  press(Qt::Key_F2);
  EXPECT_TRUE(w().GbSeat->isVisible());
  EXPECT_EQ(current(), w().EdKolSeat);
  press(Qt::Key_F3);
  EXPECT_FALSE(w().GbSeat->isVisible());
  typeText("1");
  enter();
  ASSERT_EQ(current(), w().EdYes) << shown();
  ASSERT_EQ(placeholders(), 1);

  press(Qt::Key_F5);
  ASSERT_EQ(current(), w().sgSeat) << shown();
  auto cellOf = [&](const QString& text) {
    for (int r = 0; r < w().sgSeat->rowCount(); ++r)
      for (int c = 0; c < w().sgSeat->columnCount(); ++c)
        if (auto* item = w().sgSeat->item(r, c); item && item->text().trimmed() == text)
          return std::make_pair(r, c);
    return std::make_pair(-1, -1);
  };
  const auto [r6, c6] = cellOf(QStringLiteral("6"));
  ASSERT_GE(r6, 0);
  w().sgSeat->setCurrentCell(r6, c6);
  enter();
  EXPECT_EQ(placeholders(), 2) << shown();
  EXPECT_EQ(w().GbReserve->title(), QStringLiteral("Места для резерва 2"));
  // The map is read again: seat 6 is the group's now and Enter on it adds nothing.
  EXPECT_EQ(current(), w().sgSeat);
  EXPECT_EQ(cellOf(QStringLiteral("6")).first, -1);
  enter();
  EXPECT_EQ(placeholders(), 2);

  press(Qt::Key_Escape);
  ASSERT_EQ(current(), w().EdYes) << shown();
  EXPECT_FALSE(w().GbSeat->isVisible());
  press(Qt::Key_F3);
  EXPECT_GT(sold(4).toInt("TICKET"), 0) << shown();
  EXPECT_GT(sold(6).toInt("TICKET"), 0) << shown();
  EXPECT_EQ(placeholders(), 0);
  EXPECT_EQ(a->receipts(), 2);
}
