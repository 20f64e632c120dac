// The day-trips window on a real embedded demo database, driven with key events on the
// offscreen platform: a trip disrupted with a reason from the list, a statement blocked and
// unblocked, a statement closed at departure and printed to PDF (read back with pdftotext),
// reprinted and mailed to a mail server on the loopback interface without being changed, the
// date's range, and Enter handing the statement to the cash order.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>

#include "desk/rights.h"
#include "dispatch/ui/fm_cruise_day.h"
#include "export/report.h"
#include "tests/dispatch/day_desk.h"
#include "tests/ui/ui_test_util.h"

using namespace daytest;

namespace {

// Runs pdftotext with -layout and "-" as the output file, so the page text arrives on standard
// output with its columns kept for substring checks. A run longer than 30 seconds or a nonzero
// exit gives an empty string, and every later contains() check on it then fails instead of
// crashing.
QString pdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The mail server of tests/ui on a free loopback port, offering STARTTLS with a certificate
// made for the run and taking one login.
struct MailServer {
  MailServer() {
    dir = testsupport::tempDir() + "/daymail";
    folder = dir + "/box";
    QDir().mkpath(folder);
    // Standard error is discarded. A step counts as done only if it finishes within 60 seconds
    // with exit code 0.
    auto openssl = [](const QStringList& args) {
      QProcess p;
      p.setStandardErrorFile(QProcess::nullDevice());
      p.start(QStringLiteral("openssl"), args);
      return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    const QString ca = dir + "/ca.pem", caKey = dir + "/ca-key.pem", req = dir + "/s.csr",
                  ext = dir + "/s.ext";
    cert = dir + "/cert.pem";
    const QString key = dir + "/key.pem";
    QFile e(ext);
    e.open(QIODevice::WriteOnly);
    e.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    e.close();
    // The order matters: a self-signed CA, then a server key with its request, then the CA signs
    // the request and applies the extension file. -nodes leaves both keys unencrypted, so the
    // script can load its key without a passphrase.
    if (!openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                  "/CN=Day trips test CA", "-keyout", caKey, "-out", ca}) ||
        !openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", key,
                  "-out", req}) ||
        !openssl({"x509", "-req", "-in", req, "-CA", ca, "-CAkey", caKey, "-CAcreateserial",
                  "-days", "1", "-extfile", ext, "-out", cert}))
      return;
    // caFile is set only after all three openssl steps have succeeded. settings() hands it to the
    // client, so the client trusts certificates issued by this run's CA.
    caFile = ca;
    // Listening on port 0 lets the system choose a free loopback port. The probe is closed again
    // so the script can bind that port itself.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port = probe.serverPort();
    probe.close();
    process.setStandardErrorFile(QProcess::nullDevice());
    // The system's interpreter, which has the mail server's module (scripts/deps.sh).
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    // The script takes, in this order: port, message folder, the one login and password it
    // accepts, then the certificate and key.
    process.start(python, {QStringLiteral(ST_SMTP_SERVER), QString::number(port), folder,
                           QStringLiteral("disp"), QStringLiteral("Mail-Pw-7"), cert, key});
    QByteArray out;
    // Polls standard output up to 100 times at 100 ms, roughly ten seconds in all. Output is
    // appended rather than replaced, because "ready" may arrive split across two reads.
    for (int i = 0; i < 100 && !out.contains("ready"); ++i) {
      process.waitForReadyRead(100);
      out += process.readAllStandardOutput();
    }
    ready = out.contains("ready");
  }
  // Closes the script's standard input, then waits up to five seconds and kills the process if it
  // is still running.
  ~MailServer() {
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) process.kill();
  }
  // The login and password match the arguments given to the script, so the one login it accepts
  // succeeds. The CA file lets the STARTTLS handshake verify the certificate made for the run.
  exporting::MailSettings settings() const {
    return {QStringLiteral("127.0.0.1"),
            QString::number(port),
            QStringLiteral("disp"),
            QStringLiteral("Mail-Pw-7"),
            QStringLiteral("disp@station.test"),
            caFile};
  }
  // A missing or unreadable file gives an empty object, so field checks then compare against empty
  // strings and fail. The test treats number stored()+1 as the newest message, so it relies on
  // files being numbered 1, 2, … in the order they arrive.
  QJsonObject message(int n) const {
    QFile f(folder + QStringLiteral("/%1.json").arg(n));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
  }
  int stored() const {
    return int(QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files).size());
  }

  QString dir, folder, cert, caFile;
  quint16 port = 0;
  QProcess process;
  bool ready = false;
};

