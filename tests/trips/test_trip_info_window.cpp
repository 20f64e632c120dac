// The trip information window driven with key events on a real embedded database: a trip
// looked up by destination with its free seats and stops, and the lists printed to PDF and
// read back with pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTimeEdit>

#include "export/report.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "trips/instances.h"
#include "trips/ui/fm_cruise_cashier.h"
#include "trips/ui/fm_cruise_day_cashier.h"
#include "trips/ui/fm_inf_cruise_work.h"

namespace {

// The text of a PDF as pdftotext reads it; empty when it cannot be read.
QString pdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

class TripInfoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    far = net.station(QStringLiteral("Пункт Б"));
    mid = net.station(QStringLiteral("Пункт А"));
    net.db().exec("INSERT INTO ROUTE (ROUTE, NAME) VALUES (1, ?)", {QStringLiteral("Тут - Б")});
    net.db().exec("INSERT INTO CARRIER (CARRIER, NAME) VALUES (1, ?)",
                  {QStringLiteral("ТОВ Перевізник")});
    const int bus = net.markBus(QStringLiteral("Богдан"), 10);
    auto plan = [&](const QString& nomer, QTime at) {
      tripsfix::TripPlan p;
      p.nomer = nomer;
      p.markBus = bus;
      p.stops = {{net.here, at}, {mid, at.addSecs(3600), 40}, {far, at.addSecs(7200), 60}};
      const int id = net.trip(p);
      net.db().exec("UPDATE CRUISE SET ROUTE = 1, CARRIER = 1 WHERE CRUISE = ?", {id});
      net.fare(id, net.here, mid, 40);
      net.fare(id, net.here, far, 100);
      net.fare(id, mid, far, 60);
      return id;
    };
    trip = plan(QStringLiteral("401"), QTime(8, 0));
    plan(QStringLiteral("402"), QTime(14, 0));
    // Two seats of the first trip sold today to the far stop.
    const int cw = net.instance(trip, today, 10);
    net.ticket(cw, {1, net.here, far, 0, 0, 5});
    net.ticket(cw, {2, net.here, far, 0, 0, 6});

    static int n = 0;
    pdfDir = testsupport::tempDir() + "/tripinfo" + QString::number(n++);
    QDir().mkpath(pdfDir);
    exporting::setReportPresenter([this](const exporting::Report& r, QWidget*) {
      const QString path = pdfDir + QStringLiteral("/%1.pdf").arg(printed.size());
      ASSERT_TRUE(r.savePdf(path));
      printed << path;
    });
    window = std::make_unique<trips::TFmCruise_Cashier>(net.db(), today);
    uitest::showActive(window.get());
  }
  void TearDown() override {
    window.reset();
    exporting::setReportPresenter({});
  }
  // A letter typed the way a Cyrillic keyboard sends it.
  static void typeLetter(QWidget* w, const QString& letter) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letter);
    QApplication::sendEvent(w, &press);
  }

  testsupport::ScriptedMessages messages;
  tripsfix::Network net;
  QDate today = QDate::currentDate();
  int far = 0, mid = 0, trip = 0;
  QString pdfDir;
  QStringList printed;
  std::unique_ptr<trips::TFmCruise_Cashier> window;
};

}  // namespace

