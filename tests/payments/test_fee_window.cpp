// The fee receipts window driven with key events against real embedded station and report
// databases (the demo network) and the driver service emulator: a person's fee paid and
// refunded, a carrier's cash fee checked against its day in the report database (passed and
// refused), a register that does not answer, and the list printed to PDF.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "desk/dmst.h"
#include "export/report.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "payments/carrier_limit.h"
#include "payments/fee.h"
#include "payments/ui/fm_dues.h"
#include "payments/unfinished_payments.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/ui/ui_test_util.h"

namespace {

QString pdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The demo's carrier 2 is the network's 102, an international carrier.
constexpr int kCarrier = 2;
constexpr int kCarrierCode = 102;

class FeeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    reportPath = testsupport::freshDatabase(db::DbKind::Report, true);
    seed.open(path, testsupport::testCredentials());
    report.open(reportPath, testsupport::testCredentials());
    // Carriers' limits are checked: 1000.00 a day, doubled for carrier 2; 1200.00 paid out
    // and 500.00 of fees today leave it 300.00.
    seed.exec("UPDATE SETTING SET CONTROL_SUM = ?, SUM_LIMIT = ?", {QStringLiteral("T"), 1000});
    report.exec("INSERT INTO DAY_LIMIT (CARRIER, STATION, SUMMA, DAT_ORDER) VALUES (?, 2, ?, ?)",
                {kCarrierCode, 1200, QDate::currentDate()});
    report.exec("INSERT INTO DAY_DUES (CARRIER, STATION, SUMMA, DAT_OPER) VALUES (?, 2, ?, ?)",
                {kCarrierCode, 500, QDate::currentDate()});
    model = std::make_shared<fiscal::RegisterModel>();
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    ASSERT_NE(emulator->start(0), 0);
    static int n = 0;
    workDir = testsupport::tempDir() + "/feedesk" + QString::number(n++);
    QDir().mkpath(workDir);
    write("station.ini", (path + "\r\n1\r\n\r\n\r\n" + reportPath + "\r\n").toUtf8());
    write("station.fp", "COM: 4\r\n");
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 3000;
    ASSERT_TRUE(dm->Fp.ConnectRegister());
    dm->CurCashier = 1;
    dm->HasTerminal = false;
    seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(?, ?)", {1, 1});
    msgs.shown.clear();
    w = std::make_unique<payments::TFmDues>(*dm);
    w->chooseCarrier = [](const QString&) {
      return std::optional(std::pair(kCarrier, QStringLiteral("ПП \"Меркурій-Транс\"")));
    };
    uitest::showActive(w.get());
  }
  void TearDown() override {
    exporting::setReportPresenter({});
    w.reset();
    dm.reset();
  }
  void write(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QStringList logLines() const {
    QFile f(dm->logFileName(1, QDate::currentDate()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  QList<fiscal::Document> receipts() const {
    QList<fiscal::Document> out;
    for (const auto& d : model->journal())
      if (d.kind == fiscal::DocKind::Receipt || d.kind == fiscal::DocKind::Return) out << d;
    return out;
  }
  QWidget* focused() const { return QApplication::focusWidget(); }
  void press(Qt::Key key) { uitest::press(key); }
  void type(const QString& text) {
    for (QChar c : text)
      QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  // The payment area from the service to "К ОПЛАТЕ": a carrier's when carrier, else a person's.
  void fillIn(const QString& service, const QString& amount, bool carrier) {
    ASSERT_EQ(focused(), w->EdFName);
    type(service);
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), w->DBGService);
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), w->EdSumma);
    ASSERT_TRUE(w->LService->isVisible());
    type(amount);
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), w->EdFIO);
    if (carrier) {
      press(Qt::Key_F5);
      ASSERT_EQ(w->feeCarrier(), kCarrier);
    } else {
      type(QStringLiteral("Петренко"));
    }
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), w->EdInf);
    type(QStringLiteral("за стоянку"));
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), w->BtYes);
  }
  std::optional<db::Row> lastFee() {
    return seed.first("SELECT FIRST 1 * FROM DUES ORDER BY DUES DESC");
  }
  int carrierFees() {
    return report.scalar("SELECT COUNT(*) FROM DAY_DUES WHERE CARRIER = ?", {kCarrierCode}).toInt();
  }

  testsupport::ScriptedMessages msgs;
  QString path, reportPath, workDir;
  db::Database seed{"seed"};
  db::Database report{"reportseed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<payments::TFmDues> w;
};

}  // namespace

