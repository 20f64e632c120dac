// Sales a desk left unfinished (ticket recorded, receipt number never written) settled at the
// next login from the REPORT_ER journal, the daily log and the register's number, against a
// real embedded demo database and the driver service emulator.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "desk/dmst.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "money/registration.h"
#include "sale/unfinished_sales.h"
#include "shift/login.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "trips/instances.h"

namespace {

constexpr int kDesk = 1;
constexpr int kChernivtsi = 8;

class UnfinishedSalesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString path = testsupport::freshDatabase(db::DbKind::Station, true);
    seed.open(path, testsupport::testCredentials());
    model = std::make_shared<fiscal::RegisterModel>();
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    ASSERT_NE(emulator->start(0), 0);
    static int n = 0;
    workDir = testsupport::tempDir() + "/settledesk" + QString::number(n++);
    QDir().mkpath(workDir);
    write("station.ini", (path + "\r\n1\r\n").toUtf8());
    write("station.fp", "COM: 3\r\n");
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 3000;
    ops = std::make_unique<shift::FiscalRegisterOps>(dm->Fp);
    login = std::make_unique<shift::LoginService>(*dm, *ops);
    login->afterLogin = [this] { ++afterLoginRuns; };
    ASSERT_EQ(login->checkNomer("101"), shift::LoginService::Step::AskPassword);
    ASSERT_EQ(login->checkPassword("1111"), shift::LoginService::Step::Menu)
        << msgs.shown.join('|').toStdString();
    ASSERT_EQ(afterLoginRuns, 1);
    const int trip = seed.scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = '105'").toInt();
    cw = trips::FindOrCreateCruise_Work(seed, trip, QDate::currentDate().addDays(3),
                                        trips::TripSettings::read(seed));
    ASSERT_GT(cw, 0);
    msgs.shown.clear();
  }

  void write(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // A ticket recorded as the confirmation records it, with receipt number 0.
  int recordTicket(int seat) {
    db::Database::Transaction t(seed);
    const auto row =
        seed.first("EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   {cw, seat, 250.0, 10.0, 10.0, 0, 0.0, 0, QString(), 0.0, 270.0, kChernivtsi, 1,
                    kDesk, QTime(13, 15), QTime(16, 14), db::nullInt(), 1});
    t.commit();
    return row->toInt("RTICKET");
  }
  // The daily log line of a receipt, as the registration helper writes it before sending.
  void logReceipt(int ticket, int seat, int lastCheckNo) {
    ASSERT_TRUE(
        dm->WriteMoneyLog(money::registrationLogLine(
                              QStringLiteral(">Ведомость:%1>Место:%2>Рейс:105").arg(cw).arg(seat),
                              lastCheckNo, 1, ticket),
                          kDesk));
  }
  void logOtherOperation(int lastCheckNo) {
    dm->WriteLog(
        money::registrationLogLine(QStringLiteral(">Сумма:20.00>Услуга:Камера"), lastCheckNo, 6),
        kDesk);
  }
  db::Row ticket(int id) { return *seed.first("SELECT * FROM TICKET WHERE TICKET = ?", {id}); }
  bool exists(int id) {
    return seed.scalar("SELECT COUNT(*) FROM TICKET WHERE TICKET = ?", {id}).toInt() == 1;
  }

  testsupport::ScriptedMessages msgs;
  db::Database seed{"seed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  QString workDir;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<shift::FiscalRegisterOps> ops;
  std::unique_ptr<shift::LoginService> login;
  int afterLoginRuns = 0;
  int cw = 0;
};

}  // namespace

