// The statements window driven with key events against real embedded databases: a demo
// instance's statement printed to PDF and read back with pdftotext; a ticket entered by hand,
// a move and a deletion each checked in the database; a move onto a seat another desk sold
// meanwhile refused; corrections refused to a cashier without the accountant's right; the
// seat grid of buses up to the largest the seat map holds; the pages "Информация" and
// "Билеты"; the instance list's counts, dispatcher journal (PDF), carrier and seat table; the
// manual ticket's register period and selling station.
// The tests stay in one file because they share the desk fixture and the key helpers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <tuple>

#include "base/sumwords.h"
#include "desk/dmst.h"
#include "desk/rights.h"
#include "export/report.h"
#include "money/ui/fm_report_er.h"
#include "sale/statement.h"
#include "sale/ui/fm_add_ticket.h"
#include "sale/ui/fm_mcashier.h"
#include "sale/ui/fm_sel_ticket.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "trips/instances.h"
#include "ui/name_chooser.h"

namespace {

constexpr int kCashier = 10;     // the desk's right only
constexpr int kAccountant = 30;  // BUH
constexpr int kAdmin = 40;       // ADM

QString pdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Every report printed from now on goes to a PDF file in a folder of its own; `printed` gets
// their paths in order.
void printToPdfs(const QString& folder, QStringList& printed) {
  const QString dir = testsupport::tempDir() + '/' + folder;
  QDir().mkpath(dir);
  exporting::setReportPresenter([dir, &printed](const exporting::Report& r, QWidget*) {
    const QString file = dir + QStringLiteral("/%1.pdf").arg(printed.size());
    ASSERT_TRUE(r.savePdf(file));
    printed << file;
  });
}

// A data module on database `path` at desk 1.
std::unique_ptr<desk::TDmSt> deskOn(const QString& path, int cashier) {
  static int n = 0;
  const QString dir = testsupport::tempDir() + "/statement" + QString::number(n++);
  QDir().mkpath(dir);
  QFile f(dir + "/station.ini");
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write((path + "\r\n1\r\n").toUtf8());
  f.close();
  auto dm = std::make_unique<desk::TDmSt>();
  dm->credentials = testsupport::testCredentials();
  EXPECT_EQ(dm->DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
  dm->CurCashier = cashier;
  dm->CurCheckOut = 1;
  return dm;
}

class StatementWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& d = net.db();
    d.exec("INSERT INTO CHECKOUT (CHECKOUT, NAME) VALUES (1, ?)", {QStringLiteral("Каса 1")});
    d.exec(
        "INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM, BUH, FIRED) "
        "VALUES (?, ?, '10', 'T', 'F', 'F', 'F')",
        {kCashier, QStringLiteral("Касир Іван")});
    d.exec(
        "INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM, BUH, FIRED) "
        "VALUES (?, ?, '30', 'T', 'F', 'T', 'F')",
        {kAccountant, QStringLiteral("Бухгалтер Ольга")});
    d.exec(
        "INSERT INTO CASHIER (CASHIER, NAME, NOMER, KASSA, ADM, BUH, FIRED) "
        "VALUES (?, ?, '40', 'T', 'T', 'F', 'F')",
        {kAdmin, QStringLiteral("Адміністратор Петро")});
    far = net.station(QStringLiteral("Пункт Б"));
    const int bus = net.markBus(QStringLiteral("Богдан"), 40);
    auto plan = [&](const QString& nomer) {
      tripsfix::TripPlan p;
      p.nomer = nomer;
      p.markBus = bus;
      p.stops = {{net.here, QTime(8, 0)}, {far, QTime(10, 0), 60}};
      return net.trip(p);
    };
    tripA = plan(QStringLiteral("501"));
    tripB = plan(QStringLiteral("502"));
    cwA = net.instance(tripA, today, 40);
    cwB = net.instance(tripB, today, 40);
  }
  void TearDown() override {
    window.reset();
    dm.reset();
  }
  void open(int cashier) {
    dm = deskOn(net.path(), cashier);
    window = std::make_unique<sale::TFmSelTicket>(*dm, cwA);
    uitest::showActive(window.get());
  }
  // Makes the ticket's row current in the list and puts the focus there.
  void select(int ticket) {
    window->form().focus(window->DBGTicket);
    const auto& rows = window->tickets();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].ticket == ticket) {
        window->DBGTicket->selectRow(int(i));
        return;
      }
    FAIL() << "ticket " << ticket << " not listed";
  }
  // An unregistered sale (CHECK_INF 0) or a registered one of desk 1 on instance cw.
  int sold(int cw, int seat, int checkInf) {
    const int t = net.ticket(cw, {seat, net.here, far, 0, 0, checkInf, {}, {}, 0, 100});
    net.db().exec("UPDATE TICKET SET CHECKOUT = 1, CASHIER = ? WHERE TICKET = ?", {kCashier, t});
    return t;
  }
  int instanceOf(int ticket) {
    return net.db().scalar("SELECT CRUISE_WORK FROM TICKET WHERE TICKET = ?", {ticket}).toInt();
  }
  bool exists(int ticket) {
    return net.db().first("SELECT 1 FROM TICKET WHERE TICKET = ?", {ticket}).has_value();
  }
  int journalled(const QString& like, int cashier = kAccountant) {
    return net.db()
        .scalar("SELECT COUNT(*) FROM REPORT_ER WHERE CASHIER = ? AND INF LIKE ?", {cashier, like})
        .toInt();
  }
  bool instanceExists(int cw) {
    return net.db().first("SELECT 1 FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw}).has_value();
  }

  testsupport::ScriptedMessages messages;
  tripsfix::Network net;
  QDate today = QDate::currentDate();
  int far = 0, tripA = 0, tripB = 0, cwA = 0, cwB = 0;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<sale::TFmSelTicket> window;
};

}  // namespace

TEST(StatementSeatGrid, RowsOfTenUpToTheLargestBus) {
  struct Case {
    int seats;
    int rows;
    QString last;  // the text of the last seat's cell
    int lastRow, lastColumn;
  };
  const Case cases[] = {
      {45, 7, QStringLiteral("45"), 4, 4},
      {0, 7, QStringLiteral("35"), 3, 4},  // no capacity: the usual bus
      {61, 7, QStringLiteral("61"), 6, 0},
      {75, 8, QStringLiteral("75"), 7, 4},  // seats beyond 70 get rows of their own
      {80, 8, QStringLiteral("80"), 7, 9},
      {120, 8, QStringLiteral("80"), 7, 9},  // nothing beyond what the seat map holds
  };
  for (const Case& c : cases) {
    const auto grid = sale::StatementSeatGrid(c.seats, {2});
    ASSERT_EQ(int(grid.size()), c.rows) << c.seats;
    EXPECT_EQ(grid[size_t(c.lastRow)][c.lastColumn], c.last) << c.seats;
    EXPECT_EQ(grid[0][1], QStringLiteral("XX")) << c.seats;
  }
  const auto grid45 = sale::StatementSeatGrid(45, {});
  EXPECT_EQ(grid45[4][5], QStringLiteral(" X "));
  EXPECT_EQ(grid45[3][9], QStringLiteral("40"));
}

TEST_F(StatementWindowTest, ManualTicketTakesItsSeatThroughTheLockAndIsJournalled) {
  const int returned = sold(cwA, 7, 0);
  net.db().exec("UPDATE TICKET SET RET_TICKET = 99 WHERE TICKET = ?", {returned});
  sold(cwA, 8, 12);
  open(kAccountant);
  ASSERT_EQ(window->cruiseWork(), cwA);
  ASSERT_EQ(window->tickets().size(), 2u);

  // F3 in the list opens "Новый билет"; the seat of a live ticket is refused, the seat of a
  // returned one is free.
  auto enter = [&](int seat, int check) {
    window->form().focus(window->DBGTicket);
    uitest::whenModal([&, seat, check](QWidget* w) {
      auto* d = qobject_cast<sale::TfmAdd_Ticket*>(w);
      ASSERT_NE(d, nullptr);
      d->EdCheck->setText(QString::number(check));
      d->EdSeat->setText(QString::number(seat));
      d->EdStation->setText(QString::number(far));
      d->EdPrice->setText(QStringLiteral("90.10"));
      d->EdSt_Take->setText(QStringLiteral("9.01"));
      d->EdBaggage->setText(QStringLiteral("1"));
      d->EdPrice_Bag->setText(QStringLiteral("10.00"));
      d->form().focus(d->EdPrice);
      QTest::keyClick(d->EdPrice, Qt::Key_F5);
      if (d->isVisible()) d->reject();  // refused: the dialog stays open
    });
    uitest::press(Qt::Key_F3);
    // The window is active again once the dialog is gone.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  };
  enter(8, 501);
  EXPECT_TRUE(messages.contains(QStringLiteral("Дублирование места ")));
  EXPECT_EQ(net.db().scalar("SELECT COUNT(*) FROM TICKET WHERE CHECK_INF = 501").toInt(), 0);

  enter(7, 502);
  const auto row = net.db().first(
      "SELECT TICKET, CRUISE_WORK, SEAT, CHECK_INF, INF_TICKET, ITOGO, PRICE, ST_TAKE, "
      "PRICE_BAG, CHECKOUT, CASHIER, FROM_ST, TO_ST FROM TICKET WHERE CHECK_INF = 502");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->toInt("CRUISE_WORK"), cwA);
  EXPECT_EQ(row->toInt("SEAT"), 7);
  EXPECT_EQ(row->toInt("INF_TICKET"), 1);
  EXPECT_EQ(base::moneyKopecks(row->toDouble("ITOGO")), 10911);
  EXPECT_EQ(base::moneyKopecks(row->toDouble("PRICE_BAG")), 1000);
  EXPECT_EQ(row->toInt("CHECKOUT"), 1);
  EXPECT_EQ(row->toInt("FROM_ST"), net.here);
  EXPECT_EQ(row->toInt("TO_ST"), far);
  EXPECT_EQ(journalled(QStringLiteral("Билет в ручном режиме%")), 1);
  EXPECT_EQ(window->tickets().size(), 3u);

  // "Проданные": today's sales, with a receipt or without (the returned one sold without a
  // register counts); "Занесены в ручном режиме" keeps the one entered by hand.
  auto* sold = window->DBGSelTicket->model();
  window->listSold();
  EXPECT_EQ(sold->rowCount(), 3);
  window->ChManual->setChecked(true);
  ASSERT_EQ(sold->rowCount(), 1);
  EXPECT_EQ(sold->index(0, 4).data().toString(), QStringLiteral("502"));
}

