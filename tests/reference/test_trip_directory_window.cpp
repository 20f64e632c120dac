// The trip directory driven with key events on a real embedded station database through the
// data module: trips found by number and by destination, a cancelled date that the sale's
// trip list then no longer offers, a date whose statement holds a sold ticket refused with the
// statement named, a stop's time changed and seen in the timetable, and a cashier without the
// administrator's right refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "desk/dmst.h"
#include "desk/rights.h"
#include "export/report.h"
#include "reference/ui/fm_cruise.h"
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
  w.form().focus(w.EdStation);
  typeText(QStringLiteral("село"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.DBGStationList);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.stops().size(), 4u);
  QList<int> line;
  for (const auto& s : w.stops()) line << s.station;
  EXPECT_EQ(line, (QList<int>{net.here, mid, extra, far}));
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
  line.clear();
  for (const auto& s : w.stops()) line << s.station;
  EXPECT_EQ(line, (QList<int>{start, net.here, mid, extra, far}));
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
