// Working for another station: two demo station databases on the test Firebird server, each
// with its own network code and STATION.IP rows naming the other; the desk of the first one
// (home) links to the second (far) from the login window and from the sale window, sells
// there and settles what a killed desk left; a desk of the far station works at the same
// time. Real windows on the offscreen platform, the driver service emulator over HTTP.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "app/fm_cashier_place.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "money/reconcile.h"
#include "money/registration.h"
#include "money/zperiod.h"
#include "sale/fare.h"
#include "sale/ticket_issue.h"
#include "sale/ui/fm_mcashier.h"
#include "sale/unfinished_sales.h"
#include "shift/login.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tools/desk-driver/fleet.h"
#include "trips/instances.h"
#include "ui/formbase.h"
#include "ui/station_chooser.h"

namespace {

// Network codes (STATION.KOD as numbers) of the demo's Хмельницький and Кам'янець-Подільський.
constexpr int kHomeCode = 6810100;
constexpr int kFarCode = 6810400;
constexpr int kDesk = 1;
constexpr int kCashier = 1;  // personnel number 101
constexpr int kChernivtsi = 8;

// A desk of one station: its database's data module and its own register emulator.
struct StationDesk {
  StationDesk(const QString& location, const testsupport::TestServer& server, const char* tag) {
    model = std::make_shared<fiscal::RegisterModel>();
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    EXPECT_NE(emulator->start(0), 0);
    static int n = 0;
    workDir = testsupport::tempDir() + "/remote" + tag + QString::number(n++);
    QDir().mkpath(workDir);
    write("station.ini", (location + "\r\n" + QString::number(kDesk) + "\r\n").toUtf8());
    write("station.fp", "COM: 4\r\n");
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = server.deskCredentials;
    EXPECT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 5000;
  }
  void write(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Logged in as the login does it (in-work flags, register period).
  void logIn() {
    ops = std::make_unique<shift::FiscalRegisterOps>(dm->Fp);
    login = std::make_unique<shift::LoginService>(*dm, *ops);
    ASSERT_EQ(login->checkNomer("101"), shift::LoginService::Step::AskPassword);
    ASSERT_EQ(login->checkPassword("1111"), shift::LoginService::Step::Menu);
  }
  int receipts() const {
    int n = 0;
    for (const auto& d : model->journal())
      if (d.kind == fiscal::DocKind::Receipt) ++n;
    return n;
  }

  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  QString workDir;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<shift::FiscalRegisterOps> ops;
  std::unique_ptr<shift::LoginService> login;
};

class RemoteSaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    homePath = testsupport::serverDatabase(db::DbKind::Station, true);
    farPath = testsupport::serverDatabase(db::DbKind::Station, true);
    home.open(homePath, server.credentials);
    far.open(farPath, server.credentials);
    // Each station holds its own code; each directory names where the other lives. A third
    // station of the directory has an empty location and cannot be linked.
    for (auto* db : {&home, &far}) {
      db->exec("UPDATE STATION SET IP = ? WHERE KOD = '6810100'", {homePath});
      db->exec("UPDATE STATION SET IP = ? WHERE KOD = '6810400'", {farPath});
      db->exec("UPDATE STATION SET IP = '' WHERE KOD = '0510100'");
    }
    home.exec("UPDATE SETTING SET KOD_REPORT = ?", {kHomeCode});
    far.exec("UPDATE SETTING SET KOD_REPORT = ?", {kFarCode});
    const int trip = far.scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = '105'").toInt();
    cw = trips::FindOrCreateCruise_Work(far, trip, QDate::currentDate().addDays(3),
                                        trips::TripSettings::read(far));
    ASSERT_GT(cw, 0);
    ours = std::make_unique<StationDesk>(homePath, server, "home");
    ASSERT_EQ(ours->dm->ReportCode, kHomeCode);
  }
  void TearDown() override {
    window.reset();
    ours.reset();
    theirs.reset();
  }

