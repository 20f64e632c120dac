// The station directory driven with key events on the offscreen platform, on a real embedded
// station database through the data module: F2 in the sale window's destination field opens
// it and the station picked becomes the departure; a merge run from the page "Корректировка"
// moves the rows of the merged station; a merge into itself and a cashier without the
// administrator's right are refused with nothing changed; this workstation's station is not
// deleted, another one is, after the question; "DBF" appends the list to station.dbf each
// time; the station's further pages are tabs of the directory, once each, acting on the
// station under its cursor and handing a group or a search back to it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "desk/dmst.h"
#include "desk/rights.h"
#include "export/dbase.h"
#include "reference/ui/fm_station.h"
#include "reference/ui/fm_station_pages.h"
#include "sale/ui/fm_mcashier.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"
#include "tests/ui/ui_test_util.h"

using namespace reference;

namespace {

constexpr int kAdmin = 1, kCashier = 2;

// Letters typed into the focused field the way a Cyrillic keyboard sends them.
void typeText(const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
}

// Puts the directory's cursor on the station with that name.
void select(TFmStation& w, const QString& name) {
  const auto& rows = w.stations();
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    if (rows[i].name == name) {
      w.DBGStation->selectRow(i);
      return;
    }
  ADD_FAILURE() << "no station " << name.toStdString();
}

class StationWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = net.db();
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (1, ?, '1', 'T', 'T')",
            {QStringLiteral("Адміністратор")});
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (2, ?, '2', 'T', 'F')",
            {QStringLiteral("Касир")});
    keep = net.station(QStringLiteral("Вінниця"));
    gone = net.station(QStringLiteral("Винница"));
    db.exec("INSERT INTO ROUTE (ROUTE, NAME, IN_ST, OUT_ST) VALUES (1, ?, ?, ?)",
            {QStringLiteral("Тут - Вінниця"), net.here, gone});
    db.exec("INSERT INTO TICKET (FROM_ST, TO_ST, SEAT, CHECK_INF) VALUES (?, ?, 4, 9)",
            {net.here, gone});

    static int n = 0;
    const QString dir = testsupport::tempDir() + "/stations" + QString::number(n++);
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
  int refsTo(int s) {
    return scalar("SELECT COUNT(*) FROM ROUTE WHERE OUT_ST = ?", {s}) +
           scalar("SELECT COUNT(*) FROM TICKET WHERE TO_ST = ?", {s});
  }
  // F5 on the station that stays, F7 on the one that goes, "Удалить после переноса", and
  // "Выполнить" with the answer given to the question.
  void merge(TFmStation& w, const QString& stays, const QString& goes) {
    w.form().focus(w.DBGStation);
    select(w, stays);
    uitest::press(Qt::Key_F5);
    select(w, goes);
    uitest::press(Qt::Key_F7);
    w.ChDelete->setChecked(true);
    w.BtMerge->click();
  }

  testsupport::ScriptedMessages msgs;
  tripsfix::Network net;
  desk::TDmSt dm;
  int keep = 0, gone = 0;
};

}  // namespace

TEST_F(StationWindowsTest, F2InTheSaleWindowsDestinationPicksTheDepartureFromTheDirectory) {
  sale::TFmMCashier w(dm, 0);
  // As the program sets it up: the directory is the picker.
  w.chooseStation = [this]() -> std::optional<std::pair<int, QString>> {
    const ChosenStation s = ChooseStation(dm);
    if (s.key <= 0) return std::nullopt;
    return std::make_pair(s.key, s.name);
  };
  uitest::showActive(&w);
  w.form().focus(w.EdFStation);
  uitest::whenModal([](QWidget* picker) {
    EXPECT_EQ(picker->objectName(), QStringLiteral("TFmStation"));
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Справочник пунктов назначения"));
    typeText(QStringLiteral("вінн"));
    uitest::press(Qt::Key_Return);  // to the list
    uitest::press(Qt::Key_Return);  // take the station
  });
  uitest::press(Qt::Key_F2);
  EXPECT_EQ(w.flow().departure, keep);
  EXPECT_EQ(w.LDepStation->text(), QStringLiteral("Вінниця"));

  // Leaving the directory with F10 keeps the departure. (The sale window gets the keyboard
  // back by hand: the window manager's part on the offscreen platform.)
  uitest::showActive(&w);
  w.form().focus(w.EdFStation);
  uitest::whenModal([](QWidget*) { uitest::press(Qt::Key_F10); });
  uitest::press(Qt::Key_F2);
  EXPECT_EQ(w.flow().departure, keep);
}