TEST_F(TripInfoWindowTest, TripByDestinationWithFreeSeatsAndStops) {
  auto& w = *window;
  EXPECT_EQ(w.trips().size(), 2u);

  // Without a destination the date asks for one.
  w.form().focus(w.DtCruise);
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(messages.contains(QStringLiteral(" Отсутствует информация о станции назначения ")));
  EXPECT_FALSE(w.GbCruise_St->isVisible());

  // A letter in the destination opens the station list seeded with it; the cashier narrows
  // it and picks "Пункт Б".
  w.form().focus(w.EdStation);
  uitest::whenModal([](QWidget* picker) {
    auto* find = picker->findChild<QLineEdit*>(QStringLiteral("EdFind"));
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->text(), QStringLiteral("П"));
    find->setText(QStringLiteral("Пункт Б"));
    QTest::keyClick(find, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  typeLetter(w.EdStation, QStringLiteral("П"));
  uitest::showActive(&w);  // the offscreen platform does not hand activation back by itself
  EXPECT_EQ(w.EdStation->text(), QStringLiteral("Пункт Б"));
  EXPECT_EQ(uitest::focused(), w.DtCruise);

  uitest::press(Qt::Key_Return);
  ASSERT_TRUE(w.GbCruise_St->isVisible());
  EXPECT_FALSE(w.GbMain->isVisible());
  ASSERT_EQ(w.destinationTrips().size(), 2u);
  const trips::DestinationTrip& first = w.destinationTrips()[0];
  EXPECT_EQ(first.info.nomer, QStringLiteral("401"));
  EXPECT_EQ(first.info.carrier, QStringLiteral("ТОВ Перевізник"));
  EXPECT_EQ(first.freeSeats, 8);
  EXPECT_EQ(w.destinationTrips()[1].freeSeats, 10);
  EXPECT_EQ(w.DBGCruise_St->model()->index(0, 7).data().toString(), QStringLiteral("8"));
  EXPECT_GT(first.price, 0);

  // Enter: the stops of the trip with the distances from here.
  EXPECT_EQ(uitest::focused(), w.DBGCruise_St);
  uitest::press(Qt::Key_Return);
  ASSERT_TRUE(w.GbCruise_Time->isVisible());
  ASSERT_EQ(w.stops().size(), 3u);
  EXPECT_EQ(w.stops()[1].name, QStringLiteral("Пункт А"));
  EXPECT_EQ(w.stops()[2].name, QStringLiteral("Пункт Б"));
  EXPECT_EQ(w.stops()[2].distance, 100);
  EXPECT_EQ(w.stops()[2].departure, QTime(10, 0));

  // F8 on the middle stop counts the timetable from there.
  EXPECT_EQ(uitest::focused(), w.DBGCruise_Time);
  uitest::press(Qt::Key_Down);
  uitest::press(Qt::Key_F8);
  EXPECT_EQ(w.fromStation(), mid);
  EXPECT_EQ(w.LSt_Tarif->text(), QStringLiteral("Пункт А"));
  EXPECT_EQ(w.stops()[0].distance, 0);
  EXPECT_EQ(w.stops()[2].distance, 60);

  // Esc back to the destination list, F9 back to every trip.
  uitest::press(Qt::Key_Escape);
  EXPECT_FALSE(w.GbCruise_Time->isVisible());
  EXPECT_EQ(uitest::focused(), w.DBGCruise_St);
  uitest::press(Qt::Key_F9);
  EXPECT_TRUE(w.GbMain->isVisible());
  EXPECT_EQ(uitest::focused(), w.CbFind);
  EXPECT_TRUE(messages.unexpected.isEmpty());
}

TEST_F(TripInfoWindowTest, ListsAndTimetablePrintedToPdf) {
  auto& w = *window;
  // The trip list.
  w.form().focus(w.DBGCruise);
  uitest::press(Qt::Key_F2);
  ASSERT_EQ(printed.size(), 1);
  const QString list = pdfText(printed[0]);
  EXPECT_TRUE(list.contains(QStringLiteral("Список рейсов"))) << list.toStdString();
  EXPECT_TRUE(list.contains(QStringLiteral("401")));
  EXPECT_TRUE(list.contains(QStringLiteral("402")));
  EXPECT_TRUE(list.contains(QStringLiteral("ТОВ Перевізник")));

  // The timetable of the first trip, with its page footer.
  w.form().focus(w.DBGCruise);
  uitest::press(Qt::Key_Return);
  ASSERT_TRUE(w.GbCruise_Time->isVisible());
  uitest::press(Qt::Key_F2);
  ASSERT_EQ(printed.size(), 2);
  const QString timetable = pdfText(printed[1]);
  EXPECT_TRUE(timetable.contains(QStringLiteral("Расписание"))) << timetable.toStdString();
  EXPECT_TRUE(timetable.contains(QStringLiteral("401 Тут - Б")));
  EXPECT_TRUE(timetable.contains(QStringLiteral("Пункт А")));
  EXPECT_TRUE(timetable.contains(QStringLiteral("10:00")));
  EXPECT_TRUE(timetable.contains(QStringLiteral("Лист 1 из 1")));

  // The destination list names both stations.
  uitest::press(Qt::Key_F9);
  w.form().focus(w.EdStation);
  uitest::press(Qt::Key_F6);  // the group of stations
  EXPECT_EQ(uitest::focused(), w.DtCruise);
  uitest::press(Qt::Key_Return);
  ASSERT_TRUE(w.GbCruise_St->isVisible());
  uitest::press(Qt::Key_F2);
  ASSERT_EQ(printed.size(), 3);
  const QString dest = pdfText(printed[2]);
  EXPECT_TRUE(dest.contains(QStringLiteral("Список рейсов до станции"))) << dest.toStdString();
  EXPECT_TRUE(dest.contains(QStringLiteral("Станция назначения Москва")));
  EXPECT_TRUE(dest.contains(QStringLiteral("402")));
}

// Without a presenter of its own a report opens in the print preview, whose tool bar also
// saves it as PDF.
TEST_F(TripInfoWindowTest, ReportOpensInThePreviewWithPdf) {
  exporting::setReportPresenter({});
  bool sawPdf = false;
  uitest::whenModal([&](QWidget* preview) {
    EXPECT_TRUE(preview->inherits("QPrintPreviewDialog"));
    sawPdf = preview->findChild<QAction*>(QStringLiteral("AcPdf")) != nullptr;
    static_cast<QDialog*>(preview)->reject();
  });
  window->form().focus(window->DBGCruise);
  uitest::press(Qt::Key_F2);
  EXPECT_TRUE(sawPdf);
  EXPECT_TRUE(printed.isEmpty());
}

// "Время" follows the date in the keyboard order: Tab from the date reaches it, Space ticks it,
// Enter goes through its two times (reachable only while it is ticked) and the last Enter selects
// the destination list departing within them.
TEST_F(TripInfoWindowTest, TimeWindowFieldsInTheKeyboardOrder) {
  auto& w = *window;
  w.chooseStation = [this](const QString&) {
    return std::optional<std::pair<int, QString>>({far, QStringLiteral("Пункт Б")});
  };
  w.form().focus(w.EdStation);
  uitest::press(Qt::Key_F2);
  EXPECT_EQ(w.EdStation->text(), QStringLiteral("Пункт Б"));
  EXPECT_FALSE(w.DtF->isEnabled());

  // Tab steps through the date's sections first, then leaves it for "Время".
  w.form().focus(w.DtCruise);
  for (int i = 0; i < 4 && uitest::focused() == w.DtCruise; ++i) uitest::press(Qt::Key_Tab);
  ASSERT_EQ(uitest::focused(), w.ChTime);
  uitest::press(Qt::Key_Space);
  ASSERT_TRUE(w.ChTime->isChecked());
  EXPECT_TRUE(w.DtF->isEnabled());
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.DtF);
  w.DtF->setTime(QTime(10, 0));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.DtF1);
  uitest::press(Qt::Key_Return);
  ASSERT_TRUE(w.GbCruise_St->isVisible());
  ASSERT_EQ(w.destinationTrips().size(), 1u);
  EXPECT_EQ(w.destinationTrips()[0].info.nomer, QStringLiteral("402"));

  // Unticked, Enter on it selects every trip of the day.
  uitest::press(Qt::Key_F9);
  w.form().focus(w.ChTime);
  uitest::press(Qt::Key_Space);
  EXPECT_FALSE(w.DtF1->isEnabled());
  uitest::press(Qt::Key_Return);
  ASSERT_TRUE(w.GbCruise_St->isVisible());
  EXPECT_EQ(w.destinationTrips().size(), 2u);
  EXPECT_TRUE(messages.unexpected.isEmpty());
}

