// The employee, desk and power-of-attorney pickers and the error journal driven with key
// events on a real embedded demo database (and a report database for the powers of
// attorney): each picker returns its row, an employee is edited, dismissed and renumbered
// from the keyboard, a cashier without the administrator right changes nothing, a password
// set through the window is stored hashed and never shown, and the journal lists a failed
// operation and filters it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "backoffice/ui/fm_proxy.h"
#include "desk/dmst.h"
#include "desk/rights.h"
#include "money/journal.h"
#include "money/staff.h"
#include "money/ui/fm_cashier.h"
#include "money/ui/fm_checkout.h"
#include "money/ui/fm_control_z.h"
#include "money/ui/fm_report_er.h"
#include "shift/password.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/ui/ui_test_util.h"

namespace {

// Typing into the focused field, Cyrillic too (QTest::keyClicks knows ASCII keys only).
void typeText(const QString& text) {
  // The characters go to whatever widget has focus at that moment. Each one is sent as a click
  // with Qt::Key_unknown and the character as its text, so the widget receives text input rather
  // than a key code. The ASSERT returns only from this helper, not from the test.
  ASSERT_NE(uitest::focused(), nullptr);
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, uitest::focused(), Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
}

// A window gets the keyboard back once a picker it opened has closed (the window manager's
// part, done by hand on the offscreen platform).
void reactivate(QWidget* w) {
  // Later presses go to uitest::focused(), so the window must be active again before the next key.
  // Without it, keys after a picker closes would reach no widget of the window.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// The codes are rows of CASHIER in the demo database. kMelnyk is the highest of the three, which
// is why the renumber test expects the new key to be above it.
constexpr int kPetrenko = 1;  // KASSA only
constexpr int kKoval = 2;     // KASSA only
constexpr int kMelnyk = 3;    // the administrator

class StaffWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `seed` is a second connection to the same file. It prepares rows and checks results
    // directly, apart from the data module's own connection.
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    seed.open(path, testsupport::testCredentials());
    // The static counter gives each test its own folder (staffdesk0, staffdesk1, ...), so no test
    // starts from another's station.ini.
    static int n = 0;
    workDir = testsupport::tempDir() + "/staffdesk" + QString::number(n++);
    QDir().mkpath(workDir);
    QFile ini(workDir + "/station.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // DataModuleCreate starts from workDir, so station.ini, naming this test's database, must be
    // written before it is called.
    ini.write((path + "\r\n1\r\n").toUtf8());
    ini.close();
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    // The tests run as the administrator so that edits succeed. The no-rights test switches
    // CurCashier before it opens the window.
    dm->CurCashier = kMelnyk;
    dm->CurCheckOut = 1;
    // The hasher is set globally through money::setPasswordHasher in every SetUp. A password set
    // in the window is then stored through shift::hashPassword, which the password test checks
    // with checkPassword.
    money::setPasswordHasher([](const QString& t) { return shift::hashPassword(t); });
    // Messages from startup are dropped, so each test's checks see only what its own actions
    // showed.
    msgs.shown.clear();
  }
  void TearDown() override {
    // The window holds a reference to *dm, so it is destroyed before the data module.
    employees.reset();
    dm.reset();
  }
  void openEmployees() {
    employees = std::make_unique<money::TFmCashier>(*dm);
    uitest::showActive(employees.get());
  }
  // Makes the employee the grid's current row and focuses the grid.
  void goTo(int cashier) {
    // goTo looks for the row with a linear search. If the employee is not in the current list, the
    // current index stays where it was and the ASSERT below fails.
    const auto& rows = employees->rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].cashier == cashier)
        employees->DBGCashier->setCurrentIndex(
            employees->DBGCashier->model()->index(static_cast<int>(i), 0));
    employees->form().focus(employees->DBGCashier);
    ASSERT_EQ(employees->current()->cashier, cashier);
  }
  QString column(const QString& col, int cashier) {
    // Values are trimmed so that comparisons with "T", "F" or "777" ignore any trailing blanks the
    // column returns.
    return seed
        .scalar(QStringLiteral("SELECT %1 FROM CASHIER WHERE CASHIER = ?").arg(col), {cashier})
        .toString()
        .trimmed();
  }
  QString path, workDir;
  db::Database seed{"seed"};
  testsupport::ScriptedMessages msgs;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<money::TFmCashier> employees;
};