class DayTripsWindowTest : public ::testing::Test {
 protected:
  // The static counter keeps its value across tests in the process, so each test writes into its
  // own daypdfN folder. The preview presenter is replaced to save each report as 0.pdf, 1.pdf, …
  // in that folder and record the path in printed. ST_EXPORT_DIR points spreadsheet exports at the
  // same folder.
  void SetUp() override {
    static int n = 0;
    pdfDir = testsupport::tempDir() + "/daypdf" + QString::number(n++);
    QDir().mkpath(pdfDir);
    exporting::setReportPresenter([this](const exporting::Report& r, QWidget*) {
      const QString path = pdfDir + QStringLiteral("/%1.pdf").arg(printed.size());
      // On failure this ASSERT returns only from the lambda, and the path is not appended, so the
      // test's printed.size() checks catch the failed save.
      ASSERT_TRUE(r.savePdf(path));
      printed << path;
    });
    qputenv("ST_EXPORT_DIR", pdfDir.toUtf8());
  }
  // The presenter is cleared because its lambda captures this fixture, which must not be called
  // once the fixture is gone.
  void TearDown() override {
    window.reset();
    exporting::setReportPresenter({});
  }
  // printNow is replaced so printing straight to the printer only records the report's title in
  // printedAtOnce. Tests tell the two print paths apart by which list grows.
  void open() {
    window = std::make_unique<dispatch::TFmCruise_Day>(*desk.dm);
    window->printNow = [this](const exporting::Report& r) { printedAtOnce << r.title(); };
    uitest::showActive(window.get());
  }
  // The trip's row made current, the grid focused.
  void goTo(int trip) {
    // If no row has the trip, the current row stays as it was and the ASSERTs below fail. Focus
    // goes through form() so the window's own focus handling sees the change.
    auto& w = *window;
    for (size_t i = 0; i < w.rows().size(); ++i)
      if (w.rows()[i].trip == trip)
        w.DBGCruise->setCurrentIndex(w.DBGCruise->model()->index(int(i), 0));
    w.form().focus(w.DBGCruise);
    ASSERT_NE(w.currentTrip(), nullptr);
    ASSERT_EQ(w.currentTrip()->trip, trip);
  }
  // Creates or finds today's instance of trip 105 through DayTrips and returns its key. Tests call
  // it before open() so the window reads the seeded state.
  int instance() { return dispatch::DayTrips(*desk.dm).EnsureInstance(kTrip105, today).key; }
  // Joins every column of the CRUISE_WORK row with '|'. This gives a snapshot to compare before
  // and after reprinting and mailing.
  QString row(int cw) {
    QStringList cells;
    const auto r = desk.seed.first("SELECT * FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw});
    for (int i = 0; i < r->count(); ++i) cells << r->value(i).toString();
    return cells.join('|');
  }

  // Takes the answers queued with answer() and records what the window put up in asked, shown and
  // unexpected.
  testsupport::ScriptedMessages messages;
  DayDesk desk;
  QDate today = QDate::currentDate();
  QString pdfDir;
  QStringList printed;        // through the preview
  QStringList printedAtOnce;  // straight to the printer
  // Declared last, so it is destroyed before desk and messages even if TearDown were not run.
  std::unique_ptr<dispatch::TFmCruise_Day> window;
};

}  // namespace

// F1 opens the journal on the model field. Del clears the model and seats and shows the reason
// list. The chosen reason stays pending until Return on the carrier field writes status, reason,
// CLOSED and the journal line together.
TEST_F(DayTripsWindowTest, TripDisruptedWithAReasonFromTheList) {
  open();
  auto& w = *window;
  goTo(kTrip105);
  uitest::press(Qt::Key_F1);
  ASSERT_TRUE(w.GbJournal->isVisible());
  EXPECT_FALSE(w.DBGCruise->isVisible());
  EXPECT_EQ(uitest::focused(), w.EdMark);
  EXPECT_EQ(w.EdMark->text(), QStringLiteral("Еталон А081"));
  const int cw = w.journalStatement()->key;

  // Del: model and seats cleared, the reasons listed from the first line.
  uitest::press(Qt::Key_Delete);
  ASSERT_TRUE(w.LbReason->isVisible());
  EXPECT_EQ(uitest::focused(), w.LbReason);
  EXPECT_EQ(w.LbReason->count(), 9);
  EXPECT_TRUE(desk.column(cw, "MARK_BUS").isNull());
  // Starting from the first line, six Down presses land on the seventh reason.
  for (int i = 0; i < 6; ++i) uitest::press(Qt::Key_Down);
  EXPECT_EQ(w.LbReason->currentItem()->text(), QStringLiteral("С7 - СРЫВ ТРАНЗИТНОГО РЕЙСА"));
  uitest::press(Qt::Key_Return);
  EXPECT_FALSE(w.LbReason->isVisible());
  EXPECT_EQ(uitest::focused(), w.EdCarrier);
  EXPECT_TRUE(desk.column(cw, "STATUS").isNull());  // pending until the carrier confirms it

  uitest::press(Qt::Key_Return);
  EXPECT_EQ(desk.column(cw, "STATUS").toString(), QStringLiteral("РС"));
  // The letter is built from code point U+0421, so a Latin "C7" stored instead would fail the
  // check.
  EXPECT_EQ(desk.column(cw, "STATUS_REASON").toString(), QString(QChar(0x0421)) + "7");
  EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("T"));
  EXPECT_EQ(desk.journal(cw), QStringList{QStringLiteral("Рейс сорван Статус С7")});
  EXPECT_FALSE(w.GbJournal->isVisible());
  EXPECT_EQ(uitest::focused(), w.DBGCruise);
  ASSERT_NE(w.currentTrip(), nullptr);
  EXPECT_EQ(w.currentTrip()->trip, kTrip105);
  EXPECT_EQ(w.currentTrip()->status, QStringLiteral("РС"));
  EXPECT_TRUE(messages.unexpected.isEmpty());
}

