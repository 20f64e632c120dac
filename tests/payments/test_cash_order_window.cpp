// The cash order window driven with key events against real embedded station and report
// databases of the demo network: a statement's share paid out to its carrier under the daily
// limit (within it, refused, confirmed above it and paid at it, the international carrier's
// double limit, the day's fees counted), an order written by hand, printed to PDF with the
// amount in words, written to the accounting system's DBF table (read back here byte by byte),
// deleted with the accountant's right only, and a payout recorded for another station.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QtEndian>
#include <memory>
#include <tuple>

#include "base/cp866.h"
#include "base/sumwords.h"
#include "desk/dmst.h"
#include "desk/rights.h"
#include "export/report.h"
#include "payments/cash_order.h"
#include "payments/ui/fm_cash_order.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/ui/ui_test_util.h"

namespace {

// Extracts the PDF's text with the pdftotext tool, waiting up to 30 seconds. A failed or timed-out
// run yields an empty string, so the content checks fail instead of the test hanging. simplified
// joins the lines, so a phrase broken across lines still matches.
QString pdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// A dBASE table read as the accounting system reads it: the header's fields and the records'
// texts in cp866.
struct DbfTable {
  struct Field {
    QString name;
    char type = 0;
    int length = 0;
    int decimals = 0;
  };
  unsigned char language = 0;
  std::vector<Field> fields;
  std::vector<QStringList> records;

  // Parses the dBASE layout: the record count is a little-endian 32-bit value at offset 4, the
  // header and record lengths are 16-bit values at 8 and 10, and the language byte sits at 29.
  // Field descriptors of 32 bytes follow from offset 32 until the 0x0D terminator. In each, the
  // name is 11 bytes ended by its first NUL, the type is at +11, the length at +16 and the
  // decimals at +17. A missing file, or one shorter than 32 bytes, gives an empty table.
  static DbfTable read(const QString& path) {
    DbfTable t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return t;
    const QByteArray b = f.readAll();
    if (b.size() < 32) return t;
    const quint32 count = qFromLittleEndian<quint32>(b.constData() + 4);
    const int headerLength = qFromLittleEndian<quint16>(b.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(b.constData() + 10);
    t.language = static_cast<unsigned char>(b[29]);
    for (int at = 32; at + 32 <= headerLength && b[at] != 0x0D; at += 32)
      t.fields.push_back({QString::fromLatin1(b.mid(at, 11).constData()), b[at + 11],
                          static_cast<unsigned char>(b[at + 16]),
                          static_cast<unsigned char>(b[at + 17])});
    for (quint32 r = 0; r < count; ++r) {
      // Records start right after the header and have a fixed length, so record r begins at
      // headerLength + r * recordLength.
      const QByteArray rec = b.mid(headerLength + qsizetype(r) * recordLength, recordLength);
      QStringList cells;
      // Byte 0 of each record is the deletion flag, so the first field starts at offset 1.
      int offset = 1;
      for (const Field& fd : t.fields) {
        // Cells are decoded as cp866 and trimmed of the padding that fills each field to its
        // length.
        cells << base::fromCp866(rec.mid(offset, fd.length)).trimmed();
        offset += fd.length;
      }
      t.records.push_back(cells);
    }
    return t;
  }
  // Looks a cell up by field name; an unknown name gives a marker text that shows up in the failed
  // assertion.
  QString cell(size_t record, const QString& field) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].name == field) return records.at(record).at(qsizetype(i));
    return QStringLiteral("<no field>");
  }
};

// The window identifies carriers by key, while the day's payouts and locks use the network code:
// CASH_ORDER's KOD_DESTINATION gets the key and KOD_CARRIER gets the code.
constexpr int kInterCarrier = 2;  // the network's 102, international: twice the limit
constexpr int kInterCode = 102;
constexpr int kOneCarrier = 3;  // the network's 103, one limit
constexpr int kOneCode = 103;

