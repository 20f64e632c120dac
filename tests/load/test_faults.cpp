// Faults on the money path of a sale, one step at a time: before the receipt is sent, after
// it printed but before the answer, while the number after is read, while the number is
// written. The fault is the register's (through the fiscal-emulator's control), a dropped
// database connection, or the desk process killed. Then the desk starts again (the
// administrator frees a desk that died) and the database and the register must agree:
// nothing registered is lost, nothing unregistered stays sold, and what could not be decided
// is marked for reconciliation and listed to the cashier at the login.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <memory>

#include "db/database.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "tools/desk-driver/fleet.h"

using namespace deskdriver;

namespace {

constexpr int kDesk = 1;

enum class Action {
  Answer,          // the desk gets through the sale and answers
  Kill,            // the desk is killed once the trigger request reaches the register
  DropConnection,  // the desk's database connection is cut once the trigger request arrives
};

// How it must end once the desk has started again.
enum class End {
  Sold,       // registered, the number in the ticket
  Undone,     // no receipt, no ticket
  Reconcile,  // the receipt printed, its number unknown: ticket marked and listed
  Held,       // nothing printed, but nothing proves it: ticket marked and listed, kept
};

struct Scenario {
  const char* name;
  const char* faults;  // the emulator's /_control body
  Action action;
  int trigger;  // the n-th request of the sale (1: the first) that sets off the action
  const char* triggerPath;
  const char* answer;  // the SALE result when the desk answers
  End end;
  bool loseLogLine = false;  // the desk's last log line is gone when it starts again
};

// Requests of one sale: /cyclestate (the register answers before anything is written),
// /cyclestate (the number before), /connect, /freceipt, /cyclestate (the number after),
// /cyclestate (the cash figures).
const Scenario kScenarios[] = {
    {"BeforeSendingTheRegisterRefuses", R"({"path":"/freceipt","status":500})", Action::Answer, 0,
     "", "NotRegistered", End::Undone},
    {"BeforeSendingTheConnectionDrops", R"({"path":"/cyclestate","delayMs":2500})",
     Action::DropConnection, 1, "/cyclestate", "Refused", End::Undone},
    {"BeforeSendingTheDeskDies", R"({"path":"/connect","delayMs":8000})", Action::Kill, 3,
     "/connect", "", End::Undone},
    // Killed after the log line, before the receipt; then the line is lost (a disk restored
    // from a copy, a log removed by hand): no line proves nothing, the ticket waits.
    {"AfterTheLogLineTheDeskDiesAndTheLineIsLost", R"({"path":"/connect","delayMs":8000})",
     Action::Kill, 3, "/connect", "", End::Held, true},
    {"AfterPrintingNoAnswer", R"({"path":"/freceipt","dropAfterPrint":true})", Action::Answer, 0,
     "", "Sold", End::Sold},
    {"AfterPrintingNoAnswerAndNoNumber",
     R"({"faults":[{"path":"/freceipt","dropAfterPrint":true},)"
     R"({"path":"/cyclestate","skip":2,"count":2,"status":500}]})",
     Action::Answer, 0, "", "Unknown", End::Reconcile},
    {"AfterPrintingTheDeskDies", R"({"path":"/freceipt","delayMs":8000})", Action::Kill, 4,
     "/freceipt", "", End::Sold},
    {"NumberAfterUnreadable", R"({"path":"/cyclestate","skip":2,"count":2,"status":500})",
     Action::Answer, 0, "", "Unknown", End::Reconcile},
    {"NumberAfterNotMoved", R"({"path":"/freceipt","keepDocNumber":true})", Action::Answer, 0, "",
     "NotRegistered", End::Undone},
    {"NumberAfterTheDeskDies", R"({"path":"/cyclestate","skip":2,"delayMs":8000})", Action::Kill, 5,
     "/cyclestate", "", End::Sold},
    {"WritingTheNumberTheConnectionDrops", R"({"path":"/cyclestate","skip":2,"delayMs":2500})",
     Action::DropConnection, 5, "/cyclestate", "Sold", End::Sold},
};

void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

class SaleFaultTest : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    location = testsupport::serverDatabase(db::DbKind::Station, true);
    check.open(location, server.credentials);
    QString error;
    ASSERT_TRUE(reg.start(&error)) << error.toStdString();
    static int n = 0;
    work = testsupport::tempDir() + QStringLiteral("/faultdesk%1").arg(n++);
    prepareWorkDir(work, location, kDesk);
  }

  std::unique_ptr<DeskProcess> startDesk() {
    auto d = std::make_unique<DeskProcess>();
    // Trip 105 to Чернівці, the seat the window proposes.
    d->start({"--work", work, "--cashier", "101", "--trips", "105", "--to", "8", "--stdin"},
             withCashierPassword(deskEnvironment(server.deskCredentials, reg.port(), 1500),
                                 QStringLiteral("1111")));
    return d;
  }

  QStringList newRequests(int before) { return reg.requestPaths().mid(before); }

  testsupport::TestServer server;
  QString location;
  db::Database check{"check"};
  EmulatorProcess reg;
  QString work;
};

}  // namespace

