// Duplication started from the login window with Ctrl+F8, driven by key events against real
// embedded station and report databases: the notice and its progress while it runs, the rows
// in the report database after it, and the failures the cashier is told about (and which the
// error journal keeps).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <memory>

#include "app/fm_cashier_place.h"
#include "backoffice/duplication.h"
#include "backoffice/ui/duplication_notice.h"
#include "desk/dmst.h"
#include "tests/backoffice/station_day.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"

namespace {

constexpr int kCode = 77;

class DuplicationWindowTest : public ::testing::Test {
 protected:
  void start(const QString& reportLine) {
    stationPath = testsupport::freshDatabase(db::DbKind::Station, true);
    seed.open(stationPath, testsupport::testCredentials());
    seed.exec("UPDATE SETTING SET CHECK_INF = 'F', KOD_REPORT = ?, BASE_REPORT = NULL", {kCode});
    testsupport::WriteStationDay(seed, 120);
    static int n = 0;
    workDir = testsupport::tempDir() + "/dupwin" + QString::number(n++);
    QDir().mkpath(workDir);
    QFile ini(workDir + "/station.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write((stationPath + "\r\n1\r\n\r\n\r\n" + reportLine + "\r\n").toUtf8());
    ini.close();
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    window = std::make_unique<app::TFmCashier_Place>(*dm);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    notice = window->findChild<backoffice::DuplicationNotice*>("GbDuplication");
    ASSERT_NE(notice, nullptr);
    msgs.shown.clear();
  }
  void TearDown() override {
    window.reset();
    dm.reset();
  }
  // Ctrl+F8 in the login window, confirmed; records what the progress showed as it moved.
  void ctrlF8() {
    QObject::connect(notice->PbTables, &QProgressBar::valueChanged, notice, [this](int v) {
      values << v;
      shownWhileRunning = shownWhileRunning || notice->isVisible();
      texts << notice->LProgress->text();
    });
    msgs.answer(true);  // " Производить дублировние информации "
    QTest::keyClick(window->EdNomer, Qt::Key_F8, Qt::ControlModifier);
  }
  int journalled(const QString& like) {
    return seed
        .scalar("SELECT COUNT(*) FROM REPORT_ER WHERE INF STARTING WITH ?",
                {QStringLiteral("Дублирование: ") + like})
        .toInt();
  }

  testsupport::ScriptedMessages msgs;
  db::Database seed{"dupwin-seed"};
  QString stationPath, workDir;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<app::TFmCashier_Place> window;
  backoffice::DuplicationNotice* notice = nullptr;
  QList<int> values;
  QStringList texts;
  bool shownWhileRunning = false;
};

}  // namespace

TEST_F(DuplicationWindowTest, CtrlF8ShowsTheProgressAndTheRowsArriveInTheReportDatabase) {
  const QString reportPath = testsupport::freshDatabase(db::DbKind::Report);
  // The path as a cashier may have typed it, blanks around.
  start("  " + reportPath + "  ");
  ctrlF8();
  EXPECT_TRUE(msgs.asked.contains(QStringLiteral(" Производить дублировние информации ")));
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Для дублирования информации нажмите Enter ")));
  EXPECT_EQ(msgs.shown.size(), 1) << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(shownWhileRunning);
  EXPECT_FALSE(notice->isVisible());
  EXPECT_EQ(notice->title(), QStringLiteral("ВНИМАНИЕ"));
  // The bar went through every table, one after the other; the text counted rows.
  ASSERT_GE(values.size(), 33);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_EQ(values.back(), 33);
  EXPECT_TRUE(texts.back().startsWith(QStringLiteral("Таблиц 33 из 33, записей ")))
      << texts.back().toStdString();

  db::Database report("dupwin-report");
  report.open(reportPath, testsupport::testCredentials());
  EXPECT_EQ(report.scalar("SELECT COUNT(*) FROM TICKET_REP WHERE STATION_REP = ?", {kCode}).toInt(),
            seed.scalar("SELECT COUNT(*) FROM TICKET").toInt());
  EXPECT_EQ(
      report.scalar("SELECT COUNT(*) FROM IN_MONEY_REP WHERE STATION_REP = ?", {kCode}).toInt(),
      seed.scalar("SELECT COUNT(*) FROM IN_MONEY").toInt());
  EXPECT_EQ(
      report.scalar("SELECT COUNT(*) FROM SETTING_REP WHERE STATION_REP = ?", {kCode}).toInt(), 1);
  EXPECT_EQ(journalled(""), 0);

  // Declined: nothing runs.
  values.clear();
  msgs.answer(false);
  QTest::keyClick(window->EdNomer, Qt::Key_F8, Qt::ControlModifier);
  EXPECT_TRUE(values.isEmpty());
}

// What the cashier is told when the duplication cannot be done, and the journal's row.
TEST_F(DuplicationWindowTest, FailuresAreShownAndJournalled) {
  struct Case {
    const char* name;
    bool reportDb;          // a report database on line 5
    const char* dropTable;  // a copy table missing there
    QString shown;          // the message after the run
    QString journalStart;   // the journal row's text after "Дублирование: "
  };
  const Case cases[] = {
      {"no report path", false, nullptr, QStringLiteral(" Ошибка при подключении к базе отчетов "),
       QStringLiteral("Ошибка при подключении к базе отчетов")},
      {"a copy table missing", true, "IN_MONEY_REP",
       QStringLiteral("Ошибка таблица IN_MONEY запись 0"),
       QStringLiteral("Ошибка таблица IN_MONEY запись")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString reportPath;
    if (c.reportDb) {
      reportPath = testsupport::freshDatabase(db::DbKind::Report);
      db::Database report(QStringLiteral("dupwin-drop"));
      report.open(reportPath, testsupport::testCredentials());
      report.exec(QStringLiteral("DROP TABLE ") + c.dropTable);
    }
    start(reportPath);
    ctrlF8();
    EXPECT_FALSE(notice->isVisible());
    ASSERT_EQ(msgs.shown.size(), 2) << msgs.shown.join('|').toStdString();
    if (c.reportDb)
      EXPECT_TRUE(msgs.shown[1].startsWith(QStringLiteral("Ошибка таблица IN_MONEY запись ")))
          << msgs.shown[1].toStdString();
    else
      EXPECT_EQ(msgs.shown[1], c.shown);
    EXPECT_EQ(journalled(c.journalStart), 1);
    TearDown();
    seed.close();
    values.clear();
    texts.clear();
    shownWhileRunning = false;
  }
}
