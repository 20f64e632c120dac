// Ticket issue against a real embedded demo database and the register emulators: the sale
// with its receipt, the undoing of an unconfirmed one, receipts of unknown outcome, card
// payment, passenger data, annulment, the automation driver, and two desks on one seat.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "base/money.h"
#include "desk/dmst.h"
#include "fiscal/emulator/automation_emulator.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "money/registration.h"
#include "money/zperiod.h"
#include "sale/ticket_issue.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "trips/instances.h"
#include "trips/seats.h"

using sale::SaleStatus;

namespace {

constexpr int kHome = 1;        // Хмельницький
constexpr int kKamianets = 2;   // Кам'янець-Подільський, third stop of trip 101
constexpr int kChernivtsi = 8;  // last stop of trip 101
constexpr int kStop2 = 12;      // second stop of trip 101
constexpr int kLviv = 7;

QList<fiscal::Document> documents(const fiscal::RegisterModel& m, fiscal::DocKind kind) {
  QList<fiscal::Document> out;
  for (const auto& d : m.journal())
    if (d.kind == kind) out << d;
  return out;
}

// A desk of the demo station: cashier 101 at desk 1 with an open register period, the
// register behind the driver service emulator (or the automation emulator).
class TicketIssueTest : public ::testing::Test {
 protected:
  void SetUp() override { open(true); }

  void open(bool service) {
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    seed.open(path, testsupport::testCredentials());
    model = std::make_shared<fiscal::RegisterModel>();
    static int n = 0;
    workDir = testsupport::tempDir() + "/issuedesk" + QString::number(n++);
    QDir().mkpath(workDir);
    writeFile("station.ini", (path + "\r\n1\r\n").toUtf8());
    if (service) {
      emulator = std::make_unique<fiscal::ServiceEmulator>(model);
      ASSERT_NE(emulator->start(0), 0);
      writeFile("station.fp", "COM: 4\r\n");
    }
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    if (service) {
      dm->Fp.config.servicePort = emulator->port();
      dm->Fp.config.timeoutMs = 3000;
    } else {
      dm->Fp.automationFactory = fiscal::emulatorFactory(model);
      dm->Fp.driver.DriverName = "M301Manager";
    }
    dm->CurCashier = 1;
    dm->CurCheckOut = 1;
    dm->CashierNomer = "101";
    dm->CashierName = QStringLiteral("Петренко Олена Іванівна");
    dm->CheckOutName = QStringLiteral("Каса 1");
    ASSERT_TRUE(dm->Fp.ConnectRegister());
    ASSERT_EQ(dm->Fp.FpConnected, service);
    period = seed.first("EXECUTE PROCEDURE INS_Z_OTCH(1, 1)")->toInt("RZ_OTCH");
    issue = std::make_unique<sale::TicketIssue>(*dm);
    issue->webSite = "avtovokzal.example";
    msgs.shown.clear();
    if (emulator) emulator->clearRequests();
  }

  void TearDown() override {
    issue.reset();
    dm.reset();
  }

  void writeFile(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
  }

  // The request the sale window builds for trip `nomer` to `dest` on `date`; seat 0 takes
  // the seat the desk proposes.
  sale::SaleRequest request(int dest, const QString& nomer, int seat = 0, int departure = kHome,
                            QDate date = QDate()) {
    if (!date.isValid()) date = today.addDays(2);
    db::Database& d = dm->DbStation;
    const auto row = d.first("SELECT * FROM RET_CRUISE_ST(?, ?, ?) WHERE RNOMER = ?",
                             {dest, date, departure == kHome ? 0 : departure, nomer});
    EXPECT_TRUE(row) << nomer.toStdString();
    if (!row) return {};
    sale::SaleRequest r;
    r.trip = {row->toInt("RCRUISE"),   row->toInt("RSEAT"),        row->toInt("RIN_SEAT"),
              row->toInt("ROUT_SEAT"), row->toDouble("RDISTANCE"), row->toInt("RFREEDOP_SEAT")};
    r.cruiseWork =
        trips::FindOrCreateCruise_Work(d, r.trip.trip, date, trips::TripSettings::read(d));
    r.tripNomer = nomer;
    r.routeName = row->toString("RNROUTE");
    r.date = date;
    r.today = today;
    r.departure = departure;
    r.destination = dest;
    r.destinationText = dm->GetStationName(dest);
    r.timeDept = row->toTime("RTIME_DEPT");
    r.timeArr = row->toTime("RTIME_ARR");
    r.fareInput = {r.trip.trip,           departure, date,      today, row->toDouble("RPRICE"),
                   row->toString("RVID"), QString(), sale::Full};
    if (seat == 0) {
      trips::SeatState state;
      seat = trips::SuggestSeat(d, state, {r.cruiseWork, departure, dest, r.trip, date, today},
                                trips::SeatSettings::read(d));
    }
    r.seatText = QString::number(seat);
    showAmount(r);
    return r;
  }
  // The amount due as the window shows it for the request's fare.
  void showAmount(sale::SaleRequest& r) {
    const auto total =
        sale::FareTotal(dm->DbStation, r.fareInput, sale::FareSettings::read(dm->DbStation));
    EXPECT_TRUE(total);
    r.amountText = base::moneyText(total.value_or(0));
  }

  db::Row ticket(int id) {
    auto r = seed.first("SELECT * FROM TICKET WHERE TICKET = ?", {id});
    EXPECT_TRUE(r);
    return r ? *r : db::Row();
  }
  int liveTickets(int cw, int seat) {
    return seed
        .scalar(
            "SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = ? AND "
            "(RET_TICKET IS NULL OR RET_TICKET = 0)",
            {cw, seat})
        .toInt();
  }
  int reportErrors() { return seed.scalar("SELECT COUNT(*) FROM REPORT_ER").toInt(); }
  QStringList logLines() {
    QFile f(dm->logFileName(1, QDate::currentDate()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QString& l : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
      out << l.mid(l.indexOf(">-> ") + 4);
    return out;
  }
  fiscal::Json lastBody(const QString& p) {
    fiscal::Json j;
    for (const auto& q : emulator->requests())
      if (q.path == p)
        j = fiscal::Json::parse(QString::fromLocal8Bit(q.body).toStdString(), nullptr, false);
    return j;
  }
  QStringList paths() const {
    QStringList p;
    for (const auto& r : emulator->requests()) p << r.path;
    return p;
  }
  void setSetting(const QString& column, const QVariant& value) {
    seed.exec(QStringLiteral("UPDATE SETTING SET %1 = ?").arg(column), {value});
    dm->QSetting.set(column, value);
  }

  const QDate today = QDate::currentDate();
  testsupport::ScriptedMessages msgs;
  QString path;
  db::Database seed{"issue-seed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  QString workDir;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<sale::TicketIssue> issue;
  int period = 0;
};

}  // namespace

TEST_F(TicketIssueTest, SaleRecordsTheTicketPrintsTheReceiptAndProposesTheNextSeat) {
  model->setLastDocNumber(40);
  model->setCashKopecks(10000);
  trips::SeatState state;
  sale::SaleRequest r = request(kChernivtsi, "101");
  r.seatState = &state;
  const int seat = r.seatText.toInt();
  const auto out = issue->ConfirmSale(r);
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('|').toStdString();

  const db::Row t = ticket(out.ticket);
  EXPECT_EQ(t.toInt("CHECK_INF"), 41);
  EXPECT_EQ(out.checkInf, 41);
  EXPECT_EQ(t.toInt("SEAT"), seat);
  EXPECT_EQ(t.toInt("FROM_ST"), kHome);
  EXPECT_EQ(t.toInt("TO_ST"), kChernivtsi);
  EXPECT_EQ(t.toInt("CASHIER"), 1);
  EXPECT_EQ(t.toInt("CHECKOUT"), 1);
  EXPECT_EQ(t.toInt("Z_OTCH"), period);
  EXPECT_EQ(t.toInt("TERMINAL"), 0);
  EXPECT_DOUBLE_EQ(t.toDouble("ITOGO"), out.total);
  EXPECT_GT(out.total, 0);
  EXPECT_EQ(t.toString("RECONCILE"), "");
  // Cash figures: the register's drawer after the receipt and the period's computed cash.
  EXPECT_DOUBLE_EQ(t.toDouble("M_CASHBOX"), 100 + out.total);
  EXPECT_DOUBLE_EQ(t.toDouble("M_COMP"), money::ZPeriodCash(seed, 1, 1));
  EXPECT_EQ(seed.scalar("SELECT CHECK_INF FROM Z_OTCH WHERE Z_OTCH = ?", {period}).toInt(), 41);

  // One log line, before the receipt, with the number before it.
  const QString expectedLog =
      QStringLiteral(
          ">Ведомость:%1>Место:%2>Рейс:101>Отправление:Хмельницький>Назначение:%3"
          ">Отправление:%4  %5>Перевозчик:")
          .arg(r.cruiseWork)
          .arg(seat)
          .arg(dm->GetStationName(kChernivtsi).trimmed(), r.date.toString("dd.MM.yy"),
               r.timeDept.toString("HH:mm"));
  const QStringList log = logLines();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(expectedLog)) << log[0].toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral(">Усл пер:") + base::moneyText(out.fare.fare)));
  EXPECT_TRUE(log[0].endsWith(QStringLiteral(">Последний чек:40>Код:1"))) << log[0].toStdString();

