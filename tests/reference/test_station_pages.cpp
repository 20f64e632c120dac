// The station's further directory pages on a real embedded station database through the data
// module: rates by trip type (an open row refuses new rates of its type; after closing on a
// day, rates from that day are refused and from the next accepted; an empty type stands
// apart), the trip-type window, groups (a station twice refused, a group chosen by Enter),
// main and subordinate codes, and a trip's fees at the station.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include "desk/dmst.h"
#include "desk/rights.h"
#include "reference/ui/fm_station_pages.h"
#include "reference/ui/fm_type_cruise.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"
#include "tests/ui/ui_test_util.h"

using namespace reference;

namespace {

// Keys of the two CASHIER rows inserted in SetUp: cashier 1 has ADM 'T' and cashier 2 has ADM 'F'.
// Tests switch dm.CurCashier between them to see a save refused for want of the right.
constexpr int kAdmin = 1, kCashier = 2;

// Each test gets a fresh network database, a data module started on it from a station.ini in a
// directory of its own, and the pages shown active. The pages read the current station through a
// lambda over the member `station`, so a test sets `station` before it acts and the pages see the
// new value at once.
class StationPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = net.db();
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (1, ?, '1', 'T', 'T')",
            {QStringLiteral("Адміністратор")});
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (2, ?, '2', 'T', 'F')",
            {QStringLiteral("Касир")});
    // The station that most tests make current by assigning it to `station`.
    far = net.station(QStringLiteral("Пункт Б"));
    // The counter lives for the whole test process, so each SetUp writes its station.ini into a
    // directory no earlier test used.
    static int n = 0;
    const QString dir = testsupport::tempDir() + "/stationpages" + QString::number(n++);
    QDir().mkpath(dir);
    QFile ini(dir + "/station.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The ini holds the network database's path and a second line of 1, separated by CRLF;
    // DataModuleCreate reads it from this directory.
    ini.write((net.path() + "\r\n1\r\n").toUtf8());
    ini.close();
    dm.credentials = testsupport::testCredentials();
    // A start that is not Ready stops the test here, before the pages are built on a data module
    // that did not open.
    ASSERT_EQ(dm.DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
    dm.CurCashier = kAdmin;
    // The lambda captures `this`, not the value, so the station starts as 0 and later assignments
    // in a test body reach the pages.
    pages = std::make_unique<TStationPages>(dm, [this] { return station; });
    uitest::showActive(pages.get());
  }
  // Destroys the pages in TearDown, while the data module and the network they use still exist.
  void TearDown() override { pages.reset(); }
  // New rates typed into the page and saved.
  void enterRates(const QString& type, const QDate& begin, const QString& stTake = "1.5") {
    // The first rate defaults to "1.5", and an empty QString leaves that field blank for the
    // "missing rate" case. The commission, baggage and return-price fields are always 2, 3 and 10.
    auto& p = *pages;
    p.EdType->setText(type);
    p.EdStTake->setText(stTake);
    p.EdKomission->setText(QStringLiteral("2"));
    p.EdBaggage->setText(QStringLiteral("3"));
    p.EdRetPrice->setText(QStringLiteral("10"));
    p.DtBegin->setDate(begin);
    p.BtTypeSave->click();
  }
  // Returns the first row with that short name that is not closed, or nullptr when no row of that
  // type is open.
  const TypeRateRow* openRow(const QString& type) {
    for (const auto& r : pages->typeRows())
      if (r.shortName == type && !r.closed()) return &r;
    return nullptr;
  }
  // Selects the view row at the position of the matching key in typeRows(). If two rows match, the
  // later one ends up selected; if none match, the selection is left as it was.
  void selectType(int key) {
    for (size_t i = 0; i < pages->typeRows().size(); ++i)
      if (pages->typeRows()[i].key == key) pages->DBGType->selectRow(static_cast<int>(i));
  }
  // Looks the action up by object name among the menu's children. EXPECT rather than ASSERT
  // records a missing name as a failure and still returns the null pointer.
  static QAction* action(QMenu* menu, const char* name) {
    auto* a = menu->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
  }

  // Holds the messages the code shows, the questions it asks, and the answers queued for those
  // questions.
  testsupport::ScriptedMessages msgs;
  tripsfix::Network net;
  desk::TDmSt dm;
  int far = 0;
  int station = 0;
  std::unique_ptr<TStationPages> pages;
};

}  // namespace

