// The money-operation skeleton with a small fee operation of its own (an IN_MONEY row and a
// one-line receipt) on a real embedded station database and the driver service emulator:
// registered, not registered, an unknown outcome kept and marked, the number write tried
// again and journalled, a register-first operation, and a record refused.
#include <gtest/gtest.h>

#include "db/database.h"
#include "money/journal.h"
#include "money/operation.h"
#include "tests/fiscal/fiscal_fixture.h"

using namespace fiscaltest;
using money::Outcome;

namespace {

constexpr int kCashier = 1;
constexpr int kDesk = 1;
const QString kMark = QStringLiteral("СВЕРИТЬ");

// A fee: its IN_MONEY row is its record, CHECK_INF its receipt number, INF its mark.
class Fee : public money::Operation {
 public:
  // Keeps a reference to the database, so the Database must outlive the Fee; `order_` decides
  // whether `confirm` updates the row made by `record` or inserts the only row.
  Fee(db::Database& db, money::Order order) : db_(db), order_(order) {}

  money::Order order() const override { return order_; }
  // When `refuseRecord` is set it returns false before any write, so `row` stays 0. Otherwise it
  // inserts with CHECK_INF 0 in its own committed transaction and keeps the new key in `row`,
  // which later steps address.
  bool record() override {
    if (refuseRecord) return false;
    db::Database::Transaction t(db_);
    row = insert(0);
    t.commit();
    return true;
  }
  QString logText() const override { return QStringLiteral(">Сбор:25.00"); }
  int logCode() const override { return 6; }
  fiscal::Receipt receipt() const override {
    fiscal::Receipt r;
    r.header = {QStringLiteral("КВИТАНЦИЯ")};
    r.items = {{QStringLiteral("Сбор за хранение"), 2500, 1, 1, {}, 0}};
    r.cash = 2500;
    return r;
  }
  // Each call is counted before it can fail. `failConfirm-- > 0` throws on the first `failConfirm`
  // calls: with 2 the first and second calls throw and the third writes, giving `confirmAttempts`
  // 3.
  void confirm(int number) override {
    ++confirmAttempts;
    if (failConfirm-- > 0) throw db::Error(QStringLiteral("connection lost"));
    if (order_ == money::Order::RegisterFirst)
      row = insert(number);
    else
      db_.exec("UPDATE IN_MONEY SET CHECK_INF = ? WHERE IN_MONEY = ?", {number, row});
  }
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Чек %1 не записан в сбор %2").arg(number).arg(row);
  }
  // The delete touches only this fee's row, and only while CHECK_INF is still 0 and INF is not
  // `kMark`. A numbered or marked row survives an undo.
  void undo() override {
    db_.exec("DELETE FROM IN_MONEY WHERE IN_MONEY = ? AND CHECK_INF = 0 AND INF <> ?",
             {row, kMark});
  }
  QString undoText() const override { return QStringLiteral("Удалить сбор %1").arg(row); }
  void markForReconciliation() override {
    db_.exec("UPDATE IN_MONEY SET INF = ? WHERE IN_MONEY = ?", {kMark, row});
  }
  QString reconcileText() const override { return QStringLiteral("Сверить сбор %1").arg(row); }

  bool refuseRecord = false;
  // The test that retries the number write sets this; the others leave it 0, so their first
  // confirm succeeds.
  int failConfirm = 0;  // how many attempts of confirm fail
  int confirmAttempts = 0;
  int row = 0;

 private:
  // SUMMA 25.0 matches the `logText` amount of 25.00 and the receipt's 2500. INF starts as "Сбор",
  // which is neither 0 nor `kMark`, so `undo` may remove the row.
  int insert(int number) {
    return db_
        .scalar(
            "INSERT INTO IN_MONEY(CASHIER,CHECKOUT,SUMMA,INF,CHECK_INF) VALUES(?,?,?,?,?) "
            "RETURNING IN_MONEY",
            {kCashier, kDesk, 25.0, QStringLiteral("Сбор"), number})
        .toInt();
  }
  db::Database& db_;
  money::Order order_;
};