// Each test runs a data module on fresh embedded databases, with seed writing the station database
// and report writing the report database. The working directory gets a station.ini that names the
// station database on its first line and the report database on its fifth; DataModuleCreate reads
// this file.
class CashOrderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    reportPath = testsupport::freshDatabase(db::DbKind::Report, true);
    seed.open(path, testsupport::testCredentials());
    report.open(reportPath, testsupport::testCredentials());
    // Payouts are limited to 1000.00 a carrier and day; no register is needed here.
    seed.exec("UPDATE SETTING SET CONTROL_SUM = 'T', SUM_LIMIT = 1000, CHECK_INF = 'F'");
    // A counter across tests gives each test its own working directory, so files written by one
    // test never meet the next.
    static int n = 0;
    workDir = testsupport::tempDir() + "/cashorders" + QString::number(n++);
    QDir().mkpath(workDir);
    write("station.ini", (path + "\r\n1\r\n\r\n\r\n" + reportPath + "\r\n").toUtf8());
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    // Cashier 1 lacks the right to delete; tests switch to cashier 3 when they need it.
    dm->CurCashier = 1;
    dm->CurCheckOut = 1;
    // Messages shown while the data module started are forgotten, so each test sees only its own.
    msgs.shown.clear();
  }
  // The window is destroyed before the data module it was built on. The report presenter is reset
  // so a test's capturing lambda does not outlive its locals.
  void TearDown() override {
    exporting::setReportPresenter({});
    w.reset();
    dm.reset();
  }
  // The station and report pickers are replaced by fixed answers so no dialog opens. startUp must
  // succeed, and the window is shown active so it receives key events.
  void open() {
    w = std::make_unique<payments::TFmCash_Order>(*dm);
    w->chooseStation = [] { return std::optional(std::pair(1, QStringLiteral("Хмельницький"))); };
    w->chooseReportStation = [] {
      return std::optional(std::pair(2, QStringLiteral("Кам'янець-Подільський")));
    };
    w->chooseReportCarrier = [] {
      return std::optional(std::pair(kOneCode, QStringLiteral("ТОВ \"Дністер-Експрес\"")));
    };
    ASSERT_TRUE(w->startUp());
    uitest::showActive(w.get());
  }
  void write(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A statement of today of `cruise` with two sold tickets of 400.00 and 300.00: the carrier's
  // share is 630.00 (the station keeps 10%).
  int statement(int cruise, int carrier) {
    // One statement of a trip a day: each gets a day of its own.
    static int daysBack = 0;
    // Each call goes one day further back, so statements of the same trip fall on different days.
    const QDate dat = QDate::currentDate().addDays(-daysBack++);
    // The statement key comes from the database's generator, so repeated calls never reuse a key.
    const int cw = seed.scalar("SELECT GEN_ID(GEN_CRUISE_WORK, 1) FROM RDB$DATABASE").toInt();
    seed.exec(
        "INSERT INTO CRUISE_WORK (CRUISE_WORK, CRUISE, DAT, CARRIER, FIO_DRIVER) "
        "VALUES (?, ?, ?, ?, ?)",
        {cw, cruise, dat, carrier, QStringLiteral("Шевчук І. В.")});
    // Two tickets of 400.00 and 300.00 make 700.00 of sales, of which the carrier's share is
    // 630.00.
    for (const auto& [seat, price] : {std::pair(1, 400.0), std::pair(2, 300.0)})
      seed.exec(
          "INSERT INTO TICKET (CRUISE_WORK, SEAT, PRICE, PRICE_BAG, CHECK_INF) "
          "VALUES (?, ?, ?, 0, 1)",
          {cw, seat, price});
    return cw;
  }
  // Records a payout of sum currency units at station 2 today, directly in the report database.
  void paidOut(int code, double sum) {
    report.exec("INSERT INTO DAY_LIMIT (CARRIER, STATION, SUMMA, DAT_ORDER) VALUES (?, 2, ?, ?)",
                {code, sum, QDate::currentDate()});
  }
  double paid(int code) {
    return report
        .scalar(
            "SELECT COALESCE(SUM(SUMMA), 0) FROM DAY_LIMIT WHERE CARRIER = ? AND "
            "DAT_ORDER = ?",
            {code, QDate::currentDate()})
        .toDouble();
  }
  QString lock(int code) {
    return report.scalar("SELECT LOCK FROM CARRIER_ALL WHERE CARRIER = ?", {code})
        .toString()
        .trimmed();
  }
  // Counts every order of the station database, including those inserted by hand with negative
  // keys.
  int orders() { return seed.scalar("SELECT COUNT(*) FROM CASH_ORDER").toInt(); }
  QWidget* focused() const { return QApplication::focusWidget(); }
  // Keys with the texts of any alphabet, as a Ukrainian keyboard layout sends them.
  void type(const QString& text) {
    // Each character goes out as Key_unknown carrying its text, so Cyrillic and Ukrainian letters
    // reach the widget as input without needing a key code of their own.
    for (QChar c : text)
      QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  // Focus goes through the form so its own focus handling runs, and the field's text is selected
  // so the typed text replaces it.
  void typeInto(QWidget* field, const QString& text) {
    w->form().focus(field);
    static_cast<QLineEdit*>(field)->selectAll();
    type(text);
  }

  QString path, reportPath, workDir;
  db::Database seed{"seed"};
  db::Database report{"reportseed"};
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<payments::TFmCash_Order> w;
  testsupport::ScriptedMessages msgs;
};

}  // namespace

