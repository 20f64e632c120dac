// The return window driven with key events on the offscreen platform, against a real embedded
// demo database and the driver service emulator: a full refund, a 20 % return, a card sale,
// a second return refused, and a refund whose number cannot be read kept for reconciliation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "desk/dmst.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "money/reconcile.h"
#include "returns/ui/fm_ret_ticket.h"
#include "sale/ui/fm_reconcile.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "trips/instances.h"

namespace {

// Captured once when the binary loads, so the ticket dates, the trip instance and the window clock
// in every test use the same day.
const QDate kToday = QDate::currentDate();

// Filters the emulated register's journal by document kind and keeps journal order; the tests
// count refunds (Return) apart from retention receipts (Receipt) with it.
QList<fiscal::Document> documents(const fiscal::RegisterModel& m, fiscal::DocKind kind) {
  QList<fiscal::Document> out;
  for (const auto& d : m.journal())
    if (d.kind == kind) out << d;
  return out;
}

// Desk 1 of the demo station, cashier 101 with an open register period, the register holding
// 1000.00 with last document 50; a ticket of trip 101 for today at 23:00, receipt 41 of desk
// 1: fare 100.00, station fee 5.00, commission 3.00, total 108.00.
class ReturnWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh station database; `seed` is a second, separately named connection
    // used to insert tickets and to read back what the window wrote.
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    seed.open(path, testsupport::testCredentials());
    model = std::make_shared<fiscal::RegisterModel>();
    // Last document 50 and 1000.00 in cash as 100000 kopecks: the first document printed is
    // numbered 51, the number the tests expect on the refund's RET_TICKET row.
    model->setLastDocNumber(50);
    model->setCashKopecks(100000);
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    // A zero result from start aborts the setup before the desk is pointed at port().
    ASSERT_NE(emulator->start(0), 0);
    // The static counter gives each test in the process its own working directory, so files
    // written by an earlier test are not picked up.
    static int n = 0;
    workDir = testsupport::tempDir() + "/returnwindow" + QString::number(n++);
    QDir().mkpath(workDir);
    // station.ini holds the database path and desk number 1 on CRLF-terminated lines; both files
    // exist before DataModuleCreate is given workDir.
    writeFile("station.ini", (path + "\r\n1\r\n").toUtf8());
    writeFile("station.fp", "COM: 4\r\n");
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    // The register settings point at the emulator and are set after the data module is created but
    // before ConnectRegister uses them.
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 3000;
    ASSERT_TRUE(dm->Fp.ConnectRegister());
    dm->CurCashier = 1;
    dm->CurCheckOut = 1;
    dm->CashierNomer = "101";
    // Run for cashier 1 at desk 1, the same values as CurCashier and CurCheckOut above.
    seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(1, 1)");
    const int trip = seed.scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = '101'").toInt();
    // The instance of trip 101 for today; sold tickets point to `cw`, and CHECKOUT.CRUISE_WORK is
    // compared with it while a confirmation is pending.
    cw = trips::FindOrCreateCruise_Work(dm->DbStation, trip, kToday,
                                        trips::TripSettings::read(dm->DbStation));
    // The station's own report code: chooseRemoteStation hands it back, so F2 chooses this station
    // as the selling one, and saleStationCode is checked against it.
    home = seed.scalar("SELECT KOD_REPORT FROM SETTING").toInt();
  }
  void TearDown() override {
    // The window is built on *dm and is released before the data module.
    w.reset();
    dm.reset();
  }
  void writeFile(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
  }
  int sell(int seat, int checkInf, const QDateTime& soldAt, int terminal = 0) {
    // The key comes from the database's TICKET generator, not a fixed number.
    const int key = static_cast<int>(seed.generator(QStringLiteral("TICKET")));
    // TERMINAL stays NULL unless a terminal number above zero is given; the card test passes 7 and
    // expects the refund to go wholly to the card.
    seed.exec(
        "INSERT INTO TICKET (TICKET, CRUISE_WORK, DAT, SEAT, PRICE, ST_TAKE, KOMISSION, PRICE_BAG, "
        "BAGGAGE, NDS, NDS_BAG, ITOGO, FROM_ST, TO_ST, CASHIER, CHECKOUT, CHECK_INF, TIME_DEPT, "
        "TERMINAL) VALUES (?,?,?,?,100,5,3,0,0,0,0,108,1,8,1,1,?,'23:00',?)",
        {key, cw, soldAt, seat, checkInf, terminal > 0 ? QVariant(terminal) : db::nullInt()});
    return key;
  }
  // The window open at `now`, the selling station chosen with F2 being this station.
  void open(const QDateTime& now) {
    // Messages left by an earlier window are dropped, so shown() reports only this window's.
    msgs.shown.clear();
    w = std::make_unique<returns::TFmRetTicket>(*dm, 0);
    // The window reads the time only through this clock, so the test's `now` decides how long ago
    // the sale was and how long until the 23:00 departure.
    w->clock = [now] { return now; };
    // F2 calls this instead of asking for a station; the name returned is what EdStation shows
    // afterwards.
    w->chooseRemoteStation = [this] {
      return desk::RemoteStation{home, QStringLiteral("Хмельницький"), QString()};
    };
    w->show();
    w->activateWindow();
    // Key clicks go to QApplication::focusWidget, so the window must be active before any typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  template <class T>
  T* find(const char* name) {
    // Looks a child up by objectName, the same names that focused() returns.
    return w->findChild<T*>(QString::fromLatin1(name));
  }
  void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Keys go to whatever has focus, so every press also depends on the window having moved focus
    // as expected; no focus widget fails the test.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), mods);
  }
  void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
  // Empty when no widget has focus.
  QString focused() const {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
  }
  // Receipt, desk, today's date, trip 101, F2 for the selling station, Enter: the search.
  void typeTicket(int receipt) {
    // Each Return moves focus on to the next field: receipt, desk, date, trip, then station.
    type(QString::number(receipt));
    press(Qt::Key_Return);
    type("1");
    press(Qt::Key_Return);
    press(Qt::Key_Return);  // the date: today
    type("101");
    press(Qt::Key_Return);
    // F2 only chooses the selling station when EdStation has focus, so a missed step stops the
    // test here.
    ASSERT_EQ(focused(), "EdStation");
    press(Qt::Key_F2);
    // The final Return starts the search; the window then either refunds at once or stops at BtYes
    // with the retained sum.
    press(Qt::Key_Return);
  }
  // Joins every message the window showed, for failure output.
  std::string shown() const { return msgs.shown.join('|').toStdString(); }
  // First column of the first row, as an int.
  int count(const QString& sql, const db::Params& p = {}) { return seed.scalar(sql, p).toInt(); }

  // Declared first, so it is destroyed after the window and the data module that show messages.
  testsupport::ScriptedMessages msgs;
  QString path;
  db::Database seed{"return-window-seed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  QString workDir;
  std::unique_ptr<desk::TDmSt> dm;
  // Declared after dm, so even without TearDown the window is destroyed first.
  std::unique_ptr<returns::TFmRetTicket> w;
  int cw = 0;
  int home = 0;
};

}  // namespace