  // The login window of our desk, logged in and on the first menu.
  void openLoginWindow() {
    window = std::make_unique<app::TFmCashier_Place>(*ours->dm);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClicks(window->EdNomer, "101");
    QTest::keyClick(window->EdNomer, Qt::Key_Return);
    QTest::keyClicks(window->EdPassword, "1111");
    QTest::keyClick(window->EdPassword, Qt::Key_Return);
    ASSERT_EQ(window->form().current(), window->EdChoice) << shown();
    msgs.shown.clear();
  }
  std::string shown() const { return msgs.shown.join('|').toStdString(); }
  static void press(int key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key));
  }
  // Linked to the far station through menu item 4 with the stand-in chooser.
  void linkWithItemFour(const desk::RemoteStation& choice) {
    window->chooseRemoteStation = [choice] { return choice; };
    msgs.answer(true);
    QTest::keyClick(window->EdChoice, Qt::Key_4);
  }
  desk::RemoteStation farStation() const {
    return {kFarCode, QStringLiteral("Кам'янець-Подільський"), farPath};
  }
  bool atHome() const {
    return ours->dm->DbStation.location() == homePath && !ours->dm->DbCousin.isOpen();
  }
  // A sale request on trip 105 of the far station's instance, as the sale window fills it
  // (the station connection must point there).
  sale::SaleRequest farRequest(int seat) {
    db::Database& d = ours->dm->DbStation;
    const QDate date = QDate::currentDate().addDays(3);
    const auto row = d.first("SELECT * FROM RET_CRUISE_ST(?, ?, ?) WHERE RNOMER = '105'",
                             {kChernivtsi, date, 0});
    EXPECT_TRUE(row);
    if (!row) return {};
    sale::SaleRequest r;
    r.trip = {row->toInt("RCRUISE"),   row->toInt("RSEAT"),        row->toInt("RIN_SEAT"),
              row->toInt("ROUT_SEAT"), row->toDouble("RDISTANCE"), row->toInt("RFREEDOP_SEAT")};
    r.cruiseWork =
        trips::FindOrCreateCruise_Work(d, r.trip.trip, date, trips::TripSettings::read(d));
    EXPECT_EQ(r.cruiseWork, cw);
    r.tripNomer = "105";
    r.routeName = row->toString("RNROUTE");
    r.date = date;
    r.today = QDate::currentDate();
    r.departure = 1;
    r.destination = kChernivtsi;
    r.destinationText = QStringLiteral("Чернівці");
    r.timeDept = row->toTime("RTIME_DEPT");
    r.timeArr = row->toTime("RTIME_ARR");
    r.fareInput = {r.trip.trip,           1,         date,      r.today, row->toDouble("RPRICE"),
                   row->toString("RVID"), QString(), sale::Full};
    r.seatText = QString::number(seat);
    // The amount due as the window shows it for this fare.
    const auto total = sale::FareTotal(d, r.fareInput, sale::FareSettings::read(d));
    EXPECT_TRUE(total);
    r.amountText = base::moneyText(total.value_or(0));
    r.remoteStation = kFarCode;
    return r;
  }

  testsupport::ScriptedMessages msgs;
  testsupport::TestServer server;
  QString homePath, farPath;
  db::Database home{"home-seed"}, far{"far-seed"};
  int cw = 0;
  std::unique_ptr<StationDesk> ours, theirs;
  std::unique_ptr<app::TFmCashier_Place> window;
};

}  // namespace

// The chooser lists the stations with a location only; Enter takes the current row, Esc none.
TEST_F(RemoteSaleTest, ChooserListsOnlyStationsWithALocation) {
  const auto stations = ours->dm->RemoteStations();
  QStringList kods;
  for (const auto& s : stations) kods << desk::StationKodText(s.code);
  kods.sort();
  EXPECT_EQ(kods, (QStringList{"6810100", "6810400"}));

  std::vector<ui::StationRow> rows;
  for (const auto& s : stations) rows.push_back({desk::StationKodText(s.code), s.name, s.location});
  for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
    ui::TFmStationChooser dlg(rows);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Удаленные автостанции"));
    EXPECT_EQ(dlg.DBGStation->rowCount(), 2);
    EXPECT_EQ(dlg.DBGStation->horizontalHeaderItem(1)->text(), QStringLiteral("Наименование"));
    dlg.form().focus(dlg.DBGStation);
    QTest::keyClick(dlg.DBGStation, Qt::Key_Down);
    QTest::keyClick(dlg.DBGStation, Qt::Key(key));
    EXPECT_EQ(dlg.chosen(), key == Qt::Key_Return ? 1 : -1);
    EXPECT_FALSE(dlg.isVisible());
  }
}

