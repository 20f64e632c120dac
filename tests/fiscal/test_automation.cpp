// The automation driver side of the client, played on the in-process emulator.

#include "tests/fiscal/fiscal_fixture.h"

using namespace fiscaltest;
using fiscal::AutomationEmulator;
using fiscal::FiscalClient;

using Automation = FiscalTest;

// No station.fp is written in the freshly emptied folder, so ConnectRegister goes to the
// automation factory. The wrapper records each name asked for before handing it to the emulator
// factory on the shared model.
TEST_F(Automation, ConnectWithoutStationFpCreatesTheNamedDriver) {
  auto& c = makeClient();
  QStringList created;
  c.automationFactory = [this, &created](const QString& name) {
    created << name;
    return fiscal::emulatorFactory(model)(name);
  };
  c.driver.DriverName = "M302Manager";
  c.driver.DriverArg = 4;
  c.config.accessCode = "0123456789";
  ASSERT_TRUE(c.ConnectRegister());
  EXPECT_FALSE(c.FpConnected);
  // The driver name is asked for with ".Application" appended: "M302Manager" becomes
  // "M302Manager.Application".
  EXPECT_EQ(created, QStringList{"M302Manager.Application"});
  // The cast succeeds only if the client kept the very object the emulator factory built; any
  // other driver type gives null.
  auto* emu = dynamic_cast<AutomationEmulator*>(c.OleDriver());
  ASSERT_NE(emu, nullptr);
  // The access code is passed on but never written down.
  EXPECT_EQ(emu->calls(), (QStringList{"InitEx(4,1017,***,0,tkdesk.exe,\\\\DESK7)",
                                       "LockPrinter(3000)", "ShowErrorMessages=0"}));
  EXPECT_TRUE(messages.shown.isEmpty());
}

// The emulator expects one access code and the client sends another, so InitEx is refused.
TEST_F(Automation, RefusedInitUnlocksAndDropsTheDriver) {
  auto& c = makeClient();
  c.automationFactory = fiscal::emulatorFactory(model, {.accessCode = "1111111111"});
  c.config.accessCode = "2222222222";
  EXPECT_FALSE(c.ConnectRegister());
  EXPECT_EQ(c.OleDriver(), nullptr);
  // Nobody holds the printer now.
  EXPECT_TRUE(model->lockPrinter(this));
}

// The test holds the printer lock before the client tries, so the client's LockPrinter fails and
// the whole connection with it.
TEST_F(Automation, PrinterHeldElsewhereFailsTheConnection) {
  auto& c = makeClient();
  ASSERT_TRUE(model->lockPrinter(this));
  EXPECT_FALSE(c.ConnectRegister());
  EXPECT_EQ(c.OleDriver(), nullptr);
}

TEST_F(Automation, UnknownDriverNameFails) {
  auto& c = makeClient();
  // A factory that yields null for every name stands for a driver that cannot be created; the
  // client must not keep a driver then.
  c.automationFactory = [](const QString&) { return nullptr; };
  EXPECT_FALSE(c.ConnectRegister());
  EXPECT_EQ(c.OleDriver(), nullptr);
}

// Without station.fp a desk uses the automation driver of its machine; the program never
// falls back to an in-memory register (it used to register sales on one, numbers restarting at
// 1 each run and nothing printed).
TEST_F(Automation, AClientOfItsOwnHasNoRegisterToFallBackOn) {
  // This client is built straight from a config, not by makeClient, so it has no automation
  // factory to create a driver with.
  fiscal::ClientConfig cfg;
  cfg.folder = folder;
  fiscal::FiscalClient plain(cfg);
  EXPECT_FALSE(plain.automationFactory);
  EXPECT_FALSE(plain.ConnectRegister());
  EXPECT_EQ(plain.OleDriver(), nullptr);
  EXPECT_FALSE(plain.FpDocInfo().ok);
}

// The first connection uses the configured name "Other". Reinit asks for "M301Manager.Application"
// whatever DriverName says, and reports the result in a message.
TEST_F(Automation, ReinitAlwaysUsesTheStandardDriverAndReports) {
  auto& c = makeClient();
  QStringList created;
  c.automationFactory = [this, &created](const QString& name) {
    created << name;
    return fiscal::emulatorFactory(model)(name);
  };
  c.driver.DriverName = "Other";
  ASSERT_TRUE(c.ConnectRegister());
  EXPECT_TRUE(c.ReinitRegisterAndReport());
  EXPECT_EQ(created, (QStringList{"Other.Application", "M301Manager.Application"}));
  // With no driver obtainable, reinit fails and shows the failure text. The spaces inside both
  // message texts are compared exactly.
  c.automationFactory = [](const QString&) { return nullptr; };
  EXPECT_FALSE(c.ReinitRegisterAndReport());
  EXPECT_EQ(messages.shown, (QStringList{" Готово ", " Ошибка при инициализации кассы  "}));
}

