// The transfer window driven with key events on the offscreen platform against a real
// embedded station database: passengers of trip 501 moved to trip 601 one by one, to a
// typed seat and by runs, moves undone (and one refused because the seat was sold again), the
// checks that keep a ticket where it is, the onward trips, and the transfer information.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <memory>

#include "base/money.h"
#include "desk/dmst.h"
#include "dispatch/ui/fm_trans_plant.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"
#include "tests/ui/ui_test_util.h"

namespace {

class TransfersWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& d = net.db();
    d.exec("INSERT INTO CHECKOUT (CHECKOUT, NAME) VALUES (1, ?)", {QStringLiteral("Каса 1")});
    mid = net.station(QStringLiteral("Пункт А"));
    far = net.station(QStringLiteral("Пункт Б"));
    beyond = net.station(QStringLiteral("Пункт В"));
    bus = net.markBus(QStringLiteral("Богдан"), 10);
    // 501 runs through to "Пункт В"; 601 leaves later and ends at "Пункт Б".
    trip501 = plan(QStringLiteral("501"), QTime(8, 0), true);
    trip601 = plan(QStringLiteral("601"), QTime(12, 0), false);
    cw501 = net.instance(trip501, today, 10);
  }
  void TearDown() override {
    window.reset();
    dm.reset();
  }
  int plan(const QString& nomer, QTime at, bool throughBeyond) {
    tripsfix::TripPlan p;
    p.nomer = nomer;
    p.markBus = bus;
    p.stops = {{net.here, at}, {mid, at.addSecs(3600), 40}, {far, at.addSecs(7200), 60}};
    if (throughBeyond) p.stops.push_back({beyond, at.addSecs(9000), 30});
    const int id = net.trip(p);
    net.fare(id, net.here, mid, 44);
    net.fare(id, net.here, far, 110);
    if (throughBeyond) net.fare(id, net.here, beyond, 150);
    return id;
  }
  int sell(int cw, int seat, int to) {
    return net.ticket(cw, {seat, net.here, to, 0, 0, seat + 100, {}, {}, 0, 110});
  }
  void open(const QString& nomer = QStringLiteral("501")) {
    static int n = 0;
    const QString dir = testsupport::tempDir() + "/transfers" + QString::number(n++);
    QDir().mkpath(dir);
    QFile f(dir + "/station.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((net.path() + "\r\n1\r\n").toUtf8());
    f.close();
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
    dm->CurCashier = 1;
    dm->CurCheckOut = 1;
    window = std::make_unique<dispatch::TFmTransPlant>(*dm);
    window->open(nomer, today);
    uitest::showActive(window.get());
    messages.shown.clear();
  }
  // The target by its typed number, then the focus on the tickets.
  void chooseTarget(const QString& nomer) {
    auto& w = *window;
    w.TnTrans->setCurrentIndex(0);
    w.form().focus(w.EdTrCruise);
    w.EdTrCruise->clear();
    uitest::type(nomer);
    uitest::press(Qt::Key_Return);
    w.form().focus(w.DBGTicket);
  }
  // Makes the ticket on `seat` current in the ticket list.
  void selectSeat(int seat) {
    const auto& rows = window->tickets();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].seat == seat) {
        window->DBGTicket->setCurrentIndex(window->DBGTicket->model()->index(int(i), 0));
        return;
      }
    FAIL() << "seat " << seat << " not listed";
  }
  std::pair<int, int> placeOf(int ticket) {
    const auto r =
        net.db().first("SELECT CRUISE_WORK, SEAT FROM TICKET WHERE TICKET = ?", {ticket});
    return r ? std::pair(r->toInt("CRUISE_WORK"), r->toInt("SEAT")) : std::pair(0, 0);
  }
  int movedFrom(int ticket) {
    return net.db().scalar("SELECT L_CRUISE_WORK FROM TICKET WHERE TICKET = ?", {ticket}).toInt();
  }
  int count(const QString& sql, const db::Params& p = {}) {
    return net.db().scalar(sql, p).toInt();
  }
  // Every live ticket's seat, instance by instance: no seat is given twice.
  int doubleBooked() {
    return count(
        "SELECT COUNT(*) FROM (SELECT CRUISE_WORK, SEAT FROM TICKET WHERE SEAT > 0 "
        "AND (RET_TICKET IS NULL OR RET_TICKET = 0) GROUP BY CRUISE_WORK, SEAT HAVING COUNT(*) > "
        "1)");
  }

  testsupport::ScriptedMessages messages;
  tripsfix::Network net;
  QDate today = QDate::currentDate();
  int mid = 0, far = 0, beyond = 0, bus = 0, trip501 = 0, trip601 = 0, cw501 = 0;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<dispatch::TFmTransPlant> window;
};

}  // namespace