TEST_F(StatementWindowTest, MoveAndDeletionsCheckedInTheDatabase) {
  const int registered = sold(cwA, 3, 41);
  const int unfinished = sold(cwA, 4, 0);
  const int moving = sold(cwA, 5, 42);
  open(kAccountant);

  // Move: the ticket keeps its seat on trip 502 of the same day.
  select(moving);
  window->EdNomer_New->setText(QStringLiteral("502"));
  window->DtDat_New->setDate(today);
  messages.answer(true);  // " Производить перенос билета "
  window->BtMove->click();
  EXPECT_TRUE(messages.contains(QStringLiteral(" Готово ")));
  EXPECT_EQ(instanceOf(moving), cwB);
  EXPECT_EQ(
      net.db().scalar("SELECT NOMER_CRUISE FROM TICKET WHERE TICKET = ?", {moving}).toString(),
      QStringLiteral("502"));
  EXPECT_EQ(journalled(QStringLiteral("Перенос билета%")), 1);
  EXPECT_EQ(window->tickets().size(), 2u);

  // F2 and Ctrl+F2 refuse a ticket whose receipt may have printed, without asking.
  select(registered);
  uitest::press(Qt::Key_F2);
  select(registered);
  uitest::press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_TRUE(exists(registered));
  EXPECT_FALSE(messages.asked.contains(QStringLiteral(" Информация о билете будет удалена ")));
  EXPECT_GE(messages.shown.filter(QStringLiteral("Билет с номером чека удалять нельзя")).size(), 2);

  // F2 deletes an unfinished sale after the question.
  select(unfinished);
  messages.answer(false);
  uitest::press(Qt::Key_F2);
  EXPECT_TRUE(exists(unfinished));
  select(unfinished);
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  EXPECT_FALSE(exists(unfinished));
  EXPECT_EQ(window->tickets().size(), 1u);
}

TEST_F(StatementWindowTest, MoveOntoASeatAnotherDeskSoldMeanwhileIsRefused) {
  const int moving = sold(cwA, 6, 43);
  open(kAccountant);
  select(moving);

  // Another desk sells seat 6 of trip 502 through the sale's procedure.
  auto other = tripsfix::openAgain(net.path());
  other->begin();
  other->first(
      "EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {cwB, 6, 90.0, 10.0, 0.0, 0, 0.0, 0, QString(), 0.0, 100.0, far, kCashier, 2,
       QVariant(QMetaType(QMetaType::QTime)), QVariant(QMetaType(QMetaType::QTime)), 77, net.here});
  other->commit();

  window->EdNomer_New->setText(QStringLiteral("502"));
  window->DtDat_New->setDate(today);
  messages.answer(true);
  window->BtMove->click();
  EXPECT_TRUE(messages.contains(QStringLiteral(" Данное место продано ")));
  EXPECT_EQ(instanceOf(moving), cwA);
  EXPECT_EQ(journalled(QStringLiteral("Перенос билета%")), 0);

  // A seat of a returned ticket there is free again.
  other->exec("UPDATE TICKET SET RET_TICKET = 5 WHERE CRUISE_WORK = ? AND SEAT = 6", {cwB});
  select(moving);
  messages.answer(true);
  window->BtMove->click();
  EXPECT_EQ(instanceOf(moving), cwB);
}

TEST_F(StatementWindowTest, CashierWithoutTheRightIsRefusedCorrections) {
  const int registered = sold(cwA, 3, 44);
  const int unfinished = sold(cwA, 4, 0);
  open(kCashier);
  const int before = net.db().scalar("SELECT COUNT(*) FROM TICKET").toInt();
  const QString refusal = desk::noRightMessage();

  // Taking a sum off.
  window->CbStorn->setCurrentIndex(1);
  window->EdPrice->setText(QStringLiteral("10.00"));
  window->BtStorn->click();
  EXPECT_EQ(messages.shown.count(refusal), 1);
  // A move of a registered ticket.
  select(registered);
  window->EdNomer_New->setText(QStringLiteral("502"));
  messages.answer(true);
  window->BtMove->click();
  EXPECT_EQ(messages.shown.count(refusal), 2);
  EXPECT_EQ(instanceOf(registered), cwA);
  // A receipt number for an unfinished sale.
  select(unfinished);
  messages.answer(QStringLiteral("555"));
  uitest::press(Qt::Key_F4);
  EXPECT_EQ(messages.shown.count(refusal), 3);
  EXPECT_EQ(net.db().scalar("SELECT CHECK_INF FROM TICKET WHERE TICKET = ?", {unfinished}).toInt(),
            0);
  EXPECT_EQ(net.db().scalar("SELECT COUNT(*) FROM TICKET").toInt(), before);

  // The cashier's own unfinished sale still goes with F2.
  select(unfinished);
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  EXPECT_FALSE(exists(unfinished));
  EXPECT_EQ(messages.shown.count(refusal), 3);
}

TEST_F(StatementWindowTest, SumTakenOffAndReceiptNumberSet) {
  const int unfinished = sold(cwA, 4, 0);
  sold(cwA, 5, 60);
  open(kAccountant);

  window->CbStorn->setCurrentIndex(1);  // "Снять сумму"
  window->EdPrice->setText(QStringLiteral("10.00"));
  window->EdSumBag->setText(QStringLiteral("5.00"));
  window->BtStorn->click();
  const auto row = net.db().first(
      "SELECT PRICE, PRICE_BAG, ITOGO, SEAT, CUR_DAT FROM TICKET WHERE CRUISE_WORK = ? AND "
      "ITOGO < 0",
      {cwA});
  ASSERT_TRUE(row);
  EXPECT_EQ(base::moneyKopecks(row->toDouble("PRICE")), -1000);
  EXPECT_EQ(base::moneyKopecks(row->toDouble("PRICE_BAG")), -500);
  EXPECT_EQ(base::moneyKopecks(row->toDouble("ITOGO")), -1500);
  EXPECT_TRUE(row->isNull("SEAT"));
  EXPECT_EQ(row->toDate("CUR_DAT"), today);
  EXPECT_TRUE(window->EdPrice->text().isEmpty());

  // F4: a number the desk has already is refused; a new one is written.
  select(unfinished);
  messages.answer(QStringLiteral("60"));
  uitest::press(Qt::Key_F4);
  EXPECT_TRUE(messages.contains(QStringLiteral(" Данный чек присутствует ")));
  select(unfinished);
  messages.answer(QStringLiteral("61"));
  uitest::press(Qt::Key_F4);
  EXPECT_EQ(net.db().scalar("SELECT CHECK_INF FROM TICKET WHERE TICKET = ?", {unfinished}).toInt(),
            61);
  EXPECT_EQ(journalled(QStringLiteral("Номер чека билета%")), 1);
}