TEST_F(Automation, ReleaseUnlocksThePrinter) {
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  // While the client is connected it holds the printer, so the test's own lock attempt fails.
  EXPECT_FALSE(model->lockPrinter(this));
  c.ReleaseRegister();
  EXPECT_EQ(c.OleDriver(), nullptr);
  EXPECT_TRUE(model->lockPrinter(this));
  c.ReleaseRegister();  // nothing to release: no effect
}

// GetDocumentsInfo begins with the last document number, padded to ten digits. FpDocInfo reads
// those ten characters: "0000001234" gives 1234.
TEST_F(Automation, DocInfoReadsTheFirstTenCharactersAndTheCash) {
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  auto* emu = dynamic_cast<AutomationEmulator*>(c.OleDriver());
  EXPECT_TRUE(emu->GetDocumentsInfo().startsWith("0000000000"));
  auto info = c.FpDocInfo();
  EXPECT_TRUE(info.ok);
  EXPECT_EQ(info.lastNumber, 0);

  model->setLastDocNumber(1234);
  // 98765 kopecks are read back as 987.65.
  model->setCashKopecks(98765);
  EXPECT_TRUE(emu->GetDocumentsInfo().startsWith("0000001234"));
  info = c.FpDocInfo();
  EXPECT_EQ(info.lastNumber, 1234);
  EXPECT_DOUBLE_EQ(info.cash, 987.65);
  EXPECT_EQ(emu->GetCashInfo().size(), 88);
  // With its flag set, ParseCashInfo also adds one further column and subtracts another; here they
  // cancel, so the result stays 987.65.
  EXPECT_DOUBLE_EQ(FiscalClient::ParseCashInfo(emu->GetCashInfo(), true), 987.65);
}

TEST_F(Automation, ServiceOperationsOnTheEmulator) {
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  auto& d = *c.OleDriver();
  // MoveCash answers 1 on success and 0 on failure. After 10000 in, taking 10001 out is one more
  // than the drawer holds.
  EXPECT_EQ(d.MoveCash(1, 10000), 1);
  // The refused withdrawal takes no number: the journal goes from cashIn:1 straight to zero:2.
  EXPECT_EQ(d.MoveCash(0, 10001), 0);
  EXPECT_EQ(d.LastErrorMessage(), "Недостаточно наличных в кассе");
  EXPECT_EQ(d.NullCheck(), 1);
  EXPECT_EQ(d.XReport(), 1);
  EXPECT_EQ(d.PeriodicalFiscalReport(1, 3), 1);
  EXPECT_EQ(d.PeriodicalFiscalReportDate(QDate(2015, 3, 2), QDate(2015, 3, 3)), 1);
  // A free ticket is a text document; its number is in characters 11 to 20.
  EXPECT_EQ(d.OpenTextDocument(), 1);
  EXPECT_EQ(d.FreeTextLine(1, 0, 0, "БЕСПЛАТНЫЙ"), 1);
  EXPECT_EQ(d.CloseTextDocument(0), 1);
  EXPECT_EQ(d.GetDocumentsInfo().mid(10, 10), "0000000006");
  EXPECT_EQ(d.ZReport(), 1);
  // Each accepted document takes the next number in the order the calls were made.
  EXPECT_EQ(journalKinds(), (QStringList{"cashIn:1", "zero:2", "xReport:3", "reportByNumber:4",
                                         "reportByDate:5", "text:6", "zReport:7"}));
}