// The limit is 1000.00 a day, twice that for the international carrier. Traced cases: 1500.00 paid
// of 2000.00 leaves 500.00, so 480 is paid. 800.00 paid leaves 200.00, so a confirmed request of
// 630 pays 200. With dues counted, 600.00 paid plus 400.00 of dues leaves nothing, while 100.00 of
// dues leaves 300.00. Without dues, 600.00 paid leaves 400.00.
TEST_F(CashOrderWindowTest, StatementPaidToItsCarrierUnderTheDailyLimit) {
  const QString exhausted =
      QStringLiteral(" Сумма лимита исчерпана. Выдача наличности не возможна ");
  const QString withDues =
      QStringLiteral(" Сумма лимита исчерпана c учетом услуг. Выдача наличности не возможна ");
  struct Case {
    const char* what;
    int cruise, carrier, code;
    double paidBefore, dues;
    bool countDues;
    QVariantList answers;  // after the statement's number
    QString message;       // the one message shown, empty for none
    double paidNow;        // the order's amount, 0 for none
  } cases[] = {
      {"the whole share within the limit",
       3,
       kInterCarrier,
       kInterCode,
       0,
       0,
       false,
       {QStringLiteral("630.00")},
       {},
       630},
      {"nothing left", 1, kOneCarrier, kOneCode, 1000, 0, false, {}, exhausted, 0},
      {"international: 1500.00 paid of a 1000.00 limit leaves 500.00",
       3,
       kInterCarrier,
       kInterCode,
       1500,
       0,
       false,
       {QStringLiteral("480")},
       {},
       480},
      {"above the rest, confirmed: paid at the rest",
       1,
       kOneCarrier,
       kOneCode,
       800,
       0,
       false,
       {QStringLiteral("630"), true},
       {},
       200},
      {"above the rest, not confirmed",
       1,
       kOneCarrier,
       kOneCode,
       800,
       0,
       false,
       {QStringLiteral("630"), false},
       {},
       0},
      {"fees counted: dues equal to the rest",
       1,
       kOneCarrier,
       kOneCode,
       600,
       400,
       true,
       {},
       withDues,
       0},
      {"fees counted: the rest after the dues",
       1,
       kOneCarrier,
       kOneCode,
       600,
       100,
       true,
       {QStringLiteral("300")},
       {},
       300},
      {"fees not counted",
       1,
       kOneCarrier,
       kOneCode,
       600,
       400,
       false,
       {QStringLiteral("400")},
       {},
       400},
      {"a blank amount stops", 1, kOneCarrier, kOneCode, 0, 0, false, {QString()}, {}, 0},
      {"not a number",
       1,
       kOneCarrier,
       kOneCode,
       0,
       0,
       false,
       {QStringLiteral("12a")},
       QStringLiteral("Не верно указана сумма "),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Payouts, dues and orders are cleared, so one case's day totals do not carry into the next.
    report.exec("DELETE FROM DAY_LIMIT");
    report.exec("DELETE FROM DAY_DUES");
    seed.exec("DELETE FROM CASH_ORDER");
    if (c.paidBefore > 0) paidOut(c.code, c.paidBefore);
    if (c.dues > 0)
      report.exec("INSERT INTO DAY_DUES (CARRIER, STATION, SUMMA, DAT_OPER) VALUES (?, 2, ?, ?)",
                  {c.code, c.dues, QDate::currentDate()});
    // The statement is created before the window opens; each case opens a new window and drops it
    // at the end.
    const int cw = statement(c.cruise, c.carrier);
    open();
    // The check box decides whether the day's dues reduce the rest.
    w->ChDues->setChecked(c.countDues);
    // The account must be filled before F7 starts a payout.
    typeInto(w->EdCor_Sch, QStringLiteral("6311"));
    msgs.shown.clear();
    // The first answer is the statement number F7 asks for. The case's answers follow: the amount
    // and, when it is above the rest, the confirmation.
    msgs.answer(QString::number(cw));
    for (const QVariant& a : c.answers) msgs.answer(a);
    uitest::press(Qt::Key_F7);
    EXPECT_TRUE(msgs.unexpected.isEmpty()) << msgs.unexpected.join('|').toStdString();
    EXPECT_EQ(msgs.shown.join('|'), c.message);
    // Whatever the outcome, the carrier's lock is free afterwards.
    EXPECT_EQ(lock(c.code), "F") << "every way out releases the carrier";
    EXPECT_DOUBLE_EQ(paid(c.code), c.paidBefore + c.paidNow);
    if (c.paidNow > 0) {
      ASSERT_EQ(orders(), 1);
      const auto o = seed.first("SELECT * FROM CASH_ORDER");
      EXPECT_DOUBLE_EQ(o->toDouble("SUMMA"), c.paidNow);
      EXPECT_EQ(o->toInt("KOD_CAUSE"), cw);
      EXPECT_EQ(o->toInt("KOD_DESTINATION"), c.carrier);
      EXPECT_EQ(o->toInt("KOD_CARRIER"), c.code);
      EXPECT_EQ(o->toString("COR_SCH"), "6311");
      EXPECT_EQ(o->toString("CAUSE"), QStringLiteral("Вед. %1 Вод. Шевчук І. В.").arg(cw));
      EXPECT_EQ(o->toDate("DAT_ORDER"), QDate::currentDate());
      // The order's payout row points back at it through CASH_ORDER.
      EXPECT_EQ(report
                    .scalar("SELECT CASH_ORDER FROM DAY_LIMIT WHERE DAY_LIMIT = ?",
                            {o->toInt("DAY_LIMIT")})
                    .toInt(),
                o->toInt("CASH_ORDER"));
      // The new order appears in today's outgoing list, coloured blue as an order to a carrier,
      // and focus lands in its number field.
      EXPECT_EQ(w->pane(false).model->rowCount(), 1) << "today's outgoing orders shown";
      EXPECT_EQ(w->pane(false).model->data(w->pane(false).model->index(0, 0), Qt::ForegroundRole),
                QVariant(QColor(Qt::blue)))
          << "an order to a carrier";
      EXPECT_EQ(focused(), w->pane(false).EdNomer);
    } else {
      EXPECT_EQ(orders(), 0);
    }
    w.reset();
  }
}

// A blank statement number ends F7 without a message, and an unknown number is reported. After one
// payout, the same statement is paid again only on confirmation: refusing writes no second order
// and leaves the lock free.
TEST_F(CashOrderWindowTest, PaidStatementAsksAgainAndBlankNumberDoesNothing) {
  const int cw = statement(3, kInterCarrier);
  open();
  msgs.answer(QString());
  uitest::press(Qt::Key_F7);
  EXPECT_TRUE(msgs.shown.isEmpty());
  msgs.answer(QStringLiteral("999999"));
  uitest::press(Qt::Key_F7);
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral(" Отсутствует ведомость ")});
  msgs.answer(QString::number(cw));
  msgs.answer(QStringLiteral("100"));
  uitest::press(Qt::Key_F7);
  ASSERT_EQ(orders(), 1);
  msgs.answer(QString::number(cw));
  msgs.answer(false);
  uitest::press(Qt::Key_F7);
  EXPECT_EQ(msgs.asked.last(),
            QStringLiteral(" По данной ведомости деньги выдавались. Продолжить "));
  EXPECT_EQ(orders(), 1);
  EXPECT_EQ(lock(kInterCode), "F");
}