TEST(StatementPrint, DemoInstanceListsItsTicketsAndTotalInWords) {
  testsupport::ScriptedMessages messages;
  const QString path = testsupport::freshDatabase(db::DbKind::Station, true);
  auto dm = deskOn(path, 3);  // the demo's administrator
  db::Database& d = dm->DbStation;
  const int cw = d.scalar(
                      "SELECT FIRST 1 CRUISE_WORK FROM CRUISE_WORK WHERE DAT = ? "
                      "ORDER BY CRUISE_WORK",
                      {QDate::currentDate()})
                     .toInt();
  ASSERT_GT(cw, 0);
  const int to = d.scalar(
                      "SELECT FIRST 1 S.STATION FROM STAY S JOIN CRUISE_WORK W ON W.CRUISE = "
                      "S.CRUISE WHERE W.CRUISE_WORK = ? ORDER BY S.ORD DESC",
                      {cw})
                     .toInt();

  QStringList printed;
  printToPdfs(QStringLiteral("statement-pdf"), printed);

  auto w = std::make_unique<sale::TFmSelTicket>(*dm, cw);
  uitest::showActive(w.get());
  // Two tickets entered by hand: 120.50 and 99.50.
  int seat = 30;
  for (const char* price : {"120.50", "99.50"}) {
    while (
        d.first("SELECT 1 FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = ? AND "
                "(RET_TICKET IS NULL OR RET_TICKET = 0)",
                {cw, seat}))
      ++seat;
    w->form().focus(w->DBGTicket);
    uitest::whenModal([&, seat, price](QWidget* m) {
      auto* a = qobject_cast<sale::TfmAdd_Ticket*>(m);
      ASSERT_NE(a, nullptr);
      a->EdCheck->setText(QString::number(9000 + seat));
      a->EdSeat->setText(QString::number(seat));
      a->EdStation->setText(QString::number(to));
      a->EdPrice->setText(QString::fromLatin1(price));
      QTest::keyClick(a->EdPrice, Qt::Key_F5);
      if (a->isVisible()) a->reject();
    });
    uitest::press(Qt::Key_F3);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_TRUE(d.first("SELECT 1 FROM TICKET WHERE CHECK_INF = ?", {9000 + seat}))
        << messages.shown.join('|').toStdString();
  }

  w->BtPrint->click();
  exporting::setReportPresenter({});
  ASSERT_EQ(printed.size(), 1);
  const QString text = pdfText(printed.first());
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.contains(QStringLiteral("Ведомость"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("120.50"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("99.50"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::number(9000 + seat))) << text.toStdString();

  // The totals: every row of the statement, and the total in words.
  sale::StatementBook book(*dm);
  const sale::StatementTotals s = sale::StatementTotalsOf(book.statementRows(cw));
  EXPECT_GE(s.itogo, 22000);
  EXPECT_TRUE(text.contains(base::kopecksText(s.itogo))) << text.toStdString();
  const QString words =
      base::RETSTRSUM(double(s.itogo) / 100.0, 1, dm->QSetting.typed().valKod).simplified();
  ASSERT_FALSE(words.isEmpty());
  EXPECT_TRUE(text.contains(words.left(30))) << words.toStdString() << "\n" << text.toStdString();
  w.reset();
}

TEST_F(StatementWindowTest, SaleWindowOpensTheStatementOfItsInstance) {
  dm = deskOn(net.path(), kCashier);
  auto w = std::make_unique<sale::TFmMCashier>(*dm, 0);
  QList<int> opened;
  w->openStatementWindow = [&](int cruiseWork) { opened << cruiseWork; };
  uitest::showActive(w.get());
  w->flow().cruiseWork = cwA;
  uitest::press(Qt::Key_F1, Qt::ControlModifier);
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->LCruiseWork, &click);
  EXPECT_EQ(opened, (QList<int>{cwA, cwA}));

  // The trip card opens on the chosen trip's key by a double click on its number, and F1 in
  // the destination field opens today's trips.
  QList<int> cards;
  int dayTrips = 0;
  w->openTripCard = [&](int trip) { cards << trip; };
  w->openDayTrips = [&] { ++dayTrips; };
  w->flow().trip = sale::TripRow{};
  w->flow().trip->cruise = 77;
  QApplication::sendEvent(w->LCruise, &click);
  EXPECT_EQ(cards, QList<int>{77});
  w->form().focus(w->EdFStation);
  uitest::press(Qt::Key_F1);
  EXPECT_EQ(dayTrips, 1);
  w.reset();
}

// A desk's database user (role ST_DESK) moves a ticket through the seat procedure on the test
// server: the grant reaches MOVE_TICKET and, through it, TAKE_SEAT.
TEST(StatementDeskRole, MovesATicketThroughTheSeatProcedure) {
  ST_REQUIRE_TEST_SERVER();
  const testsupport::TestServer server = *testsupport::testServer();
  if (server.deskCredentials.role.isEmpty())
    GTEST_SKIP() << "ST_FB_DESK_USER is not set (scripts/fbserver.sh writes it)";
  const QString location = testsupport::serverDatabase(db::DbKind::Station, true);
  db::Database owner{"stmt-owner"};
  db::Database desk{"stmt-desk"};
  owner.open(location, server.credentials);
  desk.open(location, server.deskCredentials);
  const db::Rows cws = owner.query(
      "SELECT FIRST 2 CRUISE_WORK FROM CRUISE_WORK WHERE (SEAT IS NULL OR SEAT >= 5) "
      "AND COALESCE(CLOSED, 'F') <> 'T' ORDER BY CRUISE_WORK");
  ASSERT_EQ(cws.size(), 2u);
  const int from = cws[0].toInt("CRUISE_WORK"), to = cws[1].toInt("CRUISE_WORK");
  owner.exec("DELETE FROM TICKET WHERE CRUISE_WORK IN (?, ?) AND SEAT = 5", {from, to});
  const int t = int(owner.generator(QStringLiteral("TICKET")));
  owner.exec(
      "INSERT INTO TICKET (TICKET, CRUISE_WORK, SEAT, CHECK_INF, ITOGO) VALUES (?, ?, 5, 0, 1)",
      {t, from});
  desk.begin();
  desk.exec("EXECUTE PROCEDURE MOVE_TICKET(?, ?)", {t, to});
  desk.commit();
  EXPECT_EQ(owner.scalar("SELECT CRUISE_WORK FROM TICKET WHERE TICKET = ?", {t}).toInt(), to);
}

// Ctrl+F8 deletes an instance whose tickets stand for no money (a hold, an unpaid booking) and
// refuses, naming it, one that holds a sale, registered or not; the administrator's right is
// needed; every refusal leaves the instance and its tickets in the database.
TEST_F(StatementWindowTest, CtrlF8DeletesOnlyAnInstanceWithoutSales) {
  struct Case {
    const char* what;
    int cashier;
    std::function<void(int cw)> fill;
    bool deleted;
    QString shown;  // a piece of the last message
  };
  auto hold = [&](int cw) {
    net.ticket(cw, {9, net.here, far, 0, 0, 0, QStringLiteral("T"), {}, 0, 0});
  };
  auto booking = [&](int cw) { net.ticket(cw, {10, net.here, far, 1, 555, 0, {}, {}, 0, 100}); };
  const std::vector<Case> cases{
      {"empty", kAdmin, [](int) {}, true, QStringLiteral("Информация удалена ")},
      {"hold and unpaid booking", kAdmin,
       [&](int cw) {
         hold(cw);
         booking(cw);
       },
       true, QStringLiteral("Информация удалена ")},
      {"registered sale", kAdmin, [&](int cw) { sold(cw, 3, 71); }, false,
       QStringLiteral("зарегистрированные продажи")},
      {"sale without a receipt", kAdmin,
       [&](int cw) {
         hold(cw);
         sold(cw, 4, 0);
       },
       false, QStringLiteral("содержит проданный билет")},
      {"kind 3 booking counts as sold", kAdmin,
       [&](int cw) {
         net.ticket(cw, {11, net.here, far, 3, 556, 0, {}, {}, 0, 100});
       },
       false, QStringLiteral("содержит проданный билет")},
      {"accountant without the administrator's right", kAccountant, [](int) {}, false,
       desk::noRightMessage()},
  };
  int day = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int cw = net.instance(tripA, today.addDays(day++), 40);
    c.fill(cw);
    const int tickets =
        net.db().scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ?", {cw}).toInt();
    open(c.cashier);
    ASSERT_TRUE(window->showInstance(cw));
    window->form().focus(window->DBGTicket);
    messages.shown.clear();
    messages.asked.clear();
    if (c.deleted) messages.answer(true);  // "Информация о ведомости будет удалена "
    uitest::press(Qt::Key_F8, Qt::ControlModifier);
    // A refusal comes before the question.
    EXPECT_EQ(messages.asked.size(), c.deleted ? 1 : 0);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().contains(c.shown)) << messages.shown.last().toStdString();
    EXPECT_EQ(instanceExists(cw), !c.deleted);
    EXPECT_EQ(net.db().scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ?", {cw}).toInt(),
              c.deleted ? 0 : tickets);
    EXPECT_EQ(journalled(QStringLiteral("Удалена ведомость %1 %").arg(cw), c.cashier),
              c.deleted ? 1 : 0);
    EXPECT_EQ(window->cruiseWork(), c.deleted ? 0 : cw);
    if (!c.deleted && c.cashier == kAdmin) {
      // The refusal names the instance.
      EXPECT_TRUE(messages.shown.last().contains(QString::number(cw)));
    }
    window.reset();
  }

  // While the register is in use, nothing happens at all.
  net.setting(QStringLiteral("CHECK_INF"), QStringLiteral("T"));
  const int cw = net.instance(tripA, today.addDays(day), 40);
  open(kAdmin);
  ASSERT_TRUE(window->showInstance(cw));
  window->form().focus(window->DBGTicket);
  messages.asked.clear();
  uitest::press(Qt::Key_F8, Qt::ControlModifier);
  EXPECT_TRUE(messages.asked.isEmpty());
  EXPECT_TRUE(instanceExists(cw));
}

