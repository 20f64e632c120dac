// The directory windows driven with key events and their context menus on a real embedded
// station database through the data module: every picker returns its row, a route's rate row
// is added and set, a carrier's rate by trip kind changed from its window reaches the fare,
// a bus is deleted without touching another bus's routes, models are merged, and a cashier
// without the administrator's right is refused every edit.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "desk/dmst.h"
#include "desk/rights.h"
#include "reference/ui/fm_bus.h"
#include "reference/ui/fm_carrier.h"
#include "reference/ui/fm_route.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "trips/tariffs.h"

using namespace reference;

namespace {

constexpr int kAdmin = 1, kCashier = 2;

// Letters typed into the focused field the way a Cyrillic keyboard sends them.
void typeText(const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
}

class RoutesCarriersBusesWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = net.db();
    far = net.station(QStringLiteral("Пункт Б"));
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (1, ?, '1', 'T', 'T')",
            {QStringLiteral("Адміністратор")});
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (2, ?, '2', 'T', 'F')",
            {QStringLiteral("Касир")});
    db.exec("INSERT INTO ROUTE (ROUTE, NAME, IN_ST, OUT_ST, NOMER_MNST) VALUES (1, ?, ?, ?, 77)",
            {QStringLiteral("Тут - Б"), net.here, far});
    db.exec("INSERT INTO ROUTE (ROUTE, NAME) VALUES (2, ?)", {QStringLiteral("Тут - В")});
    db.exec("INSERT INTO CARRIER (CARRIER, NAME, KOD_REP) VALUES (1, ?, 501)",
            {QStringLiteral("ТОВ Авто")});
    db.exec("INSERT INTO CARRIER (CARRIER, NAME, KOD_REP) VALUES (2, ?, 502)",
            {QStringLiteral("ТОВ Перевізник")});
    db.exec(
        "INSERT INTO CARRIER_TYPE_CRUISE (CARRIER_TYPE_CRUISE, CARRIER, VID, ST_TAKE, "
        "DAT_BEGIN) VALUES (1, 2, ?, 3, ?)",
        {QStringLiteral("ПРГ"), QDate(2020, 1, 1)});
    model = net.markBus(QStringLiteral("Богдан"), 30);
    other = net.markBus(QStringLiteral("Еталон"), 20);
    tripsfix::TripPlan p;
    p.markBus = other;
    p.stops = {{net.here, QTime(8, 0)}, {far, QTime(10, 0), 100}};
    trip = net.trip(p);
    db.exec("UPDATE CRUISE SET ROUTE = 1, CARRIER = 2 WHERE CRUISE = ?", {trip});
    Buses buses(db);
    mine = buses.add(other, QStringLiteral("Еталон"), QStringLiteral("ВА1234АВ"));
    twin = buses.add(model, QStringLiteral("Богдан"), QStringLiteral("ВА1234АВ"));
    buses.addRoute(mine, 1);
    buses.addRoute(mine, 2);
    buses.addRoute(twin, 1);

    static int n = 0;
    const QString dir = testsupport::tempDir() + "/directories" + QString::number(n++);
    QDir().mkpath(dir);
    QFile ini(dir + "/station.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write((net.path() + "\r\n1\r\n").toUtf8());
    ini.close();
    dm.credentials = testsupport::testCredentials();
    ASSERT_EQ(dm.DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
    dm.CurCashier = kAdmin;
    msgs.shown.clear();
  }
  int scalar(const QString& sql, const db::Params& p = {}) {
    return net.db().scalar(sql, p).toInt();
  }
  static QAction* action(QMenu* menu, const char* name) {
    auto* a = menu->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
  }

  testsupport::ScriptedMessages msgs;
  tripsfix::Network net;
  desk::TDmSt dm;
  int far = 0, model = 0, other = 0, trip = 0, mine = 0, twin = 0;
};

}  // namespace