// Menu item 4 with the real chooser driven by keys: the home station is refused, a location
// that does not open leaves the desk at home with code 0, the far station links.
TEST_F(RemoteSaleTest, ItemFourLinksAndRefusesHomeAndBrokenLocations) {
  ASSERT_NO_FATAL_FAILURE(openLoginWindow());
  home.exec("UPDATE STATION SET IP = ? WHERE KOD = '6810600'",
            {server.location("no-such-station.fdb")});
  // Picks the row with this KOD in the chooser once it is open.
  auto pick = [&](const QString& kod) {
    QTimer::singleShot(0, [kod] {
      auto* dlg = qobject_cast<ui::TFmStationChooser*>(QApplication::activeModalWidget());
      if (!dlg) return;
      for (int r = 0; r < dlg->DBGStation->rowCount(); ++r)
        if (dlg->DBGStation->item(r, 0)->text() == kod) dlg->DBGStation->setCurrentCell(r, 0);
      QTest::keyClick(dlg->DBGStation, Qt::Key_Return);
    });
    msgs.answer(true);
    QTest::keyClick(window->EdChoice, Qt::Key_4);
  };

  pick("6810100");
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Указанная Вами автостанция является текущей ")));
  EXPECT_EQ(window->RemoteStation, 0);
  EXPECT_TRUE(atHome());

  pick("6810600");
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Ошибка при подключении к удаленной станции ")));
  EXPECT_EQ(window->RemoteStation, 0);
  EXPECT_TRUE(atHome());

  pick("6810400");
  EXPECT_EQ(window->RemoteStation, kFarCode) << shown();
  EXPECT_EQ(ours->dm->DbStation.location(), farPath);
  EXPECT_EQ(ours->dm->DbCousin.location(), homePath);
  EXPECT_EQ(ours->dm->QSetting.toInt("KOD_REPORT"), kFarCode);
  EXPECT_TRUE(msgs.unexpected.isEmpty());
}