TEST_F(StaffWindowsTest, EmployeePickerReturnsTheRowAndNothingOnEsc) {
  // Each case gives the text typed into the picker's search field, the key pressed in the list and
  // the pair ChooseEmployee should return. Upper case "КОВАЛЬ" and a first name ("тарас") both
  // find their employee; Esc returns {0, empty}.
  struct Case {
    QString typed;
    Qt::Key last;
    std::pair<int, QString> expected;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("КОВАЛЬ"),
       Qt::Key_Return,
       {kKoval, QStringLiteral("Коваль Андрій Петрович")}},
      {QStringLiteral("тарас"),
       Qt::Key_Return,
       {kMelnyk, QStringLiteral("Мельник Тарас Богданович")}},
      {QStringLiteral("олена"), Qt::Key_Escape, {0, QString()}},
  };
  for (const Case& c : cases) {
    // The callback is registered before ChooseEmployee, because that call blocks inside the modal
    // picker. The callback then drives the picker from inside it.
    uitest::whenModal([&](QWidget*) {
      typeText(c.typed);
      uitest::press(Qt::Key_Return);  // to the list
      uitest::press(c.last);
    });
    EXPECT_EQ(money::ChooseEmployee(*dm), c.expected) << c.typed.toStdString();
  }
}

TEST_F(StaffWindowsTest, DeskPickerReturnsTheRowAndAddsADeskAtTheEnd) {
  uitest::whenModal([](QWidget*) {
    // With a blank search every desk is listed. Down moves from the first row to the second, code
    // 2 "Каса 2".
    uitest::press(Qt::Key_Return);  // the search field, blank: every desk
    uitest::press(Qt::Key_Down);
    uitest::press(Qt::Key_Return);
  });
  EXPECT_EQ(money::ChooseDesk(*dm), std::pair(2, QStringLiteral("Каса 2")));

  // In the desk window a name typed in EdAdd plus Return adds a third desk. The new desk becomes
  // the current row (index 2), focus returns to the grid, and one CHECKOUT row is written.
  money::TFmChackOut w(*dm);
  uitest::showActive(&w);
  w.form().focus(w.EdAdd);
  typeText(QStringLiteral("Каса 3"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.rows().size(), 3u);
  EXPECT_EQ(ui::currentRow(w.DBGCheckOut), 2);
  EXPECT_EQ(uitest::focused(), w.DBGCheckOut);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM CHECKOUT WHERE NAME = ?", {QStringLiteral("Каса 3")})
                .toInt(),
            1);
  w.form().focus(w.EdAdd);
  // Nothing is typed before this Return. It is expected to give the no-name message, so the add
  // field is expected to be empty after a successful add.
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(msgs.contains(money::noDeskNameMessage()));
}

