// The trip directory driven with key events on a real embedded station database through the
// data module: trips found by number and by destination, a cancelled date that the sale's
// trip list then no longer offers, a date whose statement holds a sold ticket refused with the
// statement named, a stop's time changed and seen in the timetable, and a cashier without the
// administrator's right refused; Ctrl+D clearing the marks, the line check of the stops page,
// typing in the stop grid and in the rate rows, the list's look and tariff date, and a window
// opened on one trip widening for its groupings; the list's own period texts, a stop added
// while "Информация" is off, F1 taking a station's loose stop, and the print button and the
// customs report.
// The tests stay in one file because they share the directory fixture and the key helpers.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "desk/dmst.h"
#include "desk/rights.h"
#include "export/report.h"
#include "reference/ui/fm_cruise.h"
#include "reference/ui/fm_distance.h"
#include "reference/ui/fm_station.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "trips/trip_info.h"

using namespace reference;

namespace {

constexpr int kAdmin = 1, kCashier = 2;

// Letters typed into the focused field the way a Cyrillic keyboard sends them.
void typeText(const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
}

// The stations of the trip's line, in stop order.
QList<int> lineOf(TFmCruise& w) {
  QList<int> line;
  for (const auto& s : w.stops()) line << s.station;
  return line;
}

// A station's name typed into the stop field and Enter: the list of matching stations opens.
void typeStation(TFmCruise& w, const QString& name) {
  w.form().focus(w.EdStation);
  typeText(name);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.DBGStationList);
}

class TripDirectoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = net.db();
    far = net.station(QStringLiteral("Пункт Б"));
    mid = net.station(QStringLiteral("Пункт А"));
    west = net.station(QStringLiteral("Пункт В"));
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (1, ?, '1', 'T', 'T')",
            {QStringLiteral("Адміністратор")});
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (2, ?, '2', 'T', 'F')",
            {QStringLiteral("Касир")});
    db.exec("INSERT INTO ROUTE (ROUTE, NAME) VALUES (1, ?)", {QStringLiteral("Тут - Пункт Б")});
    db.exec("INSERT INTO ROUTE (ROUTE, NAME) VALUES (2, ?)", {QStringLiteral("Тут - Пункт В")});
    db.exec("INSERT INTO CARRIER (CARRIER, NAME) VALUES (1, ?)", {QStringLiteral("ТОВ Авто")});
    const int model = net.markBus(QStringLiteral("Богдан"), 10);
    tripsfix::TripPlan p;
    p.nomer = QStringLiteral("401");
    p.markBus = model;
    p.stops = {{net.here, QTime(8, 0)}, {mid, QTime(9, 0), 40}, {far, QTime(10, 0), 60}};
    toFar = net.trip(p);
    db.exec("UPDATE CRUISE SET ROUTE = 1, CARRIER = 1 WHERE CRUISE = ?", {toFar});
    net.fare(toFar, net.here, mid, 40);
    net.fare(toFar, net.here, far, 100);
    p.nomer = QStringLiteral("402");
    p.stops = {{net.here, QTime(14, 0)}, {west, QTime(16, 0), 90}};
    toWest = net.trip(p);
    db.exec("UPDATE CRUISE SET ROUTE = 2, CARRIER = 1 WHERE CRUISE = ?", {toWest});
    net.fare(toWest, net.here, west, 90);

    static int n = 0;
    const QString dir = testsupport::tempDir() + "/tripdir" + QString::number(n++);
    QDir().mkpath(dir);
    QFile ini(dir + "/station.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write((net.path() + "\r\n1\r\n").toUtf8());
    ini.close();
    dm.credentials = testsupport::testCredentials();
    ASSERT_EQ(dm.DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
    dm.CurCashier = kAdmin;
  }
  void open(int trip = 0) {
    window = std::make_unique<TFmCruise>(dm, trip, nullptr, today);
    uitest::showActive(window.get());
    msgs.shown.clear();
  }
  void TearDown() override { window.reset(); }
  // The row of a trip in the window's list, selected.
  void select(int trip) {
    const auto& rows = window->trips();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].key == trip) {
        window->DBGCruise->selectRow(static_cast<int>(i));
        return;
      }
    FAIL() << "trip " << trip << " not listed";
  }
  // Whether the sale's trip list to a destination offers the trip on the date.
  bool offered(int trip, int destination, const QDate& date) {
    for (const auto& t :
         trips::DestinationList(net.db(), destination, date, net.here, std::nullopt, today))
      if (t.info.trip == trip) return true;
    return false;
  }
  int scalar(const QString& sql, const db::Params& p = {}) {
    return net.db().scalar(sql, p).toInt();
  }

  testsupport::ScriptedMessages msgs;
  tripsfix::Network net;
  desk::TDmSt dm;
  QDate today = QDate::currentDate();
  int far = 0, mid = 0, west = 0, toFar = 0, toWest = 0;
  std::unique_ptr<TFmCruise> window;
};

}  // namespace