TEST_F(FeeWindowTest, PersonPaysAFeeAndGetsItBack) {
  EXPECT_TRUE(w->ChLimit->isChecked());
  fillIn(QStringLiteral("дисп"), "25.50", false);
  press(Qt::Key_Return);

  ASSERT_EQ(receipts().size(), 1) << msgs.shown.join('|').toStdString();
  const fiscal::Document paid = receipts().last();
  EXPECT_EQ(paid.kind, fiscal::DocKind::Receipt);
  EXPECT_EQ(paid.cash, 2550);
  EXPECT_TRUE(paid.header.contains(QStringLiteral("Квитанция ")));
  EXPECT_TRUE(paid.header.contains(QStringLiteral("Петренко")));
  auto fee = lastFee();
  ASSERT_TRUE(fee);
  EXPECT_EQ(fee->toInt("CHECK_INF"), paid.number);
  EXPECT_DOUBLE_EQ(fee->toDouble("SUMMA"), 25.5);
  EXPECT_EQ(fee->toInt("SERVICE"), 3);
  EXPECT_EQ(fee->toString("FIO_SERVICE"), QStringLiteral("Петренко"));
  EXPECT_EQ(fee->toString("INF_SERVICE"), QStringLiteral("за стоянку"));
  EXPECT_EQ(fee->toInt("CASHIER"), 1);
  EXPECT_EQ(fee->toInt("CHECKOUT"), 1);
  EXPECT_GT(fee->toInt("Z_OTCH"), 0);
  EXPECT_TRUE(logLines().last().contains(QStringLiteral(
      ">Фио:Петренко>Информация:за стоянку>За что:Диспетчерський збір>Сумма:25.50")));
  EXPECT_TRUE(logLines().last().endsWith(QStringLiteral(">Код:8")));
  // A person's fee does not touch the carriers' limits; the form is ready for the next.
  EXPECT_EQ(carrierFees(), 1);
  EXPECT_EQ(focused(), w->EdFName);
  EXPECT_TRUE(w->EdSumma->text().isEmpty());
  EXPECT_FALSE(w->BtYes->isVisible());
  EXPECT_EQ(w->feeService(), 0);
  ASSERT_EQ(w->listedFees().size(), 1u);

  // The refund: a minus amount.
  fillIn(QStringLiteral("дисп"), "-25.50", false);
  press(Qt::Key_Return);
  ASSERT_EQ(receipts().size(), 2) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(receipts().last().kind, fiscal::DocKind::Return);
  EXPECT_EQ(receipts().last().cash, 2550);
  fee = lastFee();
  EXPECT_DOUBLE_EQ(fee->toDouble("SUMMA"), -25.5);
  EXPECT_EQ(fee->toInt("CHECK_INF"), receipts().last().number);
  EXPECT_TRUE(logLines().last().endsWith(QStringLiteral(">Код:9")));
  EXPECT_EQ(w->listedFees().size(), 2u);
  EXPECT_FALSE(msgs.contains(QStringLiteral(" Ошибка при оплате ")));
}

TEST_F(FeeWindowTest, CarrierCashFeeIsCheckedAgainstItsDay) {
  // 300.01 is more than the 300.00 left: refused before anything is printed.
  fillIn(QStringLiteral("стоя"), "300.01", true);
  press(Qt::Key_Return);
  EXPECT_TRUE(
      msgs.contains(QStringLiteral(" Сумма лимита 300.00. Операция с наличными не возможна ")))
      << msgs.shown.join('|').toStdString();
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Ошибка при оплате ")));
  EXPECT_TRUE(receipts().isEmpty());
  EXPECT_FALSE(lastFee());
  EXPECT_EQ(carrierFees(), 1);
  EXPECT_EQ(focused(), w->EdFName);

  // 300.00 passes: the day counts it with the receipt's number, the lock is free again.
  msgs.shown.clear();
  fillIn(QStringLiteral("стоя"), "300", true);
  press(Qt::Key_Return);
  ASSERT_EQ(receipts().size(), 1) << msgs.shown.join('|').toStdString();
  const auto fee = lastFee();
  ASSERT_TRUE(fee);
  EXPECT_EQ(fee->toInt("CARRIER"), kCarrier);
  EXPECT_EQ(fee->toString("FIO_SERVICE"), QStringLiteral("ПП \"Меркурій-Транс\""));
  const auto day =
      report.first("SELECT * FROM DAY_DUES WHERE CARRIER = ? AND KOD = ?", {kCarrierCode, 5});
  ASSERT_TRUE(day);
  EXPECT_TRUE(day->isNull("STATE"));
  EXPECT_EQ(day->toInt("CHECK_INF"), receipts().last().number);
  EXPECT_DOUBLE_EQ(day->toDouble("SUMMA"), 300.0);
  EXPECT_EQ(day->toInt("STATION"), 1);
  EXPECT_EQ(
      report.scalar("SELECT LOCK FROM CARRIER_ALL WHERE CARRIER = ?", {kCarrierCode}).toString(),
      QStringLiteral("F"));

  // With the check unticked a carrier's fee is taken without the report database.
  w->ChLimit->setChecked(false);
  fillIn(QStringLiteral("стоя"), "10", true);
  press(Qt::Key_Return);
  EXPECT_EQ(receipts().size(), 2);
  EXPECT_EQ(carrierFees(), 2);
}

