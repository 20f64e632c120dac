/*
 * Reads and edits fee rates and dated rate rows in any table named by a RateTable descriptor.
 * Rates::read and readRows turn query rows into Rates and RateRow values, keeping NULL columns as
 * nullopt or as a separate flag. setRate and toggleFix each write one column by key. Closing and
 * reopening go through the shared close and reopen helpers, which check a row's state in a fixed
 * order and return a RowChange instead of throwing. The route, carrier and generic entry points
 * differ only in the table and in the group condition they pass, and rowChangeMessage turns each
 * refusal into the cashier's text.
 */
#include "reference/routes_rates.h"

namespace reference {

namespace {

// A NULL column becomes nullopt rather than 0, so "not set here" stays distinct from a rate of
// zero.
std::optional<double> optionalDouble(const db::Row& r, const QString& column) {
  if (r.isNull(column)) return std::nullopt;
  return r.toDouble(column);
}

// The owner and key column names are parameters, so one reader serves both ROUTE_PROC and
// CARRIER_TYPE_CRUISE; `sql` must take the owner as its only placeholder.
std::vector<RateRow> readRows(db::Database& db, const QString& sql, int owner,
                              const QString& ownerColumn, const QString& keyColumn) {
  std::vector<RateRow> out;
  for (const db::Row& r : db.query(sql, {owner})) {
    RateRow row;
    row.key = r.toInt(keyColumn);
    row.owner = r.toInt(ownerColumn);
    // The NULL state is recorded apart from the text because a NULL VID and a blank one both end
    // up as an empty vid after trimming.
    row.vidNull = r.isNull(QStringLiteral("VID"));
    row.vid = r.toString(QStringLiteral("VID")).trimmed();
    row.rates = Rates::read(r);
    row.begin = r.toDate(QStringLiteral("DAT_BEGIN"));
    row.end = r.toDate(QStringLiteral("DAT_END"));
    out.push_back(row);
  }
  return out;
}

// The checks run in order: a missing row gives Gone, then an already set DAT_END gives
// AlreadyClosed, and only then is the date checked.
RowChange close(db::Database& db, const RateTable& t, int row, const QDate& day) {
  const auto r = db.first(
      QStringLiteral("SELECT DAT_BEGIN, DAT_END FROM %1 WHERE %2 = ?").arg(t.table, t.key), {row});
  if (!r) return RowChange::Gone;
  if (!r->isNull(QStringLiteral("DAT_END"))) return RowChange::AlreadyClosed;
  const QDate begin = r->toDate(QStringLiteral("DAT_BEGIN"));
  // The closing day must fall strictly after the first day. A row that began on the 1st can be
  // closed on the 2nd but not on the 1st. An invalid day is always refused, and a row with no
  // first day accepts any valid day.
  if (!day.isValid() || (begin.isValid() && day <= begin)) return RowChange::WrongDate;
  db.exec(QStringLiteral("UPDATE %1 SET DAT_END = ? WHERE %2 = ?").arg(t.table, t.key), {day, row});
  return RowChange::Done;
}

// The group of a row as a condition with its parameters: the owner, and for a carrier the trip
// kind (NULL with NULL).
struct Group {
  // An SQL fragment whose ? placeholders match `params` one for one; reopen places it after WHERE
  // in two queries.
  QString where;
  db::Params params;
};

RowChange reopen(db::Database& db, const RateTable& t, int row, const Group& g) {
  // The state checks and the update share one transaction. Every early return leaves it
  // uncommitted, so only the Done path commits.
  db::Database::Transaction tr(db);
  const auto r =
      db.first(QStringLiteral("SELECT DAT_END FROM %1 WHERE %2 = ?").arg(t.table, t.key), {row});
  if (!r) return RowChange::Gone;
  if (r->isNull(QStringLiteral("DAT_END"))) return RowChange::NotClosed;
  db::Params p = g.params;
  // Any open row in the same group blocks the reopen, because at most one row of a group may be
  // open.
  if (db.first(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND (DAT_END IS NULL)")
                   .arg(t.key, t.table, g.where),
               p))
    return RowChange::ActiveExists;
  // MAX over the group's closed rows. If the group's rows ended on the 10th and the 20th, only the
  // row that ended on the 20th may be reopened.
  const QDate latest =
      db.scalar(QStringLiteral("SELECT MAX(DAT_END) FROM %1 WHERE %2").arg(t.table, g.where), p)
          .toDate();
  if (r->toDate(QStringLiteral("DAT_END")) != latest) return RowChange::NotLatest;
  db.exec(QStringLiteral("UPDATE %1 SET DAT_END = NULL WHERE %2 = ?").arg(t.table, t.key), {row});
  tr.commit();
  return RowChange::Done;
}

}  // namespace

// Maps each Rate to its column name; a value outside the enum falls through to an empty name.
QString rateColumn(Rate rate) {
  switch (rate) {
    case Rate::StTake:
      return QStringLiteral("ST_TAKE");
    case Rate::Komission:
      return QStringLiteral("KOMISSION");
    case Rate::Baggage:
      return QStringLiteral("BAGGAGE");
    case Rate::RetPrice:
      return QStringLiteral("RET_PRICE");
  }
  return {};
}

QString fixColumn(Rate rate) {
  // RET_PRICE has no unit flag, so it gets an empty name; toggleFix checks for that empty name and
  // does nothing. For example, Komission gives "KOMISSION_FIX".
  return rate == Rate::RetPrice ? QString() : rateColumn(rate) + QStringLiteral("_FIX");
}

QString unitText(bool fix) {
  return fix ? QStringLiteral("руб") : QStringLiteral(" % ");
}

QString rateText(const std::optional<double>& value) {
  // Always two decimals, so 12.5 shows as "12.50"; an unset rate shows as empty text.
  return value ? QString::number(*value, 'f', 2) : QString();
}

std::optional<double> Rates::value(Rate rate) const {
  switch (rate) {
    case Rate::StTake:
      return stTake;
    case Rate::Komission:
      return komission;
    case Rate::Baggage:
      return baggage;
    case Rate::RetPrice:
      return retPrice;
  }
  return std::nullopt;
}

bool Rates::fix(Rate rate) const {
  switch (rate) {
    case Rate::StTake:
      return stTakeFix;
    case Rate::Komission:
      return komissionFix;
    case Rate::Baggage:
      return baggageFix;
    case Rate::RetPrice:
      // RET_PRICE has no flag column, so it always counts as a percentage, matching fixColumn.
      return false;
  }
  return false;
}

Rates Rates::read(const db::Row& r) {
  Rates x;
  x.stTake = optionalDouble(r, QStringLiteral("ST_TAKE"));
  x.komission = optionalDouble(r, QStringLiteral("KOMISSION"));
  x.baggage = optionalDouble(r, QStringLiteral("BAGGAGE"));
  x.retPrice = optionalDouble(r, QStringLiteral("RET_PRICE"));
  // The three unit flags come from the row's flag columns; RET_PRICE has no flag to read.
  x.stTakeFix = r.flag(QStringLiteral("ST_TAKE_FIX"));
  x.komissionFix = r.flag(QStringLiteral("KOMISSION_FIX"));
  x.baggageFix = r.flag(QStringLiteral("BAGGAGE_FIX"));
  return x;
}

bool setRate(db::Database& db, const RateTable& t, int key, Rate rate,
             const std::optional<double>& value) {
  // The column name comes from rateColumn and the table from the descriptor; only the value and
  // key are bound. Nullopt binds db::nullDouble() to clear the column. The result is false when no
  // row has this key.
  return db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                     .arg(t.table, rateColumn(rate), t.key),
                 {value ? QVariant(*value) : db::nullDouble(), key}) > 0;
}

