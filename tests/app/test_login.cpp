#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "desk/dmst.h"
#include "desk/rights.h"
#include "dispatch/deletions.h"
#include "shift/login.h"
#include "shift/password.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"

using shift::LoginService;
using Step = LoginService::Step;

namespace {

// The register as the login sees it; records what was asked of it.
class FakeRegister : public shift::RegisterOps {
 public:
  bool connects = true;
  bool service = true;  // driver service (true) or automation driver
  bool cashInWorks = true;
  QList<int> keyPositions;
  QStringList calls;
  bool ConnectRegister() override {
    calls << "connect";
    return connects;
  }
  bool FpConnected() const override { return service; }
  bool FpServiceCash(bool out, double amount) override {
    calls << QStringLiteral("%1 %2").arg(out ? "out" : "in").arg(amount, 0, 'f', 2);
    return cashInWorks;
  }
  bool unanswered = false;  // a failed cash-in got no answer (the register may have it)
  bool LastCashUnanswered() const override { return unanswered; }
  bool ReinitRegister() override { return true; }
  void ReleaseRegister() override { calls << "release"; }
  int GetPrinterKeyPosition() override {
    return keyPositions.isEmpty() ? 1 : keyPositions.takeFirst();
  }
};

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString path = testsupport::freshDatabase();
    seed.open(path, testsupport::testCredentials());
    seed.exec("INSERT INTO SETTING (KOL_CHAR, VAL_KOD, CHECK_INF) VALUES (6, 1, 'F')");
    seed.exec("INSERT INTO CHECKOUT (CHECKOUT, NAME) VALUES (1, ?)", {QStringLiteral("Каса 1")});
    seed.exec("INSERT INTO CHECKOUT (CHECKOUT, NAME) VALUES (2, ?)", {QStringLiteral("Каса 2")});
    addCashier(10, "101", "1111", "T");
    addCashier(11, "102", "", "T");
    addCashier(12, "103", "3333", "F");
    addCashier(13, "104", "4444", "T");
    addCashier(14, "105", "5555", "T");
    seed.exec("UPDATE CASHIER SET FIRED = 'T' WHERE CASHIER = 14");
    const QString dir = testsupport::tempDir() + "/login" + QString::number(counter++);
    QDir().mkpath(dir);
    QFile f(dir + "/station.ini");
    f.open(QIODevice::WriteOnly);
    f.write((path + "\r\n1\r\n").toUtf8());
    f.close();
    workDir = dir;
  }
  void addCashier(int id, const char* nomer, const char* psw, const char* kassa) {
    seed.exec(
        "INSERT INTO CASHIER (CASHIER, NOMER, NAME, PSW, KASSA, IN_WORK, CHECKOUT) "
        "VALUES (?, ?, ?, ?, ?, 'F', 0)",
        {id, nomer, QStringLiteral("Кассир %1").arg(nomer), *psw ? QVariant(psw) : db::nullString(),
         kassa});
  }
  void start(bool registerInUse, double rest = 0) {
    seed.exec("UPDATE SETTING SET CHECK_INF = ?, REST_CHECKBOX = ?",
              {registerInUse ? "T" : "F", rest});
    dm.credentials = testsupport::testCredentials();
    ASSERT_EQ(dm.DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    msgs.shown.clear();
  }
  QString flag(const QString& sql, int key) { return seed.scalar(sql, {key}).toString().trimmed(); }
  Step login(LoginService& s, const QString& nomer, const QString& pw) {
    Step st = s.checkNomer(nomer);
    if (st != Step::AskPassword) return st;
    return s.checkPassword(pw);
  }

  static inline int counter = 0;
  testsupport::ScriptedMessages msgs;
  db::Database seed{"seed"};
  QString workDir;
  desk::TDmSt dm;
  FakeRegister reg;
};

}  // namespace

