#pragma once
// Carriers' daily cash limits, kept for the whole network in the report database: the cash a
// carrier takes from the stations in a day (payouts by cash order in DAY_LIMIT, fees paid at a
// desk in DAY_DUES) must stay within the station's SUM_LIMIT, twice that for a carrier of
// international trips.
//
// The carrier's day is read and its fee written under the carrier's lock in CARRIER_ALL. The
// lock is taken by one conditional update that must change exactly one row (so two desks
// never both find it free), names the one check holding it (LOCK_BY) and when it was taken
// (LOCK_AT, the report server's clock), and is released only once the fee's row is committed
// — in the same transaction. A lock older than the lease was left by a desk that stopped: it
// counts as free, and the desk taking it over says so in its daily log.
//
// A fee counts against the day from before its receipt prints: its DAY_DUES row is written
// pending ('P'), confirmed with the receipt's number once registered, removed when the
// register surely did not print, kept and marked ('U') when the register did not answer.
// Pending and marked rows count, so a day is never over its limit whatever the register did.
//
// Database errors propagate as db::Error unless a function says otherwise.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

#include "base/money.h"
#include "db/database.h"

namespace payments {

// Minutes a carrier's lock holds when the station's settings give no lease.
inline constexpr int kDefaultLockLeaseMinutes = 2;

// DAY_DUES.STATE.
inline const QString kFeePending = QStringLiteral("P");
inline const QString kFeeUnknown = QStringLiteral("U");

// What a carrier's remaining limit is computed from.
struct CarrierDay {
  std::optional<base::Kopecks> limit;  // SETTING.SUM_LIMIT; none: no limit is set
  bool international = false;          // CARRIER_ALL.INTER 1: twice the limit
  base::Kopecks paidOut = 0;           // DAY_LIMIT of the day
  base::Kopecks fees = 0;              // DAY_DUES of the day
};

// The cash the carrier may still take today: the limit (doubled for an international
// carrier) less the day's payouts and, when fees are counted, the day's fees. May be
// negative. Nothing when no limit is set: no cash may then be checked against it.
std::optional<base::Kopecks> remainingLimit(const CarrierDay& day, bool countFees);

// A carrier's fee as it is written in DAY_DUES.
struct CarrierFee {
  int carrier = 0;  // network code (CARRIER.KOD_REP)
  int station = 0;  // network code of this station (SETTING.KOD_REPORT)
  int service = 0;  // network code of the service (SERVICE.KOD_REP)
  int checkout = 0;
  base::Kopecks amount = 0;  // counted against the limit (the absolute amount)
  QString inf;
  QDate day;
};

class CarrierLimits {
 public:
  // report: the report database's connection. holder: who this desk is in the lock
  // ("station/desk"), made unique per check.
  CarrierLimits(db::Database& report, int leaseMinutes, QString holder);

  enum class Check {
    Passed,     // the fee's pending row is written (feeRow)
    OverLimit,  // refused: remaining is less than the amount
    NoLimit,    // refused: no limit is set
    Locked,     // refused: another desk holds the carrier's lock
    NoCarrier,  // refused: the carrier is not in the network's list
    Failed,     // a database error (error), nothing written; the lock is released
  };
  struct Result {
    Check check = Check::Failed;
    base::Kopecks remaining = 0;
    int feeRow = 0;             // DAY_DUES of a passed check
    bool tookOverLock = false;  // the lock was left by a stopped desk and taken over
    QString previousHolder;     // ... from this holder, taken at previousTakenAt
    QDateTime previousTakenAt;
    QString error;
  };

  // The whole check of a carrier's fee: the lock, the day's sums, the comparison, the pending
  // row, the release. Never throws; the lock is released on every path.
  Result holdFee(const CarrierFee& fee, std::optional<base::Kopecks> limit);

  // The fee's receipt registered as number / surely not printed / of unknown outcome.
  void confirmFee(int feeRow, int number);  // throws db::Error
  void undoFee(int feeRow);                 // removes a pending row only; throws db::Error
  void markFee(int feeRow);                 // throws db::Error

  // The parts of the check, for the cash orders that share the lock.
  enum class Lock { Taken, TakenOver, Locked, NoCarrier };
  // Takes the carrier's lock: one conditional update, committed. Throws db::Error.
  Lock lock(int carrier);
  // Releases the lock if this object still holds it. Never throws (a failure is logged: the
  // lock then expires with its lease).
  void unlock(int carrier);
  CarrierDay day(int carrier, const QDate& date);  // throws db::Error
  const QString& token() const { return token_; }
  // Of the last lock() that took a lock over.
  const QString& previousHolder() const { return previousHolder_; }
  const QDateTime& previousTakenAt() const { return previousTakenAt_; }

 private:
  db::Database& db_;
  int lease_;
  QString holder_;
  QString token_;
  QString previousHolder_;
  QDateTime previousTakenAt_;
};

}  // namespace payments