// F4 on a destination trip opens its statement: the seats with their destinations and the
// passengers counted by destination. A pre-sale copy and, where every ticket needs a
// receipt, a ticket without one are not on it; a trip not made for the date has none.
TEST_F(TripInfoWindowTest, StatementOfADestinationTripOnF4) {
  auto& w = *window;
  const int cw = trips::FindCruise_Work(net.db(), trip, today);
  ASSERT_GT(cw, 0);
  net.ticket(cw, {3, net.here, mid, 0, 0, 7, std::nullopt, 9});  // moved to seat 9
  net.ticket(cw, {4, net.here, mid, 0, 5, 8});                   // a pre-sale copy
  net.ticket(cw, {5, net.here, mid, 0, 0, 0});                   // no receipt
  net.setting(QStringLiteral("CHECK_INF"), QStringLiteral("T"));
  w.chooseStation = [this](const QString&) {
    return std::optional<std::pair<int, QString>>({far, QStringLiteral("Пункт Б")});
  };
  w.form().focus(w.EdStation);
  uitest::press(Qt::Key_F2);
  w.form().focus(w.DtCruise);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.DBGCruise_St);
  ASSERT_EQ(w.destinationTrips().size(), 2u);

  std::vector<trips::StatementSeat> seats;
  std::vector<trips::StatementDestination> byStation;
  QString caption;
  bool enterMoved = false;
  uitest::whenModal([&](QWidget* modal) {
    auto* s = qobject_cast<trips::TFmInfCruise_Work*>(modal);
    ASSERT_NE(s, nullptr);
    seats = s->seats();
    byStation = s->destinations();
    caption = s->LbCaption->text();
    uitest::press(Qt::Key_Return);
    enterMoved = uitest::focused() == s->DBGStation;
    uitest::press(Qt::Key_F10);
  });
  uitest::press(Qt::Key_F4);
  ASSERT_EQ(seats.size(), 3u);
  EXPECT_EQ(seats[0].seat, 1);
  EXPECT_EQ(seats[0].destinationName, QStringLiteral("Пункт Б"));
  EXPECT_EQ(seats[2].seat, 3);
  EXPECT_EQ(seats[2].destinationName, QStringLiteral("Пункт А"));
  EXPECT_EQ(seats[2].movedTo, 9);
  ASSERT_EQ(byStation.size(), 2u);
  int toFar = 0, toMid = 0;
  for (const auto& d : byStation) (d.destination == far ? toFar : toMid) = d.count;
  EXPECT_EQ(toFar, 2);
  EXPECT_EQ(toMid, 1);
  EXPECT_TRUE(caption.startsWith(QStringLiteral("401 "))) << caption.toStdString();
  EXPECT_TRUE(enterMoved);

  // The afternoon trip has no instance today.
  uitest::showActive(&w);
  w.form().focus(w.DBGCruise_St);
  uitest::press(Qt::Key_Down);
  uitest::press(Qt::Key_F4);
  EXPECT_TRUE(messages.contains(QStringLiteral("Отсутствует информация ")));
}