TEST_F(StaffWindowsTest, ProxyPickerSearchesTheReportDatabaseOpenedForIt) {
  // The report database gets three proxies of carrier 7, dated yesterday, and one of carrier 8
  // with no date. It also gets three stations, of which only 1 and 2 are in work.
  const QString report = testsupport::freshDatabase(db::DbKind::Report);
  {
    db::Database r("reportseed");
    r.open(report, testsupport::testCredentials());
    for (const QString& name : {QStringLiteral("Іваненко Петро"), QStringLiteral("Сидоренко Іван"),
                                QStringLiteral("Бойко Марія")})
      r.exec("INSERT INTO PROXY (NAME, CARRIER, DAT_IN) VALUES (?, 7, ?)",
             {name, QDate::currentDate().addDays(-1)});
    r.exec("INSERT INTO PROXY (NAME, CARRIER) VALUES (?, 8)", {QStringLiteral("Чужий Іван")});
    r.exec(
        "INSERT INTO STATION (STATION, B_NAME, KOD_REPORT, IN_WORK) VALUES "
        "(1, 'home.fdb', 1, 'T')");
    r.exec(
        "INSERT INTO STATION (STATION, B_NAME, KOD_REPORT, IN_WORK) VALUES "
        "(2, 'kamianets.fdb', 2, 'T')");
    r.exec(
        "INSERT INTO STATION (STATION, B_NAME, KOD_REPORT, IN_WORK) VALUES "
        "(3, 'closed.fdb', 3, 'F')");
  }
  {
    // The network's other stations in service, read from the report database opened for it.
    dm->ReportBasePath = report;
    // ReportBaseUse opens DbReport for its scope. OtherStations leaves out station 1, passed as
    // its own, and station 3, which is out of work, so only kamianets remains.
    backoffice::ReportBaseUse use(*dm);
    ASSERT_TRUE(use.ok());
    const auto others = backoffice::OtherStations(dm->DbReport, 1);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].baseName, "kamianets.fdb");
    EXPECT_EQ(others[0].reportCode, 2);
  }
  dm->ReportBasePath = report;
  // After that scope the report database must be closed again, so ChooseProxy has to open it
  // itself.
  ASSERT_FALSE(dm->DbReport.isOpen());
  // Found by a fragment in any case, then the whole list (the first row by name taken).
  struct Case {
    QString typed;
    size_t rows;
    Qt::Key move;
  };
  for (const Case& c :
       {Case{QStringLiteral("ІВАН"), 2, Qt::Key_Down}, Case{QString(), 3, Qt::Key_Home}}) {
    std::pair<int, QString> expected;
    uitest::whenModal([&](QWidget* w) {
      if (!c.typed.isEmpty()) typeText(c.typed);
      uitest::press(Qt::Key_Return);
      auto* proxy = static_cast<backoffice::TFmProxy*>(w);
      ASSERT_EQ(proxy->rows().size(), c.rows);
      uitest::press(c.move);
      // The expected pair is read from the dialog's own rows at the moment of choice: index 1
      // after Down, index 0 after Home. The check therefore does not depend on the list's sort
      // order.
      const auto& row = proxy->rows()[c.move == Qt::Key_Down ? 1 : 0];
      expected = {row.proxy, row.name};
      uitest::press(Qt::Key_Return);
    });
    const auto got = backoffice::ChooseProxy(*dm, 7, 0, QDate::currentDate());
    EXPECT_GT(got.first, 0);
    EXPECT_EQ(got, expected) << c.typed.toStdString();
    if (!c.typed.isEmpty()) {
      EXPECT_TRUE(got.second.toLower().contains(QStringLiteral("іван")));
    }
    EXPECT_FALSE(dm->DbReport.isOpen()) << "closed again by the dialog that opened it";
  }
  // A report base path that does not exist makes the picker return code 0 and show the report-base
  // error.
  dm->ReportBasePath = workDir + "/missing.fdb";
  EXPECT_EQ(backoffice::ChooseProxy(*dm, 7, 0, QDate::currentDate()).first, 0);
  EXPECT_TRUE(msgs.contains(backoffice::reportBaseErrorMessage()));
}