// Two minutes after the sale the whole 108.00 is refunded on the Return that ends the search, with
// no question asked and no retention receipt.
TEST_F(ReturnWindowTest, WithinMinutesOfTheSaleEverythingIsRefundedAtOnce) {
  const QDateTime now(kToday, QTime(20, 0));
  const int t = sell(5, 41, now.addSecs(-120));
  open(now);
  typeTicket(41);
  EXPECT_EQ(find<QLabel>("LInf")->text(), QString());  // reset after the return
  EXPECT_EQ(focused(), "EdTicket");
  const auto refunds = documents(*model, fiscal::DocKind::Return);
  ASSERT_EQ(refunds.size(), 1) << shown();
  EXPECT_EQ(refunds[0].total(), 10800);
  EXPECT_TRUE(documents(*model, fiscal::DocKind::Receipt).isEmpty());
  // 51 is the first number after the register's last document 50.
  EXPECT_EQ(count("SELECT CHECK_INF FROM RET_TICKET WHERE TICKET = ?", {t}), 51);
  // Zero once the return is complete; in the 20 % test it holds cw while the question is still
  // open.
  EXPECT_EQ(count("SELECT CRUISE_WORK FROM CHECKOUT WHERE CHECKOUT = 1"), 0);
  // The chosen selling station stays for the next ticket.
  EXPECT_EQ(find<QLineEdit>("EdStation")->text(), QStringLiteral("Хмельницький"));
  // The code behind the name chosen with F2 also stays for the next ticket.
  EXPECT_EQ(w->saleStationCode(), home);
}