// F9 in the date field lists the date's instances on "Ведомости" and lets the journal page
// open; the date conditions of "Ведомости" list and delete their instances.
TEST_F(StatementWindowTest, InstancePagesListByDateAndTheJournalNeedsAListedDate) {
  const int old = net.instance(tripA, today.addDays(-10), 40);
  const int later = net.instance(tripB, today.addDays(10), 40);
  net.db().exec("INSERT INTO CRUISE_WORK_BOOK (CRUISE_WORK, CASHIER, INF) VALUES (?, ?, ?)",
                {cwA, kCashier, QStringLiteral("Изменен автобус")});
  net.db().exec("INSERT INTO CRUISE_WORK_BOOK (CRUISE_WORK, CASHIER, INF) VALUES (?, ?, ?)",
                {cwA, kCashier, QStringLiteral("Изменено время")});
  open(kAdmin);
  auto* instances = window->DBGFCruise_Work->model();

  // The journal page opens only after a whole date was listed.
  window->PcMain->setCurrentWidget(window->TsBook);
  EXPECT_EQ(window->PcMain->currentWidget(), window->TsCurrent);

  window->DtSelTicket->setDate(today);
  window->form().focus(window->DtSelTicket);
  uitest::press(Qt::Key_F9);
  EXPECT_TRUE(window->dateListed());
  EXPECT_EQ(window->PcMain->currentWidget(), window->TsCruise_Works);
  ASSERT_EQ(instances->rowCount(), 2);
  EXPECT_EQ(window->GbFCruise_Work->title(), QStringLiteral("К-во ведомостей = 2"));
  QSet<QString> nomers{instances->index(0, 2).data().toString(),
                       instances->index(1, 2).data().toString()};
  EXPECT_EQ(nomers, (QSet<QString>{QStringLiteral("501"), QStringLiteral("502")}));

  window->PcMain->setCurrentWidget(window->TsBook);
  EXPECT_EQ(window->PcMain->currentWidget(), window->TsBook);
  auto* journal = window->DBGBook->model();
  ASSERT_EQ(journal->rowCount(), 2);
  EXPECT_EQ(journal->index(0, 1).data().toString(), QStringLiteral("Касир Іван"));
  EXPECT_EQ(journal->index(1, 2).data().toString(), QStringLiteral("Изменено время"));

  // The date conditions of "Ведомости".
  struct Case {
    int kind;
    QDate date, date2;
    QList<int> listed;
  };
  const Case cases[] = {
      {sale::InstanceDates::Before, today, today, {old}},
      {sale::InstanceDates::After, today, today, {later}},
      {sale::InstanceDates::Between, today.addDays(-10), today, {old, cwA, cwB}},
  };
  window->PcMain->setCurrentWidget(window->TsCruise_Works);
  for (const Case& c : cases) {
    window->CbDat->setCurrentIndex(c.kind);
    EXPECT_EQ(window->DtFDat2->isEnabled(), c.kind == sale::InstanceDates::Between);
    window->DtFDat->setDate(c.date);
    window->DtFDat2->setDate(c.date2);
    window->BtFList->click();
    QSet<int> listed;
    for (int r = 0; r < instances->rowCount(); ++r) listed << instances->index(r, 0).data().toInt();
    EXPECT_EQ(listed, QSet<int>(c.listed.begin(), c.listed.end())) << c.kind;
    EXPECT_EQ(window->GbFCruise_Work->title(),
              QStringLiteral("К-во ведомостей = %1").arg(c.listed.size()));
  }

  // Enter on a listed instance only says that a sale needs a destination; a double click
  // opens it on the first page.
  window->form().focus(window->DBGFCruise_Work);
  window->DBGFCruise_Work->selectRow(0);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(messages.shown.last(), QStringLiteral(" Не указана станция назначения "));
  EXPECT_EQ(window->PcMain->currentWidget(), window->TsCruise_Works);
  emit window->DBGFCruise_Work->doubleClicked(window->DBGFCruise_Work->currentIndex());
  EXPECT_EQ(window->PcMain->currentWidget(), window->TsCurrent);
  EXPECT_EQ(window->cruiseWork(), old);

  // "Удалить ведомости" after today is refused, naming the instance that holds a sale.
  window->PcMain->setCurrentWidget(window->TsCruise_Works);
  const int laterSale = sold(later, 2, 0);
  window->CbDat->setCurrentIndex(sale::InstanceDates::After);
  window->DtFDat->setDate(today);
  messages.asked.clear();
  window->BtDelCruise_Works->click();
  EXPECT_TRUE(messages.asked.isEmpty());
  EXPECT_TRUE(messages.shown.last().contains(QString::number(laterSale)))
      << messages.shown.last().toStdString();
  EXPECT_TRUE(instanceExists(later));
  EXPECT_TRUE(exists(laterSale));

  // "Удалить ведомости" before today deletes the old instance, after the question.
  window->CbDat->setCurrentIndex(sale::InstanceDates::Before);
  window->DtFDat->setDate(today);
  messages.answer(true);  // "Ведомости будут удалены "
  window->BtDelCruise_Works->click();
  EXPECT_TRUE(messages.contains(QStringLiteral(" Готово ")));
  EXPECT_FALSE(instanceExists(old));
  EXPECT_TRUE(instanceExists(cwA));
  EXPECT_TRUE(instanceExists(later));
  EXPECT_EQ(instances->rowCount(), 0);
  EXPECT_EQ(journalled(QStringLiteral("Удалены ведомости%"), kAdmin), 1);
  EXPECT_EQ(window->cruiseWork(), 0);

  // The listed instances go into the archive once, with their trip number and route.
  window->CbDat->setCurrentIndex(sale::InstanceDates::Between);
  window->DtFDat->setDate(today);
  window->DtFDat2->setDate(today.addDays(10));
  window->BtFList->click();
  ASSERT_EQ(instances->rowCount(), 3);
  window->BtArc->click();
  EXPECT_EQ(messages.shown.last(), QStringLiteral("База архива не подключена "));
  const QString archivePath = testsupport::freshDatabase(db::DbKind::Archive);
  window->EdArc->setText(archivePath);
  for (int round = 0; round < 2; ++round) {
    messages.answer(true);  // "Производить перенос информации в архив "
    window->BtArc->click();
    EXPECT_EQ(messages.shown.last(), QStringLiteral(" Готово "));
  }
  window->reject();  // closes the archive
  EXPECT_FALSE(dm->DbArc.isOpen());
  db::Database archive{"stmt-archive"};
  archive.open(archivePath, testsupport::testCredentials());
  const db::Rows archived = archive.query(
      "SELECT CRUISE_WORK, NOMER, NROUTE, DAT, TIME_DEP FROM CRUISE_WORK ORDER BY CRUISE_WORK");
  ASSERT_EQ(archived.size(), 3u);
  EXPECT_EQ(archived[0].toInt("CRUISE_WORK"), cwA);
  EXPECT_EQ(archived[0].toString("NOMER").trimmed(), QStringLiteral("501"));
  EXPECT_EQ(archived[0].toDate("DAT"), today);
  EXPECT_EQ(archived[2].toInt("CRUISE_WORK"), later);
  EXPECT_EQ(archived[2].toString("NOMER").trimmed(), QStringLiteral("502"));
}

// F5 counts the registered live seated tickets per cashier; F6 shows the journal of a
// cancelled booking, and says so for any other ticket; F7 shows the baggage extras, follows
// the current ticket and hides on Esc.
TEST_F(StatementWindowTest, KeysF5F6F7) {
  const int withBaggage = sold(cwA, 3, 81);
  sold(cwA, 4, 82);
  const int other = sold(cwA, 5, 83);
  net.db().exec("UPDATE TICKET SET CASHIER = ? WHERE TICKET = ?", {kAccountant, other});
  const int returned = sold(cwA, 6, 84);
  net.db().exec("UPDATE TICKET SET RET_TICKET = 1 WHERE TICKET = ?", {returned});
  sold(cwA, 7, 0);  // not registered
  const int cancelled = net.ticket(cwA, {-512, net.here, far, 1, -2, 0, {}, {}, 0, 0});
  net.db().exec(
      "INSERT INTO REPORT_ER (CASHIER, CHECKOUT, INF, TICKET, KOD) VALUES (?, 1, ?, ?, 1)",
      {kCashier, QStringLiteral("Снята бронь"), cancelled});
  const int farKod = 6810400;
  net.db().exec("UPDATE STATION SET KOD = ? WHERE STATION = ?",
                {desk::StationKodText(farKod), far});
  for (const QVariant& station : {QVariant(), QVariant(farKod)})
    net.db().exec(
        "INSERT INTO TICKET_DOP (TICKET, KOD, KOL, SUMMA, CHECKOUT, CHECK_INF, STATION) "
        "VALUES (?, 1, 1, 15, 1, 90, ?)",
        {withBaggage, station.isNull() ? db::nullInt() : station});
  open(kCashier);

  // F5.
  select(withBaggage);
  uitest::press(Qt::Key_F5);
  EXPECT_EQ(window->PcMain->currentWidget(), window->TsCashier);
  auto* counts = window->DBGGrTicket->model();
  ASSERT_EQ(counts->rowCount(), 2);
  QMap<QString, int> byName;
  for (int r = 0; r < counts->rowCount(); ++r)
    byName[counts->index(r, 1).data().toString()] = counts->index(r, 2).data().toInt();
  EXPECT_EQ(byName, (QMap<QString, int>{{QStringLiteral("Касир Іван"), 2},
                                        {QStringLiteral("Бухгалтер Ольга"), 1}}));
  window->PcMain->setCurrentWidget(window->TsCurrent);

  // F6.
  select(withBaggage);
  uitest::press(Qt::Key_F6);
  EXPECT_EQ(messages.shown.last(), QStringLiteral("Бронь не снималась "));
  select(cancelled);
  int journalRows = -1;
  uitest::whenModal([&](QWidget* w) {
    auto* j = qobject_cast<money::TFmReport_Er*>(w);
    if (j) journalRows = int(j->rows().size());
    w->close();
  });
  uitest::press(Qt::Key_F6);
  EXPECT_EQ(journalRows, 1);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  // F7.
  select(other);
  uitest::press(Qt::Key_F7);
  EXPECT_EQ(messages.shown.last(), QStringLiteral("Доп багаж отсутствует "));
  EXPECT_TRUE(window->GbDopBg->isHidden());
  select(withBaggage);
  uitest::press(Qt::Key_F7);
  ASSERT_FALSE(window->GbDopBg->isHidden());
  auto* extras = window->DBGDopBg->model();
  ASSERT_EQ(extras->rowCount(), 2);
  QStringList stations{extras->index(0, 5).data().toString(),
                       extras->index(1, 5).data().toString()};
  stations.sort();
  EXPECT_EQ(stations, (QStringList{QStringLiteral("Пункт Б"), QStringLiteral("текущая")}));
  // The panel follows the current ticket.
  select(other);
  EXPECT_EQ(extras->rowCount(), 0);
  select(withBaggage);
  EXPECT_EQ(extras->rowCount(), 2);
  window->form().focus(window->DBGDopBg);
  uitest::press(Qt::Key_Escape);
  EXPECT_TRUE(window->GbDopBg->isHidden());
}

// A desk sells on one of the listed instances while "Удалить ведомости" asks: the deletion
// looks again with each instance locked, refuses the lot naming that sale and deletes nothing.
TEST_F(StatementWindowTest, ASaleWhileTheDeletionAsksRefusesTheLot) {
  const int old = net.instance(tripA, today.addDays(-10), 40);
  const int later = net.instance(tripB, today.addDays(10), 40);
  open(kAdmin);
  window->PcMain->setCurrentWidget(window->TsCruise_Works);
  window->CbDat->setCurrentIndex(sale::InstanceDates::After);
  window->DtFDat->setDate(today.addDays(-20));
  int lateSale = 0;
  messages.whenAsked = [&](const QString&) {
    if (!lateSale) lateSale = sold(later, 2, 0);
  };
  messages.answer(true);  // "Ведомости будут удалены "
  window->BtDelCruise_Works->click();
  messages.whenAsked = {};
  ASSERT_GT(lateSale, 0);
  EXPECT_TRUE(messages.shown.last().contains(QString::number(lateSale)))
      << messages.shown.last().toStdString();
  for (int cw : {old, later, cwA, cwB}) EXPECT_TRUE(instanceExists(cw)) << cw;
  EXPECT_TRUE(exists(lateSale));
  EXPECT_EQ(journalled(QStringLiteral("Удалены ведомости%"), kAdmin), 0);
}

