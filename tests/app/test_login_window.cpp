// The login window driven with key events against a real embedded database and the driver
// service emulator on a free port of 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "app/fm_cashier_place.h"
#include "desk/dmst.h"
#include "fiscal/emulator/automation_emulator.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "money/zperiod.h"
#include "shift/password.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "ui/formbase.h"

namespace {

class LoginWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString path = testsupport::freshDatabase();
    seed.open(path, testsupport::testCredentials());
    seed.exec(
        "INSERT INTO SETTING (KOL_CHAR, VAL_KOD, CHECK_INF, REST_CHECKBOX, FP_SPEED, FP_NAME, "
        "FP_CASHIER, FP_PASSWORD, FP_SN) VALUES (6, 1, 'T', 50, 19200, 'MARS', 1, 1, 'SN1')");
    seed.exec("INSERT INTO CHECKOUT (CHECKOUT, NAME) VALUES (1, ?)", {QStringLiteral("Каса 1")});
    // Cashier 101 has password 1111 and starts out of work (IN_WORK 'F', CHECKOUT 0), so a login
    // has to switch both flags to the working state.
    seed.exec(
        "INSERT INTO CASHIER (CASHIER, NOMER, NAME, PSW, KASSA, IN_WORK, CHECKOUT) "
        "VALUES (10, '101', ?, '1111', 'T', 'F', 0)",
        {QStringLiteral("Коваль Олена")});
    // Cashier 102 has no PSW. Logging in as 102 makes the window ask for a first password, typed
    // twice, as the refusals test drives.
    seed.exec(
        "INSERT INTO CASHIER (CASHIER, NOMER, NAME, KASSA, IN_WORK, CHECKOUT) "
        "VALUES (11, '102', ?, 'T', 'F', 0)",
        {QStringLiteral("Бондар Іван")});

    model = std::make_shared<fiscal::RegisterModel>();
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    // Port 0 lets the emulator pick a free port. A zero result means it did not start, and the
    // fatal assertion then skips the test body.
    ASSERT_NE(emulator->start(0), 0);

    // The static counter gives each test in the process its own directory (desk0, desk1, ...), so
    // one test never reads the files another wrote.
    static int n = 0;
    workDir = testsupport::tempDir() + "/desk" + QString::number(n++);
    QDir().mkpath(workDir);
    // The file holds two CRLF lines: the seeded database path, then 1.
    writeFile("station.ini", (path + "\r\n1\r\n").toUtf8());
    writeFile("station.fp", "COM: 4\r\n");

    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    // Anything other than Ready stops the test here. The port and the 3000 ms timeout are then set
    // on the driver config, so the window's register calls go to the emulator.
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 3000;
    window = std::make_unique<app::TFmCashier_Place>(*dm);
    window->show();
    window->activateWindow();
    // The focus checks in every test rely on the window being active before any typing.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Messages shown while the window opened are dropped, so each test sees only its own.
    msgs.shown.clear();
  }
  // The window was built on a reference to the data module, so it is destroyed before the module.
  void TearDown() override {
    window.reset();
    dm.reset();
  }
  void writeFile(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
  }
  // Types the text and confirms it with Return, the way a cashier enters each field.
  void type(QWidget* w, const QString& text) {
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
  }
  // Returns the request paths in the order the emulator received them, so whole sequences can be
  // compared.
  QStringList paths() const {
    QStringList p;
    for (const auto& r : emulator->requests()) p << r.path;
    return p;
  }
  QWidget* focused() const { return window->focusWidget(); }
  // An ASSERT inside this helper only returns from the helper. Callers therefore check the focus
  // they expect after the password themselves.
  void logIn(const QString& nomer, const QString& password) {
    type(window->EdNomer, nomer);
    ASSERT_EQ(focused(), window->EdPassword) << msgs.shown.join('|').toStdString();
    type(window->EdPassword, password);
  }
  // Counts periods with no CLOSE_DAT. After a login in register mode there is one.
  int openPeriods() {
    return seed.scalar("SELECT COUNT(*) FROM Z_OTCH WHERE CLOSE_DAT IS NULL").toInt();
  }

  // Declared first, so it outlives every other member when the fixture is destroyed.
  testsupport::ScriptedMessages msgs;
  db::Database seed{"seed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  QString workDir;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<app::TFmCashier_Place> window;
};

}  // namespace