// Item 4, then item 1: the sale window sells on the far station; the ticket there has no
// cashier and no desk and carries our code; its copy at home is counted by our register
// period; closing the window brings the desk home and the login window's code to 0.
TEST_F(RemoteSaleTest, ItemFourThenASaleWritesTheRemoteTicketAndItsHomeCopy) {
  ASSERT_NO_FATAL_FAILURE(openLoginWindow());
  linkWithItemFour(farStation());
  ASSERT_EQ(window->RemoteStation, kFarCode) << shown();

  bool sold = false;
  window->openSale = [&](int code) {
    sale::TFmMCashier w(*ours->dm, code);
    QTimer::singleShot(0, [&] {
      w.activateWindow();
      if (!QTest::qWaitForWindowActive(&w)) return;
      EXPECT_EQ(w.GbMain->title(), QString());  // no cash caption while linked
      // Tomorrow's trips to the far station's default destination, the first one.
      w.form().focus(w.DtSelTicket);
      press(Qt::Key_Up);
      press(Qt::Key_Return);
      press(Qt::Key_Return);
      if (w.form().current() != w.DBGRet_Cruise_St) return;
      press(Qt::Key_Return);
      for (int i = 0; i < 3; ++i) press(Qt::Key_Return);  // category, seat, baggage
      if (w.form().current() != w.BtYes) return;
      press(Qt::Key_Return);
      sold = w.issue().lastTicket().ticket > 0;
      press(Qt::Key_F10);
    });
    w.exec();
  };
  QTest::keyClick(window->EdChoice, Qt::Key_1);
  ASSERT_TRUE(sold) << shown();
  EXPECT_EQ(window->RemoteStation, 0);
  EXPECT_TRUE(atHome());

  ASSERT_EQ(ours->receipts(), 1);
  const int number = ours->model->journal().back().number;
  const auto there = far.query("SELECT * FROM TICKET WHERE STATION = ?", {kHomeCode});
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].toInt("CASHIER"), 0);
  EXPECT_EQ(there[0].toInt("CHECKOUT"), 0);
  EXPECT_EQ(there[0].toInt("CHECK_INF"), number);
  EXPECT_TRUE(there[0].isNull("Z_OTCH"));
  const auto copy =
      home.query("SELECT * FROM TICKET WHERE TICKET_ST = ?", {there[0].toInt("TICKET")});
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0].toInt("STATION"), kFarCode);
  EXPECT_EQ(copy[0].toInt("CASHIER"), kCashier);
  EXPECT_EQ(copy[0].toInt("CHECKOUT"), kDesk);
  EXPECT_EQ(copy[0].toInt("CHECK_INF"), number);
  EXPECT_EQ(copy[0].toDouble("ITOGO"), there[0].toDouble("ITOGO"));
  EXPECT_EQ(copy[0].toInt("SEAT_R"), there[0].toInt("SEAT"));
  EXPECT_FALSE(copy[0].toString("REMOTE_INF").isEmpty());
  const int period = money::ZPeriodOf(home, kCashier, kDesk).period;
  ASSERT_GT(period, 0);
  EXPECT_EQ(copy[0].toInt("Z_OTCH"), period);
  EXPECT_EQ(money::ZPeriodSums(home, kCashier, kDesk, money::TerminalFilter::All, period).tickets,
            1);
}

// F3 in the destination field links (the departure label names the far station), F4 goes
// home (the home station's name); a location that does not open leaves the window at home.
TEST_F(RemoteSaleTest, SaleWindowLinksWithF3AndUnlinksWithF4) {
  ASSERT_NO_FATAL_FAILURE(ours->logIn());
  sale::TFmMCashier w(*ours->dm, 0);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const QString homeName = w.LDepStation->text();
  auto f3 = [&](const desk::RemoteStation& s) {
    w.chooseRemoteStation = [s] { return s; };
    w.form().focus(w.EdFStation);
    press(Qt::Key_F3);
  };

  desk::RemoteStation broken = farStation();
  broken.location = server.location("no-such-station.fdb");
  f3(broken);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Ошибка при подключении к удаленной станции ")));
  EXPECT_EQ(w.remoteStation(), 0);
  EXPECT_TRUE(atHome());

  f3(farStation());
  EXPECT_EQ(w.remoteStation(), kFarCode) << shown();
  EXPECT_EQ(ours->dm->DbStation.location(), farPath);
  EXPECT_EQ(w.LDepStation->text(), farStation().name);

  w.form().focus(w.EdFStation);
  press(Qt::Key_F4);
  EXPECT_EQ(w.remoteStation(), 0);
  EXPECT_TRUE(atHome());
  EXPECT_EQ(w.LDepStation->text(), homeName);

  // Closing the window ends a link it made.
  f3(farStation());
  ASSERT_EQ(w.remoteStation(), kFarCode);
  w.close();
  EXPECT_TRUE(atHome());
}

