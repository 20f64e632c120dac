// Returns that reach another station's database, on the test Firebird server: a return made
// while linked to another station (the record there, its copy at home), and a ticket sold at
// another station returned here (its copy there updated through the selling-station
// connection). The return window driven with key events, the driver service emulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "desk/dmst.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "returns/ui/fm_ret_ticket.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "trips/instances.h"

namespace {

constexpr int kHomeCode = 6810100;
constexpr int kFarCode = 6810400;
const QDate kToday = QDate::currentDate();

class RemoteReturnTest : public ::testing::Test {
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
    home.exec("EXECUTE PROCEDURE INS_Z_OTCH(1, 1)");

    model = std::make_shared<fiscal::RegisterModel>();
    model->setLastDocNumber(50);
    model->setCashKopecks(100000);
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    ASSERT_NE(emulator->start(0), 0);
    static int n = 0;
    workDir = testsupport::tempDir() + "/remotereturn" + QString::number(n++);
    QDir().mkpath(workDir);
    write("station.ini", (homePath + "\r\n1\r\n").toUtf8());
    write("station.fp", "COM: 4\r\n");
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = server.deskCredentials;
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 5000;
    ASSERT_TRUE(dm->Fp.ConnectRegister());
    dm->CurCashier = 1;
    dm->CurCheckOut = 1;
    ASSERT_EQ(dm->ReportCode, kHomeCode);
  }
  void TearDown() override {
    w.reset();
    dm.reset();
  }
  void write(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
  }
  // A ticket of trip 101 today at 23:00, receipt 41 of desk `desk`, sold a minute ago, in db,
  // with the selling station's code.
  int sell(db::Database& db, int desk, int station) {
    const int trip = db.scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = '101'").toInt();
    const int cw = trips::FindOrCreateCruise_Work(db, trip, kToday, trips::TripSettings::read(db));
    const int key = static_cast<int>(db.generator(QStringLiteral("TICKET")));
    db.exec(
        "INSERT INTO TICKET (TICKET, CRUISE_WORK, DAT, SEAT, PRICE, ST_TAKE, KOMISSION, PRICE_BAG, "
        "BAGGAGE, NDS, NDS_BAG, ITOGO, FROM_ST, TO_ST, CASHIER, CHECKOUT, CHECK_INF, TIME_DEPT, "
        "STATION) VALUES (?,?,?,5,100,5,3,0,0,0,0,108,1,8,0,?,41,'23:00',?)",
        {key, cw, now.addSecs(-60), desk, station});
    return key;
  }
  void open(int remote, const desk::RemoteStation& chosen) {
    msgs.shown.clear();
    w = std::make_unique<returns::TFmRetTicket>(*dm, remote);
    w->clock = [this] { return now; };
    w->chooseRemoteStation = [chosen] { return chosen; };
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  void press(int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }
  // Typed character by character, Cyrillic letters too.
  void type(const QString& text) {
    for (QChar c : text)
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                          Qt::NoModifier);
  }
  // Receipt 41 of desk 1, today, trip 101, F2 for the selling station, Enter.
  void typeTicket() {
    type("41");
    press(Qt::Key_Return);
    type("1");
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    type("101");
    press(Qt::Key_Return);
    press(Qt::Key_F2);
    press(Qt::Key_Return);
  }
  std::string shown() const { return msgs.shown.join('|').toStdString(); }
  int returns() const {
    int n = 0;
    for (const auto& d : model->journal())
      if (d.kind == fiscal::DocKind::Return) ++n;
    return n;
  }

  const QDateTime now = QDateTime(kToday, QTime(20, 0));
  testsupport::ScriptedMessages msgs;
  testsupport::TestServer server;
  QString homePath, farPath;
  db::Database home{"remote-return-home"}, far{"remote-return-far"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  QString workDir;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<returns::TFmRetTicket> w;
};

}  // namespace