// The receipt search finds tickets by their number, narrowed to a period and to a list of
// desks; Ctrl+E writes the list to a spreadsheet that reads back.
TEST_F(StatementWindowTest, ReceiptSearchAndExport) {
  const int here = sold(cwA, 3, 77);
  const int otherDesk = sold(cwB, 4, 77);
  net.db().exec("UPDATE TICKET SET CHECKOUT = 2, DAT = ? WHERE TICKET = ?",
                {QDateTime(today.addDays(-5), QTime(12, 0)), otherDesk});
  sold(cwA, 5, 78);
  open(kCashier);

  struct Case {
    QString number;
    bool interval;
    QString desks;
    QList<int> found;
    QString refusal;
  };
  const Case cases[] = {
      {QStringLiteral("77"), false, {}, {otherDesk, here}, {}},
      {QStringLiteral("77"), false, QStringLiteral("1"), {here}, {}},
      {QStringLiteral("77"), false, QStringLiteral("2, 3"), {otherDesk}, {}},
      {QStringLiteral("77"), true, {}, {here}, {}},
      {QStringLiteral("79"), false, {}, {}, {}},
      {QString(), false, {}, {}, QStringLiteral("Не указан номер чека ")},
      {QStringLiteral("77"),
       false,
       QStringLiteral("1,,2"),
       {},
       QStringLiteral("Укажите список касс через запятую")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.number + "/" + c.desks).toStdString());
    window->showInstance(cwA);
    messages.shown.clear();
    window->EdCheck_Inf->setText(c.number);
    window->ChInterval->setChecked(c.interval);
    window->DtCheckIn->setDate(today);
    window->DtCheckOut->setDate(today);
    window->EdCheckOuts->setText(c.desks);
    window->form().focus(window->EdCheck_Inf);
    uitest::press(Qt::Key_Return);
    if (!c.refusal.isEmpty()) {
      EXPECT_EQ(messages.shown, QStringList{c.refusal});
      continue;
    }
    QList<int> found;
    for (const sale::StatementTicket& t : window->tickets()) found << t.ticket;
    EXPECT_EQ(found, c.found);  // by sale time
  }

  // Ctrl+E in the list: the sheet holds the column titles and the rows shown.
  const QString dir = testsupport::tempDir() + "/statement-export";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  qputenv("ST_EXPORT_DIR", dir.toLocal8Bit());
  window->showInstance(cwA);
  window->form().focus(window->DBGTicket);
  uitest::press(Qt::Key_E, Qt::ControlModifier);
  qunsetenv("ST_EXPORT_DIR");
  const QStringList files = QDir(dir).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), dir + "/" + files.first(),
                                        QStringLiteral("xl/sharedStrings.xml")});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
  EXPECT_TRUE(strings.contains(QStringLiteral("Место"))) << strings.toStdString();
  EXPECT_TRUE(strings.contains(QStringLiteral("<t>78</t>"))) << strings.toStdString();
  EXPECT_TRUE(strings.contains(QStringLiteral("Пункт Б"))) << strings.toStdString();
}

// F2 in the manual ticket's desk, cashier and destination fields and "Изменить" for the
// departure each return the row picked in their directory.
TEST_F(StatementWindowTest, ManualTicketPickersReturnTheirRows) {
  net.db().exec("INSERT INTO CHECKOUT (CHECKOUT, NAME) VALUES (2, ?)", {QStringLiteral("Каса 2")});
  const int middle = net.station(QStringLiteral("Пункт Середній"));
  dm = deskOn(net.path(), kAccountant);
  sale::StatementBook book(*dm);
  sale::TfmAdd_Ticket d(*dm, book, cwA);
  uitest::showActive(&d);

  // Picks the row whose first cell (the name) is `text` in the modal list named `list`, with
  // Enter.
  auto pickIn = [](const QString& list, const QString& text) {
    uitest::whenModal([list, text](QWidget* w) {
      auto* view = w->findChild<QTableView*>(list);
      ASSERT_NE(view, nullptr) << list.toStdString();
      view->setFocus();
      for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == text) {
          view->selectRow(r);
          QTest::keyClick(view, Qt::Key_Return);
          return;
        }
      w->close();
      FAIL() << text.toStdString() << " not in " << list.toStdString();
    });
  };
  struct Case {
    QLineEdit* field;
    QString list, text;
    QString expected;
  };
  const Case cases[] = {
      {d.EdCheckOut, QStringLiteral("DBGCheckOut"), QStringLiteral("Каса 2"), QStringLiteral("2")},
      {d.EdCashier, QStringLiteral("DBGCashier"), QStringLiteral("Бухгалтер Ольга"),
       QString::number(kAccountant)},
      {d.EdStation, QStringLiteral("DBGStation"), QStringLiteral("Пункт Середній"),
       QString::number(middle)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.toStdString());
    d.form().focus(c.field);
    pickIn(c.list, c.text);
    QTest::keyClick(c.field, Qt::Key_F2);
    EXPECT_EQ(c.field->text(), c.expected);
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  }
  EXPECT_EQ(d.LStation->text(), QStringLiteral("Пункт Середній"));

  // The departure: this station until "Изменить" picks another.
  EXPECT_EQ(d.departure(), net.here);
  pickIn(QStringLiteral("DBGStation"), QStringLiteral("Пункт Б"));
  d.BtFrom_St->click();
  EXPECT_EQ(d.departure(), far);
  EXPECT_EQ(d.LFrom_St->text(), QStringLiteral("Пункт Б"));
}

// "Информация" counts the statement's passengers per destination (rows without a receipt,
// the bookings that count as sold, on a line of their own marked "Бронь") and per departure
// station; "Билеты" lists every ticket of the instance and its transfers; Ctrl+S names the
// current ticket's departure station.
TEST_F(StatementWindowTest, InformationAndTicketsPagesAndCtrlS) {
  const int middle = net.station(QStringLiteral("Пункт Середній"));
  sold(cwA, 3, 91);
  sold(cwA, 4, 92);
  const int fromMiddle = sold(cwA, 5, 93);
  net.db().exec("UPDATE TICKET SET FROM_ST = ? WHERE TICKET = ?", {middle, fromMiddle});
  net.ticket(cwA, {6, net.here, far, 3, 600, 0, {}, {}, 0, 100});  // a kind 3 booking
  const int returned = sold(cwA, 7, 94);
  net.db().exec("UPDATE TICKET SET RET_TICKET = 1 WHERE TICKET = ?", {returned});
  // The passenger of seat 4 came over from trip 502's seat 9.
  const int moved = sold(cwA, 8, 95);
  net.db().exec(
      "INSERT INTO TRANSPLAN (TRANSPLAN, L_CRUISE_WORK, TICKET, OLD_SEAT, NEW_SEAT, CRUISE_WORK) "
      "VALUES (1, ?, ?, 9, 8, ?)",
      {cwB, moved, cwA});
  open(kCashier);

  auto linesOf = [](QTableView* v) {
    QStringList out;
    auto* m = v->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int c = 1; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
      out << cells.join('|');
    }
    out.sort();
    return out;
  };
  window->PcMain->setCurrentWidget(window->TsInfo);
  EXPECT_EQ(linesOf(window->DBGGrTicket_To),
            (QStringList{QStringLiteral("Пункт Б|1|Бронь"), QStringLiteral("Пункт Б|4|")}));
  EXPECT_EQ(linesOf(window->DBGGrTicket_From),
            (QStringList{QStringLiteral("Автовокзал|4"), QStringLiteral("Пункт Середній|1")}))
      << linesOf(window->DBGGrTicket_From).join(';').toStdString();

  window->PcMain->setCurrentWidget(window->TsAllTicket);
  auto* all = window->DBGAllTicket->model();
  EXPECT_EQ(all->rowCount(), 6);  // the returned ticket too
  auto* trans = window->DBGTrans->model();
  ASSERT_EQ(trans->rowCount(), 1);
  EXPECT_EQ(trans->index(0, 0).data().toInt(), moved);
  EXPECT_EQ(trans->index(0, 2).data().toString(), QStringLiteral("501"));
  EXPECT_EQ(trans->index(0, 4).data().toInt(), 9);
  EXPECT_EQ(trans->index(0, 5).data().toString(), QStringLiteral("502"));

  // A ticket entered by hand shows up on both pages at once.
  window->PcMain->setCurrentWidget(window->TsCurrent);
  sold(cwA, 9, 96);
  window->showInstance(cwA);
  EXPECT_EQ(all->rowCount(), 7);
  EXPECT_EQ(linesOf(window->DBGGrTicket_To).last(), QStringLiteral("Пункт Б|5|"));

  // Ctrl+S.
  select(fromMiddle);
  uitest::press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(messages.shown.last(), QStringLiteral("Станция отправления Пункт Середній"));
}