TEST_F(LoginWindowTest, LogsInPutsTheFloatInAndTheCloseSequenceClearsBothFlags) {
  EXPECT_EQ(focused(), window->EdNomer);
  EXPECT_EQ(window->form().statusText(), "F10-ВЫХОД");
  logIn("101", "1111");
  ASSERT_EQ(focused(), window->EdChoice) << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(window->LExit->isVisible());
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Кассир Коваль Олена"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Рабочее место кассира"));
  // The status area names the cashier and says the receipts go to the emulator.
  auto* status = window->findChild<QLabel*>(QStringLiteral("StatusArea"));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(
      status->text().contains(QStringLiteral("Кассир Коваль Олена  |  ЭМУЛЯТОР регистратора")))
      << status->text().toStdString();
  EXPECT_EQ(seed.scalar("SELECT IN_WORK FROM CASHIER WHERE CASHIER = 10").toString(), "T");
  EXPECT_EQ(seed.scalar("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = 1").toString(), "T");
  // A new period with no cash: the float goes into the register, then into the database.
  EXPECT_EQ(paths(), (QStringList{"/connect", "/sinput"}));
  // The 5000 kopecks in the register match the 50.0 stored in rubles in IN_MONEY.
  EXPECT_EQ(model->cashKopecks(), 5000);
  EXPECT_EQ(seed.scalar("SELECT SUM(SUMMA) FROM IN_MONEY").toDouble(), 50.0);
  EXPECT_TRUE(msgs.contains(QStringLiteral("Внесен остаток 50.00 руб ")));

  // Closing the window runs the close sequence. It returns both IN_WORK flags to 'F', sets the
  // cashier's CHECKOUT to 0 and clears CurCashier.
  window->close();
  EXPECT_EQ(seed.scalar("SELECT IN_WORK FROM CASHIER WHERE CASHIER = 10").toString(), "F");
  EXPECT_EQ(seed.scalar("SELECT CHECKOUT FROM CASHIER WHERE CASHIER = 10").toInt(), 0);
  EXPECT_EQ(seed.scalar("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = 1").toString(), "F");
  EXPECT_EQ(dm->CurCashier, 0);
}