TEST_F(TripDirectoryWindowTest, TripFoundByNumberAndByDestination) {
  open();
  auto& w = *window;
  EXPECT_EQ(w.trips().size(), 2u);
  ASSERT_EQ(uitest::focused(), w.EdFind);

  // The number: Enter reads the list and moves into it.
  uitest::type(QStringLiteral("402"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.trips().size(), 1u);
  EXPECT_EQ(w.trips()[0].key, toWest);
  EXPECT_EQ(uitest::focused(), w.DBGCruise);

  // The destination in the route name, letter case ignored.
  w.form().focus(w.EdFind);
  w.EdFind->clear();
  typeText(QStringLiteral("пункт б"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.trips().size(), 1u);
  EXPECT_EQ(w.trips()[0].key, toFar);
  EXPECT_EQ(w.trips()[0].last, far);

  // The destination grouping: the last stops listed, one chosen narrows the whole list.
  w.form().focus(w.EdFind);
  w.EdFind->clear();
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(w.trips().size(), 2u);
  w.ChGroup->setChecked(true);
  w.ChStation->setChecked(true);
  auto* stations = w.DBGStation->model();
  int westRow = -1;
  for (int r = 0; r < stations->rowCount(); ++r)
    if (stations->index(r, 0).data().toString() == QStringLiteral("Пункт В")) westRow = r;
  ASSERT_GE(westRow, 0);
  w.DBGStation->selectRow(westRow);
  ASSERT_EQ(w.trips().size(), 1u);
  EXPECT_EQ(w.trips()[0].key, toWest);

  // A picker's double click hands the trip back.
  w.ChGroup->setChecked(false);
  EXPECT_EQ(w.trips().size(), 2u);
  select(toWest);
  emit w.DBGCruise->doubleClicked(w.DBGCruise->currentIndex());
  ASSERT_TRUE(w.chosen.has_value());
  EXPECT_EQ(w.chosen->nomer, QStringLiteral("402"));
}

TEST_F(TripDirectoryWindowTest, OpeningClearsMarksAndActiveHidesCancelledTrips) {
  // A mark left by another desk goes when the administrator opens the directory.
  net.db().exec("UPDATE CRUISE SET CH = 1 WHERE CRUISE = ?", {toFar});
  net.db().exec("UPDATE CRUISE SET VID_PERIOD = NULL WHERE CRUISE = ?", {toWest});
  open();
  auto& w = *window;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CRUISE WHERE CH = 1"), 0);
  typeText(QStringLiteral("пункт"));
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(w.trips().size(), 2u);
  w.ChActive->setChecked(true);
  ASSERT_EQ(w.trips().size(), 1u);
  EXPECT_EQ(w.trips()[0].key, toFar);

  // F8 prints the list as shown, with the tariff date and the station.
  std::vector<exporting::Report> printed;
  exporting::setReportPresenter(
      [&](const exporting::Report& r, QWidget*) { printed.push_back(r); });
  w.form().focus(w.DBGCruise);
  uitest::press(Qt::Key_F8);
  // The customs report: international trips that start here, whatever the search.
  net.db().exec("UPDATE CRUISE SET VID = ? WHERE CRUISE = ?", {QStringLiteral("МЖД"), toWest});
  w.PmCruise->findChild<QAction*>(QStringLiteral("AcCustoms"))->trigger();
  exporting::setReportPresenter({});
  ASSERT_EQ(printed.size(), 2u);
  ASSERT_EQ(printed[1].rows().size(), 1u);
  EXPECT_EQ(printed[1].rows()[0].value(1), QStringLiteral("402"));
  EXPECT_EQ(printed[0].rows().size(), 1u);
  EXPECT_EQ(printed[0].field(QStringLiteral("MDat")), today.toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_FALSE(printed[0].field(QStringLiteral("MSt")).isEmpty());
}

TEST_F(TripDirectoryWindowTest, CancelledDateLeavesTheSaleTripList) {
  const QDate day = today.addDays(3);
  // An instance already made for the day, with nothing sold on it.
  const int cw = net.instance(toFar, day, 10);
  ASSERT_TRUE(offered(toFar, far, day));
  open();
  auto& w = *window;
  select(toFar);
  w.form().focus(w.DBGDateOff);
  msgs.answer(day);
  uitest::press(Qt::Key_F7);
  ASSERT_EQ(w.cancelledDates().size(), 1u);
  EXPECT_EQ(w.cancelledDates()[0].date, day);
  EXPECT_FALSE(offered(toFar, far, day));
  EXPECT_TRUE(offered(toFar, far, day.addDays(1)));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw}), 0);

  // The same date again is refused.
  msgs.answer(day);
  uitest::press(Qt::Key_F7);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Дата присутствует ")));
  EXPECT_EQ(w.cancelledDates().size(), 1u);

  // F8 takes it back after the question, and the trip is offered again.
  msgs.answer(true);
  uitest::press(Qt::Key_F8);
  EXPECT_TRUE(w.cancelledDates().empty());
  EXPECT_TRUE(offered(toFar, far, day));
  EXPECT_TRUE(msgs.unexpected.isEmpty()) << msgs.unexpected.join('|').toStdString();
}

TEST_F(TripDirectoryWindowTest, DateWithSoldTicketIsRefusedNamingItsStatement) {
  const QDate day = today.addDays(2);
  const int cw = net.instance(toFar, day, 10);
  net.ticket(cw, {3, net.here, far, 0, 0, 7});
  // The other trip runs only on an additional date, on which a seat is sold too.
  net.db().exec("UPDATE CRUISE SET VID_PERIOD = 10, PERIOD = NULL WHERE CRUISE = ?", {toWest});
  net.db().exec("INSERT INTO CRUISE_DOP (CRUISE, KOD, DAT_INF) VALUES (?, 3, ?)", {toWest, day});
  const int cwWest = net.instance(toWest, day, 10);
  net.ticket(cwWest, {1, net.here, west, 0, 0, 8});
  open();
  auto& w = *window;

  const QString named = QStringLiteral("Ведомость № %1 от %2")
                            .arg(cw)
                            .arg(day.toString(QStringLiteral("dd.MM.yyyy")));
  select(toFar);
  w.form().focus(w.DBGDateOff);
  msgs.answer(day);
  uitest::press(Qt::Key_F7);
  EXPECT_TRUE(msgs.shown.join('|').contains(named)) << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(w.cancelledDates().empty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CRUISE_DOP WHERE CRUISE = ?", {toFar}), 0);
  EXPECT_TRUE(offered(toFar, far, day));

  // Removing the additional date, alone (F8) or with all (F9), is refused the same way.
  select(toWest);
  ASSERT_EQ(w.additionalDates().size(), 1u);
  w.form().focus(w.DBGDateAdd);
  w.DBGDateAdd->selectRow(0);
  for (Qt::Key key : {Qt::Key_F8, Qt::Key_F9}) {
    msgs.shown.clear();
    msgs.answer(true);
    uitest::press(key);
    EXPECT_TRUE(msgs.shown.join('|').contains(QStringLiteral("Ведомость № %1").arg(cwWest)))
        << key << ": " << msgs.shown.join('|').toStdString() << " / "
        << msgs.asked.join('|').toStdString();
    EXPECT_EQ(w.additionalDates().size(), 1u);
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cwWest}), 1);

  // A returned ticket no longer counts as sold, but its registered receipt keeps the
  // statement, so the change is still refused.
  net.db().exec("UPDATE TICKET SET RET_TICKET = 1 WHERE CRUISE_WORK = ?", {cwWest});
  msgs.shown.clear();
  msgs.answer(true);
  uitest::press(Qt::Key_F8);
  EXPECT_EQ(w.additionalDates().size(), 1u);
  EXPECT_TRUE(msgs.shown.join('|').contains(QStringLiteral("Ведомость № %1").arg(cwWest)));
}

