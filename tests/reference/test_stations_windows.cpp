// The station directory driven with key events on the offscreen platform, on a real embedded
// station database through the data module: F2 in the sale window's destination field opens
// it and the station picked becomes the departure; a merge run from the page "Корректировка"
// moves the rows of the merged station; a merge into itself and a cashier without the
// administrator's right are refused with nothing changed; this workstation's station is not
// deleted, another one is, after the question; "DBF" appends the list to station.dbf each
// time.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "desk/dmst.h"
#include "desk/rights.h"
#include "export/dbase.h"
#include "reference/ui/fm_station.h"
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