// The instance is reopened with CLOSED 'F' before the window reads it. Each F2 asks the same
// question, answered yes both times. The first press sets БЛ and the second clears STATUS back to
// NULL, and both are journalled.
TEST_F(DayTripsWindowTest, BlockedAndUnblockedWithF2AndJournalled) {
  const int cw = instance();
  desk.seed.exec("UPDATE CRUISE_WORK SET CLOSED = 'F' WHERE CRUISE_WORK = ?", {cw});
  open();
  auto& w = *window;
  goTo(kTrip105);
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  EXPECT_EQ(desk.column(cw, "STATUS").toString(), QStringLiteral("БЛ"));
  EXPECT_EQ(w.currentTrip()->status, QStringLiteral("БЛ"));
  messages.answer(true);
  uitest::press(Qt::Key_F2);
  EXPECT_TRUE(desk.column(cw, "STATUS").isNull());
  EXPECT_EQ(desk.journal(cw),
            (QStringList{QStringLiteral("Заблокировано "), QStringLiteral("Разблокировано ")}));
  EXPECT_TRUE(messages.contains(QStringLiteral(" Заблокировано ")));
  EXPECT_TRUE(messages.contains(QStringLiteral(" Разблокировано ")));
  EXPECT_EQ(messages.asked.count(QStringLiteral(" Изменить статус ведомости ")), 2);
}

// Two sales make the statement non-empty, so F6 asks only about a successful end; the
// empty-statement test also gets a print question.
TEST_F(DayTripsWindowTest, ClosedAtDeparturePrintedThenReprintedAndMailedUnchanged) {
  MailServer mail;
  ASSERT_TRUE(mail.ready) << "the test mail server did not start";
  const int cw = instance();
  desk.ready(cw);
  desk.sell(cw, 2, 150.0, 20.0);
  desk.sell(cw, 7, 150.0);
  open();
  auto& w = *window;
  w.mail = mail.settings();
  goTo(kTrip105);
  // Ctrl+P ticks CbPrint, which sends the statement through the preview presenter (printed) rather
  // than printNow.
  uitest::press(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(w.CbPrint->isChecked());

  messages.answer(true);  // "Успешное завершение "
  uitest::press(Qt::Key_F6);
  EXPECT_EQ(messages.asked, QStringList{QStringLiteral("Успешное завершение ")});
  EXPECT_EQ(desk.column(cw, "STATUS").toString(), QStringLiteral("РО"));
  EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("T"));
  EXPECT_EQ(w.currentTrip()->status, QStringLiteral("РО"));
  EXPECT_EQ(w.currentTrip()->closed, QStringLiteral("T"));
  EXPECT_TRUE(w.currentTrip()->actual.isValid());
  ASSERT_EQ(printed.size(), 1);
  EXPECT_TRUE(printedAtOnce.isEmpty());
  // rightJustified pads the statement key to six digits, so key 42 appears as "000042".
  const QString text = pdfText(printed[0]);
  for (const QString& part :
       {QStringLiteral("Ведомость"), QString::number(cw).rightJustified(6, '0'),
        QStringLiteral("Іваненко Петро"), QStringLiteral("ВХ1234АА"), QStringLiteral("Чернівці"),
        QStringLiteral("320.00"), QStringLiteral("Итого к расчетам перевозчику"),
        QStringLiteral("Мельник Тарас Богданович")})
    EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
  EXPECT_EQ(desk.journal(cw), QStringList{QStringLiteral(" Рейс отправлен ")});

  // Reprinting and mailing read the statement and change nothing.
  const QString before = row(cw);
  // Ctrl+F6 reprints the departed statement. That gives a second PDF, checked for the driver's
  // name.
  uitest::press(Qt::Key_F6, Qt::ControlModifier);
  ASSERT_EQ(printed.size(), 2);
  EXPECT_TRUE(pdfText(printed[1]).contains(QStringLiteral("Іваненко Петро")));

  // The file name and recipient are stored with surrounding spaces before Shift+F6 reads them.
  desk.dm->QSetting.set(QStringLiteral("S_FNAME"), QStringLiteral(" ved105.pdf "));
  desk.dm->QSetting.set(QStringLiteral("S_TO"), QStringLiteral("buh@station.test "));
  const int stored = mail.stored();
  messages.answer(true);  // "Отправить ведомость "
  // Mailing also renders the statement through the presenter, which is why printed grows to three.
  uitest::press(Qt::Key_F6, Qt::ShiftModifier);
  ASSERT_EQ(printed.size(), 3);
  EXPECT_TRUE(messages.contains(QStringLiteral("Файл отправлен buh@station.test")));
  ASSERT_EQ(mail.stored(), stored + 1);
  // The newest stored message is number stored+1. Its subject joins the trip number with today's
  // date as dd.MM.yyyy, and the script records the login used.
  const QJsonObject m = mail.message(stored + 1);
  EXPECT_EQ(m["subject"].toString(),
            QStringLiteral("Рейс 105 Дата ") + today.toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_EQ(m["login"].toString(), QStringLiteral("disp"));
  // The row snapshot and the single journal entry show that reprinting and mailing wrote nothing.
  EXPECT_EQ(row(cw), before);
  EXPECT_EQ(desk.journal(cw).size(), 1);
  EXPECT_TRUE(messages.unexpected.isEmpty()) << messages.unexpected.join(',').toStdString();
}

TEST_F(DayTripsWindowTest, DateOnlyWithinOneDayOfToday) {
  open();
  auto& w = *window;
  // days is the offset set into the date field, expected is the date left after Enter, and read
  // says whether the list was read, which shows as focus moving to the grid.
  struct Case {
    int days;
    QDate expected;
    bool read;
  } cases[] = {{2, today, false},
               {-2, today, false},
               {1, today.addDays(1), true},
               {-1, today.addDays(-1), true}};
  // Today plus or minus two is put back to today and the list is not read; plus or minus one is
  // kept and the grid gets focus.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    w.DtCruise->setDate(today.addDays(c.days));
    w.form().focus(w.DtCruise);
    uitest::press(Qt::Key_Return);
    EXPECT_EQ(w.DtCruise->date(), c.expected);
    EXPECT_EQ(uitest::focused() == w.DBGCruise, c.read);
  }
}

