/*
 * Reads and edits a station's rates by trip type in TYPE_CRUISE, its trip types, its destination
 * groups (GRUP_ST rows with their GRUP_ST_INF members), the INF_STATION codes and a trip's fees,
 * all through the one db_ connection the class holds. Closing, reopening, deleting and unit
 * toggling of rate rows are handed to the shared rate-row helpers with kStationTypeRates. addRates
 * and reopenRates first build the same-station-and-type condition with typeGroup. The
 * multi-statement writes run in a db::Database::Transaction that is committed as their last step,
 * so an early return leaves it uncommitted.
 */
#include "reference/station_rates.h"

namespace reference {

namespace {

// Binds a rate that is not given as a typed NULL from db::nullDouble rather than as 0.
QVariant optionalValue(const std::optional<double>& v) {
  return v ? QVariant(*v) : db::nullDouble();
}

// The rows of one station and type: SHORT equal, or both NULL.
struct TypeGroup {
  // A condition with ? placeholders; params holds their values in the same order, so the two are
  // always passed together.
  QString where;
  db::Params params;
};
// A blank type needs IS NULL, because SHORT = ? bound to NULL matches no row; that form binds only
// the station. For example, typeGroup(7, "") gives {7}, while typeGroup(7, "AB") gives {7, "AB"}.
TypeGroup typeGroup(int station, const QString& type) {
  if (type.isEmpty()) return {QStringLiteral("(STATION = ?) AND (SHORT IS NULL)"), {station}};
  return {QStringLiteral("(STATION = ?) AND (SHORT = ?)"), {station, type}};
}

// Name and code are trimmed. mainCodes selects rows with RLKOD 0, and subCodes selects rows with
// RLKOD above 0 whose RFKOD equals the value passed.
CodeRow readCode(const db::Row& r) {
  return {r.toInt(QStringLiteral("RSTATION")), r.toString(QStringLiteral("RNAME")).trimmed(),
          r.toString(QStringLiteral("RKOD")).trimmed(), r.toInt(QStringLiteral("RFKOD")),
          r.toInt(QStringLiteral("RLKOD"))};
}

}  // namespace

// Done maps to an empty string, which callers can take as no message. The return after the switch
// covers a value outside the enumerators.
QString newRatesMessage(NewRatesResult r) {
  switch (r) {
    case NewRatesResult::Done:
      return {};
    case NewRatesResult::OpenExists:
      return QStringLiteral("Информация о процентных ставках по данному виду рейса присутствует ");
    case NewRatesResult::Missing:
      return QStringLiteral("Отсутствует информация о процентных ставках ");
    case NewRatesResult::BeforeLastClose:
      return QStringLiteral("Текущая дата меньше последней даты закрытия ");
  }
  return {};
}

QString newTypeMessage(NewTypeResult r) {
  switch (r) {
    case NewTypeResult::Done:
      return {};
    case NewTypeResult::NoStation:
      return QStringLiteral("Отсутствует информация об автостанции ");
    case NewTypeResult::NoName:
      return QStringLiteral("Отсутствует информация о полном наименовании ");
    case NewTypeResult::NoShort:
      return QStringLiteral("Отсутствует информация о кратком наименовании ");
  }
  return {};
}

QString TripFees::text() const {
  return QStringLiteral("Ст. сбор = ") + QString::number(stTake, 'f', 2).trimmed() +
         QStringLiteral(" Комиссия = ") + QString::number(komission, 'f', 2).trimmed();
}

// The ORDER BY direction is spliced from one of two literals, while the station is bound. SHORT's
// null flag is kept beside its trimmed text, because the text alone reads empty for both NULL and
// blank.
std::vector<TypeRateRow> StationRates::typeRows(int station, bool newestFirst) {
  std::vector<TypeRateRow> out;
  for (const db::Row& r : db_.query(
           QStringLiteral("SELECT * FROM TYPE_CRUISE WHERE STATION = ? ORDER BY ") +
               (newestFirst ? QStringLiteral("TYPE_CRUISE DESC") : QStringLiteral("TYPE_CRUISE")),
           {station})) {
    TypeRateRow t;
    t.key = r.toInt(QStringLiteral("TYPE_CRUISE"));
    t.station = r.toInt(QStringLiteral("STATION"));
    t.name = r.toString(QStringLiteral("NAME")).trimmed();
    t.shortNull = r.isNull(QStringLiteral("SHORT"));
    t.shortName = r.toString(QStringLiteral("SHORT")).trimmed();
    t.rates = Rates::read(r);
    t.begin = r.toDate(QStringLiteral("DAT_BEGIN"));
    t.end = r.toDate(QStringLiteral("DAT_END"));
    out.push_back(t);
  }
  return out;
}

// Checks run in this order. An open row (no DAT_END) of the same group is refused first, even when
// values are missing. Next, all four values are required. Finally, the start must follow the
// group's latest closing date. Only then is a row inserted without DAT_END, which makes it the
// group's open row.
NewRatesResult StationRates::addRates(int station, const NewTypeRates& n) {
  // Normalising before both the lookup and the insert makes " ab " and "AB" one type. A type of
  // only spaces becomes empty and stands for SHORT NULL.
  const QString type = n.type.trimmed().toUpper();
  const TypeGroup g = typeGroup(station, type);
  db::Database::Transaction tr(db_);
  if (db_.first(QStringLiteral("SELECT TYPE_CRUISE FROM TYPE_CRUISE WHERE ") + g.where +
                    QStringLiteral(" AND (DAT_END IS NULL)"),
                g.params))
    return NewRatesResult::OpenExists;
  if (!n.stTake || !n.komission || !n.baggage || !n.retPrice) return NewRatesResult::Missing;
  const QDate lastEnd = db_.scalar(QStringLiteral("SELECT MAX(DAT_END) FROM TYPE_CRUISE WHERE ") +
                                       g.where + QStringLiteral(" AND (DAT_END IS NOT NULL)"),
                                   g.params)
                            .toDate();
  // With no closed row, MAX gives NULL and any start passes. Otherwise the start must be strictly
  // later: with the last close on day D, a start on D is refused and one on D+1 is accepted, and a
  // missing start is refused.
  if (lastEnd.isValid() && (!n.begin.isValid() || n.begin <= lastEnd))
    return NewRatesResult::BeforeLastClose;
  db_.exec(
      "INSERT INTO TYPE_CRUISE (STATION, SHORT, ST_TAKE, KOMISSION, BAGGAGE, RET_PRICE, "
      "DAT_BEGIN) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {station, type.isEmpty() ? db::nullString() : QVariant(type), optionalValue(n.stTake),
       optionalValue(n.komission), optionalValue(n.baggage), optionalValue(n.retPrice),
       n.begin.isValid() ? QVariant(n.begin) : db::nullDate()});
  tr.commit();
  return NewRatesResult::Done;
}