// F4 prints the order under the focused number field; the presenter hook saves the report to PDF
// instead of showing it. The text carries the date with the month in the genitive, and the amount
// both as 630.00 and in words.
TEST_F(CashOrderWindowTest, OrderPrintsWithTheAmountInWordsAndTheMonthInTheGenitive) {
  const int cw = statement(3, kInterCarrier);
  open();
  typeInto(w->EdCor_Sch, QStringLiteral("6311"));
  msgs.answer(QString::number(cw));
  msgs.answer(QStringLiteral("630.00"));
  uitest::press(Qt::Key_F7);
  ASSERT_EQ(orders(), 1);
  const QString pdf = workDir + "/order.pdf";
  int shown = 0;
  exporting::setReportPresenter([&](const exporting::Report& r, QWidget*) {
    ++shown;
    EXPECT_TRUE(r.savePdf(pdf));
  });
  ASSERT_EQ(focused(), w->pane(false).EdNomer);
  uitest::press(Qt::Key_F4);
  ASSERT_EQ(shown, 1) << msgs.shown.join('|').toStdString();
  const QString text = pdfText(pdf);
  const QDate today = QDate::currentDate();
  EXPECT_TRUE(text.contains(QStringLiteral("Расходный кассовый ордер"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("%1 %2 %3 г.")
                                .arg(today.day())
                                .arg(payments::genitiveMonth(today.month()))
                                .arg(today.year())))
      << text.toStdString();
  // The words are checked to be non-empty first, because contains() with an empty string would
  // pass on any PDF text.
  const QString words = base::RETSTRSUM(630, 1, 1);
  ASSERT_FALSE(words.isEmpty());
  EXPECT_TRUE(words.startsWith(QStringLiteral("Шестьсот тридцать"))) << words.toStdString();
  EXPECT_TRUE(text.contains(words.simplified())) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("630.00")));
  EXPECT_TRUE(text.contains(QStringLiteral("ПП \"Меркурій-Транс\""))) << text.toStdString();

  // A negative amount does not print.
  ASSERT_EQ(focused(), w->pane(false).EdNomer);
  // A negative amount typed into the order makes F4 refuse with the amount message, and the
  // presenter is not called again.
  typeInto(w->pane(false).EdSumma, QStringLiteral("-5"));
  msgs.shown.clear();
  uitest::press(Qt::Key_F4);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral(" Не верно указана сумма ")});
}

