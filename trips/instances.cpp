/*
 * Manages trips (CRUISE) and their dated instances (CRUISE_WORK): finding and creating instances
 * with pre-booked seats, rolling the schedule over a span of days, reading times, titles, seasons
 * and sales, and deleting one or many. Creation and deletion run inside a transaction or unit of
 * work, so their statements commit together. The find-or-create path copes with another desk
 * making the same instance first. Deletions lock the instance and refuse it when it holds
 * registered money. Bulk deletions set the CRUISE_WORK_DEL_OFF session variable for their run and
 * clear it afterwards, reporting through base::messages() and an optional progress callback.
 */
#include "trips/instances.h"

#include <QDebug>
#include <algorithm>

#include "base/messages.h"
#include "trips/seats.h"
#include "trips/unit_of_work.h"

namespace trips {

namespace {
// A deletion refused with the instance locked: its text is the refusal to show, not a failure.
class DeletionRefused : public db::Error {
 public:
  using db::Error::Error;
};
}  // namespace

// kind indexes the labels from 0; a negative or too large kind gives an empty string.
QString PeriodKindLabel(int kind) {
  static const char* const labels[] = {
      "Ежедневно",
      "Через день",
      "По указанным дням",
      "Кроме указанных дней",
      "Через 4 дня",
      "Дополнительный",
      "По нечетным(кроме 31)",
      "По четным",
      "Через 4 дня по нечетным(кроме 31)",
      "Через 4 дня по четным",
      "По указанным датам",
      "Каждый 3 день",
      "2 дня через 1",
      "По нечетным(кроме 1)",
      "По нечетным",
  };
  if (kind < 0 || kind >= static_cast<int>(std::size(labels))) return {};
  return QString::fromUtf8(labels[kind]);
}

// The defaults stay when SETTING has no row, and DAY_ROLL replaces its default only when it is not
// null.
TripSettings TripSettings::read(db::Database& db) {
  TripSettings s;
  auto row = db.first("SELECT STATION, CHECK_INF, VAL_KOD, DAY_ROLL FROM SETTING ORDER BY SETTING");
  if (!row) return s;
  s.station = row->toInt("STATION");
  s.checkInf = row->flag("CHECK_INF");
  s.valKod = row->toInt("VAL_KOD");
  if (!row->isNull("DAY_ROLL")) s.dayRoll = row->toInt("DAY_ROLL");
  return s;
}

// Returns the RRET output of RET_INF_VIEW for the trip and date, or 0 when the procedure gives no
// row. RollCruise_Work uses only its low byte.
int CruiseRunsOn(db::Database& db, int trip, const QDate& date) {
  auto row = db.first("EXECUTE PROCEDURE RET_INF_VIEW(?, ?)", {trip, date});
  return row ? row->toInt("RRET") : 0;
}

// Callers treat 0 as "no instance on that date".
int FindCruise_Work(db::Database& db, int trip, const QDate& date) {
  return db
      .scalar("SELECT CRUISE_WORK FROM CRUISE_WORK WHERE (CRUISE = ?) AND (DAT = ?)", {trip, date})
      .toInt();
}

namespace {

// The station of the trip's last stop, null when no stop has CHILDREN = 0.
QVariant lastStop(db::Database& db, int trip) {
  auto row = db.first("SELECT STATION FROM STAY WHERE (CRUISE = ?) AND (CHILDREN = 0)", {trip});
  return row ? row->value("STATION") : QVariant();
}

// Returns the new or existing instance key. It returns 0 when the trip is missing, when it is not
// reversed and ends at this station, or when the procedure gives no key. It reads a
// USER_TRANSACTION context variable, so it must run in the same transaction as INS_CRUISE_WORK.
int createInstance(db::Database& db, int trip, const QDate& date, const TripSettings& s) {
  auto cruise = db.first(
      "SELECT MARK_BUS, CARRIER, TRANSIT, IN_BRON, OUT_BRON, KOD_BRON, REVERSE FROM CRUISE "
      "WHERE CRUISE = ?",
      {trip});
  if (!cruise) return 0;
  const QString reverse = cruise->toString("REVERSE").trimmed();
  // A trip whose REVERSE is null or "F" gets no instance here when its last stop is this station.
  // A trip with no such stop goes on.
  if (cruise->isNull("REVERSE") || reverse == "F") {
    const QVariant last = lastStop(db, trip);
    if (!last.isNull() && last.toInt() == s.station) return 0;
  }
  const int inBron = cruise->toInt("IN_BRON");
  const int outBron = cruise->toInt("OUT_BRON");
  const int kodBron = cruise->toInt("KOD_BRON");
  const QVariant markBus = cruise->value("MARK_BUS");
  int seats = 0;
  // A transit trip starts with 0 seats; any other trip takes the SEAT count of its bus model.
  if (!cruise->flag("TRANSIT"))
    seats = db.scalar("SELECT SEAT FROM MARK_BUS WHERE MARK_BUS = ?", {markBus}).toInt();

  // A null MARK_BUS or CARRIER is passed as db::nullInt(), a typed null, rather than as the row's
  // value.
  auto made = db.first("EXECUTE PROCEDURE INS_CRUISE_WORK(?, ?, ?, ?, ?)",
                       {trip, date, markBus.isNull() ? db::nullInt() : markBus, seats,
                        cruise->isNull("CARRIER") ? db::nullInt() : cruise->value("CARRIER")});
  const int cw = made ? made->toInt("RCRUISE_WORK") : 0;
  if (cw <= 0) return 0;
  // The procedure hands back the instance another desk made first; that one already has its
  // reservations and counts.
  const int createdHere =
      db.scalar("SELECT RDB$GET_CONTEXT('USER_TRANSACTION', 'CRUISE_WORK_NEW') FROM RDB$DATABASE")
          .toInt();
  // Only an instance made in this transaction gets the pre-bookings and the recount below.
  if (createdHere != cw) return cw;

  // The trip's own reservation runs only when IN_BRON, OUT_BRON and KOD_BRON are all positive; it
  // uses kind 5 and no name.
  if (inBron > 0 && outBron > 0 && kodBron > 0)
    PrebookSeats(db, trip, cw, inBron, outBron, kodBron, 5, QString());
  for (const db::Row& r :
       db.query("SELECT IN_BRON, OUT_BRON, PREV_TICKET_FIO, KOD_BRON, REVERSE FROM CRUISE_DOP "
                "WHERE (CRUISE = ?) AND (KOD = 2) ORDER BY CRUISE_DOP",
                {trip})) {
    // Each CRUISE_DOP row of KOD 2 adds a reservation in CRUISE_DOP order. It uses kind 7 when
    // REVERSE is "T" and 5 otherwise, with PREV_TICKET_FIO as the name.
    const int kind = r.toString("REVERSE").trimmed() == "T" ? 7 : 5;
    PrebookSeats(db, trip, cw, r.toInt("IN_BRON"), r.toInt("OUT_BRON"), r.toInt("KOD_BRON"), kind,
                 r.toString("PREV_TICKET_FIO"));
  }
  // Runs after every reservation, so the recounted figures include them.
  RecountSeats(db, cw, true);
  return cw;
}

}  // namespace

// Joins a transaction that is already open on db. Otherwise it opens one and commits it only after
// createInstance returns, so an exception skips the commit.
int CreateCruise_Work(db::Database& db, int trip, const QDate& date, const TripSettings& s) {
  if (db.inTransaction()) return createInstance(db, trip, date, s);
  db::Database::Transaction t(db);
  const int cw = createInstance(db, trip, date, s);
  t.commit();
  return cw;
}

// An existing instance is returned at once, with no unit of work. On a database error the lookup
// is repeated: if another desk's instance now exists it is returned instead of the error,
// otherwise the error is rethrown. For example, when two desks create the same trip and date, the
// one that fails finds the other's row.
int FindOrCreateCruise_Work(db::Database& db, int trip, const QDate& date, const TripSettings& s) {
  if (const int cw = FindCruise_Work(db, trip, date)) return cw;
  int cw = 0;
  try {
    UnitOfWork work(db);
    cw = createInstance(db, trip, date, s);
    work.commit();
  } catch (const db::Error&) {
    // Another desk may have made the instance in the meantime; its row answers for both.
    if (const int other = FindCruise_Work(db, trip, date)) return other;
    throw;
  }
  // createInstance returns 0 when, for example, the trip ends at this station. The lookup then
  // returns whatever instance exists, possibly none.
  if (cw == 0) cw = FindCruise_Work(db, trip, date);
  return cw;
}

// Handles each of days dates starting at first. A day runs when the trip has a VID_PERIOD, its
// CUR_DAT is not after the date, and the low byte of RET_INF_VIEW is 1. An existing instance that
// does not run and has no tickets is deleted; a missing instance is made when the day runs. Every
// day shares one atomically call, and days ≤ 0 do nothing.
void RollCruise_Work(db::Database& db, int trip, int days, const QDate& first,
                     const TripSettings& s) {
  if (days <= 0) return;
  atomically(db, [&] {
    for (int i = 0; i < days; ++i) {
      const QDate date = first.addDays(i);
      auto cruise = db.first(
          "SELECT PERIOD, VID_PERIOD, INDAT, OUTDAT, CUR_DAT FROM CRUISE WHERE CRUISE = ?", {trip});
      int runs = 0;
      if (cruise && !cruise->isNull("VID_PERIOD") &&
          !(!cruise->isNull("CUR_DAT") && cruise->toDate("CUR_DAT") > date))
        runs = CruiseRunsOn(db, trip, date) & 0xFF;
      const int cw = FindCruise_Work(db, trip, date);
      if (cw) {
        // An instance with tickets is kept even when its day no longer runs. An unused one is
        // removed by one statement, not through DelCruise_Work.
        if (runs == 0 && CountInstanceTickets(db, cw) == 0)
          db.exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw});
      } else if (runs == 1) {
        createInstance(db, trip, date, s);
      }
    }
  });
}

