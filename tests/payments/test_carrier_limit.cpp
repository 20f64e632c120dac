// Carriers' daily cash limits: the arithmetic as a table, and the lock and the fee's row on a
// real embedded report database with the demo network's carriers (101: one limit, 102:
// international, twice the limit).
#include <gtest/gtest.h>

#include <QDate>

#include "payments/carrier_limit.h"
#include "tests/support/test_db.h"

using payments::CarrierDay;
using payments::CarrierLimits;
using Check = payments::CarrierLimits::Check;

// Remaining limit from the table: the limit, doubled for an international carrier, less the day's
// payouts, less fees only when countFees is set. For example 100000 doubled is 200000, less 120000
// paid out is 80000, less 50000 of fees is 30000. The result can go negative, and no limit gives
// nullopt.
TEST(CarrierLimit, RemainingLimit) {
  struct Case {
    const char* what;
    CarrierDay day;
    bool countFees;
    // nullopt means no limit is set; a negative value means more was spent than the limit allows.
    std::optional<base::Kopecks> remaining;
  } cases[] = {
      {"nothing today", {100000, false, 0, 0}, true, 100000},
      {"international: twice the limit", {100000, true, 0, 0}, true, 200000},
      {"payouts only", {100000, true, 120000, 0}, false, 80000},
      {"fees not counted", {100000, true, 120000, 50000}, false, 80000},
      {"fees counted", {100000, true, 120000, 50000}, true, 30000},
      {"spent beyond the limit", {100000, false, 90000, 20000}, true, -10000},
      {"a limit of 0", {0, false, 0, 0}, true, 0},
      {"no limit set", {std::nullopt, true, 0, 0}, true, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(payments::remainingLimit(c.day, c.countFees), c.remaining) << c.what;
}

namespace {

// Each test gets its own report database. report is the connection under test, and seed is a
// second connection to the same file that arranges rows and reads results independently.
class CarrierLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh database for each test, so lock flags and fee rows left by one test never reach the
    // next.
    path = testsupport::freshDatabase(db::DbKind::Report, true);
    report.open(path, testsupport::testCredentials());
    seed.open(path, testsupport::testCredentials());
  }
  // Only the carrier and the amount vary. The fixed 1 and 3 come back as STATION and KOD in the
  // stored fee row.
  payments::CarrierFee fee(int carrier, base::Kopecks amount) const {
    return {carrier, 1, 3, 1, amount, QStringLiteral("Диспетчерський збір"), today};
  }
  // SUMMA is in currency units, so 1200 means 1200.00, while fee amounts are in kopecks: 30000 is
  // 300.00.
  void paidOut(int carrier, double sum) {
    seed.exec("INSERT INTO DAY_LIMIT (CARRIER, STATION, SUMMA, DAT_ORDER) VALUES (?, 1, ?, ?)",
              {carrier, sum, today});
  }
  std::optional<db::Row> lockRow(int carrier) {
    return seed.first("SELECT LOCK, LOCK_AT, LOCK_BY FROM CARRIER_ALL WHERE CARRIER = ?",
                      {carrier});
  }
  // Without arguments it counts every row of DAY_DUES.
  int feeRows(const QString& where = QStringLiteral("1 = 1"), const db::Params& params = {}) {
    return seed.scalar("SELECT COUNT(*) FROM DAY_DUES WHERE " + where, params).toInt();
  }

  QString path;
  QDate today = QDate::currentDate();
  db::Database report{"report"};
  db::Database seed{"seed"};
};

}  // namespace

TEST_F(CarrierLocks, FeeWithinTheLimitIsCountedPendingAndTheLockReleased) {
  paidOut(102, 1200);
  seed.exec("INSERT INTO DAY_DUES (CARRIER, SUMMA, DAT_OPER) VALUES (102, 500, ?)", {today});
  CarrierLimits limits(report, 2, QStringLiteral("1/1"));

  // 1000.00 doubled, less 1200.00 paid out and 500.00 of fees: 300.00 remain.
  auto r = limits.holdFee(fee(102, 30001), 100000);
  // 30001 is one kopeck over the 30000 remaining. The fee is refused and the remaining amount
  // reported. Only the seeded row exists, and the lock is already back to F.
  EXPECT_EQ(r.check, Check::OverLimit);
  EXPECT_EQ(r.remaining, 30000);
  EXPECT_EQ(feeRows(), 1);
  EXPECT_EQ(lockRow(102)->toString("LOCK"), QStringLiteral("F"));

  // Exactly the remaining amount passes and is stored as 300.00, pending.
  r = limits.holdFee(fee(102, 30000), 100000);
  ASSERT_EQ(r.check, Check::Passed) << r.error.toStdString();
  EXPECT_FALSE(r.tookOverLock);
  const auto row = seed.first("SELECT * FROM DAY_DUES WHERE DAY_DUES = ?", {r.feeRow});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->toString("STATE"), payments::kFeePending);
  EXPECT_DOUBLE_EQ(row->toDouble("SUMMA"), 300.0);
  EXPECT_EQ(row->toInt("STATION"), 1);
  EXPECT_EQ(row->toInt("KOD"), 3);
  EXPECT_EQ(row->toDate("DAT_OPER"), today);
  const auto lock = lockRow(102);
  EXPECT_EQ(lock->toString("LOCK"), QStringLiteral("F"));
  EXPECT_TRUE(lock->isNull("LOCK_BY"));

  // The pending fee counts: nothing is left for the next one.
  EXPECT_EQ(limits.holdFee(fee(102, 1), 100000).check, Check::OverLimit);
  // No limit set: cash cannot be checked, nothing is written.
  EXPECT_EQ(limits.holdFee(fee(101, 1), std::nullopt).check, Check::NoLimit);
  // A carrier missing from the network's list.
  EXPECT_EQ(limits.holdFee(fee(999, 1), 100000).check, Check::NoCarrier);
  // The seeded row plus the one fee that passed; each of the three refusals wrote nothing.
  EXPECT_EQ(feeRows(), 2);
}