bool toggleFix(db::Database& db, const RateTable& t, int key, Rate rate) {
  const QString fix = fixColumn(rate);
  if (fix.isEmpty()) return false;
  // Flips the flag inside the database: 'T' becomes 'F', and anything else becomes 'T'. That
  // includes NULL, because NULL = 'T' is not true and so falls to ELSE.
  return db.exec(QStringLiteral("UPDATE %1 SET %2 = CASE WHEN %2 = 'T' THEN 'F' ELSE 'T' END "
                                "WHERE %3 = ?")
                     .arg(t.table, fix, t.key),
                 {key}) > 0;
}

std::vector<RateRow> routeRateRows(db::Database& db, int route) {
  // Newest first by first day; rows that begin on the same day are ordered by key, highest first.
  return readRows(db,
                  QStringLiteral("SELECT * FROM ROUTE_PROC WHERE ROUTE = ? "
                                 "ORDER BY DAT_BEGIN DESC, ROUTE_PROC DESC"),
                  route, QStringLiteral("ROUTE"), kRouteRates.key);
}

std::vector<RateRow> carrierRateRows(db::Database& db, int carrier) {
  // Oldest first, unlike routes; ties on first day are ordered by key, lowest first.
  return readRows(db,
                  QStringLiteral("SELECT * FROM CARRIER_TYPE_CRUISE WHERE CARRIER = ? "
                                 "ORDER BY DAT_BEGIN, CARRIER_TYPE_CRUISE"),
                  carrier, QStringLiteral("CARRIER"), kCarrierRates.key);
}