RowChange StationRates::closeRates(int row, const QDate& day) {
  return closeRateRow(db_, kStationTypeRates, row, day);
}

// The row's own station and SHORT rebuild its group, with a NULL SHORT becoming the blank type, so
// reopenRateRow compares the row only with others of that type. A missing row gives Gone.
RowChange StationRates::reopenRates(int row) {
  const auto r = db_.first("SELECT STATION, SHORT FROM TYPE_CRUISE WHERE TYPE_CRUISE = ?", {row});
  if (!r) return RowChange::Gone;
  const TypeGroup g = typeGroup(r->toInt(QStringLiteral("STATION")),
                                r->isNull(QStringLiteral("SHORT"))
                                    ? QString()
                                    : r->toString(QStringLiteral("SHORT")).trimmed());
  return reopenRateRow(db_, kStationTypeRates, row, g.where, g.params);
}

bool StationRates::deleteRow(int row) {
  return deleteRateRow(db_, kStationTypeRates, row);
}

bool StationRates::toggleUnit(int row, Rate rate) {
  return toggleFix(db_, kStationTypeRates, row, rate);
}

// The first failed check is returned and nothing is written. The short name is stored trimmed and
// cut to three characters, so "ABCD" becomes "ABC".
NewTypeResult StationRates::addType(int station, const QString& name, const QString& shortName) {
  if (station <= 0) return NewTypeResult::NoStation;
  if (name.trimmed().isEmpty()) return NewTypeResult::NoName;
  if (shortName.trimmed().isEmpty()) return NewTypeResult::NoShort;
  db_.exec("INSERT INTO TYPE_CRUISE (STATION, NAME, SHORT) VALUES (?, ?, ?)",
           {station, name.trimmed(), shortName.trimmed().left(3)});
  return NewTypeResult::Done;
}

std::vector<Group> StationRates::groups() {
  std::vector<Group> out;
  for (const db::Row& r : db_.query("SELECT GRUP_ST, INF FROM GRUP_ST ORDER BY GRUP_ST"))
    out.push_back(
        {r.toInt(QStringLiteral("GRUP_ST")), r.toString(QStringLiteral("INF")).trimmed()});
  return out;
}