TEST_F(UnfinishedSalesTest, TheLogAndTheRegistersNumberDecide) {
  // What the desk wrote before it stopped, where the register stands now, and the outcome.
  enum Outcome { Registered, Removed, Marked };
  struct Case {
    const char* what;
    bool ownLine;    // the ticket's own line is the last money line
    bool otherLine;  // an earlier operation's line (before the ticket's, or alone)
    int lastCheckNo;
    int registerNow;
    Outcome outcome;
    bool ownKey = true;  // the line names this ticket (else another one on the same seat)
  };
  const Case cases[] = {
      {"stopped before sending", true, true, 7, 7, Removed},
      {"stopped after printing", true, false, 7, 8, Registered},
      {"other documents printed since", true, false, 7, 9, Marked},
      // A missing line proves nothing: it may have been lost.
      {"stopped before the line: nothing printed since the last operation", false, true, 7, 8,
       Marked},
      {"the last line is another ticket's on the same seat", true, false, 7, 7, Marked, false},
      {"stopped before the line, a document printed since", false, true, 7, 9, Marked},
      {"no line at all", false, false, 0, 4, Marked},
  };
  int seat = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(dm->logFileName(kDesk, QDate::currentDate()));
    const int t = recordTicket(seat);
    if (c.otherLine) logOtherOperation(c.ownLine ? c.lastCheckNo - 1 : c.lastCheckNo);
    if (c.ownLine) logReceipt(c.ownKey ? t : t + 1000, seat, c.lastCheckNo);
    model->setLastDocNumber(c.registerNow);

    const sale::SettledSales s = sale::SettleUnfinishedSales(*dm);
    switch (c.outcome) {
      case Registered:
        EXPECT_EQ(s.registered, std::vector<int>{t});
        EXPECT_EQ(ticket(t).toInt("CHECK_INF"), c.registerNow);
        EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE TICKET = ? AND CHECK_INF = ?",
                              {t, c.registerNow})
                      .toInt(),
                  1);
        break;
      case Removed:
        EXPECT_EQ(s.removed, std::vector<int>{t});
        EXPECT_FALSE(exists(t));
        EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE TICKET = ? AND INF = ?",
                              {t, QStringLiteral("Удалить билет %1").arg(t)})
                      .toInt(),
                  1);
        break;
      case Marked:
        EXPECT_EQ(s.marked, std::vector<int>{t});
        EXPECT_EQ(ticket(t).toInt("CHECK_INF"), 0);
        EXPECT_EQ(ticket(t).toString("RECONCILE"), "T");
        break;
    }
    // Decided once: a second login finds nothing left to settle.
    const sale::SettledSales again = sale::SettleUnfinishedSales(*dm);
    EXPECT_TRUE(again.registered.empty() && again.removed.empty() && again.marked.empty());
    ++seat;
  }
}

TEST_F(UnfinishedSalesTest, AJournalledNumberIsWrittenWhateverTheLogSays) {
  const int t = recordTicket(3);
  seed.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT,CHECK_INF,TICKET,INF,KOD) VALUES(1,1,12,?,?,1)",
            {t, QStringLiteral("Чек 12 не записан в билет %1").arg(t)});
  // A refund's number journalled for the same ticket is not the sale's.
  seed.exec(
      "INSERT INTO REPORT_ER(CASHIER,CHECKOUT,CHECK_INF,TICKET,INF,KOD) VALUES(1,1,13,?,?,11)",
      {t, QStringLiteral("Возврат 13 не записан, билет %1").arg(t)});
  model->setLastDocNumber(40);
  const sale::SettledSales s = sale::SettleUnfinishedSales(*dm);
  EXPECT_EQ(s.registered, std::vector<int>{t});
  EXPECT_EQ(ticket(t).toInt("CHECK_INF"), 12);
  EXPECT_GE(
      seed.scalar("SELECT CHECK_INF FROM Z_OTCH WHERE Z_OTCH = ?", {ticket(t).toInt("Z_OTCH")})
          .toInt(),
      12);
}

// The journalled number goes into the ticket only while it still waits for one: when the
// write touches no row (another desk wrote a number meanwhile), nothing is overwritten, the
// ticket is marked for reconciliation and the number stays in the journal.
TEST_F(UnfinishedSalesTest, ANumberWriteThatTouchesNoRowMarksTheTicket) {
  const int t = recordTicket(3);
  seed.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT,CHECK_INF,TICKET,INF,KOD) VALUES(1,1,12,?,?,1)",
            {t, QStringLiteral("Чек 12 не записан в билет %1").arg(t)});
  bool done = false;
  db::Database::tracer = [&](const db::Database& db, db::Database::TraceStep step,
                             const QString& sql, const db::Params&) {
    if (done || &db == &seed || step != db::Database::TraceStep::Statement ||
        !sql.startsWith(QLatin1String("UPDATE TICKET SET CHECK_INF = ? WHERE TICKET = ?")))
      return;
    done = true;  // another desk, just before this write
    seed.exec("UPDATE TICKET SET CHECK_INF = 99 WHERE TICKET = ?", {t});
  };
  const sale::SettledSales s = sale::SettleUnfinishedSales(*dm);
  db::Database::tracer = nullptr;
  ASSERT_TRUE(done);
  EXPECT_TRUE(s.registered.empty());
  EXPECT_EQ(s.marked, std::vector<int>{t});
  EXPECT_EQ(ticket(t).toInt("CHECK_INF"), 99);
  EXPECT_EQ(ticket(t).toString("RECONCILE").trimmed(), "T");
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE TICKET = ? AND CHECK_INF = 12 AND "
                        "INF = ?",
                        {t, QStringLiteral("Чек 12 не записан в билет %1 после сбоя").arg(t)})
                .toInt(),
            1);
}

