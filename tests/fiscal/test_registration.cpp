// The registration of a money operation: number before, log line, receipt, number after, and
// the decision, with the driver service and with the automation driver.

#include "tests/fiscal/fiscal_fixture.h"

using namespace fiscaltest;
using fiscal::FiscalClient;
using fiscal::Json;
using money::Outcome;

namespace {

// A fee receipt of 25.00 in cash, as an operation of the desk would build it for either
// driver.
fiscal::Receipt feeReceipt(double amount = 25) {
  fiscal::Receipt r;
  r.desk = 3;
  r.header = {"КВИТАНЦИЯ"};
  r.lines = {"КВИТАНЦИЯ"};
  // Item and cash go through the same moneyKopecks call, so the receipt's sum and its payment
  // always agree.
  r.items = {{"Сбор за хранение", base::moneyKopecks(amount), 1, 1, {}, 895}};
  r.cash = base::moneyKopecks(amount);
  r.footer = {"--------------"};
  r.tableMode = 1;
  return r;
}

// The registration of a receipt on the desk's register, its log lines collected here.
money::Registration registerOn(FiscalClient& c, const QString& logText, int code,
                               const fiscal::Receipt& receipt) {
  fiscal::DeskRegister reg(c);
  // The writer passes each line to the client's writeLog, which in the fixture appends to
  // logLines. It always answers true, so logging never fails in these tests.
  return money::registerReceipt(reg, receipt, logText, code, [&c](const QString& line) {
    if (c.writeLog) c.writeLog(line);
    return true;
  });
}

}  // namespace

using RegisterService = FiscalTest;

// The number is read before (41), the log line is written with that number and the code, then come
// a connect, the receipt, and a second read (42). A changed number means Registered.
TEST_F(RegisterService, ChangedNumberRegistersAndTheLogLineComesFirst) {
  startService();
  model->setLastDocNumber(41);
  auto& c = connectedClient();
  auto receipt = feeReceipt();
  const auto r = registerOn(c, ">Фио:Петренко>Сумма:25.00", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::Registered);
  EXPECT_EQ(r.lastCheckNo, 41);
  EXPECT_EQ(r.newCheckNo, 42);
  EXPECT_TRUE(r.sent);
  EXPECT_EQ(logLines, QStringList{">Фио:Петренко>Сумма:25.00>Последний чек:41>Код:8"});
  QStringList paths;
  for (const auto& q : service->requests()) paths << q.path;
  // A new connection for each receipt.
  EXPECT_EQ(paths, (QStringList{"/cyclestate", "/connect", "/freceipt", "/cyclestate"}));
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(RegisterService, UnchangedNumberIsNotRegistered) {
  startService();
  model->setLastDocNumber(7);
  auto& c = connectedClient();
  // The receipt is accepted but the counter stays at 7; equal numbers before and after mean
  // NotRegistered, and no message is shown.
  service->addFault({.path = "/freceipt", .keepDocNumber = true});
  auto receipt = feeReceipt();
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::NotRegistered);
  EXPECT_EQ(r.lastCheckNo, 7);
  EXPECT_EQ(r.newCheckNo, 7);
  EXPECT_TRUE(messages.shown.isEmpty());
}

// 0 is a valid number before: a fresh register that reaches 1 counts as registered.
TEST_F(RegisterService, FirstDocumentOfAFreshRegisterCounts) {
  startService();
  auto& c = connectedClient();
  auto receipt = feeReceipt();
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::Registered);
  EXPECT_EQ(r.lastCheckNo, 0);
  EXPECT_EQ(r.newCheckNo, 1);
}

// The register printed, the answer never came: not a refusal. The number read again says
// the receipt is there.
TEST_F(RegisterService, TimeOutAfterPrintingIsRegisteredOnceTheNumberIsReadAgain) {
  // The client waits 300 ms and the answer comes after 1500 ms. The client shows a response error
  // but still reads the number again; 101 > 100, so the receipt counts.
  startService();
  model->setLastDocNumber(100);
  auto& c = connectedClient(300);
  service->addFault({.path = "/freceipt", .delayMs = 1500});
  auto receipt = feeReceipt();
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::Registered);
  EXPECT_EQ(r.newCheckNo, 101);
  EXPECT_EQ(messages.shown, QStringList{"Ошибка ответа "});
  EXPECT_EQ(journalKinds(), QStringList{"receipt:101"});
}