TEST_F(LoginWindowTest, F3ChangesThePasswordAndTheCashierStaysAtTheMenu) {
  logIn("101", "1111");
  ASSERT_EQ(focused(), window->EdChoice);
  // The confirmation is answered yes before F3 asks it.
  msgs.answer(true);  // "Пароль будет изменен "
  QTest::keyClick(window->EdChoice, Qt::Key_F3);
  ASSERT_EQ(focused(), window->EdPassword);
  type(window->EdPassword, "4321");
  ASSERT_EQ(focused(), window->EdPassword1);
  type(window->EdPassword1, "4321");
  EXPECT_EQ(focused(), window->EdChoice) << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(msgs.contains(" Данный кассовый аппарат уже в работе "));
  // The stored value is verified with checkPassword rather than compared as text, so 4321 must
  // check as Right whatever form CASHIER_SECRET keeps.
  EXPECT_EQ(
      shift::checkPassword(
          seed.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = 10").toString(), "4321"),
      shift::PasswordCheck::Right);
  // Changing the password leaves checkout 1 in work.
  EXPECT_EQ(seed.scalar("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = 1").toString(), "T");
  EXPECT_TRUE(msgs.unexpected.isEmpty());
}

TEST_F(LoginWindowTest, RefusalsAndAFirstPasswordWithKeys) {
  // An unknown number (999) keeps focus on the number field, which still holds the text; hence the
  // clear below.
  type(window->EdNomer, "999");
  EXPECT_EQ(focused(), window->EdNomer);
  EXPECT_TRUE(msgs.contains(" Отсутствует табельный номер "));
  window->EdNomer->clear();

  // A wrong password is typed again from an empty field.
  logIn("101", "1112");
  EXPECT_EQ(focused(), window->EdPassword);
  EXPECT_TRUE(msgs.contains(" Не верно указан пароль ")) << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(window->EdPassword->text().isEmpty());
  window->EdNomer->clear();

  // Cashier 102 has no password. Entering 42 and then 43 as the confirmation is a mismatch, so the
  // fields are emptied and entry restarts at EdPassword.
  logIn("102", "42");
  ASSERT_EQ(focused(), window->EdPassword1);
  type(window->EdPassword1, "43");
  EXPECT_EQ(focused(), window->EdPassword);
  EXPECT_TRUE(window->EdPassword->text().isEmpty());
  EXPECT_TRUE(msgs.contains(" Ошибка при назначении пароля "));
  type(window->EdPassword, "42");
  type(window->EdPassword1, "42");
  EXPECT_EQ(focused(), window->EdChoice);
  // After a matching pair the cashier reaches the menu, and the plain PSW column does not hold 42.
  EXPECT_FALSE(seed.scalar("SELECT PSW FROM CASHIER WHERE CASHIER = 11").toString().contains("42"));
}

TEST_F(LoginWindowTest, ZReportSendsItsRequestsInOrderAndOpensTheNextPeriod) {
  logIn("101", "1111");
  ASSERT_EQ(focused(), window->EdChoice);
  // The open period is read before the report, so it can be matched with the take-out row and the
  // closed period.
  const int period = seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(10, 1)").toInt();
  model->setCashKopecks(125050);  // 1250.50 in the drawer
  emulator->clearRequests();

  // F4 opens the second menu, and 5 there runs the Z report.
  QTest::keyClick(window->EdChoice, Qt::Key_F4);
  ASSERT_EQ(focused(), window->EdChoice1);
  QTest::keyClick(window->EdChoice1, Qt::Key_5);

  // The shift state is read first, then the cash above the float is taken out, and only then is
  // the report printed.
  EXPECT_EQ(paths(), (QStringList{"/cyclestate", "/soutput", "/zreport"}));
  EXPECT_TRUE(msgs.contains(QStringLiteral("Денег в кассе         1250.50")));
  // The float stays in the drawer and is carried into the next period.
  EXPECT_EQ(model->cashKopecks(), 5000);
  // With 1250.50 in the drawer, taking out everything above the 50.00 float gives a take-out row
  // of -1200.50, tied to the period being closed.
  auto out = seed.first("SELECT SUMMA, INF, CHECK_INF, Z_OTCH FROM IN_MONEY WHERE SUMMA < 0");
  ASSERT_TRUE(out.has_value());
  EXPECT_DOUBLE_EQ(out->toDouble("SUMMA"), -1200.50);
  EXPECT_EQ(out->toString("INF"), QStringLiteral("Изъятие денег перед Z-Отчетом "));
  EXPECT_EQ(out->toInt("Z_OTCH"), period);
  auto closed = seed.first("SELECT * FROM Z_OTCH WHERE Z_OTCH = ?", {period});
  EXPECT_FALSE(closed->isNull("CLOSE_DAT"));
  EXPECT_EQ(closed->toDate("CLOSE_CUR_DAT"), QDate::currentDate());
  // The old period is closed and a new one opened, so exactly one stays open.
  EXPECT_EQ(openPeriods(), 1);
  const int next = seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(10, 1)").toInt();
  // The periods link both ways: the closed period's LAST_Z_OTCH names the new one, and the new
  // one's VIEW_OTCH names the old.
  EXPECT_EQ(closed->toInt("LAST_Z_OTCH"), next);
  auto fresh = seed.first("SELECT * FROM Z_OTCH WHERE Z_OTCH = ?", {next});
  EXPECT_EQ(fresh->toInt("VIEW_OTCH"), period);
  EXPECT_DOUBLE_EQ(fresh->toDouble("REST_SUMMA"), 50.0);
  // The next period's cash equals what the register holds.
  EXPECT_DOUBLE_EQ(money::ZPeriodCash(seed, 1, 10), 50.0);
  EXPECT_TRUE(msgs.contains(
      QStringLiteral(" Z-отчет снят. Кассовый период закрыт, остаток в кассе 50.00 ")))
      << msgs.shown.join('|').toStdString();
}

TEST_F(LoginWindowTest, ZReportRefusedByTheRegisterLeavesThePeriodOpen) {
  logIn("101", "1111");
  const int period = seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(10, 1)").toInt();
  // This is a 500 reply with an HTML body. The window shows the bold text after the driver-error
  // prefix and leaves the period open.
  fiscal::ServiceEmulator::Fault f;
  f.path = "/zreport";
  f.status = 500;
  f.body = "<HTML><BODY><B>Смена не открыта</B></BODY></HTML>";
  emulator->addFault(f);
  // Item 5 is called directly here rather than through F4 and key 5.
  window->secondMenu(5);
  EXPECT_TRUE(msgs.contains(QStringLiteral("Ошибка драйвера Смена не открыта")))
      << msgs.shown.join('|').toStdString();
  EXPECT_EQ(seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(10, 1)").toInt(), period);
  EXPECT_EQ(openPeriods(), 1);
  EXPECT_TRUE(seed.scalar("SELECT CLOSE_DAT FROM Z_OTCH WHERE Z_OTCH = ?", {period}).isNull());
}

// A Z report the register did not answer may have been printed: it is not taken for a
// refusal but journalled and shown, and the period stays open for the cashier to settle.
TEST_F(LoginWindowTest, ZReportWithoutAnAnswerIsJournalledAndShown) {
  logIn("101", "1111");
  const int period = seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(10, 1)").toInt();
  // With only the float in the drawer, no take-out precedes the report.
  model->setCashKopecks(5000);  // the float only: nothing to take out
  fiscal::ServiceEmulator::Fault f;
  f.path = "/zreport";
  // The emulator prints and then drops the connection, so no answer arrives.
  f.dropAfterPrint = true;
  emulator->addFault(f);
  // Cleared so the check below sees only what the report showed.
  msgs.shown.clear();
  window->secondMenu(5);
  const QString text =
      QStringLiteral("Z-отчет периода %1 не записан: нет ответа, сверить").arg(period);
  // Exactly one REPORT_ER row carries the text with the period number.
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE INF = ?", {text}).toInt(), 1);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Кассовый аппарат не ответил. ") + text + ' '))
      << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(seed.scalar("SELECT CLOSE_DAT FROM Z_OTCH WHERE Z_OTCH = ?", {period}).isNull());
}