  EXPECT_EQ(paths(), (QStringList{"/cyclestate", "/cyclestate", "/connect", "/freceipt",
                                  "/cyclestate", "/cyclestate"}));
  const fiscal::Json body = lastBody("/freceipt");
  EXPECT_EQ(body["receipt"]["cash"], base::moneyText(out.total).toStdString());
  EXPECT_EQ(body["receipt"]["cashfree"], "0.00");
  EXPECT_EQ(body["receipt"]["isReturn"], false);
  const auto receipts = documents(*model, fiscal::DocKind::Receipt);
  ASSERT_EQ(receipts.size(), 1);
  EXPECT_EQ(receipts[0].number, 41);
  EXPECT_EQ(receipts[0].total(), base::moneyKopecks(out.total));
  const QStringList& h = receipts[0].header;
  EXPECT_EQ(h.value(0), QStringLiteral("Кассир : Петренко Олена Іванівна  Каса 1"));
  EXPECT_EQ(h.value(1), QStringLiteral("Рейс 101"));
  EXPECT_EQ(h.value(3), QStringLiteral("ПОЛНЫЙ"));
  EXPECT_TRUE(h.contains(QStringLiteral("Место %1").arg(seat)));
  EXPECT_TRUE(h.contains(QStringLiteral("Отправление:") + r.date.toString("dd.MM.yy") + "  " +
                         r.timeDept.toString("HH:mm")));
  EXPECT_EQ(receipts[0].footer.value(2), QStringLiteral("   avtovokzal.example"));

  // The next seat, and the window's seat state knows the sold one.
  EXPECT_TRUE(out.proposeSeat);
  EXPECT_FALSE(out.resetWindow);
  EXPECT_GT(out.nextSeat, 0);
  EXPECT_NE(out.nextSeat, seat);
  EXPECT_TRUE(state.IsTaken(seat, 0));
  EXPECT_EQ(issue->CounterText(),
            QStringLiteral("Счетчик 1 на сумму ") + base::moneyText(out.total));
  EXPECT_EQ(issue->StatusCaption(),
            QStringLiteral("В кассе %1 Продано 1 Принято 0 Сумма за резерв 0.00 Порт = 4")
                .arg(base::moneyText(money::ZPeriodCash(seed, 1, 1))));
  EXPECT_EQ(issue->StatusCaption(5), "");
  EXPECT_EQ(issue->lastTicket().ticket, out.ticket);
}

TEST_F(TicketIssueTest, UnconfirmedReceiptRemovesTheTicketJournalsItAndProposesTheSeatAgain) {
  model->setLastDocNumber(7);
  const sale::SaleRequest r = request(kChernivtsi, "101");
  const int seat = r.seatText.toInt();
  emulator->addFault({.path = "/freceipt", .keepDocNumber = true});
  const auto out = issue->ConfirmSale(r);
  EXPECT_EQ(out.status, SaleStatus::NotRegistered);
  EXPECT_EQ(msgs.shown, QStringList{" Ошибка при печати чека "});
  EXPECT_EQ(liveTickets(r.cruiseWork, seat), 0);
  EXPECT_EQ(reportErrors(), 2);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE INF STARTING WITH ?",
                        {QStringLiteral("Удалить билет ")})
                .toInt(),
            1);
  EXPECT_TRUE(out.proposeSeat);
  EXPECT_EQ(out.nextSeat, seat);
  EXPECT_EQ(issue->counterCount(), 0);
  EXPECT_EQ(issue->lastTicket().ticket, 0);
}

// No answer after printing. The number read again decides; when it cannot be read either,
// the ticket stays, marked, and nothing removes it.
TEST_F(TicketIssueTest, TimeOutAfterPrintingIsRegisteredWhenTheNumberIsReadAgain) {
  dm->Fp.config.timeoutMs = 300;
  emulator->addFault({.path = "/freceipt", .delayMs = 1500});
  const auto out = issue->ConfirmSale(request(kChernivtsi, "101"));
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), 1);
  EXPECT_EQ(documents(*model, fiscal::DocKind::Receipt).size(), 1);
}

TEST_F(TicketIssueTest, DroppedAnswerAndOneUnreadableNumberIsRegisteredOnTheSecondReading) {
  emulator->addFault({.path = "/freceipt", .dropAfterPrint = true});
  // Readings: before recording, before the receipt, after it (fails), once more.
  emulator->addFault({.path = "/cyclestate", .skip = 2, .count = 1, .status = 503});
  const auto out = issue->ConfirmSale(request(kChernivtsi, "101"));
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), 1);
}

TEST_F(TicketIssueTest, UnknownOutcomeKeepsAndMarksTheTicketAndTheCleanUpSparesIt) {
  setSetting("DEL_ZERO", "T");
  const sale::SaleRequest r = request(kChernivtsi, "101");
  const int seat = r.seatText.toInt();
  emulator->addFault({.path = "/freceipt", .dropAfterPrint = true});
  emulator->addFault({.path = "/cyclestate", .skip = 2, .count = 2, .status = 503});
  const auto out = issue->ConfirmSale(r);
  ASSERT_EQ(out.status, SaleStatus::Unknown);
  ASSERT_GT(out.ticket, 0);
  const db::Row t = ticket(out.ticket);
  EXPECT_EQ(t.toInt("CHECK_INF"), 0);
  EXPECT_EQ(t.toString("RECONCILE"), "T");
  EXPECT_EQ(liveTickets(r.cruiseWork, seat), 1);
  EXPECT_EQ(documents(*model, fiscal::DocKind::Receipt).size(), 1);  // it did print
  EXPECT_EQ(msgs.shown.last(),
            QStringLiteral(" Неизвестно, напечатан ли чек. Билет %1 сохранен для сверки ")
                .arg(out.ticket));
  EXPECT_EQ(seed.scalar("SELECT TICKET FROM REPORT_ER").toInt(), out.ticket);
  EXPECT_TRUE(out.proposeSeat);
  EXPECT_NE(out.nextSeat, seat);
  EXPECT_EQ(issue->counterCount(), 0);

  // A plain unregistered ticket of the desk goes when the desk's log shows that its receipt
  // never printed (its line is the last one and the register is still at the number it
  // names); the marked one stays, and so does a stray row the log does not name (it may
  // have printed: the login marks it for the cashier).
  auto insTicket = [&](int seat) {
    return seed
        .first("EXECUTE PROCEDURE INS_TICKET(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               {r.cruiseWork, seat, 100, 0, 0, 0, 0, 0, QString(), 0, 100, kChernivtsi, 1, 1,
                QTime(8, 0), QTime(9, 0), db::nullInt(), kHome})
        ->toInt("RTICKET");
  };
  const int stray = insTicket(29);
  const int stale = insTicket(30);
  const fiscal::DocInfo reg = dm->Fp.FpDocInfo();
  ASSERT_TRUE(reg.ok);
  ASSERT_TRUE(dm->WriteMoneyLog(
      money::registrationLogLine(QStringLiteral(">Ведомость:%1>Место:30").arg(r.cruiseWork),
                                 reg.lastNumber, 1, stale),
      1));
  EXPECT_EQ(issue->DeleteUnregistered(r.cruiseWork), 1);
  EXPECT_FALSE(seed.first("SELECT TICKET FROM TICKET WHERE TICKET = ?", {stale}));
  EXPECT_TRUE(seed.first("SELECT TICKET FROM TICKET WHERE TICKET = ?", {out.ticket}));
  EXPECT_TRUE(seed.first("SELECT TICKET FROM TICKET WHERE TICKET = ?", {stray}));
  seed.exec("DELETE FROM TICKET WHERE TICKET = ?", {stray});

  const auto pending = sale::TicketsToReconcile(seed, 1);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].ticket, out.ticket);
  EXPECT_EQ(pending[0].seat, seat);
  EXPECT_EQ(sale::ReconcileText(pending).size(), 2);
  EXPECT_TRUE(sale::TicketsToReconcile(seed, 2).empty());
  const int periodNumber =
      seed.scalar("SELECT CHECK_INF FROM Z_OTCH WHERE Z_OTCH = ?", {period}).toInt();
  sale::MarkReconciled(seed, out.ticket, periodNumber + 3);
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), periodNumber + 3);
  EXPECT_EQ(seed.scalar("SELECT CHECK_INF FROM Z_OTCH WHERE Z_OTCH = ?", {period}).toInt(),
            periodNumber + 3);
  EXPECT_TRUE(sale::TicketsToReconcile(seed, 1).empty());

  // Nothing to annul: the receipt's number is not known.
  EXPECT_FALSE(issue->AnnulLastTicket().done);
}