// The connection closes after the receipt is printed; as with the timeout, the reread number (1)
// decides.
TEST_F(RegisterService, DroppedConnectionAfterPrintingIsRegistered) {
  startService();
  auto& c = connectedClient();
  service->addFault({.path = "/freceipt", .dropAfterPrint = true});
  auto receipt = feeReceipt();
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::Registered);
  EXPECT_EQ(r.newCheckNo, 1);
  EXPECT_EQ(messages.shown, QStringList{"Ошибка ответа "});
}

TEST_F(RegisterService, NoAnswerAndNoNumberIsUnknownNotARefusal) {
  startService();
  auto& c = connectedClient();
  service->addFault({.path = "/freceipt", .dropAfterPrint = true});
  // The first /cyclestate, the number before, is answered; the second gets 503. With no number
  // after, the result is Unknown, even though the receipt was sent.
  service->addFault({.path = "/cyclestate", .skip = 1, .status = 503});
  auto receipt = feeReceipt();
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::Unknown);
  EXPECT_TRUE(r.sent);
  EXPECT_EQ(r.newCheckNo, 0);
  EXPECT_EQ(messages.shown, (QStringList{"Ошибка ответа ", "Ошибка драйвера Ошибка принтера"}));
  EXPECT_EQ(journalKinds(), QStringList{"receipt:1"});  // it did print
}

// A 500 on the receipt is a refusal: the number read again is still 5 and nothing is journaled.
TEST_F(RegisterService, RefusedReceiptIsNotRegistered) {
  startService();
  model->setLastDocNumber(5);
  auto& c = connectedClient();
  service->addFault({.path = "/freceipt", .status = 500});
  auto receipt = feeReceipt();
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::NotRegistered);
  EXPECT_EQ(r.newCheckNo, 5);
  EXPECT_EQ(messages.shown, QStringList{"Ошибка драйвера Ошибка принтера"});
  EXPECT_TRUE(model->journal().isEmpty());
}

// Without a number before, nothing is logged or sent; the single recorded request is the failed
// read, since connectedClient cleared the earlier ones.
TEST_F(RegisterService, NumberBeforeUnreadableSendsNothing) {
  startService();
  auto& c = connectedClient();
  service->addFault({.path = "/cyclestate", .status = 500});
  auto receipt = feeReceipt();
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::NotRegistered);
  EXPECT_FALSE(r.sent);
  EXPECT_TRUE(logLines.isEmpty());
  EXPECT_EQ(service->requests().size(), 1);
}

// The log line is written before the connect, so one line exists even though the receipt body
// never went out.
TEST_F(RegisterService, FailedConnectBeforeTheReceiptSendsNothing) {
  startService();
  auto& c = connectedClient();
  service->addFault({.path = "/connect", .status = 500});
  auto receipt = feeReceipt();
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::NotRegistered);
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(logLines.size(), 1);
  EXPECT_TRUE(bodies("/freceipt").isEmpty());
}

