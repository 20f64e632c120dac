// The reconciliation window driven with key events against a real embedded database: the
// tickets and refunds in doubt with what is known of them, and each outcome found in the
// register's journal recorded and journalled.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <memory>

#include "desk/dmst.h"
#include "money/reconcile.h"
#include "sale/ui/fm_reconcile.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"

namespace {

class ReconcileWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString path = testsupport::freshDatabase();
    seed.open(path, testsupport::testCredentials());
    seed.exec("INSERT INTO SETTING (KOL_CHAR, VAL_KOD, CHECK_INF) VALUES (6, 1, 'T')");
    seed.exec("INSERT INTO CHECKOUT (CHECKOUT, NAME) VALUES (1, ?)", {QStringLiteral("Каса 1")});
    static int n = 0;
    const QString dir = testsupport::tempDir() + "/reconcile" + QString::number(n++);
    QDir().mkpath(dir);
    QFile f(dir + "/station.ini");
    f.open(QIODevice::WriteOnly);
    f.write((path + "\r\n1\r\n").toUtf8());
    f.close();
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
    dm->CurCashier = 30;  // the accountant
    dm->CurCheckOut = 1;
  }
  void TearDown() override {
    window.reset();
    dm.reset();
  }
  // A ticket of cashier 10 at desk 1, seat `seat`, with its receipt number and mark.
  int ticket(int seat, int checkInf, const QString& mark) {
    const int id = seed.scalar("SELECT GEN_ID(GEN_TICKET, 1) FROM RDB$DATABASE").toInt();
    seed.exec(
        "INSERT INTO TICKET (TICKET, CRUISE_WORK, SEAT, PRICE, ITOGO, CASHIER, CHECKOUT, "
        "CHECK_INF, RECONCILE) VALUES (?, 0, ?, 90, 100, 10, 1, ?, ?)",
        {id, seat, checkInf, mark});
    seed.exec("INSERT INTO REPORT_ER (CASHIER, CHECKOUT, TICKET, INF) VALUES (10, 1, ?, ?)",
              {id, QStringLiteral("Сверить билет %1").arg(id)});
    return id;
  }
  void open() {
    window = std::make_unique<sale::TFmReconcile>(*dm);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // Selects the row of `id` with the arrow keys.
  void select(int id) {
    window->form().focus(window->lbTickets);
    QTest::keyClick(window->lbTickets, Qt::Key_Home);
    for (const auto& t : window->tickets()) {
      if (t.ticket == id) return;
      QTest::keyClick(window->lbTickets, Qt::Key_Down);
    }
    FAIL() << "ticket " << id << " not listed";
  }
  QString mark(int id) {
    return seed.scalar("SELECT RECONCILE FROM TICKET WHERE TICKET = ?", {id}).toString().trimmed();
  }
  int journalled(int id, const QString& text) {
    return seed
        .scalar("SELECT COUNT(*) FROM REPORT_ER WHERE TICKET = ? AND INF = ? AND CASHIER = 30",
                {id, text})
        .toInt();
  }

  testsupport::ScriptedMessages msgs;
  db::Database seed{"reconcile-seed"};
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<sale::TFmReconcile> window;
};

}  // namespace