QString rowChangeMessage(RowChange r) {
  switch (r) {
    case RowChange::Done:
      // Done carries no message; each refusal maps to the text the cashier sees.
      return {};
    case RowChange::AlreadyClosed:
      return QStringLiteral("Данная информация уже закрыта ");
    case RowChange::WrongDate:
      return QStringLiteral("Не верно указана дата ");
    case RowChange::NotClosed:
      return QStringLiteral("Данная информация не закрыта ");
    case RowChange::ActiveExists:
      return QStringLiteral("Имеется активная информация ");
    case RowChange::NotLatest:
      return QStringLiteral("Открыть возможно только последнюю информацию ");
    case RowChange::Gone:
      return QStringLiteral("Информация отсутствует ");
  }
  return {};
}

RowChange closeRouteRate(db::Database& db, int row, const QDate& day) {
  return close(db, kRouteRates, row, day);
}

RowChange closeCarrierRate(db::Database& db, int row, const QDate& day) {
  return close(db, kCarrierRates, row, day);
}

RowChange reopenRouteRate(db::Database& db, int row) {
  // The row's route defines its group. A missing row, or one whose ROUTE is NULL, yields Gone
  // before any transaction starts.
  const QVariant route = db.scalar("SELECT ROUTE FROM ROUTE_PROC WHERE ROUTE_PROC = ?", {row});
  if (route.isNull()) return RowChange::Gone;
  return reopen(db, kRouteRates, row, {QStringLiteral("(ROUTE = ?)"), {route}});
}

RowChange reopenCarrierRate(db::Database& db, int row) {
  const auto r =
      db.first("SELECT CARRIER, VID FROM CARRIER_TYPE_CRUISE WHERE CARRIER_TYPE_CRUISE = ?", {row});
  if (!r) return RowChange::Gone;
  // SQL's VID = NULL never matches, so a row without a trip kind needs IS NULL to find its group;
  // otherwise the group is the carrier together with the same VID.
  if (r->isNull(QStringLiteral("VID")))
    return reopen(
        db, kCarrierRates, row,
        {QStringLiteral("(CARRIER = ?) AND (VID IS NULL)"), {r->value(QStringLiteral("CARRIER"))}});
  return reopen(db, kCarrierRates, row,
                {QStringLiteral("(CARRIER = ?) AND (VID = ?)"),
                 {r->value(QStringLiteral("CARRIER")), r->value(QStringLiteral("VID"))}});
}

RowChange closeRateRow(db::Database& db, const RateTable& t, int row, const QDate& day) {
  return close(db, t, row, day);
}

// groupWhere must contain exactly as many ? placeholders as groupParams has values, since both go
// straight into reopen's two group queries.
RowChange reopenRateRow(db::Database& db, const RateTable& t, int row, const QString& groupWhere,
                        const db::Params& groupParams) {
  return reopen(db, t, row, {groupWhere, groupParams});
}

bool deleteRateRow(db::Database& db, const RateTable& t, int row) {
  // Deletes regardless of whether the row is open or closed; returns whether a row was removed.
  return db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.table, t.key), {row}) > 0;
}

RowChange addRouteRate(db::Database& db, int route, const QDate& begin, int* key) {
  // An invalid first day is refused before any database access.
  if (!begin.isValid()) return RowChange::WrongDate;
  db::Database::Transaction tr(db);
  if (db.first("SELECT ROUTE_PROC FROM ROUTE_PROC WHERE (ROUTE = ?) AND (DAT_END IS NULL)",
               {route}))
    return RowChange::ActiveExists;
  // A new row must start after the last closed one ended, or two rows would be in force on
  // the same day and the fare would take whichever started later.
  const QDate lastEnd =
      db.scalar("SELECT MAX(DAT_END) FROM ROUTE_PROC WHERE ROUTE = ?", {route}).toDate();
  // If the route's last row ended on the 20th, a begin of the 20th is refused and the 21st is
  // accepted; a route with no closed rows accepts any valid day.
  if (lastEnd.isValid() && begin <= lastEnd) return RowChange::WrongDate;
  // The rates are left NULL (unset) and all three flags start as 'F', meaning percentages.
  // RETURNING yields the new key from the same statement.
  const auto r = db.first(
      "INSERT INTO ROUTE_PROC (ROUTE, DAT_BEGIN, ST_TAKE_FIX, KOMISSION_FIX, BAGGAGE_FIX) "
      "VALUES (?, ?, 'F', 'F', 'F') RETURNING ROUTE_PROC",
      {route, begin});
  tr.commit();
  // The key is written only when the caller passed a pointer and the insert returned a row.
  if (key && r) *key = r->value(0).toInt();
  return RowChange::Done;
}

}  // namespace reference