// A receipt the register surely did not print takes the fee off the carrier's day; one it did
// not answer for keeps both rows, marked for reconciliation.
TEST_F(FeeWindowTest, ReceiptOutcomeDecidesTheRows) {
  struct Case {
    const char* what;
    std::vector<fiscal::ServiceEmulator::Fault> faults;
    int printed;
    bool feeKept;
    QString dayState;  // empty: the day's row is gone
  } cases[] = {
      {"not printed", {{.path = "/freceipt", .keepDocNumber = true}}, 1, false, {}},
      {"no answer",
       {{.path = "/freceipt", .dropAfterPrint = true},
        // The register answers before the fee and before the receipt, then no more.
        {.path = "/cyclestate", .skip = 2, .count = 5, .status = 503}},
       1,
       true,
       payments::kFeeUnknown},
  };
  int printedBefore = 0;
  for (const Case& c : cases) {
    report.exec("DELETE FROM DAY_DUES WHERE KOD = ?", {5});
    seed.exec("DELETE FROM DUES");
    emulator->clearFaults();
    fillIn(QStringLiteral("стоя"), "100", true);
    for (const auto& f : c.faults) emulator->addFault(f);
    msgs.shown.clear();
    press(Qt::Key_Return);
    emulator->clearFaults();
    EXPECT_TRUE(msgs.contains(QStringLiteral(" Ошибка при оплате "))) << c.what;
    EXPECT_EQ(model->journal().size() - printedBefore, c.printed) << c.what;
    printedBefore = model->journal().size();
    const auto fee = lastFee();
    EXPECT_EQ(bool(fee), c.feeKept) << c.what;
    if (fee) {
      EXPECT_EQ(fee->toInt("CHECK_INF"), 0) << c.what;
      EXPECT_EQ(fee->toString("COR"), payments::kFeeReconcileMark) << c.what;
    }
    const auto day = report.first("SELECT STATE FROM DAY_DUES WHERE KOD = ?", {5});
    EXPECT_EQ(day ? day->toString("STATE") : QString(), c.dayState) << c.what;
    EXPECT_EQ(focused(), w->EdFName) << c.what;
  }
  // The fee kept for reconciliation is never deleted from the list.
  w->selectFeeServices(true);
  w->form().focus(w->DBGDues);
  ASSERT_EQ(w->listedFees().size(), 1u);
  press(Qt::Key_Delete);
  EXPECT_TRUE(lastFee());
}

