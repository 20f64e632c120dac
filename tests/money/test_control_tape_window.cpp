// The control tape window on a real embedded demo database and the driver service emulator:
// a shift of sales issued the way the sale window issues them, the register period chosen in
// the window and its tape checked against the database — first agreeing, then with a ticket
// removed from the database behind the tape's back, which the tape reports.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "base/money.h"
#include "desk/dmst.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "money/ui/fm_control_z.h"
#include "sale/fare.h"
#include "sale/ticket_issue.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/ui/ui_test_util.h"
#include "trips/instances.h"
#include "trips/seats.h"

namespace {

constexpr int kHome = 1;
constexpr int kChernivtsi = 8;

class ControlTapeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    seed.open(path, testsupport::testCredentials());
    model = std::make_shared<fiscal::RegisterModel>();
    model->setLastDocNumber(40);
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    ASSERT_NE(emulator->start(0), 0);
    static int n = 0;
    workDir = testsupport::tempDir() + "/tapedesk" + QString::number(n++);
    QDir().mkpath(workDir);
    write("station.ini", (path + "\r\n1\r\n").toUtf8());
    write("station.fp", "COM: 4\r\n");
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 3000;
    dm->CurCashier = 1;
    dm->CurCheckOut = 1;
    dm->CashierNomer = "101";
    dm->CashierName = QStringLiteral("Петренко Олена Іванівна");
    ASSERT_TRUE(dm->Fp.ConnectRegister());
    seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(1, 1)");
  }
  void TearDown() override {
    window.reset();
    dm.reset();
  }
  void write(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // One ticket sold to Чернівці on trip 101 the day after tomorrow, as the sale window
  // confirms it.
  int sell() {
    db::Database& d = dm->DbStation;
    const QDate date = QDate::currentDate().addDays(2);
    const auto row = d.first("SELECT * FROM RET_CRUISE_ST(?, ?, ?) WHERE RNOMER = '101'",
                             {kChernivtsi, date, 0});
    EXPECT_TRUE(row);
    if (!row) return 0;
    sale::SaleRequest r;
    r.trip = {row->toInt("RCRUISE"),   row->toInt("RSEAT"),        row->toInt("RIN_SEAT"),
              row->toInt("ROUT_SEAT"), row->toDouble("RDISTANCE"), row->toInt("RFREEDOP_SEAT")};
    r.cruiseWork =
        trips::FindOrCreateCruise_Work(d, r.trip.trip, date, trips::TripSettings::read(d));
    r.tripNomer = "101";
    r.routeName = row->toString("RNROUTE");
    r.date = date;
    r.today = QDate::currentDate();
    r.departure = kHome;
    r.destination = kChernivtsi;
    r.destinationText = dm->GetStationName(kChernivtsi);
    r.timeDept = row->toTime("RTIME_DEPT");
    r.timeArr = row->toTime("RTIME_ARR");
    r.fareInput = {r.trip.trip,           kHome,     date,      r.today, row->toDouble("RPRICE"),
                   row->toString("RVID"), QString(), sale::Full};
    trips::SeatState state;
    r.seatText = QString::number(
        trips::SuggestSeat(d, state, {r.cruiseWork, kHome, kChernivtsi, r.trip, date, r.today},
                           trips::SeatSettings::read(d)));
    r.seatState = &state;
    const auto total = sale::FareTotal(d, r.fareInput, sale::FareSettings::read(d));
    r.amountText = base::moneyText(total.value_or(0));
    const auto out = issue->ConfirmSale(r);
    EXPECT_EQ(out.status, sale::SaleStatus::Sold) << msgs.shown.join('|').toStdString();
    return out.ticket;
  }
  void openAndChooseThePeriod() {
    window = std::make_unique<money::TFmControlZ>(*dm);
    uitest::showActive(window.get());
    ASSERT_FALSE(window->periods().empty());
    window->form().focus(window->DBGZ);
    uitest::press(Qt::Key_Return);
  }
  QStringList errors() const {
    QStringList out;
    for (int i = 0; i < window->LbErrors->count(); ++i) out << window->LbErrors->item(i)->text();
    return out;
  }

  testsupport::ScriptedMessages msgs;
  QString path, workDir;
  db::Database seed{"tape-seed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<sale::TicketIssue> issue;
  std::unique_ptr<money::TFmControlZ> window;
};

}  // namespace