// One sale on seat 1 gives the statement an amount. Choosing the trip with Enter returns its key,
// its text, the amount in kopecks and the carrier.
TEST_F(DayTripsWindowTest, EnterHandsTheStatementToTheCashOrder) {
  const int cw = instance();
  desk.ready(cw);
  desk.sell(cw, 1, 100.0, 12.5);
  auto choose = [&](int trip) {
    // The handler must be registered before ChooseStatement, which blocks in the modal window. It
    // runs inside that modal loop, and trip is copied in because the call comes later.
    uitest::whenModal([&, trip](QWidget* modal) {
      auto* w = qobject_cast<dispatch::TFmCruise_Day*>(modal);
      ASSERT_NE(w, nullptr);
      for (size_t i = 0; i < w->rows().size(); ++i)
        if (w->rows()[i].trip == trip)
          w->DBGCruise->setCurrentIndex(w->DBGCruise->model()->index(int(i), 0));
      w->form().focus(w->DBGCruise);
      QTest::keyClick(w->DBGCruise, Qt::Key_Return);
    });
    return dispatch::ChooseStatement(*desk.dm, nullptr);
  };
  const dispatch::ChosenStatement c = choose(kTrip105);
  EXPECT_EQ(c.key, cw);
  EXPECT_EQ(c.text, QStringLiteral("Вед. ") + QString::number(cw).rightJustified(6, '0') +
                        QStringLiteral(" Водитель Іваненко Петро"));
  EXPECT_EQ(c.kopecks, 10125);
  EXPECT_EQ(c.carrier, 2);
  // A trip without a statement: nothing to pay from.
  const dispatch::ChosenStatement none = choose(1);
  EXPECT_EQ(none.key, 0);
  EXPECT_TRUE(none.text.isEmpty());
  EXPECT_EQ(none.kopecks, 0);
}

namespace {

// Typing into the focused field, Cyrillic too (QTest::keyClicks knows ASCII keys only).
void typeText(const QString& text) {
  // Each character is sent as a key event with Key_unknown and the character as text. The widget's
  // text input therefore receives Cyrillic letters that have no key code.
  ASSERT_NE(uitest::focused(), nullptr);
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, uitest::focused(), Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
}

}  // namespace

// Walks the journal fields with Return, changes seats from 31 to 20, and types a bus not in the
// list, which asks to continue. It then types driver and bulletin, saves the buffer with Ctrl+F2
// and writes the journal with F7.
TEST_F(DayTripsWindowTest, JournalWrittenCopiedAndLoadedOnAnotherTrip) {
  const int cw = instance();
  open();
  auto& w = *window;
  goTo(kTrip105);
  uitest::press(Qt::Key_F1);
  ASSERT_EQ(uitest::focused(), w.EdMark);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.EdSeat);
  // Selecting all first makes the typed "20" replace the old 31 rather than append to it.
  w.EdSeat->selectAll();
  typeText(QStringLiteral("20"));
  uitest::press(Qt::Key_Return);  // seats left: the change journalled
  ASSERT_EQ(uitest::focused(), w.EdCarrier);
  EXPECT_EQ(desk.column(cw, "SEAT").toInt(), 20);
  EXPECT_EQ(desk.journal(cw), QStringList{QStringLiteral("Изменение к-во мест с 31 на 20")});
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.EdNomerBus);
  typeText(QStringLiteral("ВХ0001АА"));
  messages.answer(true);  // not among the buses: go on
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(messages.asked,
            QStringList{QStringLiteral("Автобус с указанным номером отсутствует. Продолжить ")});
  ASSERT_EQ(uitest::focused(), w.EdDriver);
  typeText(QStringLiteral("Бондар Ігор"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.EdBul);
  typeText(QStringLiteral("55"));
  uitest::press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(w.LbBuffer->text(), QStringLiteral("Сохранено"));
  uitest::press(Qt::Key_F7);  // the journal written
  EXPECT_FALSE(w.GbJournal->isVisible());
  EXPECT_EQ(uitest::focused(), w.DBGCruise);
  EXPECT_EQ(desk.column(cw, "NOMER_BUS").toString(), QStringLiteral("ВХ0001АА"));
  EXPECT_EQ(desk.column(cw, "FIO_DRIVER").toString(), QStringLiteral("Бондар Ігор"));
  EXPECT_EQ(desk.column(cw, "BUL").toString(), QStringLiteral("55"));
  EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("F"));
  EXPECT_FALSE(desk.column(cw, "TIME_OBR").isNull());
  EXPECT_EQ(desk.column(cw, "TIME_DEP").toTime(), QTime(13, 15));

  // The buffer outlives the window: a new window loads it into another trip's statement.
  window.reset();
  // A fresh window on trip 1 shows the buffer with Ctrl+F4 and loads it with Ctrl+F3. Model,
  // carrier, seats, bus and bulletin then reach the other statement.
  open();
  goTo(1);
  uitest::press(Qt::Key_F1);
  ASSERT_TRUE(window->GbJournal->isVisible());
  const int other = window->journalStatement()->key;
  QStringList shownBuffer;
  // The buffer window's labels are collected and it is closed with Return, before Ctrl+F4 returns.
  uitest::whenModal([&](QWidget* buf) {
    EXPECT_EQ(buf->objectName(), QStringLiteral("TFmBufCW"));
    EXPECT_EQ(buf->windowTitle(), QStringLiteral("Информация для ведомости"));
    for (QLabel* l : buf->findChildren<QLabel*>()) shownBuffer << l->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // "Закрыть"
  });
  uitest::press(Qt::Key_F4, Qt::ControlModifier);
  uitest::showActive(window.get());
  for (const QString& v : {QStringLiteral("Еталон А081"), QStringLiteral("20"),
                           QStringLiteral("ВХ0001АА"), QStringLiteral("Бондар Ігор"),
                           QStringLiteral("55"), QStringLiteral("ПП \"Меркурій-Транс\"")})
    EXPECT_TRUE(shownBuffer.contains(v)) << v.toStdString();
  uitest::press(Qt::Key_F3, Qt::ControlModifier);
  EXPECT_EQ(window->LbBuffer->text(), QStringLiteral("Загружено"));
  EXPECT_EQ(uitest::focused(), window->EdBul);
  EXPECT_EQ(desk.column(other, "NOMER_BUS").toString(), QStringLiteral("ВХ0001АА"));
  EXPECT_EQ(desk.column(other, "SEAT").toInt(), 20);
  EXPECT_EQ(desk.column(other, "MARK_BUS").toInt(), 2);
  EXPECT_EQ(desk.column(other, "CARRIER").toInt(), 2);
  EXPECT_EQ(desk.column(other, "BUL").toString(), QStringLiteral("55"));
}