// The instance list of a date: Ctrl+F2 shows the counts without storing them, F2 stores them;
// F9 prints the dispatcher journal of the date; "Изменить перевозчика" is the administrator's
// and journalled; the seat-table button lists the booking records.
TEST_F(StatementWindowTest, InstanceListCountsPrintsChangesTheCarrierAndShowsTheSeatTable) {
  sold(cwA, 3, 51);
  sold(cwA, 4, 52);
  net.ticket(cwA, {10, net.here, far, 1, 555, 0, {}, {}, 0, 100});  // booked, kind 1
  net.db().exec(
      "UPDATE CRUISE_WORK SET TICKET_SEL = 0, TICKET_BRON = 0, NOMER_BUS = ?, FIO_DRIVER = ? "
      "WHERE CRUISE_WORK = ?",
      {QStringLiteral("АА1234ВВ"), QStringLiteral("Петренко Олег"), cwA});
  const int carrier = net.db().scalar("SELECT COALESCE(MAX(CARRIER), 0) + 1 FROM CARRIER").toInt();
  net.db().exec("INSERT INTO CARRIER (CARRIER, NAME) VALUES (?, ?)",
                {carrier, QStringLiteral("Нова Лінія")});
  open(kAdmin);
  auto stored = [&](const char* column) {
    return net.db()
        .scalar(QStringLiteral("SELECT %1 FROM CRUISE_WORK WHERE CRUISE_WORK = ?")
                    .arg(QLatin1String(column)),
                {cwA})
        .toInt();
  };

  // F9 in the list prints nothing before a date was listed.
  QStringList printed;
  printToPdfs(QStringLiteral("dispatcher-journal"), printed);
  window->PcMain->setCurrentWidget(window->TsCruise_Works);
  window->form().focus(window->DBGFCruise_Work);
  uitest::press(Qt::Key_F9);
  EXPECT_TRUE(printed.isEmpty());

  window->DtSelTicket->setDate(today);
  window->form().focus(window->DtSelTicket);
  uitest::press(Qt::Key_F9);
  ASSERT_EQ(window->DBGFCruise_Work->model()->rowCount(), 2);
  auto selectListed = [&](int cw) {
    window->form().focus(window->DBGFCruise_Work);
    auto* m = window->DBGFCruise_Work->model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->index(r, 0).data().toInt() == cw) window->DBGFCruise_Work->selectRow(r);
  };
  selectListed(cwA);

  // Ctrl+F2 and F2.
  uitest::press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(messages.shown.last(), QStringLiteral("Продажа 2 Бронь 1"));
  EXPECT_EQ(stored("TICKET_SEL"), 0);
  uitest::press(Qt::Key_F2);
  EXPECT_EQ(stored("TICKET_SEL"), 2);
  EXPECT_EQ(stored("TICKET_BRON"), 1);
  auto* list = window->DBGFCruise_Work->model();
  // "Информация о продаже" and "Информация о бронировании": the counts the row keeps.
  EXPECT_EQ(list->index(ui::currentRow(window->DBGFCruise_Work), 14).data().toString(),
            QStringLiteral("2"));
  EXPECT_EQ(list->index(ui::currentRow(window->DBGFCruise_Work), 15).data().toString(),
            QStringLiteral("1"));

  // F9: the dispatcher journal of the date.
  window->form().focus(window->DBGFCruise_Work);
  uitest::press(Qt::Key_F9);
  exporting::setReportPresenter({});
  ASSERT_EQ(printed.size(), 1);
  const QString text = pdfText(printed.first());
  for (const QString& piece :
       {QStringLiteral("Журнал диспетчера"), QStringLiteral("501"), QStringLiteral("502"),
        QStringLiteral("АА1234ВВ"), QStringLiteral("Петренко"), QStringLiteral("40 / 2 / 1"),
        today.toString(QStringLiteral("dd.MM.yyyy"))})
    EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\n" << text.toStdString();

  // The seat table's booking records: seat, kind and priority.
  selectListed(cwA);
  window->BtSeatTable->click();
  EXPECT_EQ(messages.shown.last(), QStringLiteral("10  1  9"));

  // "Изменить перевозчика".
  struct Case {
    const char* what;
    int cashier;
    bool answer;
    bool changed;
  };
  const Case cases[] = {
      {"declined", kAdmin, false, false},
      {"accountant", kAccountant, true, false},
      {"administrator", kAdmin, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dm->CurCashier = c.cashier;
    messages.shown.clear();
    messages.answer(c.answer);  // " Изменить перевозчика "
    selectListed(cwA);
    if (c.answer) {
      // The carrier directory: its name typed in the search, Enter in the list.
      uitest::whenModal([](QWidget* w) {
        auto* chooser = dynamic_cast<ui::NameChooser*>(w);
        ASSERT_NE(chooser, nullptr);
        chooser->EdFind->setFocus();
        chooser->EdFind->setText(QStringLiteral("Нова"));
        QTest::keyClick(chooser->EdFind, Qt::Key_Return);
        chooser->list->setFocus();
        QTest::keyClick(chooser->list, Qt::Key_Return);
        if (chooser->isVisible()) chooser->reject();
      });
    }
    window->BtCarrier->click();
    EXPECT_EQ(stored("CARRIER") == carrier, c.changed);
    EXPECT_EQ(journalled(QStringLiteral("Перевозчик ведомости%"), kAdmin), c.changed ? 1 : 0);
    EXPECT_EQ(messages.contains(desk::noRightMessage()), c.cashier == kAccountant);
  }
  EXPECT_EQ(list->index(ui::currentRow(window->DBGFCruise_Work), 4).data().toString(),
            QStringLiteral("Нова Лінія"));
}

// The manual ticket's register period: the cashier's open one, or the one picked for the
// receipt date ("Указанный Z-отчет"); the station it was sold through: F2 picks it, Esc clears.
TEST_F(StatementWindowTest, ManualTicketRegisterPeriodAndSellingStation) {
  dm = deskOn(net.path(), kAccountant);
  sale::StatementBook book(*dm);
  struct Case {
    const char* what;
    bool chosenPeriod;  // "Указанный Z-отчет"
    bool station;       // F2 in "Продан через станцию"
    bool cleared;       // then Esc there
    int zOtch;          // expected Z_OTCH, 0: NULL
    int stationCode;    // expected STATION, 0: NULL
  };
  const Case cases[] = {
      {"last period, this station", false, false, false, 0, 0},
      {"chosen period, sold elsewhere", true, true, false, 4242, 6810400},
      {"elsewhere cleared", false, true, true, 0, 0},
  };
  int check = 700;
  int seat = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sale::TfmAdd_Ticket d(*dm, book, cwA);
    QList<QDate> asked;
    d.chooseZPeriod = [&](const QDate& date) -> std::optional<int> {
      asked << date;
      return 4242;
    };
    d.chooseRemoteStation = [] {
      return sale::TfmAdd_Ticket::Pick{{6810400, QStringLiteral("Пункт Б")}};
    };
    uitest::showActive(&d);
    d.EdCheck->setText(QString::number(++check));
    d.EdSeat->setText(QString::number(++seat));
    d.EdStation->setText(QString::number(far));
    d.EdPrice->setText(QStringLiteral("50.00"));
    if (c.chosenPeriod) {
      d.form().focus(d.CbZ);
      QTest::keyClick(d.CbZ, Qt::Key_Down);
      EXPECT_EQ(d.CbZ->currentIndex(), 1);
      EXPECT_EQ(asked, QList<QDate>{d.DtCheck->date()});
    }
    if (c.station) {
      d.form().focus(d.EdRemote_St);
      QTest::keyClick(d.EdRemote_St, Qt::Key_F2);
      EXPECT_EQ(d.EdRemote_St->text(), QStringLiteral("Пункт Б"));
    }
    if (c.cleared) {
      QTest::keyClick(d.EdRemote_St, Qt::Key_Escape);
      EXPECT_TRUE(d.EdRemote_St->text().isEmpty());
      ASSERT_TRUE(d.isVisible());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    const auto row =
        net.db().first("SELECT Z_OTCH, STATION FROM TICKET WHERE CHECK_INF = ?", {check});
    ASSERT_TRUE(row) << messages.shown.join('|').toStdString();
    EXPECT_EQ(row->toInt("Z_OTCH"), c.zOtch);
    EXPECT_EQ(row->isNull("Z_OTCH"), c.zOtch == 0);
    EXPECT_EQ(row->toInt("STATION"), c.stationCode);
    EXPECT_EQ(row->isNull("STATION"), c.stationCode == 0);
  }
}

namespace {

QStringList columnOf(QTableView* v, int column) {
  QStringList out;
  for (int r = 0; r < v->model()->rowCount(); ++r)
    out << v->model()->index(r, column).data().toString();
  return out;
}

int instanceRow(tripsfix::Network& net, int trip, const QDate& date) {
  return net.db()
      .scalar("SELECT CRUISE_WORK FROM CRUISE_WORK WHERE CRUISE = ? AND DAT = ?", {trip, date})
      .toInt();
}

}  // namespace

TEST_F(StatementWindowTest, TripNumberPickedWithF2AndAMissingInstanceRolledFromTheSchedule) {
  open(kCashier);
  EXPECT_EQ(window->form().hint(window->EdNomer),
            QStringLiteral("Укажите номер рейса F2-Выбор  F10-ВЫХОД"));
  int picked = 0;
  sale::TFmSelTicket::pickTrip = [&](desk::TDmSt&, QWidget*) {
    ++picked;
    return QStringLiteral("502");
  };
  window->form().focus(window->EdNomer);
  uitest::press(Qt::Key_F2);
  sale::TFmSelTicket::pickTrip = {};
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(window->EdNomer->text(), QStringLiteral("502"));
  EXPECT_TRUE(window->DtSelTicket->hasFocus());

  // Trip 502 has no instance in three days: Enter makes it for that date only, committed (the
  // fixture's own connection sees it), and shows it.
  const QDate later = today.addDays(3);
  ASSERT_EQ(instanceRow(net, tripB, later), 0);
  window->DtSelTicket->setDate(later);
  window->form().focus(window->DtSelTicket);
  uitest::press(Qt::Key_Return);
  const int made = instanceRow(net, tripB, later);
  ASSERT_GT(made, 0) << messages.shown.join('|').toStdString();
  EXPECT_EQ(window->cruiseWork(), made);
  EXPECT_EQ(instanceRow(net, tripB, later.addDays(1)), 0);
  EXPECT_EQ(instanceRow(net, tripB, later.addDays(-1)), 0);
  // An unknown number still finds nothing.
  window->EdNomer->setText(QStringLiteral("999"));
  window->form().focus(window->DtSelTicket);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(messages.shown.last(), QStringLiteral(" Отсутствует информация о ведомости "));
  EXPECT_EQ(window->cruiseWork(), made);
}