// Item 9 of the second menu opens the reconciliation only for a user with the accountant's
// right; a cashier is refused, and the refusal is logged.
TEST_F(LoginWindowTest, ReconciliationNeedsTheAccountantsRight) {
  int opened = 0;
  // The hook stands in for the reconciliation window and counts how often it would open.
  window->openReconcile = [&] { ++opened; };
  logIn("101", "1111");
  ASSERT_EQ(focused(), window->EdChoice);
  QTest::keyClick(window->EdChoice, Qt::Key_F4);
  ASSERT_EQ(focused(), window->EdChoice1);
  QTest::keyClick(window->EdChoice1, Qt::Key_9);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Нет прав для этой операции ")));

  // The right is granted without a new login, and 9 is pressed again in the still-focused second
  // menu. The right is therefore read from the database when the item is chosen.
  seed.exec("UPDATE CASHIER SET BUH = 'T' WHERE CASHIER = 10");
  QTest::keyClick(window->EdChoice1, Qt::Key_9);
  EXPECT_EQ(opened, 1);
}

TEST_F(LoginWindowTest, DebugModeCallsNoRegisterAndMenuFiveDoesNothing) {
  // The window is rebuilt with CHECK_INF 'F' reloaded into QSetting, and showing it brings up the
  // debug notice.
  window->close();
  window.reset();
  seed.exec("UPDATE SETTING SET CHECK_INF = 'F'");
  dm->QSetting.load(dm->DbStation);
  window = std::make_unique<app::TFmCashier_Place>(*dm);
  // CurCheckOut is set by hand before the window is shown.
  dm->CurCheckOut = 1;
  window->show();
  EXPECT_TRUE(msgs.contains(" Работа в режиме отладки. Кассовый аппарат не подключен "));
  emulator->clearRequests();
  logIn("101", "1111");
  ASSERT_EQ(focused(), window->EdChoice);
  QTest::keyClick(window->EdChoice, Qt::Key_5);
  // Second-menu items 1, 4, 5 and 7 send no request, and in this mode the login opens no period.
  for (int item : {1, 4, 5, 7}) window->secondMenu(item);
  EXPECT_TRUE(paths().isEmpty());
  EXPECT_EQ(openPeriods(), 0);
}

TEST_F(LoginWindowTest, RemoteStationChoice) {
  logIn("101", "1111");
  // ReportCode 7 is the desk's own station, so choosing code 7 is refused as the current station.
  dm->ReportCode = 7;
  const QString remote = testsupport::freshDatabase();
  window->chooseRemoteStation = [&] { return app::RemoteChoice{7, "home", remote}; };
  msgs.answer(true);
  window->firstMenu(4);
  EXPECT_TRUE(msgs.contains(" Указанная Вами автостанция является текущей "));
  EXPECT_EQ(window->RemoteStation, 0);

  // A path with no database fails to connect, and DbStation stays on the home base.
  window->chooseRemoteStation = [&] { return app::RemoteChoice{9, "far", "/no/such.fdb"}; };
  msgs.answer(true);
  window->firstMenu(4);
  EXPECT_TRUE(msgs.contains(" Ошибка при подключении к удаленной станции "));
  EXPECT_EQ(window->RemoteStation, 0);
  EXPECT_EQ(dm->DbStation.location(), dm->StationBasePath);

  window->chooseRemoteStation = [&] { return app::RemoteChoice{9, "far", remote}; };
  msgs.answer(true);
  window->firstMenu(4);
  // On a good link, DbStation moves to the remote base while DbCousin keeps the home base.
  EXPECT_EQ(window->RemoteStation, 9);
  EXPECT_EQ(dm->DbStation.location(), remote);
  EXPECT_EQ(dm->DbCousin.location(), dm->StationBasePath);
  int opened = -1;
  window->openSale = [&](int code) { opened = code; };
  // Item 1 opens the sale with the remote code, and the link ends with it, setting RemoteStation
  // back to 0.
  window->firstMenu(1);
  EXPECT_EQ(opened, 9);
  EXPECT_EQ(window->RemoteStation, 0);
  EXPECT_TRUE(msgs.unexpected.isEmpty());
}