TEST_P(SaleFaultTest, DatabaseAndRegisterAgreeOnceTheDeskStartsAgain) {
  const Scenario& s = GetParam();
  auto desk = startDesk();
  ASSERT_FALSE(desk->waitFor("READY", 30000).isEmpty()) << desk->lines().join('\n').toStdString();
  // A sale that goes through first: the register and the log have a past.
  desk->send("sell");
  ASSERT_TRUE(desk->waitFor("SALE", 30000).startsWith("SALE Sold"))
      << desk->lines().join('\n').toStdString();
  ASSERT_FALSE(desk->waitFor("READY", 30000).isEmpty());
  const int afterFirst = check.scalar("SELECT MAX(TICKET) FROM TICKET").toInt();

  const int before = static_cast<int>(reg.requestPaths().size());
  ASSERT_TRUE(reg.control(s.faults));
  desk->send("sell");

  if (s.action != Action::Answer) {
    // Wait for the request that sets the fault off.
    QElapsedTimer t;
    t.start();
    QStringList paths;
    while (t.elapsed() < 30000) {
      paths = newRequests(before);
      if (paths.size() >= s.trigger) break;
      QThread::msleep(20);
    }
    ASSERT_GE(paths.size(), s.trigger) << paths.join(' ').toStdString();
    ASSERT_EQ(paths[s.trigger - 1], s.triggerPath) << paths.join(' ').toStdString();
    if (s.action == Action::Kill) {
      desk->kill();
    } else {
      // The desk's own attachment is cut, as a server or network failure would cut it.
      check.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ?", {desk->pid()});
    }
  }
  if (s.action != Action::Kill) {
    const QString sale = desk->waitFor("SALE", 30000);
    EXPECT_TRUE(sale.startsWith(QStringLiteral("SALE %1 ").arg(s.answer)))
        << sale.toStdString() << "\n"
        << desk->lines().join('\n').toStdString();
    desk->send("quit");
    ASSERT_TRUE(desk->finish(30000));
  }
  // The register has done what it was doing when the desk died.
  QThread::msleep(200);
  if (s.loseLogLine) {
    // The desk's log (LOG/ of its folder) loses its last line: the one of the killed sale.
    const QStringList logs = QDir(work + "/LOG").entryList({"St_*.log"}, QDir::Files, QDir::Time);
    ASSERT_FALSE(logs.isEmpty());
    QFile f(work + "/LOG/" + logs.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    f.close();
    const int killed = check.scalar("SELECT MAX(TICKET) FROM TICKET").toInt();
    ASSERT_GT(killed, afterFirst);
    ASSERT_TRUE(lines.last().contains(QStringLiteral(">Билет:%1>").arg(killed)))
        << lines.join('\n').toStdString();
    lines.removeLast();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((lines.join('\n') + '\n').toUtf8());
    f.close();
  }

  // The desk starts again. One that died, or lost its connection and so could not clear
  // its in-work flags, is freed first, as the administrator does.
  if (s.action != Action::Answer) releaseDesk(check, kDesk);
  auto again = startDesk();
  ASSERT_FALSE(again->waitFor("READY", 30000).isEmpty()) << again->lines().join('\n').toStdString();
  again->send("quit");
  ASSERT_TRUE(again->finish(30000));
  const QStringList listed = again->linesStartingWith(QStringLiteral("MSG: Сверьте"));

  const auto journal = reg.journal();
  ASSERT_TRUE(journal.has_value());
  const Agreement a = checkAgreement(check, {{kDesk, *journal}}, afterFirst - 1);
  EXPECT_TRUE(a.problems.isEmpty()) << a.problems.join('\n').toStdString();
  const int tickets =
      check.scalar("SELECT COUNT(*) FROM TICKET WHERE TICKET > ?", {afterFirst}).toInt();
  switch (s.end) {
    case End::Sold:
      EXPECT_EQ(tickets, 1);
      EXPECT_EQ(a.receipts, 2);
      EXPECT_EQ(a.liveTickets, 2);
      EXPECT_TRUE(a.unmatchedReceipts.empty());
      EXPECT_TRUE(a.marked.empty());
      EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();
      // A desk that stopped before writing the number had it written at its next login.
      if (s.action != Action::Answer) {
        EXPECT_EQ(check
                      .scalar("SELECT COUNT(*) FROM REPORT_ER WHERE TICKET > ? AND INF LIKE ?",
                              {afterFirst, QStringLiteral("%после сбоя")})
                      .toInt(),
                  1);
      }
      break;
    case End::Undone:
      EXPECT_EQ(tickets, 0);
      EXPECT_EQ(a.receipts, 1);
      EXPECT_TRUE(a.unmatchedReceipts.empty());
      EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();
      break;
    case End::Held: {
      ASSERT_EQ(a.marked.size(), 1u);
      EXPECT_EQ(tickets, 1);
      EXPECT_EQ(a.receipts, 1);  // only the first sale's
      EXPECT_TRUE(a.unmatchedReceipts.empty());
      ASSERT_EQ(listed.size(), 1) << again->lines().join('\n').toStdString();
      EXPECT_TRUE(listed[0].contains(QStringLiteral("Билет %1 ").arg(a.marked[0])))
          << listed[0].toStdString();
      break;
    }
    case End::Reconcile: {
      ASSERT_EQ(a.marked.size(), 1u);
      // Its receipt printed and waits in the journal for the cashier to match it.
      EXPECT_EQ(a.unmatchedReceipts.size(), 1u);
      ASSERT_EQ(listed.size(), 1) << again->lines().join('\n').toStdString();
      EXPECT_TRUE(listed[0].contains(QStringLiteral("Билет %1 ").arg(a.marked[0])))
          << listed[0].toStdString();
      break;
    }
  }
  const std::vector<int> instances = instancesSoldAfter(check, afterFirst - 1);
  EXPECT_TRUE(checkSeats(check, instances).isEmpty());
  const QStringList counts = checkSeatCounts(check, instances);
  EXPECT_TRUE(counts.isEmpty()) << counts.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(MoneyPath, SaleFaultTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& i) {
                           return std::string(i.param.name);
                         });