TEST_F(CashOrderWindowTest, IncomingOrderByHandWithItsReasonAndAutoNumber) {
  // The hand-made incoming order numbered 41/К seeds the numbering, so the new one gets 42/К.
  seed.exec("INSERT INTO CASH_ORDER (CASH_ORDER, VID, NOMER) VALUES (-5, '+', '41/К')");
  open();
  // F6 switches to incoming orders: the incoming tab shows, and the statement button and the
  // outgoing account are disabled.
  uitest::press(Qt::Key_F6);
  EXPECT_TRUE(w->incoming());
  EXPECT_EQ(w->PcOrder->currentIndex(), 1);
  EXPECT_FALSE(w->BtCruiseWork->isEnabled());
  EXPECT_FALSE(w->EdCor_Sch->isEnabled());
  w->form().focus(w->EdCor_Sch_Pr);
  type(QStringLiteral("3010"));
  // Return in the incoming account field asks whether to add an order, and the scripted answer is
  // yes.
  msgs.answer(true);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(msgs.asked.last(), QStringLiteral("Добавить Приходный ордер "));
  payments::OrderPane& p = w->pane(true);
  ASSERT_EQ(focused(), p.EdNomer);
  EXPECT_EQ(p.EdNomer->text(), "42/К");
  // Return walks the fields in order: number, date, account prefilled with 3010, amount, receiver,
  // reason.
  uitest::press(Qt::Key_Return);  // the date
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(focused(), p.EdCorSch);
  EXPECT_EQ(p.EdCorSch->text(), "3010");
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(focused(), p.EdSumma);
  p.EdSumma->selectAll();
  // A comma is accepted as the decimal separator and stored as 1250.5.
  type(QStringLiteral("1250,5"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(focused(), p.EdDestination);
  type(QStringLiteral("Ґудзь Іван"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(focused(), p.EdCause);
  // Ctrl+2 fills a preset reason, which the order stores with KOD_CAUSE -2.
  uitest::press(Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(p.EdCause->text(), QStringLiteral("ВОЗВРАТ ПОДОТЧЕТА"));
  // F3 saves the order. The row is then checked directly in the database and shown in red as an
  // order from a person.
  uitest::press(Qt::Key_F3);
  const auto o = seed.first("SELECT * FROM CASH_ORDER WHERE CASH_ORDER > 0");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->toString("VID"), "+");
  EXPECT_EQ(o->toString("NOMER"), "42/К");
  EXPECT_DOUBLE_EQ(o->toDouble("SUMMA"), 1250.5);
  EXPECT_EQ(o->toString("DESTINATION"), QStringLiteral("Ґудзь Іван"));
  EXPECT_EQ(o->toInt("KOD_CAUSE"), -2);
  EXPECT_EQ(o->toString("NSTATION"), QStringLiteral("Хмельницький"));
  EXPECT_EQ(p.model->data(p.model->index(0, 0), Qt::ForegroundRole), QVariant(QColor(Qt::red)))
      << "an order from a person";
  // F9 lists the reasons; Enter takes the chosen one.
  ASSERT_EQ(focused(), p.EdCause);
  // F9 moves focus to the reasons list. Return writes the chosen reason straight to the order's
  // row and returns focus to the reason field.
  uitest::press(Qt::Key_F9);
  ASSERT_EQ(focused(), static_cast<QWidget*>(w->LbReason));
  uitest::press(Qt::Key_Down);
  uitest::press(Qt::Key_Down);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(focused(), p.EdCause);
  EXPECT_EQ(
      seed.scalar("SELECT CAUSE FROM CASH_ORDER WHERE CASH_ORDER = ?", {o->toInt("CASH_ORDER")})
          .toString(),
      QStringLiteral("ВЫРУЧКА КПП"));
}

TEST_F(CashOrderWindowTest, FoundOrdersGoToTheAccountingTableInCp866) {
  const int cw = statement(3, kInterCarrier);
  open();
  typeInto(w->EdCor_Sch, QStringLiteral("6311"));
  msgs.answer(QString::number(cw));
  msgs.answer(QStringLiteral("630.00"));
  uitest::press(Qt::Key_F7);
  ASSERT_EQ(orders(), 1);
  w->PcOrder->setCurrentIndex(2);
  w->BtFind->click();
  ASSERT_EQ(w->found().size(), 1u);
  EXPECT_EQ(w->LFindSum->text(), QStringLiteral("Итого: 630.00"));
  const QString file = QDir(dm->local.accountingDir).filePath("cash_ord.dbf");
  EXPECT_FALSE(QFile::exists(file));
  msgs.shown.clear();
  w->BtDbf->click();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral(" Готово ")});
  DbfTable t = DbfTable::read(file);
  // SUMMA is numeric with two decimals, and DAT_ORDER is a date stored as yyyyMMdd text.
  EXPECT_EQ(t.language, 0x65) << "cp866";
  QStringList layout;
  for (const auto& f : t.fields)
    layout << QStringLiteral("%1 %2 %3.%4")
                  .arg(f.name)
                  .arg(QChar(f.type))
                  .arg(f.length)
                  .arg(f.decimals);
  EXPECT_EQ(layout.join(", "),
            "DEST C 50.0, CASH_ORDER N 10.0, SUMMA N 15.2, DAT_ORDER D 8.0, COR_SCH C 15.0, "
            "NOMER C 15.0, NSTATION C 50.0, VID C 1.0, CAUSE C 100.0");
  ASSERT_EQ(t.records.size(), 1u);
  // cp866 lacks Ukrainian і, so the receiver and the driver's initials come back with Latin i.
  EXPECT_EQ(t.cell(0, "DEST"), QStringLiteral("ПП \"Меркурiй-Транс\"")) << "і written as Latin i";
  EXPECT_EQ(t.cell(0, "CASH_ORDER"), QString());
  EXPECT_EQ(t.cell(0, "SUMMA"), "630.00");
  EXPECT_EQ(t.cell(0, "DAT_ORDER"), QDate::currentDate().toString("yyyyMMdd"));
  EXPECT_EQ(t.cell(0, "COR_SCH"), "6311");
  EXPECT_EQ(t.cell(0, "VID"), "-");
  EXPECT_EQ(t.cell(0, "CAUSE"), QStringLiteral("Вед. %1 Вод. Шевчук I. В.").arg(cw));
  EXPECT_EQ(t.cell(0, "NSTATION"), QStringLiteral("Хмельницький"));
  // Appended again, and emptied first when asked.
  w->BtDbf->click();
  // A second export appends the same order; with ChDelDbf checked, the table is emptied before
  // writing.
  EXPECT_EQ(DbfTable::read(file).records.size(), 2u);
  w->ChDelDbf->setChecked(true);
  w->BtDbf->click();
  EXPECT_EQ(DbfTable::read(file).records.size(), 1u);
  QFile::remove(file);
  // Nothing found: nothing to write.
  w->DtFrom->setDate(QDate::currentDate().addDays(-10));
  w->DtTo->setDate(QDate::currentDate().addDays(-9));
  w->BtFind->click();
  msgs.shown.clear();
  w->BtDbf->click();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral(" Отсутствует информация ")});
  EXPECT_FALSE(QFile::exists(file));
}