TEST_F(LoginTest, RefusalsKeepTheFocusOnTheNumberAndTheFlags) {
  start(false);
  seed.exec("UPDATE CASHIER SET IN_WORK = 'T', CHECKOUT = 2 WHERE CASHIER = 13");
  LoginService s(dm, reg);
  struct Case {
    const char* nomer;
    QString message;
  } cases[] = {{"999", " Отсутствует табельный номер "},
               {"103", " Нет доступа для работы на кассе "},
               // Fired: refused as one without the right to work at a desk.
               {"105", " Нет доступа для работы на кассе "},
               {"104", QStringLiteral(" Работает на кассе Каса 2")}};
  for (const Case& c : cases) {
    msgs.shown.clear();
    EXPECT_EQ(s.checkNomer(c.nomer), Step::StayOnNomer) << c.nomer;
    EXPECT_EQ(msgs.shown, QStringList{c.message}) << c.nomer;
  }
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 12), "F");
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 13), "T");
  EXPECT_EQ(dm.CurCashier, 0);
  // Every refusal is in the daily log, with the number and no password.
  QFile log(dm.logFileName(1, QDate::currentDate()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  for (const char* nomer : {"999", "103", "105", "104"})
    EXPECT_TRUE(text.contains(QStringLiteral("табельный номер %1").arg(nomer))) << nomer;
}

TEST_F(LoginTest, FiveWrongPasswordsLockTheNumberOnEveryDesk) {
  start(false);
  LoginService s(dm, reg);
  ASSERT_EQ(s.checkNomer("101"), Step::AskPassword);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(s.checkPassword("0000"), Step::StayOnPassword) << i;
  msgs.shown.clear();
  EXPECT_EQ(s.checkPassword("0000"), Step::StayOnNomer);
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_TRUE(msgs.shown[0].contains(QStringLiteral("заблокирован")));
  // The right password no longer helps, here or at another desk, for the minute.
  EXPECT_EQ(s.checkNomer("101"), Step::StayOnNomer);
  LoginService other(dm, reg);
  EXPECT_EQ(login(other, "101", "1111"), Step::StayOnNomer);
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 10), "F");
  // Once the minute has passed (moved back here), the right password logs in and the count
  // starts again.
  seed.exec(
      "UPDATE CASHIER_SECRET SET FAIL_AT = DATEADD(-61 SECOND TO CURRENT_TIMESTAMP) "
      "WHERE CASHIER = 10");
  EXPECT_EQ(login(other, "101", "1111"), Step::Menu);
  EXPECT_EQ(seed.scalar("SELECT FAILS FROM CASHIER_SECRET WHERE CASHIER = 10").toInt(), 0);
  QFile log(dm.logFileName(1, QDate::currentDate()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("неверный пароль (5 подряд)")));
  EXPECT_FALSE(text.contains(QStringLiteral("0000")));
  EXPECT_FALSE(text.contains(QStringLiteral("1111")));
}

TEST_F(LoginTest, PasswordChecksAndUpgradeOfClearText) {
  start(false);
  LoginService s(dm, reg);
  ASSERT_EQ(s.checkNomer("101"), Step::AskPassword);
  EXPECT_EQ(s.checkPassword("  "), Step::StayOnPassword);
  EXPECT_EQ(s.checkPassword("1112"), Step::StayOnPassword);
  EXPECT_EQ(msgs.shown, (QStringList{" Не указан пароль ", " Не верно указан пароль "}));
  // Nothing is marked before the password is right.
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 10), "F");
  EXPECT_EQ(s.checkPassword(" 1111"), Step::Menu);
  // The hash is kept where no desk reads it; CASHIER.PSW only says that one is set.
  EXPECT_EQ(flag("SELECT PSW FROM CASHIER WHERE CASHIER = ?", 10), "*");
  const QString stored = flag("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = ?", 10);
  EXPECT_TRUE(shift::isPasswordHash(stored));
  EXPECT_EQ(shift::checkPassword(stored, "1111"), shift::PasswordCheck::Right);
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 10), "T");
  EXPECT_EQ(seed.scalar("SELECT CHECKOUT FROM CASHIER WHERE CASHIER = 10").toInt(), 1);
  EXPECT_EQ(dm.CurCashier, 10);
  EXPECT_EQ(dm.CashierName, QStringLiteral("Кассир 101"));
  // Debug mode: no register, no register period.
  EXPECT_TRUE(reg.calls.isEmpty());
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM Z_OTCH").toInt(), 0);
}

TEST_F(LoginTest, FirstLoginSetsAPassword) {
  start(false);
  LoginService s(dm, reg);
  ASSERT_EQ(s.checkNomer("102"), Step::AskPassword);
  ASSERT_EQ(s.checkPassword("77"), Step::ConfirmNew);
  EXPECT_EQ(s.setNewPassword("77", "78"), Step::StayOnPassword);
  EXPECT_TRUE(msgs.contains(" Ошибка при назначении пароля "));
  EXPECT_TRUE(seed.scalar("SELECT PSW FROM CASHIER WHERE CASHIER = 11").isNull());
  ASSERT_EQ(s.checkPassword("77 "), Step::ConfirmNew);
  EXPECT_EQ(s.setNewPassword("77 ", " 77"), Step::Menu);
  const QString stored = flag("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = ?", 11);
  EXPECT_EQ(shift::checkPassword(stored, "77"), shift::PasswordCheck::Right);
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 11), "T");
}