// Only a transit trip accepts F4. Trip 1 gives the not-transit message, while trip 105 is marked
// transit and starts from 12 seats with no carrier.
TEST_F(DayTripsWindowTest, TransitAcceptedOnlyOnATransitTrip) {
  desk.seed.exec("UPDATE CRUISE SET TRANSIT = 'T' WHERE CRUISE = ?", {kTrip105});
  const int cw = instance();
  desk.seed.exec("UPDATE CRUISE_WORK SET SEAT = 12, CARRIER = NULL WHERE CRUISE_WORK = ?", {cw});
  open();
  auto& w = *window;
  goTo(1);
  uitest::press(Qt::Key_F4);
  EXPECT_TRUE(messages.contains(QStringLiteral("Данный рейс не является транзитным ")));
  EXPECT_FALSE(w.GbTransit->isVisible());

  goTo(kTrip105);
  uitest::press(Qt::Key_F4);
  ASSERT_TRUE(w.GbTransit->isVisible());
  ASSERT_EQ(uitest::focused(), w.EdTransit);
  typeText(QStringLiteral("5"));
  uitest::press(Qt::Key_Return);
  // The 5 transit seats are added to the 12 seeded: 12 + 5 = 17. The carrier is filled in too.
  EXPECT_EQ(desk.column(cw, "SEAT").toInt(), 17);
  EXPECT_EQ(desk.column(cw, "CARRIER").toInt(), 2);
  EXPECT_EQ(w.currentTrip()->infTransit, QStringLiteral("ТРАНЗИТ"));
  EXPECT_FALSE(w.GbTransit->isVisible());
  EXPECT_EQ(uitest::focused(), w.DBGCruise);
}