// Cashier 1 gets the no-right message and the order stays. The accountant, cashier 3, confirms and
// deletes the order together with its 630.00 payout; one journal row is left under cashier 3, and
// the found list is refreshed to empty.
TEST_F(CashOrderWindowTest, DeletionNeedsTheAccountantsRightAndTakesThePayoutWithIt) {
  const int cw = statement(3, kInterCarrier);
  open();
  typeInto(w->EdCor_Sch, QStringLiteral("6311"));
  msgs.answer(QString::number(cw));
  msgs.answer(QStringLiteral("630.00"));
  uitest::press(Qt::Key_F7);
  ASSERT_EQ(orders(), 1);
  ASSERT_DOUBLE_EQ(paid(kInterCode), 630);
  w->PcOrder->setCurrentIndex(2);
  w->BtFind->click();
  ASSERT_EQ(w->found().size(), 1u);
  msgs.shown.clear();
  w->BtDelete->click();
  EXPECT_EQ(msgs.shown, QStringList{desk::noRightMessage()}) << "a cashier without the right";
  EXPECT_EQ(orders(), 1);
  dm->CurCashier = 3;  // the accountant
  msgs.answer(true);
  w->BtDelete->click();
  EXPECT_EQ(orders(), 0);
  EXPECT_DOUBLE_EQ(paid(kInterCode), 0);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE CASHIER = 3 AND INF STARTING WITH "
                        "'Удален кассовый ордер'")
                .toInt(),
            1);
  EXPECT_TRUE(w->found().empty());
}