TEST_F(LoginTest, AnotherCashiersPeriodWithReceiptsBlocksTheDesk) {
  start(true);
  seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(13, 1)");
  const int period = seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(13, 1)").toInt();
  ASSERT_GT(period, 0);
  seed.exec(
      "INSERT INTO IN_MONEY (CASHIER, CHECKOUT, SUMMA, INF, CHECK_INF, Z_OTCH) "
      "VALUES (13, 1, 5, 'x', 77, ?)",
      {period});
  LoginService s(dm, reg);
  EXPECT_EQ(login(s, "101", "1111"), Step::StayOnNomer);
  EXPECT_TRUE(msgs.contains(
      QStringLiteral(" Нет доступа на данный кассовый аппарат . Доступ у Кассир 104")));
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 10), "F");
  EXPECT_EQ(flag("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = ?", 1), "");
}

TEST_F(LoginTest, AnotherCashiersEmptyPeriodIsReplacedAndTheFloatPutIn) {
  start(true, 150);
  seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(13, 1)");
  LoginService s(dm, reg);
  ASSERT_EQ(login(s, "101", "1111"), Step::Menu);
  const int period = seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(10, 1)").toInt();
  ASSERT_GT(period, 0);
  EXPECT_EQ(seed.scalar("SELECT RCASHIER FROM RET_Z_CASHIER(1)").toInt(), 10);
  auto rows = seed.query("SELECT SUMMA, INF, CHECK_INF, Z_OTCH FROM IN_MONEY");
  ASSERT_EQ(rows.size(), 1u);  // the balance is no longer 0: no second float
  EXPECT_DOUBLE_EQ(rows[0].toDouble("SUMMA"), 150.0);
  EXPECT_EQ(rows[0].toString("INF"), QStringLiteral("Автоматический внос остатка"));
  EXPECT_EQ(rows[0].toInt("Z_OTCH"), period);
  EXPECT_EQ(reg.calls, (QStringList{"connect", "in 150.00"}));
  EXPECT_TRUE(msgs.contains(QStringLiteral("Внесен остаток 150.00 руб ")));
  EXPECT_EQ(flag("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = ?", 1), "T");

  s.closeSequence();
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 10), "F");
  EXPECT_EQ(seed.scalar("SELECT CHECKOUT FROM CASHIER WHERE CASHIER = 10").toInt(), 0);
  EXPECT_EQ(flag("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = ?", 1), "F");
  EXPECT_TRUE(reg.calls.contains("release"));
  EXPECT_EQ(dm.CurCashier, 0);
  EXPECT_EQ(dm.CurCheckOut, 0);
}

TEST_F(LoginTest, FloatOnlyWhenThePeriodHoldsExactlyNothing) {
  start(true, 100);
  seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(10, 1)");
  const int period = seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(10, 1)").toInt();
  seed.exec(
      "INSERT INTO IN_MONEY (CASHIER, CHECKOUT, SUMMA, INF, CHECK_INF, Z_OTCH) "
      "VALUES (10, 1, 0.01, 'x', 1, ?)",
      {period});
  LoginService s(dm, reg);
  ASSERT_EQ(login(s, "101", "1111"), Step::Menu);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM IN_MONEY").toInt(), 1);
  EXPECT_EQ(reg.calls, QStringList{"connect"});
  s.closeSequence();

  // The same period emptied: now the float goes in, the register first.
  seed.exec("DELETE FROM IN_MONEY");
  reg.calls.clear();
  LoginService again(dm, reg);
  dm.CurCheckOut = 1;
  ASSERT_EQ(login(again, "101", "1111"), Step::Menu);
  EXPECT_EQ(reg.calls, (QStringList{"connect", "in 100.00"}));
  EXPECT_EQ(seed.scalar("SELECT SUM(SUMMA) FROM IN_MONEY WHERE Z_OTCH = ?", {period}).toDouble(),
            100.0);
}