TEST_F(ControlTapeWindowTest, ShiftOfSalesAgreesAndARemovedTicketIsReported) {
  issue = std::make_unique<sale::TicketIssue>(*dm);
  std::vector<int> sold;
  for (int i = 0; i < 3; ++i) sold.push_back(sell());
  ASSERT_EQ(sold.size(), 3u);

  openAndChooseThePeriod();
  const money::ControlTape& tape = window->tape();
  ASSERT_EQ(tape.rows.size(), 3u) << msgs.shown.join('|').toStdString();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tape.rows[i].line.code, 1);
    EXPECT_EQ(tape.rows[i].line.key, sold[i]);
    EXPECT_EQ(tape.rows[i].line.lastCheckNo, 40 + int(i));
    EXPECT_TRUE(tape.rows[i].found) << i;
  }
  EXPECT_EQ(tape.rows[0].current, 41);
  EXPECT_EQ(tape.rows[2].checkInBase, 43);
  EXPECT_EQ(window->DBGTape->model()->index(1, 0).data().toString(),
            QStringLiteral("1/Продажа билета"));
  EXPECT_TRUE(errors().isEmpty());
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Готово ")));
  window->btMissing->click();
  EXPECT_TRUE(errors().isEmpty());

  // The middle ticket removed from the database behind the tape's back.
  seed.exec("DELETE FROM TICKET WHERE TICKET = ?", {sold[1]});
  window->form().focus(window->DBGZ);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(window->tape().rows.size(), 3u);
  EXPECT_EQ(window->tape().missingInBase(), std::vector<int>{1});
  ASSERT_EQ(errors().size(), 1);
  EXPECT_TRUE(errors()[0].contains(QStringLiteral("Продажа билета"))) << errors()[0].toStdString();
  EXPECT_TRUE(errors()[0].contains(QStringLiteral("чек 42")));
  EXPECT_EQ(window->DBGTape->model()->index(1, 5).data().toString(), QStringLiteral("НЕТ В БАЗЕ"));
  // "Стать на указанный билет" moves the tape to that line.
  window->btGoto->click();
  EXPECT_EQ(ui::currentRow(window->DBGTape), 1);
}