TEST_F(TripDirectoryWindowTest, StopTimeChangedShowsInTheTimetable) {
  open();
  auto& w = *window;
  select(toFar);
  w.form().focus(w.DBGCruise);
  uitest::press(Qt::Key_F1);
  ASSERT_EQ(uitest::focused(), w.DBGTime);
  ASSERT_EQ(w.stops().size(), 3u);
  int midRow = -1;
  for (size_t i = 0; i < w.stops().size(); ++i)
    if (w.stops()[i].station == mid) midRow = static_cast<int>(i);
  ASSERT_GE(midRow, 0);
  // The departure cell of the middle stop: Enter asks the time.
  w.DBGTime->setCurrentIndex(w.DBGTime->model()->index(midRow, 2));
  msgs.answer(QTime(9, 20));
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(w.stops()[static_cast<size_t>(midRow)].out, QTime(9, 20));
  EXPECT_EQ(w.DBGTime->model()->index(midRow, 2).data().toString(), QStringLiteral("09:20"));

  // With "Стоянка < 60 мин" the stay is typed as minutes.
  w.ChShortStay->setChecked(true);
  w.DBGTime->setCurrentIndex(w.DBGTime->model()->index(midRow, 1));
  msgs.answer(15);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(w.stops()[static_cast<size_t>(midRow)].parking, QTime(0, 15));
  EXPECT_EQ(msgs.asked.last(), QStringLiteral("Стоянка, мин"));

  const trips::Timetable t = trips::TripTimetable(net.db(), toFar, today, net.here, "ПРГ");
  bool seen = false;
  for (const auto& s : t.stops)
    if (s.station == mid) {
      EXPECT_EQ(s.departure, QTime(9, 20));
      seen = true;
    }
  EXPECT_TRUE(seen);

  // The distance cell: the total from the first stop; what it adds to the previous one is
  // stored, a total not beyond it refused.
  w.DBGTime->setCurrentIndex(w.DBGTime->model()->index(midRow, 3));
  msgs.answer(0.0);
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(msgs.contains(QStringLiteral("Не верно указано расстояние ")));
  int farRow = midRow + 1;
  w.DBGTime->setCurrentIndex(w.DBGTime->model()->index(farRow, 3));
  msgs.answer(105.5);
  uitest::press(Qt::Key_Return);
  EXPECT_DOUBLE_EQ(net.db()
                       .scalar("SELECT LEN FROM DISTANCE WHERE (ST1 IN (?, ?)) AND (ST2 IN (?, ?))",
                               {mid, far, mid, far})
                       .toDouble(),
                   65.5);
}

TEST_F(TripDirectoryWindowTest, CashierWithoutTheRightChangesNothing) {
  dm.CurCashier = kCashier;
  open();
  auto& w = *window;
  select(toFar);
  w.form().focus(w.DBGDateOff);
  uitest::press(Qt::Key_F7);
  EXPECT_TRUE(msgs.contains(desk::noRightMessage()));
  EXPECT_TRUE(w.cancelledDates().empty());
  EXPECT_TRUE(msgs.asked.isEmpty());

  select(toFar);
  w.PgCruise->setCurrentIndex(1);
  w.form().focus(w.DBGTime);
  w.DBGTime->setCurrentIndex(w.DBGTime->model()->index(1, 2));
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(msgs.asked.isEmpty());
  EXPECT_EQ(
      scalar("SELECT COUNT(*) FROM STAY_TIME WHERE CRUISE = ? AND OUT_TIME = '09:00'", {toFar}), 1);

  // A digit typed in the distance column opens no dialog for the cashier.
  msgs.shown.clear();
  w.DBGTime->setCurrentIndex(w.DBGTime->model()->index(1, 3));
  typeText(QStringLiteral("7"));
  EXPECT_TRUE(msgs.contains(desk::noRightMessage()));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TripDirectoryWindowTest, SeatsForSaleAndTripsWithoutStatements) {
  net.db().exec("INSERT INTO CRUISE_SEAT (CRUISE, IN_SEAT, OUT_SEAT) VALUES (?, 1, 3)", {toFar});
  net.db().exec("INSERT INTO CRUISE_SEAT (CRUISE, IN_SEAT, OUT_SEAT) VALUES (?, 3, 5)", {toFar});
  const int cw = net.instance(toFar, today, 10);
  open();
  auto& w = *window;
  select(toFar);
  w.BtSeats->click();
  EXPECT_EQ(w.LbSeats->count(), 5);
  EXPECT_EQ(w.LbSeatCount->text(), QStringLiteral("5"));

  // Reserved seats: the trip's own range, a standing reservation and a stop's range, each
  // seat once; "До станции" keeps only the stops before the current one.
  net.db().exec("UPDATE CRUISE SET IN_BRON = 9, OUT_BRON = NULL, SEAT = 10 WHERE CRUISE = ?",
                {toFar});
  net.db().exec("INSERT INTO CRUISE_DOP (CRUISE, KOD, IN_BRON, OUT_BRON) VALUES (?, 2, 1, 2)",
                {toFar});
  net.db().exec(
      "UPDATE STAY_TIME SET IN_BRON = 2, OUT_BRON = 4 WHERE STAY = (SELECT STAY FROM "
      "STAY WHERE CRUISE = ? AND STATION = ?)",
      {toFar, mid});
  w.reload();
  select(toFar);
  w.BtReserves->click();
  QStringList seats;
  for (int i = 0; i < w.LbReserves->count(); ++i) seats << w.LbReserves->item(i)->text();
  EXPECT_EQ(seats, (QStringList{"9", "10", "1", "2", "3", "4"}));
  w.ChToStation->setChecked(true);
  w.DBGTime->selectRow(1);  // the middle stop: its own range is not before it
  w.BtReserves->click();
  EXPECT_EQ(w.LbReserves->count(), 4);

  w.BtWork->click();
  ASSERT_EQ(w.statements().size(), 1u);
  EXPECT_EQ(w.statements()[0].key, cw);

  // The trip without statements is listed and deleted with F2.
  w.BtNoWork->click();
  ASSERT_EQ(w.unscheduled().size(), 1u);
  EXPECT_EQ(w.unscheduled()[0].key, toWest);
  w.form().focus(w.DBGNoWork);
  msgs.answer(true);
  uitest::press(Qt::Key_F2);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Готово ")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CRUISE WHERE CRUISE = ?", {toWest}), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STAY WHERE CRUISE = ?", {toWest}), 0);
  EXPECT_TRUE(w.unscheduled().empty());
  EXPECT_EQ(w.trips().size(), 1u);

  // The bulk deletion takes every trip listed without statements, and nothing else.
  tripsfix::TripPlan p;
  p.nomer = QStringLiteral("501");
  const int spare = net.trip(p);
  w.BtNoWork->click();
  ASSERT_EQ(w.unscheduled().size(), 1u);
  msgs.answer(true);
  w.BtNoWorkDelete->click();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CRUISE WHERE CRUISE = ?", {spare}), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM CRUISE WHERE CRUISE = ?", {toFar}), 1);
  EXPECT_TRUE(w.unscheduled().empty());
}