class MoneyOperation : public FiscalTest {
 protected:
  // `startService` runs before `connectedClient`, so the register client is built against a
  // running emulator; each test gets a fresh station database.
  void SetUp() override {
    FiscalTest::SetUp();
    db.open(testsupport::freshDatabase(db::DbKind::Station), testsupport::testCredentials());
    startService();
    reg = std::make_unique<fiscal::DeskRegister>(connectedClient());
  }
  void TearDown() override { db.close(); }

  // Every test sends its operation through the same context of database, register, cashier 1, desk
  // 1 and `moneyLog`.
  money::Result run(money::Operation& op) {
    return money::runOperation({db, *reg, kCashier, kDesk, moneyLog, true}, op);
  }
  int rows(int row) {
    return db.scalar("SELECT COUNT(*) FROM IN_MONEY WHERE IN_MONEY = ?", {row}).toInt();
  }
  // Lists this desk's REPORT_ER rows in key order as "CHECK_INF|INF", so tests can compare the
  // whole journal with one list.
  QStringList journal() {
    QStringList out;
    for (const db::Row& r : db.query(
             "SELECT CHECK_INF, INF FROM REPORT_ER WHERE CHECKOUT = ? ORDER BY REPORT_ER", {kDesk}))
      out << QStringLiteral("%1|%2").arg(r.toInt("CHECK_INF")).arg(r.toString("INF"));
    return out;
  }

  db::Database db{"money-op"};
  std::unique_ptr<fiscal::DeskRegister> reg;
};

}  // namespace

// With 41 as the last document the receipt comes back as 42, which is written into CHECK_INF. The
// log line joins `logText`, the number before the receipt (41) and `logCode` 6.
TEST_F(MoneyOperation, RegisteredReceiptConfirmsTheRecordWithItsNumber) {
  model->setLastDocNumber(41);
  Fee fee(db, money::Order::RecordFirst);
  const auto r = run(fee);
  EXPECT_EQ(r.outcome, Outcome::Registered);
  EXPECT_TRUE(r.confirmed);
  EXPECT_EQ(r.newCheckNo, 42);
  EXPECT_EQ(db.scalar("SELECT CHECK_INF FROM IN_MONEY WHERE IN_MONEY = ?", {fee.row}).toInt(), 42);
  EXPECT_EQ(logLines, QStringList{">Сбор:25.00>Последний чек:41>Код:6"});
  EXPECT_TRUE(journal().isEmpty());
  EXPECT_EQ(journalKinds(), QStringList{"receipt:42"});
}

// `other` is recorded straight away and never registered. Its row must survive, which shows that
// the undo is limited to `fee.row`. The journal gets a row with an empty INF and then `undoText`.
TEST_F(MoneyOperation, NotRegisteredReceiptUndoesOnlyItsOwnRecordAndJournalsIt) {
  model->setLastDocNumber(7);
  Fee other(db, money::Order::RecordFirst);
  ASSERT_TRUE(other.record());
  service->addFault({.path = "/freceipt", .keepDocNumber = true});
  Fee fee(db, money::Order::RecordFirst);
  const auto r = run(fee);
  EXPECT_EQ(r.outcome, Outcome::NotRegistered);
  EXPECT_TRUE(r.recorded);
  EXPECT_EQ(rows(fee.row), 0);
  EXPECT_EQ(rows(other.row), 1);
  EXPECT_EQ(journal(), (QStringList{"0|", QStringLiteral("0|Удалить сбор %1").arg(fee.row)}));
}

// The cycle state answers twice and then returns 503, and the receipt connection drops after
// printing. The outcome is Unknown, so the row is kept and marked rather than undone, although the
// register journal shows that a receipt printed.
TEST_F(MoneyOperation, UnknownOutcomeKeepsTheRecordAndMarksIt) {
  service->addFault({.path = "/freceipt", .dropAfterPrint = true});
  // The register answers before the record and before the receipt, then no more.
  service->addFault({.path = "/cyclestate", .skip = 2, .status = 503});
  Fee fee(db, money::Order::RecordFirst);
  const auto r = run(fee);
  EXPECT_EQ(r.outcome, Outcome::Unknown);
  EXPECT_EQ(rows(fee.row), 1);
  EXPECT_EQ(db.scalar("SELECT INF FROM IN_MONEY WHERE IN_MONEY = ?", {fee.row}).toString(), kMark);
  EXPECT_EQ(journal(), QStringList{QStringLiteral("0|Сверить сбор %1").arg(fee.row)});
  EXPECT_EQ(journalKinds(), QStringList{"receipt:1"});  // it did print
}