TEST_F(StationPagesTest, RatesByTripTypeKeepOneOpenRowPerType) {
  station = far;
  auto& p = *pages;
  const QDate d(2026, 3, 10);
  // The box is ticked first so that typeRows() holds the station's rows; unticked, the list stays
  // empty.
  p.ChView->setChecked(true);
  // The type is typed in lower case and comes back as "ПРГ", so it is stored in upper case. The
  // type field is cleared after a save that is accepted.
  enterRates(QStringLiteral("прг"), d);
  ASSERT_EQ(p.typeRows().size(), 1u);
  EXPECT_EQ(p.typeRows()[0].shortName, QStringLiteral("ПРГ"));
  EXPECT_TRUE(p.EdType->text().isEmpty());

  // Cases after the first row: {type, begin, missing rate, message or empty when accepted}.
  struct Case {
    const char* type;
    QDate begin;
    bool blankRate;
    QString message;
  };
  // The first case is refused because an open ПРГ row already exists, even though it begins five
  // days later. The second case is refused for its blank first rate before the type is considered.
  const Case refused[] = {
      {"ПРГ", d.addDays(5), false,
       QStringLiteral("Информация о процентных ставках по данному виду рейса присутствует ")},
      {"МЖД", d, true, QStringLiteral("Отсутствует информация о процентных ставках ")},
  };
  for (const Case& c : refused) {
    msgs.shown.clear();
    // Cases that are not blank pass "1", so they differ from the existing row in the rate as well
    // as in the date.
    enterRates(QString::fromUtf8(c.type), c.begin, c.blankRate ? QString() : QStringLiteral("1"));
    EXPECT_EQ(msgs.shown, QStringList{c.message}) << c.type;
  }
  // Neither refused case added a row.
  EXPECT_EQ(p.typeRows().size(), 1u);

  // Rates without a type stand apart: stored with SHORT NULL beside the open "ПРГ" row.
  msgs.shown.clear();
  // The empty type is accepted without any message, even though a ПРГ row is open. The database
  // then holds exactly one row whose SHORT is NULL.
  enterRates(QString(), d);
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(net.db().scalar("SELECT COUNT(*) FROM TYPE_CRUISE WHERE SHORT IS NULL").toInt(), 1);

  // Closing the open row on day D: new rates from D refused, from D+1 accepted.
  const TypeRateRow* open = openRow(QStringLiteral("ПРГ"));
  ASSERT_NE(open, nullptr);
  selectType(open->key);
  const QDate closedOn = d.addDays(20);
  // The close action asks for a closing date, and the queued answer is d plus 20 days.
  msgs.answer(closedOn);
  action(p.PmType, "AcTypeClose")->trigger();
  EXPECT_EQ(openRow(QStringLiteral("ПРГ")), nullptr);
  msgs.shown.clear();
  // Both tries use the closing date D: the day itself is refused, and only the next day, D+1,
  // opens a new ПРГ row.
  enterRates(QStringLiteral("ПРГ"), closedOn);
  EXPECT_EQ(msgs.shown,
            QStringList{QStringLiteral("Текущая дата меньше последней даты закрытия ")});
  enterRates(QStringLiteral("ПРГ"), closedOn.addDays(1));
  ASSERT_NE(openRow(QStringLiteral("ПРГ")), nullptr);

  // The closed row cannot be opened while the new one is open.
  for (const auto& r : p.typeRows())
    if (r.closed()) selectType(r.key);
  msgs.shown.clear();
  action(p.PmType, "AcTypeReopen")->trigger();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("Имеется активная информация ")});

  // A unit switch.
  const int key = openRow(QStringLiteral("ПРГ"))->key;
  selectType(key);
  // After one trigger the stored BAGGAGE_FIX flag of the open row reads 'T'.
  action(p.PmType, "AcTypeFixBAGGAGE_FIX")->trigger();
  EXPECT_EQ(net.db()
                .scalar("SELECT BAGGAGE_FIX FROM TYPE_CRUISE WHERE TYPE_CRUISE = ?", {key})
                .toString(),
            QStringLiteral("T"));

  // A cashier without the right is refused.
  dm.CurCashier = kCashier;
  msgs.shown.clear();
  enterRates(QStringLiteral("МЖР"), d);
  EXPECT_EQ(msgs.shown, QStringList{desk::noRightMessage()});
}