TEST_F(RoutesCarriersBusesWindowsTest, EachPickerReturnsItsRow) {
  // Routes: typing narrows the list to the names that begin with the text; Enter moves to the
  // list, Enter there takes the route.
  uitest::whenModal([](QWidget*) {
    typeText(QStringLiteral("тут - в"));
    uitest::press(Qt::Key_Return);
    uitest::press(Qt::Key_Return);
  });
  const ChosenRoute route = ChooseRoute(dm);
  EXPECT_EQ(route.key, 2);
  EXPECT_EQ(route.name, QStringLiteral("Тут - В"));
  uitest::whenModal([](QWidget*) {
    uitest::press(Qt::Key_Return);
    uitest::press(Qt::Key_Return);
  });
  EXPECT_EQ(ChooseRoute(dm).nomerMnst, 77);

  // Carriers: F5 finds a fragment; Esc leaves without one even after one was highlighted.
  uitest::whenModal([](QWidget*) {
    typeText(QStringLiteral("перев"));
    uitest::press(Qt::Key_F5);
    uitest::press(Qt::Key_Return);
  });
  const ChosenCarrier carrier = ChooseCarrier(dm);
  EXPECT_EQ(carrier.key, 2);
  EXPECT_EQ(carrier.kodRep, 502);
  uitest::whenModal([](QWidget*) {
    uitest::press(Qt::Key_Return);
    uitest::press(Qt::Key_Escape);
  });
  EXPECT_EQ(ChooseCarrier(dm).key, 0);

  // Buses: the whole list; the second bus taken.
  uitest::whenModal([](QWidget* w) {
    auto* list = w->findChild<QTableView*>(QStringLiteral("DBGBus"));
    ASSERT_NE(list, nullptr);
    list->setFocus();
    uitest::press(Qt::Key_Down);
    uitest::press(Qt::Key_Return);
  });
  const ChosenBus bus = ChooseBus(dm);
  EXPECT_EQ(bus.key, twin);
  EXPECT_EQ(bus.model, QStringLiteral("Богдан"));
  EXPECT_EQ(bus.nomer, QStringLiteral("ВА1234АВ"));

  // Models: opened with a fragment of the name.
  uitest::whenModal([](QWidget*) {
    uitest::press(Qt::Key_Return);
    uitest::press(Qt::Key_Return);
  });
  const ChosenModel m = ChooseBusModel(dm, QStringLiteral("тал"));
  EXPECT_EQ(m.key, other);
  EXPECT_EQ(m.seat, 20);
}

TEST_F(RoutesCarriersBusesWindowsTest, RouteRateRowAddedAndSet) {
  TFmRoute w(dm);
  uitest::showActive(&w);
  ASSERT_EQ(w.current()->key, 1);
  EXPECT_EQ(w.EdNomer_Mnst->text(), QStringLiteral("77"));
  EXPECT_EQ(w.buses().size(), 2u);
  EXPECT_TRUE(w.rateRows().empty());

  msgs.answer(QDate(2025, 1, 1));
  action(w.PmProc, "AcProcAdd")->trigger();
  ASSERT_EQ(w.rateRows().size(), 1u);
  msgs.answer(2.5);
  action(w.PmProc, "AcStTakeChange")->trigger();
  action(w.PmProc, "AcStTakeToggleUnit")->trigger();
  ASSERT_EQ(w.rateRows().size(), 1u);
  EXPECT_EQ(w.rateRows()[0].rates.stTake, 2.5);
  EXPECT_TRUE(w.rateRows()[0].rates.stTakeFix);
  const trips::FareRates r = trips::TripRates(net.db(), trip, net.here, QDate(2025, 2, 1));
  EXPECT_DOUBLE_EQ(r.stTake, 2.5);
  EXPECT_TRUE(r.stTakeFix);

  // Closing on its own first day is refused; the route's own rate is set from the list's menu.
  msgs.answer(QDate(2025, 1, 1));
  action(w.PmProc, "AcProcClose")->trigger();
  EXPECT_TRUE(msgs.contains(QStringLiteral("Не верно указана дата ")));
  msgs.answer(12.0);
  action(w.PmRoute, "AcRetPriceChange")->trigger();
  EXPECT_EQ(w.current()->rates.retPrice, 12.0);
  EXPECT_EQ(scalar("SELECT RET_PRICE FROM ROUTE WHERE ROUTE = 1"), 12);
}