// With 700.00 already paid, picking carrier 103 for station 2 shows 300.00 available and the one
// existing payout. Typing 300,01 shows 300.01. One kopeck over the rest is refused and the field
// is kept for correction. Exactly 300.00 is recorded, bringing the day to 1000.00, and the field
// is emptied.
TEST_F(CashOrderWindowTest, PayoutForAnotherStationCountsAgainstTheDay) {
  paidOut(kOneCode, 700);
  open();
  w->PcOrder->setCurrentIndex(3);
  w->form().focus(w->EdRemStation);
  uitest::press(Qt::Key_F1);
  EXPECT_EQ(w->EdRemStation->text(), QStringLiteral("Кам'янець-Подільський"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(focused(), w->EdRemCarrier);
  uitest::press(Qt::Key_F1);
  EXPECT_EQ(w->LAvailable->text(), QStringLiteral("Доступно 300.00"));
  EXPECT_EQ(w->remotePayouts().size(), 1u);
  ASSERT_EQ(focused(), w->EdRemCruise);
  type(QStringLiteral("77"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(focused(), w->EdRemSumma);
  type(QStringLiteral("300,01"));
  EXPECT_EQ(w->EdRemSumma->text(), "300.01");
  msgs.shown.clear();
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral(" Превышение лимита ")});
  EXPECT_DOUBLE_EQ(paid(kOneCode), 700);
  ASSERT_EQ(focused(), w->EdRemSumma) << "a refused amount keeps the field";
  w->EdRemSumma->clear();
  type(QStringLiteral("300"));
  msgs.shown.clear();
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(msgs.shown.value(0), QStringLiteral(" Готово "))
      << msgs.shown.join('|').toStdString() << w->EdRemSumma->text().toStdString();
  EXPECT_DOUBLE_EQ(paid(kOneCode), 1000);
  // The payout is stored with station 2, cruise 77 and CASH_ORDER -1, and the lock is released
  // afterwards.
  EXPECT_EQ(report
                .scalar("SELECT COUNT(*) FROM DAY_LIMIT WHERE STATION = 2 AND CRUISE_WORK = 77 "
                        "AND CASH_ORDER = -1")
                .toInt(),
            1);
  EXPECT_EQ(lock(kOneCode), "F");
  EXPECT_TRUE(w->EdRemSumma->text().isEmpty());
}

TEST_F(CashOrderWindowTest, WithoutTheReportDatabaseTheWindowWorksAloneOrCloses) {
  // station.ini now names a missing report database, yet the data module still starts.
  write("station.ini", (path + "\r\n1\r\n\r\n\r\n" + workDir + "/missing.fdb\r\n").toUtf8());
  dm.reset();
  dm = std::make_unique<desk::TDmSt>();
  dm->credentials = testsupport::testCredentials();
  ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
  // startUp reports the lost connection and returns the user's answer. In both cases the window is
  // in stand-alone mode with statement payouts disabled.
  for (bool goOn : {true, false}) {
    payments::TFmCash_Order win(*dm);
    msgs.shown.clear();
    msgs.answer(goOn);
    EXPECT_EQ(win.startUp(), goOn);
    EXPECT_EQ(msgs.shown, QStringList{QStringLiteral(" Отсутствует связь с базой отчетов. ")});
    EXPECT_TRUE(win.standAlone());
    EXPECT_FALSE(win.BtCruiseWork->isEnabled());
  }
}

// The network's order of 150.00 on 6311 is the one the sync tab selects. Selecting needs the
// account; with it, the carriers total 150.00, and one order and no payouts are listed. Syncing
// the selected order after confirmation records a payout of 150.00.
TEST_F(CashOrderWindowTest, NetworksOrdersSynchronisedWithThePayoutsAndOldOrdersDeleted) {
  report.exec(
      "INSERT INTO CASH_ORDER_REP (STATION_REP, CASH_ORDER, DAT_ORDER, COR_SCH, SUMMA, "
      "KOD_CARRIER, VID, KOD_CAUSE) VALUES (2, 55, ?, '6311', 150, ?, '-', 9)",
      {QDate::currentDate(), kOneCode});
  open();
  w->EdSyncSch->clear();
  w->BtSyncSelect->click();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("Не указан номер кор счета ")});
  w->EdSyncSch->setText(QStringLiteral("6311"));
  w->BtSyncSelect->click();
  ASSERT_EQ(w->syncCarriers().size(), 1u);
  EXPECT_EQ(w->GbSyncCarriers->title(), QStringLiteral("Перевозчики 150.00"));
  ASSERT_EQ(w->syncOrders().size(), 1u);
  EXPECT_TRUE(w->syncPayouts().empty());
  w->DBGSyncOrders->selectRow(0);
  msgs.shown.clear();
  msgs.answer(true);
  w->BtSync->click();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral(" Готово ")});
  ASSERT_EQ(w->syncPayouts().size(), 1u);
  EXPECT_EQ(w->GbSyncPayouts->title(), QStringLiteral("Выплаты 150.00"));
  EXPECT_DOUBLE_EQ(paid(kOneCode), 150);
  // Removing a payout frees the carrier's day: the accountant's right, as deleting an order.
  w->DBGSyncPayouts->selectRow(0);
  msgs.shown.clear();
  // Removing the payout needs the accountant's right, as deleting an order does. Once it is
  // removed, the day is freed and the network order's link is cleared.
  w->BtSyncDelete->click();
  EXPECT_EQ(msgs.shown, QStringList{desk::noRightMessage()});
  EXPECT_DOUBLE_EQ(paid(kOneCode), 150);
  dm->CurCashier = 3;
  msgs.answer(true);
  w->BtSyncDelete->click();
  EXPECT_DOUBLE_EQ(paid(kOneCode), 0);
  EXPECT_TRUE(report.scalar("SELECT DAY_LIMIT FROM CASH_ORDER_REP WHERE CASH_ORDER = 55").isNull());

  // "Удалить ордера": orders of the station before a date.
  seed.exec("INSERT INTO CASH_ORDER (CASH_ORDER, DAT_ORDER, VID, STATION) VALUES (-1, ?, '-', 1)",
            {QDate(2025, 1, 1)});
  seed.exec("INSERT INTO CASH_ORDER (CASH_ORDER, DAT_ORDER, VID, STATION) VALUES (-2, ?, '-', 1)",
            {QDate::currentDate()});
  msgs.shown.clear();
  // Purge selection refuses an empty condition. With a date set, only the order older than it is
  // listed; that order is then deleted, leaving the current one.
  w->BtPurgeSelect->click();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("Отсутствует информация для отбора ")});
  w->ChBefore->setChecked(true);
  w->DtBefore->setDate(QDate(2026, 1, 1));
  w->BtPurgeSelect->click();
  ASSERT_EQ(w->purgeRows().size(), 1u);
  EXPECT_EQ(w->purgeRows()[0].key, -1);
  msgs.shown.clear();
  msgs.answer(true);
  w->BtPurgeDelete->click();
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("Информация удалена ")});
  EXPECT_EQ(orders(), 1);
  EXPECT_TRUE(w->purgeRows().empty());
}

// Three of today's outgoing orders, of stations 1, 2 and 1, total 60.00. F5 in the list keeps only
// the selected row's station, 20.00. F6 brings all three back and, unlike elsewhere in the window,
// does not switch to incoming orders.
TEST_F(CashOrderWindowTest, FoundOrdersNarrowedToOneStationWithF5AndWidenedWithF6) {
  for (const auto& [key, station, sum] :
       {std::tuple(-1, 1, 10.0), std::tuple(-2, 2, 20.0), std::tuple(-3, 1, 30.0)})
    seed.exec(
        "INSERT INTO CASH_ORDER (CASH_ORDER, DAT_ORDER, VID, STATION, SUMMA) "
        "VALUES (?, ?, '-', ?, ?)",
        {key, QDate::currentDate(), station, sum});
  open();
  w->PcOrder->setCurrentIndex(2);
  w->BtFind->click();
  ASSERT_EQ(w->found().size(), 3u);
  EXPECT_EQ(w->LFindSum->text(), QStringLiteral("Итого: 60.00"));
  w->DBGFind->setFocus();
  w->DBGFind->selectRow(1);  // newest first: -1, -2, -3
  ASSERT_EQ(w->found()[1].station, 2);
  QTest::keyClick(w->DBGFind, Qt::Key_F5);
  ASSERT_EQ(w->found().size(), 1u);
  EXPECT_EQ(w->LFindSum->text(), QStringLiteral("Итого: 20.00"));
  QTest::keyClick(w->DBGFind, Qt::Key_F6);
  EXPECT_EQ(w->found().size(), 3u);
  EXPECT_FALSE(w->incoming()) << "F6 in the list does not switch the kind";
}