TEST_F(StatementWindowTest, TripListOfADateOpensOrCreatesTheInstance) {
  open(kCashier);
  const QDate later = today.addDays(5);
  window->DtSelTicket->setDate(later);
  window->PcMain->setCurrentWidget(window->TsTrips);
  const QStringList nomers = columnOf(window->DBGRet_Cruise_St, 0);
  ASSERT_TRUE(nomers.contains(QStringLiteral("501"))) << nomers.join(',').toStdString();
  const int row502 = int(nomers.indexOf(QStringLiteral("502")));
  ASSERT_GE(row502, 0);
  window->form().focus(window->DBGRet_Cruise_St);
  window->DBGRet_Cruise_St->selectRow(row502);

  // F3 opens an existing instance only.
  uitest::press(Qt::Key_F3);
  EXPECT_EQ(messages.shown.last(), QStringLiteral(" Отсутствует информация о ведомости "));
  EXPECT_EQ(instanceRow(net, tripB, later), 0);
  EXPECT_EQ(window->cruiseWork(), cwA);

  // Enter creates it (committed) and opens it on the first page.
  uitest::press(Qt::Key_Return);
  const int made = instanceRow(net, tripB, later);
  ASSERT_GT(made, 0) << messages.shown.join('|').toStdString();
  EXPECT_EQ(window->cruiseWork(), made);
  EXPECT_EQ(window->PcMain->currentWidget(), window->TsCurrent);

  // Now F3 finds it; on today's date F3 opens trip 502's existing instance.
  window->DtSelTicket->setDate(today);
  window->PcMain->setCurrentWidget(window->TsTrips);
  window->form().focus(window->DBGRet_Cruise_St);
  window->DBGRet_Cruise_St->selectRow(
      int(columnOf(window->DBGRet_Cruise_St, 0).indexOf(QStringLiteral("502"))));
  uitest::press(Qt::Key_F3);
  EXPECT_EQ(window->cruiseWork(), cwB);
}

TEST_F(StatementWindowTest, ViewAndShowAllDecideWhatIsReadForTheCurrentInstance) {
  sold(cwA, 1, 50);
  sold(cwB, 3, 51);
  sold(cwB, 4, 52);
  open(kCashier);
  EXPECT_TRUE(window->ChView->isChecked());
  ASSERT_EQ(window->DBGAllTicket->model()->rowCount(), 1);
  EXPECT_TRUE(window->ChVAll->isChecked());
  auto showKey = [&](int cw) {
    window->EdFCruise_Work->setText(QString::number(cw));
    window->form().focus(window->EdFCruise_Work);
    uitest::press(Qt::Key_Return);
    EXPECT_EQ(window->cruiseWork(), cw);
  };
  auto takenCells = [&] {
    int n = 0;
    for (int r = 0; r < window->sgSeat->rowCount(); ++r)
      for (int c = 0; c < window->sgSeat->columnCount(); ++c)
        if (window->sgSeat->item(r, c) && window->sgSeat->item(r, c)->text() == "XX") ++n;
    return n;
  };

  // "Просмотр" unticked: the instance changes, nothing of it is read.
  window->ChView->setChecked(false);
  showKey(cwB);
  EXPECT_TRUE(window->tickets().empty());
  EXPECT_EQ(takenCells(), 0);
  EXPECT_EQ(window->DBGAllTicket->model()->rowCount(), 0);
  // Ticked: its tickets and seats.
  window->ChView->setChecked(true);
  showKey(cwB);
  EXPECT_EQ(window->tickets().size(), 2u);
  EXPECT_EQ(takenCells(), 2);
  EXPECT_EQ(window->DBGAllTicket->model()->rowCount(), 2);
  // "Отображать" unticked: the full ticket list is not read, the statement still is.
  window->ChVAll->setChecked(false);
  showKey(cwA);
  showKey(cwB);
  EXPECT_EQ(window->tickets().size(), 2u);
  EXPECT_EQ(window->DBGAllTicket->model()->rowCount(), 0);
}

TEST_F(StatementWindowTest, SoldPageCashierListCountsTodayAndAdvanceOnTheFirstDate) {
  const int tomorrow = net.instance(tripA, today.addDays(1), 40);
  const int yesterday = net.instance(tripB, today.addDays(-1), 40);
  auto saleBy = [&](int cw, int seat, int checkInf, int cashier) {
    const int t = sold(cw, seat, checkInf);
    net.db().exec("UPDATE TICKET SET CASHIER = ? WHERE TICKET = ?", {cashier, t});
    return t;
  };
  // Іван: two for today (one without a register) and one in advance; Ольга: one for today.
  saleBy(cwA, 1, 11, kCashier);
  saleBy(cwB, 2, 0, kCashier);
  saleBy(tomorrow, 3, 13, kCashier);
  saleBy(cwA, 4, 14, kAccountant);
  // Not sales: a seat hold and an unpaid booking; and a sale of yesterday's period day.
  net.ticket(cwA, {5, net.here, far, 0, 0, 0, QStringLiteral("T"), {}, 0, 100});
  net.ticket(cwA, {6, net.here, far, 1, 700, 0, {}, {}, 0, 100});
  const int old = saleBy(yesterday, 7, 17, kAccountant);
  net.db().exec("UPDATE TICKET SET DAT = ? WHERE TICKET = ?",
                {QDateTime(today.addDays(-1), QTime(9, 0)), old});
  open(kAdmin);
  window->PcMain->setCurrentWidget(window->TsSold);
  window->DtIn->setDate(today.addDays(-1));
  window->DtOut->setDate(today);

  auto lines = [&] {
    QStringList out;
    auto* m = window->DBGSel_Cashier->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
      out << cells.join('|');
    }
    return out;
  };
  window->form().focus(window->EdCheck);
  uitest::press(Qt::Key_Return);
  // The first date is yesterday: only Ольга sold then, for that day's bus.
  EXPECT_EQ(lines(), (QStringList{QStringLiteral("Касир Іван|0|0|0"),
                                  QStringLiteral("Бухгалтер Ольга|1|0|1")}));
  EXPECT_EQ(window->DBGSelTicket->model()->rowCount(), 5);

  window->DtIn->setDate(today);
  window->form().focus(window->EdCheck);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(lines(), (QStringList{QStringLiteral("Касир Іван|2|1|3"),
                                  QStringLiteral("Бухгалтер Ольга|1|0|1")}));
  EXPECT_EQ(window->DBGSelTicket->model()->rowCount(), 4);

  // "По кассирам": the cashier current in the list, not the one logged in.
  window->DBGSel_Cashier->selectRow(1);
  window->ChCashier->setChecked(true);
  EXPECT_EQ(columnOf(window->DBGSelTicket, 4), QStringList{QStringLiteral("14")});
  window->DBGSel_Cashier->selectRow(0);
  EXPECT_EQ(window->DBGSelTicket->model()->rowCount(), 3);
  // A receipt number lists that receipt; the cashier list stays.
  window->ChCashier->setChecked(false);
  window->EdCheck->setText(QStringLiteral("13"));
  window->form().focus(window->EdCheck);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(columnOf(window->DBGSelTicket, 4), QStringList{QStringLiteral("13")});
  EXPECT_EQ(window->DBGSel_Cashier->model()->rowCount(), 2);
}

TEST_F(StatementWindowTest, PrintedStatementListsDepartureStationsAndTransfers) {
  const int middle = net.station(QStringLiteral("Пункт Середній"));
  sold(cwA, 3, 91);
  const int fromMiddle = sold(cwA, 5, 93);
  net.db().exec("UPDATE TICKET SET FROM_ST = ? WHERE TICKET = ?", {middle, fromMiddle});
  // The passenger of seat 8 came over from trip 502's seat 9.
  const int moved = sold(cwA, 8, 95);
  net.db().exec(
      "INSERT INTO TRANSPLAN (TRANSPLAN, L_CRUISE_WORK, TICKET, OLD_SEAT, NEW_SEAT, CRUISE_WORK) "
      "VALUES (1, ?, ?, 9, 8, ?)",
      {cwB, moved, cwA});
  QStringList printed;
  printToPdfs(QStringLiteral("statement-transfers"), printed);
  open(kCashier);
  window->BtPrint->click();
  exporting::setReportPresenter({});
  ASSERT_EQ(printed.size(), 1);
  const QString text = pdfText(printed.first());
  EXPECT_TRUE(text.contains(QStringLiteral("Пункт Середній - 1"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Автовокзал - 2"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Билет %1 место 8 (рейс 502").arg(moved)))
      << text.toStdString();
}

