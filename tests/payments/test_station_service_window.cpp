// The station-service receipts window driven with key events against a real embedded demo
// database and the driver service emulator: a receipt paid and registered, its carrier
// corrected, and its refund issued from the copied row.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <memory>

#include "desk/dmst.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "payments/ui/fm_rect.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/ui/ui_test_util.h"

namespace {

// Sends each character as its own key click carrying that character as text, so the focused editor
// receives it as typed input; an empty string sends nothing.
void typeInto(QWidget* w, const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The fixture builds a fresh station database, a register model behind a service emulator, and a
// work folder with the two setting files. It then starts the data module from that folder, points
// the register at the emulator and shows the window with a scripted directory chooser.
class StationServiceWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    seed.open(path, testsupport::testCredentials());
    model = std::make_shared<fiscal::RegisterModel>();
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    // Port 0 asks for any free port; a zero return means the emulator did not start, and the port
    // it did get is read below for the register.
    ASSERT_NE(emulator->start(0), 0);
    // The static counter gives every test in the run its own work folder, so no test reuses files
    // written by an earlier one.
    static int n = 0;
    workDir = testsupport::tempDir() + "/servicedesk" + QString::number(n++);
    QDir().mkpath(workDir);
    // The database path and a 1 go on separate CRLF lines, the layout the data module reads at
    // start.
    write("station.ini", (path + "\r\n1\r\n").toUtf8());
    write("station.fp", "COM: 4\r\n");
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    // The port and timeout are set after DataModuleCreate and before ConnectRegister, so the
    // connection goes to the emulator.
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 3000;
    ASSERT_TRUE(dm->Fp.ConnectRegister());
    dm->CurCashier = 1;
    dm->HasTerminal = false;
    seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(?, ?)", {1, 1});
    // Messages shown during setup are dropped so each test checks only its own.
    msgs.shown.clear();
    w = std::make_unique<payments::TFmRect>(*dm);
    // Replaces the directory dialog. Each seed text is recorded in asked, the route list always
    // answers route 1, and every other directory answers with carrierAnswer, which a test may
    // change before the next lookup.
    w->choose = [this](payments::TFmRect::Directory d, const QString& seed) {
      asked << seed;
      if (d == payments::TFmRect::Directory::Route)
        return std::optional(std::pair(1, QStringLiteral("Хмельницький - Чернівці")));
      return std::optional(carrierAnswer);
    };
    uitest::showActive(w.get());
  }
  // The window is destroyed before the data module because it was built on a reference to *dm.
  void TearDown() override {
    w.reset();
    dm.reset();
  }
  void write(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Reads the data module's log for cashier 1 and today; a missing file yields an empty list, so
  // callers check isEmpty before taking last().
  QStringList logLines() const {
    QFile f(dm->logFileName(1, QDate::currentDate()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // Only receipts and returns are kept from the emulator's journal, so other document kinds do not
  // change the counts the tests expect.
  QList<fiscal::Document> receipts() const {
    QList<fiscal::Document> out;
    for (const auto& d : model->journal())
      if (d.kind == fiscal::DocKind::Receipt || d.kind == fiscal::DocKind::Return) out << d;
    return out;
  }
  void press(Qt::Key key) { uitest::press(key); }
  QWidget* focused() const { return QApplication::focusWidget(); }

  testsupport::ScriptedMessages msgs;
  QString path, workDir;
  db::Database seed{"seed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<payments::TFmRect> w;
  QStringList asked;
  // The default answer is carrier 2, which the first test expects to find on the stored row.
  std::pair<int, QString> carrierAnswer{2, QStringLiteral("ТОВ Авто")};
};

}  // namespace

TEST_F(StationServiceWindowTest, ReceiptPaidCorrectedAndRefunded) {
  // Without a card terminal the payment is cash and cannot be switched.
  EXPECT_EQ(w->CbBank->currentText(), QStringLiteral("НАЛИЧНЫЕ"));
  EXPECT_FALSE(w->CbBank->isEnabled());

  // The entry from the time to the amount.
  ASSERT_EQ(focused(), w->DtRect);
  // With no terminal, F6 leaves the payment as cash.
  press(Qt::Key_F6);
  EXPECT_EQ(w->CbBank->currentText(), QStringLiteral("НАЛИЧНЫЕ"));
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), w->EdNRoute);
  // The route field starts with the station number and a dash already filled in.
  EXPECT_EQ(w->EdNRoute->text(), dm->QSetting.NStation + "-");
  press(Qt::Key_F2);  // the route list
  EXPECT_EQ(focused(), w->EdNomer);
  typeInto(focused(), "12");
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), w->EdNCarrier);
  typeInto(focused(), QStringLiteral("п"));  // a letter opens the carrier list with it
  // The chooser receives the typed letter uppercased as its seed.
  EXPECT_EQ(asked.last(), QStringLiteral("П"));
  EXPECT_EQ(w->EdNCarrier->text(), QStringLiteral("ТОВ Авто"));
  ASSERT_EQ(focused(), w->EdNMark_Bus);
  typeInto(focused(), QStringLiteral("Богдан"));
  press(Qt::Key_Return);
  typeInto(focused(), QStringLiteral("вх1234аа"));
  press(Qt::Key_Return);
  typeInto(focused(), QStringLiteral("Іванов І.І."));
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), w->EdSumma);
  // Return on an empty amount shows the message and keeps focus in the amount field.
  press(Qt::Key_Return);  // no amount yet
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Не указана сумма ")));
  EXPECT_EQ(focused(), w->EdSumma);
  typeInto(focused(), "150");
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), w->btYes);
  EXPECT_TRUE(w->btNo->isVisible());
  // Return on the focused Yes button confirms and sends the receipt to the register.
  press(Qt::Key_Return);

  // Registered and recorded with the register's number; the entry is reset.
  ASSERT_EQ(receipts().size(), 1) << msgs.shown.join('|').toStdString();
  const fiscal::Document paid = receipts().last();
  // The journal holds kopecks: 150 typed becomes 15000.
  EXPECT_EQ(paid.cash, 15000);
  EXPECT_TRUE(paid.header.contains(QStringLiteral("Автостанционные услуги")));
  EXPECT_EQ(focused(), w->DtRect);
  EXPECT_TRUE(w->EdSumma->text().isEmpty());
  ASSERT_EQ(w->receipts().size(), 1u);
  auto row = seed.first("SELECT * FROM RECT");
  ASSERT_TRUE(row);
  const int rect = row->toInt("RECT");
  EXPECT_EQ(row->toInt("CHECK_INF"), paid.number);
  EXPECT_DOUBLE_EQ(row->toDouble("SUMMA"), 150.0);
  EXPECT_EQ(row->toInt("PAY_BANK"), 0);
  EXPECT_EQ(row->toInt("ROUTE"), 1);
  EXPECT_EQ(row->toInt("CARRIER"), 2);
  // The carrier name and the plate are stored uppercased.
  EXPECT_EQ(row->toString("NCARRIER"), QStringLiteral("ТОВ АВТО"));
  EXPECT_EQ(row->toString("GOS_NOMER"), QStringLiteral("ВХ1234АА"));
  EXPECT_EQ(row->toString("NOMER"), QStringLiteral("12"));
  EXPECT_EQ(row->toInt("CASHIER"), 1);
  EXPECT_EQ(row->toInt("CHECKOUT"), 1);
  ASSERT_FALSE(logLines().isEmpty());
  EXPECT_TRUE(logLines().last().contains(QStringLiteral(">Сумма:150.00")));
  // The last log line ends with code 6 for this sale; the refund below ends with code 7.
  EXPECT_TRUE(logLines().last().endsWith(QStringLiteral(">Код:6")));

  // The carrier corrected from the list: the amount and number stay as registered.
  carrierAnswer = {3, QStringLiteral("ПП Експрес")};
  // F4 on the grid reopens the carrier list, which now answers carrier 3. COR turns to T, while
  // the register number and the amount stay unchanged.
  w->form().focus(w->DBGRect);
  press(Qt::Key_F4);
  row = seed.first("SELECT * FROM RECT WHERE RECT = ?", {rect});
  EXPECT_EQ(row->toInt("CARRIER"), 3);
  EXPECT_EQ(row->toString("NCARRIER"), QStringLiteral("ПП ЕКСПРЕС"));
  EXPECT_EQ(row->toString("COR"), QStringLiteral("T"));
  EXPECT_EQ(row->toInt("CHECK_INF"), paid.number);
  EXPECT_DOUBLE_EQ(row->toDouble("SUMMA"), 150.0);
  EXPECT_EQ(w->receipts()[0].entry.carrierName, QStringLiteral("ПП ЕКСПРЕС"));

  // Enter copies the row into the entry; with a minus amount it is the refund.
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), w->EdSumma);
  // The copied row shows its number as -12. The amount is cleared and retyped as -150, and that
  // minus amount makes the entry a refund.
  EXPECT_EQ(w->EdNomer->text(), QStringLiteral("-12"));
  w->EdSumma->clear();
  typeInto(focused(), "-150");
  press(Qt::Key_Return);
  // The first Return accepts the amount and moves to the Yes button; the second confirms.
  press(Qt::Key_Return);
  ASSERT_EQ(receipts().size(), 2) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(receipts().last().kind, fiscal::DocKind::Return);
  EXPECT_TRUE(logLines().last().endsWith(QStringLiteral(">Код:7")));
  auto refund = seed.first("SELECT * FROM RECT WHERE SUMMA < 0");
  ASSERT_TRUE(refund);
  EXPECT_DOUBLE_EQ(refund->toDouble("SUMMA"), -150.0);
  // The refund row carries the register's number of the return document, not the sale's.
  EXPECT_EQ(refund->toInt("CHECK_INF"), receipts().last().number);
  EXPECT_EQ(w->receipts().size(), 2u);
}

TEST_F(StationServiceWindowTest, ManualEntryNeedsANumberAndIsNeverPrinted) {
  w->form().focus(w->EdSumma);
  typeInto(focused(), "75.50");
  // F7 switches to manual entry and asks for a receipt number.
  press(Qt::Key_F7);
  ASSERT_EQ(focused(), w->EdCheck_Inf);
  // An empty number keeps focus on the number field.
  press(Qt::Key_Return);  // no number
  EXPECT_EQ(focused(), w->EdCheck_Inf);
  typeInto(focused(), "41");
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), w->DtCur_Dat);
  press(Qt::Key_Return);
  // Nothing reaches the register: the manual entry only writes a row with number 41 and 75.50 as
  // the amount.
  EXPECT_TRUE(receipts().isEmpty());
  auto row = seed.first("SELECT * FROM RECT");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->toInt("CHECK_INF"), 41);
  EXPECT_DOUBLE_EQ(row->toDouble("SUMMA"), 75.5);
  EXPECT_EQ(row->toInt("PAY_BANK"), 0);
  EXPECT_EQ(focused(), w->DtRect);
}