TEST_F(StaffWindowsTest, AnEmployeeIsEditedDismissedAndRenumberedFromTheKeyboard) {
  // A register period and a money record for Koval at desk 2 give the renumber step records that
  // must move to the new code.
  seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(?, 2)", {kKoval});
  seed.exec("INSERT INTO IN_MONEY (CASHIER, CHECKOUT, SUMMA) VALUES (?, 2, 100)", {kKoval});
  openEmployees();
  // Edited: the personnel number and a right, F2 writes them.
  goTo(kKoval);
  employees->form().focus(employees->EdNomer);
  // Selecting all first makes the typed "777" replace the old number instead of being appended to
  // it.
  employees->EdNomer->selectAll();
  typeText("777");
  employees->ChBuh->setChecked(true);
  uitest::press(Qt::Key_F2);
  EXPECT_EQ(column("NOMER", kKoval), "777");
  EXPECT_EQ(column("BUH", kKoval), "T");
  // Dismissed: gone from the working list, back after F6 again in "Все".
  goTo(kKoval);
  // F6 marks the employee fired, and the working list drops from 3 rows to 2. CbStatus index 2
  // shows every employee again, and a second F6 clears the mark.
  uitest::press(Qt::Key_F6);
  EXPECT_EQ(column("FIRED", kKoval), "T");
  EXPECT_EQ(employees->rows().size(), 2u);
  employees->CbStatus->setCurrentIndex(2);
  goTo(kKoval);
  uitest::press(Qt::Key_F6);
  EXPECT_EQ(column("FIRED", kKoval), "F");
  // Renumbered: asked, done, the records follow, the list stands on the new number.
  msgs.answer(true);
  goTo(kKoval);
  uitest::press(Qt::Key_F5);
  EXPECT_TRUE(msgs.contains(QStringLiteral("Готово"))) << msgs.shown.join('|').toStdString();
  // The new key is read from the grid's current row, since the test does not choose it. Exactly
  // one Z_OTCH and one IN_MONEY row must then carry it.
  const int key = employees->current()->cashier;
  EXPECT_GT(key, kMelnyk);
  EXPECT_EQ(column("NAME", key), QStringLiteral("Коваль Андрій Петрович"));
  EXPECT_FALSE(seed.first("SELECT 1 FROM CASHIER WHERE CASHIER = ?", {kKoval}));
  for (const char* t : {"Z_OTCH", "IN_MONEY"})
    EXPECT_EQ(seed.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CASHIER = ?").arg(t), {key})
                  .toInt(),
              1)
        << t;
  // At work: neither deleted nor renumbered.
  seed.exec("UPDATE CASHIER SET IN_WORK = 'T', CHECKOUT = 1 WHERE CASHIER = ?", {kPetrenko});
  // Reloading makes the grid see the IN_WORK change written through `seed`.
  employees->reload();
  msgs.shown.clear();
  goTo(kPetrenko);
  uitest::press(Qt::Key_F4);
  EXPECT_EQ(msgs.shown, QStringList{money::employeeAtWorkMessage()});
  EXPECT_TRUE(seed.first("SELECT 1 FROM CASHIER WHERE CASHIER = ?", {kPetrenko}));
}

TEST_F(StaffWindowsTest, ACashierWithoutTheAdministratorRightChangesNothing) {
  // CurCashier is switched to Petrenko before openEmployees, so the window opens for a cashier
  // without the administrator right.
  dm->CurCashier = kPetrenko;
  openEmployees();
  // The whole CASHIER table is taken as a snapshot, to compare value by value after all six
  // attempts.
  const auto before = seed.query("SELECT * FROM CASHIER ORDER BY CASHIER");
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"delete",
       [&] {
         goTo(kKoval);
         uitest::press(Qt::Key_F4);
       }},
      {"dismiss",
       [&] {
         goTo(kKoval);
         uitest::press(Qt::Key_F6);
       }},
      {"renumber",
       [&] {
         goTo(kKoval);
         uitest::press(Qt::Key_F5);
       }},
      {"edit",
       [&] {
         goTo(kKoval);
         employees->form().focus(employees->EdName);
         typeText("X");
         uitest::press(Qt::Key_F2);
       }},
      {"add",
       [&] {
         employees->form().focus(employees->EdAdd);
         typeText(QStringLiteral("Новий"));
         uitest::press(Qt::Key_Return);
       }},
      {"password",
       [&] {
         goTo(kKoval);
         employees->EdPassword->setText("pw");
         employees->EdPassword1->setText("pw");
         employees->form().focus(employees->btSetPassword);
         uitest::press(Qt::Key_Return);
       }},
  };
  // Each action must show exactly the no-right message and nothing else.
  for (const Case& c : cases) {
    msgs.shown.clear();
    c.act();
    EXPECT_EQ(msgs.shown, QStringList{desk::noRightMessage()}) << c.what;
  }
  const auto after = seed.query("SELECT * FROM CASHIER ORDER BY CASHIER");
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
    for (int col = 0; col < after[i].count(); ++col)
      EXPECT_EQ(after[i].value(col), before[i].value(col))
          << after[i].columnName(col).toStdString();
  // Koval's secret row still holds its seeded value, so the password attempt stored nothing.
  EXPECT_EQ(seed.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = ?", {kKoval}).toString(),
            "2222");
}

