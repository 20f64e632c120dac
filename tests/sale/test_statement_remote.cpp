// The statements window linked to another station: two demo station databases on the test
// Firebird server, each with its own network code and each directory naming where the other
// lives. A ticket entered by hand while linked is the other station's row, and this station
// keeps its copy with the cashier and the desk, as a sale made while linked leaves it; a seat
// the other station has sold leaves neither.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>
#include <optional>

#include "base/money.h"
#include "desk/dmst.h"
#include "sale/ui/fm_add_ticket.h"
#include "sale/ui/fm_sel_ticket.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tests/ui/ui_test_util.h"
#include "trips/instances.h"

namespace {

// Network codes (STATION.KOD as numbers) of the demo's Хмельницький and Кам'янець-Подільський.
constexpr int kHomeCode = 6810100;
constexpr int kFarCode = 6810400;
constexpr int kAdmin = 3;  // the demo's administrator (ADM and BUH)
constexpr int kDesk = 1;
constexpr int kChernivtsi = 8;
constexpr int kChosenPeriod = 5150;

class StatementRemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    homePath = testsupport::serverDatabase(db::DbKind::Station, true);
    farPath = testsupport::serverDatabase(db::DbKind::Station, true);
    home.open(homePath, server.credentials);
    far.open(farPath, server.credentials);
    for (auto* db : {&home, &far}) {
      db->exec("UPDATE STATION SET IP = ? WHERE KOD = '6810100'", {homePath});
      db->exec("UPDATE STATION SET IP = ? WHERE KOD = '6810400'", {farPath});
    }
    home.exec("UPDATE SETTING SET KOD_REPORT = ?", {kHomeCode});
    far.exec("UPDATE SETTING SET KOD_REPORT = ?", {kFarCode});
    const int trip = far.scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = '105'").toInt();
    cw = trips::FindOrCreateCruise_Work(far, trip, QDate::currentDate().addDays(3),
                                        trips::TripSettings::read(far));
    ASSERT_GT(cw, 0);