// F5 opens today's timetable: the trips that leave here today; Enter shows the stops of one
// with the fares from here, F9 goes back, F10 closes.
TEST_F(TripInfoWindowTest, CurrentTimetableOnF5) {
  std::vector<QString> nomers;
  QString ends, stopsTitle;
  std::vector<trips::StopInfo> stops;
  bool backToTrips = false;
  uitest::whenModal([&](QWidget* modal) {
    auto* d = qobject_cast<trips::TFmCruise_Day_Cashier*>(modal);
    ASSERT_NE(d, nullptr);
    for (const auto& t : d->trips()) nomers.push_back(t.nomer);
    ends = d->LbFirstLast->text();
    EXPECT_FALSE(d->GbStops->isVisible());
    EXPECT_EQ(uitest::focused(), d->DBGCruise);
    uitest::press(Qt::Key_Return);
    EXPECT_TRUE(d->GbStops->isVisible());
    stops = d->stops();
    stopsTitle = d->GbStops->title();
    uitest::press(Qt::Key_F9);
    backToTrips = !d->GbStops->isVisible() && uitest::focused() == d->DBGCruise;
    uitest::press(Qt::Key_F10);
  });
  window->form().focus(window->DBGCruise);
  uitest::press(Qt::Key_F5);
  EXPECT_EQ(nomers, (std::vector<QString>{QStringLiteral("401"), QStringLiteral("402")}));
  EXPECT_TRUE(ends.endsWith(QStringLiteral("Пункт Б"))) << ends.toStdString();
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[2].name, QStringLiteral("Пункт Б"));
  EXPECT_GT(stops[2].fare, stops[1].fare);
  EXPECT_TRUE(stopsTitle.contains(QStringLiteral("401 08:00"))) << stopsTitle.toStdString();
  EXPECT_TRUE(backToTrips);
  EXPECT_TRUE(messages.unexpected.isEmpty());
}