TEST_F(StationPagesTest, TripTypeWindowAddsAndDeletes) {
  // The window is built for station far and shows that station's name in EdStation.
  TFmTypeCruise w(dm, far);
  uitest::showActive(&w);
  EXPECT_EQ(w.EdStation->text(), QStringLiteral("Пункт Б"));
  // Focus starts in the name field and Enter moves it to the short name. Enter there tries to
  // save, which is refused because the name is still empty.
  ASSERT_EQ(uitest::focused(), w.EdName);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.EdShort);
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(msgs.contains(QStringLiteral("Отсутствует информация о полном наименовании ")));
  // The padded name is stored trimmed, without its leading and trailing spaces.
  w.EdName->setText(QStringLiteral(" Міжміський "));
  w.EdShort->setText(QStringLiteral("МЖ"));
  // Focus is put back on the short-name field so that the next Enter saves the row.
  w.form().focus(w.EdShort);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.rows().size(), 1u);
  EXPECT_EQ(w.rows()[0].name, QStringLiteral("Міжміський"));
  EXPECT_EQ(uitest::focused(), w.DBGType);
  // The delete button asks a question, and the queued yes answer removes the only row.
  msgs.answer(true);
  w.BtDelete->click();
  EXPECT_TRUE(w.rows().empty());
}

TEST_F(StationPagesTest, GroupsRefuseAStationTwiceAndHandTheGroupBack) {
  auto& p = *pages;
  // Page 1 holds the groups.
  p.setCurrentIndex(1);
  p.EdGroup->setText(QStringLiteral("Південь"));
  p.BtGroupSave->click();
  ASSERT_EQ(p.groups().size(), 1u);
  // `station` is set only after the group is saved, because the member button adds the current
  // station to the selected group.
  station = far;
  p.BtMemberAdd->click();
  ASSERT_EQ(p.members().size(), 1u);
  EXPECT_EQ(p.members()[0].name, QStringLiteral("Пункт Б"));
  // The second add is refused with a message and the member count stays at one.
  p.BtMemberAdd->click();
  EXPECT_TRUE(msgs.contains(QStringLiteral("Данная автостанция присутствует в группе ")));
  EXPECT_EQ(p.members().size(), 1u);

  // The second argument of groupChosen carries the group's name.
  QSignalSpy chosen(&p, &TStationPages::groupChosen);
  p.DBGGroup->setFocus();
  QTest::keyClick(p.DBGGroup, Qt::Key_Return);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(1).toString(), QStringLiteral("Південь"));

  // After the question is answered yes, deleting the group also leaves no rows at all in
  // GRUP_ST_INF.
  msgs.answer(true);
  p.BtGroupDelete->click();
  EXPECT_TRUE(p.groups().empty());
  EXPECT_EQ(net.db().scalar("SELECT COUNT(*) FROM GRUP_ST_INF").toInt(), 0);
}

TEST_F(StationPagesTest, MainAndSubordinateCodes) {
  auto& db = net.db();
  const int main = net.station(QStringLiteral("Місто"));
  const int sub = net.station(QStringLiteral("Місто, АС-2"));
  // The search is run after both codes are set: upper-case "МІСТО" finds Місто among the main
  // codes and Місто, АС-2 among the subordinate codes.
  db.exec("UPDATE STATION SET KOD = '6810100' WHERE STATION = ?", {main});
  db.exec("UPDATE STATION SET KOD = '6810102' WHERE STATION = ?", {sub});
  auto& p = *pages;
  // Page 3 holds the codes.
  p.setCurrentIndex(3);
  p.EdCode->setText(QStringLiteral("МІСТО"));
  p.BtCodeFind->click();
  ASSERT_EQ(p.mainCodes().size(), 1u);
  EXPECT_EQ(p.mainCodes()[0].station, main);
  ASSERT_EQ(p.subCodes().size(), 1u);
  EXPECT_EQ(p.subCodes()[0].station, sub);
}

TEST_F(StationPagesTest, FeesOfATripNeedATrip) {
  station = far;
  auto& p = *pages;
  // Page 4 holds the fees, and with no trip chosen yet the fees button is refused with "Не указан
  // рейс".
  p.setCurrentIndex(4);
  p.BtFees->click();
  EXPECT_TRUE(msgs.contains(QStringLiteral("Не указан рейс ")));
  tripsfix::TripPlan plan;
  plan.stops = {{net.here, QTime(8, 0)}, {far, QTime(9, 0), 50}};
  const int trip = net.trip(plan);
  // Replacing chooseTrip makes BtTrip take this trip key and the number "101" without opening a
  // picker.
  p.chooseTrip = [trip] { return std::make_pair(trip, QStringLiteral("101")); };
  p.BtTrip->click();
  EXPECT_EQ(p.EdTrip->text(), QStringLiteral("101"));
  p.BtFees->click();
  // Only the labels of the fees text are checked, not the amounts it shows.
  EXPECT_TRUE(p.EdFees->text().startsWith(QStringLiteral("Ст. сбор = ")));
  EXPECT_TRUE(p.EdFees->text().contains(QStringLiteral(" Комиссия = ")));
}