// The register confirmed the receipt; the database refuses the number for a while, then for
// good. The ticket is never removed.
TEST_F(TicketIssueTest, ReceiptNumberWriteIsRetriedThenJournalledAndTheTicketStays) {
  setSetting("DEL_ZERO", "T");
  seed.exec("CREATE EXCEPTION TEST_NO_WRITE 'no write'");
  seed.exec("CREATE SEQUENCE GEN_TEST_FAIL");
  auto failWrites = [&](int times) {
    seed.exec(
        QStringLiteral("CREATE OR ALTER TRIGGER TEST_FAIL_CHECK FOR TICKET ACTIVE BEFORE UPDATE "
                       "POSITION 9 AS BEGIN IF (NEW.CHECK_INF > 0 AND OLD.CHECK_INF = 0 AND "
                       "GEN_ID(GEN_TEST_FAIL, 1) <= %1) THEN EXCEPTION TEST_NO_WRITE; END")
            .arg(times));
    seed.exec("ALTER SEQUENCE GEN_TEST_FAIL RESTART WITH 0");
  };

  failWrites(2);
  auto out = issue->ConfirmSale(request(kChernivtsi, "101"));
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), 1);
  EXPECT_EQ(reportErrors(), 0);

  failWrites(1000);
  const sale::SaleRequest r = request(kChernivtsi, "101");
  out = issue->ConfirmSale(r);
  ASSERT_EQ(out.status, SaleStatus::Sold);
  EXPECT_EQ(out.checkInf, 2);
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), 0);
  const auto journal = seed.first("SELECT CHECK_INF, TICKET FROM REPORT_ER");
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->toInt("CHECK_INF"), 2);
  EXPECT_EQ(journal->toInt("TICKET"), out.ticket);
  EXPECT_TRUE(
      msgs.contains(QStringLiteral(" Номер чека 2 не записан в билет %1 ").arg(out.ticket)));
  EXPECT_EQ(issue->DeleteUnregistered(r.cruiseWork), 0);
  EXPECT_TRUE(seed.first("SELECT TICKET FROM TICKET WHERE TICKET = ?", {out.ticket}));
  EXPECT_EQ(issue->lastTicket().checkInf, 2);
}

// What is written with the receipt number besides it (the period's last number, the cash
// figures, the seat count): one that the database refuses is undone alone, the number stays,
// and it is written on its own once the number is committed.
TEST_F(TicketIssueTest, AFigureRefusedWithTheNumberIsWrittenAfterItAndTheNumberStays) {
  struct Case {
    const char* what;
    const char* table;
    const char* condition;  // on NEW/OLD: the update of that figure
  };
  const std::vector<Case> cases = {
      {"period's number", "Z_OTCH", "NEW.CHECK_INF IS DISTINCT FROM OLD.CHECK_INF"},
      {"cash figures", "TICKET", "NEW.M_CASHBOX IS DISTINCT FROM OLD.M_CASHBOX"},
      {"seat count", "CRUISE_WORK", "NEW.TICKET_SEL IS DISTINCT FROM OLD.TICKET_SEL"},
  };
  model->setCashKopecks(10000);
  seed.exec("CREATE EXCEPTION TEST_NO_FIGURE 'no figure'");
  seed.exec("CREATE SEQUENCE GEN_TEST_FIGURE");
  int number = 40;
  model->setLastDocNumber(number);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Refused once: inside the number's transaction; the write after it goes through.
    seed.exec(QStringLiteral("CREATE OR ALTER TRIGGER TEST_FAIL_FIGURE FOR %1 ACTIVE BEFORE "
                             "UPDATE POSITION 9 AS BEGIN IF (%2 AND GEN_ID(GEN_TEST_FIGURE, 1) "
                             "<= 1) THEN EXCEPTION TEST_NO_FIGURE; END")
                  .arg(c.table, c.condition));
    seed.exec("ALTER SEQUENCE GEN_TEST_FIGURE RESTART WITH 0");
    const sale::SaleRequest r = request(kChernivtsi, "101");
    const auto out = issue->ConfirmSale(r);
    ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
    ++number;
    EXPECT_EQ(out.checkInf, number);
    EXPECT_GE(seed.scalar("SELECT GEN_ID(GEN_TEST_FIGURE, 0) FROM RDB$DATABASE").toInt(), 1);
    const db::Row t = ticket(out.ticket);
    EXPECT_EQ(t.toInt("CHECK_INF"), number);
    EXPECT_EQ(reportErrors(), 0);
    EXPECT_EQ(seed.scalar("SELECT CHECK_INF FROM Z_OTCH WHERE Z_OTCH = ?", {period}).toInt(),
              number);
    EXPECT_DOUBLE_EQ(t.toDouble("M_CASHBOX"), model->cashKopecks() / 100.0);
    EXPECT_EQ(
        seed.scalar("SELECT TICKET_SEL FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {r.cruiseWork})
            .toInt(),
        seed.first("EXECUTE PROCEDURE RET_INF_SEAT(?, 0)", {r.cruiseWork})->toInt("RSEL"));
    seed.exec("DROP TRIGGER TEST_FAIL_FIGURE");
  }
}

// The ticket is removed (by another desk) while its receipt prints; its seat may be sold
// again meanwhile. The receipt did print: no sale is reported, the number is journalled with
// the ticket, and the ticket comes back marked when its seat is still free.
TEST_F(TicketIssueTest, TicketRemovedWhileItsReceiptPrintsIsJournalledAndRecreatedOrKept) {
  struct Case {
    const char* what;
    bool seatSoldAgain;
  } cases[] = {{"seat free", false}, {"seat sold again", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    msgs.shown.clear();
    const sale::SaleRequest r = request(kChernivtsi, "101");
    const int seat = r.seatText.toInt();
    const int number = model->lastDocNumber() + 1;
    emulator->addFault({.path = "/freceipt", .delayMs = 1500});
    std::atomic<int> removed{0};
    std::thread other([&] {
      db::Database o{"other-desk"};
      o.open(path, testsupport::testCredentials());
      for (int i = 0; i < 2000 && removed == 0; ++i) {
        const auto t = o.first(
            "SELECT TICKET FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = ? AND "
            "CHECK_INF = 0 AND (RET_TICKET IS NULL OR RET_TICKET = 0)",
            {r.cruiseWork, seat});
        if (!t) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        db::Database::Transaction tr(o);
        o.exec("DELETE FROM TICKET WHERE TICKET = ?", {t->toInt("TICKET")});
        if (c.seatSoldAgain)
          o.first("EXECUTE PROCEDURE INS_TICKET(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  {r.cruiseWork, seat, 100, 0, 0, 0, 0, 0, QString(), 0, 100, kChernivtsi, 1, 2,
                   r.timeDept, r.timeArr, 77, kHome});
        tr.commit();
        removed = t->toInt("TICKET");
      }
      o.close();
    });
    const auto out = issue->ConfirmSale(r);
    other.join();
    ASSERT_GT(removed.load(), 0);
    EXPECT_EQ(out.status, SaleStatus::Unknown) << msgs.shown.join('|').toStdString();
    EXPECT_EQ(out.checkInf, number);
    EXPECT_EQ(documents(*model, fiscal::DocKind::Receipt).size(), n + 1);
    // The journal keeps the number with the ticket, as the sale's own number.
    const auto j =
        seed.first("SELECT CHECK_INF, KOD, INF FROM REPORT_ER WHERE TICKET = ?", {removed.load()});
    ASSERT_TRUE(j);
    EXPECT_EQ(j->toInt("CHECK_INF"), number);
    EXPECT_EQ(j->toInt("KOD"), 1);
    EXPECT_TRUE(j->toString("INF").contains(QStringLiteral("м %1").arg(seat)))
        << j->toString("INF").toStdString();
    const auto back = seed.first("SELECT * FROM TICKET WHERE TICKET = ?", {removed.load()});
    if (c.seatSoldAgain) {
      EXPECT_FALSE(back);
      EXPECT_EQ(out.ticket, 0);
      EXPECT_EQ(liveTickets(r.cruiseWork, seat), 1);  // the other desk's, only
    } else {
      ASSERT_TRUE(back);
      EXPECT_EQ(out.ticket, removed.load());
      EXPECT_EQ(back->toInt("CHECK_INF"), number);
      EXPECT_EQ(back->toString("RECONCILE"), "T");
      EXPECT_EQ(back->toInt("SEAT"), seat);
      EXPECT_DOUBLE_EQ(back->toDouble("ITOGO"), out.total);
    }
    EXPECT_TRUE(msgs.shown.join('|').contains(
        QStringLiteral("Билет %1 был удален, чек %2 напечатан").arg(removed.load()).arg(number)))
        << msgs.shown.join('|').toStdString();
    EXPECT_EQ(issue->counterCount(), 0);
    EXPECT_EQ(issue->lastTicket().ticket, 0);  // nothing to annul
    ++n;
  }
}