// Returns false when the instance does not exist.
bool IsCruise_WorkClosed(db::Database& db, int cruiseWork) {
  auto row = db.first("SELECT CLOSED FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cruiseWork});
  return row && row->flag("CLOSED");
}

// Departure is the OUT_TIME at the stop at this station, and the last such stop wins if there are
// several. Arrival is the IN_TIME of the last stop in ORD order. Missing or null times count as
// 00:00, and a trip with no stops leaves both fields at their defaults.
CruiseTimesResult CruiseTimes(db::Database& db, int trip, const TripSettings& s) {
  CruiseTimesResult r;
  const db::Rows stops =
      db.query("SELECT STAY, STATION FROM STAY WHERE CRUISE = ? ORDER BY ORD", {trip});
  QTime lastIn(0, 0);
  for (const db::Row& stop : stops) {
    auto t =
        db.first("SELECT IN_TIME, OUT_TIME FROM STAY_TIME WHERE STAY = ?", {stop.toInt("STAY")});
    const QTime in = t && !t->isNull("IN_TIME") ? t->toTime("IN_TIME") : QTime(0, 0);
    const QTime out = t && !t->isNull("OUT_TIME") ? t->toTime("OUT_TIME") : QTime(0, 0);
    if (stop.toInt("STATION") == s.station) r.departure = out;
    lastIn = in;
  }
  if (!stops.empty()) r.arrival = lastIn;
  return r;
}

// The stop with PARENT = 0 is taken as the first stop. The result is 00:00 when that stop or its
// OUT_TIME is missing.
QTime CruiseFirstDeparture(db::Database& db, int trip) {
  auto stay = db.first("SELECT STAY FROM STAY WHERE (PARENT = 0) AND (CRUISE = ?)", {trip});
  if (!stay) return QTime(0, 0);
  auto t = db.first("SELECT OUT_TIME FROM STAY_TIME WHERE (STAY = ?) AND (CRUISE = ?)",
                    {stay->toInt("STAY"), trip});
  return t && !t->isNull("OUT_TIME") ? t->toTime("OUT_TIME") : QTime(0, 0);
}

// The title is NOMER/NAME, both trimmed. When nomerMnst is not null it receives ROUTE.NOMER_MNST,
// and it is left untouched when the trip is missing.
QString CruiseTitle(db::Database& db, int trip, int* nomerMnst) {
  auto row = db.first(
      "SELECT ROUTE.NAME, CRUISE.NOMER, ROUTE.NOMER_MNST FROM CRUISE, ROUTE "
      "WHERE (CRUISE.ROUTE = ROUTE.ROUTE) AND (CRUISE.CRUISE = ?)",
      {trip});
  if (!row) return {};
  if (nomerMnst) *nomerMnst = row->toInt("NOMER_MNST");
  return row->toString("NOMER").trimmed() + "/" + row->toString("NAME").trimmed();
}

bool IsCruiseStop(db::Database& db, int trip, int station) {
  return db.first("SELECT STAY FROM STAY WHERE (CRUISE = ?) AND (STATION = ?)", {trip, station})
      .has_value();
}

// Counts every qualifying ticket, including those with a null PRICE, which add nothing to the sum.
// Unlike CarrierShare, exchanged tickets are not excluded and baggage is not added.
DaySales CruiseDaySales(db::Database& db, int trip, const QDate& date, const TripSettings& s) {
  DaySales d;
  const int cw = FindCruise_Work(db, trip, date);
  if (!cw) return d;
  QString sql =
      "SELECT CUR_DAT, PRICE FROM TICKET WHERE (CRUISE_WORK = ?)"
      " AND ((RET_TICKET = 0) OR (RET_TICKET IS NULL) OR (RET_TICKET_STATUS = 1))"
      " AND (SEAT IS NOT NULL)";
  if (s.checkInf) sql += " AND (CHECK_INF > 0)";
  const QDate hryvniaDay(2015, 9, 1);
  for (const db::Row& t : db.query(sql, {cw})) {
    ++d.count;
    if (t.isNull("PRICE")) continue;
    double price = t.toDouble("PRICE");
    if (s.valKod == 2 && !t.isNull("CUR_DAT") && t.toDate("CUR_DAT") < hryvniaDay) price *= 2;
    d.sum += price;
  }
  return d;
}

// Returns an empty string unless ANNUALLY is set. Missing bounds default to 01.01 through the end
// of OUT_M, and February is taken as 29 days. The result is DD.MM-DD.MM, e.g. 01.03-31.10.
QString CruiseSeason(db::Database& db, int trip) {
  auto row =
      db.first("SELECT ANNUALLY, IN_M, IN_D, OUT_M, OUT_D FROM CRUISE WHERE CRUISE = ?", {trip});
  if (!row || !row->flag("ANNUALLY")) return {};
  static const int monthLength[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int inM = row->isNull("IN_M") ? 1 : row->toInt("IN_M");
  const int inD = row->isNull("IN_D") ? 1 : row->toInt("IN_D");
  const int outM = row->isNull("OUT_M") ? 12 : row->toInt("OUT_M");
  int outD = 0;
  if (!row->isNull("OUT_D"))
    outD = row->toInt("OUT_D");
  else
    outD = outM >= 1 && outM <= 12 ? monthLength[outM - 1] : 31;
  auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  return two(inD) + "." + two(inM) + "-" + two(outD) + "." + two(outM);
}

// Returns -1 when DT_IN_SEASON gives no row, otherwise its RRET.
int DateInSeason(db::Database& db, int trip, const QDate& date) {
  auto row = db.first("EXECUTE PROCEDURE DT_IN_SEASON(?, ?)", {trip, date});
  return row ? row->toInt("RRET") : -1;
}

// active true binds a null string to the session variable, and false binds "1". The variable
// holding "1" is what bulkDelete treats as the instance deletion trigger being off on this
// connection.
void setCruiseWorkDelActive(db::Database& db, bool active) {
  db.scalar("SELECT RDB$SET_CONTEXT('USER_SESSION', 'CRUISE_WORK_DEL_OFF', ?) FROM RDB$DATABASE",
            {active ? db::nullString() : QVariant(QStringLiteral("1"))});
}

// One COUNT over RDB$DATABASE with four EXISTS tests, each bound to the same instance. They look
// for a ticket with CHECK_INF > 0 or a RECONCILE value, a REPORT_ER row with CHECK_INF > 0, any
// RET_TICKET row, or a TICKET_DOP row with CHECK_INF > 0. The count is 0 or 1.
bool HoldsRegisteredMoney(db::Database& db, int cruiseWork) {
  return db.scalar(
               "SELECT COUNT(*) FROM RDB$DATABASE WHERE "
               "EXISTS (SELECT 1 FROM TICKET T WHERE T.CRUISE_WORK = ? AND "
               "(COALESCE(T.CHECK_INF, 0) > 0 OR T.RECONCILE IS NOT NULL)) OR "
               "EXISTS (SELECT 1 FROM TICKET T JOIN REPORT_ER E ON E.TICKET = T.TICKET "
               "WHERE T.CRUISE_WORK = ? AND E.CHECK_INF > 0) OR "
               "EXISTS (SELECT 1 FROM TICKET T JOIN RET_TICKET R ON R.TICKET = T.TICKET "
               "WHERE T.CRUISE_WORK = ?) OR "
               "EXISTS (SELECT 1 FROM TICKET T JOIN TICKET_DOP D ON D.TICKET = T.TICKET "
               "WHERE T.CRUISE_WORK = ? AND COALESCE(D.CHECK_INF, 0) > 0)",
               {cruiseWork, cruiseWork, cruiseWork, cruiseWork})
             .toInt() > 0;
}

QString registeredMoneyRefusal(int cruiseWork) {
  return QStringLiteral(
             " Ведомость %1 содержит зарегистрированные продажи или возвраты. "
             "Удаление невозможно ")
      .arg(cruiseWork);
}

// WITH LOCK holds the row lock until the transaction ends, so it is called inside one. It returns
// false when the instance is missing.
bool LockCruise_Work(db::Database& db, int cruiseWork) {
  return db.first("SELECT CRUISE_WORK FROM CRUISE_WORK WHERE CRUISE_WORK = ? WITH LOCK",
                  {cruiseWork})
      .has_value();
}

// Both refusals are thrown as DeletionRefused, and the caller's refusal is asked only after the
// registered-money check.
void DelCruise_Work(db::Database& db, int cruiseWork, const DeleteRefusal& refusal) {
  atomically(db, [&] {
    // Whatever the caller looked at before, a sale may have landed since: the checks are made
    // again with the row locked, so none lands between them and the deletion.
    LockCruise_Work(db, cruiseWork);
    // A printed receipt's record is never deleted, whoever asks.
    if (HoldsRegisteredMoney(db, cruiseWork))
      throw DeletionRefused(registeredMoneyRefusal(cruiseWork));
    if (refusal)
      if (const QString why = refusal(cruiseWork); !why.isEmpty()) throw DeletionRefused(why);
    // Rows are removed in this order: RET_TICKET rows of each extra, the extras, the ticket's own
    // returns, then the instance's tables with CRUISE_WORK last.
    for (const db::Row& t :
         db.query("SELECT TICKET FROM TICKET WHERE CRUISE_WORK = ?", {cruiseWork})) {
      const int ticket = t.toInt("TICKET");
      for (const db::Row& extra :
           db.query("SELECT TICKET_DOP FROM TICKET_DOP WHERE TICKET = ?", {ticket}))
        db.exec("DELETE FROM RET_TICKET WHERE TICKET_DOP = ?", {extra.toInt("TICKET_DOP")});
      db.exec("DELETE FROM TICKET_DOP WHERE TICKET = ?", {ticket});
      db.exec("DELETE FROM RET_TICKET WHERE TICKET = ?", {ticket});
    }
    for (const char* table : {"TICKET", "CRUISE_WORK_BG", "CRUISE_WORK_BOOK", "CRUISE_WORK_DRIVER",
                              "CRUISE_WORK_STAY", "CRUISE_WORK_TARIF", "CRUISE_WORK"})
      db.exec(QStringLiteral("DELETE FROM %1 WHERE CRUISE_WORK = ?").arg(table), {cruiseWork});
  });
}

// Trip-level tables are cleared first, then each instance goes through DelCruise_Work with no
// refusal callback, and the CRUISE row goes last. A refused instance throws out of the whole trip
// deletion.
void DelCruise(db::Database& db, int trip) {
  atomically(db, [&] {
    for (const char* table : {"CRUISE_DOP", "CRUISE_DRIVER", "CRUISE_PROC", "CRUISE_SEAT",
                              "CRUISE_TARIF", "CRUISE_TARIF_LEN", "STAY_TIME", "STAY"})
      db.exec(QStringLiteral("DELETE FROM %1 WHERE CRUISE = ?").arg(table), {trip});
    for (const db::Row& cw :
         db.query("SELECT CRUISE_WORK FROM CRUISE_WORK WHERE CRUISE = ?", {trip}))
      DelCruise_Work(db, cw.toInt("CRUISE_WORK"));
    db.exec("DELETE FROM CRUISE WHERE CRUISE = ?", {trip});
  });
}

namespace {

// Runs a bulk deletion with the trigger off, progress in the caption, one commit, the
// messages of the two lists, and the trigger and caption put back whatever happens. The
// instances it would take are looked at first: one holding registered money refuses the lot.
template <typename Each>
int bulkDelete(db::Database& db, const QString& select, const db::Params& params,
               const QString& instancesOf, const DeleteProgress& progress,
               bool triggerBeforeMessage, const QString& failure, Each each) {
  // This pre-check reads the lot's instances before the unit of work starts. Any instance holding
  // registered money stops everything before a row is deleted, clears the caption and returns -1.
  try {
    for (const db::Row& row : db.query(instancesOf, params)) {
      const int cw = row.toInt("CRUISE_WORK");
      if (HoldsRegisteredMoney(db, cw)) {
        base::messages().showMessage(registeredMoneyRefusal(cw));
        if (progress) progress(QString());
        return -1;
      }
    }
  } catch (const db::Error& e) {
    qWarning().noquote() << "Instances to delete could not be read:" << e.text();
    base::messages().showMessage(failure);
    if (progress) progress(QString());
    return -1;
  }
  int n = 0;
  bool failed = false;
  QString refused;
  try {
    setCruiseWorkDelActive(db, false);
    UnitOfWork work(db);
    for (const db::Row& row : db.query(select, params)) {
      ++n;
      // each is called twice per row: first for the caption only, then to delete the row.
      if (progress) progress(each(row, n, true));
      each(row, n, false);
    }
    work.commit();
  } catch (const DeletionRefused& e) {
    failed = true;
    refused = e.text();
  } catch (const db::Error&) {
    failed = true;
  }
  auto triggerOn = [&] {
    try {
      setCruiseWorkDelActive(db, true);
    } catch (const db::Error& e) {
      // The switch is this connection's own session variable: it ends with the connection,
      // so a failure here leaves no other desk without the trigger.
      qWarning().noquote() << "Instance deletion trigger left off on this connection:" << e.text();
    }
  };
  // The trigger is switched back on in every outcome. triggerBeforeMessage only decides whether
  // that happens before or after the success message.
  if (failed) {
    base::messages().showMessage(refused.isEmpty() ? failure : refused);
    triggerOn();
  } else if (triggerBeforeMessage) {
    triggerOn();
    base::messages().showMessage(QStringLiteral("Информация удалена "));
  } else {
    base::messages().showMessage(QStringLiteral("Информация удалена "));
    triggerOn();
  }
  if (progress) progress(QString());
  return failed ? -1 : n;
}

// "(? = 0 OR CRUISE = ?) AND (? IS NULL OR DAT >= ?) AND (? IS NULL OR DAT <= ?)" and its
// values: the range's conditions, every value bound.
QString rangeCondition(const InstanceRange& r, db::Params& params) {
  // An invalid date binds a typed null, which drops that date condition, and trip 0 matches every
  // trip. The CASTs give the server a type for each placeholder that is tested on its own.
  const QVariant from = r.from.isValid() ? QVariant(r.from) : db::nullDate();
  const QVariant to = r.to.isValid() ? QVariant(r.to) : db::nullDate();
  params = {r.trip, r.trip, from, from, to, to};
  return QStringLiteral(
      "WHERE (CAST(? AS INTEGER) = 0 OR CRUISE = ?) AND (CAST(? AS DATE) IS NULL OR DAT >= ?) "
      "AND (CAST(? AS DATE) IS NULL OR DAT <= ?)");
}

// "CRUISE IN (?, ?, ...)" for the keys (never empty: no key matches no row).
QString keysCondition(const char* column, const std::vector<int>& keys, db::Params& params) {
  // Adds one placeholder per key. An empty list gives WHERE 1 = 0, which matches nothing, instead
  // of an empty IN ().
  params.clear();
  QStringList marks;
  for (int k : keys) {
    marks << QStringLiteral("?");
    params.push_back(k);
  }
  if (marks.isEmpty()) return QStringLiteral("WHERE 1 = 0");
  return QStringLiteral("WHERE %1 IN (%2)").arg(QLatin1String(column), marks.join(','));
}

}  // namespace

// The same range selects both the instances to check and the ones to delete. Each instance goes
// through DelCruise_Work with the caller's refusal.
int DelCruise_Works(db::Database& db, const InstanceRange& range, const DeleteProgress& progress,
                    const DeleteRefusal& refusal) {
  db::Params params;
  const QString where = rangeCondition(range, params);
  return bulkDelete(
      db, "SELECT CRUISE_WORK FROM CRUISE_WORK " + where, params,
      "SELECT CRUISE_WORK FROM CRUISE_WORK " + where, progress, false,
      QStringLiteral(" Ошибка при удалении ведомости "),
      [&](const db::Row& row, int n, bool captionOnly) -> QString {
        const int cw = row.toInt("CRUISE_WORK");
        if (captionOnly)
          return QStringLiteral("Удаление Ведомость %1 Удалено %2 / %2").arg(cw).arg(n);
        DelCruise_Work(db, cw, refusal);
        return {};
      });
}

// The instances checked are those whose CRUISE is in the list. The trips are then deleted one by
// one through DelCruise, and the trigger is switched back on before the success message.
int DelCruises(db::Database& db, const std::vector<int>& trips, const DeleteProgress& progress) {
  db::Params params;
  const QString where = keysCondition("CRUISE", trips, params);
  return bulkDelete(
      db, "SELECT CRUISE, NOMER, CUR_DAT FROM CRUISE " + where, params,
      "SELECT CRUISE_WORK FROM CRUISE_WORK " + where, progress, true,
      QStringLiteral("Ошибка при удалении рейсов "),
      [&](const db::Row& row, int n, bool captionOnly) -> QString {
        if (captionOnly)
          return QStringLiteral("Удаление Рейс %1 Удалено %2").arg(row.toString("NOMER")).arg(n);
        DelCruise(db, row.toInt("CRUISE"));
        return {};
      });
}

}  // namespace trips