// The journal holds exactly what the desk sent, no more: refused and malformed requests
// leave nothing, a stuck counter leaves the document under the old number.
TEST_F(RegisterService, JournalListsExactlyTheDocumentsSent) {
  // 2.00 in, then the 0.25 fee. The refused receipt leaves no document, but the kept-number
  // receipt is journaled under 2 again and adds its 0.25 too.
  startService();
  auto& c = connectedClient();
  ASSERT_TRUE(c.FpServiceCash(false, 200));
  auto fee = feeReceipt(25);
  EXPECT_TRUE(registerOn(c, ">a", 8, fee).registered());
  service->addFault({.path = "/freceipt", .status = 500});
  EXPECT_FALSE(registerOn(c, ">b", 8, fee).registered());
  service->addFault({.path = "/freceipt", .keepDocNumber = true});
  EXPECT_FALSE(registerOn(c, ">c", 8, fee).registered());
  EXPECT_TRUE(c.FpZeroReceipt());
  // Cash is 2.00 + 0.25 + 0.25 = 2.50, so 10.00 is refused and 2.50 empties the drawer.
  EXPECT_FALSE(c.FpServiceCash(true, 1000));
  EXPECT_TRUE(c.FpServiceCash(true, 250));
  EXPECT_TRUE(c.FpZReport());
  EXPECT_EQ(journalKinds(), (QStringList{"cashIn:1", "receipt:2", "receipt:2", "zero:3",
                                         "cashOut:4", "zReport:5"}));
  EXPECT_TRUE(model->journal()[2].numberKept);
  EXPECT_EQ(model->cashKopecks(), 0);
  // The refused receipt still has a log line, since the line is written before anything is sent.
  EXPECT_EQ(logLines, (QStringList{">a>Последний чек:1>Код:8", ">b>Последний чек:2>Код:8",
                                   ">c>Последний чек:2>Код:8"}));
  const QString tape = model->tape();
  EXPECT_TRUE(tape.contains("Сбор за хранение")) << tape.toStdString();
  EXPECT_TRUE(tape.contains("Z-ОТЧЕТ"));
}

using RegisterAutomation = FiscalTest;

// Without station.fp the client connects to the automation emulator. 1233 before and 1234 after
// mean Registered, and 25.00 reaches the cash as 2500 kopecks.
TEST_F(RegisterAutomation, SequenceOnTheAutomationEmulator) {
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  model->setLastDocNumber(1233);
  auto receipt = feeReceipt(25);
  const auto r = registerOn(c, ">Сумма:25.00", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::Registered);
  EXPECT_EQ(r.lastCheckNo, 1233);
  EXPECT_EQ(r.newCheckNo, 1234);
  EXPECT_EQ(logLines, QStringList{">Сумма:25.00>Последний чек:1233>Код:8"});
  const auto j = model->journal();
  ASSERT_EQ(j.size(), 1);
  EXPECT_EQ(j[0].source, "automation");
  EXPECT_EQ(j[0].header, QStringList{"КВИТАНЦИЯ"});
  EXPECT_EQ(j[0].lines[0].code, 895);
  EXPECT_EQ(model->cashKopecks(), 2500);
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(RegisterAutomation, FailedStepShowsTheDriverErrorAndAbandonsTheReceipt) {
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  auto* emu = dynamic_cast<fiscal::AutomationEmulator*>(c.OleDriver());
  ASSERT_NE(emu, nullptr);
  // The next FiscalLine fails with the given text. The client shows that text, calls AbortCheck,
  // and journals nothing.
  emu->failNext("FiscalLine", "Переполнение суммы");
  auto receipt = feeReceipt(25);
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::NotRegistered);
  EXPECT_EQ(messages.shown, QStringList{"Переполнение суммы"});
  EXPECT_TRUE(emu->calls().contains("AbortCheck()"));
  EXPECT_TRUE(model->journal().isEmpty());
  // The next receipt opens normally: nothing was left open.
  EXPECT_TRUE(registerOn(c, ">y", 8, receipt).registered());
}

TEST_F(RegisterAutomation, UnchangedNumberIsNotRegistered) {
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  // The counter stays at 9 for the next receipt, so the numbers before and after are equal.
  dynamic_cast<fiscal::AutomationEmulator*>(c.OleDriver())->keepDocNumberNext();
  model->setLastDocNumber(9);
  auto receipt = feeReceipt(25);
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::NotRegistered);
  EXPECT_EQ(r.newCheckNo, 9);
}

// ConnectRegister is never called, so there is no driver: a message is shown and nothing is logged
// or sent.
TEST_F(RegisterAutomation, WithoutAnyDriverNothingIsSent) {
  auto& c = makeClient();
  auto receipt = feeReceipt(25);
  const auto r = registerOn(c, ">x", 8, receipt);
  EXPECT_EQ(r.outcome, Outcome::NotRegistered);
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(messages.shown, QStringList{"Аппарат не подключен "});
  EXPECT_TRUE(logLines.isEmpty());
}