// A carrier's name with a line break and ">" still makes one line, which names the ticket;
// a line that cannot be written stops the sale before anything prints.
TEST_F(TicketIssueTest, MoneyLogLineIsOneCleanLineWithTheTicketAndNoLineNoReceipt) {
  const sale::SaleRequest r = request(kChernivtsi, "101");
  seed.exec(
      "UPDATE CARRIER SET NAME = ? WHERE CARRIER = (SELECT CARRIER FROM CRUISE_WORK WHERE "
      "CRUISE_WORK = ?)",
      {QStringLiteral("ТОВ\n\"Авто>Лінія\"\r"), r.cruiseWork});
  model->setLastDocNumber(40);
  const auto out = issue->ConfirmSale(r);
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  const QStringList log = logLines();
  ASSERT_EQ(log.size(), 1) << log.join("\n|").toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral(">Перевозчик:ТОВ \"Авто Лінія\">Усл пер:")))
      << log[0].toStdString();
  EXPECT_TRUE(log[0].endsWith(QStringLiteral(">Билет:%1>Последний чек:40>Код:1").arg(out.ticket)))
      << log[0].toStdString();

  // The day's log cannot be written (its name is taken by a folder).
  const QString file = dm->logFileName(1, QDate::currentDate());
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_TRUE(QDir().mkpath(file));
  msgs.shown.clear();
  const sale::SaleRequest next = request(kChernivtsi, "101");
  const auto refused = issue->ConfirmSale(next);
  EXPECT_EQ(refused.status, SaleStatus::NotRegistered);
  EXPECT_TRUE(
      msgs.contains(QStringLiteral(" Не удается записать журнал кассы. Чек не печатается ")))
      << msgs.shown.join('|').toStdString();
  EXPECT_EQ(documents(*model, fiscal::DocKind::Receipt).size(), 1);
  EXPECT_EQ(liveTickets(next.cruiseWork, next.seatText.toInt()), 0);
  QDir(file).removeRecursively();
}

TEST_F(TicketIssueTest, CardSaleGoesToCashfreeAndKeepsTheTerminalReceipt) {
  sale::SaleRequest r = request(kChernivtsi, "101");
  r.terminalReceipt = 5531;
  const auto out = issue->ConfirmSale(r);
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  const fiscal::Json body = lastBody("/freceipt");
  EXPECT_EQ(body["receipt"]["cash"], "0.00");
  EXPECT_EQ(body["receipt"]["cashfree"], base::moneyText(out.total).toStdString());
  EXPECT_EQ(ticket(out.ticket).toInt("TERMINAL"), 5531);
  EXPECT_EQ(documents(*model, fiscal::DocKind::Receipt).value(0).cashless,
            base::moneyKopecks(out.total));
}

TEST_F(TicketIssueTest, PassengerDataWithApostrophesIsStoredAndPrintedIntact) {
  const auto trip = seed.first("SELECT * FROM RET_CRUISE_ST(?, ?, ?) WHERE RVID = ?",
                               {kLviv, today.addDays(2), 0, QStringLiteral("МЖД")});
  ASSERT_TRUE(trip);
  sale::SaleRequest r = request(kLviv, trip->toString("RNOMER"));
  r.surname = QStringLiteral("О'Коннор-Кам'янська");
  r.birth = QDate(1990, 3, 14);
  r.documentName = QStringLiteral("Паспорт");
  r.documentData = QStringLiteral("НК'123456");
  r.information = QStringLiteral("Учасник бойових дій, посвідчення серії 'АБ' № 000123");
  r.fareInput.category = sale::Reduced50;
  showAmount(r);
  const auto out = issue->ConfirmSale(r);
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  const db::Row t = ticket(out.ticket);
  EXPECT_EQ(t.toString("FIO"), r.surname);
  EXPECT_EQ(t.toString("INF_DOC"), r.documentData);
  EXPECT_EQ(t.toString("DOC"), r.documentName);
  EXPECT_EQ(t.toDate("BIRTH"), r.birth);
  EXPECT_EQ(t.toString("DOC_DISCOUNT"), r.information);
  EXPECT_EQ(t.toInt("DISCOUNT"), 1);
  const QStringList h = documents(*model, fiscal::DocKind::Receipt).value(0).header;
  EXPECT_EQ(h.value(3), QStringLiteral("ЛЬГОТНЫЙ"));
  // The information text in pieces of 30 characters, then the passenger.
  EXPECT_EQ(h.value(4), r.information.left(30));
  EXPECT_EQ(h.value(5), r.information.mid(30));
  EXPECT_EQ(h.value(6), r.surname);
  EXPECT_EQ(h.value(7), QStringLiteral("Дата рождения 14.03.1990"));
  EXPECT_EQ(h.value(8), r.documentName);
  EXPECT_EQ(h.value(9), r.documentData);
}

TEST_F(TicketIssueTest, RefusalsBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(sale::SaleRequest&)> change;
    QString message;
  } cases[] = {
      {"no destination", [](sale::SaleRequest& r) { r.destination = 0; },
       "Не указана станция назначения "},
      {"no seat", [](sale::SaleRequest& r) { r.seatText.clear(); },
       "Отсутствует информация о месте "},
      {"no amount", [](sale::SaleRequest& r) { r.amountText.clear(); },
       "Отсутствует информация о цене "},
      {"no additional places",
       [](sale::SaleRequest& r) {
         r.seatText = "0";
         r.trip.rfreedopSeat = 0;
       },
       " Отсутствует место для продажи "},
      {"seat beyond the bus", [](sale::SaleRequest& r) { r.seatText = "99"; },
       " Превышение допустимого к-ва мест "},
      // Longer than the ticket's columns: refused with its own message, not a failed print.
      {"information too long",
       [](sale::SaleRequest& r) { r.information = QString(81, QChar(u'ж')); },
       " Слишком длинный текст в информации или данных пассажира "},
      {"surname too long",
       [](sale::SaleRequest& r) {
         r.surname = QString(51, QChar(u'ж'));
         r.birth = QDate(1990, 1, 1);
       },
       " Слишком длинный текст в информации или данных пассажира "},
  };
  const sale::SaleRequest base = request(kChernivtsi, "101");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    msgs.shown.clear();
    sale::SaleRequest r = base;
    c.change(r);
    const auto out = issue->ConfirmSale(r);
    EXPECT_EQ(out.status, SaleStatus::Refused);
    EXPECT_EQ(msgs.shown, (QStringList{c.message, " Ошибка при печати чека "}));
  }
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND CASHIER = 1",
                        {base.cruiseWork})
                .toInt(),
            0);
  EXPECT_TRUE(model->journal().isEmpty());

  // A seat sold from this station is refused as sold, and the proposal comes back.
  const auto first = issue->ConfirmSale(base);
  ASSERT_TRUE(first.sold());
  msgs.shown.clear();
  const auto again = issue->ConfirmSale(base);
  EXPECT_EQ(again.status, SaleStatus::SeatTaken);
  EXPECT_EQ(msgs.shown, QStringList{" Данное место продано "});
  EXPECT_EQ(again.nextSeat, first.nextSeat);
  EXPECT_EQ(documents(*model, fiscal::DocKind::Receipt).size(), 1);

  // A closed instance.
  seed.exec("UPDATE CRUISE_WORK SET CLOSED = 'T' WHERE CRUISE_WORK = ?", {base.cruiseWork});
  msgs.shown.clear();
  EXPECT_EQ(issue->ConfirmSale(request(kChernivtsi, "101", 20)).status, SaleStatus::Refused);
  EXPECT_EQ(msgs.shown, QStringList{" Ведомость уже закрыта "});
}

TEST_F(TicketIssueTest, WithoutTheRegisterTheSaleIsRecordedUnregisteredAndCounted) {
  setSetting("CHECK_INF", "F");
  const auto out = issue->ConfirmSale(request(kChernivtsi, "101"));
  ASSERT_EQ(out.status, SaleStatus::Sold);
  EXPECT_EQ(msgs.shown, QStringList{" Печатаю "});
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), 0);
  EXPECT_EQ(issue->counterCount(), 1);
  EXPECT_TRUE(emulator->requests().isEmpty());
  ASSERT_EQ(logLines().size(), 1);
  EXPECT_TRUE(
      logLines()[0].endsWith(">Пред прод:" + base::moneyText(out.fare.komission) + ">Код:1"));
}