TEST_F(UnfinishedSalesTest, SeveralUnfinishedOrASilentRegisterAreLeftToTheCashier) {
  const int a = recordTicket(4);
  const int b = recordTicket(5);
  logReceipt(b, 5, 7);
  model->setLastDocNumber(8);
  EXPECT_EQ(sale::SettleUnfinishedSales(*dm).marked, (std::vector<int>{a, b}));

  const int c = recordTicket(6);
  logReceipt(c, 6, 8);
  fiscal::ServiceEmulator::Fault silent;
  silent.path = "/cyclestate";
  silent.status = 500;
  silent.count = 100;
  emulator->addFault(silent);
  EXPECT_EQ(sale::SettleUnfinishedSales(*dm).marked, std::vector<int>{c});
}

TEST_F(UnfinishedSalesTest, BookingsHoldsPlaceholdersAndOtherDesksAreNoUnfinishedSale) {
  const int booking = recordTicket(7);
  seed.exec("UPDATE TICKET SET PREV_TICKET_KOD = 5 WHERE TICKET = ?", {booking});
  const int hold = recordTicket(8);
  seed.exec("UPDATE TICKET SET BLK = 'T' WHERE TICKET = ?", {hold});
  const int placeholder = recordTicket(9);
  seed.exec("UPDATE TICKET SET BAGGAGE = -1 WHERE TICKET = ?", {placeholder});
  const int otherDesk = recordTicket(10);
  seed.exec("UPDATE TICKET SET CHECKOUT = 2 WHERE TICKET = ?", {otherDesk});
  const sale::SettledSales s = sale::SettleUnfinishedSales(*dm);
  EXPECT_TRUE(s.registered.empty() && s.removed.empty() && s.marked.empty());
  for (int t : {booking, hold, placeholder, otherDesk}) {
    EXPECT_TRUE(exists(t));
    EXPECT_EQ(ticket(t).toString("RECONCILE"), "");
  }
}

TEST_F(UnfinishedSalesTest, AfterLoginListsWhatWaitsForReconciliation) {
  const int kept = recordTicket(11);
  seed.exec("UPDATE TICKET SET RECONCILE = 'T' WHERE TICKET = ?", {kept});
  const int open = recordTicket(12);  // no line, no earlier operation: undecided
  model->setLastDocNumber(3);
  sale::AfterLogin(*dm);
  ASSERT_EQ(msgs.shown.size(), 1) << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(msgs.shown[0].startsWith(QStringLiteral("Сверьте с журналом кассового аппарата")));
  EXPECT_TRUE(msgs.shown[0].contains(QStringLiteral("Билет %1 ").arg(kept)));
  EXPECT_TRUE(msgs.shown[0].contains(QStringLiteral("Билет %1 ").arg(open)));

  // Nothing waiting: nothing shown.
  seed.exec("DELETE FROM TICKET WHERE TICKET IN (?, ?)", {kept, open});
  msgs.shown.clear();
  sale::AfterLogin(*dm);
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('|').toStdString();
}

TEST_F(UnfinishedSalesTest, TheAfterLoginStepRunsOnlyOnASuccessfulLogin) {
  login->closeSequence();
  shift::LoginService again(*dm, *ops);
  int runs = 0;
  again.afterLogin = [&] { ++runs; };
  ASSERT_EQ(again.checkNomer("101"), shift::LoginService::Step::AskPassword);
  EXPECT_EQ(again.checkPassword("0000"), shift::LoginService::Step::StayOnPassword);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(again.checkPassword("1111"), shift::LoginService::Step::Menu);
  EXPECT_EQ(runs, 1);
}