// While linked (and after coming back) our desk and cashier stay held by a live attachment of
// ours: a second workstation with the same desk number is refused all the time.
TEST_F(RemoteSaleTest, InWorkFlagsFollowTheConnectionsSoTheDeskStaysOurs) {
  ASSERT_NO_FATAL_FAILURE(ours->logIn());
  auto holder = [&](db::Database& db) {
    return db.scalar("SELECT IN_WORK_ATT FROM CHECKOUT WHERE CHECKOUT = ?", {kDesk}).toLongLong();
  };
  auto attachment = [](db::Database& db) {
    return db.scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
  };
  auto secondDeskRefused = [&] {
    StationDesk second(homePath, server, "second");
    second.ops = std::make_unique<shift::FiscalRegisterOps>(second.dm->Fp);
    second.login = std::make_unique<shift::LoginService>(*second.dm, *second.ops);
    if (second.login->checkNomer("102") != shift::LoginService::Step::AskPassword) return true;
    return second.login->checkPassword("2222") != shift::LoginService::Step::Menu;
  };
  ASSERT_TRUE(ours->dm->LinkRemoteStation(farPath));
  EXPECT_EQ(holder(ours->dm->DbCousin), attachment(ours->dm->DbCousin));
  EXPECT_TRUE(secondDeskRefused());
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Данный кассовый аппарат уже в работе ")));

  msgs.shown.clear();
  ours->dm->UnlinkRemoteStation();
  ASSERT_TRUE(atHome());
  EXPECT_EQ(holder(ours->dm->DbStation), attachment(ours->dm->DbStation));
  EXPECT_TRUE(secondDeskRefused());
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Данный кассовый аппарат уже в работе ")));
}

// A desk of the far station with our desk number, logged in there, settles, cleans up and
// tries to sell the same seat while our receipt prints: our remote ticket stays as we wrote
// it and gets its number.
TEST_F(RemoteSaleTest, TheFarStationsDeskLeavesOurTicketAloneWhileItPrints) {
  ASSERT_NO_FATAL_FAILURE(ours->logIn());
  far.exec("UPDATE SETTING SET DEL_ZERO = 'T'");
  theirs = std::make_unique<StationDesk>(farPath, server, "far");
  ASSERT_NO_FATAL_FAILURE(theirs->logIn());
  sale::TicketIssue theirIssue(*theirs->dm);
  ASSERT_TRUE(ours->dm->LinkRemoteStation(farPath));
  sale::TicketIssue issue(*ours->dm);
  const int seat = 17;
  const sale::SaleRequest r = farRequest(seat);
  ASSERT_GT(r.trip.trip, 0);
  sale::SaleRequest theirRequest = r;
  theirRequest.remoteStation = 0;

  // The receipt takes a while to print; meanwhile the far desk does its clean-ups.
  ours->emulator->addFault({.path = "/freceipt", .delayMs = 4000});
  std::atomic<bool> sawPending = false;
  int theirSettled = -1, theirCleaned = -1;
  sale::SaleStatus theirSale = sale::SaleStatus::Sold;
  std::thread farDesk([&] {
    db::Database watch("watch");
    watch.open(farPath, server.credentials);
    for (int i = 0; i < 400 && !sawPending; ++i) {
      sawPending = watch
                       .scalar("SELECT COUNT(*) FROM TICKET WHERE STATION = ? AND CHECK_INF = 0",
                               {kHomeCode})
                       .toInt() == 1;
      if (!sawPending) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!sawPending) return;
    const sale::SettledSales s = sale::SettleUnfinishedSales(*theirs->dm);
    theirSettled = int(s.registered.size() + s.removed.size() + s.marked.size());
    theirCleaned = theirIssue.DeleteUnregistered(cw);
    theirSale = theirIssue.ConfirmSale(theirRequest).status;
  });
  const sale::SaleOutcome out = issue.ConfirmSale(r);
  farDesk.join();
  ASSERT_TRUE(sawPending) << shown() << " status " << int(out.status);
  EXPECT_EQ(theirSettled, 0);
  EXPECT_EQ(theirCleaned, 0);
  EXPECT_EQ(theirSale, sale::SaleStatus::SeatTaken);
  ASSERT_EQ(out.status, sale::SaleStatus::Sold) << shown();
  const auto there = far.first("SELECT * FROM TICKET WHERE TICKET = ?", {out.ticket});
  ASSERT_TRUE(there);
  EXPECT_EQ(there->toInt("CHECK_INF"), out.checkInf);
  EXPECT_TRUE(there->isNull("RECONCILE"));
  EXPECT_EQ(there->toInt("SEAT"), seat);
  EXPECT_EQ(home.scalar("SELECT CHECK_INF FROM TICKET WHERE TICKET_ST = ?", {out.ticket}).toInt(),
            out.checkInf);
  ours->dm->UnlinkRemoteStation();
}