// The list of "Текущая ведомость": every column with its calculated value, read for a small
// statement (a returned ticket, a booking, a ticket with baggage extras, a card ticket, one
// sold through another station, one entered by hand, a hold and an additional place), and
// the colours and fonts each kind of row takes; "Проданные" and the extras panel likewise.
TEST_F(StatementWindowTest, TicketListColumnsValuesAndColours) {
  auto& d = net.db();
  const int seller = net.station(QStringLiteral("Пункт В"));
  // The seller's network code is the key of "Пункт Б": a lookup by key names the wrong one.
  d.exec("UPDATE STATION SET KOD = '6810400' WHERE STATION = ?", {far});
  d.exec("UPDATE STATION SET KOD = ? WHERE STATION = ?", {desk::StationKodText(far), seller});
  d.exec("UPDATE SETTING SET KOD_REPORT = 6810100");

  const int plain = sold(cwA, 1, 11);
  const int returned = sold(cwA, 2, 12);
  d.exec(
      "INSERT INTO RET_TICKET (RET_TICKET, DAT, CHECK_INF, CASHIER, TICKET) VALUES (5001, ?, 77, "
      "?, ?)",
      {QDateTime(today, QTime(9, 5)), kAccountant, returned});
  d.exec("UPDATE TICKET SET RET_TICKET = 5001 WHERE TICKET = ?", {returned});
  const int booking = net.ticket(cwA, {3, net.here, far, 1, 9, 0, {}, {}, 0, 100});
  d.exec("UPDATE TICKET SET DISP = ?, PREV_TICKET_FIO = ? WHERE TICKET = ?",
         {kAdmin, QStringLiteral("Коваль"), booking});
  const int extras = sold(cwA, 4, 14);
  d.exec(
      "UPDATE TICKET SET PRICE = 100, ST_TAKE = 10, BAGGAGE = 1, PRICE_BAG = 20, NDS = 3, "
      "NDS_BAG = 1, Z_OTCH = 44, FIO = ?, DOC = 'АА123', INF_DOC = ?, BIRTH = ? WHERE TICKET = ?",
      {QStringLiteral("Шевченко"), QStringLiteral("Паспорт"), QDate(1990, 5, 17), extras});
  for (const auto& [kod, summa, station] :
       {std::tuple{1, 10, 0}, std::tuple{1, 15, 6810400}, std::tuple{2, 99, 0}})
    d.exec(
        "INSERT INTO TICKET_DOP (TICKET, KOD, KOL, SUMMA, CHECKOUT, CHECK_INF, STATION) "
        "VALUES (?, ?, 1, ?, 1, 90, ?)",
        {extras, kod, summa, station == 0 ? db::nullInt() : QVariant(station)});
  const int card = sold(cwA, 5, 15);
  d.exec("UPDATE TICKET SET TERMINAL = 7 WHERE TICKET = ?", {card});
  const int through = sold(cwA, 6, 16);
  d.exec("UPDATE TICKET SET STATION = ?, FROM_ST = ? WHERE TICKET = ?", {far, seller, through});
  const int manual = sold(cwA, 7, 17);
  d.exec("UPDATE TICKET SET INF_TICKET = 1 WHERE TICKET = ?", {manual});
  const int held = net.ticket(cwA, {8, net.here, far, 0, 0, 0, QStringLiteral("T"), {}, 0, 0});
  const int extraPlace = net.ticket(cwA, {9, net.here, far, 0, 0, 0, {}, 1, 0, 100});
  open(kCashier);

  auto* m = window->DBGTicket->model();
  const QStringList captions{"Дата",
                             "Место",
                             "Чек",
                             "Станция продажи",
                             "Станция отправления",
                             "Станция назначения",
                             "Стоимость билета",
                             "Усл перев",
                             "К-во Багажа",
                             "Стоим багажа",
                             "Кол доп бг",
                             "Станц сбор",
                             "НДС",
                             "НДС Багаж",
                             "Код брони",
                             "Наименование брони",
                             "Кто бронировал",
                             "Кем продано",
                             "Автостанция",
                             "Информация по брони",
                             "Информация",
                             "Z",
                             "Касса",
                             "Доп",
                             "Вид брони",
                             "Вид документа",
                             "Документ",
                             "Фамилия",
                             "Дата рождения"};
  QStringList shown;
  for (int c = 0; c < m->columnCount(); ++c) shown << m->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(shown, captions);
  // The keys built beyond the usual ones are named after the usual text.
  EXPECT_TRUE(window->form()
                  .hint(window->DBGTicket)
                  .startsWith(QStringLiteral(
                      "F2-Удалить билет F3-Добавить билет F4-Указать номер билета F6-Инф о "
                      "снятии брони F7-Доп багаж ")))
      << window->form().hint(window->DBGTicket).toStdString();

  auto rowOf = [&](int ticket) {
    const auto& rows = window->tickets();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].ticket == ticket) return int(i);
    ADD_FAILURE() << "ticket " << ticket << " not listed";
    return 0;
  };
  auto cell = [&](int ticket, const QString& caption) {
    return m->index(rowOf(ticket), int(captions.indexOf(caption))).data().toString();
  };
  struct Case {
    int ticket;
    const char* caption;
    QString value;
  };
  const Case cases[] = {
      {extras, "Стоимость билета", "155.00"},  // 100 + 10 + 20 + 10 + 15
      {extras, "Усл перев", "100.00"},
      {extras, "К-во Багажа", "3"},
      {extras, "Стоим багажа", "45.00"},
      {extras, "Кол доп бг", "2"},
      {extras, "Станц сбор", "10.00"},
      {extras, "НДС", "3.00"},
      {extras, "НДС Багаж", "1.00"},
      {extras, "Z", "44"},
      {extras, "Вид документа", "Паспорт"},
      {extras, "Документ", "АА123"},
      {extras, "Фамилия", "Шевченко"},
      {extras, "Дата рождения", "17.05.1990"},
      {plain, "Кол доп бг", "0"},
      {plain, "Станция продажи", ""},
      {plain, "Автостанция", ""},
      {plain, "Информация", ""},
      {plain, "Кем продано", "Касир Іван"},
      {returned, "Информация",
       "Бухгалтер Ольга Чек 77 от " + today.toString(QStringLiteral("dd.MM.yy")) + " 09:05 "},
      {booking, "Код брони", "9"},
      {booking, "Вид брони", "1"},
      {booking, "Наименование брони", "Коваль"},
      {booking, "Кто бронировал", "Адміністратор Петро"},
      {booking, "Информация по брони", "Снять за 1 час  Адміністратор Петро"},
      {plain, "Информация по брони", ""},
      {through, "Станция продажи", "Пункт В"},
      {through, "Автостанция", "Пункт В"},
      {through, "Станция отправления", "Пункт В"},
      {extraPlace, "Доп", "1"},
      {held, "Чек", "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cell(c.ticket, QString::fromUtf8(c.caption)), c.value)
        << c.ticket << " " << c.caption;

  auto role = [&](int ticket, int r) { return m->index(rowOf(ticket), 3).data(r); };
  EXPECT_EQ(role(returned, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  EXPECT_EQ(role(held, Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
  EXPECT_FALSE(role(plain, Qt::ForegroundRole).isValid());
  EXPECT_EQ(role(card, Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
  EXPECT_EQ(role(extraPlace, Qt::BackgroundRole).value<QColor>(), QColor(240, 240, 240));
  EXPECT_FALSE(role(plain, Qt::BackgroundRole).isValid());
  EXPECT_FALSE(role(held, Qt::BackgroundRole).isValid());
  for (int t : {plain, returned, card, extras})
    EXPECT_TRUE(role(t, Qt::FontRole).value<QFont>().bold()) << t;
  EXPECT_FALSE(role(manual, Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(role(extras, Qt::FontRole).value<QFont>().italic());
  EXPECT_FALSE(role(plain, Qt::FontRole).value<QFont>().italic());

  // The extras panel: the row sold at another station in italics.
  select(extras);
  uitest::press(Qt::Key_F7);
  auto* panel = window->DBGDopBg->model();
  ASSERT_EQ(panel->rowCount(), 2);
  for (int r = 0; r < 2; ++r)
    EXPECT_EQ(panel->index(r, 0).data(Qt::FontRole).value<QFont>().italic(),
              panel->index(r, 4).data().toString() == QStringLiteral("6810400"))
        << r;

  // "Проданные": the card ticket on yellow, the one entered by hand not bold.
  window->listSold();
  auto* sold = window->DBGSelTicket->model();
  QMap<QString, int> byCheck;
  for (int r = 0; r < sold->rowCount(); ++r) byCheck[sold->index(r, 4).data().toString()] = r;
  ASSERT_TRUE(byCheck.contains("15") && byCheck.contains("17") && byCheck.contains("11"));
  EXPECT_EQ(sold->index(byCheck["15"], 0).data(Qt::BackgroundRole).value<QColor>(),
            QColor(Qt::yellow));
  EXPECT_FALSE(sold->index(byCheck["11"], 0).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(sold->index(byCheck["17"], 0).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(sold->index(byCheck["11"], 0).data(Qt::FontRole).value<QFont>().bold());

  // "Вся информация о билете" names the station the ticket was sold through by its code.
  sale::TFmInf_Ticket info(*dm, through);
  EXPECT_TRUE(info.LInf->text().contains(QStringLiteral("Продан через Пункт В")))
      << info.LInf->text().toStdString();
}

// The calculator by its keys: Enter evaluates with the decimals asked for and keeps the
// expression, F5 takes a cent off as the adjustment says, F6 brings the expression back, Esc
// clears both.
TEST_F(StatementWindowTest, CalculatorKeys) {
  open(kCashier);
  EXPECT_EQ(window->EdDec->text(), QStringLiteral("2"));
  struct Case {
    QString expression, decimals;
    Qt::Key key;
    QString value;
  };
  const Case cases[] = {
      {"(10+5)*3/4", "2", Qt::Key_Return, "11.25"},
      {"1/3", "4", Qt::Key_Return, "0.3333"},
      {"7/4", "", Qt::Key_Return, "2"},  // blank: no decimals
      {"2.5049", "2", Qt::Key_Return, "2.50"},
      {"2.5049", "2", Qt::Key_F5, "2.49"},  // 25049: "49" below 57, a cent off
      {"2.5008", "2", Qt::Key_F5, "2.50"},  // "08" keeps the value
      {"2.5058", "2", Qt::Key_F5, "2.51"},  // "58" keeps it too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression.toStdString());
    window->EdDec->setText(c.decimals);
    window->form().focus(window->EdCalc);
    window->EdCalc->clear();
    uitest::type(c.expression);
    uitest::press(c.key);
    EXPECT_EQ(window->EdCalc->text().trimmed(), c.value);
    EXPECT_EQ(window->LCalc->text(), c.expression);
  }
  uitest::press(Qt::Key_F6);
  EXPECT_EQ(window->EdCalc->text(), QStringLiteral("2.5058"));
  uitest::press(Qt::Key_Escape);
  EXPECT_TRUE(window->EdCalc->text().isEmpty());
  EXPECT_TRUE(window->LCalc->text().isEmpty());
  // The decimals take digits only.
  window->form().focus(window->EdDec);
  window->EdDec->clear();
  uitest::type(QStringLiteral("a3-"));
  EXPECT_EQ(window->EdDec->text(), QStringLiteral("3"));
}