TEST_F(FeeWindowTest, ListOfTheMarkedServicesPrintedToPdf) {
  fillIn(QStringLiteral("дисп"), "12", false);
  press(Qt::Key_Return);
  fillIn(QStringLiteral("збер"), "7.25", false);
  press(Qt::Key_Return);
  ASSERT_EQ(receipts().size(), 2) << msgs.shown.join('|').toStdString();
  ASSERT_EQ(w->listedServices().size(), 2u);

  const QString pdf = testsupport::tempDir() + "/fees.pdf";
  exporting::setReportPresenter(
      [&](const exporting::Report& r, QWidget*) { ASSERT_TRUE(r.savePdf(pdf)); });
  // Only the marked service: the one under the cursor, marked with Space.
  w->form().focus(w->DBGOtch_Service);
  const QString marked = w->listedServices().front().name;
  const QString other = w->listedServices().back().name;
  press(Qt::Key_Space);
  ASSERT_EQ(w->markedServices().size(), 1);
  w->cbPrint->setCurrentIndex(1);
  w->BtPrint->click();
  QString text = pdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("КВИТАНЦИИ РАЗНЫХ СБОРОВ С"))) << text.toStdString();
  EXPECT_TRUE(text.contains(marked)) << text.toStdString();
  EXPECT_FALSE(text.contains(other)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Петренко")));

  // All services.
  w->cbPrint->setCurrentIndex(0);
  w->BtPrint->click();
  text = pdfText(pdf);
  EXPECT_TRUE(text.contains(marked) && text.contains(other)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("7.25")));
  EXPECT_TRUE(text.contains(QStringLiteral("12.00")));
}

// A fee that may have a printed receipt keeps its amount and is never deleted; one recorded
// without a register may be put right and removed. F4 in the services list moves the fee
// under the report's cursor to the service under its own.
TEST_F(FeeWindowTest, CorrectionsKeepWhatAReceiptMayHavePrinted) {
  fiscal::DeskRegister reg(dm->Fp);
  payments::Fees fees(money::deskOf(*dm, reg), payments::feeLimitsOf(*dm));
  payments::FeeEntry e;
  e.service = {3, QStringLiteral("Диспетчерський збір"), 3};
  e.fio = QStringLiteral("Петренко");
  e.inf = QStringLiteral("за довідку");
  e.amount = 1000;
  const int loose = fees.recordWithoutRegister(e);
  const int registered = fees.recordWithoutRegister(e);
  const int marked = fees.recordWithoutRegister(e);
  seed.exec("UPDATE DUES SET CHECK_INF = ? WHERE DUES = ?", {17, registered});
  seed.exec("UPDATE DUES SET COR = ? WHERE DUES = ?", {payments::kFeeReconcileMark, marked});

  struct Case {
    const char* what;
    int dues;
    double amountAfter;
    bool removable;
  } cases[] = {
      {"without a receipt", loose, 20.0, true},
      {"registered", registered, 10.0, false},
      {"kept for reconciliation", marked, 10.0, false},
  };
  payments::FeeEntry changed = e;
  changed.fio = QStringLiteral("Іваненко");
  changed.amount = 2000;
  for (const Case& c : cases) {
    EXPECT_TRUE(fees.correct(c.dues, changed)) << c.what;
    const auto row = seed.first("SELECT * FROM DUES WHERE DUES = ?", {c.dues});
    EXPECT_EQ(row->toString("FIO_SERVICE"), QStringLiteral("Іваненко")) << c.what;
    EXPECT_DOUBLE_EQ(row->toDouble("SUMMA"), c.amountAfter) << c.what;
    EXPECT_EQ(fees.remove(c.dues), c.removable) << c.what;
    EXPECT_EQ(bool(seed.first("SELECT DUES FROM DUES WHERE DUES = ?", {c.dues})), !c.removable)
        << c.what;
  }

  // The registered fee moved to the bus's parking from the window.
  w->selectFeeServices(true);
  ASSERT_EQ(w->listedFees().size(), 2u);
  w->form().focus(w->DBGDues);
  w->DBGDues->selectRow(0);
  const int moved = w->listedFees().front().dues;
  w->form().focus(w->EdFName);
  type(QStringLiteral("стоя"));
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), w->DBGService);
  msgs.answer(true);
  press(Qt::Key_F4);
  EXPECT_TRUE(msgs.asked.contains(QStringLiteral(" Будет изменен код услуги ")));
  const auto row = seed.first("SELECT * FROM DUES WHERE DUES = ?", {moved});
  EXPECT_EQ(row->toInt("SERVICE"), 5);
  EXPECT_DOUBLE_EQ(row->toDouble("SUMMA"), 10.0);
}