TEST_F(StationWindowsTest, ChooseStationStartsWithTheSearchTextAndF10ChoosesNothing) {
  uitest::whenModal([](QWidget* picker) {
    auto* find = picker->findChild<QLineEdit*>(QStringLiteral("EdFind"));
    EXPECT_EQ(find->text(), QStringLiteral("Вин"));
    EXPECT_EQ(find->cursorPosition(), 3);
    uitest::press(Qt::Key_Return);
    uitest::press(Qt::Key_Return);
  });
  const ChosenStation s = ChooseStation(dm, QStringLiteral("Вин"));
  EXPECT_EQ(s.key, gone);
  EXPECT_EQ(s.name, QStringLiteral("Винница"));
  uitest::whenModal([](QWidget*) { uitest::press(Qt::Key_F10); });
  EXPECT_EQ(ChooseStation(dm).key, 0);
}

TEST_F(StationWindowsTest, AMergeFromTheWindowMovesTheRowsAndDeletesTheStation) {
  TFmStation w(dm);
  uitest::showActive(&w);
  msgs.answer(true);
  merge(w, QStringLiteral("Вінниця"), QStringLiteral("Винница"));
  EXPECT_TRUE(msgs.asked.contains(QStringLiteral(" Производить корректировку ")));
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Готово "))) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(refsTo(gone), 0);
  EXPECT_EQ(refsTo(keep), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {gone}), 0);
  EXPECT_TRUE(w.EdSt1->text().isEmpty());
  EXPECT_TRUE(w.EdSt2->text().isEmpty());
}

TEST_F(StationWindowsTest, RefusedMergesAskNothingAndChangeNothing) {
  struct Case {
    const char* what;
    int cashier;
    QString stays;
    QString message;
  };
  const Case cases[] = {
      {"into itself", kAdmin, QStringLiteral("Винница"),
       stationChangeMessage(StationChange::SameStation)},
      {"without the right", kCashier, QStringLiteral("Вінниця"), desk::noRightMessage()},
  };
  for (const Case& c : cases) {
    dm.CurCashier = c.cashier;
    msgs.shown.clear();
    msgs.asked.clear();
    TFmStation w(dm);
    uitest::showActive(&w);
    merge(w, c.stays, QStringLiteral("Винница"));
    EXPECT_TRUE(msgs.asked.isEmpty()) << c.what;
    EXPECT_TRUE(msgs.contains(c.message)) << c.what << ": " << msgs.shown.join('|').toStdString();
    EXPECT_EQ(refsTo(gone), 2) << c.what;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {gone}), 1) << c.what;
  }
}

TEST_F(StationWindowsTest, F4DeletesAnotherStationButNotThisWorkstations) {
  const int spare = net.station(QStringLiteral("Зайва"));
  TFmStation w(dm);
  uitest::showActive(&w);
  w.form().focus(w.DBGStation);
  select(w, net.db()
                .scalar("SELECT NAME FROM STATION WHERE STATION = ?", {net.here})
                .toString()
                .trimmed());
  uitest::press(Qt::Key_F4);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Данная станция не может быть удалена ")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {net.here}), 1);

  // A station that tickets name is merged, not deleted.
  msgs.answer(true);
  select(w, QStringLiteral("Винница"));
  uitest::press(Qt::Key_F4);
  EXPECT_TRUE(msgs.contains(stationChangeMessage(StationChange::Referenced)));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {gone}), 1);

  msgs.answer(true);
  select(w, QStringLiteral("Зайва"));
  uitest::press(Qt::Key_F4);
  EXPECT_TRUE(msgs.asked.contains(QStringLiteral("Информация о станции Зайва будет удалена")));
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Удалено ")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM STATION WHERE STATION = ?", {spare}), 0);
}