// Sold yesterday at 09:00 and opened today at 22:00, an hour before departure: the window stops in
// return mode 3 and waits for confirmation.
TEST_F(ReturnWindowTest, TwentyPercentReturnIsConfirmedWithYes) {
  const int t = sell(5, 41, QDateTime(kToday.addDays(-1), QTime(9, 0)));
  open(QDateTime(kToday, QTime(22, 0)));
  typeTicket(41);
  // 28.00 is 20 % of the 100.00 fare plus the 5.00 fee and 3.00 commission; 108.00 less 28.00
  // gives the 80.00 shown after confirming.
  EXPECT_EQ(find<QLabel>("LInf")->text(),
            QStringLiteral("УДЕРЖИВАЮТСЯ 20% И СБОРЫ . УДЕРЖАНО 28.00"));
  EXPECT_EQ(w->returnMode(), 3);
  EXPECT_EQ(focused(), "BtYes");
  EXPECT_TRUE(find<QLineEdit>("BtNo")->isVisible());
  // While the question is open, desk 1's CHECKOUT row points at the trip instance and nothing has
  // been printed.
  EXPECT_EQ(count("SELECT CRUISE_WORK FROM CHECKOUT WHERE CHECKOUT = 1"), cw);
  EXPECT_TRUE(documents(*model, fiscal::DocKind::Return).isEmpty());
  // Return on BtYes confirms: the refund and then the retention receipt are printed.
  press(Qt::Key_Return);

  EXPECT_EQ(documents(*model, fiscal::DocKind::Return).size(), 1) << shown();
  // The single Receipt is the retention receipt taking the 28.00 back in.
  EXPECT_EQ(documents(*model, fiscal::DocKind::Receipt).size(), 1);
  EXPECT_EQ(count("SELECT CHECK_INF FROM RET_TICKET WHERE TICKET = ?", {t}), 51);
  EXPECT_EQ(seed.scalar("SELECT SUMMA FROM STORN").toDouble(), 28.0);
  EXPECT_EQ(find<QLineEdit>("EdRetInf")->text(), QStringLiteral("Возврат 80.00"));
  EXPECT_FALSE(find<QLineEdit>("BtYes")->isVisible());
  EXPECT_EQ(focused(), "EdTicket");

  // The same ticket again: refused with its message, nothing printed.
  msgs.shown.clear();
  // Same search again after the completed return.
  typeTicket(41);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Билет уже возвращен "))) << shown();
  // Still only the two documents of the first return.
  EXPECT_EQ(model->journal().size(), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RET_TICKET WHERE TICKET = ?", {t}), 1);
}

// Sold with terminal 7 two and a half minutes before: the whole 108.00 goes back to the card, and
// the register's cash stays at 100000 kopecks.
TEST_F(ReturnWindowTest, CardSaleIsRefundedToTheCardWithinItsWindow) {
  const QDateTime now(kToday, QTime(22, 0));
  const int t = sell(5, 41, now.addSecs(-150), 7);
  open(now);
  typeTicket(41);
  const auto refunds = documents(*model, fiscal::DocKind::Return);
  ASSERT_EQ(refunds.size(), 1) << shown();
  EXPECT_EQ(refunds[0].cashless, 10800);
  EXPECT_EQ(refunds[0].cash, 0);
  EXPECT_EQ(model->cashKopecks(), 100000);
  // The terminal of the sale is copied onto the return record.
  EXPECT_EQ(count("SELECT TERMINAL FROM RET_TICKET WHERE TICKET = ?", {t}), 7);
}

TEST_F(ReturnWindowTest, RefundWhoseNumberCannotBeReadIsKeptAndListedForReconciliation) {
  const QDateTime now(kToday, QTime(20, 0));
  const int t = sell(5, 41, now.addSecs(-60));
  open(now);
  // The refund prints, then the register stops answering: its number stays unknown.
  emulator->addFault({.path = "/freceipt", .dropAfterPrint = true});
  // Combined with the dropped reply to the print, the 503 answers on /cyclestate leave the window
  // unable to read the refund's number.
  emulator->addFault({.path = "/cyclestate", .skip = 3, .count = 4, .status = 503});
  typeTicket(41);
  EXPECT_EQ(documents(*model, fiscal::DocKind::Return).size(), 1);
  // The RET_TICKET row is kept with CHECK_INF 0 rather than removed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM RET_TICKET WHERE TICKET = ? AND CHECK_INF = 0", {t}), 1)
      << shown();
  // The ticket carries the pending-return mark that the reconciliation form looks for.
  EXPECT_EQ(seed.scalar("SELECT RECONCILE FROM TICKET WHERE TICKET = ?", {t}).toString(),
            money::kMarkReturnPending);
  // The return window is closed before the reconciliation form opens on the same data module.
  w.reset();

  sale::TFmReconcile reconcile(*dm);
  reconcile.reload();
  ASSERT_EQ(reconcile.tickets().size(), 1u);
  EXPECT_EQ(reconcile.tickets()[0].ticket, t);
  EXPECT_TRUE(reconcile.tickets()[0].pendingReturn);
  // The list entry for the pending refund starts with "Возврат билета".
  EXPECT_TRUE(reconcile.lbTickets->item(0)->text().startsWith(QStringLiteral("Возврат билета")));
}

// Two cases: the extras marked in the grid are refunded or charged only when the ticket's own
// refund is registered.
TEST_F(ReturnWindowTest, ExtrasMarkedInTheGridFollowOnlyAReturnThatStands) {
  struct Case {
    const char* name;
    bool refundFails;
    int returnDocs;  // refunds printed and registered
    int fees;        // DUES rows
  } cases[] = {{"the ticket returned: one extra refunded, the other a fee", false, 2, 1},
               {"the ticket's refund not registered: the extras stay as they were", true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case after the first rebuilds the fixture: window, data module, emulator and
    // connection are released in that order, then SetUp runs again.
    if (&c != &cases[0]) {
      w.reset();
      dm.reset();
      emulator.reset();
      seed.close();
      SetUp();
    }
    const QDateTime now(kToday, QTime(20, 0));
    const int t = sell(5, 41, now.addSecs(-60));
    // Two extras of 15.00 on ticket t, with receipts 42 and 43.
    for (int check : {42, 43})
      seed.first("EXECUTE PROCEDURE INS_TICKET_DOP (?, 1, 15, 1, ?, 1, 1, 0)", {t, check});
    open(now);
    // The failure the other suite uses for a refund that is not registered.
    if (c.refundFails) emulator->addFault({.path = "/freceipt", .keepDocNumber = true});
    typeTicket(41);
    // With extras on the ticket, the search leaves focus in the extras grid instead of returning
    // to EdTicket.
    ASSERT_EQ(focused(), "DBGDopBg") << shown();
    auto* grid = find<QTableWidget>("DBGDopBg");
    ASSERT_EQ(grid->rowCount(), 2);
    press(Qt::Key_F5);  // the first baggage ticket handed in
    // Column 6 shows "ДА" only for the row marked with F5.
    EXPECT_EQ(grid->item(0, 6)->text(), QStringLiteral("ДА"));
    EXPECT_EQ(grid->item(1, 6)->text(), QString());
    msgs.answer(true);  // "Отсутствуют билеты на доп багаж. Продолжить "
    // F9 finishes; because one extra was not handed in the window asks whether to continue, which
    // was answered yes above.
    press(Qt::Key_F9);
    EXPECT_TRUE(
        msgs.asked.contains(QStringLiteral("Отсутствуют билеты на доп багаж. Продолжить ")));
    int registered = 0;
    // Documents flagged numberKept are not counted as registered refunds.
    for (const auto& d : documents(*model, fiscal::DocKind::Return))
      if (!d.numberKept) ++registered;
    // Two when the ticket stands, its own refund and the handed-in extra's; none when the ticket's
    // refund failed.
    EXPECT_EQ(registered, c.returnDocs) << shown();
    // The extra not handed in becomes the single DUES fee.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DUES"), c.fees);
    // When the ticket stands both extras get a CHECK_INF_RET: the refund's number for the one
    // handed in, its own receipt number for the other.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TICKET_DOP WHERE CHECK_INF_RET IS NOT NULL"),
              c.refundFails ? 0 : 2);
  }
}