// A buy-out writes the sale into the booked row itself: with the register once its receipt is
// registered (number, former kind and code), without it at once (both left as they were).
TEST_F(TicketIssueTest, BuyOutWritesTheSaleIntoTheBookedRowWithOrWithoutTheRegister) {
  struct Case {
    bool fiscal;
    int seat;
  };
  for (const Case c : {Case{true, 5}, Case{false, 6}}) {
    SCOPED_TRACE(c.fiscal ? "with the register" : "without the register");
    setSetting("CHECK_INF", c.fiscal ? "T" : "F");
    sale::SaleRequest r = request(kChernivtsi, "101", c.seat);
    const int booked = seed.first("EXECUTE PROCEDURE INS_TICKET_PREV (?, ?, ?, ?, ?, ?)",
                                  {r.cruiseWork, c.seat, 123, 5, kChernivtsi, 17})
                           ->toInt("RTICKET");
    seed.commit();
    r.bookingCode = 123;
    msgs.shown.clear();
    const auto out = issue->ConfirmSale(r);
    ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
    EXPECT_EQ(out.ticket, booked);
    EXPECT_TRUE(out.resetWindow);  // no other seat of the code is booked
    seed.commit();
    const db::Row t = ticket(booked);
    EXPECT_EQ(t.toInt("SEAT"), c.seat);
    EXPECT_EQ(t.toInt("PREV_TICKET"), 0);
    EXPECT_EQ(t.toInt("PREV_TICKET_KOD"), 0);
    EXPECT_TRUE(t.value("BLK").isNull());
    EXPECT_EQ(t.toInt("TO_ST"), kChernivtsi);
    EXPECT_EQ(base::moneyText(t.toDouble("ITOGO")), r.amountText);
    EXPECT_EQ(t.toInt("CHECK_INF"), c.fiscal ? out.checkInf : 0);
    EXPECT_EQ(t.toString("BUYOUT_PREV"), c.fiscal ? QStringLiteral("5/123") : QString());
    EXPECT_EQ(liveTickets(r.cruiseWork, c.seat), 1);
    EXPECT_TRUE(logLines().last().endsWith(">Код:10")) << logLines().last().toStdString();
  }
  const auto receipts = documents(*model, fiscal::DocKind::Receipt);
  ASSERT_EQ(receipts.size(), 1);
  EXPECT_TRUE(receipts[0].header.join('|').contains(QStringLiteral("Отправление :")));
  // A seat the code does not book is refused before anything is written.
  sale::SaleRequest r = request(kChernivtsi, "101", 7);
  r.bookingCode = 123;
  msgs.shown.clear();
  EXPECT_FALSE(issue->ConfirmSale(r).sold());
  EXPECT_TRUE(msgs.contains(QStringLiteral("Данное место не забронировано ")));
  EXPECT_EQ(liveTickets(r.cruiseWork, 7), 0);
}

TEST_F(TicketIssueTest, FreeTicketOnTheDriverServiceIsAReceiptOfZero) {
  setSetting("YES_KOMISSION", "F");
  sale::SaleRequest r = request(kChernivtsi, "101");
  r.fareInput.category = sale::FreeTravel;
  showAmount(r);
  r.information = QStringLiteral("Дитина до 5 років");
  const auto out = issue->ConfirmSale(r);
  ASSERT_EQ(out.total, 0);
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  const auto receipts = documents(*model, fiscal::DocKind::Receipt);
  ASSERT_EQ(receipts.size(), 1);
  EXPECT_EQ(receipts[0].total(), 0);
  EXPECT_EQ(receipts[0].header.value(3), QStringLiteral("БЕСПЛАТНЫЙ"));
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), receipts[0].number);
}

TEST_F(TicketIssueTest, HiddenSeatsPrintTheSettingsSeatTextAndAdditionalPlacesFree) {
  setSetting("HIDE_SEAT", "T");
  EXPECT_EQ(issue->ReceiptSeatText("5", false), " ");  // INF_SEAT null: a blank
  setSetting("INF_SEAT", "Б/М");
  EXPECT_EQ(issue->ReceiptSeatText("5", false), "Б/М");
  setSetting("HIDE_SEAT", "F");
  EXPECT_EQ(issue->ReceiptSeatText("5", true), "Свободное");
  EXPECT_EQ(issue->ReceiptSeatText("0", false), "Свободное");
  EXPECT_EQ(issue->ReceiptSeatText("12", false), "12");

  // Seat "0": an additional place while the instance has one.
  sale::SaleRequest r = request(kChernivtsi, "101");
  seed.exec("UPDATE CRUISE_WORK SET DOP_SEAT = 1 WHERE CRUISE_WORK = ?", {r.cruiseWork});
  r.seatText = "0";
  r.trip.rfreedopSeat = 1;
  const auto out = issue->ConfirmSale(r);
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(ticket(out.ticket).toInt("SEAT"), -99);
  EXPECT_TRUE(out.resetWindow);
  EXPECT_TRUE(documents(*model, fiscal::DocKind::Receipt)
                  .value(0)
                  .header.contains(QStringLiteral("Место Свободное")));
  msgs.shown.clear();
  EXPECT_EQ(issue->ConfirmSale(r).status, SaleStatus::Refused);
  EXPECT_EQ(msgs.shown, (QStringList{"Все билеты проданы ", " Ошибка при печати чека "}));
}

TEST_F(TicketIssueTest, AnnulmentRefundsOnceWithinTwoMinutes) {
  const QDateTime sold(today, QTime(10, 0, 0));
  const auto out = issue->ConfirmSale(request(kChernivtsi, "101"), sold);
  ASSERT_TRUE(out.sold()) << msgs.shown.join('|').toStdString();
  emulator->clearRequests();
  msgs.shown.clear();

  const auto a = issue->AnnulLastTicket(sold.addSecs(150));
  ASSERT_TRUE(a.done) << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(msgs.shown.isEmpty());
  const auto refunds = documents(*model, fiscal::DocKind::Return);
  ASSERT_EQ(refunds.size(), 1);
  EXPECT_EQ(refunds[0].header.value(0), QStringLiteral("Возврат по чеку : %1").arg(out.checkInf));
  EXPECT_EQ(refunds[0].header.value(1), QStringLiteral("Возврат без удержаний"));
  EXPECT_EQ(qAbs(refunds[0].total()), base::moneyKopecks(out.total));
  EXPECT_EQ(lastBody("/freceipt")["receipt"]["isReturn"], true);
  EXPECT_EQ(a.checkInf, refunds[0].number);
  const auto ret = seed.first("SELECT * FROM RET_TICKET WHERE RET_TICKET = ?", {a.retTicket});
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret->toInt("TICKET"), out.ticket);
  EXPECT_EQ(ret->toInt("CHECK_INF"), a.checkInf);
  EXPECT_DOUBLE_EQ(ret->toDouble("ITOGO"), out.total);
  EXPECT_DOUBLE_EQ(ret->toDouble("PROFIT"), 0);
  EXPECT_EQ(ticket(out.ticket).toInt("RET_TICKET"), a.retTicket);
  EXPECT_EQ(issue->counterCount(), 0);
  EXPECT_TRUE(issue->StatusCaption().contains(" Продано 1 Принято 1 "))
      << issue->StatusCaption().toStdString();
  EXPECT_TRUE(
      logLines().last().startsWith(QStringLiteral(">По чеку:%1>Усл пер:").arg(out.checkInf)));
  EXPECT_TRUE(
      logLines().last().endsWith(QStringLiteral(">Последний чек:%1>Код:11").arg(out.checkInf)));

  // Once only, also when the window is not reset (hidden seats).
  setSetting("HIDE_SEAT", "T");
  msgs.shown.clear();
  const auto b = issue->AnnulLastTicket(sold.addSecs(160));
  EXPECT_FALSE(b.done);
  EXPECT_EQ(msgs.shown, QStringList{" Билет уже анулирован "});
  EXPECT_EQ(documents(*model, fiscal::DocKind::Return).size(), 1);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM RET_TICKET").toInt(), 1);
}

TEST_F(TicketIssueTest, AnnulmentCountsWholeMinutesOnFullTimestamps) {
  struct Case {
    QDateTime sold, annul;
    bool done;
  } cases[] = {
      {QDateTime(today, QTime(10, 0, 0)), QDateTime(today, QTime(10, 3, 0)), false},
      {QDateTime(today, QTime(10, 0, 0)), QDateTime(today, QTime(10, 2, 59)), true},
      {QDateTime(today, QTime(23, 59, 30)), QDateTime(today.addDays(1), QTime(0, 1, 0)), true},
      {QDateTime(today, QTime(23, 58, 0)), QDateTime(today.addDays(1), QTime(0, 1, 30)), false},
      // The same time of day a day later is not "no time at all".
      {QDateTime(today, QTime(9, 0, 0)), QDateTime(today.addDays(1), QTime(9, 1, 0)), false},
  };
  int seat = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annul.toString().toStdString());
    const auto out = issue->ConfirmSale(request(kChernivtsi, "101", seat++), c.sold);
    ASSERT_TRUE(out.sold()) << msgs.shown.join('|').toStdString();
    msgs.shown.clear();
    const auto a = issue->AnnulLastTicket(c.annul);
    EXPECT_EQ(a.done, c.done);
    EXPECT_EQ(a.nothingHappened, !c.done);
    EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('|').toStdString();
    EXPECT_EQ(ticket(out.ticket).toInt("RET_TICKET") > 0, c.done);
  }
  issue->ForgetLastTicket();
  issue->AnnulLastTicket();
  EXPECT_EQ(msgs.shown, QStringList{" Продажи билета не было "});
}