TEST_F(ReconcileWindowTest, ListsWhatIsKnownAndRecordsEachOutcome) {
  const int registered = ticket(3, 0, "T");
  const int refund = ticket(4, 41, "R");
  const int kept = ticket(5, 0, "T");
  const int removed = ticket(6, 0, "T");
  const int settled = ticket(7, 42, QString());  // nothing in doubt: not listed
  open();

  ASSERT_EQ(window->lbTickets->count(), 4);
  EXPECT_EQ(window->lbTickets->item(0)->text(),
            QStringLiteral("Билет %1  ведомость 0  место 3  сумма 100.00  ").arg(registered) +
                window->tickets()[0].sold.toString(QStringLiteral("dd.MM.yyyy HH:mm")) +
                QStringLiteral("  кассир 10  касса 1"));
  EXPECT_TRUE(window->lbTickets->item(1)->text().startsWith(
      QStringLiteral("Возврат билета %1 ").arg(refund)));
  // The journal's lines of the selected ticket.
  EXPECT_TRUE(window->LJournal->text().contains(QStringLiteral("Сверить билет %1").arg(registered)))
      << window->LJournal->text().toStdString();

  // Registered with number 77: Enter in the number field, confirmed.
  select(registered);
  QTest::keyClick(window->lbTickets, Qt::Key_Return);
  ASSERT_EQ(window->focusWidget(), window->EdCheck);
  msgs.answer(true);
  QTest::keyClicks(window->EdCheck, "77");
  QTest::keyClick(window->EdCheck, Qt::Key_Return);
  EXPECT_EQ(seed.scalar("SELECT CHECK_INF FROM TICKET WHERE TICKET = ?", {registered}).toInt(), 77);
  EXPECT_EQ(mark(registered), "");
  EXPECT_EQ(journalled(registered, QStringLiteral("Сверка: билет %1 чек 77").arg(registered)), 1);
  EXPECT_EQ(window->lbTickets->count(), 3);

  // The refund never printed: F8, confirmed; the ticket stays sold with the sale's number.
  select(refund);
  ASSERT_TRUE(window->LJournal->text().contains(QStringLiteral("Возврат по чеку продажи 41")));
  msgs.answer(true);
  QTest::keyClick(window->lbTickets, Qt::Key_F8);
  EXPECT_EQ(mark(refund), "");
  EXPECT_EQ(seed.scalar("SELECT CHECK_INF FROM TICKET WHERE TICKET = ?", {refund}).toInt(), 41);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM RET_TICKET").toInt(), 0);
  EXPECT_EQ(journalled(
                refund,
                QStringLiteral("Сверка: возврат билета %1 не напечатан, билет продан").arg(refund)),
            1);

  // A sale not printed keeps its seat unless the user says, in a question of its own, that
  // the ticket goes.
  select(kept);
  msgs.answer(true);   // not printed
  msgs.answer(false);  // do not remove
  QTest::keyClick(window->lbTickets, Qt::Key_F8);
  EXPECT_EQ(mark(kept), "N");
  EXPECT_EQ(
      journalled(kept,
                 QStringLiteral("Сверка: чек билета %1 не напечатан, место оставлено").arg(kept)),
      1);
  select(removed);
  msgs.answer(true);
  msgs.answer(true);
  QTest::keyClick(window->lbTickets, Qt::Key_F8);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM TICKET WHERE TICKET = ?", {removed}).toInt(), 0);
  EXPECT_EQ(
      journalled(removed,
                 QStringLiteral("Сверка: чек билета %1 не напечатан, билет удален").arg(removed)),
      1);

  EXPECT_EQ(window->lbTickets->count(), 0);
  EXPECT_EQ(
      seed.scalar("SELECT COUNT(*) FROM TICKET WHERE TICKET IN (?, ?)", {kept, settled}).toInt(),
      2);
  EXPECT_TRUE(msgs.unexpected.isEmpty()) << msgs.unexpected.join('|').toStdString();
}

// Without a number nothing is recorded; a question answered "no" records nothing either.
TEST_F(ReconcileWindowTest, NothingIsRecordedWithoutANumberOrAConfirmation) {
  const int id = ticket(3, 0, "T");
  open();
  select(id);
  QTest::keyClick(window->lbTickets, Qt::Key_Return);
  QTest::keyClick(window->EdCheck, Qt::Key_Return);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Не указан номер чека ")));
  msgs.answer(false);
  QTest::keyClicks(window->EdCheck, "5");
  QTest::keyClick(window->EdCheck, Qt::Key_Return);
  msgs.answer(false);
  QTest::keyClick(window->EdCheck, Qt::Key_F8);
  EXPECT_EQ(mark(id), "T");
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM REPORT_ER WHERE CASHIER = 30").toInt(), 0);
  EXPECT_EQ(window->lbTickets->count(), 1);
}