TEST_F(CashOrderWindowTest, PickersFillTheOutgoingOrderAndAPowerOfAttorneyNamesItsHolder) {
  const int cw = statement(3, kInterCarrier);
  // The proxy setting is turned on both in the database and in the data module's cached settings,
  // so the window asks for a power of attorney.
  seed.exec("UPDATE SETTING SET PROXY = 'T'");
  dm->QSetting.set(QStringLiteral("PROXY"), QStringLiteral("T"));
  open();
  std::optional<QString> holder;  // not confirmed
  QList<int> proxyAsked;
  // chooseProxy records its carrier and route and returns holder; an empty holder means the power
  // of attorney was not confirmed.
  w->chooseProxy = [&](int carrier, int route, const QDate&) {
    proxyAsked << carrier << route;
    return holder;
  };
  w->chooseCarrier = [] {
    return std::optional(std::pair(1, QStringLiteral("ТОВ \"Поділля-Авто\"")));
  };
  w->chooseEmployee = [] { return std::optional(std::pair(3, QStringLiteral("Мельник Т. Б."))); };
  w->chooseStatement = [cw] {
    return std::optional(payments::TFmCash_Order::StatementPick{
        cw, QStringLiteral("Рейс 105 Кам'янець"), 63000, kInterCarrier});
  };
  typeInto(w->EdCor_Sch, QStringLiteral("6311"));
  // A power of attorney not confirmed: nothing is paid.
  msgs.answer(QString::number(cw));
  // Without a confirmed holder, F7 pays nothing; the picker was asked once, with the carrier's
  // network code 102.
  uitest::press(Qt::Key_F7);
  EXPECT_EQ(orders(), 0);
  ASSERT_EQ(proxyAsked.size(), 2);
  EXPECT_EQ(proxyAsked[0], kInterCode);
  holder = QStringLiteral("Іваненко П. С.");
  msgs.answer(QString::number(cw));
  msgs.answer(QStringLiteral("100"));
  uitest::press(Qt::Key_F7);
  ASSERT_EQ(orders(), 1);
  // A confirmed holder is appended to the receiver after ч/з.
  EXPECT_EQ(seed.scalar("SELECT DESTINATION FROM CASH_ORDER").toString(),
            QStringLiteral("ПП \"Меркурій-Транс\" ч/з Іваненко П. С."));

  // An order by hand: F5 in the number takes a statement, F5/F8 in the receiver a carrier or
  // an employee, F5 in the station a station.
  payments::OrderPane& p = w->pane(false);
  msgs.answer(true);
  // F2 adds an outgoing order by hand after confirmation, with focus in its number.
  uitest::press(Qt::Key_F2);
  ASSERT_EQ(focused(), p.EdNomer);
  const int key = w->currentOrder()->key;
  // F5 in the number takes the picked statement. Its key becomes the reason code, its text the
  // reason, 63000 kopecks the amount and its carrier the receiver; focus then moves to the
  // account.
  uitest::press(Qt::Key_F5);
  EXPECT_EQ(focused(), p.EdCorSch);
  auto o = *w->currentOrder();
  EXPECT_EQ(o.key, key);
  EXPECT_EQ(o.kodCause, cw);
  EXPECT_EQ(o.cause, QStringLiteral("Рейс 105 Кам'янець"));
  EXPECT_EQ(o.summa, 63000);
  EXPECT_EQ(o.kodDestination, kInterCarrier);
  EXPECT_EQ(o.destination, QStringLiteral("ПП \"Меркурій-Транс\""));
  w->form().focus(p.EdDestination);
  // F8 in the receiver picks an employee, stored with the negated key -3. F5 picks a carrier
  // instead and loads the proxies of its network code 101.
  uitest::press(Qt::Key_F8);
  o = *w->currentOrder();
  EXPECT_EQ(o.kodDestination, -3);
  EXPECT_EQ(o.destination, QStringLiteral("Мельник Т. Б."));
  uitest::press(Qt::Key_F5);
  o = *w->currentOrder();
  EXPECT_EQ(o.kodDestination, 1);
  EXPECT_EQ(p.EdDestination->text(), QStringLiteral("ТОВ \"Поділля-Авто\""));
  EXPECT_EQ(w->LbProxy->count(),
            report.scalar("SELECT COUNT(*) FROM PROXY WHERE CARRIER = 101").toInt());
  w->form().focus(p.EdStation);
  w->chooseStation = [] {
    return std::optional(std::pair(2, QStringLiteral("Кам'янець-Подільський")));
  };
  // F5 in the station field sets the station key and name while keeping the reason taken from the
  // statement.
  uitest::press(Qt::Key_F5);
  o = *w->currentOrder();
  EXPECT_EQ(o.station, 2);
  EXPECT_EQ(o.nstation, QStringLiteral("Кам'янець-Подільський"));
  EXPECT_EQ(o.cause, QStringLiteral("Рейс 105 Кам'янець")) << "the picks keep each other";
}