TEST_F(RoutesCarriersBusesWindowsTest, CarrierRateByTripKindChangedReachesTheFare) {
  TFmCarrier w(dm);
  uitest::showActive(&w);
  w.form().focus(w.DBGCarrier);
  uitest::press(Qt::Key_Down);
  ASSERT_EQ(w.current()->key, 2);
  ASSERT_EQ(w.rateRows().size(), 1u);
  EXPECT_EQ(w.buses().size(), 0u);

  msgs.answer(4.5);
  action(w.PmProc, "AcStTakeChange")->trigger();
  EXPECT_EQ(w.rateRows()[0].rates.stTake, 4.5);
  EXPECT_DOUBLE_EQ(trips::TripRates(net.db(), trip, net.here, QDate::currentDate()).stTake, 4.5);

  // F2: the carrier's trips running today.
  uitest::press(Qt::Key_F2);
  ASSERT_EQ(w.trips().size(), 1u);
  EXPECT_EQ(w.trips()[0].route, QStringLiteral("Тут - Б"));

  // A letter typed in the list goes on in the search field.
  typeText(QStringLiteral("т"));
  EXPECT_EQ(uitest::focused(), w.EdFind);
  EXPECT_EQ(w.EdFind->text(), QStringLiteral("т"));
  EXPECT_EQ(w.carriers().size(), 2u);
  typeText(QStringLiteral("ов п"));
  ASSERT_EQ(w.carriers().size(), 1u);
  EXPECT_EQ(w.carriers()[0].key, 2);
}

TEST_F(RoutesCarriersBusesWindowsTest, BusDeletedWithoutTouchingAnotherBussRoutes) {
  TFmBus w(dm);
  uitest::showActive(&w);
  ASSERT_EQ(w.buses().size(), 2u);
  ASSERT_EQ(w.current()->key, mine);
  EXPECT_EQ(w.routes().size(), 2u);

  msgs.answer(true);
  action(w.PmBus, "AcDelete")->trigger();
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Готово ")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BUS WHERE BUS = ?", {mine}), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROUTE_BUS WHERE BUS = ?", {mine}), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROUTE_BUS WHERE BUS = ?", {twin}), 1);
  // The deleted bus stays in the list, without its key, until the list is read again.
  ASSERT_EQ(w.buses().size(), 2u);
  EXPECT_EQ(w.buses()[0].key, 0);
  w.find();
  EXPECT_EQ(w.buses().size(), 1u);
}

TEST_F(RoutesCarriersBusesWindowsTest, BusAddedFromTheModelAndPlateFields) {
  TFmBus w(dm);
  uitest::showActive(&w);
  w.form().focus(w.EdModel);
  typeText(QStringLiteral("бог"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.DBGModel);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.EdNomer);
  typeText(QStringLiteral("ва1234ав"));
  msgs.answer(true);  // "Данный номер присутствует. Продолжить"
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(msgs.asked.size(), 1);
  ASSERT_EQ(w.buses().size(), 3u);
  EXPECT_EQ(w.current()->nomer, QStringLiteral("ВА1234АВ"));
  EXPECT_EQ(w.current()->nmarkBus, QStringLiteral("Богдан"));
  EXPECT_EQ(uitest::focused(), w.EdSeat);
}

TEST_F(RoutesCarriersBusesWindowsTest, ModelsMergedFromTheModelDirectory) {
  TFmMark_Bus w(dm);
  uitest::showActive(&w);
  ASSERT_EQ(w.models().size(), 2u);
  w.form().focus(w.DBGMark);
  uitest::press(Qt::Key_F5);  // "Богдан" kept
  uitest::press(Qt::Key_Down);
  uitest::press(Qt::Key_F6);  // "Еталон" merged into it
  EXPECT_EQ(w.Ed2->text(), QStringLiteral("Еталон"));
  w.ChDelete->setChecked(true);
  msgs.answer(true);
  w.BtMerge->click();
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Готово ")));
  EXPECT_EQ(scalar("SELECT MARK_BUS FROM BUS WHERE BUS = ?", {mine}), model);
  EXPECT_EQ(scalar("SELECT MARK_BUS FROM CRUISE WHERE CRUISE = ?", {trip}), model);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM MARK_BUS WHERE MARK_BUS = ?", {other}), 0);
  EXPECT_EQ(w.models().size(), 1u);
}