// The number write is tried again; when every attempt fails the number is journalled with
// the record, which stays.
TEST_F(MoneyOperation, NumberWriteIsTriedAgainThenJournalled) {
  // With 2 failures the third attempt writes the number. With `kWriteAttempts` failures all three
  // attempts fail, and the number goes to the journal while the row stays with CHECK_INF 0.
  struct Case {
    int failures;
    bool confirmed;
    int attempts;
  };
  for (const Case c : {Case{2, true, 3}, Case{money::kWriteAttempts, false, 3}}) {
    SCOPED_TRACE(c.failures);
    // Clears the journal so that each case compares only its own entries.
    db.exec("DELETE FROM REPORT_ER");
    Fee fee(db, money::Order::RecordFirst);
    fee.failConfirm = c.failures;
    const int before = model->journal().size();
    const auto r = run(fee);
    EXPECT_EQ(r.outcome, Outcome::Registered);
    EXPECT_EQ(r.confirmed, c.confirmed);
    EXPECT_EQ(fee.confirmAttempts, c.attempts);
    EXPECT_EQ(rows(fee.row), 1);
    // The expected receipt number is one past the number of register journal entries before the
    // run. It grows between the two cases because both print.
    const int number = before + 1;
    EXPECT_EQ(db.scalar("SELECT CHECK_INF FROM IN_MONEY WHERE IN_MONEY = ?", {fee.row}).toInt(),
              c.confirmed ? number : 0);
    EXPECT_EQ(journal(),
              c.confirmed
                  ? QStringList{}
                  : QStringList{
                        QStringLiteral("%1|Чек %1 не записан в сбор %2").arg(number).arg(fee.row)});
  }
}

// When the register refuses a register-first fee, `confirm` is never called, so no row exists and
// nothing is journalled. A successful run inserts the row carrying `newCheckNo`.
TEST_F(MoneyOperation, RegisterFirstRecordsOnlyWhatTheRegisterConfirmed) {
  Fee refused(db, money::Order::RegisterFirst);
  service->addFault({.path = "/freceipt", .status = 500});
  EXPECT_EQ(run(refused).outcome, Outcome::NotRegistered);
  EXPECT_EQ(refused.row, 0);
  EXPECT_EQ(refused.confirmAttempts, 0);
  EXPECT_TRUE(journal().isEmpty());

  Fee fee(db, money::Order::RegisterFirst);
  const auto r = run(fee);
  ASSERT_EQ(r.outcome, Outcome::Registered);
  EXPECT_EQ(db.scalar("SELECT CHECK_INF FROM IN_MONEY WHERE IN_MONEY = ?", {fee.row}).toInt(),
            r.newCheckNo);
}

// `silent.row` staying 0 shows that the register's cycle state is asked before `record`. A refused
// record or a failing cycle state ends the run with no log line, no receipt request and no journal
// row.
TEST_F(MoneyOperation, NothingIsPrintedWhenTheRecordIsRefusedOrTheRegisterIsSilent) {
  Fee refused(db, money::Order::RecordFirst);
  refused.refuseRecord = true;
  EXPECT_FALSE(run(refused).recorded);
  service->addFault({.path = "/cyclestate", .status = 500});
  Fee silent(db, money::Order::RecordFirst);
  EXPECT_FALSE(run(silent).recorded);
  EXPECT_EQ(silent.row, 0);
  EXPECT_TRUE(logLines.isEmpty());
  EXPECT_TRUE(bodies("/freceipt").isEmpty());
  EXPECT_TRUE(journal().isEmpty());
}