// The opener: the window maximised on the source it was given; F10 closes it.
TEST_F(TransfersWindowTest, OpenerShowsTheSourceAndF10Closes) {
  sell(cw501, 1, far);
  open();
  window.reset();
  bool checked = false;
  uitest::whenModal([&](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("Пересадка"));
    EXPECT_TRUE(modal->isMaximized());
    auto* number = modal->findChild<QLineEdit*>(QStringLiteral("EdCruise"));
    auto* sources = modal->findChild<QTableView*>(QStringLiteral("DBGCruise_Work"));
    auto* tickets = modal->findChild<QTableView*>(QStringLiteral("DBGTicket"));
    ASSERT_TRUE(number && sources && tickets);
    EXPECT_EQ(number->text(), QStringLiteral("501"));
    EXPECT_EQ(sources->model()->rowCount(), 1);
    EXPECT_EQ(tickets->model()->rowCount(), 1);
    checked = true;
    uitest::press(Qt::Key_F10);
  });
  dispatch::ShowTransfers(*dm, QStringLiteral(" 501 "), today);
  EXPECT_TRUE(checked);
}

// F2 to the lowest free seat, F3 to a typed seat, F7 for a marked ticket; the moved-out list
// undoes one of them with F2. Counts follow on both instances; no money moves.
TEST_F(TransfersWindowTest, ThreePassengersMovedAndOneUndone) {
  const int cw601 = net.instance(trip601, today, 10);
  sell(cw601, 1, far);  // 601 already has seat 1 taken
  std::vector<int> t;
  for (int seat = 1; seat <= 4; ++seat) t.push_back(sell(cw501, seat, far));
  const double money = net.db().scalar("SELECT SUM(ITOGO) FROM TICKET").toDouble();
  open();
  auto& w = *window;
  ASSERT_EQ(w.sources().size(), 1u);
  EXPECT_EQ(w.sources()[0].cruiseWork, cw501);
  ASSERT_EQ(w.groups().size(), 1u);
  EXPECT_EQ(w.groups()[0].count, 4);
  ASSERT_EQ(w.tickets().size(), 4u);

  chooseTarget(QStringLiteral("601"));
  ASSERT_EQ(w.targets().size(), 1u);
  EXPECT_EQ(w.targets()[0].cruiseWork, cw601);
  EXPECT_EQ(w.targets()[0].freeSeats, 9);
  EXPECT_EQ(w.LFree_Seat->text(), QStringLiteral("9"));

  // F2: the current ticket (seat 1) to the lowest free seat, 2.
  ASSERT_EQ(uitest::focused(), w.DBGTicket);
  selectSeat(1);
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  EXPECT_EQ(messages.asked, QStringList{QStringLiteral(" Производить пересадку ")});
  EXPECT_TRUE(messages.contains(QStringLiteral(" Готово ")))
      << messages.shown.join('|').toStdString();
  EXPECT_EQ(placeOf(t[0]), std::pair(cw601, 2));
  EXPECT_EQ(movedFrom(t[0]), cw501);
  EXPECT_EQ(w.tickets().size(), 3u);
  EXPECT_EQ(w.targets()[0].freeSeats, 8);

  // F3: the seat map of the target, then seat 7 typed.
  ASSERT_EQ(uitest::focused(), w.DBGTicket);
  selectSeat(2);
  uitest::press(Qt::Key_F3);
  EXPECT_EQ(w.TnTrans->currentIndex(), 1);
  ASSERT_EQ(uitest::focused(), w.EdSeat);
  EXPECT_EQ(w.seatCell(0, 0), QStringLiteral("  "));  // sold
  EXPECT_EQ(w.seatCell(0, 1), QStringLiteral("  "));  // moved in
  EXPECT_EQ(w.seatCell(0, 2), QStringLiteral("3"));
  EXPECT_EQ(w.seatCell(0, 9), QStringLiteral("10"));
  EXPECT_EQ(w.seatCell(0, 10), QStringLiteral("  "));  // beyond the bus
  EXPECT_EQ(w.LSold->text(), QStringLiteral("2 1,2"));
  uitest::type(QStringLiteral("07"));  // a seat never starts with 0
  EXPECT_EQ(w.EdSeat->text(), QStringLiteral("7"));
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(placeOf(t[1]), std::pair(cw601, 7));
  EXPECT_EQ(w.TnTrans->currentIndex(), 0);
  EXPECT_EQ(uitest::focused(), w.DBGTicket);
  EXPECT_FALSE(w.EdSeat->isEnabled());

  // F6 marks seat 4 (and steps on), F7 moves the marked ticket only, to the lowest free: 3.
  selectSeat(4);
  uitest::press(Qt::Key_F6);
  EXPECT_EQ(w.marks(), QStringList{QStringLiteral("4")});
  EXPECT_EQ(w.MSeat->toPlainText(), QStringLiteral("4"));
  messages.answer(true);
  uitest::press(Qt::Key_F7);
  EXPECT_EQ(placeOf(t[3]), std::pair(cw601, 3));
  EXPECT_EQ(placeOf(t[2]), std::pair(cw501, 3));
  EXPECT_TRUE(w.marks().isEmpty());  // the reload empties the marks

  // Counts stored on both instances.
  EXPECT_EQ(count("SELECT TICKET_SEL FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw601}), 4);
  EXPECT_EQ(count("SELECT TICKET_SEL FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw501}), 1);

  // The moved-out list: three moves; F2 undoes the typed-seat one.
  w.ChTrans->setChecked(true);
  ASSERT_EQ(w.movedOut().size(), 3u);
  EXPECT_EQ(w.movedOut()[1].ticket, t[1]);
  EXPECT_EQ(w.movedOut()[1].oldSeat, 2);
  EXPECT_EQ(w.movedOut()[1].departure, QTime(12, 0));
  w.form().focus(w.DBGTrans);
  w.DBGTrans->setCurrentIndex(w.DBGTrans->model()->index(1, 0));
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  EXPECT_EQ(placeOf(t[1]), std::pair(cw501, 2));
  EXPECT_EQ(movedFrom(t[1]), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSPLAN WHERE TICKET = ?", {t[1]}), 0);
  EXPECT_EQ(w.movedOut().size(), 2u);
  EXPECT_EQ(w.tickets().size(), 2u);  // every ticket of the source again
  EXPECT_EQ(count("SELECT TICKET_SEL FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw601}), 3);
  EXPECT_EQ(count("SELECT TICKET_SEL FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw501}), 2);

  // The target's tickets say where the moved ones came from.
  w.ChTicket->setChecked(true);
  ASSERT_EQ(w.targetTickets().size(), 3u);
  EXPECT_EQ(w.targetTickets()[0].transferInfo, QString());
  EXPECT_EQ(w.targetTickets()[1].transferInfo,
            QStringLiteral("С ") + today.toString("dd.MM.yyyy") + QStringLiteral("/501/меcто 1"));

  // Nothing deleted but the undone move's record, no money moved, no seat given twice.
  EXPECT_EQ(count("SELECT COUNT(*) FROM TICKET"), 5);
  EXPECT_DOUBLE_EQ(net.db().scalar("SELECT SUM(ITOGO) FROM TICKET").toDouble(), money);
  EXPECT_EQ(doubleBooked(), 0);

  // The information window lists the two moves out of 501 with the target's departure.
  dispatch::TFmAllTrans info(*dm);
  info.open(cw501);
  ASSERT_EQ(info.rows().size(), 2u);
  EXPECT_EQ(info.EdCruise_Work->text(), QString::number(cw501));
  EXPECT_EQ(info.DBGTrans->model()->index(0, 4).data().toString(), QStringLiteral("601"));
  EXPECT_EQ(info.DBGTrans->model()->index(0, 5).data().toString(), QStringLiteral("12:00"));
  // The opener shows it modally; F10 closes it.
  bool shown = false;
  uitest::whenModal([&](QWidget* modal) {
    shown = modal->objectName() == QStringLiteral("TFmAllTrans");
    uitest::press(Qt::Key_F10);
  });
  dispatch::ShowTransferInfo(*dm, cw501);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(messages.unexpected.isEmpty());
}

// A move is undone only onto its old seat while that seat is free: a sale of the seat in
// between (through the sale procedure) keeps the ticket where it was moved, and says so.
TEST_F(TransfersWindowTest, UndoRefusedWhenTheSeatWasSoldAgain) {
  const int cw601 = net.instance(trip601, today, 10);
  const int moved = sell(cw501, 1, far);
  open();
  auto& w = *window;
  chooseTarget(QStringLiteral("601"));
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  ASSERT_EQ(placeOf(moved), std::pair(cw601, 1));

  // Another cashier sells seat 1 of 501 again.
  const auto sold =
      net.db().first("EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     {cw501, 1, 100.0, 10.0, 0.0, 0, 0.0, 0, QString(), 0.0, 110.0, far, 1, 1,
                      QTime(8, 0), QTime(10, 0), 777, net.here});
  ASSERT_TRUE(sold.has_value());

  w.ChTrans->setChecked(true);
  ASSERT_EQ(w.movedOut().size(), 1u);
  w.form().focus(w.DBGTrans);
  messages.shown.clear();
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  EXPECT_TRUE(messages.shown.filter(QStringLiteral("Место 1 уже занято")).size() == 1)
      << messages.shown.join('|').toStdString();
  EXPECT_FALSE(messages.contains(QStringLiteral(" Готово ")));
  EXPECT_EQ(placeOf(moved), std::pair(cw601, 1));
  EXPECT_EQ(movedFrom(moved), cw501);
  EXPECT_EQ(w.movedOut().size(), 1u);
  EXPECT_EQ(doubleBooked(), 0);
}

// With four free seats and six tickets, F4 moves the first four in seat order onto the four
// lowest free seats and leaves the last two.
TEST_F(TransfersWindowTest, RunMovesAsManyTicketsAsThereAreFreeSeats) {
  const int cw601 = net.instance(trip601, today, 10);
  for (int seat : {1, 2, 4, 5, 6, 9}) sell(cw601, seat, far);  // free: 3, 7, 8, 10
  std::vector<int> t;
  for (int seat = 1; seat <= 6; ++seat) t.push_back(sell(cw501, seat, far));
  open();
  auto& w = *window;
  chooseTarget(QStringLiteral("601"));
  EXPECT_EQ(w.targets()[0].freeSeats, 4);
  messages.answer(true);
  uitest::press(Qt::Key_F4);
  EXPECT_EQ(placeOf(t[0]), std::pair(cw601, 3));
  EXPECT_EQ(placeOf(t[1]), std::pair(cw601, 7));
  EXPECT_EQ(placeOf(t[2]), std::pair(cw601, 8));
  EXPECT_EQ(placeOf(t[3]), std::pair(cw601, 10));
  EXPECT_EQ(placeOf(t[4]), std::pair(cw501, 5));
  EXPECT_EQ(placeOf(t[5]), std::pair(cw501, 6));
  EXPECT_TRUE(messages.contains(QStringLiteral(" Готово ")));
  EXPECT_EQ(w.tickets().size(), 2u);
  EXPECT_EQ(w.targets()[0].freeSeats, 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSPLAN"), 4);

  // No free seat left: the single move and the run are refused, the run before it asks.
  messages.shown.clear();
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  uitest::press(Qt::Key_F4);
  EXPECT_EQ(messages.shown, (QStringList{QStringLiteral("Отсутствуют свободные места"),
                                         QStringLiteral(" Отсутствуют места ")}));
  EXPECT_EQ(w.tickets().size(), 2u);
  EXPECT_TRUE(messages.unexpected.isEmpty());
}

// A ticket for a station the target does not serve stays: named by the run, refused by the
// single move.
TEST_F(TransfersWindowTest, TicketForAStationTheTargetDoesNotServeStays) {
  net.instance(trip601, today, 10);
  const int toFar = sell(cw501, 1, far);
  const int toBeyond1 = sell(cw501, 2, beyond);
  const int toBeyond2 = sell(cw501, 3, beyond);
  open();
  auto& w = *window;
  ASSERT_EQ(w.groups().size(), 2u);
  chooseTarget(QStringLiteral("601"));
  // The group of "Пункт В": its two tickets.
  w.form().focus(w.DBGDest);
  uitest::press(Qt::Key_Down);
  ASSERT_EQ(w.tickets().size(), 2u);
  EXPECT_EQ(w.tickets()[0].toStation, beyond);
  w.form().focus(w.DBGTicket);

  messages.answer(true);
  uitest::press(Qt::Key_F4);
  EXPECT_EQ(messages.shown.count(QStringLiteral("Станция отсутствует в указанном рейсе ")), 2);
  EXPECT_FALSE(messages.contains(QStringLiteral(" Готово ")));
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  EXPECT_TRUE(messages.contains(QStringLiteral(" Данная станция отсутствует в рейсе ")));
  EXPECT_EQ(placeOf(toBeyond1), std::pair(cw501, 2));
  EXPECT_EQ(placeOf(toBeyond2), std::pair(cw501, 3));
  EXPECT_EQ(placeOf(toFar), std::pair(cw501, 1));
  EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSPLAN"), 0);
  EXPECT_TRUE(messages.unexpected.isEmpty());
}

// The source statement chosen as the target: every kind of move is refused, nothing written.
TEST_F(TransfersWindowTest, SameStatementRefusedForEveryMove) {
  const int t1 = sell(cw501, 1, far);
  sell(cw501, 2, far);
  open();
  auto& w = *window;
  chooseTarget(QStringLiteral("501"));
  ASSERT_EQ(w.targets().size(), 1u);
  ASSERT_EQ(w.targets()[0].cruiseWork, cw501);
  struct Case {
    Qt::Key key;
    bool asks;  // the single move asks before its checks
  };
  for (const Case& c : {Case{Qt::Key_F2, true}, Case{Qt::Key_F4, false}, Case{Qt::Key_F7, false}}) {
    SCOPED_TRACE(int(c.key));
    messages.shown.clear();
    if (c.key == Qt::Key_F7) {
      selectSeat(1);
      uitest::press(Qt::Key_F6);
    }
    if (c.asks) messages.answer(true);
    uitest::press(c.key);
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral(" Совпадение ведомостей ")});
  }
  EXPECT_EQ(placeOf(t1), std::pair(cw501, 1));
  EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSPLAN"), 0);
  EXPECT_TRUE(messages.unexpected.isEmpty());
}

// F5 on a destination lists the later trips there; Enter on one without an instance today
// makes it and takes it as the target. A typed number makes nothing.
TEST_F(TransfersWindowTest, OnwardTripChosenMakesItsInstance) {
  sell(cw501, 1, far);
  open();
  auto& w = *window;
  chooseTarget(QStringLiteral("601"));
  EXPECT_TRUE(w.targets().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE = ?", {trip601}), 0);

  w.form().focus(w.DBGDest);
  uitest::press(Qt::Key_F5);
  EXPECT_EQ(w.TnTrans->currentIndex(), 2);
  ASSERT_EQ(w.onwardTrips().size(), 1u);  // 501 itself leaves at 08:00, not later
  EXPECT_EQ(w.onwardTrips()[0].nomer, QStringLiteral("601"));
  // The price without the 10 % the trip list adds.
  const double listed = net.db()
                            .scalar("SELECT RPRICE FROM RET_CRUISE_ST(?, ?, ?) WHERE RCRUISE = ?",
                                    {far, today, net.here, trip601})
                            .toDouble();
  ASSERT_GT(listed, 0);
  EXPECT_EQ(w.DBGSearch->model()->index(0, 5).data().toString(),
            base::kopecksText(base::moneyKopecks(listed / 1.1)));
  ASSERT_EQ(uitest::focused(), w.DBGSearch);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE = ?", {trip601}), 1);
  ASSERT_EQ(w.targets().size(), 1u);
  EXPECT_EQ(w.EdTrCruise->text(), QStringLiteral("601"));
  EXPECT_EQ(w.TnTrans->currentIndex(), 0);
  EXPECT_EQ(uitest::focused(), w.DBGTicket);

  // The seat map of the source: its one ticket on seat 1.
  w.TnTrans->setCurrentIndex(1);
  w.CbView->setCurrentIndex(0);
  w.BtView->click();
  EXPECT_EQ(w.GbSalon->title(), QStringLiteral("501  ") + today.toString("dd.MM.yyyy") + " 08:00");
  EXPECT_EQ(w.seatCell(0, 0), QStringLiteral("  "));
  EXPECT_EQ(w.seatCell(0, 1), QStringLiteral("2"));
  EXPECT_EQ(w.LSold->text(), QStringLiteral("1 1"));
  EXPECT_EQ(w.LFree->text(), QStringLiteral("9 2,3,4,5,6,7,8,9,10"));
}

// A trip number without an instance on the date leaves every list empty; no move passes.
TEST_F(TransfersWindowTest, NumberWithoutInstanceLeavesTheListsEmpty) {
  sell(cw501, 1, far);
  open(QStringLiteral("777"));
  auto& w = *window;
  EXPECT_TRUE(w.sources().empty());
  EXPECT_TRUE(w.groups().empty());
  EXPECT_TRUE(w.tickets().empty());
  w.form().focus(w.DBGTicket);
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  uitest::press(Qt::Key_F4);
  EXPECT_TRUE(messages.contains(QStringLiteral("Отсутствует информация о билетах ")));
  EXPECT_TRUE(messages.contains(QStringLiteral(" Отстутствует информфция о билетах ")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSPLAN"), 0);
  // An empty number asks for one.
  w.form().focus(w.EdCruise);
  w.EdCruise->clear();
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(messages.contains(QStringLiteral(" Не указан номер рейса ")));
  // F2 writes the picked trip's number in; Enter loads it.
  w.chooseCruise = [](desk::TDmSt&, QWidget*) { return QStringLiteral("501"); };
  uitest::press(Qt::Key_F2);
  EXPECT_EQ(w.EdCruise->text(), QStringLiteral("501"));
  EXPECT_TRUE(w.sources().empty());
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.sources().size(), 1u);
  EXPECT_EQ(w.tickets().size(), 1u);
  EXPECT_EQ(uitest::focused(), w.DBGTicket);
}

// A ticket moved twice comes back in order: the older move is refused until the later one
// is undone.
TEST_F(TransfersWindowTest, ChainOfMovesUnwindsInOrder) {
  const int cw601 = net.instance(trip601, today, 10);
  const int t = sell(cw501, 4, far);
  open();
  dispatch::Transfers& rules = window->rules();
  auto statement = [&](int cw) {
    dispatch::TransferStatement s;
    for (const auto& x : rules.Statements(cw == cw501 ? "501" : "601", today))
      if (x.cruiseWork == cw) s = x;
    return s;
  };
  auto ticketIn = [&](int cw) { return rules.Tickets(cw).at(0); };
  const auto to601 = statement(cw601);
  auto first = ticketIn(cw501);
  ASSERT_TRUE(rules.MoveOne(cw501, &first, &to601, 0));  // 501/4 -> 601/1
  const auto back = statement(cw501);
  auto second = ticketIn(cw601);
  ASSERT_TRUE(rules.MoveOne(cw601, &second, &back, 0));  // 601/1 -> 501/1
  EXPECT_EQ(placeOf(t), std::pair(cw501, 1));
  EXPECT_EQ(movedFrom(t), cw601);

  // The first move is listed among 501's moved-out tickets and refused.
  const auto out501 = rules.MovedOut(cw501);
  ASSERT_EQ(out501.size(), 1u);
  messages.answer(true);
  EXPECT_EQ(rules.Undo(out501), 0);
  EXPECT_EQ(messages.shown.filter(QStringLiteral("пересажен повторно")).size(), 1);
  EXPECT_EQ(placeOf(t), std::pair(cw501, 1));

  // The later first, then the older.
  messages.answer(true);
  EXPECT_EQ(rules.Undo(rules.MovedOut(cw601)), 1);
  EXPECT_EQ(placeOf(t), std::pair(cw601, 1));
  EXPECT_EQ(movedFrom(t), cw501);  // still moved out of 501
  messages.answer(true);
  EXPECT_EQ(rules.Undo(rules.MovedOut(cw501)), 1);
  EXPECT_EQ(placeOf(t), std::pair(cw501, 4));
  EXPECT_EQ(movedFrom(t), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM TRANSPLAN"), 0);
}

// Free_Seat of a target: the seats the trip opens for sale (IN_SEAT..OUT_SEAT) less those sold,
// and the lowest free seat a move takes; a negative count refuses as 0 does.
TEST_F(TransfersWindowTest, FreeSeatsOfTheTargetAndTheSeatAMoveTakes) {
  struct Case {
    std::optional<int> in, out;
    int free;
    int seat;  // 0: refused
  };
  const Case cases[] = {
      {{}, {}, 8, 1},  // the whole bus of 10, seats 4 and 5 sold
      {3, 8, 4, 3},    // seats 3..8 open
      {{}, 4, 3, 1},   // up to 4
      {5, {}, -6, 0},  // only IN_SEAT: a negative count
  };
  dispatch::Transfers rules(net.db());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    tripsfix::TripPlan p;
    p.nomer = QStringLiteral("70") + QString::number(n);
    p.markBus = bus;
    p.inSeat = c.in;
    p.outSeat = c.out;
    p.stops = {{net.here, QTime(13, 0)}, {far, QTime(15, 0), 100}};
    const int cw = net.instance(net.trip(p), today, 10);
    sell(cw, 4, far);
    sell(cw, 5, far);
    const int t = sell(cw501, n + 1, far);
    const auto targets = rules.Statements(p.nomer, today);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].freeSeats, c.free);
    dispatch::TransferTicket ticket;
    for (const auto& x : rules.Tickets(cw501))
      if (x.ticket == t) ticket = x;
    messages.shown.clear();
    EXPECT_EQ(rules.MoveOne(cw501, &ticket, &targets[0], 0), c.seat != 0);
    if (c.seat != 0) {
      EXPECT_EQ(placeOf(t), std::pair(cw, c.seat));
    } else {
      EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Отсутствуют свободные места")});
      EXPECT_EQ(placeOf(t), std::pair(cw501, n + 1));
    }
    ++n;
  }
}