// A letter in the model field opens the model list with it; the bus list of the carrier picks
// a smaller bus, whose seat count relocates the passenger above it instead of dropping them.
TEST_F(DayTripsWindowTest, ModelAndBusChosenFromTheirLists) {
  // A ticket on seat 25 lets the test see what happens when the bus is later changed to one with
  // 18 seats.
  desk.seed.exec("UPDATE CRUISE SET VID = 'ПРГ' WHERE CRUISE = ?", {kTrip105});
  const int cw = instance();
  desk.sell(cw, 25, 100.0);
  open();
  auto& w = *window;
  goTo(kTrip105);
  uitest::press(Qt::Key_F1);
  ASSERT_EQ(uitest::focused(), w.EdMark);
  QString seed;
  // The chooser's search field must arrive holding the typed letter. Return in the search field
  // and then Return on whatever has focus pick the first match.
  uitest::whenModal([&](QWidget* chooser) {
    auto* find = chooser->findChild<QLineEdit*>(QStringLiteral("EdFind"));
    ASSERT_NE(find, nullptr);
    seed = find->text();
    QTest::keyClick(find, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  // The handler is registered before typing because the letter itself opens the chooser modally.
  typeText(QStringLiteral("s"));
  uitest::showActive(&w);
  EXPECT_EQ(seed, QStringLiteral("s"));
  EXPECT_EQ(w.EdMark->text(), QStringLiteral("Setra S415"));
  EXPECT_EQ(uitest::focused(), w.EdSeat);
  EXPECT_EQ(desk.column(cw, "MARK_BUS").toInt(), 3);
  EXPECT_EQ(desk.column(cw, "SEAT").toInt(), 49);

  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.EdCarrier);
  QStringList buses;
  // The bus grid's first column is collected. Typing 0457 moves to that bus, and two Returns pick
  // it and close the list.
  uitest::whenModal([&](QWidget* list) {
    auto* grid = list->findChild<QTableView*>(QStringLiteral("DBGBus"));
    ASSERT_NE(grid, nullptr);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      buses << grid->model()->index(r, 0).data().toString();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0457"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  uitest::press(Qt::Key_F3);  // the buses of the statement's carrier
  uitest::showActive(&w);
  EXPECT_EQ(buses, (QStringList{QStringLiteral("ВХ0457АМ"), QStringLiteral("ВХ7710СЕ")}));
  EXPECT_EQ(uitest::focused(), w.EdDriver);
  EXPECT_EQ(desk.column(cw, "NOMER_BUS").toString(), QStringLiteral("ВХ0457АМ"));
  EXPECT_EQ(desk.column(cw, "MARK_BUS").toInt(), 4);
  EXPECT_EQ(desk.column(cw, "SEAT").toInt(), 18);
  EXPECT_EQ(desk.journal(cw),
            (QStringList{QStringLiteral("Замена марки машины c Еталон А081 на Setra S415"),
                         QStringLiteral("Изменение к-во мест с 31 на 49"),
                         QStringLiteral("Изменение к-во мест с 49 на 18")}));
  // Seat 25 no longer fits a bus of 18 seats. The ticket is held (BLK 'T') with its old seat in
  // DOP_SEAT and moved to a seat of 18 or below.
  const auto hold = desk.seed.first(
      "SELECT SEAT, DOP_SEAT FROM TICKET WHERE CRUISE_WORK = ? AND BLK = 'T'", {cw});
  ASSERT_TRUE(hold);
  EXPECT_EQ(hold->toInt("DOP_SEAT"), 25);
  EXPECT_LE(hold->toInt("SEAT"), 18);
}

// The departed statement back on sale from the journal: the code field comes filled with the
// statement number, so Enter alone is enough; a wrong code changes nothing.
TEST_F(DayTripsWindowTest, DepartedStatementReturnedToSaleWithItsCode) {
  // The statement is marked departed directly, so F1 offers the return group with BtYes focused.
  const int cw = instance();
  desk.ready(cw);
  desk.seed.exec("UPDATE CRUISE_WORK SET STATUS = 'РО', CLOSED = 'T' WHERE CRUISE_WORK = ?", {cw});
  open();
  auto& w = *window;
  goTo(kTrip105);
  uitest::press(Qt::Key_F1);
  ASSERT_TRUE(w.GbReturn->isVisible());
  ASSERT_EQ(uitest::focused(), w.BtYes);
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), w.EdCode);
  const QString roll = QString::number(cw).rightJustified(6, '0');
  EXPECT_EQ(w.EdCode->text(), roll);
  // A code other than the statement number is refused with a message and leaves STATUS at РО.
  w.EdCode->setText(QStringLiteral("1"));
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(messages.contains(QStringLiteral(" Не верно указан код ведомости ")));
  EXPECT_EQ(desk.column(cw, "STATUS").toString(), QStringLiteral("РО"));
  // Back in the field: filled again.
  w.form().focus(w.BtYes);
  // Entering the field again through BtYes fills the code in once more, so the next Return alone
  // returns the statement to sale.
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(w.EdCode->text(), roll);
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(desk.column(cw, "STATUS").isNull());
  EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("F"));
  EXPECT_EQ(desk.journal(cw), QStringList{QStringLiteral(" Возврат ведомости в продажу ")});
  EXPECT_FALSE(w.GbJournal->isVisible());
  EXPECT_EQ(uitest::focused(), w.DBGCruise);
  EXPECT_EQ(w.currentTrip()->trip, kTrip105);
  EXPECT_TRUE(w.currentTrip()->status.isEmpty());
}

// The other keys of the trip list: time search, sort, sales load, reopening, the transfer
// windows (with the moved count read again afterwards) and F10.
TEST_F(DayTripsWindowTest, TripListKeys) {
  // A sale on seat 3 and CLOSED 'T' give F8 a count and F11 something to reopen. The onTransfers
  // hook adds a TRANSPLAN row, so the moved count read again after F9 becomes 1, and
  // onTransferInfo records which instance it was asked about.
  const int cw = instance();
  desk.sell(cw, 3, 120.0);
  desk.seed.exec("UPDATE CRUISE_WORK SET CLOSED = 'T' WHERE CRUISE_WORK = ?", {cw});
  open();
  auto& w = *window;
  int infoFor = -1;
  w.onTransfers = [&](desk::TDmSt&, const QString& nomer, const QDate& date, QWidget*) {
    EXPECT_EQ(nomer, QStringLiteral("105"));
    EXPECT_EQ(date, today);
    desk.seed.exec("INSERT INTO TRANSPLAN (L_CRUISE_WORK, TICKET) VALUES (?, 1)", {cw});
  };
  w.onTransferInfo = [&](desk::TDmSt&, int instance, QWidget*) { infoFor = instance; };

  goTo(kTrip105);
  // F5 asks for a time, answered 12:00. The current row becomes the first one departing at or
  // after it, and the row before it, if any, departs earlier.
  messages.answer(QTime(12, 0));
  uitest::press(Qt::Key_F5);
  ASSERT_NE(w.currentTrip(), nullptr);
  const size_t at = size_t(ui::currentRow(w.DBGCruise));
  EXPECT_GE(w.currentTrip()->departure, QTime(12, 0));
  if (at > 0) {
    EXPECT_LT(w.rows()[at - 1].departure, QTime(12, 0));
  }

  // Sorting is confirmed with yes, reports " Готово " and puts the cursor back on row 0.
  messages.answer(true);
  uitest::press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(messages.contains(QStringLiteral(" Готово ")));
  EXPECT_EQ(ui::currentRow(w.DBGCruise), 0);

  goTo(kTrip105);
  uitest::press(Qt::Key_F8);
  EXPECT_TRUE(messages.shown.last().startsWith(QStringLiteral(" К-во прданных мест 1 на сумму ")))
      << messages.shown.last().toStdString();

  // "Билеты" ticked: the list read again with the counts recounted from the tickets.
  EXPECT_EQ(w.currentTrip()->infSel, 0);
  // Ticking CbTicket makes the list be read again with counts recounted from the tickets, so
  // infSel goes from 0 to 1.
  w.CbTicket->setChecked(true);
  goTo(kTrip105);
  EXPECT_EQ(w.currentTrip()->infSel, 1);
  EXPECT_EQ(w.LbTickets->text(), QStringLiteral("Билеты: продано 1 бронь 0"));

  // Before any move, Ctrl+F9 only reports missing information and does not call the hook. After F9
  // records a moved passenger, it calls the hook with the statement key.
  uitest::press(Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(messages.shown.last(), QStringLiteral(" Отсутствует информация "));
  EXPECT_EQ(infoFor, -1);
  uitest::press(Qt::Key_F9);
  EXPECT_EQ(w.currentTrip()->moved, 1);
  uitest::press(Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(infoFor, cw);

  // shown is cleared so that F11 is seen to put up exactly one message. Reopening sets CLOSED back
  // to 'F' and writes no journal entry.
  messages.shown.clear();
  uitest::press(Qt::Key_F11);
  EXPECT_EQ(messages.shown, QStringList{QStringLiteral(" Готово ")});
  EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("F"));
  EXPECT_TRUE(desk.journal(cw).isEmpty());

  // F7: who travels on the statement, in the statement window of the trip information.
  goTo(kTrip105);
  // F7 opens the trip information modally. Its caption must hold the departure time and trip
  // number, and F10 closes it.
  QString caption;
  uitest::whenModal([&](QWidget* info) {
    auto* l = info->findChild<QLabel*>(QStringLiteral("LbCaption"));
    ASSERT_NE(l, nullptr);
    caption = l->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
  });
  uitest::press(Qt::Key_F7);
  uitest::showActive(&w);
  EXPECT_TRUE(caption.contains(QStringLiteral("13:15 105"))) << caption.toStdString();

  // The list as a spreadsheet.
  uitest::press(Qt::Key_E, Qt::ControlModifier);
  // Ctrl+E writes the list as an .xlsx into pdfDir, because SetUp pointed ST_EXPORT_DIR there.
  EXPECT_FALSE(QDir(pdfDir).entryList({QStringLiteral("*.xlsx")}, QDir::Files).isEmpty());

  // F10 closes the window, and no unscripted message may have appeared during the test.
  uitest::press(Qt::Key_F10);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(messages.unexpected.isEmpty()) << messages.unexpected.join(',').toStdString();
}

// The message line's menu links the window to another station's database: the list is then
// read for a trip number typed there, the date is left alone, and unlinking (or closing the
// window) brings the station connection home.
TEST_F(DayTripsWindowTest, RemoteStationLinkedFromTheMessageLine) {
  // The remote database renumbers trip 105 to 905 and takes the dispatcher's DISP right away.
  // Station 2 alone is given the remote path, so the chooser links to it.
  const QString remotePath = testsupport::freshDatabase(db::DbKind::Station, true);
  {
    db::Database remote{"remote seed"};
    remote.open(remotePath, testsupport::testCredentials());
    remote.exec("UPDATE CRUISE SET NOMER = '905' WHERE CRUISE = ?", {kTrip105});
    // The same key is somebody else there, without the dispatcher's right.
    remote.exec("UPDATE CASHIER SET DISP = 'F' WHERE CASHIER = ?", {kDispatcher});
  }
  desk.seed.exec("UPDATE STATION SET IP = NULL");
  desk.seed.exec("UPDATE STATION SET IP = ? WHERE STATION = 2", {remotePath});
  open();
  auto& w = *window;
  // link() answers the connection question with yes, presses Return on the station grid of the
  // chooser, and then triggers AcConnect.
  auto link = [&] {
    messages.answer(true);  // "Подключиться к удаленной станции "
    uitest::whenModal([](QWidget* chooser) {
      auto* list = chooser->findChild<QWidget*>(QStringLiteral("DBGStation"));
      ASSERT_NE(list, nullptr);
      list->setFocus();
      QTest::keyClick(list, Qt::Key_Return);
    });
    w.AcConnect->trigger();
    uitest::showActive(&w);
  };
  link();
  EXPECT_TRUE(desk.dm->LinkedToRemote());
  EXPECT_EQ(w.remoteCode(), 6810400);
  EXPECT_EQ(w.LbMessage->text(), QStringLiteral("Кам'янець-Подільський"));
  // While linked, the list stays empty until a trip number is typed. Return on an empty number
  // reports it instead.
  EXPECT_TRUE(w.rows().empty());
  ASSERT_EQ(uitest::focused(), w.EdRemoteNomer);
  uitest::press(Qt::Key_Return);
  EXPECT_TRUE(w.LbMessage->text().contains(QStringLiteral("Не указан номер рейса")));
  uitest::type(QStringLiteral("905"));
  uitest::press(Qt::Key_Return);
  ASSERT_EQ(w.rows().size(), 1u);
  EXPECT_EQ(w.rows()[0].nomer, QStringLiteral("905"));
  EXPECT_EQ(uitest::focused(), w.DBGCruise);
  // The other station's statement blocked, by the right this desk's dispatcher has at home.
  messages.answer(true);
  // Blocking succeeds without a no-right message even though the remote key lacks DISP. Status and
  // journal row are written on the remote database, and none on the home one.
  uitest::press(Qt::Key_F2);
  EXPECT_FALSE(messages.contains(desk::noRightMessage()));
  {
    db::Database remote{"remote check"};
    remote.open(remotePath, testsupport::testCredentials());
    EXPECT_EQ(remote
                  .scalar("SELECT STATUS FROM CRUISE_WORK WHERE CRUISE = ? AND DAT = ?",
                          {kTrip105, today})
                  .toString(),
              QStringLiteral("БЛ"));
    EXPECT_EQ(remote.scalar("SELECT COUNT(*) FROM CRUISE_WORK_BOOK").toInt(), 1);
  }
  EXPECT_EQ(desk.seed.scalar("SELECT COUNT(*) FROM CRUISE_WORK_BOOK").toInt(), 0);
  // The date does nothing while linked.
  w.DtCruise->setDate(today.addDays(1));
  // The date change is ignored while linked, so the list still holds the one remote row.
  w.form().focus(w.DtCruise);
  uitest::press(Qt::Key_Return);
  EXPECT_EQ(w.rows().size(), 1u);

  // Unlinking clears the remote code and message, disables the number field, and reads the home
  // list again.
  w.AcDisconnect->trigger();
  EXPECT_FALSE(desk.dm->LinkedToRemote());
  EXPECT_EQ(w.remoteCode(), 0);
  EXPECT_FALSE(w.EdRemoteNomer->isEnabled());
  EXPECT_TRUE(w.LbMessage->text().isEmpty());
  EXPECT_GT(w.rows().size(), 1u);
  EXPECT_EQ(w.rows()[0].nomer.isEmpty(), false);

  // Closing the window while linked brings the connection home too.
  link();
  // Closing the window with reject() while linked also brings DbStation back to the desk's own
  // database path.
  ASSERT_TRUE(desk.dm->LinkedToRemote());
  w.reject();
  EXPECT_FALSE(desk.dm->LinkedToRemote());
  EXPECT_EQ(desk.dm->DbStation.location(), desk.path);
}

// Without "Печать с указ листа" the statement goes to the printer at once; a statement without
// tickets is printed only when the dispatcher wants it; "no" to the successful end puts it back
// on sale with its departure time kept.
TEST_F(DayTripsWindowTest, EmptyStatementPrintedAtOnceAndBackOnSaleWithoutSuccess) {
  // The statement has no tickets, so F6 first asks whether to print. CbPrint is not ticked, so the
  // report goes to printNow. Answering no to the successful end leaves it on sale with CLOSED 'F',
  // STATUS NULL, the actual departure time kept and no journal line.
  const int cw = instance();
  desk.ready(cw);
  open();
  goTo(kTrip105);
  messages.answer(true);   // "Печатать ведомость "
  messages.answer(false);  // "Успешное завершение "
  uitest::press(Qt::Key_F6);
  EXPECT_EQ(messages.asked, (QStringList{QStringLiteral("Печатать ведомость "),
                                         QStringLiteral("Успешное завершение ")}));
  EXPECT_EQ(printedAtOnce, QStringList{QStringLiteral("Ведомость")});
  EXPECT_TRUE(printed.isEmpty());
  EXPECT_EQ(desk.column(cw, "CLOSED").toString(), QStringLiteral("F"));
  EXPECT_TRUE(desk.column(cw, "STATUS").isNull());
  EXPECT_FALSE(desk.column(cw, "TIME_DEP_FACT").isNull());
  EXPECT_EQ(window->currentTrip()->closed, QStringLiteral("F"));
  EXPECT_TRUE(desk.journal(cw).isEmpty());
}

// Left as the window makes them, F9 and Ctrl+F9 open the transfer window on the trip's number
// and date, and the transfer information of its statement.
TEST_F(DayTripsWindowTest, F9OpensTheTransferWindowsOfTheTrip) {
  // Without replaced hooks, F9 and Ctrl+F9 open the real transfer windows. closeIt records each
  // window's class and closes it.
  const int cw = instance();
  open();
  goTo(kTrip105);
  QStringList opened;
  QString trip;
  auto closeIt = [&](QWidget* modal) {
    opened << QString::fromLatin1(modal->metaObject()->className());
    // Only the transfer window has EdCruise. Its trip number is recorded, and a TRANSPLAN row is
    // committed before it closes, since the moved count is read again afterwards.
    if (auto* e = modal->findChild<QLineEdit*>(QStringLiteral("EdCruise"))) {
      trip = e->text();
      // A passenger moved out meanwhile: the information has something to show.
      desk.seed.exec("INSERT INTO TRANSPLAN (L_CRUISE_WORK, TICKET) VALUES (?, 1)", {cw});
      desk.seed.commit();
    }
    modal->close();
  };
  uitest::whenModal(closeIt);
  uitest::press(Qt::Key_F9);
  // The day window is made active again and waited on before the moved count is checked and the
  // next key is pressed.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_EQ(window->currentTrip()->moved, 1);
  uitest::whenModal(closeIt);
  uitest::press(Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(opened, (QStringList{QStringLiteral("dispatch::TFmTransPlant"),
                                 QStringLiteral("dispatch::TFmAllTrans")}));
  EXPECT_EQ(trip, QStringLiteral("105"));
}