// A remote sale whose desk died after its log line: the next login at home decides it by the
// log and the register and applies the decision to the far station's row; when the far
// database cannot be reached the copy is marked, never removed.
// The far station's own desk as a program of its own (same desk number as ours, its own
// register, DEL_ZERO on): it starts, logs in (settling its unfinished sales), chooses the
// instance (its clean-up) and tries our seat, all while our receipt is printing.
TEST_F(RemoteSaleTest, TheFarStationsDeskProgramLeavesOurTicketAloneWhileItPrints) {
  ASSERT_NO_FATAL_FAILURE(ours->logIn());
  far.exec("UPDATE SETTING SET DEL_ZERO = 'T'");
  ASSERT_TRUE(ours->dm->LinkRemoteStation(farPath));
  sale::TicketIssue issue(*ours->dm);
  const int seat = 19;
  const sale::SaleRequest r = farRequest(seat);
  ASSERT_GT(r.trip.trip, 0);

  deskdriver::EmulatorProcess theirRegister;
  QString error;
  ASSERT_TRUE(theirRegister.start(&error)) << error.toStdString();
  const QString work = testsupport::tempDir() + "/fardeskprocess";
  deskdriver::prepareWorkDir(work, farPath, kDesk);

  ours->dm->Fp.config.timeoutMs = 20000;
  ours->emulator->addFault({.path = "/freceipt", .delayMs = 10000});
  sale::SaleOutcome out;
  std::atomic<bool> ourSaleDone = false;
  std::thread ourSale([&] {
    out = issue.ConfirmSale(r);
    ourSaleDone = true;
  });
  bool pending = false;
  for (int i = 0; i < 500 && !pending; ++i) {
    pending =
        far.scalar("SELECT COUNT(*) FROM TICKET WHERE STATION = ? AND CHECK_INF = 0", {kHomeCode})
            .toInt() == 1;
    if (!pending) QThread::msleep(10);
  }
  QString theirSale;
  if (pending) {
    deskdriver::DeskProcess theirs;
    theirs.start({"--work", work, "--cashier", "101", "--trips", "105", "--to",
                  QString::number(kChernivtsi), "--seat", QString::number(seat), "--stdin"},
                 deskdriver::withCashierPassword(
                     deskdriver::deskEnvironment(server.deskCredentials, theirRegister.port()),
                     QStringLiteral("1111")));
    if (!theirs.waitFor("READY", 30000).isEmpty()) {
      theirs.send("sell");
      theirSale = theirs.waitFor("SALE", 30000);
    }
    // All of it happened while our receipt was still printing.
    EXPECT_FALSE(ourSaleDone);
    theirs.send("quit");
    theirs.finish(10000);
    EXPECT_FALSE(theirSale.isEmpty()) << theirs.lines().join('\n').toStdString();
  }
  ourSale.join();
  ASSERT_TRUE(pending) << shown();
  EXPECT_FALSE(theirSale.startsWith("SALE Sold")) << theirSale.toStdString();
  ASSERT_EQ(out.status, sale::SaleStatus::Sold) << shown();
  const auto there = far.first("SELECT * FROM TICKET WHERE TICKET = ?", {out.ticket});
  ASSERT_TRUE(there);
  EXPECT_EQ(there->toInt("CHECK_INF"), out.checkInf);
  EXPECT_TRUE(there->isNull("RECONCILE"));
  EXPECT_EQ(far.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = ? AND "
                       "CHECK_INF > 0",
                       {cw, seat})
                .toInt(),
            1);
  ours->dm->UnlinkRemoteStation();
}