TEST_F(TicketIssueTest, UnconfirmedRefundLeavesTheTicketSold) {
  const QDateTime sold = QDateTime::currentDateTime();
  const auto out = issue->ConfirmSale(request(kChernivtsi, "101"), sold);
  ASSERT_TRUE(out.sold());
  emulator->addFault({.path = "/freceipt", .keepDocNumber = true});
  msgs.shown.clear();
  const auto a = issue->AnnulLastTicket(sold.addSecs(10));
  EXPECT_FALSE(a.done);
  EXPECT_EQ(msgs.shown, QStringList{" Ошибка при анулировании билета "});
  EXPECT_EQ(ticket(out.ticket).toInt("RET_TICKET"), 0);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM RET_TICKET").toInt(), 0);
}

// Two desks on one database: the database decides, whatever each desk's seat state said.
TEST_F(TicketIssueTest, SecondDeskCannotSellASeatForAnOverlappingStretch) {
  const sale::SaleRequest r = request(kChernivtsi, "101");
  const int cw = r.cruiseWork;
  db::Database a("desk-a"), b("desk-b");
  a.open(path, testsupport::testCredentials());
  b.open(path, testsupport::testCredentials());
  auto sell = [&](db::Database& d, int seat, int from, int to) -> QString {
    try {
      return QString::number(
          d.first("EXECUTE PROCEDURE INS_TICKET(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  {cw, seat, 100, 0, 0, 0, 0, 0, QString(), 0, 100, to, 1, 1, QTime(8, 0),
                   QTime(9, 0), db::nullInt(), from})
              ->toInt("RTICKET"));
    } catch (const db::Error& e) {
      return e.text().contains("SEAT_TAKEN")      ? QStringLiteral("taken")
             : e.text().contains("DOP_SEAT_FULL") ? QStringLiteral("full")
                                                  : e.text();
    }
  };
  // Trip 101 stops: Хмельницький 1, stop 12, Кам'янець-Подільський, Чернівці.
  EXPECT_NE(sell(a, 40, kHome, kKamianets), "taken");
  EXPECT_EQ(sell(b, 40, kStop2, kChernivtsi), "taken");      // overlaps 12 .. Кам'янець
  EXPECT_EQ(sell(b, 40, kHome, kStop2), "taken");            // inside
  EXPECT_NE(sell(b, 40, kKamianets, kChernivtsi), "taken");  // starts where the first ends
  EXPECT_EQ(sell(a, 40, kKamianets, kChernivtsi), "taken");
  EXPECT_EQ(sell(a, 40, 0, 0), "taken");  // not a stop: the whole trip
  EXPECT_NE(sell(a, 41, 0, 0), "taken");
  // A returned ticket frees its stretch; a cancelled booking never held one.
  seed.exec("UPDATE TICKET SET RET_TICKET = 1 WHERE CRUISE_WORK = ? AND SEAT = 41", {cw});
  EXPECT_NE(sell(b, 41, kHome, kChernivtsi), "taken");
  seed.exec("UPDATE TICKET SET SEAT = -500 - SEAT WHERE CRUISE_WORK = ? AND SEAT = 41", {cw});
  EXPECT_NE(sell(b, 41, kHome, kChernivtsi), "taken");
  // Additional places count against the instance's DOP_SEAT.
  seed.exec("UPDATE CRUISE_WORK SET DOP_SEAT = 1 WHERE CRUISE_WORK = ?", {cw});
  EXPECT_NE(sell(a, -99, kHome, kChernivtsi), "full");
  EXPECT_EQ(sell(b, -99, kHome, kChernivtsi), "full");
  EXPECT_EQ(liveTickets(cw, 40), 2);
  a.close();
  b.close();
}

// Both desks inside open transactions: the second either waits on the instance row and gets
// an update conflict once the first commits, or (read committed) starts its statement after
// that commit and sees the ticket at once; either way it is refused, and tried again it sees
// the first desk's ticket. The seat is sold once.
TEST_F(TicketIssueTest, RacingDesksInOpenTransactionsSellTheSeatOnce) {
  const int cw = request(kChernivtsi, "101").cruiseWork;
  const QString file = path;
  const db::Params args = {cw,
                           44,
                           100,
                           0,
                           0,
                           0,
                           0,
                           0,
                           QString(),
                           0,
                           100,
                           kChernivtsi,
                           1,
                           1,
                           QTime(8, 0),
                           QTime(9, 0),
                           db::nullInt(),
                           kHome};
  const QString sql = "EXECUTE PROCEDURE INS_TICKET(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

  db::Database a("race-a");
  a.open(file, testsupport::testCredentials());
  a.begin();
  a.first(sql, args);

  std::atomic<bool> began{false};
  QString firstTry, secondTry;
  std::thread desk2([&] {
    db::Database b("race-b");
    b.open(file, testsupport::testCredentials());
    b.begin();
    began = true;
    try {
      b.first(sql, args);
      b.commit();
      firstTry = "sold";
    } catch (const db::Error& e) {
      b.rollback();
      firstTry = e.text();
    }
    try {
      db::Database::Transaction t(b);
      b.first(sql, args);
      t.commit();
      secondTry = "sold";
    } catch (const db::Error& e) {
      secondTry = e.text();
    }
    b.close();
  });
  while (!began) std::this_thread::yield();
  a.commit();
  desk2.join();
  a.close();

  EXPECT_TRUE(firstTry.contains("update conflicts") || firstTry.contains("deadlock") ||
              firstTry.contains("SEAT_TAKEN"))
      << firstTry.toStdString();
  EXPECT_TRUE(secondTry.contains("SEAT_TAKEN")) << secondTry.toStdString();
  EXPECT_EQ(liveTickets(cw, 44), 1);
}

// The desk's own confirmation while another desk holds the instance: it waits, tries again
// and shows the seat as sold.
TEST_F(TicketIssueTest, ConfirmationWaitingOnAnotherDeskShowsTheSeatSold) {
  const sale::SaleRequest r = request(kChernivtsi, "101");
  const int seat = r.seatText.toInt();
  std::atomic<bool> held{false}, release{false};
  std::thread other([&] {
    db::Database b("other-desk");
    b.open(path, testsupport::testCredentials());
    b.begin();
    b.first("EXECUTE PROCEDURE INS_TICKET(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {r.cruiseWork, seat, 100, 0, 0, 0, 0, 0, QString(), 0, 100, kChernivtsi, 2, 2,
             QTime(8, 0), QTime(9, 0), 77, kHome});
    held = true;
    while (!release) std::this_thread::yield();
    b.commit();
    b.close();
  });
  while (!held) std::this_thread::yield();
  // The other desk commits once this one is waiting inside INS_TICKET on the instance row
  // (the monitoring tables show its statement running).
  std::atomic<bool> sawWaiting{false};
  std::thread releaser([&] {
    db::Database w("watcher");
    w.open(path, testsupport::testCredentials());
    for (int i = 0; i < 1000 && !sawWaiting; ++i) {
      sawWaiting = w.scalar(
                        "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                        "MON$SQL_TEXT CONTAINING 'INS_TICKET' AND "
                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                       .toInt() > 0;
      if (!sawWaiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    w.close();
    release = true;
  });
  const auto out = issue->ConfirmSale(r);
  releaser.join();
  other.join();
  EXPECT_TRUE(sawWaiting);
  EXPECT_EQ(out.status, SaleStatus::SeatTaken);
  EXPECT_EQ(msgs.shown, QStringList{" Данное место продано "});
  EXPECT_NE(out.nextSeat, seat);
  EXPECT_EQ(liveTickets(r.cruiseWork, seat), 1);
  EXPECT_TRUE(model->journal().isEmpty());
}

// The automation driver prints the same sale with its own calls.
class AutomationIssueTest : public TicketIssueTest {
 protected:
  void SetUp() override { open(false); }
  fiscal::AutomationEmulator& driver() {
    return *dynamic_cast<fiscal::AutomationEmulator*>(dm->Fp.OleDriver());
  }
};

TEST_F(AutomationIssueTest, SaleAndCardSaleAndAnnulment) {
  model->setLastDocNumber(300);
  const QDateTime sold = QDateTime::currentDateTime();
  const auto out = issue->ConfirmSale(request(kChernivtsi, "101"), sold);
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), 301);
  const QStringList calls = driver().calls();
  EXPECT_TRUE(
      calls.contains(QStringLiteral("PutToDisplay(СУМА,%1)").arg(base::moneyText(out.total))))
      << calls.join('\n').toStdString();
  EXPECT_TRUE(calls.contains("OpenCheck(1)"));
  EXPECT_TRUE(calls.contains("FreeTextLine(1,0,0,Касир Петренко Олена Іванівна)"));
  EXPECT_TRUE(calls.contains("FreeTextLine(1,0,0,          Рейс 101)"));
  EXPECT_TRUE(calls.contains(QStringLiteral("FiscalLine(Усл перевозчика,0,%1,0,%2,%2,1)")
                                 .arg(base::moneyKopecks(out.fare.fare))
                                 .arg(dm->Fp.driver.DriverMode)));
  EXPECT_TRUE(calls.contains("SetCheckBottomLineEx(1,0,0,Доп. инф. на сайте :)"));
  EXPECT_EQ(calls.filter("CloseCheck").value(0), "CloseCheck()");
  const auto receipts = documents(*model, fiscal::DocKind::Receipt);
  ASSERT_EQ(receipts.size(), 1);
  EXPECT_EQ(receipts[0].cash, base::moneyKopecks(out.total));
  EXPECT_GT(ticket(out.ticket).toDouble("M_CASHBOX"), 0);
  ASSERT_EQ(logLines().size(), 1);
  EXPECT_TRUE(logLines()[0].endsWith(">Последний чек:300>Код:1"));

  sale::SaleRequest card = request(kChernivtsi, "101");
  card.terminalReceipt = 88;
  const auto paid = issue->ConfirmSale(card, sold);
  ASSERT_TRUE(paid.sold());
  EXPECT_TRUE(driver().calls().contains(
      QStringLiteral("CloseCheckEx(0,%1,0,0,0)").arg(base::moneyKopecks(paid.total))));
  EXPECT_EQ(documents(*model, fiscal::DocKind::Receipt).value(1).cashless,
            base::moneyKopecks(paid.total));

  const auto a = issue->AnnulLastTicket(sold.addSecs(30));
  ASSERT_TRUE(a.done) << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(
      driver().calls().contains(QStringLiteral("SetReturnCheckNumber(%1)").arg(paid.checkInf)));
  EXPECT_TRUE(driver().calls().contains(
      QStringLiteral("FreeTextLine(1,0,0,Возвр по чеку %1)").arg(paid.checkInf)));
  EXPECT_EQ(documents(*model, fiscal::DocKind::Return).size(), 1);
  EXPECT_EQ(
      seed.scalar("SELECT TERMINAL FROM RET_TICKET WHERE RET_TICKET = ?", {a.retTicket}).toInt(),
      88);
}