// Every item that used a link ends it, and the register is not worked while a link is open:
// a return or baggage window that left the other station's database connected used to make
// the next sale a local sale in that database.
TEST_F(LoginWindowTest, ALinkEndsWithItsItemAndRegisterWorkWaitsForHome) {
  logIn("101", "1111");
  dm->ReportCode = 7;
  const QString remote = testsupport::freshDatabase();
  window->chooseRemoteStation = [&] { return app::RemoteChoice{9, "far", remote}; };
  // Items 2 (return) and 9 (baggage) each open a link, try register work, then run the item that
  // must end the link.
  for (int item : {2, 9}) {
    msgs.answer(true);
    window->firstMenu(4);
    ASSERT_EQ(dm->DbStation.location(), remote);
    EXPECT_TRUE(dm->RegisterInUse()) << "the home desk's register flag while linked";
    emulator->clearRequests();
    window->secondMenu(7);  // X report
    window->firstMenu(7);   // cash in and out
    // While linked, the X report and cash in and out send nothing and show the unavailable notice.
    EXPECT_TRUE(paths().isEmpty()) << item;
    EXPECT_TRUE(msgs.contains(" Операция недоступна при подключении к удаленной станции "));
    int opened = -1;
    (item == 2 ? window->openReturn : window->openBaggage) = [&](int code) { opened = code; };
    window->firstMenu(item);
    EXPECT_EQ(opened, 9);
    EXPECT_EQ(window->RemoteStation, 0);
    EXPECT_EQ(dm->DbStation.location(), dm->StationBasePath) << item;
    // After the item, the home base is back and the cousin connection is closed.
    EXPECT_FALSE(dm->DbCousin.isOpen());
  }
  emulator->clearRequests();
  // Once the desk is home, the X report reaches the register again.
  window->secondMenu(7);
  EXPECT_FALSE(paths().isEmpty()) << "the X report once the desk is home";
  EXPECT_TRUE(msgs.unexpected.isEmpty());
}

TEST(CopyReceiptDialog, LastReceiptDisablesTheNumberAndEnterPrints) {
  app::TFmCopyReceipt dlg;
  dlg.show();
  // Index 0 is a numbered copy, with the number field enabled. Index 1 is the last receipt, which
  // disables the number and makes lastReceipt true.
  EXPECT_EQ(dlg.CbInf->currentIndex(), 0);
  dlg.CbInf->setCurrentIndex(1);
  EXPECT_FALSE(dlg.EdCheck->isEnabled());
  EXPECT_TRUE(dlg.lastReceipt());
  dlg.CbInf->setCurrentIndex(0);
  ASSERT_TRUE(dlg.EdCheck->isEnabled());
  // When Return accepts the dialog, the leading zero is dropped and 0120 becomes 120.
  QTest::keyClicks(dlg.EdCheck, "0120");  // no leading zero
  QTest::keyClick(dlg.EdCheck, Qt::Key_Return);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.number(), "120");
}

TEST_F(LoginWindowTest, CopyOfTheLastReceiptSendsNumberZero) {
  logIn("101", "1111");
  // The hook answers as if the cashier chose the last receipt, so no number is given.
  window->askCopyReceipt = [](bool& last, QString&) {
    last = true;
    return true;
  };
  emulator->clearRequests();
  window->secondMenu(8);
  ASSERT_EQ(paths(), QStringList{"/doccopy"});
  // The last receipt is requested as numDoc 0 in the body of the single /doccopy request.
  EXPECT_TRUE(emulator->requests()[0].body.contains("\"numDoc\":0"));
  EXPECT_TRUE(msgs.contains(" Готово "));
}