TEST_F(RemoteSaleTest, AKilledRemoteSaleIsSettledAtTheNextHomeLogin) {
  struct Case {
    const char* name;
    bool printed;    // the register is one number further than the log line says
    bool reachable;  // the far station's location opens
  };
  for (const Case c : {Case{"not printed", false, true}, Case{"printed", true, true},
                       Case{"far station unreachable", false, false}}) {
    SCOPED_TRACE(c.name);
    ours = std::make_unique<StationDesk>(homePath, server, "killed");
    const int seat = c.printed ? 21 : c.reachable ? 22 : 23;
    // What the desk had written when it died: the far row, the copy at home, the log line.
    const int remoteKey =
        far.first("EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  {cw, seat, 250.0, 10.0, 10.0, 0, 0.0, 0, QString(), 0.0, 270.0, kChernivtsi, 0, 0,
                   QTime(13, 15), QTime(16, 14), db::nullInt(), 1})
            ->toInt("RTICKET");
    far.exec("UPDATE TICKET SET STATION = ? WHERE TICKET = ?", {kHomeCode, remoteKey});
    const int homeKey = home.scalar("SELECT GEN_ID(GEN_TICKET, 1) FROM RDB$DATABASE").toInt();
    home.exec(
        "INSERT INTO TICKET (TICKET, ITOGO, CASHIER, CHECKOUT, CHECK_INF, STATION, TICKET_ST, "
        "SEAT_R) VALUES (?, 270, ?, ?, 0, ?, ?, ?)",
        {homeKey, kCashier, kDesk, kFarCode, remoteKey, seat});
    ASSERT_TRUE(ours->dm->Fp.ConnectRegister());
    const fiscal::DocInfo before = ours->dm->Fp.FpDocInfo();
    ASSERT_TRUE(before.ok);
    const int n0 = before.lastNumber;
    ASSERT_TRUE(ours->dm->WriteMoneyLog(
        money::registrationLogLine(QStringLiteral(">Ведомость:%1>Место:%2").arg(cw).arg(seat), n0,
                                   1, homeKey),
        kDesk));
    // The receipt went out before the desk died (any document moves the number on).
    if (c.printed) {
      ASSERT_TRUE(ours->dm->Fp.FpZeroReceipt());
    }
    if (!c.reachable)
      home.exec("UPDATE STATION SET IP = ? WHERE KOD = '6810400'",
                {server.location("no-such-station.fdb")});

    ASSERT_NO_FATAL_FAILURE(ours->logIn());
    sale::AfterLogin(*ours->dm);

    const auto copy = home.first("SELECT * FROM TICKET WHERE TICKET = ?", {homeKey});
    const auto there = far.first("SELECT * FROM TICKET WHERE TICKET = ?", {remoteKey});
    if (!c.reachable) {
      ASSERT_TRUE(copy);
      EXPECT_EQ(copy->toString("RECONCILE"), "T");
      ASSERT_TRUE(there);
      EXPECT_EQ(there->toInt("CHECK_INF"), 0);
      // The reconciliation decides the copy only together with the far row: refused while
      // that station cannot be reached, both written once it can.
      const auto marked = money::TicketsToReconcile(home, kDesk);
      ASSERT_EQ(marked.size(), 1u);
      const money::ReconcileDecision found{true, n0 + 7, false};
      EXPECT_THROW(sale::RecordReconciliation(*ours->dm, marked[0], found), db::Error);
      EXPECT_EQ(home.first("SELECT * FROM TICKET WHERE TICKET = ?", {homeKey})->toInt("CHECK_INF"),
                0);
      home.exec("UPDATE STATION SET IP = ? WHERE KOD = '6810400'", {farPath});
      sale::RecordReconciliation(*ours->dm, marked[0], found);
      EXPECT_EQ(home.first("SELECT * FROM TICKET WHERE TICKET = ?", {homeKey})->toInt("CHECK_INF"),
                n0 + 7);
      EXPECT_EQ(far.first("SELECT * FROM TICKET WHERE TICKET = ?", {remoteKey})->toInt("CHECK_INF"),
                n0 + 7);
    } else if (c.printed) {
      ASSERT_TRUE(copy);
      ASSERT_TRUE(there);
      EXPECT_EQ(copy->toInt("CHECK_INF"), n0 + 1);
      EXPECT_EQ(there->toInt("CHECK_INF"), n0 + 1);
    } else {
      EXPECT_FALSE(copy);
      EXPECT_FALSE(there);
    }
    ours->login->closeSequence();
  }
}