    const QString dir = testsupport::tempDir() + "/statement-remote";
    QDir().mkpath(dir);
    QFile f(dir + "/station.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((homePath + "\r\n" + QString::number(kDesk) + "\r\n").toUtf8());
    f.close();
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = server.deskCredentials;
    ASSERT_EQ(dm->DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
    dm->CurCashier = kAdmin;
    dm->CurCheckOut = kDesk;
  }
  void TearDown() override {
    if (window) window->reject();  // ends the link
    window.reset();
    dm.reset();
  }

  // A seat of the far instance no live ticket has.
  int freeSeat() {
    for (int seat = 1; seat <= 40; ++seat)
      if (!far.first("SELECT 1 FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = ? AND "
                     "(RET_TICKET IS NULL OR RET_TICKET = 0)",
                     {cw, seat}))
        return seat;
    return 0;
  }
  // F3 in the list, the dialog filled and saved with F5.
  void enterTicket(int seat, int check) {
    window->form().focus(window->DBGTicket);
    uitest::whenModal([seat, check](QWidget* w) {
      auto* d = qobject_cast<sale::TfmAdd_Ticket*>(w);
      ASSERT_NE(d, nullptr);
      d->EdCheck->setText(QString::number(check));
      d->EdSeat->setText(QString::number(seat));
      d->EdStation->setText(QString::number(kChernivtsi));
      d->EdPrice->setText(QStringLiteral("150.25"));
      d->EdSt_Take->setText(QStringLiteral("15.00"));
      // The other station's row names this one as its seller: no station to give.
      EXPECT_FALSE(d->EdRemote_St->isEnabled());
      // The register period picked for the receipt date ("Указанный Z-отчет").
      d->chooseZPeriod = [](const QDate&) { return std::optional<int>(kChosenPeriod); };
      d->form().focus(d->CbZ);
      QTest::keyClick(d->CbZ, Qt::Key_Down);
      QTest::keyClick(d->EdPrice, Qt::Key_F5);
      if (d->isVisible()) d->reject();  // refused: the dialog stays open
    });
    uitest::press(Qt::Key_F3);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  testsupport::ScriptedMessages msgs;
  testsupport::TestServer server;
  QString homePath, farPath;
  db::Database home{"stmt-home-seed"}, far{"stmt-far-seed"};
  int cw = 0;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<sale::TFmSelTicket> window;
};

}  // namespace

TEST_F(StatementRemoteTest, ManualTicketWhileLinkedHasItsHomeCopy) {
  window = std::make_unique<sale::TFmSelTicket>(*dm, 0);
  window->chooseRemoteStation = [this] {
    return desk::RemoteStation{kFarCode, QStringLiteral("Кам'янець-Подільський"), farPath};
  };
  uitest::showActive(window.get());
  msgs.answer(true);  // "Подключиться к удаленной станции "
  window->BtRemote->click();
  ASSERT_TRUE(window->LStation->text().startsWith(QStringLiteral("Удаленная(")))
      << msgs.shown.join('|').toStdString();
  ASSERT_TRUE(dm->LinkedToRemote());

  window->form().focus(window->EdFCruise_Work);
  uitest::type(QString::number(cw));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(window->cruiseWork(), cw) << msgs.shown.join('|').toStdString();

  const int seat = freeSeat();
  ASSERT_GT(seat, 0);
  struct Case {
    int check;
    bool saved;
  };
  // The second entry asks for the seat the first took.
  for (const Case c : {Case{7001, true}, Case{7002, false}}) {
    SCOPED_TRACE(c.check);
    msgs.shown.clear();
    enterTicket(seat, c.check);
    const auto remote = far.first(
        "SELECT TICKET, STATION, CASHIER, CHECKOUT, INF_TICKET, ITOGO, TO_ST FROM TICKET "
        "WHERE CRUISE_WORK = ? AND CHECK_INF = ?",
        {cw, c.check});
    const auto copy = home.first(
        "SELECT TICKET, TICKET_ST, CRUISE_WORK, CASHIER, CHECKOUT, CHECK_INF, INF_TICKET, ITOGO, "
        "TO_ST_KOD, SEAT_R, NOMER_CRUISE, Z_OTCH FROM TICKET WHERE STATION = ? AND CHECK_INF = ?",
        {kFarCode, c.check});
    if (!c.saved) {
      EXPECT_TRUE(msgs.contains(QStringLiteral("Дублирование места ")))
          << msgs.shown.join('|').toStdString();
      EXPECT_FALSE(remote);
      EXPECT_FALSE(copy);
      continue;
    }
    ASSERT_TRUE(remote) << msgs.shown.join('|').toStdString();
    // The far station's row: sold through our station, no desk or cashier of its own.
    EXPECT_EQ(remote->toInt("STATION"), kHomeCode);
    EXPECT_EQ(remote->toInt("CASHIER"), 0);
    EXPECT_EQ(remote->toInt("CHECKOUT"), 0);
    EXPECT_EQ(remote->toInt("INF_TICKET"), 1);
    EXPECT_EQ(base::moneyKopecks(remote->toDouble("ITOGO")), 16525);
    EXPECT_EQ(remote->toInt("TO_ST"), kChernivtsi);
    // Its copy at home: our cashier and desk, the receipt and the money.
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->toInt("TICKET_ST"), remote->toInt("TICKET"));
    EXPECT_TRUE(copy->isNull("CRUISE_WORK"));
    EXPECT_EQ(copy->toInt("CASHIER"), kAdmin);
    EXPECT_EQ(copy->toInt("CHECKOUT"), kDesk);
    EXPECT_EQ(copy->toInt("INF_TICKET"), 1);
    EXPECT_EQ(base::moneyKopecks(copy->toDouble("ITOGO")), 16525);
    EXPECT_EQ(copy->toInt("SEAT_R"), seat);
    EXPECT_EQ(copy->toInt("Z_OTCH"), kChosenPeriod);
    EXPECT_EQ(copy->toString("NOMER_CRUISE").trimmed(), QStringLiteral("105"));
    EXPECT_EQ(copy->toString("TO_ST_KOD"),
              far.scalar("SELECT KOD FROM STATION WHERE STATION = ?", {kChernivtsi}).toString());
    EXPECT_EQ(home.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE TICKET = ? AND CASHIER = ? AND "
                          "INF LIKE 'Билет в ручном режиме%'",
                          {copy->toInt("TICKET"), kAdmin})
                  .toInt(),
              1);
    // The statement lists it.
    bool listed = false;
    for (const sale::StatementTicket& t : window->tickets())
      listed = listed || t.ticket == remote->toInt("TICKET");
    EXPECT_TRUE(listed);
  }
}

namespace {

// The window linked to the far station, showing the far instance.
void linkAndShow(sale::TFmSelTicket& w, testsupport::ScriptedMessages& msgs, const QString& far,
                 int cw) {
  w.chooseRemoteStation = [far] {
    return desk::RemoteStation{kFarCode, QStringLiteral("Кам'янець-Подільський"), far};
  };
  uitest::showActive(&w);
  msgs.answer(true);  // "Подключиться к удаленной станции "
  w.BtRemote->click();
  w.form().focus(w.EdFCruise_Work);
  uitest::type(QString::number(cw));
  uitest::press(Qt::Key_Return);
}

}  // namespace