TEST_F(LoginTest, FailedCashInRecordsNothing) {
  start(true, 100);
  seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(13, 1)");
  reg.cashInWorks = false;
  LoginService s(dm, reg);
  EXPECT_EQ(login(s, "101", "1111"), Step::StayOnNomer);
  EXPECT_TRUE(msgs.contains("Ошибка при внесении суммы в кассу"));
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM IN_MONEY").toInt(), 0);
  // The new period stands, empty, its float not pending: refused, it may go in again, and
  // the next login puts it in.
  const int period = seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(10, 1)").toInt();
  ASSERT_GT(period, 0);
  EXPECT_TRUE(seed.scalar("SELECT FLOAT_STATE FROM Z_OTCH WHERE Z_OTCH = ?", {period}).isNull());
  s.closeSequence();
  reg.cashInWorks = true;
  reg.calls.clear();
  LoginService again(dm, reg);
  dm.CurCheckOut = 1;
  ASSERT_EQ(login(again, "101", "1111"), Step::Menu);
  EXPECT_EQ(reg.calls, (QStringList{"connect", "in 100.00"}));
  EXPECT_EQ(seed.scalar("SELECT SUM(SUMMA) FROM IN_MONEY WHERE Z_OTCH = ?", {period}).toDouble(),
            100.0);
  EXPECT_EQ(flag("SELECT FLOAT_STATE FROM Z_OTCH WHERE Z_OTCH = ?", period), "T");
}

// The float's record is written before the register is asked. When the register may have
// taken the float (its row could not be written after it did, or it gave no answer), the
// period's float stays pending: journalled, shown at each login, never put in a second time.
TEST_F(LoginTest, FloatTheRegisterMayHaveTakenIsNeverPutInTwice) {
  struct Case {
    const char* what;
    bool takeover;     // the desk's period was another cashier's, empty
    bool insertFails;  // the register took it, the IN_MONEY row fails
    bool unanswered;   // the register gave no answer
  } cases[] = {
      {"row fails", false, true, false},
      {"row fails on takeover", true, true, false},
      {"no answer", false, false, true},
      {"no answer on takeover", true, false, true},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (first) {
      start(true, 100);
      // A switch for the float's row to fail, made once (a trigger is not dropped while the
      // desk's connection may use the table).
      seed.exec("CREATE EXCEPTION TEST_NO_IN_MONEY 'no in money'");
      seed.exec("CREATE TABLE TEST_FAIL_IN_MONEY (F INTEGER)");
      seed.exec(
          "CREATE TRIGGER TEST_IN_MONEY_FAILS FOR IN_MONEY ACTIVE BEFORE INSERT POSITION 50 AS "
          "BEGIN IF (EXISTS (SELECT 1 FROM TEST_FAIL_IN_MONEY)) THEN EXCEPTION "
          "TEST_NO_IN_MONEY; END");
      first = false;
    }
    seed.exec("UPDATE Z_OTCH SET LAST_Z_OTCH = -1 WHERE LAST_Z_OTCH IS NULL");
    seed.exec("DELETE FROM REPORT_ER");
    if (c.takeover) seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(13, 1)");
    if (c.insertFails) seed.exec("INSERT INTO TEST_FAIL_IN_MONEY (F) VALUES (1)");
    reg.cashInWorks = !c.unanswered;
    reg.unanswered = c.unanswered;
    reg.calls.clear();
    msgs.shown.clear();
    dm.CurCheckOut = 1;
    LoginService s(dm, reg);
    ASSERT_EQ(login(s, "101", "1111"), Step::Menu) << msgs.shown.join('|').toStdString();
    EXPECT_EQ(reg.calls, (QStringList{"connect", "in 100.00"}));
    const int period = seed.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(10, 1)").toInt();
    ASSERT_GT(period, 0);
    EXPECT_EQ(flag("SELECT FLOAT_STATE FROM Z_OTCH WHERE Z_OTCH = ?", period), "P");
    EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM IN_MONEY WHERE Z_OTCH = ?", {period}).toInt(), 0);
    EXPECT_GE(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE INF CONTAINING ?",
                          {QStringLiteral("Внос остатка 100.00 периода %1").arg(period)})
                  .toInt(),
              1);
    s.closeSequence();
    seed.exec("DELETE FROM TEST_FAIL_IN_MONEY");

    // The next login finds the float pending: it says so and asks nothing of the register.
    reg.cashInWorks = true;
    reg.unanswered = false;
    reg.calls.clear();
    msgs.shown.clear();
    dm.CurCheckOut = 1;
    LoginService again(dm, reg);
    ASSERT_EQ(login(again, "101", "1111"), Step::Menu);
    EXPECT_EQ(reg.calls, QStringList{"connect"});
    EXPECT_TRUE(msgs.contains(
        QStringLiteral(
            " Внос остатка периода %1 не подтвержден. Сверьте с журналом кассового аппарата ")
            .arg(period)))
        << msgs.shown.join('|').toStdString();
    again.closeSequence();
  }
}

