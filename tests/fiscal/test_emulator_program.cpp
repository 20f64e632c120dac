// The fiscal-emulator program itself: a desk connects to it over HTTP, its state survives a
// restart, and --journal prints the paper tape of exactly what was sent.

#include <httplib.h>

#include <QProcess>
#include <QRegularExpression>

#include "tests/fiscal/fiscal_fixture.h"

using namespace fiscaltest;
using fiscal::FiscalClient;
using fiscal::Json;

namespace {

class EmulatorProcess {
 public:
  explicit EmulatorProcess(const QStringList& args) {
    proc_.setProgram(FISCAL_EMULATOR_PROGRAM);
    proc_.setArguments(QStringList{"--port", "0"} + args);
    proc_.start();
    if (!proc_.waitForStarted(10000)) return;
    // The first line says where it listens.
    while (proc_.state() == QProcess::Running && !proc_.canReadLine())
      proc_.waitForReadyRead(10000);
    const QString line = QString::fromUtf8(proc_.readLine());
    const auto m = QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(line);
    if (m.hasMatch()) port_ = m.captured(1).toInt();
  }
  ~EmulatorProcess() { stop(); }
  int port() const { return port_; }
  // Asks the program to terminate and kills it only if it has not finished within ten seconds. A
  // stopped process returns at once, so calling stop and then the destructor does no harm.
  void stop() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.terminate();
    if (!proc_.waitForFinished(10000)) {
      proc_.kill();
      proc_.waitForFinished(10000);
    }
  }
  int exitCode() const { return proc_.exitCode(); }

 private:
  QProcess proc_;
  int port_ = 0;
};

// Runs the program once to completion and returns what it wrote to standard output; the exit code
// is given back only when asked for.
QString run(const QStringList& args, int* code = nullptr) {
  QProcess p;
  p.start(FISCAL_EMULATOR_PROGRAM, args);
  p.waitForFinished(10000);
  if (code) *code = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

using EmulatorProgram = FiscalTest;

TEST_F(EmulatorProgram, ServesADeskKeepsItsStateAndPrintsTheJournal) {
  const QString state = QDir(folder).filePath("register.json");
  // The cashier and password in station.fp match the ones the emulator is started with, so this
  // first connection is accepted.
  writeStationFp("COM:3\nCASHIER:3\nPASSWORD:77\n");
  {
    EmulatorProcess emu({"--state", state, "--cashier-num", "3", "--cashier-pass", "77"});
    ASSERT_NE(emu.port(), 0);
    fiscal::ClientConfig cfg;
    cfg.folder = folder;
    cfg.servicePort = emu.port();
    FiscalClient c(cfg);
    c.settings = demoSettings();
    ASSERT_TRUE(c.ConnectRegister());
    ASSERT_TRUE(c.FpServiceCash(false, 300));
    fiscal::Receipt ticket;
    ticket.header = {"Рейс 101"};
    ticket.items = {{"Усл. перевозчика", 9550, 1, 1, {}, 0}};
    ticket.cash = 9550;
    ticket.footer = {"--------------"};
    fiscal::DeskRegister reg(c);
    // This client was not built by makeClient, so writeLog may be empty; the check keeps the log
    // writer from calling an empty function.
    const auto r = money::registerReceipt(reg, ticket, ">Рейс:101", 1, [&c](const QString& line) {
      if (c.writeLog) c.writeLog(line);
      return true;
    });
    EXPECT_EQ(r.outcome, money::Outcome::Registered);
    EXPECT_EQ(r.newCheckNo, 2);
    // Cash is 3.00 + 95.50 = 98.50, less than the 10.00 asked for, so the withdrawal is refused.
    EXPECT_FALSE(c.FpServiceCash(true, 1000));

    // Faults are injected over HTTP on the emulator's own path; the journal is read there too.
    httplib::Client http("127.0.0.1", emu.port());
    // The control request makes the next /xreport answer 500 with an HTML page. The client shows
    // only the text inside the tags, after its own prefix.
    auto res = http.Post(
        "/_control",
        QStringLiteral(
            R"({"path":"/xreport","status":500,"body":"<HTML><BODY><B>Крышка открыта</B></BODY></HTML>"})")
            .toStdString(),
        "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    messages.shown.clear();
    EXPECT_FALSE(c.FpXReport());
    EXPECT_EQ(messages.shown, QStringList{"Ошибка драйвера Крышка открыта"});
    res = http.Get("/_journal");
    ASSERT_TRUE(res);
    const Json journal = Json::parse(res->body);
    // The refused withdrawal and the failed X report left nothing, so only the two accepted
    // documents are listed.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0]["kind"], "cashIn");
    EXPECT_EQ(journal[1]["kind"], "receipt");
    EXPECT_EQ(journal[1]["cash"], "95.50");
    // The first process is stopped before a second one opens the same state file.
    emu.stop();
  }
  {
    // Restarted on the same state: the numbers go on; a wrong password is refused.
    EmulatorProcess emu({"--state", state, "--cashier-num", "3", "--cashier-pass", "78"});
    ASSERT_NE(emu.port(), 0);
    fiscal::ClientConfig cfg;
    cfg.folder = folder;
    cfg.servicePort = emu.port();
    FiscalClient c(cfg);
    c.settings = demoSettings();
    EXPECT_FALSE(c.ConnectRegister());
    c.FpConnected = true;  // as a desk connected before the restart would be
    const auto s = c.FpCycleState();
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.lastNumDoc, 2);
    // 3.00 + 95.50 = 98.50 as read from the state left by the first run.
    EXPECT_DOUBLE_EQ(s.cash, 395.5);
  }
  int code = -1;
  // --journal renders the tape from the state file and exits without serving.
  const QString tape = run({"--journal", state}, &code);
  EXPECT_EQ(code, 0);
  // Only lines that begin with a document title are kept, so both the count and the order of the
  // printed documents are checked.
  const QStringList titles =
      tape.split('\n').filter(QRegularExpression("^(ФИСКАЛЬНЫЙ|СЛУЖЕБН|ЧЕК|НУЛЕВОЙ|X-|Z-)"));
  EXPECT_EQ(titles, (QStringList{"СЛУЖЕБНЫЙ ВНОС", "ФИСКАЛЬНЫЙ ЧЕК"}));
  EXPECT_TRUE(tape.contains("Усл. перевозчика")) << tape.toStdString();
  EXPECT_TRUE(tape.contains("Рейс 101"));
  EXPECT_TRUE(tape.contains(QRegularExpression("НАЛИЧНЫМИ +95\\.50")));
}

// A port that is not a number exits with 2; a state file that cannot be read exits with 1, so the
// two failures stay apart.
TEST_F(EmulatorProgram, RefusesBadArgumentsAndUnreadableState) {
  int code = 0;
  run({"--port", "x"}, &code);
  EXPECT_EQ(code, 2);
  const QString bad = QDir(folder).filePath("bad.json");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[1,2");
  f.close();
  run({"--journal", bad}, &code);
  EXPECT_EQ(code, 1);
}