// Per the cases, a lock one minute old still holds and one three minutes old is taken over.
TEST_F(CarrierLocks, LockHeldRefusesAtOnceAndExpiresWithItsLease) {
  struct Case {
    const char* what;
    const char* lockAt;  // when the lock was taken (SQL), or nullptr: it carries no time
    Check check;
    bool takenOver;
  } cases[] = {
      {"held a moment ago", "CURRENT_TIMESTAMP", Check::Locked, false},
      {"held within the lease", "DATEADD(MINUTE, -1, CURRENT_TIMESTAMP)", Check::Locked, false},
      {"left by a stopped desk", "DATEADD(MINUTE, -3, CURRENT_TIMESTAMP)", Check::Passed, true},
      // A lock without a time gets one and holds for a lease from now.
      {"set without a time", nullptr, Check::Locked, false},
  };
  for (const Case& c : cases) {
    // Each case overwrites carrier 101's lock with holder "stopped" and the case's time
    // expression.
    seed.exec(QStringLiteral("UPDATE CARRIER_ALL SET LOCK = 'T', LOCK_BY = ?, LOCK_AT = ") +
                  (c.lockAt ? c.lockAt : "NULL") + " WHERE CARRIER = ?",
              {QStringLiteral("stopped"), 101});
    const int before = feeRows();
    // A new instance for each case, with token "1/2", differing from the holder name.
    CarrierLimits limits(report, 2, QStringLiteral("1/2"));
    const auto r = limits.holdFee(fee(101, 1000), 100000);
    EXPECT_EQ(r.check, c.check) << c.what;
    EXPECT_EQ(r.tookOverLock, c.takenOver) << c.what;
    const auto lock = lockRow(101);
    // A refused case must leave the other holder's row untouched. A taken-over case reports the
    // replaced holder, releases the lock after writing its one fee row, and adds exactly one row.
    if (c.check == Check::Locked) {
      // Refused at once: the other desk's lock is left as it was, nothing is written.
      EXPECT_EQ(lock->toString("LOCK"), QStringLiteral("T")) << c.what;
      EXPECT_EQ(lock->toString("LOCK_BY"), QStringLiteral("stopped")) << c.what;
      EXPECT_FALSE(lock->isNull("LOCK_AT")) << c.what;
      EXPECT_EQ(feeRows(), before) << c.what;
    } else {
      EXPECT_EQ(r.previousHolder, QStringLiteral("stopped")) << c.what;
      EXPECT_EQ(lock->toString("LOCK"), QStringLiteral("F")) << c.what;
      EXPECT_EQ(feeRows(), before + 1) << c.what;
    }
  }
}

// Two connections with different tokens stand for two desks competing for the same carrier row.
TEST_F(CarrierLocks, TheLockIsTakenByOneDeskOnlyAndReleasedByItsHolderOnly) {
  db::Database other{"other"};
  other.open(path, testsupport::testCredentials());
  CarrierLimits first(report, 2, QStringLiteral("1/1"));
  CarrierLimits second(other, 2, QStringLiteral("1/2"));
  EXPECT_EQ(first.lock(103), CarrierLimits::Lock::Taken);
  EXPECT_EQ(second.lock(103), CarrierLimits::Lock::Locked);
  // The release only clears a lock whose LOCK_BY matches the caller's own token.
  second.unlock(103);  // not its lock: nothing changes
  EXPECT_EQ(lockRow(103)->toString("LOCK_BY"), first.token());
  first.unlock(103);
  EXPECT_EQ(lockRow(103)->toString("LOCK"), QStringLiteral("F"));
  // Once released, the lock is free to the other desk.
  EXPECT_EQ(second.lock(103), CarrierLimits::Lock::Taken);
}

TEST_F(CarrierLocks, FeeRowFollowsItsReceipt) {
  CarrierLimits limits(report, 2, QStringLiteral("1/1"));
  const int confirmed = limits.holdFee(fee(101, 100), 100000).feeRow;
  const int undone = limits.holdFee(fee(101, 200), 100000).feeRow;
  const int marked = limits.holdFee(fee(101, 300), 100000).feeRow;
  // The product is positive only if all three fee keys are positive, meaning all three fees
  // passed.
  ASSERT_GT(confirmed * undone * marked, 0);
  limits.confirmFee(confirmed, 41);
  limits.undoFee(undone);
  limits.markFee(marked);
  // A registered or marked row is never undone.
  limits.undoFee(confirmed);
  limits.undoFee(marked);
  // Of the three rows only the undone one is gone, so 3 minus 1 leaves 2.
  EXPECT_EQ(feeRows(), 2);
  // Confirming stores the receipt number, 41, in CHECK_INF and leaves STATE null.
  EXPECT_EQ(feeRows("DAY_DUES = ? AND STATE IS NULL AND CHECK_INF = ?", {confirmed, 41}), 1);
  EXPECT_EQ(feeRows("DAY_DUES = ? AND STATE = ?", {marked, payments::kFeeUnknown}), 1);
}