// Cash starts at 5000. The return receipt of 4000 lowers it to 1000.
TEST_F(Automation, RefundReceiptAndCardPayment) {
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  auto& d = *c.OleDriver();
  model->setCashKopecks(5000);
  d.SetReturnCheckNumber(17);
  ASSERT_EQ(d.OpenReturnCheck(3), 1);
  // FiscalLine answers with the line's sum, here 4000.
  EXPECT_EQ(d.FiscalLine("Усл перевозчика", 0, 4000, 0, 3, 3, 1), 4000);
  ASSERT_EQ(d.CloseCheck(), 1);
  EXPECT_EQ(model->cashKopecks(), 1000);
  ASSERT_EQ(d.OpenCheck(3), 1);
  d.FiscalLine("Сбор", 0, 700, 0, 3, 3, 895);
  d.FreeTextLine(1, 0, 1, " <<ВОЗВРАТ>>");
  // After the direction switch the 200 line counts back, so 700 − 200 leaves 500 due.
  d.SetCurrentCheckDirection(1);
  d.FiscalLine("Сбор", 0, 200, 0, 3, 3, 897);
  // Paying 600 against 500 due is refused, and the receipt stays open: the next close of 500
  // succeeds and only two documents reach the journal.
  EXPECT_EQ(d.CloseCheckEx(0, 600, 0, 0, 0), 0);  // more than is due
  ASSERT_EQ(d.CloseCheckEx(0, 500, 0, 0, 0), 1);
  const auto j = model->journal();
  ASSERT_EQ(j.size(), 2);
  EXPECT_EQ(j[0].kind, fiscal::DocKind::Return);
  EXPECT_EQ(j[0].returnOf, 17);
  EXPECT_EQ(j[1].total(), 500);
  // The second argument of CloseCheckEx is the card payment, so the cash stays at 1000.
  EXPECT_EQ(j[1].cashless, 500);
  EXPECT_EQ(model->cashKopecks(), 1000);
}

// The scripted positions 1 and 2 are answered first, in order; after that the standing position 3
// is answered.
TEST_F(Automation, KeyPositionsAreAnsweredAsScripted) {
  auto& c = makeClient();
  ASSERT_TRUE(c.ConnectRegister());
  model->setKeyPosition(3);
  model->scriptKeyPositions({1, 2});
  auto& d = *c.OleDriver();
  EXPECT_EQ(d.GetPrinterKeyPosition(), 1);
  EXPECT_EQ(d.GetPrinterKeyPosition(), 2);
  EXPECT_EQ(d.GetPrinterKeyPosition(), 3);
  EXPECT_EQ(d.OpenCheck(1), 0);  // not in "Р"
  // ShowDriverError shows the driver's last error text for the refused OpenCheck.
  c.ShowDriverError();
  EXPECT_EQ(messages.shown, QStringList{"Ключ не в положении Р"});
}

TEST(RegisterModelState, SurvivesARestartThroughItsFile) {
  const QString path = QDir(testsupport::tempDir()).filePath("model_state.json");
  QFile::remove(path);
  {
    fiscal::RegisterModel m;
    m.setStateFile(path);
    fiscal::Document in;
    in.kind = fiscal::DocKind::CashIn;
    in.amount = 12345;
    // print returns an empty value when it accepts the document.
    ASSERT_TRUE(m.print(in).isEmpty());
    fiscal::Document r;
    r.header = {"Рейс 5"};
    // 2000 thousandths at 150 kopecks each give the 300-kopeck sum.
    r.lines = {{.name = "Усл", .quantityMilli = 2000, .priceKopecks = 150, .sumKopecks = 300}};
    r.cash = 300;
    ASSERT_TRUE(m.print(r).isEmpty());
  }
  // m is destroyed by now, so everything this model sees comes from the file alone. 12345 + 300 =
  // 12645 kopecks.
  fiscal::RegisterModel back;
  QString error;
  ASSERT_TRUE(back.load(path, &error)) << error.toStdString();
  EXPECT_EQ(back.lastDocNumber(), 2);
  EXPECT_EQ(back.cashKopecks(), 12645);
  EXPECT_TRUE(back.shiftOpen());
  const auto j = back.journal();
  ASSERT_EQ(j.size(), 2);
  EXPECT_EQ(j[1].header, QStringList{"Рейс 5"});
  EXPECT_EQ(j[1].lines[0].quantityMilli, 2000);
  // A second, independent load must render the same tape, so the tape depends only on the file.
  EXPECT_EQ(back.tape(), [&] {
    fiscal::RegisterModel again;
    again.load(path);
    return again.tape();
  }());

  QFile bad(path);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("{not json");
  bad.close();
  // Loading text that is not JSON fails with an error and leaves the model at its fresh state,
  // number 0.
  fiscal::RegisterModel broken;
  EXPECT_FALSE(broken.load(path, &error));
  EXPECT_EQ(broken.lastDocNumber(), 0);
}