// While linked, a manual ticket needs no desk, cashier or receipt (here they are refused): the
// far row has no receipt number, and the copy at home is the logged-in cashier's at this desk.
TEST_F(StatementRemoteTest, ManualTicketWhileLinkedWithoutDeskCashierOrReceipt) {
  window = std::make_unique<sale::TFmSelTicket>(*dm, 0);
  linkAndShow(*window, msgs, farPath, cw);
  ASSERT_EQ(window->cruiseWork(), cw) << msgs.shown.join('|').toStdString();
  const int seat = freeSeat();
  ASSERT_GT(seat, 0);
  window->form().focus(window->DBGTicket);
  uitest::whenModal([seat](QWidget* w) {
    auto* d = qobject_cast<sale::TfmAdd_Ticket*>(w);
    ASSERT_NE(d, nullptr);
    d->EdCheckOut->clear();
    d->EdCashier->clear();
    d->EdCheck->clear();
    d->EdSeat->setText(QString::number(seat));
    d->EdStation->setText(QString::number(kChernivtsi));
    d->EdPrice->setText(QStringLiteral("40.00"));
    d->form().focus(d->EdPrice);
    QTest::keyClick(d->EdPrice, Qt::Key_F5);
    if (d->isVisible()) d->reject();
  });
  uitest::press(Qt::Key_F3);
  const auto remote = far.first(
      "SELECT TICKET, CHECK_INF, STATION FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = ? AND "
      "INF_TICKET = 1",
      {cw, seat});
  ASSERT_TRUE(remote) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(remote->toInt("CHECK_INF"), 0);  // the seat procedure keeps "none" as 0
  EXPECT_EQ(remote->toInt("STATION"), kHomeCode);
  const auto copy =
      home.first("SELECT CASHIER, CHECKOUT FROM TICKET WHERE STATION = ? AND TICKET_ST = ?",
                 {kFarCode, remote->toInt("TICKET")});
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->toInt("CASHIER"), kAdmin);
  EXPECT_EQ(copy->toInt("CHECKOUT"), kDesk);
}

// F2 while linked deletes this station's copy first, committed; when that fails, the message
// names the other station and both rows stay.
TEST_F(StatementRemoteTest, DeletionWhileLinkedRemovesTheHomeCopyFirst) {
  const int seat = freeSeat();
  ASSERT_GT(seat, 0);
  auto unfinished = [&](int s) {
    const int t = far.scalar("SELECT GEN_ID(GEN_TICKET, 1) FROM RDB$DATABASE").toInt();
    far.exec(
        "INSERT INTO TICKET (TICKET, CRUISE_WORK, SEAT, CHECK_INF, STATION) VALUES "
        "(?, ?, ?, 0, ?)",
        {t, cw, s, kHomeCode});
    home.exec(
        "INSERT INTO TICKET (TICKET, STATION, TICKET_ST, CHECK_INF) VALUES "
        "(GEN_ID(GEN_TICKET, 1), ?, ?, 0)",
        {kFarCode, t});
    return t;
  };
  const int failing = unfinished(seat);
  const int deleted = unfinished(seat + 1);
  // The home database refuses to delete the copy of the first one.
  home.exec(QStringLiteral("CREATE TRIGGER TEST_NO_DELETE FOR TICKET BEFORE DELETE AS "
                           "DECLARE X INTEGER; BEGIN IF (OLD.TICKET_ST = %1) THEN X = 1 / 0; END")
                .arg(failing));
  auto copies = [&](int t) {
    return home
        .scalar("SELECT COUNT(*) FROM TICKET WHERE STATION = ? AND TICKET_ST = ?", {kFarCode, t})
        .toInt();
  };
  auto remoteRows = [&](int t) {
    return far.scalar("SELECT COUNT(*) FROM TICKET WHERE TICKET = ?", {t}).toInt();
  };

  window = std::make_unique<sale::TFmSelTicket>(*dm, 0);
  linkAndShow(*window, msgs, farPath, cw);
  ASSERT_EQ(window->cruiseWork(), cw) << msgs.shown.join('|').toStdString();
  auto pressF2On = [&](int t) {
    window->form().focus(window->DBGTicket);
    const auto& rows = window->tickets();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].ticket == t) window->DBGTicket->selectRow(int(i));
    msgs.answer(true);  // " Информация о билете будет удалена "
    uitest::press(Qt::Key_F2);
  };
  pressF2On(failing);
  EXPECT_TRUE(msgs.contains(QStringLiteral("Ошибка удаления с удаленной автостанции ")))
      << msgs.shown.join('|').toStdString();
  EXPECT_EQ(copies(failing), 1);
  EXPECT_EQ(remoteRows(failing), 1);

  pressF2On(deleted);
  EXPECT_EQ(copies(deleted), 0) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(remoteRows(deleted), 0);
  EXPECT_EQ(copies(failing), 1);
}
