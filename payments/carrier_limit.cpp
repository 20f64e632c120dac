/*
 * Guards a carrier's daily payout limit with a lock on its CARRIER_ALL row that lasts for a lease.
 * lock tests and sets the row in one UPDATE and takes over a lock older than the lease. holdFee
 * reads the day's payouts and fees, checks the fee against remainingLimit, and writes it pending
 * in the same transaction that releases the lock. confirmFee, undoFee and markFee then stamp the
 * pending fee with a receipt number, delete it, or mark it unknown. token_ and the previous-holder
 * fields are state shared by lock, unlock and holdFee, and every lock call resets them.
 */
#include "payments/carrier_limit.h"

#include <QUuid>
#include <QtGlobal>

namespace payments {

namespace {

// A SUM over no rows is NULL and counts as 0.
base::Kopecks kopecksOf(const QVariant& v) {
  return v.isNull() ? 0 : base::moneyKopecks(v.toDouble());
}

// The carrier's row in the network's list (the first, should there be several).
constexpr const char* kCarrierRow =
    "SELECT FIRST 1 CARRIER_ALL, LOCK, LOCK_AT, LOCK_BY, INTER FROM CARRIER_ALL "
    "WHERE CARRIER = ? ORDER BY CARRIER_ALL";

}  // namespace

// No limit gives nothing. International carriers get double. Example: limit 100000, international,
// paid 150000, fees 30000 leaves 20000 with fees counted and 50000 without; the result may be
// negative.
std::optional<base::Kopecks> remainingLimit(const CarrierDay& day, bool countFees) {
  if (!day.limit) return std::nullopt;
  const base::Kopecks allowed = *day.limit * (day.international ? 2 : 1);
  return allowed - day.paidOut - (countFees ? day.fees : 0);
}

// A lease of 0 or below takes the default.
CarrierLimits::CarrierLimits(db::Database& report, int leaseMinutes, QString holder)
    : db_(report),
      lease_(leaseMinutes > 0 ? leaseMinutes : kDefaultLockLeaseMinutes),
      holder_(std::move(holder)) {}

CarrierLimits::Lock CarrierLimits::lock(int carrier) {
  // A new token for each attempt. unlock releases only rows stamped with it, so a lock another
  // desk took later is left alone.
  token_ = holder_ + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
  previousHolder_.clear();
  previousTakenAt_ = {};
  const auto row = db_.first(kCarrierRow, {carrier});
  if (!row) return Lock::NoCarrier;
  const int key = row->toInt("CARRIER_ALL");
  // Read before the update; it decides between Taken and TakenOver once the update succeeds.
  const bool wasLocked = row->toString("LOCK").trimmed() == QLatin1String("T");
  try {
    db::Database::Transaction t(db_);
    // A lock without a time was set by a desk that does not stamp it: its lease starts now.
    if (wasLocked && row->isNull("LOCK_AT"))
      db_.exec(
          "UPDATE CARRIER_ALL SET LOCK_AT = CURRENT_TIMESTAMP "
          "WHERE CARRIER_ALL = ? AND LOCK = 'T' AND LOCK_AT IS NULL",
          {key});
    // Test and set in one statement: of two desks at most one changes the row.
    const int rows = db_.exec(
        "UPDATE CARRIER_ALL SET LOCK = 'T', LOCK_AT = CURRENT_TIMESTAMP, LOCK_BY = ? "
        "WHERE CARRIER_ALL = ? AND (LOCK IS DISTINCT FROM 'T' OR "
        "LOCK_AT < DATEADD(MINUTE, -CAST(? AS INTEGER), CURRENT_TIMESTAMP))",
        {token_, key, lease_});
    t.commit();
    // No row changed means another holder's lease has not run out. Any LOCK_AT stamp written above
    // was still committed.
    if (rows != 1) return Lock::Locked;
  } catch (const db::Error& e) {
    // Another desk is changing the row this very moment: it holds the carrier.
    if (e.kind() == db::ErrorKind::LockConflict || e.kind() == db::ErrorKind::LockTimeout)
      return Lock::Locked;
    throw;
  }
  if (!wasLocked) return Lock::Taken;
  // These come from the row as it was read before the takeover.
  previousHolder_ = row->toString("LOCK_BY").trimmed();
  previousTakenAt_ = row->toDateTime("LOCK_AT");
  return Lock::TakenOver;
}

// Does nothing until lock has made a token. It matches every row of the carrier stamped with the
// token. A failure is only logged, and the lock then lasts until its lease ends.
void CarrierLimits::unlock(int carrier) {
  if (token_.isEmpty()) return;
  try {
    db::Database::Transaction t(db_);
    db_.exec(
        "UPDATE CARRIER_ALL SET LOCK = 'F', LOCK_AT = NULL, LOCK_BY = NULL "
        "WHERE CARRIER = ? AND LOCK_BY = ?",
        {carrier, token_});
    t.commit();
  } catch (const db::Error& e) {
    qWarning("carrier %d: the lock could not be released, it expires with its lease: %s", carrier,
             qPrintable(e.text()));
  }
}

// A carrier without a row counts as not international. limit is left empty for the caller to fill
// in.
CarrierDay CarrierLimits::day(int carrier, const QDate& date) {
  CarrierDay d;
  if (const auto row = db_.first(kCarrierRow, {carrier}))
    d.international = row->toString("INTER").trimmed() == QLatin1String("1");
  d.paidOut = kopecksOf(db_.scalar(
      "SELECT SUM(SUMMA) FROM DAY_LIMIT WHERE CARRIER = ? AND DAT_ORDER = ? AND SUMMA IS NOT NULL",
      {carrier, date}));
  d.fees = kopecksOf(db_.scalar(
      "SELECT SUM(SUMMA) FROM DAY_DUES WHERE CARRIER = ? AND DAT_OPER = ? AND SUMMA IS NOT NULL",
      {carrier, date}));
  return d;
}

CarrierLimits::Result CarrierLimits::holdFee(const CarrierFee& fee,
                                             std::optional<base::Kopecks> limit) {
  Result r;
  Lock taken;
  try {
    taken = lock(fee.carrier);
  } catch (const db::Error& e) {
    r.error = e.text();
    return r;
  }
  if (taken == Lock::Locked) {
    r.check = Check::Locked;
    return r;
  }
  if (taken == Lock::NoCarrier) {
    r.check = Check::NoCarrier;
    return r;
  }
  // The takeover details are handed to the caller.
  r.tookOverLock = taken == Lock::TakenOver;
  r.previousHolder = previousHolder_;
  r.previousTakenAt = previousTakenAt_;
  try {
    CarrierDay d = day(fee.carrier, fee.day);
    d.limit = limit;
    const auto remaining = remainingLimit(d, true);
    // Every refusal after the lock releases it before returning.
    if (!remaining) {
      unlock(fee.carrier);
      r.check = Check::NoLimit;
      return r;
    }
    r.remaining = *remaining;
    if (*remaining < fee.amount) {
      unlock(fee.carrier);
      r.check = Check::OverLimit;
      return r;
    }
    // The fee is inserted as pending with receipt number 0 and its text cut to 80 characters. The
    // same commit releases the lock.
    db::Database::Transaction t(db_);
    const int row = static_cast<int>(db_.generator(QStringLiteral("DAY_DUES")));
    db_.exec(
        "INSERT INTO DAY_DUES (DAY_DUES, STATION, KOD, SUMMA, DAT_OPER, CARRIER, INF, STATE, "
        "CHECK_INF, CHECKOUT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
        {row, fee.station, fee.service, base::kopecksText(fee.amount).toDouble(), fee.day,
         fee.carrier, fee.inf.left(80), kFeePending, fee.checkout});
    // The lock goes with the fee's row: no other desk reads the day without it.
    db_.exec(
        "UPDATE CARRIER_ALL SET LOCK = 'F', LOCK_AT = NULL, LOCK_BY = NULL "
        "WHERE CARRIER = ? AND LOCK_BY = ?",
        {fee.carrier, token_});
    t.commit();
    r.feeRow = row;
    r.check = Check::Passed;
  } catch (const db::Error& e) {
    // The lock is released in a transaction of its own.
    unlock(fee.carrier);
    r.check = Check::Failed;
    r.error = e.text();
  }
  return r;
}

void CarrierLimits::confirmFee(int feeRow, int number) {
  db::Database::Transaction t(db_);
  // Clears the state whatever it was and stamps the receipt number.
  db_.exec("UPDATE DAY_DUES SET STATE = NULL, CHECK_INF = ? WHERE DAY_DUES = ?", {number, feeRow});
  t.commit();
}

void CarrierLimits::undoFee(int feeRow) {
  db::Database::Transaction t(db_);
  // Only a fee still pending is deleted; a fee marked unknown stays.
  db_.exec("DELETE FROM DAY_DUES WHERE DAY_DUES = ? AND STATE = ?", {feeRow, kFeePending});
  t.commit();
}

void CarrierLimits::markFee(int feeRow) {
  db::Database::Transaction t(db_);
  // Only a pending fee becomes unknown.
  db_.exec("UPDATE DAY_DUES SET STATE = ? WHERE DAY_DUES = ? AND STATE = ?",
           {kFeeUnknown, feeRow, kFeePending});
  t.commit();
}

}  // namespace payments