TEST_F(StationWindowsTest, DbfAppendsTheListedStationsEveryTime) {
  TFmStation w(dm);
  uitest::showActive(&w);
  const std::size_t listed = w.stations().size();
  ASSERT_GT(listed, 2u);
  w.BtDbf->click();
  w.BtDbf->click();
  QString error;
  const auto rows = exporting::ReadDbf(dm.local.exportDir + "/station.dbf", &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  ASSERT_EQ(rows.size(), 2 * listed);
  int found = 0;
  for (const QStringList& r : rows)
    if (r.value(0).toInt() == keep && r.value(1) == QStringLiteral("Вінниця")) ++found;
  EXPECT_EQ(found, 2);
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('|').toStdString();
}

TEST_F(StationWindowsTest, TheFurtherPagesAreTabsOfTheDirectoryOnItsStation) {
  net.db().exec("UPDATE STATION SET KOD = '0502' WHERE STATION = ?", {gone});
  net.db().exec("DELETE FROM REMOTE_INF");
  net.db().exec("INSERT INTO REMOTE_INF (ID, KOD, NAME) VALUES (70, NULL, ?)",
                {QStringLiteral("Винница")});
  TFmStation w(dm);
  uitest::showActive(&w);
  QStringList titles;
  for (int i = 0; i < w.PgStation->count(); ++i) titles << w.PgStation->tabText(i);
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Расстояние"), QStringLiteral("Корректировка"),
                                 QStringLiteral("Передача"), QStringLiteral("Типы рейсов"),
                                 QStringLiteral("Группы"), QStringLiteral("Удаленная"),
                                 QStringLiteral("Группировать"), QStringLiteral("Информация")}));
  auto& p = *w.pages;
  EXPECT_FALSE(p.isVisible());
  EXPECT_EQ(p.count(), 0);
  auto show = [&w](const QString& title) {
    for (int i = 0; i < w.PgStation->count(); ++i)
      if (w.PgStation->tabText(i) == title) w.PgStation->setCurrentIndex(i);
  };

  // A group gets the station under the directory's cursor.
  show(QStringLiteral("Группы"));
  EXPECT_TRUE(p.DBGGroup->isVisible());
  p.EdGroup->setText(QStringLiteral("Поділля"));
  p.BtGroupSave->click();
  ASSERT_EQ(p.groups().size(), 1u);
  select(w, QStringLiteral("Вінниця"));
  p.BtMemberAdd->click();
  ASSERT_EQ(p.members().size(), 1u);
  EXPECT_EQ(p.members()[0].station, keep);

  // Enter on another station's row searches this directory for its name; F3 then gives the
  // row the code of the station found.
  show(QStringLiteral("Удаленная"));
  p.BtRemoteSelect->click();
  ASSERT_EQ(p.remoteRows().size(), 1u);
  p.DBGRemote->setFocus();
  p.DBGRemote->selectRow(0);
  QTest::keyClick(p.DBGRemote, Qt::Key_Return);
  EXPECT_EQ(w.EdFind->text(), QStringLiteral("Винница"));
  ASSERT_NE(w.current(), nullptr);
  EXPECT_EQ(w.current()->key, gone);
  p.DBGRemote->selectRow(0);
  QTest::keyClick(p.DBGRemote, Qt::Key_F3);
  ASSERT_EQ(p.remoteRows().size(), 1u);
  EXPECT_EQ(p.remoteRows()[0].kod, QStringLiteral("0502"));

  // Enter on a group is the directory's choice.
  show(QStringLiteral("Группы"));
  p.DBGGroup->setFocus();
  p.DBGGroup->selectRow(0);
  QTest::keyClick(p.DBGGroup, Qt::Key_Return);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  ASSERT_TRUE(w.chosen.has_value());
  EXPECT_TRUE(w.chosen->group);
  EXPECT_EQ(w.chosen->key, p.groups()[0].key);
  EXPECT_EQ(w.chosen->name, QStringLiteral("Поділля"));
  EXPECT_TRUE(msgs.unexpected.isEmpty()) << msgs.unexpected.join('|').toStdString();
}