TEST_F(LoginTest, RegisterThatDoesNotConnectOrDeskInUseClosesTheWindow) {
  start(true);
  reg.connects = false;
  LoginService s(dm, reg);
  EXPECT_EQ(login(s, "101", "1111"), Step::CloseWindow);
  EXPECT_TRUE(msgs.contains(" Не удалось подключить кассовый аппарат"));

  reg.connects = true;
  seed.exec("UPDATE CHECKOUT SET IN_WORK = 'T' WHERE CHECKOUT = 1");
  LoginService s2(dm, reg);
  EXPECT_EQ(login(s2, "101", "1111"), Step::CloseWindow);
  EXPECT_TRUE(msgs.contains(" Данный кассовый аппарат уже в работе "));
  s2.closeSequence();
  // The other workstation's desk flag stays.
  EXPECT_EQ(flag("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = ?", 1), "T");
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 10), "F");
}

TEST_F(LoginTest, ReleaseChangePasswordAndKeyWait) {
  start(true);
  seed.exec("UPDATE CASHIER SET IN_WORK = 'T', CHECKOUT = 2 WHERE CASHIER = 13");
  LoginService s(dm, reg);
  s.releaseCashier(" 104 ");
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 13), "F");
  EXPECT_TRUE(msgs.contains(" Готово "));

  ASSERT_EQ(login(s, "101", "1111"), Step::Menu);
  // F3: the old password stands until the new one is typed twice; a mismatch changes nothing;
  // the confirmed one replaces it and the cashier stays in work (the change used to clear the
  // password and log in again, which closed the workstation on its own desk flag).
  const QVariant before = seed.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = 10");
  msgs.answer(true);
  EXPECT_EQ(s.changePassword(), Step::StayOnPassword);
  EXPECT_EQ(seed.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = 10"), before);
  EXPECT_EQ(s.checkPassword("5"), Step::ConfirmNew);
  EXPECT_EQ(s.setNewPassword("5", "6"), Step::StayOnPassword);
  EXPECT_EQ(seed.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = 10"), before);
  EXPECT_EQ(s.checkPassword("5"), Step::ConfirmNew);
  EXPECT_EQ(s.setNewPassword("5", "5"), Step::Menu);
  EXPECT_EQ(shift::checkPassword(
                seed.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = 10").toString(), "5"),
            shift::PasswordCheck::Right);
  EXPECT_EQ(flag("SELECT IN_WORK FROM CASHIER WHERE CASHIER = ?", 10), "T");
  EXPECT_EQ(flag("SELECT IN_WORK FROM CHECKOUT WHERE CHECKOUT = ?", 1), "T");
  EXPECT_FALSE(msgs.contains(" Данный кассовый аппарат уже в работе "));

  reg.service = false;  // automation driver: wait for the key in position 1
  reg.keyPositions = {2, 3, 1};
  msgs.answer(true);
  msgs.answer(true);
  EXPECT_TRUE(s.waitForKey(1, " Установите ключ в положение Р"));
  reg.keyPositions = {2};
  msgs.answer(false);  // the way out
  EXPECT_FALSE(s.waitForKey(1, " Установите ключ в положение Р"));
  EXPECT_TRUE(msgs.unexpected.isEmpty());
}

// Deleting instances or trips is the administrator's: a cashier is refused before anything is
// looked at, and nothing goes.
TEST_F(LoginTest, DeletingInstancesAndTripsNeedsTheAdministratorsRight) {
  start(false);
  seed.exec("INSERT INTO CRUISE (CRUISE, NOMER) VALUES (500, '500')");
  seed.exec("INSERT INTO CRUISE_WORK (CRUISE_WORK, CRUISE, DAT) VALUES (900, 500, ?)",
            {QDate(2026, 1, 5)});
  LoginService s(dm, reg);
  ASSERT_EQ(login(s, "101", "1111"), Step::Menu);
  msgs.shown.clear();
  EXPECT_EQ(dispatch::DeleteInstances(dm, {500, {}, {}}), -1);
  EXPECT_EQ(dispatch::DeleteTrips(dm, {500}), -1);
  EXPECT_EQ(msgs.shown, (QStringList{desk::noRightMessage(), desk::noRightMessage()}));
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE = 500").toInt(), 1);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM CRUISE WHERE CRUISE = 500").toInt(), 1);

  seed.exec("UPDATE CASHIER SET ADM = 'T' WHERE CASHIER = 10");
  EXPECT_EQ(dispatch::DeleteInstances(dm, {500, {}, {}}), 1);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE = 500").toInt(), 0);
}