TEST_F(TripDirectoryWindowTest, StationsJoinTheLineAfterTheCurrentStopOrFirst) {
  const int extra = net.station(QStringLiteral("Село Г"));
  const int start = net.station(QStringLiteral("Місто Д"));
  open();
  auto& w = *window;
  select(toFar);
  w.form().focus(w.DBGCruise);
  uitest::press(Qt::Key_F1);
  // After the middle stop.
  int midRow = -1;
  for (size_t i = 0; i < w.stops().size(); ++i)
    if (w.stops()[i].station == mid) midRow = static_cast<int>(i);
  ASSERT_GE(midRow, 0);
  w.DBGTime->selectRow(midRow);
  ASSERT_NO_FATAL_FAILURE(typeStation(w, QStringLiteral("село")));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.stops().size(), 4u);
  EXPECT_EQ(lineOf(w), (QList<int>{net.here, mid, extra, far}));
  EXPECT_TRUE(checkStops(w.stops()).ok());
  EXPECT_EQ(uitest::focused(), w.EdStation);

  // A station already on the line is refused.
  typeText(QStringLiteral("пункт а"));
  uitest::press(Qt::Key_Return);
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(msgs.contains(QStringLiteral("Данная станция присутствует в рейсе ")));
  EXPECT_EQ(w.stops().size(), 4u);

  // F1 makes a station the first stop.
  w.form().focus(w.EdStation);
  w.EdStation->clear();
  typeText(QStringLiteral("місто"));
  uitest::press(Qt::Key_Return);
  uitest::press(Qt::Key_F1);
  EXPECT_EQ(lineOf(w), (QList<int>{start, net.here, mid, extra, far}));
  EXPECT_TRUE(checkStops(w.stops()).ok());
}

TEST_F(TripDirectoryWindowTest, ListedDateWithSoldTicketStays) {
  const QDate day1 = today.addDays(4), day2 = today.addDays(5);
  const QString form = QStringLiteral("dd.MM.yyyy");
  net.db().exec("UPDATE CRUISE SET VID_PERIOD = 10, PERIOD = ? WHERE CRUISE = ?",
                {day1.toString(form) + "#" + day2.toString(form), toWest});
  const int cw = net.instance(toWest, day1, 10);
  net.ticket(cw, {2, net.here, west, 0, 0, 9});
  ASSERT_TRUE(offered(toWest, west, day2));
  open();
  auto& w = *window;
  select(toWest);
  ASSERT_EQ(w.LbDates->count(), 2);
  ASSERT_TRUE(w.LbDates->isEnabled());

  // The sold date taken off the list and the list written: refused, naming the statement.
  w.form().focus(w.LbDates);
  w.LbDates->setCurrentRow(0);
  msgs.answer(true);
  uitest::press(Qt::Key_F3);
  ASSERT_EQ(w.LbDates->count(), 1);
  msgs.answer(true);
  uitest::press(Qt::Key_F4);
  EXPECT_TRUE(msgs.shown.join('|').contains(QStringLiteral("Ведомость № %1").arg(cw)));
  EXPECT_EQ(w.LbDates->count(), 2);
  EXPECT_TRUE(offered(toWest, west, day1));

  // The other date goes: the trip is no longer offered on it.
  w.form().focus(w.LbDates);
  w.LbDates->setCurrentRow(1);
  msgs.answer(true);
  uitest::press(Qt::Key_F3);
  msgs.answer(true);
  uitest::press(Qt::Key_F4);
  EXPECT_EQ(net.db().scalar("SELECT PERIOD FROM CRUISE WHERE CRUISE = ?", {toWest}).toString(),
            day1.toString(form));
  EXPECT_FALSE(offered(toWest, west, day2));
  EXPECT_TRUE(offered(toWest, west, day1));
  EXPECT_TRUE(msgs.unexpected.isEmpty()) << msgs.unexpected.join('|').toStdString();
}

TEST_F(TripDirectoryWindowTest, RateRowsOfATrip) {
  const QDate begin(2026, 1, 10);
  net.db().exec("INSERT INTO CRUISE_PROC (CRUISE, DAT_BEGIN, ST_TAKE) VALUES (?, ?, 1)",
                {toFar, begin});
  open();
  auto& w = *window;
  select(toFar);
  ASSERT_EQ(w.rateRows().size(), 1u);
  w.DBGProc->selectRow(0);
  auto act = [&](const char* name) {
    auto* a = w.PmProc->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
  };
  msgs.answer(2.5);
  act("AcStTakeChange");
  ASSERT_EQ(w.rateRows().size(), 1u);
  EXPECT_EQ(w.rateRows()[0].rates.stTake, 2.5);
  // Closing on its first day is refused, on the next accepted; then it opens again.
  msgs.answer(begin);
  act("AcProcClose");
  EXPECT_TRUE(msgs.contains(QStringLiteral("Не верно указана дата ")));
  msgs.answer(begin.addDays(1));
  act("AcProcClose");
  EXPECT_EQ(w.rateRows()[0].end, begin.addDays(1));
  act("AcProcReopen");
  EXPECT_FALSE(w.rateRows()[0].closed());
  msgs.shown.clear();
  act("AcProcReopen");
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("Данная информация не закрыта ")});
  EXPECT_TRUE(msgs.unexpected.isEmpty()) << msgs.unexpected.join('|').toStdString();
}