// A booking this desk claimed for buy-out and never let go (the desk stopped while its receipt
// was printing) is settled at the next login: given back when nothing printed, otherwise kept
// for the cashier as a sale waiting for its number, which "not printed" turns into the booking
// again. Another desk's claim is not this desk's to settle.
TEST_F(UnfinishedSalesTest, ABuyOutLeftClaimedIsSettledAndNeverLosesTheBooking) {
  constexpr int kCode = 77;
  constexpr int kKind = 5;
  auto claimedBooking = [&](int seat, int desk) {
    const int t = seed.first("EXECUTE PROCEDURE INS_TICKET_PREV (?, ?, ?, ?, ?, ?)",
                             {cw, seat, kCode, kKind, kChernivtsi, 1})
                      ->toInt("RTICKET");
    seed.exec("UPDATE TICKET SET BLK = 'B', CLAIM_CHECKOUT = ? WHERE TICKET = ?", {desk, t});
    seed.commit();
    return t;
  };
  auto logBuyOut = [&](int ticket, int lastCheckNo) {
    ASSERT_TRUE(dm->WriteMoneyLog(
        money::registrationLogLine(QStringLiteral(">Ведомость:%1>Бронь:%2").arg(cw).arg(kCode),
                                   lastCheckNo, 10, ticket),
        kDesk));
  };
  auto isTheBooking = [&](int t) {
    const db::Row r = ticket(t);
    EXPECT_EQ(r.toInt("PREV_TICKET"), kKind);
    EXPECT_EQ(r.toInt("PREV_TICKET_KOD"), kCode);
    EXPECT_EQ(r.toString("BLK").trimmed(), "");
    EXPECT_EQ(r.toInt("CLAIM_CHECKOUT"), 0);
    EXPECT_EQ(r.toString("RECONCILE").trimmed(), "");
    EXPECT_EQ(r.toInt("CHECK_INF"), 0);
  };

  {
    SCOPED_TRACE("stopped before sending: the booking is given back");
    QFile::remove(dm->logFileName(kDesk, QDate::currentDate()));
    const int t = claimedBooking(11, kDesk);
    logBuyOut(t, 7);
    model->setLastDocNumber(7);
    const sale::SettledSales s = sale::SettleUnfinishedSales(*dm);
    EXPECT_EQ(s.restored, std::vector<int>{t});
    isTheBooking(t);
  }
  for (const bool line : {true, false}) {
    SCOPED_TRACE(line ? "the register moved on after the line" : "no line of the buy-out");
    QFile::remove(dm->logFileName(kDesk, QDate::currentDate()));
    const int t = claimedBooking(line ? 12 : 13, kDesk);
    if (line) logBuyOut(t, 7);
    model->setLastDocNumber(8);
    const sale::SettledSales s = sale::SettleUnfinishedSales(*dm);
    EXPECT_EQ(s.marked, std::vector<int>{t});
    const db::Row r = ticket(t);
    EXPECT_EQ(r.toString("RECONCILE").trimmed(), "T");
    EXPECT_EQ(r.toInt("PREV_TICKET_KOD"), 0);
    EXPECT_EQ(r.toString("BUYOUT_PREV").trimmed(), QStringLiteral("5/77"));
    EXPECT_EQ(r.toInt("CHECKOUT"), kDesk);
    // The cashier finds it in the list and says the receipt did not print.
    const auto waiting = money::TicketsToReconcile(seed, kDesk);
    const auto it = std::find_if(waiting.begin(), waiting.end(),
                                 [&](const money::ReconcileTicket& w) { return w.ticket == t; });
    ASSERT_NE(it, waiting.end());
    sale::RecordReconciliation(*dm, *it, {false, 0, true});
    seed.commit();
    isTheBooking(t);
  }
  {
    SCOPED_TRACE("another desk's claim");
    const int t = claimedBooking(14, 2);
    const sale::SettledSales s = sale::SettleUnfinishedSales(*dm);
    EXPECT_TRUE(s.restored.empty() && s.marked.empty());
    EXPECT_EQ(ticket(t).toString("BLK").trimmed(), "B");
  }
}