TEST_F(AutomationIssueTest, FailedStepAbandonsTheReceiptAndUndoesTheSale) {
  const sale::SaleRequest r = request(kChernivtsi, "101");
  driver().failNext("FiscalLine", QStringLiteral("Ошибка принтера"));
  const auto out = issue->ConfirmSale(r);
  EXPECT_EQ(out.status, SaleStatus::NotRegistered);
  EXPECT_EQ(msgs.shown, (QStringList{"Ошибка принтера", " Ошибка при печати чека "}));
  EXPECT_EQ(liveTickets(r.cruiseWork, r.seatText.toInt()), 0);
  EXPECT_TRUE(model->journal().isEmpty());
  EXPECT_EQ(reportErrors(), 2);
}

TEST_F(AutomationIssueTest, FreeTicketIsATextDocumentWithItsOwnNumber) {
  sale::SaleRequest r = request(kChernivtsi, "101");
  r.fareInput.category = sale::FreeTravel;
  r.information = QStringLiteral("Дитина до 5 років");
  setSetting("YES_KOMISSION", "F");
  showAmount(r);
  const auto out = issue->ConfirmSale(r);
  ASSERT_EQ(out.total, 0) << out.total;
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  const auto texts = documents(*model, fiscal::DocKind::Text);
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].text.contains("БЕСПЛАТНЫЙ"));
  EXPECT_TRUE(texts[0].text.contains("  СУММА  0,00 РУБ"));
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), texts[0].number);
}

// An answer of GetDocumentsInfo without its layout after printing says nothing about the
// receipt: the ticket (or, for an annulment, the sold ticket) is kept and marked, never
// removed. Also for the free ticket and its annulment, printed as text documents.
TEST_F(AutomationIssueTest, UnreadableNumberAfterPrintingKeepsAndMarksTheTicket) {
  struct Case {
    const char* what;
    QString answer;
    bool free;
  } cases[] = {
      {"empty", QString(), false},
      {"an error text", QStringLiteral("Принтер занят"), false},
      {"short", QStringLiteral("00000003"), false},
      {"free ticket, garbled", QStringLiteral("0000000000xx00000001"), true},
  };
  setSetting("YES_KOMISSION", "F");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sale::SaleRequest r = request(kChernivtsi, "101");
    if (c.free) {
      r.fareInput.category = sale::FreeTravel;
      showAmount(r);
      r.information = QStringLiteral("Дитина до 5 років");
    }
    const int printed = model->journal().size();
    // Readings: before recording, before the receipt, after it and once more.
    driver().answerDocumentsInfoNext(c.answer, 2, 2);
    msgs.shown.clear();
    const auto out = issue->ConfirmSale(r);
    EXPECT_EQ(out.status, SaleStatus::Unknown) << msgs.shown.join('|').toStdString();
    EXPECT_EQ(model->journal().size(), printed + 1);
    ASSERT_GT(out.ticket, 0);
    EXPECT_EQ(ticket(out.ticket).toString("RECONCILE"), "T");
    EXPECT_EQ(liveTickets(r.cruiseWork, r.seatText.toInt()), 1);
  }

  // The annulment of a free ticket: a text document refunding nothing.
  sale::SaleRequest r = request(kChernivtsi, "101");
  r.fareInput.category = sale::FreeTravel;
  showAmount(r);
  r.information = QStringLiteral("Дитина до 5 років");
  const QDateTime sold = QDateTime::currentDateTime();
  const auto out = issue->ConfirmSale(r, sold);
  ASSERT_EQ(out.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  ASSERT_EQ(out.total, 0);
  // Readings: before the refund, after it.
  driver().answerDocumentsInfoNext(QString(), 1);
  msgs.shown.clear();
  const auto a = issue->AnnulLastTicket(sold.addSecs(10));
  EXPECT_FALSE(a.done);
  EXPECT_TRUE(msgs.contains(
      QStringLiteral(" Неизвестно, напечатан ли возврат. Билет %1 сохранен для сверки ")
          .arg(out.ticket)))
      << msgs.shown.join('|').toStdString();
  // The refund is in doubt, not the sale.
  EXPECT_EQ(ticket(out.ticket).toString("RECONCILE"), "R");
}

// A sale prints one document: a number after it that is not the one before plus one (another
// document printed in between, a counter that jumped) cannot be told to be this receipt's.
TEST_F(AutomationIssueTest, NumberAfterThatIsNotTheNextIsUnknown) {
  model->setLastDocNumber(300);
  const sale::SaleRequest r = request(kChernivtsi, "101");
  driver().answerDocumentsInfoNext(QStringLiteral("0000000302000000000000000000001"), 2);
  const auto out = issue->ConfirmSale(r);
  EXPECT_EQ(out.status, SaleStatus::Unknown) << msgs.shown.join('|').toStdString();
  ASSERT_GT(out.ticket, 0);
  EXPECT_EQ(ticket(out.ticket).toInt("CHECK_INF"), 0);
  EXPECT_EQ(ticket(out.ticket).toString("RECONCILE"), "T");
}