TEST_F(StaffWindowsTest, APasswordSetInTheWindowIsStoredHashedAndNeverShown) {
  const QString secret = QStringLiteral("Pa55-word");
  openEmployees();
  goTo(kPetrenko);
  employees->form().focus(employees->EdPassword);
  EXPECT_EQ(employees->EdPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(employees->EdPassword1->echoMode(), QLineEdit::Password);
  typeText(secret);
  // Return moves from the first password field to the second. The next Return moves to the button,
  // and the third presses it.
  uitest::press(Qt::Key_Return);
  typeText(secret);
  uitest::press(Qt::Key_Return);  // to the button
  uitest::press(Qt::Key_Return);  // presses it
  EXPECT_TRUE(msgs.contains(QStringLiteral("Пароль установлен")))
      << msgs.shown.join('|').toStdString();
  const QString stored =
      seed.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = ?", {kPetrenko}).toString();
  EXPECT_EQ(shift::checkPassword(stored, secret), shift::PasswordCheck::Right);
  EXPECT_TRUE(shift::isPasswordHash(stored));
  // CASHIER.PSW holds only the "*" mark. The hash itself lives in CASHIER_SECRET.
  EXPECT_EQ(column("PSW", kPetrenko), "*");
  // Nothing the window shows holds the password or its hash.
  EXPECT_TRUE(employees->EdPassword->text().isEmpty());
  EXPECT_TRUE(employees->EdPassword1->text().isEmpty());
  EXPECT_EQ(employees->LbPassword->text(), QStringLiteral("установлен"));
  const auto* model = employees->DBGCashier->model();
  for (int r = 0; r < model->rowCount(); ++r)
    for (int c = 0; c < model->columnCount(); ++c) {
      const QString cell = model->index(r, c).data().toString();
      // No grid cell may hold the typed password, an argon2 hash or the seeded value.
      EXPECT_FALSE(cell.contains(secret) || cell.contains("$argon2") || cell == "1111");
    }
  for (const QString& s : msgs.shown) EXPECT_FALSE(s.contains(secret));
  // The desk log is checked only if today's file exists. With no file this check passes.
  QFile log(dm->logFileName(1, QDate::currentDate()));
  if (log.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(QString::fromUtf8(log.readAll()).contains(secret));
  }
  // Two different entries store nothing.
  goTo(kPetrenko);
  employees->EdPassword->setText("one");
  employees->EdPassword1->setText("two");
  employees->form().focus(employees->btSetPassword);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(seed.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = ?", {kPetrenko}).toString(),
            stored);
}

TEST_F(StaffWindowsTest, TheJournalListsAFailedOperationAndFiltersIt) {
  // A sale whose receipt did not confirm, kept for reconciliation and journalled; another
  // desk's trouble the same day; an old row outside the dates.
  seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(?, 2)", {kKoval});
  // The ticket is kept unconfirmed (CHECK_INF 0) and marked for reconciliation. MAX(TICKET) then
  // returns this new row's key.
  seed.exec("INSERT INTO TICKET (CASHIER, CHECKOUT, CHECK_INF, RECONCILE) VALUES (?, 2, 0, 'T')",
            {kKoval});
  const int ticket = seed.scalar("SELECT MAX(TICKET) FROM TICKET").toInt();
  ASSERT_TRUE(
      money::journalRetried(seed, kKoval, 2, {0, ticket, QStringLiteral("Чек не подтвержден"), 0}));
  ASSERT_TRUE(money::journalRetried(seed, kPetrenko, 1, {0, 0, QStringLiteral("Нет связи"), 0}));
  // This row is dated ten days back, so the default date range leaves it out. Of the four rows
  // only three are in range.
  seed.exec("INSERT INTO REPORT_ER (CASHIER, CHECKOUT, INF, CUR_DAT) VALUES (?, 2, ?, ?)",
            {kKoval, QStringLiteral("Давно"), QDate::currentDate().addDays(-10)});
  seed.exec("INSERT INTO REPORT_ER (CASHIER, CHECKOUT, INF, TICKET, KOD) VALUES (?, 2, ?, ?, 1)",
            {kKoval, QStringLiteral("Бронь снята"), ticket});

  money::TFmReport_Er w(*dm);
  uitest::showActive(&w);
  auto infs = [&] {
    QStringList out;
    for (const auto& r : w.rows()) out << r.inf;
    return out;
  };
  // Neither cashier nor desk: every row of the dates, inclusive.
  w.form().focus(w.EdCheckOut);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(w.rows().size(), 3u) << infs().join('|').toStdString();
  // The cashier picked with F2 (then on to the desk field), the desk with F2, Enter selects.
  w.form().focus(w.EdCashier);
  // The picker's script types "коваль", Return moves to the list and Return chooses. It is
  // registered before F2, because F2 opens the modal.
  uitest::whenModal([](QWidget*) {
    typeText(QStringLiteral("коваль"));
    uitest::press(Qt::Key_Return);
    uitest::press(Qt::Key_Return);
  });
  uitest::press(Qt::Key_F2);
  reactivate(&w);
  EXPECT_EQ(w.EdCashier->text(), QStringLiteral("Коваль Андрій Петрович"));
  EXPECT_EQ(uitest::focused(), w.EdCheckOut);
  // A blank search, then Down, picks the second desk, code 2.
  uitest::whenModal([](QWidget*) {
    uitest::press(Qt::Key_Return);
    uitest::press(Qt::Key_Down);
    uitest::press(Qt::Key_Return);
  });
  uitest::press(Qt::Key_F2);
  reactivate(&w);
  EXPECT_EQ(w.desk(), 2);
  // Return filters to Koval at desk 2. His two rows come in this order, and the reconcile column
  // shows the mark text for "T".
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(infs(),
            (QStringList{QStringLiteral("Чек не подтвержден"), QStringLiteral("Бронь снята")}));
  EXPECT_EQ(w.rows()[0].cashierName, QStringLiteral("Коваль Андрій Петрович"));
  EXPECT_EQ(w.rows()[0].reconcile, money::ReconcileMarkText("T"));
  EXPECT_FALSE(w.rows()[0].reconcile.isEmpty());
  // Esc forgets the cashier (name and code): the desk's rows of every cashier.
  w.form().focus(w.EdCashier);
  // Esc clears both the cashier's name and code. The desk filter alone still gives two rows, since
  // Petrenko's row is from desk 1.
  uitest::press(Qt::Key_Escape);
  EXPECT_TRUE(w.EdCashier->text().isEmpty());
  EXPECT_EQ(w.cashier(), 0);
  w.form().focus(w.EdCheckOut);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(w.rows().size(), 2u);
  // Opened for the ticket: its removed booking's record only; none for another ticket.
  w.showTicket(ticket);
  EXPECT_EQ(infs(), QStringList{QStringLiteral("Бронь снята")});
  w.showTicket(ticket + 1000);
  EXPECT_TRUE(w.rows().empty());
}

// Unlike the journal window, the control tape puts the cashier's code (here "2") into EdCashier,
// not the name, and then moves focus on to EdCheckOut.
TEST_F(StaffWindowsTest, ControlTapeTakesTheCashierFromTheDirectoryOnF2) {
  money::TFmControlZ w(*dm);
  uitest::showActive(&w);
  w.form().focus(w.EdCashier);
  uitest::whenModal([](QWidget*) {
    typeText(QStringLiteral("коваль"));
    uitest::press(Qt::Key_Return);
    uitest::press(Qt::Key_Return);
  });
  uitest::press(Qt::Key_F2);
  reactivate(&w);
  EXPECT_EQ(w.EdCashier->text(), QString::number(kKoval));
  EXPECT_EQ(uitest::focused(), w.EdCheckOut);
}

}  // namespace