TEST_F(TripDirectoryWindowTest, CtrlDClearsEveryMarkAfterTheQuestion) {
  auto marks = [&] { return scalar("SELECT COUNT(*) FROM CRUISE WHERE CH = 1"); };
  struct Case {
    int cashier;
    QVariant answer;  // null: no question may be asked
    int marksAfter;
  };
  const Case cases[] = {{kCashier, {}, 2}, {kAdmin, false, 2}, {kAdmin, true, 0}};
  for (const Case& c : cases) {
    dm.CurCashier = c.cashier;
    open();
    // Marks set by desks after the window opened.
    net.db().exec("UPDATE CRUISE SET CH = 1");
    window->reload();
    window->form().focus(window->DBGCruise);
    msgs.asked.clear();
    if (!c.answer.isNull()) msgs.answer(c.answer);
    uitest::press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(marks(), c.marksAfter) << c.cashier << " " << c.answer.toString().toStdString();
    if (c.answer.isNull()) {
      EXPECT_TRUE(msgs.contains(desk::noRightMessage()));
      EXPECT_TRUE(msgs.asked.isEmpty());
    } else {
      EXPECT_EQ(msgs.asked, QStringList{QStringLiteral(" Очистить базу ")});
    }
    // The list shows what the database holds.
    for (const auto& t : window->trips()) EXPECT_EQ(t.marked, c.marksAfter > 0);
  }
  EXPECT_TRUE(msgs.unexpected.isEmpty()) << msgs.unexpected.join('|').toStdString();
}

TEST_F(TripDirectoryWindowTest, CheckPanelReportsABrokenLineAndIsQuietOnASoundOne) {
  open();
  auto& w = *window;
  select(toFar);
  w.form().focus(w.DBGCruise);
  uitest::press(Qt::Key_F1);
  ASSERT_TRUE(w.GbCheck->isHidden());
  w.BtCheck->click();
  ASSERT_FALSE(w.GbCheck->isHidden());
  auto names = [&] {
    QStringList out;
    for (const LineRow& l : w.lineRows()) out << l.parentName + ">" + l.name + ">" + l.childName;
    return out;
  };
  // A sound line: where it begins and where it ends, nothing to report.
  const QString here = dm.GetStationName(net.here).trimmed();
  EXPECT_EQ(names(), (QStringList{">" + here + ">Пункт А", "Пункт А>Пункт Б>"}));
  EXPECT_TRUE(w.LbCheck->text().isEmpty());
  w.ChAll->setChecked(true);
  EXPECT_EQ(w.lineRows().size(), 3u);
  EXPECT_TRUE(w.LbCheck->text().isEmpty());

  // A second first stop planted on the line: listed, and the counts named.
  net.db().exec("INSERT INTO STAY (CRUISE, STATION, PARENT, CHILDREN, ORD) VALUES (?, ?, 0, ?, 9)",
                {toFar, west, far});
  w.ChAll->setChecked(false);
  EXPECT_EQ(w.lineRows().size(), 3u);
  EXPECT_TRUE(names().contains(">Пункт В>Пункт Б"));
  EXPECT_EQ(w.LbCheck->text(),
            QStringLiteral("Станция отправления к-во = 2  Станция прибытия к-во = 1"));
  // The other trip's line is sound.
  select(toWest);
  EXPECT_EQ(w.lineRows().size(), 2u);
  EXPECT_TRUE(w.LbCheck->text().isEmpty());

  w.BtCheck->click();
  EXPECT_TRUE(w.GbCheck->isHidden());
}