TEST_F(RoutesCarriersBusesWindowsTest, CashierWithoutTheRightIsRefusedEveryEdit) {
  dm.CurCashier = kCashier;
  TFmRoute routes(dm);
  TFmCarrier carriers(dm);
  TFmBus buses(dm);
  TFmMark_Bus models(dm);
  carriers.DBGCarrier->selectRow(1);
  models.DBGMark->selectRow(0);
  const struct {
    const char* what;
    std::function<void()> edit;
  } edits[] = {
      {"route rate", [&] { action(routes.PmRoute, "AcStTakeChange")->trigger(); }},
      {"route rate row", [&] { action(routes.PmProc, "AcProcAdd")->trigger(); }},
      {"carrier rate", [&] { action(carriers.PmProc, "AcStTakeClear")->trigger(); }},
      {"bus", [&] { action(buses.PmBus, "AcDelete")->trigger(); }},
      {"model seats",
       [&] {
         models.EdSeat->setText("45");
         models.form().enter(models.EdSeat);
       }},
  };
  for (const auto& e : edits) {
    msgs.shown.clear();
    e.edit();
    EXPECT_EQ(msgs.shown, QStringList{desk::noRightMessage()}) << e.what;
  }
  EXPECT_TRUE(msgs.asked.isEmpty());
  EXPECT_EQ(scalar("SELECT ST_TAKE FROM CARRIER_TYPE_CRUISE WHERE CARRIER_TYPE_CRUISE = 1"), 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BUS"), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ROUTE_PROC"), 0);
  EXPECT_EQ(scalar("SELECT SEAT FROM MARK_BUS WHERE MARK_BUS = ?", {model}), 30);
}

TEST_F(RoutesCarriersBusesWindowsTest, ModelChangedAndModelsCopiedAtAnotherStation) {
  tripsfix::Network there;
  Buses theirs(there.db());
  const int theirBus = theirs.add(there.markBus(QStringLiteral("Старий"), 20),
                                  QStringLiteral("Старий"), QStringLiteral("ВА1234АВ"));

  // The bus's model at the station named: the model is created there by its name.
  TFmBus buses(dm);
  buses.chooseStation = [&] { return there.path(); };
  uitest::showActive(&buses);
  ASSERT_EQ(buses.current()->key, mine);
  buses.ChOne->setChecked(true);
  msgs.answer(true);
  buses.BtModelRemote->click();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("Удачно")});
  EXPECT_EQ(theirs.bus(theirBus)->modelName, QStringLiteral("Еталон"));
  EXPECT_FALSE(dm.DbCousin.isOpen());
  buses.close();

  // The listed models copied there: the one missing is added; the word is the last model's
  // ("Еталон", made there just now).
  TFmMark_Bus models(dm);
  uitest::showActive(&models);
  models.EdStation->setText(there.path());
  msgs.shown.clear();
  msgs.answer(true);
  models.BtCopy->click();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("Присутствует")});
  EXPECT_EQ(BusModels(there.db()).list(QStringLiteral("богдан"), false).size(), 1u);
}

TEST_F(RoutesCarriersBusesWindowsTest, RouteNumberTakenOffAnotherStationsRoutes) {
  tripsfix::Network there;
  there.db().exec("INSERT INTO ROUTE (ROUTE, NAME, NOMER_MNST) VALUES (5, ?, 77)",
                  {QStringLiteral("Там - Б")});
  there.db().exec("INSERT INTO ROUTE (ROUTE, NAME, NOMER_MNST) VALUES (6, ?, 78)",
                  {QStringLiteral("Там - В")});
  TFmRoute w(dm);
  uitest::showActive(&w);
  w.EdStation->setText(there.path());
  // A route without a register number has nothing to take off.
  w.DBGRoute->selectRow(1);
  action(w.PmRoute, "AcRemoveNumber")->trigger();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("Отсутствует информация о коде ")});
  w.DBGRoute->selectRow(0);
  msgs.shown.clear();
  msgs.answer(true);
  action(w.PmRoute, "AcRemoveNumber")->trigger();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("Удачно")});
  EXPECT_TRUE(there.db().scalar("SELECT NOMER_MNST FROM ROUTE WHERE ROUTE = 5").isNull());
  EXPECT_EQ(there.db().scalar("SELECT NOMER_MNST FROM ROUTE WHERE ROUTE = 6").toInt(), 78);
  // Ours keeps it.
  EXPECT_EQ(scalar("SELECT NOMER_MNST FROM ROUTE WHERE ROUTE = 1"), 77);
}