TEST_F(ControlTapeWindowTest, OneDayOfADeskAndAChosenPeriod) {
  window = std::make_unique<money::TFmControlZ>(*dm);
  uitest::showActive(window.get());
  // Without a desk, and for a day without a log.
  window->btFind->click();
  EXPECT_TRUE(msgs.contains(QStringLiteral("Отсутствует информация о кассе")));
  window->EdTCheckOut->setText("1");
  window->btFind->click();
  EXPECT_TRUE(msgs.contains(QStringLiteral("Отсутствует информация ")));

  // As the chooser of a period for a date: Enter returns it, Esc returns nothing.
  money::TFmControlZ chooser(*dm, money::TFmControlZ::Mode::Choose, QDate::currentDate());
  uitest::showActive(&chooser);
  ASSERT_EQ(chooser.periods().size(), 1u);
  EXPECT_EQ(uitest::focused(), chooser.DBGZ);
  uitest::press(Qt::Key_Return);
  ASSERT_TRUE(chooser.chosen());
  EXPECT_EQ(chooser.chosen()->desk, 1);
  EXPECT_EQ(chooser.chosen()->cashier, 1);

  // A double click on the row chooses it as well.
  money::TFmControlZ clicked(*dm, money::TFmControlZ::Mode::Choose, QDate::currentDate());
  uitest::showActive(&clicked);
  ASSERT_EQ(clicked.periods().size(), 1u);
  const QModelIndex first = clicked.DBGZ->model()->index(0, 0);
  const QPoint at = clicked.DBGZ->visualRect(first).center();
  QTest::mouseClick(clicked.DBGZ->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(clicked.DBGZ->viewport(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(clicked.chosen());
  EXPECT_EQ(clicked.chosen()->desk, 1);
}

// "Отчет": Enter on the period lists its operations with their totals; the register issued
// a receipt the database never recorded (43), so the gap check reports the next one (44).
// F6 stamps the period's print date, F7 clears it.
TEST_F(ControlTapeWindowTest, ReportTabListsThePeriodWithTotalsAndTheReceiptGap) {
  issue = std::make_unique<sale::TicketIssue>(*dm);
  std::vector<int> sold;
  sold.push_back(sell());
  sold.push_back(sell());
  model->setLastDocNumber(43);  // a receipt the database does not know about
  sold.push_back(sell());
  const base::Kopecks price = base::moneyKopecks(
      seed.scalar("SELECT ITOGO FROM TICKET WHERE TICKET = ?", {sold[0]}).toDouble());
  ASSERT_GT(price, 0);

  openAndChooseThePeriod();
  const auto& report = window->report();
  ASSERT_EQ(report.size(), 3u) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(report[0].check, 41);
  EXPECT_EQ(report[1].check, 42);
  EXPECT_EQ(report[2].check, 44);
  EXPECT_TRUE(window->LbItog->text().startsWith(QStringLiteral("Выторг ")))
      << window->LbItog->text().toStdString();
  EXPECT_TRUE(window->LbItog->text().contains(QStringLiteral(" Продано билетов 3 ")));
  const money::ZReportTotals totals = money::ZReportSums(report);
  EXPECT_EQ(totals.tickets, 3);
  EXPECT_EQ(totals.revenue, 3 * price);
  EXPECT_EQ(window->DBGControlZ->model()->index(0, 2).data().toString(), base::kopecksText(price));

  // "Проверка" shows the check panel; "Проверить" reports the receipt after the gap.
  window->ChCheck->setChecked(true);
  EXPECT_TRUE(window->PnCheck->isVisible());
  window->btCheck->click();
  EXPECT_EQ(window->gaps(), QStringList{QStringLiteral("44")});
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Готово ")));

  // Find a receipt by number: a known one becomes current, an unknown one goes to the first.
  window->form().focus(window->EdCheckInf);
  uitest::type("42");
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(ui::currentRow(window->DBGControlZ), 1);
  window->EdCheckInf->clear();
  window->form().focus(window->EdCheckInf);
  uitest::type("43");
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(ui::currentRow(window->DBGControlZ), 0);
  EXPECT_TRUE(msgs.contains(QStringLiteral("Отсутствует информация ")));

  // "Терминал": nothing was paid by card.
  window->cbView->setCurrentIndex(2);
  EXPECT_TRUE(window->report().empty());

  // F6 / F7 on the period.
  const int period = window->periods().front().period;
  window->form().focus(window->DBGZ);
  uitest::press(Qt::Key_F6);
  EXPECT_FALSE(seed.scalar("SELECT CLOSE_DAT FROM Z_OTCH WHERE Z_OTCH = ?", {period}).isNull());
  EXPECT_TRUE(window->periods().front().closed.isValid());
  uitest::press(Qt::Key_F7);
  EXPECT_TRUE(seed.scalar("SELECT CLOSE_DAT FROM Z_OTCH WHERE Z_OTCH = ?", {period}).isNull());
  EXPECT_FALSE(window->periods().front().closed.isValid());
}

// "Деньги": the tickets of the day with the register's and the workstation's cash, the
// disagreeing one highlighted; another desk's filter finds nothing.
TEST_F(ControlTapeWindowTest, MoneyTabListsTicketsAndHighlightsDisagreeingCash) {
  issue = std::make_unique<sale::TicketIssue>(*dm);
  const int first = sell();
  const int second = sell();
  seed.exec("UPDATE TICKET SET M_COMP = M_CASHBOX + 1 WHERE TICKET = ?", {second});

  window = std::make_unique<money::TFmControlZ>(*dm);
  uitest::showActive(window.get());
  window->PcMain->setCurrentIndex(1);
  window->form().focus(window->EdCheckOutM);
  uitest::type("1");
  uitest::press(Qt::Key_Return);
  const auto& tickets = window->tickets();
  ASSERT_EQ(tickets.size(), 2u) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(tickets[0].ticket, first);
  EXPECT_EQ(tickets[0].check, 41);
  EXPECT_FALSE(tickets[0].differs());
  EXPECT_EQ(tickets[1].ticket, second);
  EXPECT_EQ(tickets[1].computed - tickets[1].cashbox, 100);
  QAbstractItemModel* m = window->DBGMoney->model();
  EXPECT_FALSE(m->index(0, 3).data(Qt::BackgroundRole).isValid());
  EXPECT_TRUE(m->index(1, 3).data(Qt::BackgroundRole).isValid());

  window->EdCheckOutM->setText("2");
  window->btFindM->click();
  EXPECT_TRUE(window->tickets().empty());
  // A range that ends before today holds none of them.
  window->EdCheckOutM->clear();
  window->DtM->setDate(QDate::currentDate().addDays(-3));
  window->DtM1->setDate(QDate::currentDate().addDays(-1));
  window->btFindM->click();
  EXPECT_TRUE(window->tickets().empty());
}