// On a desk with a card terminal F2 takes the fee by card: the terminal's receipt number is
// required, the receipt carries card money, and a carrier's card payment is no cash against
// its limit.
TEST_F(FeeWindowTest, CardFeeNeedsTheTerminalsNumberAndIsCardMoney) {
  w.reset();
  dm->HasTerminal = true;
  w = std::make_unique<payments::TFmDues>(*dm);
  w->chooseCarrier = [](const QString&) {
    return std::optional(std::pair(kCarrier, QStringLiteral("ПП \"Меркурій-Транс\"")));
  };
  uitest::showActive(w.get());
  ASSERT_TRUE(w->cbInfPay->isVisible());
  EXPECT_EQ(w->cbInfPay->currentText(), QStringLiteral("Наличные"));

  for (const QString& terminal : {QString(), QStringLiteral("123")}) {
    msgs.shown.clear();
    type(QStringLiteral("стоя"));
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), w->EdSumma);
    type("400");
    press(Qt::Key_F2);
    EXPECT_EQ(w->cbInfPay->currentText(), QStringLiteral("Банк"));
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), w->EdTerm);
    type(terminal);
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), w->EdFIO);
    press(Qt::Key_F5);
    press(Qt::Key_Return);
    type(QStringLiteral("за стоянку"));
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), w->BtYes);
    press(Qt::Key_Return);
    // The payment kind stays for the next payment; the switch goes back for the loop.
    EXPECT_EQ(w->cbInfPay->currentText(), QStringLiteral("Банк"));
    press(Qt::Key_F2);
    if (terminal.isEmpty()) {
      EXPECT_TRUE(msgs.contains(QStringLiteral("Не указан номер чека с терминала ")));
      EXPECT_TRUE(msgs.contains(QStringLiteral(" Ошибка при оплате ")));
      EXPECT_TRUE(receipts().isEmpty());
      continue;
    }
    ASSERT_EQ(receipts().size(), 1) << msgs.shown.join('|').toStdString();
    EXPECT_EQ(receipts().last().cash, 0);
    EXPECT_EQ(receipts().last().cashless, 40000);
    const auto fee = lastFee();
    ASSERT_TRUE(fee);
    EXPECT_EQ(fee->toInt("TERMINAL"), 123);
    EXPECT_EQ(fee->toInt("CHECK_INF"), receipts().last().number);
  }
  // 400.00 by card is more than the 300.00 of cash left, and no cash: the day is untouched.
  EXPECT_EQ(carrierFees(), 1);
}

// A desk that stopped after its carrier's fee was held against the day and before the
// register's answer was written leaves the day's row on its way: the next login marks it
// unknown (it keeps counting against the carrier's day, since its receipt may have printed),
// journals it and tells the cashier; another desk's row on its way is not this desk's to mark.
TEST_F(FeeWindowTest, AFeeLeftOnItsWayIsMarkedAtTheNextLogin) {
  const payments::FeeLimits limits = payments::feeLimitsOf(*dm);
  ASSERT_NE(limits.station, 0);
  auto hold = [&](int checkout) {
    payments::CarrierLimits l(report, limits.leaseMinutes, QStringLiteral("t/%1").arg(checkout));
    const auto r = l.holdFee({kCarrierCode, limits.station, 5, checkout, 4000,
                              QStringLiteral("за стоянку"), QDate::currentDate()},
                             limits.sumLimit);
    EXPECT_EQ(r.check, payments::CarrierLimits::Check::Passed);
    return r.feeRow;
  };
  const int ours = hold(1), theirs = hold(2);
  auto state = [&](int row) {
    return report.scalar("SELECT COALESCE(STATE, '-') FROM DAY_DUES WHERE DAY_DUES = ?", {row})
        .toString();
  };
  dm->CurCheckOut = 1;
  msgs.shown.clear();
  payments::AfterLogin(*dm);
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_TRUE(msgs.shown[0].contains(
      QStringLiteral("Сверить сбор перевозчика %1 на сумму 40.00").arg(kCarrierCode)))
      << msgs.shown[0].toStdString();
  EXPECT_EQ(state(ours), payments::kFeeUnknown);
  EXPECT_EQ(state(theirs), payments::kFeePending);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE INF LIKE 'Сверить сбор%'").toInt(),
            1);
  // Still counted: 300.00 left before, two fees of 40.00 held since.
  payments::CarrierLimits l(report, limits.leaseMinutes, QStringLiteral("t/3"));
  const auto r = l.holdFee({kCarrierCode, limits.station, 5, 3, 25000, {}, QDate::currentDate()},
                           limits.sumLimit);
  EXPECT_EQ(r.check, payments::CarrierLimits::Check::OverLimit);
  EXPECT_EQ(r.remaining, 22000);
}