TEST_F(RemoteReturnTest, LinkedReturnIsRecordedThereWithItsCopyAtHome) {
  // Sold by our desk while linked: the far station's ticket names us as its selling station,
  // our copy names the far station's key (and a far copy of another station with the same key
  // must stay untouched).
  const int ticket = sell(far, 1, kHomeCode);
  home.exec(
      "INSERT INTO TICKET (TICKET, TICKET_ST, STATION, ITOGO, CHECK_INF, CASHIER, CHECKOUT) "
      "VALUES (GEN_ID(GEN_TICKET, 1), ?, ?, 108, 41, 1, 1)",
      {ticket, kFarCode});
  home.exec(
      "INSERT INTO TICKET (TICKET, TICKET_ST, STATION, ITOGO, CHECK_INF, CASHIER, CHECKOUT) "
      "VALUES (GEN_ID(GEN_TICKET, 1), ?, 5110100, 55, 7, 1, 1)",
      {ticket});
  // Its baggage extra, sold the same way, with its copy at home (and a decoy of another
  // station with the same key).
  const int extra =
      far.first("EXECUTE PROCEDURE INS_TICKET_DOP (?, 1, 15, 1, 42, 1, 0, 0)", {ticket})
          ->toInt("RTICKET_DOP");
  far.exec("UPDATE TICKET_DOP SET STATION = ? WHERE TICKET_DOP = ?", {kHomeCode, extra});
  for (int station : {kFarCode, 5110100})
    home.exec(
        "INSERT INTO TICKET_DOP (TICKET_DOP, TICKET_DOP_ST, STATION, SUMMA, CHECK_INF) "
        "VALUES (GEN_ID(GEN_TICKET_DOP, 1), ?, ?, 15, 42)",
        {extra, station});
  ASSERT_TRUE(dm->LinkRemoteStation(farPath));
  open(kFarCode, {});
  // Without a station chosen the ticket counts as sold at home: Enter after F8 and a basis.
  type("41");
  press(Qt::Key_Return);
  type("1");
  press(Qt::Key_Return);
  press(Qt::Key_Return);
  type("101");
  press(Qt::Key_F8);
  type(QStringLiteral("Срыв рейса"));
  press(Qt::Key_Return);
  // The extras grid: F4 marks the baggage ticket handed in and decides.
  ASSERT_EQ(QApplication::focusWidget()->objectName(), "DBGDopBg") << shown();
  press(Qt::Key_F4);
  ASSERT_EQ(returns(), 2) << shown();

  const auto there = far.first("SELECT * FROM RET_TICKET WHERE TICKET = ?", {ticket});
  ASSERT_TRUE(there);
  EXPECT_EQ(there->toInt("CASHIER"), 0);
  EXPECT_EQ(there->toInt("CHECKOUT"), 0);
  EXPECT_EQ(there->toInt("STATION"), kHomeCode);
  EXPECT_EQ(there->toInt("CHECK_INF"), 51);
  EXPECT_EQ(there->toString("INF").trimmed(), QStringLiteral("Срыв рейса"));
  EXPECT_EQ(far.scalar("SELECT STATION_RET FROM TICKET WHERE TICKET = ?", {ticket}).toInt(),
            kHomeCode);
  const auto copy =
      home.first("SELECT * FROM RET_TICKET WHERE RET_TICKET_ST = ?", {there->toInt("RET_TICKET")});
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->toInt("STATION"), kFarCode);
  EXPECT_EQ(copy->toInt("CASHIER"), 1);
  EXPECT_EQ(copy->toInt("CHECK_INF"), 51);
  EXPECT_DOUBLE_EQ(copy->toDouble("ITOGO"), 108.0);
  EXPECT_EQ(home.scalar("SELECT RET_TICKET FROM TICKET WHERE TICKET_ST = ? AND STATION = ?",
                        {ticket, kFarCode})
                .toInt(),
            copy->toInt("RET_TICKET"));
  EXPECT_TRUE(home.scalar("SELECT RET_TICKET FROM TICKET WHERE TICKET_ST = ? AND STATION = 5110100",
                          {ticket})
                  .isNull());

  // The extra: recorded there, its return copied home and its home copy marked.
  const int extraCheck =
      far.scalar("SELECT CHECK_INF FROM RET_TICKET WHERE TICKET_DOP = ?", {extra}).toInt();
  EXPECT_EQ(extraCheck, 52);
  EXPECT_EQ(
      home.scalar("SELECT CHECK_INF FROM RET_TICKET WHERE TICKET_DOP_ST = ?", {extra}).toInt(), 52);
  EXPECT_EQ(home.scalar("SELECT CHECK_INF_RET FROM TICKET_DOP WHERE TICKET_DOP_ST = ? AND "
                        "STATION = ?",
                        {extra, kFarCode})
                .toInt(),
            52);
  EXPECT_TRUE(home.scalar("SELECT CHECK_INF_RET FROM TICKET_DOP WHERE TICKET_DOP_ST = ? AND "
                          "STATION = 5110100",
                          {extra})
                  .isNull());

  // Closing the window ends the link.
  w->close();
  EXPECT_FALSE(dm->LinkedToRemote());
  EXPECT_EQ(dm->DbStation.location(), homePath);
}

TEST_F(RemoteReturnTest, TicketSoldAtAnotherStationUpdatesItsCopyThere) {
  // Sold here by the far station's desk while it was linked to us.
  const int ticket = sell(home, 1, kFarCode);
  far.exec(
      "INSERT INTO TICKET (TICKET, TICKET_ST, STATION, ITOGO) VALUES (GEN_ID(GEN_TICKET, 1), ?, ?, "
      "108)",
      {ticket, kHomeCode});
  far.exec(
      "INSERT INTO TICKET (TICKET, TICKET_ST, STATION, ITOGO) VALUES (GEN_ID(GEN_TICKET, 1), ?, "
      "5110100, 55)",
      {ticket});
  open(0, {kFarCode, QStringLiteral("Кам'янець-Подільський"), farPath});
  typeTicket();
  ASSERT_EQ(returns(), 1) << shown();
  const int ret =
      home.scalar("SELECT RET_TICKET FROM RET_TICKET WHERE TICKET = ?", {ticket}).toInt();
  const auto mine =
      far.first("SELECT * FROM TICKET WHERE TICKET_ST = ? AND STATION = ?", {ticket, kHomeCode});
  EXPECT_EQ(mine->toInt("RET_TICKET"), ret);
  EXPECT_EQ(mine->toInt("STATION_RET"), kHomeCode);
  EXPECT_EQ(mine->toInt("CHECK_INF_RET"), 51);
  EXPECT_TRUE(
      far.first("SELECT RET_TICKET FROM TICKET WHERE TICKET_ST = ? AND STATION = 5110100", {ticket})
          ->isNull("RET_TICKET"));
  w->close();
  EXPECT_FALSE(dm->DBRemote.isOpen());
}
