// The cash orders' rules: numbering, the payout of a statement under the carrier's lock, orders
// by hand, searching, deleting, payouts for other stations and the accounting files. They stay
// in one file because the payout, its deletion and the synchronisation keep the station's order
// and the report database's payout row in step and are easier to check together.
#include "payments/cash_order.h"

#include <optional>

#include "desk/dmst.h"
#include "desk/rights.h"
#include "money/journal.h"
#include "trips/carrier_share.h"

namespace payments {

namespace {

// How often the numbering row is asked for again after another desk committed its order.
constexpr int kNumberAttempts = 10;

// A NULL SUMMA stays empty, so an order without an amount is told apart from one of 0;
// `printRefusal` refuses it.
std::optional<base::Kopecks> kopecksOrNull(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  return base::moneyKopecks(v.toDouble());
}

// The amount is bound as a double made from its text form, the same conversion as `amount` in
// cash_moves.cpp.
QVariant amountParam(base::Kopecks k) {
  return base::kopecksText(k).toDouble();
}

// An empty string is bound as a typed NULL, not as ''.
QVariant textOrNull(const QString& s) {
  return s.isEmpty() ? db::nullString() : QVariant(s);
}

// An invalid date is bound as a typed NULL.
QVariant dateOrNull(const QDate& d) {
  return d.isValid() ? QVariant(d) : db::nullDate();
}

// A field of spaces only counts as blank.
bool blank(const QString& s) {
  return s.trimmed().isEmpty();
}

// The WHERE on LOCK_BY releases the lock only while it still carries this holder's token, so a
// lock another desk has taken over is left alone.
constexpr const char* kReleaseLock =
    "UPDATE CARRIER_ALL SET LOCK = 'F', LOCK_AT = NULL, LOCK_BY = NULL "
    "WHERE CARRIER = ? AND LOCK_BY = ?";

}  // namespace

// Adds one to the number before the first slash and keeps the rest: "41/2" gives "42/2" and " 7 "
// gives "8". An empty or non-numeric head gives an empty string.
QString nextOrderNumber(const QString& last) {
  const QString n = last.trimmed();
  if (n.isEmpty()) return {};
  const qsizetype slash = n.indexOf('/');
  const QString head = slash < 0 ? n : n.left(slash);
  bool ok = false;
  const qlonglong value = head.trimmed().toLongLong(&ok);
  if (!ok) return {};
  return QString::number(value + 1) + (slash < 0 ? QString() : n.mid(slash));
}

// Takes the NOMER of the kind's newest order by key, not the largest number. With no orders of
// that kind, the null result gives an empty string.
QString lastOrderNumber(db::Database& station, const QString& vid) {
  return station
      .scalar(
          "SELECT NOMER FROM CASH_ORDER WHERE CASH_ORDER = "
          "(SELECT MAX(CASH_ORDER) FROM CASH_ORDER WHERE VID = ?)",
          {vid})
      .toString();
}

// Must run inside the caller's transaction, which keeps the numbering row held until commit, so
// two desks cannot read the same last number. A lock conflict is retried up to kNumberAttempts
// times; any other error is rethrown.
QString takeOrderNumber(db::Database& station, const QString& vid) {
  for (int attempt = 1;; ++attempt) {
    try {
      // Holds the kind's row: another desk's number waits until this transaction ends.
      station.exec("UPDATE CASH_ORDER_NUMBER SET TAKEN = TAKEN + 1 WHERE VID = ?", {vid});
      break;
    } catch (const db::Error& e) {
      // Another desk committed its order meanwhile: the statement run again sees it.
      if (e.kind() != db::ErrorKind::LockConflict || attempt >= kNumberAttempts) throw;
    }
  }
  return nextOrderNumber(lastOrderNumber(station, vid));
}

QString genitiveMonth(int month) {
  static const char* const kMonths[] = {"января",   "февраля", "марта",  "апреля",
                                        "мая",      "июня",    "июля",   "августа",
                                        "сентября", "октября", "ноября", "декабря"};
  // A month outside 1..12 gives an empty string.
  if (month < 1 || month > 12) return {};
  return QString::fromUtf8(kMonths[month - 1]);
}

// Reads both station rows and report copies. The report keys are read only when the row has them,
// and `nomerNull` is kept because a trimmed NOMER cannot tell NULL from empty.
CashOrder CashOrder::of(const db::Row& r) {
  CashOrder o;
  o.key = r.toInt("CASH_ORDER");
  o.datOrder = r.toDate("DAT_ORDER");
  o.curDat = r.toDate("CUR_DAT");
  o.nomer = r.toString("NOMER").trimmed();
  o.nomerNull = r.isNull("NOMER");
  o.corSch = r.toString("COR_SCH").trimmed();
  o.summa = kopecksOrNull(r.value("SUMMA"));
  o.kodDestination = r.toInt("KOD_DESTINATION");
  o.destination = r.toString("DESTINATION").trimmed();
  o.kodCause = r.toInt("KOD_CAUSE");
  o.cause = r.toString("CAUSE").trimmed();
  o.station = r.toInt("STATION");
  o.nstation = r.toString("NSTATION").trimmed();
  o.vid = r.toString("VID").trimmed();
  o.kodCarrier = r.toInt("KOD_CARRIER");
  o.dayLimit = r.toInt("DAY_LIMIT");
  if (r.contains("CASH_ORDER_REP")) {
    o.keyRep = r.toInt("CASH_ORDER_REP");
    o.stationRep = r.toInt("STATION_REP");
  }
  return o;
}

const std::vector<IncomingReason>& incomingReasons() {
  // Built once, on first use. The codes are negative.
  static const std::vector<IncomingReason> kReasons = {
      {-1, QStringLiteral("ВЫРУЧКА")},
      {-2, QStringLiteral("ВОЗВРАТ ПОДОТЧЕТА")},
      {-3, QStringLiteral("ВЫРУЧКА КПП")},
  };
  return kReasons;
}

CashOrderSettings CashOrderSettings::of(desk::TDmSt& dm) {
  CashOrderSettings s;
  const desk::Settings& q = dm.QSetting;
  s.controlSum = q.flag(QStringLiteral("CONTROL_SUM"));
  // A NULL SUM_LIMIT leaves `sumLimit` empty, and `CarrierPayout::start` then answers NoLimit
  // without locking.
  if (!q.isNull(QStringLiteral("SUM_LIMIT")))
    s.sumLimit = base::moneyKopecks(q.toDouble(QStringLiteral("SUM_LIMIT")));
  s.proxy = q.flag(QStringLiteral("PROXY"));
  s.matrixPrinter = q.flag(QStringLiteral("M_PRINTER"));
  s.kodReport = q.toInt(QStringLiteral("KOD_REPORT"));
  s.station = q.toInt(QStringLiteral("STATION"));
  s.stationName = q.NStation.trimmed();
  s.valKod = q.toInt(QStringLiteral("VAL_KOD"));
  // A lease of zero or less falls back to kDefaultLockLeaseMinutes. The holder is "station
  // code/desk", e.g. "105/3".
  const int lease = q.toInt(QStringLiteral("CARRIER_LOCK_MIN"));
  s.leaseMinutes = lease > 0 ? lease : kDefaultLockLeaseMinutes;
  s.holder = QString::number(s.kodReport) + '/' + QString::number(dm.CurCheckOut);
  return s;
}

QString PayoutStatement::cause() const {
  // The statement and driver text, cut to 100 characters to fit CAUSE.
  return (QStringLiteral("Вед. ") + QString::number(cruiseWork) + QStringLiteral(" Вод. ") +
          driver.trimmed())
      .left(100);
}

// Name, type, width and decimals of the accounting file's fields. Incoming orders put CAUSE before
// NSTATION; other kinds put it last. `accountingRecord` follows whichever order is returned.
std::vector<AccountingField> accountingFields(const QString& vid) {
  const AccountingField dest{QStringLiteral("DEST"), 'C', 50, 0};
  const AccountingField key{QStringLiteral("CASH_ORDER"), 'N', 10, 0};
  const AccountingField summa{QStringLiteral("SUMMA"), 'N', 15, 2};
  const AccountingField date{QStringLiteral("DAT_ORDER"), 'D', 8, 0};
  const AccountingField corSch{QStringLiteral("COR_SCH"), 'C', 15, 0};
  const AccountingField nomer{QStringLiteral("NOMER"), 'C', 15, 0};
  const AccountingField nstation{QStringLiteral("NSTATION"), 'C', 50, 0};
  const AccountingField kind{QStringLiteral("VID"), 'C', 1, 0};
  const AccountingField cause{QStringLiteral("CAUSE"), 'C', 100, 0};
  if (vid == kOrderIn) return {dest, key, summa, date, corSch, nomer, cause, nstation, kind};
  return {dest, key, summa, date, corSch, nomer, nstation, kind, cause};
}

QVariantList accountingRecord(const CashOrder& o, const QString& vid) {
  QVariantList r;
  for (const AccountingField& f : accountingFields(vid)) {
    // Values go in the order of `accountingFields(vid)`; the final else is CAUSE, the only field
    // left.
    if (f.name == QLatin1String("DEST"))
      r << o.destination;
    else if (f.name == QLatin1String("CASH_ORDER"))
      r << QVariant();  // the accounting system numbers its records itself
    else if (f.name == QLatin1String("SUMMA"))
      r << (o.summa ? QVariant(base::kopecksText(*o.summa).toDouble()) : QVariant());
    else if (f.name == QLatin1String("DAT_ORDER"))
      r << o.datOrder;
    else if (f.name == QLatin1String("COR_SCH"))
      r << o.corSch;
    else if (f.name == QLatin1String("NOMER"))
      r << o.nomer;
    else if (f.name == QLatin1String("NSTATION"))
      r << o.nstation;
    else if (f.name == QLatin1String("VID"))
      r << o.vid;
    else
      r << o.cause;
  }
  return r;
}

QString accountingFile(const QString& vid) {
  // Incoming orders go to their own file; every other kind shares the second.
  return vid == kOrderIn ? QStringLiteral("cash_ord_pr.dbf") : QStringLiteral("cash_ord.dbf");
}

// Returns the first failed check's message, or an empty string when the order may be printed. The
// order of the checks decides which message is shown. A sum of 0 passes; a negative one does not.
QString printRefusal(const CashOrder& o) {
  const bool in = o.incoming();
  if (!o.datOrder.isValid()) return QStringLiteral(" Не указана дата ордера ");
  if (o.nomerNull) return QStringLiteral(" Не указан номер ордера ");
  if (blank(o.corSch)) return QStringLiteral(" Не указан кор счет ");
  if (!o.summa || *o.summa < 0) return QStringLiteral(" Не верно указана сумма ");
  if (blank(o.destination))
    return in ? QStringLiteral(" Не указано от кого принято ")
              : QStringLiteral(" Не указано кому выдать ");
  if (blank(o.nstation)) return QStringLiteral(" Не указана автостанция");
  if (blank(o.cause))
    return in ? QStringLiteral(" Не указано основание ")
              : QStringLiteral(" Не указано основание для выдачи ");
  return {};
}

CashOrders::CashOrders(db::Database& station, CashOrderSettings settings)
    : db_(station), s_(std::move(settings)) {}

int CashOrders::carrierKodRep(int carrier) {
  // 0 when the carrier has no row, or its KOD_REP is NULL.
  return db_.scalar("SELECT KOD_REP FROM CARRIER WHERE CARRIER = ?", {carrier}).toInt();
}

std::optional<PayoutStatement> CashOrders::statement(int cruiseWork) {
  const auto row = db_.first(
      "SELECT CRUISE_WORK, FIO_DRIVER, DAT, CARRIER FROM CRUISE_WORK WHERE CRUISE_WORK = ?",
      {cruiseWork});
  // A statement that does not exist gives nothing, before any other query runs.
  if (!row) return std::nullopt;
  PayoutStatement st;
  st.cruiseWork = cruiseWork;
  st.driver = row->toString("FIO_DRIVER").trimmed();
  st.dat = row->toDate("DAT");
  st.carrier = row->toInt("CARRIER");
  st.carrierName =
      db_.scalar("SELECT NAME FROM CARRIER WHERE CARRIER = ?", {st.carrier}).toString().trimmed();
  st.carrierRep = carrierKodRep(st.carrier);
  st.nomerMnst = db_.scalar(
                        "SELECT ROUTE.NOMER_MNST FROM CRUISE_WORK, CRUISE, ROUTE "
                        "WHERE (CRUISE_WORK.CRUISE_WORK = ?) AND (CRUISE_WORK.CRUISE = "
                        "CRUISE.CRUISE) AND (CRUISE.ROUTE = ROUTE.ROUTE)",
                        {cruiseWork})
                     .toInt();
  // True when any station order already gives this statement as its KOD_CAUSE.
  st.paidBefore =
      db_.first("SELECT FIRST 1 CASH_ORDER FROM CASH_ORDER WHERE KOD_CAUSE = ?", {cruiseWork})
          .has_value();
  // The carrier's share comes from trips::CarrierShare with the settings read afresh, converted to
  // kopecks.
  st.share = base::moneyKopecks(
      trips::CarrierShare(db_, cruiseWork, trips::CarrierShareSettings::read(db_)));
  return st;
}

std::vector<CashOrder> CashOrders::ofStatement(int cruiseWork) {
  std::vector<CashOrder> out;
  for (const db::Row& r : db_.query(
           "SELECT * FROM CASH_ORDER WHERE KOD_CAUSE = ? ORDER BY CASH_ORDER DESC", {cruiseWork}))
    out.push_back(CashOrder::of(r));
  return out;
}

std::vector<CashOrder> CashOrders::writtenOn(const QString& vid, const QDate& day) {
  std::vector<CashOrder> out;
  // Orders of one kind written on a day (CUR_DAT), newest first.
  for (const db::Row& r : db_.query("SELECT * FROM CASH_ORDER WHERE (VID = ?) AND (CUR_DAT = ?) "
                                    "ORDER BY CASH_ORDER DESC",
                                    {vid, day}))
    out.push_back(CashOrder::of(r));
  return out;
}

namespace {

QString searchWhere(const OrderSearch& q) {
  // `byWriteDate` chooses between the writing date and the order's date. Both forms bind the kind,
  // then from, then to.
  return q.byWriteDate ? QStringLiteral(" WHERE (VID = ?) AND (CUR_DAT BETWEEN ? AND ?)")
                       : QStringLiteral(" WHERE (VID = ?) AND (DAT_ORDER BETWEEN ? AND ?)");
}

}  // namespace

std::vector<CashOrder> CashOrders::search(const OrderSearch& q) {
  std::vector<CashOrder> out;
  for (const db::Row& r :
       db_.query("SELECT * FROM CASH_ORDER" + searchWhere(q) + " ORDER BY CASH_ORDER DESC",
                 {q.vid, q.from, q.to}))
    out.push_back(CashOrder::of(r));
  return out;
}

std::vector<CashOrder> CashOrders::searchReport(db::Database& report, const OrderSearch& q) {
  // Report copies use the same date filter; the station code, if given, is bound after the first
  // three parameters.
  QString sql = "SELECT * FROM CASH_ORDER_REP" + searchWhere(q);
  db::Params p{q.vid, q.from, q.to};
  if (q.stationRep != 0) {
    sql += QStringLiteral(" AND (STATION_REP = ?)");
    p << q.stationRep;
  }
  std::vector<CashOrder> out;
  for (const db::Row& r : report.query(sql + " ORDER BY CASH_ORDER DESC", p))
    out.push_back(CashOrder::of(r));
  return out;
}

std::optional<CashOrder> CashOrders::order(int key) {
  // Nothing when no order has this key.
  const auto r = db_.first("SELECT * FROM CASH_ORDER WHERE CASH_ORDER = ?", {key});
  if (!r) return std::nullopt;
  return CashOrder::of(*r);
}

// A payout that does not check the carrier's limit. The number and the order are written in one
// transaction, so the numbering row stays held until commit.
int CashOrders::payUnchecked(const PayoutStatement& st, const QString& corSch) {
  db::Database::Transaction t(db_);
  const QString nomer = takeOrderNumber(db_, kOrderOut);
  const int key = db_.scalar("EXECUTE PROCEDURE INS_CASH_ORDER(?, ?, ?, ?, ?, ?, ?, ?)",
                             {st.dat, amountParam(st.share), corSch.trimmed().left(15), st.carrier,
                              st.carrierName.left(100), st.cause(), st.cruiseWork, nomer})
                      .toInt();
  // The carrier's network code is written as NULL when the carrier has none.
  db_.exec("UPDATE CASH_ORDER SET KOD_CARRIER = ? WHERE CASH_ORDER = ?",
           {st.carrierRep != 0 ? QVariant(st.carrierRep) : db::nullInt(), key});
  t.commit();
  return key;
}

// Writes an order with SUMMA 0 to be filled in later. Without automatic numbering NOMER is NULL,
// which `printRefusal` refuses, and a station of 0 is written as NULL.
int CashOrders::addOrder(const QString& vid, const QDate& datOrder, bool autoNumber,
                         const QString& corSch) {
  db::Database::Transaction t(db_);
  const QString nomer = autoNumber ? takeOrderNumber(db_, vid) : QString();
  const int key = static_cast<int>(db_.generator(QStringLiteral("CASH_ORDER")));
  db_.exec(
      "INSERT INTO CASH_ORDER (CASH_ORDER, DAT_ORDER, NOMER, COR_SCH, SUMMA, VID, STATION, "
      "NSTATION) VALUES (?, ?, ?, ?, 0, ?, ?, ?)",
      {key, dateOrNull(datOrder), autoNumber ? QVariant(nomer) : db::nullString(),
       corSch.trimmed().left(15), vid, s_.station != 0 ? QVariant(s_.station) : db::nullInt(),
       textOrNull(s_.stationName.left(50))});
  t.commit();
  return key;
}

void CashOrders::saveOrder(const CashOrder& o) {
  db::Database::Transaction t(db_);
  // Every field is overwritten from `o`; texts are cut to the columns' widths of 15, 100 and 50.
  db_.exec(
      "UPDATE CASH_ORDER SET NOMER = ?, DAT_ORDER = ?, COR_SCH = ?, SUMMA = ?, DESTINATION = ?, "
      "KOD_DESTINATION = ?, CAUSE = ?, KOD_CAUSE = ?, STATION = ?, NSTATION = ? "
      "WHERE CASH_ORDER = ?",
      {o.nomerNull ? db::nullString() : QVariant(o.nomer.left(15)), dateOrNull(o.datOrder),
       o.corSch.left(15), o.summa ? amountParam(*o.summa) : db::nullDouble(),
       textOrNull(o.destination.left(100)),
       o.kodDestination != 0 ? QVariant(o.kodDestination) : db::nullInt(),
       textOrNull(o.cause.left(100)), o.kodCause != 0 ? QVariant(o.kodCause) : db::nullInt(),
       o.station != 0 ? QVariant(o.station) : db::nullInt(), textOrNull(o.nstation.left(50)),
       o.key});
  t.commit();
}

void CashOrders::deleteOrder(const CashOrder& o, db::Database* report, int cashier, int desk) {
  // An order with a payout row needs the report database. The throw comes before anything is
  // deleted.
  if (o.dayLimit != 0 && !report)
    throw db::Error(QStringLiteral("the report database is not open"),
                    db::ErrorKind::ConnectionLost);
  db::Database::Transaction st(db_);
  db_.exec("DELETE FROM CASH_ORDER WHERE CASH_ORDER = ?", {o.key});
  money::JournalEntry e;
  e.inf = QStringLiteral("Удален кассовый ордер %1 № %2 от %3 на %4: %5")
              .arg(o.vid, o.nomer, o.datOrder.toString(QStringLiteral("dd.MM.yyyy")),
                   o.summa ? base::kopecksText(*o.summa) : QString(), o.destination)
              .left(100);
  // The journal row goes in the station transaction, so it is committed only with the deletion.
  money::journal(db_, cashier, desk, e);
  std::optional<db::Database::Transaction> rt;
  if (o.dayLimit != 0) {
    rt.emplace(*report);
    report->exec("DELETE FROM DAY_LIMIT WHERE DAY_LIMIT = ?", {o.dayLimit});
  }
  // The order goes first: should the report's commit fail, its payout stays and the carrier's
  // day counts it, never the other way round.
  st.commit();
  if (rt) rt->commit();
}

std::vector<CarrierProxy> carrierProxies(db::Database& report, int carrier) {
  std::vector<CarrierProxy> out;
  // A carrier's proxies, by name; PROXY is selected but not kept.
  for (const db::Row& r : report.query(
           "SELECT PROXY, NAME, DAT_END FROM PROXY WHERE CARRIER = ? ORDER BY NAME", {carrier}))
    out.push_back({r.toString("NAME").trimmed(), r.toDate("DAT_END")});
  return out;
}

bool mayDeleteOrders(desk::TDmSt& dm) {
  try {
    // Either right is enough. A database error while checking is swallowed and falls through to
    // `requireRight`, which shows and logs its refusal.
    if (desk::hasRight(dm.DbStation, dm.CurCashier, desk::Right::Buh) ||
        desk::hasRight(dm.DbStation, dm.CurCashier, desk::Right::Adm))
      return true;
  } catch (const db::Error&) {
  }
  // One refusal, shown and logged as every other.
  return desk::requireRight(dm, desk::Right::Buh, QStringLiteral("удаление кассового ордера"));
}

// ---- payouts under the limit -----------------------------------------------------------

CarrierPayout::CarrierPayout(db::Database& report, const CashOrderSettings& s)
    : report_(report), s_(s), limits_(report, s.leaseMinutes, s.holder) {}

// Destroying a payout that was started but not finished frees the carrier.
CarrierPayout::~CarrierPayout() {
  release();
}

// `held_` is cleared before unlocking, so a second call does nothing; `unlock` never throws.
void CarrierPayout::release() {
  if (!held_) return;
  held_ = false;
  limits_.unlock(carrier_);
}

// Frees any earlier lock and resets the state. Without SUM_LIMIT nothing is locked. Payouts alone
// are checked first, then the fees when asked: limit 10000, payouts 7000 and fees 4000 leave 3000,
// then -1000, giving ExhaustedWithDues. Ready keeps the lock for `pay`.
CarrierPayout::Start CarrierPayout::start(int carrier, bool countDues, const QDate& day) {
  release();
  carrier_ = carrier;
  countDues_ = countDues;
  day_ = day;
  error_.clear();
  tookOver_ = false;
  if (!s_.sumLimit) return Start::NoLimit;
  try {
    const CarrierLimits::Lock l = limits_.lock(carrier);
    if (l == CarrierLimits::Lock::Locked) return Start::Locked;
    if (l == CarrierLimits::Lock::NoCarrier) return Start::NoCarrier;
    held_ = true;
    tookOver_ = l == CarrierLimits::Lock::TakenOver;
    CarrierDay d = limits_.day(carrier, day);
    d.limit = s_.sumLimit;
    dues_ = d.fees;
    // `d.limit` was set just above, so `remainingLimit` returns a value.
    remaining_ = *remainingLimit(d, false);
    if (remaining_ <= 0) {
      release();
      return Start::Exhausted;
    }
    if (countDues) {
      remaining_ -= d.fees;
      if (remaining_ <= 0) {
        release();
        return Start::ExhaustedWithDues;
      }
    }
    return Start::Ready;
  } catch (const db::Error& e) {
    release();
    error_ = e.text();
    return Start::Failed;
  }
}

CarrierPayout::Result CarrierPayout::pay(base::Kopecks amount, int payingStation, int cruiseWork,
                                         db::Database* station, const PayoutOrder* order) {
  Result r;
  // Without a lock from `start`, or after an earlier `pay` released it, nothing is written.
  if (!held_) {
    r.outcome = Outcome::LockLost;
    return r;
  }
  int dayLimit = 0;
  bool over = false;
  try {
    std::optional<db::Database::Transaction> st;
    db::Database::Transaction rt(report_);
    // Still ours (a lease that ran out may have been taken over), and held by this
    // transaction until it ends.
    if (report_.exec("UPDATE CARRIER_ALL SET LOCK = 'T' WHERE CARRIER = ? AND LOCK_BY = ?",
                     {carrier_, limits_.token()}) < 1) {
      held_ = false;
      r.outcome = Outcome::LockLost;
      return r;
    }
    // The day as it is now, not as it was when the cashier was asked.
    CarrierDay d = limits_.day(carrier_, day_);
    d.limit = s_.sumLimit;
    r.remaining = *remainingLimit(d, countDues_);
    // A non-positive amount also counts as over. With 3000 remaining, 3000 passes and 3001 does
    // not.
    over = amount > r.remaining || amount <= 0;
    // Without a station order, DAY_LIMIT_RECORD receives -1 as the cash order; with one, it
    // receives the new order's key.
    if (!over) r.cashOrder = -1;
    if (!over) {
      // The station transaction opens before the number is taken, so the numbering row stays held
      // until the order commits.
      if (station && order) {
        st.emplace(*station);
        r.nomer = takeOrderNumber(*station, kOrderOut);
        r.cashOrder =
            station
                ->scalar("EXECUTE PROCEDURE INS_CASH_ORDER(?, ?, ?, ?, ?, ?, ?, ?)",
                         {order->datOrder, amountParam(amount), order->corSch.trimmed().left(15),
                          order->kodDestination, order->destination.left(100),
                          order->cause.left(100), order->kodCause, r.nomer})
                .toInt();
      }
      dayLimit = report_
                     .scalar("EXECUTE PROCEDURE DAY_LIMIT_RECORD(?, ?, ?, ?, ?, ?)",
                             {payingStation, carrier_, amountParam(amount), r.cashOrder, day_,
                              cruiseWork != 0 ? QVariant(cruiseWork) : db::nullInt()})
                     .toInt();
      // Links the station's order to its payout row and to the carrier.
      if (st)
        station->exec("UPDATE CASH_ORDER SET DAY_LIMIT = ?, KOD_CARRIER = ? WHERE CASH_ORDER = ?",
                      {dayLimit, carrier_, r.cashOrder});
      // The lock goes with the payout's row.
      report_.exec(kReleaseLock, {carrier_, limits_.token()});
      // The report commits first, with the payout and the lock's release together; the lock is
      // gone afterwards, so `held_` is cleared.
      rt.commit();
      held_ = false;
      r.dayLimit = dayLimit;
      if (st) {
        // A station commit that fails after the report's commit is undone by deleting the payout
        // in a new transaction. If that also fails, the payout stays and only a warning is logged.
        try {
          st->commit();
        } catch (const db::Error& e) {
          // No order at the station: its payout must not count.
          try {
            db::Database::Transaction undo(report_);
            report_.exec("DELETE FROM DAY_LIMIT WHERE DAY_LIMIT = ?", {dayLimit});
            undo.commit();
          } catch (const db::Error& e2) {
            qWarning("carrier %d: payout %d without its order stays: %s", carrier_, dayLimit,
                     qPrintable(e2.text()));
          }
          r.outcome = Outcome::Failed;
          r.error = e.text();
          r.dayLimit = 0;
          r.cashOrder = 0;
          return r;
        }
      }
      r.outcome = Outcome::Paid;
    }
  } catch (const db::Error& e) {
    // An error before the report's commit rolls back both transactions when they leave scope;
    // `release` then asks to free the lock.
    release();
    r.outcome = Outcome::Failed;
    r.error = e.text();
    r.cashOrder = 0;
    return r;
  }
  if (over) {
    // Both transactions are rolled back by now: the lock can be released.
    release();
    r.outcome = Outcome::OverLimit;
  }
  return r;
}

namespace {

DayPayout payoutOf(const db::Row& r) {
  DayPayout p;
  p.dayLimit = r.toInt("DAY_LIMIT");
  p.station = r.toInt("STATION");
  p.cashOrder = r.toInt("CASH_ORDER");
  p.cruiseWork = r.toInt("CRUISE_WORK");
  p.summa = base::moneyKopecks(r.toDouble("SUMMA"));
  p.datOrder = r.toDate("DAT_ORDER");
  return p;
}

}  // namespace

std::vector<DayPayout> dayPayouts(db::Database& report, int carrier, const QDate& day) {
  std::vector<DayPayout> out;
  // Only rows with a SUMMA, ordered by station and key.
  for (const db::Row& r :
       report.query("SELECT * FROM DAY_LIMIT WHERE (CARRIER = ?) AND (DAT_ORDER = ?) AND "
                    "(SUMMA IS NOT NULL) ORDER BY STATION, DAY_LIMIT",
                    {carrier, day}))
    out.push_back(payoutOf(r));
  return out;
}

// Reads the day without taking the carrier's lock and without counting fees; nothing when
// SUM_LIMIT is not set.
std::optional<base::Kopecks> remainingOn(db::Database& report, const CashOrderSettings& s,
                                         int carrier, const QDate& day) {
  CarrierLimits limits(report, s.leaseMinutes, s.holder);
  CarrierDay d = limits.day(carrier, day);
  d.limit = s.sumLimit;
  return remainingLimit(d, false);
}

bool paidAt(db::Database& report, int carrier, int cruiseWork, int station) {
  // True when a payout row exists for this carrier's statement at this station.
  return report
      .first(
          "SELECT FIRST 1 DAY_LIMIT FROM DAY_LIMIT WHERE (CARRIER = ?) AND (CRUISE_WORK = ?) "
          "AND (STATION = ?)",
          {carrier, cruiseWork, station})
      .has_value();
}

std::vector<ClosedStatement> closedStatements(db::Database& station, const QDate& from,
                                              const QDate& to) {
  std::vector<ClosedStatement> out;
  // Closed statements of the period, by the "РО" status.
  for (const db::Row& r : station.query("SELECT * FROM INF_CRUISE_WORK(?, ?) WHERE (RSTATUS = ?) "
                                        "ORDER BY RCRUISE_WORK",
                                        {from, to, QStringLiteral("РО")})) {
    ClosedStatement c;
    c.cruiseWork = r.toInt("RCRUISE_WORK");
    c.dat = r.toDate("RDAT");
    c.nomer = r.toString("RNOMER").trimmed();
    c.route = r.toString("RNROUTE").trimmed();
    c.carrier = r.toString("RNCARRIER").trimmed();
    c.driver = r.toString("RFIO_DRIVER").trimmed();
    // The due is nine tenths of the fares and baggage together: 1200.00 and 34.50 give 1111.05.
    const base::Kopecks sales =
        base::moneyKopecks(r.toDouble("RPRICE")) + base::moneyKopecks(r.toDouble("RSUM_BAG"));
    // The kopeck rounding once, of the tenth the station keeps off the sales.
    c.due = base::moneyKopecks(base::kopecksText(sales).toDouble() * 0.9);
    out.push_back(c);
  }
  return out;
}

// ---- synchronising -------------------------------------------------------------------------

std::vector<CarrierTotal> reportOrderTotals(db::Database& report, const QDate& day,
                                            const QString& corSch) {
  // Totals of report copies per carrier for a day and account; a NULL KOD_CARRIER is read as 0.
  std::vector<CarrierTotal> out;
  for (const db::Row& r :
       report.query("SELECT KOD_CARRIER, SUM(SUMMA) AS SUMMA FROM CASH_ORDER_REP "
                    "WHERE (DAT_ORDER = ?) AND (COR_SCH = ?) GROUP BY KOD_CARRIER",
                    {day, corSch.trimmed()}))
    out.push_back({r.toInt("KOD_CARRIER"), base::moneyKopecks(r.toDouble("SUMMA"))});
  return out;
}

std::vector<CashOrder> reportOrdersOf(db::Database& report, const QDate& day, const QString& corSch,
                                      int carrier) {
  // A carrier's report copies for the day and account, smallest sum first.
  std::vector<CashOrder> out;
  for (const db::Row& r :
       report.query("SELECT * FROM CASH_ORDER_REP WHERE (DAT_ORDER = ?) AND (COR_SCH = ?) AND "
                    "(KOD_CARRIER = ?) ORDER BY SUMMA",
                    {day, corSch.trimmed(), carrier}))
    out.push_back(CashOrder::of(r));
  return out;
}

std::vector<DayPayout> payoutsOf(db::Database& report, const QDate& day, int carrier) {
  // Unlike `dayPayouts`, rows with a NULL SUMMA are included; smallest sum first.
  std::vector<DayPayout> out;
  for (const db::Row& r :
       report.query("SELECT * FROM DAY_LIMIT WHERE (DAT_ORDER = ?) AND (CARRIER = ?) "
                    "ORDER BY SUMMA",
                    {day, carrier}))
    out.push_back(payoutOf(r));
  return out;
}

int synchroniseOrder(db::Database& report, const CashOrder& o) {
  // Writes a payout row for a report copy, taking the station from `stationRep` and the cash order
  // from the station's key. It links the copy to the new row in the same transaction and returns
  // that row's key.
  db::Database::Transaction t(report);
  const int key =
      report
          .scalar("EXECUTE PROCEDURE DAY_LIMIT_RECORD(?, ?, ?, ?, ?, ?)",
                  {o.stationRep, o.kodCarrier, o.summa ? amountParam(*o.summa) : db::nullDouble(),
                   o.key, dateOrNull(o.datOrder),
                   o.kodCause > 0 ? QVariant(o.kodCause) : db::nullInt()})
          .toInt();
  report.exec("UPDATE CASH_ORDER_REP SET DAY_LIMIT = ? WHERE CASH_ORDER_REP = ?", {key, o.keyRep});
  t.commit();
  return key;
}

void removePayout(db::Database& report, int dayLimit) {
  // Copies are unlinked before the payout row is deleted, in one transaction, so no copy is left
  // pointing at a deleted row.
  db::Database::Transaction t(report);
  report.exec("UPDATE CASH_ORDER_REP SET DAY_LIMIT = NULL WHERE DAY_LIMIT = ?", {dayLimit});
  report.exec("DELETE FROM DAY_LIMIT WHERE DAY_LIMIT = ?", {dayLimit});
  t.commit();
}

// ---- deleting old orders ----------------------------------------------------------------

bool OrderPurge::empty() const {
  // Any date, carrier or kind narrows the filter. Otherwise, for report copies only a station code
  // does; for station orders only a choice other than All does.
  if (before.isValid() || carrier != 0 || !vid.isEmpty()) return false;
  if (reportCopies) return stationRep == 0;
  return stations == Stations::All;
}

namespace {

// Conditions are joined with AND, and each parameter is appended in the same order as its
// placeholder. Remote selects orders of other stations (STATION <> station).
QString purgeWhere(const OrderPurge& q, db::Params& p) {
  QStringList parts;
  if (q.before.isValid()) {
    parts << QStringLiteral("(DAT_ORDER < ?)");
    p << q.before;
  }
  if (q.carrier != 0) {
    parts << QStringLiteral("(KOD_CARRIER = ?)");
    p << q.carrier;
  }
  if (!q.vid.isEmpty()) {
    parts << QStringLiteral("(VID = ?)");
    p << q.vid;
  }
  if (q.reportCopies) {
    if (q.stationRep != 0) {
      parts << QStringLiteral("(STATION_REP = ?)");
      p << q.stationRep;
    }
  } else if (q.stations != OrderPurge::Stations::All) {
    parts << (q.stations == OrderPurge::Stations::Remote ? QStringLiteral("(STATION <> ?)")
                                                         : QStringLiteral("(STATION = ?)"));
    p << q.station;
  }
  return parts.join(QStringLiteral(" AND "));
}

}  // namespace

std::vector<CashOrder> purgeList(db::Database& db, const OrderPurge& q) {
  // An empty filter lists nothing instead of every order.
  if (q.empty()) return {};
  db::Params p;
  const QString where = purgeWhere(q, p);
  std::vector<CashOrder> out;
  for (const db::Row& r : db.query(
           QStringLiteral("SELECT * FROM ") +
               (q.reportCopies ? QStringLiteral("CASH_ORDER_REP") : QStringLiteral("CASH_ORDER")) +
               QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY DAT_ORDER DESC"),
           p))
    out.push_back(CashOrder::of(r));
  return out;
}

int purge(db::Database& db, const OrderPurge& q) {
  // An empty filter deletes nothing and returns 0. The conditions are built as in `purgeList`; the
  // count of deleted rows is returned after commit.
  if (q.empty()) return 0;
  db::Params p;
  const QString where = purgeWhere(q, p);
  db::Database::Transaction t(db);
  const int n = db.exec(
      QStringLiteral("DELETE FROM ") +
          (q.reportCopies ? QStringLiteral("CASH_ORDER_REP") : QStringLiteral("CASH_ORDER")) +
          QStringLiteral(" WHERE ") + where,
      p);
  t.commit();
  return n;
}

}  // namespace payments