TEST_F(TripDirectoryWindowTest, TypingInTheStopGridSearchesStationsAndStoresDistances) {
  net.station(QStringLiteral("Село Г"));
  open();
  auto& w = *window;
  select(toFar);
  w.form().focus(w.DBGCruise);
  uitest::press(Qt::Key_F1);
  ASSERT_EQ(uitest::focused(), w.DBGTime);
  ASSERT_EQ(w.stops().size(), 3u);
  auto* stops = w.DBGTime->model();
  EXPECT_EQ(stops->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Расстояние"));
  EXPECT_EQ(stops->index(2, 3).data().toString(), QStringLiteral("100.00"));

  // A letter in the station column goes on in the station search, which finds as it grows.
  w.DBGTime->setCurrentIndex(stops->index(1, 4));
  typeText(QStringLiteral("с"));
  ASSERT_EQ(uitest::focused(), w.EdStation);
  typeText(QStringLiteral("ел"));
  EXPECT_EQ(w.EdStation->text(), QStringLiteral("сел"));
  ASSERT_EQ(w.DBGStationList->model()->rowCount(), 1);
  EXPECT_EQ(w.DBGStationList->model()->index(0, 0).data().toString(), QStringLiteral("Село Г"));

  // F2 there opens the station directory on the text; the list is read again afterwards.
  QString seeded;
  uitest::whenModal([&](QWidget* m) {
    if (auto* d = qobject_cast<TFmStation*>(m)) seeded = d->EdFind->text();
    m->close();
  });
  uitest::press(Qt::Key_F2);
  uitest::showActive(&w);
  EXPECT_EQ(seeded, QStringLiteral("сел"));
  EXPECT_EQ(w.DBGStationList->model()->rowCount(), 1);

  // A double click on a stop shows its station alone in the station directory.
  QList<int> shown;
  uitest::whenModal([&](QWidget* m) {
    if (auto* d = qobject_cast<TFmStation*>(m))
      for (const auto& st : d->stations()) shown << st.key;
    m->close();
  });
  emit w.DBGTime->doubleClicked(stops->index(1, 4));
  uitest::showActive(&w);
  EXPECT_EQ(shown, QList<int>{mid});

  // A digit in the distance column opens the distance dialog starting with it; the total
  // from the first station stores the road from the previous stop, and the next stop is
  // current afterwards.
  w.form().focus(w.DBGTime);
  w.DBGTime->setCurrentIndex(stops->index(1, 3));
  QString started, caption;
  uitest::whenModal([&](QWidget* m) {
    auto* d = qobject_cast<TFmDistance*>(m);
    if (!d) {
      m->close();
      return;
    }
    caption = d->windowTitle();
    started = d->EdDistance->text();
    uitest::type(QStringLiteral("5.5"));
    uitest::press(Qt::Key_Return);
    if (d->isVisible()) d->reject();
  });
  typeText(QStringLiteral("4"));
  // Back in the directory once the dialog has gone.
  uitest::showActive(&w);
  EXPECT_EQ(caption, QStringLiteral("Расстояние между остановками"));
  EXPECT_EQ(started, QStringLiteral("4"));
  EXPECT_DOUBLE_EQ(net.db()
                       .scalar("SELECT LEN FROM DISTANCE WHERE (ST1 IN (?, ?)) AND (ST2 IN (?, ?))",
                               {net.here, mid, net.here, mid})
                       .toDouble(),
                   45.5);
  EXPECT_EQ(uitest::focused(), w.DBGTime);
  EXPECT_EQ(w.DBGTime->currentIndex().row(), 2);
  EXPECT_EQ(stops->index(1, 3).data().toString(), QStringLiteral("45.50"));

  // On the last stop a total not beyond the previous stop is refused, Esc leaves unchanged.
  bool refused = false;
  uitest::whenModal([&](QWidget* m) {
    auto* d = qobject_cast<TFmDistance*>(m);
    if (!d) {
      m->close();
      return;
    }
    uitest::press(Qt::Key_Return);  // "9": not beyond 45.5
    refused = d->isVisible() && msgs.contains(QStringLiteral("Не верно указано расстояние "));
    uitest::press(Qt::Key_Escape);
    if (d->isVisible()) d->reject();
  });
  typeText(QStringLiteral("9"));
  uitest::showActive(&w);
  EXPECT_TRUE(refused);
  EXPECT_DOUBLE_EQ(net.db()
                       .scalar("SELECT LEN FROM DISTANCE WHERE (ST1 IN (?, ?)) AND (ST2 IN (?, ?))",
                               {mid, far, mid, far})
                       .toDouble(),
                   60.0);
}

TEST_F(TripDirectoryWindowTest, RateTypedInPlaceIsStoredForTheAdministratorOnly) {
  net.db().exec("INSERT INTO CRUISE_PROC (CRUISE, DAT_BEGIN, ST_TAKE, BAGGAGE) VALUES (?, ?, 1, 2)",
                {toFar, QDate(2026, 1, 10)});
  struct Case {
    int cashier;
    int column;
    QString typed;
    const char* column_name;
    double stored;
  };
  const Case cases[] = {{kCashier, 0, QStringLiteral("7"), "ST_TAKE", 1.0},
                        {kAdmin, 0, QStringLiteral("3.5"), "ST_TAKE", 3.5},
                        {kAdmin, 4, QStringLiteral("12,25"), "BAGGAGE", 12.25}};
  for (const Case& c : cases) {
    dm.CurCashier = c.cashier;
    open();
    auto& w = *window;
    select(toFar);
    ASSERT_EQ(w.rateRows().size(), 1u);
    w.DBGProc->setCurrentIndex(w.DBGProc->model()->index(0, c.column));
    w.DBGProc->setFocus();
    typeText(c.typed);
    uitest::press(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(net.db()
                         .scalar(QStringLiteral("SELECT %1 FROM CRUISE_PROC WHERE CRUISE = ?")
                                     .arg(QString::fromLatin1(c.column_name)),
                                 {toFar})
                         .toDouble(),
                     c.stored)
        << c.cashier << " " << c.typed.toStdString();
    EXPECT_EQ(msgs.contains(desk::noRightMessage()), c.cashier == kCashier);
    // The grid shows what is stored, and the window is still open.
    EXPECT_EQ(w.DBGProc->model()->index(0, c.column).data().toString(),
              QString::number(c.stored, 'f', 2));
    EXPECT_TRUE(w.isVisible());
  }
}

TEST_F(TripDirectoryWindowTest, ListShowsTheTripsLookTariffPerKilometreAndDetails) {
  net.db().exec("UPDATE CRUISE SET TRANSIT = 'T', CALC_TARIF = 2, INDAT = ? WHERE CRUISE = ?",
                {QDate(2026, 3, 1), toFar});
  net.db().exec("UPDATE CRUISE SET ANNUALLY = 'T' WHERE CRUISE = ?", {toWest});
  net.db().exec("INSERT INTO CRUISE_TARIF_LEN (CRUISE, DAT, TARIF) VALUES (?, ?, 0.5)",
                {toFar, today.addDays(-10)});
  net.db().exec("INSERT INTO CRUISE_TARIF_LEN (CRUISE, DAT, TARIF) VALUES (?, ?, 0.7)",
                {toFar, today.addDays(5)});
  net.db().exec("INSERT INTO CRUISE_PROC (CRUISE, DAT_BEGIN, DAT_END, ST_TAKE) VALUES (?, ?, ?, 1)",
                {toFar, QDate(2026, 1, 10), QDate(2026, 1, 20)});
  open();
  auto& w = *window;
  net.db().exec("UPDATE CRUISE SET CH = 1 WHERE CRUISE = ?", {toWest});
  w.reload();
  auto* m = w.DBGCruise->model();
  int farRow = -1, westRow = -1;
  for (int r = 0; r < m->rowCount(); ++r)
    (w.trips()[static_cast<size_t>(r)].key == toFar ? farRow : westRow) = r;
  ASSERT_GE(farRow, 0);
  ASSERT_GE(westRow, 0);
  const int tarifColumn = 10;
  EXPECT_EQ(m->headerData(tarifColumn, Qt::Horizontal).toString(), QStringLiteral("Тариф за 1 км"));
  EXPECT_EQ(m->index(farRow, tarifColumn).data().toString(), QStringLiteral("0.50"));

  // Transit in bold, calculation kind 2 green and italic; marked red on yellow (seasonal).
  select(toWest);
  const QFont farFont = m->index(farRow, 3).data(Qt::FontRole).value<QFont>();
  EXPECT_TRUE(farFont.bold());
  EXPECT_TRUE(farFont.italic());
  EXPECT_FALSE(farFont.underline());
  EXPECT_EQ(m->index(farRow, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
  EXPECT_EQ(m->index(westRow, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(m->index(westRow, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
  EXPECT_FALSE(m->index(farRow, 3).data(Qt::BackgroundRole).isValid());
  EXPECT_TRUE(m->index(westRow, 3).data(Qt::FontRole).value<QFont>().underline());

  // Beside the list: the current trip's first day; its closed rate row in green.
  select(toFar);
  EXPECT_EQ(w.LbBegin->text(), QStringLiteral("01.03.2026"));
  ASSERT_EQ(w.rateRows().size(), 1u);
  EXPECT_EQ(w.DBGProc->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(),
            QColor(0, 128, 0));

  // "Тариф на" a date of its own: Enter on the second item moves to the date, Enter there
  // reads the list with that date.
  w.form().focus(w.CbTariff);
  w.CbTariff->setCurrentIndex(1);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.form().current(), w.DtTariff);
  w.DtTariff->setDate(today.addDays(6));
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(w.tariffDate(), today.addDays(6));
  farRow = w.trips()[0].key == toFar ? 0 : 1;
  EXPECT_EQ(m->index(farRow, tarifColumn).data().toString(), QStringLiteral("0.70"));
}

TEST_F(TripDirectoryWindowTest, WindowOnOneTripWidensForGroupingsAndActive) {
  open(toFar);
  auto& w = *window;
  ASSERT_EQ(w.trips().size(), 1u);
  // A last stop chosen in the group panel narrows the whole list, not the one trip.
  w.ChGroup->setChecked(true);
  w.ChStation->setChecked(true);
  auto* stations = w.DBGStation->model();
  int westRow = -1;
  for (int r = 0; r < stations->rowCount(); ++r)
    if (stations->index(r, 0).data().toString() == QStringLiteral("Пункт В")) westRow = r;
  ASSERT_GE(westRow, 0);
  w.DBGStation->selectRow(westRow);
  ASSERT_EQ(w.trips().size(), 1u);
  EXPECT_EQ(w.trips()[0].key, toWest);
  // F5 sorts the last stops by name; Ctrl+E there unticks the grouping (and exports).
  w.PgGroup->setCurrentIndex(1);
  w.form().focus(w.DBGStation);
  ASSERT_EQ(uitest::focused(), w.DBGStation);
  uitest::press(Qt::Key_F5);
  QStringList names;
  for (int r = 0; r < stations->rowCount(); ++r) names << stations->index(r, 0).data().toString();
  EXPECT_EQ(names, (QStringList{QStringLiteral("Пункт Б"), QStringLiteral("Пункт В")}));
  qputenv("ST_EXPORT_DIR", testsupport::tempDir().toUtf8());
  uitest::press(Qt::Key_E, Qt::ControlModifier);
  EXPECT_FALSE(w.ChStation->isChecked());
  EXPECT_EQ(w.trips().size(), 2u);

  // "Активные" too reads the whole list by the search text.
  w.ChGroup->setChecked(false);
  w.reload();
  ASSERT_EQ(w.trips().size(), 1u);
  w.ChActive->setChecked(true);
  EXPECT_EQ(w.trips().size(), 2u);
}

TEST_F(TripDirectoryWindowTest, TheTripsOwnRowStepsThroughTheListAndChildrenMakesALastStop) {
  // The other trip's line lost its end: its last stop points on.
  net.db().exec("UPDATE STAY SET CHILDREN = ? WHERE CRUISE = ? AND CHILDREN = 0",
                {net.here, toWest});
  open();
  auto& w = *window;
  ASSERT_EQ(w.trips().size(), 2u);
  w.DBGCruise->selectRow(0);
  auto* one = w.DBGCruiseOne->model();
  ASSERT_EQ(one->rowCount(), 1);
  EXPECT_EQ(one->index(0, 3).data().toString(), w.trips()[0].nomer);
  // F5 and F6 in the trip's own row move the list on and back.
  w.form().focus(w.DBGCruiseOne);
  uitest::press(Qt::Key_F5);
  EXPECT_EQ(w.current()->key, w.trips()[1].key);
  EXPECT_EQ(one->index(0, 3).data().toString(), w.trips()[1].nomer);
  uitest::press(Qt::Key_F5);
  EXPECT_EQ(w.current()->key, w.trips()[1].key);
  uitest::press(Qt::Key_F6);
  EXPECT_EQ(w.current()->key, w.trips()[0].key);

  // A double click on the stop's next station makes the stop the last one, once.
  select(toWest);
  w.PgCruise->setCurrentIndex(1);
  int westRow = -1;
  for (size_t i = 0; i < w.stops().size(); ++i)
    if (w.stops()[i].station == west) westRow = static_cast<int>(i);
  ASSERT_GE(westRow, 0);
  w.DBGTime->selectRow(westRow);
  EXPECT_EQ(w.EdChildren->text(), QString::number(net.here));
  QTest::mouseDClick(w.EdChildren, Qt::LeftButton);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Готово ")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STAY WHERE CRUISE = ? AND STATION = ? AND CHILDREN = 0",
                   {toWest, west}),
            1);
  w.DBGTime->selectRow(0);
  QTest::mouseDClick(w.EdChildren, Qt::LeftButton);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Последняя станция присутствует ")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STAY WHERE CRUISE = ? AND CHILDREN = 0", {toWest}), 1);
}

TEST(TripDirectoryPeriod, TheListsOwnTextsWithTheSeasonAfterTheDates) {
  const QDate today(2025, 9, 15), future(2025, 10, 1), past(2025, 1, 10), end(2025, 12, 31);
  const QString season = QStringLiteral("01.06-31.08");
  const QString dates = QStringLiteral("05.01.2026#07.01.2026");
  struct Case {
    const char* what;
    trips::PeriodInput in;
    QString season;
    const char* text;
  };
  const Case cases[] = {
      {"cancelled: no dates, no season",
       {std::nullopt, {}, future, end, past},
       season,
       "Рейс отменен "},
      {"except weekdays, two blanks", {3, "6,7", {}, {}, past}, {}, "Кроме  - Сб,Вс"},
      {"except weekdays from a future start",
       {3, "6,7", future, {}, past},
       {},
       "Кроме  - Сб,Вс c 01.10.25"},
      {"extra trip with its dates",
       {5, {}, future, end, past},
       {},
       "Дополн  c 01.10.25 по 31.12.25"},
      {"extra trip of a season", {5, {}, {}, {}, past}, season, "Дополн (сезон 01.06-31.08)"},
      {"odd days but the 31st", {6, {}, {}, end, past}, {}, "По нечетным (кроме 31)  по 31.12.25"},
      {"odd days but the 1st", {13, {}, {}, {}, past}, {}, "По нечетным (кроме 1) "},
      {"four-day odd", {8, {}, {}, {}, past}, {}, "Через 4 дня по нечетным (кроме 31) "},
      {"four-day even", {9, {}, {}, {}, past}, {}, "Через 4 дня четным "},
      {"two days every other day", {12, {}, {}, {}, past}, {}, "2 дня через день "},
      {"daily of a season after its start date",
       {0, {}, future, {}, past},
       season,
       "Ежедневно  c 01.10.25(сезон 01.06-31.08)"},
      {"weekdays of a season",
       {2, "1,3,5", {}, {}, past},
       season,
       "По - Пн,Ср,Пт(сезон 01.06-31.08)"},
      // The season stands before the dates and the whole is cut to 50 characters.
      {"given dates of a season",
       {10, dates, {}, {}, past},
       season,
       "По ук дат (сезон 01.06-31.08) 05.01.2026#07.01.202"},
      {"given dates", {10, dates, {}, {}, past}, {}, "По ук дат  05.01.2026#07.01.2026"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TripDirPeriodText(c.in, today, c.season), QString::fromUtf8(c.text)) << c.what;
  const QString many = dates + QStringLiteral("#09.01.2026#11.01.2026#13.01.2026");
  EXPECT_EQ(TripDirPeriodText({10, many, {}, {}, past}, today, {}),
            (QStringLiteral("По ук дат  ") + many).left(50));
  // The sale's destination list keeps its own wording.
  EXPECT_EQ(trips::PeriodText({6, {}, {}, {}, past}, today, trips::PeriodStyle::DestinationList),
            QStringLiteral("По нечетным(кроме 31) "));
}

TEST_F(TripDirectoryWindowTest, PeriodColumnShowsASeasonalDatesTripAsTheListWritesIt) {
  net.db().exec(
      "UPDATE CRUISE SET VID_PERIOD = 10, PERIOD = ?, ANNUALLY = 'T', IN_M = 6, IN_D = 1, "
      "OUT_M = 8, OUT_D = 31, INDAT = NULL, OUTDAT = NULL WHERE CRUISE = ?",
      {QStringLiteral("05.01.2026#07.01.2026"), toWest});
  open();
  auto& w = *window;
  select(toWest);
  const int periodColumn = 9;
  auto* m = w.DBGCruise->model();
  ASSERT_EQ(m->headerData(periodColumn, Qt::Horizontal).toString(),
            QStringLiteral("Периодичность"));
  EXPECT_EQ(m->index(ui::currentRow(w.DBGCruise), periodColumn).data().toString(),
            QStringLiteral("По ук дат (сезон 01.06-31.08) 05.01.2026#07.01.202"));
  EXPECT_EQ(w.LbSeason->text(), QStringLiteral("01.06-31.08"));
}

TEST_F(TripDirectoryWindowTest, AddedStopIsShownWithoutInformationTicked) {
  const int extra = net.station(QStringLiteral("Село Г"));
  open();
  auto& w = *window;
  select(toFar);
  w.form().focus(w.DBGCruise);
  uitest::press(Qt::Key_F1);
  ASSERT_EQ(w.stops().size(), 3u);
  QStringList captions;
  for (int c = 0; c < w.DBGTime->model()->columnCount(); ++c)
    captions << w.DBGTime->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(captions.mid(5, 4),
            (QStringList{QStringLiteral("Тариф"), QStringLiteral("Сред зона"),
                         QStringLiteral("Расч тариф"), QStringLiteral("Текущий")}));
  EXPECT_EQ(captions.mid(9, 3), (QStringList{QStringLiteral("Бронь с"), QStringLiteral("Бронь по"),
                                             QStringLiteral("Порядок")}));

  // The details no longer follow the list, yet the stop added shows at once.
  w.ChInfo->setChecked(false);
  w.DBGTime->selectRow(1);
  ASSERT_NO_FATAL_FAILURE(typeStation(w, QStringLiteral("село")));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.stops().size(), 4u);
  EXPECT_EQ(lineOf(w), (QList<int>{net.here, mid, extra, far}));
  EXPECT_EQ(ui::currentRow(w.DBGTime), 3);
  EXPECT_EQ(uitest::focused(), w.EdStation);
}

TEST_F(TripDirectoryWindowTest, F1PutsTheStationsLooseStopInFrontAndRefusesALinkedOne) {
  const int extra = net.station(QStringLiteral("Село Г"));
  // A stop of the station left on no line: nothing before it, nothing after it.
  const auto added =
      net.db().first("EXECUTE PROCEDURE ADD_STAY_CRUISE(NULL, 2, ?, ?)", {toWest, extra});
  ASSERT_TRUE(added.has_value());
  const int loose = added->value(0).toInt();
  ASSERT_GT(loose, 0);
  open();
  auto& w = *window;
  select(toWest);
  w.form().focus(w.DBGCruise);
  uitest::press(Qt::Key_F1);
  ASSERT_NO_FATAL_FAILURE(typeStation(w, QStringLiteral("село")));
  msgs.shown.clear();
  uitest::press(Qt::Key_F1);
  EXPECT_FALSE(msgs.contains(QStringLiteral("Данная станция присутствует в рейсе ")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STAY WHERE CRUISE = ? AND STATION = ?", {toWest, extra}),
            1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STAY_TIME WHERE STAY = ?", {loose}), 1);
  EXPECT_EQ(lineOf(w), (QList<int>{extra, net.here, west}));
  EXPECT_TRUE(checkStops(w.stops()).ok());
  EXPECT_EQ(w.stops().front().stay, loose);

  // A station that is on the line already stays where it is.
  const int westStay =
      scalar("SELECT STAY FROM STAY WHERE CRUISE = ? AND STATION = ?", {toWest, west});
  typeText(QStringLiteral("пункт в"));
  uitest::press(Qt::Key_Return);
  msgs.shown.clear();
  uitest::press(Qt::Key_F1);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Информация присутствует № в базе ") +
                            QString::number(westStay)));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STAY WHERE CRUISE = ?", {toWest}), 3);
}

TEST_F(TripDirectoryWindowTest, PrintButtonAndTheCustomsReportReadTheListAgain) {
  std::vector<exporting::Report> printed;
  exporting::setReportPresenter(
      [&](const exporting::Report& r, QWidget*) { printed.push_back(r); });
  net.db().exec("UPDATE CRUISE SET VID = ? WHERE CRUISE = ?", {QStringLiteral("МЖР"), toFar});
  open();
  auto& w = *window;
  w.form().focus(w.EdFind);
  typeText(QStringLiteral("пункт в"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.trips().size(), 1u);
  EXPECT_EQ(w.BtPrint->text(), QStringLiteral("F8-Печать"));
  QTest::mouseClick(w.BtPrint, Qt::LeftButton);
  ASSERT_EQ(printed.size(), 1u);
  ASSERT_EQ(printed[0].rows().size(), 1u);
  EXPECT_EQ(printed[0].rows()[0].value(1), QStringLiteral("402"));

  // The customs report replaces the list shown with the international trips starting here.
  w.PmCruise->findChild<QAction*>(QStringLiteral("AcCustoms"))->trigger();
  exporting::setReportPresenter({});
  ASSERT_EQ(w.trips().size(), 1u);
  EXPECT_EQ(w.trips()[0].key, toFar);
  ASSERT_EQ(printed.size(), 2u);
  ASSERT_EQ(printed[1].rows().size(), 1u);
  EXPECT_EQ(printed[1].rows()[0].value(1), QStringLiteral("401"));
}