// The fare is computed again when the cashier confirms. A tariff changed since the amount was
// shown is said and asked about: refused, nothing is recorded or printed and the new amount is
// given back to show; agreed, the receipt is the new amount the cashier was asked about.
TEST_F(TicketIssueTest, TariffChangedBetweenShowingAndConfirmingIsAskedNeverPrintedSilently) {
  const sale::SaleRequest r = request(kChernivtsi, "101");
  const double shown = base::parseMoney(r.amountText).value_or(0);
  ASSERT_GT(shown, 0);
  // The trip's commission rate is changed meanwhile (its own rate and its dated ones).
  seed.exec("UPDATE CRUISE SET KOMISSION = 25, KOMISSION_FIX = 'F' WHERE CRUISE = ?",
            {r.trip.trip});
  seed.exec("UPDATE CRUISE_PROC SET KOMISSION = 25, KOMISSION_FIX = 'F' WHERE CRUISE = ?",
            {r.trip.trip});
  const double now =
      sale::FareTotal(dm->DbStation, r.fareInput, sale::FareSettings::read(dm->DbStation))
          .value_or(0);
  ASSERT_NE(base::moneyKopecks(now), base::moneyKopecks(shown));
  const int tickets = seed.scalar("SELECT COUNT(*) FROM TICKET").toInt();

  msgs.answer(false);
  const auto refused = issue->ConfirmSale(r);
  EXPECT_EQ(refused.status, SaleStatus::Refused);
  EXPECT_TRUE(refused.fareChanged);
  EXPECT_EQ(base::moneyKopecks(refused.total), base::moneyKopecks(now));
  ASSERT_EQ(msgs.asked.size(), 1);
  EXPECT_EQ(msgs.asked[0],
            QStringLiteral(" Стоимость изменилась: было %1, стало %2. Продать за %2? ")
                .arg(r.amountText, base::moneyText(now)));
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM TICKET").toInt(), tickets);
  EXPECT_TRUE(documents(*model, fiscal::DocKind::Receipt).isEmpty());
  EXPECT_EQ(reportErrors(), 0);

  msgs.answer(true);
  const auto sold = issue->ConfirmSale(r);
  ASSERT_EQ(sold.status, SaleStatus::Sold) << msgs.shown.join('|').toStdString();
  const auto receipts = documents(*model, fiscal::DocKind::Receipt);
  ASSERT_EQ(receipts.size(), 1);
  EXPECT_EQ(receipts[0].total(), base::moneyKopecks(now));
  EXPECT_EQ(base::moneyKopecks(ticket(sold.ticket).toDouble("ITOGO")), base::moneyKopecks(now));
  EXPECT_EQ(msgs.asked.size(), 2);

  // The amount shown again is the one confirmed: no question.
  sale::SaleRequest again = request(kChernivtsi, "101");
  EXPECT_EQ(issue->ConfirmSale(again).status, SaleStatus::Sold);
  EXPECT_EQ(msgs.asked.size(), 2);
  EXPECT_TRUE(msgs.unexpected.isEmpty());
}

// The refund names the sale's receipt: the number the register gave the sale, also when it
// could not be written into the ticket (it waits in the journal).
TEST_F(TicketIssueTest, AnnulmentRefersToTheSalesReceiptEvenWhenItsNumberWasNotWritten) {
  model->setLastDocNumber(60);
  const QDateTime sold = QDateTime::currentDateTime();
  const auto out = issue->ConfirmSale(request(kChernivtsi, "101"), sold);
  ASSERT_TRUE(out.sold()) << msgs.shown.join('|').toStdString();
  ASSERT_EQ(out.checkInf, 61);
  // As after a write of the number that failed: the ticket holds 0, the journal the number.
  seed.exec("UPDATE TICKET SET CHECK_INF = 0 WHERE TICKET = ?", {out.ticket});
  seed.exec(
      "INSERT INTO REPORT_ER (CASHIER, CHECKOUT, CHECK_INF, TICKET, KOD) VALUES (1, 1, ?, ?, 1)",
      {out.checkInf, out.ticket});
  msgs.shown.clear();
  const auto a = issue->AnnulLastTicket(sold.addSecs(10));
  ASSERT_TRUE(a.done) << msgs.shown.join('|').toStdString();
  const auto refunds = documents(*model, fiscal::DocKind::Return);
  ASSERT_EQ(refunds.size(), 1);
  EXPECT_EQ(refunds[0].header.value(0), QStringLiteral("Возврат по чеку : 61"));
  EXPECT_TRUE(logLines().last().startsWith(QStringLiteral(">По чеку:61>")));
}

// A refund whose outcome is unknown marks the refund, not the sale: the ticket stays sold with
// its own number, it is listed as a refund to reconcile, and the number found in the register's
// journal becomes the refund's record, never the sale's.
TEST_F(TicketIssueTest, UnknownRefundIsMarkedAsTheRefundAndReconciledAsOne) {
  const QDateTime sold = QDateTime::currentDateTime();
  const auto out = issue->ConfirmSale(request(kChernivtsi, "101"), sold);
  ASSERT_TRUE(out.sold()) << msgs.shown.join('|').toStdString();
  // The refund prints, its answer is lost and the number cannot be read after it.
  emulator->addFault({.path = "/freceipt", .dropAfterPrint = true});
  emulator->addFault({.path = "/cyclestate", .skip = 1, .count = 1, .status = 503});
  msgs.shown.clear();
  const auto a = issue->AnnulLastTicket(sold.addSecs(10));
  EXPECT_FALSE(a.done);
  EXPECT_EQ(documents(*model, fiscal::DocKind::Return).size(), 1);
  const db::Row t = ticket(out.ticket);
  EXPECT_EQ(t.toString("RECONCILE").trimmed(), "R");
  EXPECT_EQ(t.toInt("CHECK_INF"), out.checkInf);
  EXPECT_EQ(t.toInt("RET_TICKET"), 0);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE TICKET = ? AND INF = ?",
                        {out.ticket, QStringLiteral("Сверить возврат билета %1").arg(out.ticket)})
                .toInt(),
            1);

  const auto pending = sale::TicketsToReconcile(seed, 1);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(pending[0].refund);
  EXPECT_EQ(pending[0].saleReceipt, out.checkInf);
  EXPECT_FALSE(pending[0].journal.isEmpty());

  sale::MarkReconciled(seed, out.ticket, out.checkInf + 5);
  const db::Row after = ticket(out.ticket);
  EXPECT_EQ(after.toInt("CHECK_INF"), out.checkInf);  // the sale's number stays
  EXPECT_TRUE(after.isNull("RECONCILE"));
  const auto ret = seed.first("SELECT * FROM RET_TICKET WHERE TICKET = ?", {out.ticket});
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret->toInt("CHECK_INF"), out.checkInf + 5);
  EXPECT_EQ(after.toInt("RET_TICKET"), ret->toInt("RET_TICKET"));
  // The number found is the last the register printed in the refund's period.
  EXPECT_EQ(
      seed.scalar("SELECT CHECK_INF FROM Z_OTCH WHERE Z_OTCH = ?", {ret->toInt("Z_OTCH")}).toInt(),
      out.checkInf + 5);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE TICKET = ? AND CHECK_INF = ? AND "
                        "KOD = 11",
                        {out.ticket, out.checkInf + 5})
                .toInt(),
            1);
  EXPECT_TRUE(sale::TicketsToReconcile(seed, 1).empty());
}

// A group's placeholder is filled through the one seat gate: a closed instance, a seat beyond
// the bus and a seat another live ticket rides on over the stretch are refused for it too,
// and the placeholder stays as it was.
TEST_F(TicketIssueTest, PlaceholderFillPassesTheSeatGate) {
  struct Case {
    const char* what;
    std::function<void(db::Database&, int cw, int seat)> before;
    int seat;  // 0: the proposed seat
    SaleStatus status;
  };
  const std::vector<Case> cases = {
      {"free seat", [](db::Database&, int, int) {}, 0, SaleStatus::Sold},
      {"seat sold meanwhile",
       [](db::Database& d, int cw, int seat) {
         d.exec(
             "INSERT INTO TICKET (CRUISE_WORK, SEAT, FROM_ST, TO_ST, CHECK_INF, ITOGO) "
             "VALUES (?, ?, ?, ?, 5, 10)",
             {cw, seat, kHome, kChernivtsi});
       },
       0, SaleStatus::SeatTaken},
      {"instance closed meanwhile",
       [](db::Database& d, int cw, int) {
         d.exec("UPDATE CRUISE_WORK SET CLOSED = 'T' WHERE CRUISE_WORK = ?", {cw});
       },
       0, SaleStatus::Refused},
      {"bus made smaller",
       [](db::Database& d, int cw, int seat) {
         d.exec("UPDATE CRUISE_WORK SET SEAT = ? WHERE CRUISE_WORK = ?", {seat - 1, cw});
       },
       5, SaleStatus::Refused},
  };
  int day = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sale::SaleRequest r = request(kChernivtsi, "101", c.seat, kHome, today.addDays(day++));
    const int seat = r.seatText.toInt();
    const int placeholder =
        seed.first("EXECUTE PROCEDURE INS_TICKET(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   {r.cruiseWork, seat, 0, 0, 0, 0, 0, 0, QString(), 0, 0, kChernivtsi, 1, 1,
                    QTime(8, 0), QTime(9, 0), db::nullInt(), kHome})
            ->toInt("RTICKET");
    seed.exec("UPDATE TICKET SET BAGGAGE = -1 WHERE TICKET = ?", {placeholder});
    r.placeholder = placeholder;
    c.before(seed, r.cruiseWork, seat);
    msgs.shown.clear();
    const auto out = issue->ConfirmSale(r);
    EXPECT_EQ(out.status, c.status) << msgs.shown.join('|').toStdString();
    const db::Row p = ticket(placeholder);
    if (c.status == SaleStatus::Sold) {
      EXPECT_GT(p.toInt("CHECK_INF"), 0);
      EXPECT_EQ(out.ticket, placeholder);
    } else {
      EXPECT_EQ(p.toInt("BAGGAGE"), -1);
      EXPECT_EQ(p.toInt("CHECK_INF"), 0);
    }
  }
}