TEST_F(StationWindowsTest, EscInTheGroupsLeavesTheDirectoryWithNoChoice) {
  TFmStation w(dm);
  uitest::showActive(&w);
  for (int i = 0; i < w.PgStation->count(); ++i)
    if (w.PgStation->tabText(i) == QStringLiteral("Группы")) w.PgStation->setCurrentIndex(i);
  w.pages->DBGGroup->setFocus();
  QTest::keyClick(w.pages->DBGGroup, Qt::Key_Escape);
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_FALSE(w.chosen.has_value());
  EXPECT_FALSE(w.isVisible());

  // The picker of a destination: a group taken there is no station.
  net.db().exec("INSERT INTO GRUP_ST (INF) VALUES (?)", {QStringLiteral("Поділля")});
  uitest::whenModal([](QWidget* picker) {
    auto* pages = picker->findChild<TStationPages*>();
    ASSERT_NE(pages, nullptr);
    pages->readGroups();
    ASSERT_EQ(pages->groups().size(), 1u);
    pages->DBGGroup->setFocus();
    pages->DBGGroup->selectRow(0);
    QTest::keyClick(pages->DBGGroup, Qt::Key_Return);
  });
  const ChosenStation s = ChooseStation(dm);
  EXPECT_EQ(s.key, 0);
  EXPECT_FALSE(s.group);
}

TEST_F(StationWindowsTest, TheRatesPageFollowsTheDirectorysCursor) {
  net.db().exec("INSERT INTO TYPE_CRUISE (STATION, SHORT, ST_TAKE, DAT_BEGIN) VALUES (?, ?, 5, ?)",
                {keep, QStringLiteral("ПРГ"), QDate(2026, 1, 1)});
  net.db().exec(
      "INSERT INTO TYPE_CRUISE (STATION, SHORT, ST_TAKE, DAT_BEGIN, DAT_END) VALUES (?, ?, 7, ?, "
      "?)",
      {gone, QStringLiteral("МЖД"), QDate(2026, 1, 1), QDate(2026, 2, 1)});
  TFmStation w(dm);
  uitest::showActive(&w);
  for (int i = 0; i < w.PgStation->count(); ++i)
    if (w.PgStation->tabText(i) == QStringLiteral("Типы рейсов")) w.PgStation->setCurrentIndex(i);
  auto& p = *w.pages;
  select(w, QStringLiteral("Вінниця"));
  p.ChView->setChecked(true);
  ASSERT_EQ(p.typeRows().size(), 1u);
  EXPECT_EQ(p.typeRows()[0].shortName, QStringLiteral("ПРГ"));
  EXPECT_FALSE(p.DBGType->model()->index(0, 0).data(Qt::ForegroundRole).isValid());

  // The cursor on another station: its rates, the closed row in green.
  select(w, QStringLiteral("Винница"));
  ASSERT_EQ(p.typeRows().size(), 1u);
  EXPECT_EQ(p.typeRows()[0].shortName, QStringLiteral("МЖД"));
  EXPECT_EQ(p.DBGType->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(),
            QColor(0, 128, 0));

  // Unticked, the list stays closed whatever the cursor does.
  p.ChView->setChecked(false);
  select(w, QStringLiteral("Вінниця"));
  EXPECT_TRUE(p.typeRows().empty());
}