// The LEFT JOIN keeps a member whose STATION has no station row, with its name read from a NULL
// column.
std::vector<GroupMember> StationRates::members(int group) {
  std::vector<GroupMember> out;
  for (const db::Row& r :
       db_.query("SELECT G.GRUP_ST_INF, G.STATION, S.NAME FROM GRUP_ST_INF G "
                 "LEFT JOIN STATION S ON S.STATION = G.STATION WHERE G.GRUP_ST = ? "
                 "ORDER BY G.GRUP_ST_INF",
                 {group}))
    out.push_back({r.toInt(QStringLiteral("GRUP_ST_INF")), r.toInt(QStringLiteral("STATION")),
                   r.toString(QStringLiteral("NAME")).trimmed()});
  return out;
}

// The key comes from the INSERT's RETURNING clause. The result is 0 both for a blank name, without
// touching the database, and when no row comes back.
int StationRates::addGroup(const QString& name) {
  if (name.trimmed().isEmpty()) return 0;
  const auto r =
      db_.first("INSERT INTO GRUP_ST (INF) VALUES (?) RETURNING GRUP_ST", {name.trimmed()});
  return r ? r->value(0).toInt() : 0;
}

// Finding the pair already present returns false before the commit, so nothing is inserted.
bool StationRates::addMember(int group, int station) {
  db::Database::Transaction tr(db_);
  if (db_.first("SELECT GRUP_ST_INF FROM GRUP_ST_INF WHERE (GRUP_ST = ?) AND (STATION = ?)",
                {group, station}))
    return false;
  db_.exec("INSERT INTO GRUP_ST_INF (GRUP_ST, STATION) VALUES (?, ?)", {group, station});
  tr.commit();
  return true;
}

void StationRates::deleteMember(int member) {
  db_.exec("DELETE FROM GRUP_ST_INF WHERE GRUP_ST_INF = ?", {member});
}

// Members go before the group row, so no GRUP_ST_INF row is left naming a deleted group.
void StationRates::deleteGroup(int group) {
  db::Database::Transaction tr(db_);
  db_.exec("DELETE FROM GRUP_ST_INF WHERE GRUP_ST = ?", {group});
  db_.exec("DELETE FROM GRUP_ST WHERE GRUP_ST = ?", {group});
  tr.commit();
}

// A blank text lists every main code. Otherwise both sides are lower-cased, so "Ab" becomes "%ab%"
// and matches anywhere in the name.
std::vector<CodeRow> StationRates::mainCodes(const QString& text) {
  const QString t = text.trimmed().toLower();
  db::Params p;
  QString sql = QStringLiteral("SELECT * FROM INF_STATION WHERE (RLKOD = 0)");
  if (!t.isEmpty()) {
    sql += QStringLiteral(" AND (LOWER(RNAME) LIKE ?)");
    p << QStringLiteral("%") + t + QStringLiteral("%");
  }
  sql += QStringLiteral(" ORDER BY RNAME");
  std::vector<CodeRow> out;
  for (const db::Row& r : db_.query(sql, p)) out.push_back(readCode(r));
  return out;
}

std::vector<CodeRow> StationRates::subCodes(int fkod) {
  std::vector<CodeRow> out;
  for (const db::Row& r : db_.query(
           "SELECT * FROM INF_STATION WHERE (RLKOD > 0) AND (RFKOD = ?) ORDER BY RLKOD", {fkod}))
    out.push_back(readCode(r));
  return out;
}

// With calcTarif, the dated procedure receives the trip key itself. Otherwise the trip's VID is
// looked up and passed to TAKE_PROC with the station. When no row is returned, both fees stay 0.
TripFees StationRates::tripFees(int trip, int station, const QDate& date, bool calcTarif) {
  std::optional<db::Row> r;
  if (calcTarif) {
    r = db_.first("SELECT RST_TAKE, RKOMISSION FROM TAKE_PROC_CRUISE_DAT(?, ?, ?)",
                  {trip, station, date});
  } else {
    const QString vid =
        db_.scalar("SELECT VID FROM CRUISE WHERE CRUISE = ?", {trip}).toString().trimmed();
    r = db_.first("SELECT RST_TAKE, RKOMISSION FROM TAKE_PROC(?, ?)", {vid, station});
  }
  TripFees f;
  if (r) {
    f.stTake = r->toDouble(QStringLiteral("RST_TAKE"));
    f.komission = r->toDouble(QStringLiteral("RKOMISSION"));
  }
  return f;
}

}  // namespace reference
