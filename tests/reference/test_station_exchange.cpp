// The exchange of station codes between two station databases on the test Firebird server,
// driven through the station directory's "Удаленная" page: the other station's destinations
// loaded into the working list (all, or only those without a code), a local code put into a
// row with F3, the codes sent back into the other station's directory, and the second
// connection closed after each step.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include "desk/dmst.h"
#include "reference/ui/fm_station_pages.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tests/ui/ui_test_util.h"

using namespace reference;

namespace {

class StationExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    homePath = testsupport::serverDatabase(db::DbKind::Station);
    otherPath = testsupport::serverDatabase(db::DbKind::Station);
    home.open(homePath, server.credentials);
    other.open(otherPath, server.credentials);
    for (auto* db : {&home, &other}) {
      db->exec("DELETE FROM STATION");
      db->exec("DELETE FROM REMOTE_INF");
    }
    home.exec("INSERT INTO STATION (STATION, NAME, KOD) VALUES (1, ?, '6810100')",
              {QStringLiteral("Хмельницький")});
    home.exec("INSERT INTO STATION (STATION, NAME, KOD) VALUES (2, ?, '6810400')",
              {QStringLiteral("Кам'янець-Подільський")});
    // The other station knows the same places under its own keys, one of them without a code.
    other.exec("INSERT INTO STATION (STATION, NAME, KOD) VALUES (70, ?, '6810100')",
               {QStringLiteral("Хмельницький")});
    other.exec("INSERT INTO STATION (STATION, NAME, KOD) VALUES (71, ?, NULL)",
               {QStringLiteral("Кам'янець-Подільський")});
    home.exec("UPDATE SETTING SET STATION = 1");

    static int n = 0;
    const QString dir = testsupport::tempDir() + "/exchange" + QString::number(n++);
    QDir().mkpath(dir);
    QFile ini(dir + "/station.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write((homePath + "\r\n1\r\n").toUtf8());
    ini.close();
    // The exchange writes directories in both databases: an administrator's workstation,
    // not a desk's role.
    dm.credentials = server.credentials;
    ASSERT_EQ(dm.DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
    home.exec(
        "INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM) VALUES (901, ?, '901', 'T', 'T')",
        {QStringLiteral("Адміністратор")});
    dm.CurCashier = 901;
    pages = std::make_unique<TStationPages>(dm, [this] { return station; });
    pages->setCurrentIndex(2);
    uitest::showActive(pages.get());
  }
  void TearDown() override { pages.reset(); }

  testsupport::ScriptedMessages msgs;
  testsupport::TestServer server;
  QString homePath, otherPath;
  db::Database home{"exchange-home"}, other{"exchange-other"};
  desk::TDmSt dm;
  int station = 0;
  std::unique_ptr<TStationPages> pages;
};

}  // namespace

TEST_F(StationExchangeTest, CodesGoBackToTheOtherStation) {
  auto& p = *pages;
  p.EdLocation->setText(otherPath);

  // Only the destinations without a code.
  p.ChNoCodes->setChecked(true);
  msgs.answer(true);
  p.BtLoad->click();
  EXPECT_EQ(msgs.asked.value(0), QStringLiteral("Загрузить с ") + otherPath);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Информация получена ")));
  ASSERT_EQ(p.remoteRows().size(), 1u);
  EXPECT_EQ(p.remoteRows()[0].id, 71);
  EXPECT_FALSE(dm.DbCousin.isOpen());

  // All of them.
  p.ChNoCodes->setChecked(false);
  msgs.answer(true);
  p.BtLoad->click();
  ASSERT_EQ(p.remoteRows().size(), 2u);

  // Enter on a row asks the directory to find the local station by its name.
  int row71 = -1;
  for (size_t i = 0; i < p.remoteRows().size(); ++i)
    if (p.remoteRows()[i].id == 71) row71 = static_cast<int>(i);
  ASSERT_GE(row71, 0);
  QSignalSpy find(&p, &TStationPages::findLocalStation);
  p.DBGRemote->selectRow(row71);
  p.DBGRemote->setFocus();
  QTest::keyClick(p.DBGRemote, Qt::Key_Return);
  ASSERT_EQ(find.count(), 1);
  EXPECT_EQ(find.at(0).at(0).toString(), QStringLiteral("Кам'янець-Подільський"));

  // The local station found: F3 puts its code into the row.
  station = 2;
  p.DBGRemote->selectRow(row71);
  QTest::keyClick(p.DBGRemote, Qt::Key_F3);
  bool coded = false;
  for (const auto& r : p.remoteRows())
    if (r.id == 71) coded = r.kod == QStringLiteral("6810400");
  EXPECT_TRUE(coded);

  // Sent back: the other station's directory now carries the code.
  msgs.shown.clear();
  msgs.answer(true);
  p.BtSend->click();
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Информация перенесена ")))
      << msgs.shown.join('|').toStdString();
  EXPECT_FALSE(dm.DbCousin.isOpen());
  EXPECT_EQ(other.scalar("SELECT KOD FROM STATION WHERE STATION = 71").toString().trimmed(),
            QStringLiteral("6810400"));
  EXPECT_EQ(other.scalar("SELECT KOD FROM STATION WHERE STATION = 70").toString().trimmed(),
            QStringLiteral("6810100"));
  EXPECT_TRUE(msgs.unexpected.isEmpty()) << msgs.unexpected.join('|').toStdString();
}

TEST_F(StationExchangeTest, UnreachableStationReportsAndClosesTheConnection) {
  auto& p = *pages;
  p.EdLocation->setText(server.location(QStringLiteral("missing.fdb")));
  msgs.answer(true);
  p.BtLoad->click();
  EXPECT_TRUE(msgs.contains(QStringLiteral("Ошибка при получении информации ")));
  EXPECT_FALSE(dm.DbCousin.isOpen());
}
