/*
 * Implements the station directory on STATION. It covers LIKE searches by name or code, and
 * one-row edits: adding, renaming, cycling the category, toggling the fix flags and setting the
 * code. It keeps the DISTANCE table, one row per pair of stations stored in either order. It also
 * merges or deletes a station across the other tables. merge and remove first pass check, which
 * asks desk::hasRight for the administrator's right and refuses the station named in SETTING. Only
 * then do they open one transaction for all their statements; merge rewrites keys through the
 * kStationColumns list.
 */
#include "reference/stations.h"

#include "desk/rights.h"

namespace reference {

namespace {

// NULL becomes nullopt, so a rate never set is told apart from a rate of 0.
std::optional<double> optionalNumber(const db::Row& r, const QString& column) {
  if (r.isNull(column)) return std::nullopt;
  return r.toDouble(column);
}

StationRow stationRow(const db::Row& r) {
  StationRow s;
  s.key = r.toInt("STATION");
  s.name = r.toString("NAME").trimmed();
  s.adres = r.toString("ADRES").trimmed();
  s.rank = r.toString("RANK").trimmed();
  s.kod = r.toString("KOD").trimmed();
  s.ip = r.toString("IP").trimmed();
  s.stTake = optionalNumber(r, "ST_TAKE");
  s.komission = optionalNumber(r, "KOMISSION");
  s.baggage = optionalNumber(r, "BAGGAGE");
  s.stTakeFix = r.flag("ST_TAKE_FIX");
  s.komissionFix = r.flag("KOMISSION_FIX");
  s.baggageFix = r.flag("BAGGAGE_FIX");
  return s;
}

// Lower-cases because callers compare with LOWER(column): " Ab " gives "ab%" as a prefix and
// "%ab%" otherwise.
QString pattern(const QString& text, bool prefix) {
  const QString t = text.trimmed().toLower();
  return prefix ? t + QLatin1Char('%') : QLatin1Char('%') + t + QLatin1Char('%');
}

// The columns that hold a station's key, table by table. Codes of stations (KOD, the
// report codes in the money rows and in tickets' STATION) are another numbering and are left
// as they are.
struct StationColumn {
  // merge splices table and column into its UPDATE text, so both must stay literal identifiers.
  const char* table;
  const char* column;
};
// merge rewrites each pair here from the gone key to the kept one. A column holding a station key
// is carried over only if it is listed.
constexpr StationColumn kStationColumns[] = {
    {"ROUTE", "IN_ST"},
    {"ROUTE", "OUT_ST"},
    {"STAY", "STATION"},
    {"STAY", "PARENT"},
    {"STAY", "CHILDREN"},
    {"CRUISE_TARIF", "ST_IN"},
    {"CRUISE_TARIF", "ST_OUT"},
    {"CRUISE_WORK_STAY", "STATION"},
    {"CRUISE_WORK_TARIF", "ST_IN"},
    {"CRUISE_WORK_TARIF", "ST_OUT"},
    {"CRUISE_WORK_BG", "STATION"},
    {"TICKET", "FROM_ST"},
    {"TICKET", "TO_ST"},
    {"SETTING", "ST_DEST"},
};

}  // namespace

QString rankCode(StationRank rank) {
  switch (rank) {
    case StationRank::Station:
      return QStringLiteral("АС");
    case StationRank::Stop:
      return QStringLiteral("ОСТ");
    case StationRank::Turn:
      return QStringLiteral("ПОВ");
  }
  return QStringLiteral("АС");
}

// The value is trimmed first, so padded CHAR values still cycle. An empty or unknown category
// restarts at "АС".
QString nextRank(const QString& rank) {
  const QString r = rank.trimmed();
  if (r == QStringLiteral("АС")) return QStringLiteral("ОСТ");
  if (r == QStringLiteral("ОСТ")) return QStringLiteral("ПОВ");
  return QStringLiteral("АС");
}

QString distanceAddMessage(DistanceAdd result) {
  switch (result) {
    case DistanceAdd::Added:
      return {};
    case DistanceAdd::SameStation:
      return QStringLiteral("Указаны две одинаковые автостанции ");
    case DistanceAdd::Exists:
      return QStringLiteral("Данная информация присутствует в базе ");
  }
  return {};
}

QString stationChangeMessage(StationChange result) {
  switch (result) {
    case StationChange::Done:
      return {};
    case StationChange::Missing:
      return QStringLiteral(" Не указана вся информация ");
    case StationChange::SameStation:
      return QStringLiteral(" Пункт назначения нельзя объединить с самим собой ");
    case StationChange::OwnStation:
      return QStringLiteral(" Данная станция не может быть удалена ");
    case StationChange::Referenced:
      return QStringLiteral(
          " На пункт назначения ссылаются билеты: объедините его с другим пунктом ");
    case StationChange::NoRight:
      return desk::noRightMessage();
  }
  return {};
}

std::vector<StationRow> Stations::read(const QString& sql, const db::Params& p) {
  std::vector<StationRow> out;
  for (const db::Row& r : db_.query(sql, p)) out.push_back(stationRow(r));
  return out;
}

// The column comes from two literals, while the pattern is bound. A blank text lists the whole
// table. A prefix search orders by the searched column; a fragment search orders by name or by
// key.
std::vector<StationRow> Stations::list(const QString& text, StationSearch kind, bool prefix,
                                       bool byName) {
  const QString column =
      kind == StationSearch::Kod ? QStringLiteral("KOD") : QStringLiteral("NAME");
  QString sql = QStringLiteral("SELECT * FROM STATION");
  db::Params p;
  if (!text.trimmed().isEmpty()) {
    sql += QStringLiteral(" WHERE (LOWER(%1) LIKE ?)").arg(column);
    p << pattern(text, prefix);
  }
  if (prefix)
    sql += QStringLiteral(" ORDER BY ") + column;
  else
    sql += byName ? QStringLiteral(" ORDER BY NAME") : QStringLiteral(" ORDER BY STATION");
  return read(sql, p);
}

std::optional<StationRow> Stations::byKey(int key) {
  auto rows = read(QStringLiteral("SELECT * FROM STATION WHERE STATION = ?"), {key});
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

// The key is drawn from the STATION generator before the insert, so it can be returned without
// reading the row back.
int Stations::add(const QString& name, StationRank rank) {
  const int key = int(db_.generator(QStringLiteral("STATION")));
  db_.exec(QStringLiteral("INSERT INTO STATION (STATION, NAME, RANK) VALUES (?, ?, ?)"),
           {key, name.trimmed(), rankCode(rank)});
  return key;
}

void Stations::rename(int key, const QString& name) {
  if (name.trimmed().isEmpty()) return;
  db_.exec(QStringLiteral("UPDATE STATION SET NAME = ? WHERE STATION = ?"), {name.trimmed(), key});
}

// For a key with no row the read is empty, so "АС" is returned and the UPDATE changes nothing.
QString Stations::cycleRank(int key) {
  const QString next = nextRank(
      db_.scalar(QStringLiteral("SELECT RANK FROM STATION WHERE STATION = ?"), {key}).toString());
  db_.exec(QStringLiteral("UPDATE STATION SET RANK = ? WHERE STATION = ?"), {next, key});
  return next;
}

// The CASE turns 'T' into 'F' and any other value, NULL included, into 'T', so a flag never set
// becomes 'T' on the first toggle.
void Stations::toggleFix(int key, StationFix which) {
  const QString column = which == StationFix::StTake      ? QStringLiteral("ST_TAKE_FIX")
                         : which == StationFix::Komission ? QStringLiteral("KOMISSION_FIX")
                                                          : QStringLiteral("BAGGAGE_FIX");
  db_.exec(QStringLiteral("UPDATE STATION SET %1 = CASE WHEN %1 = 'T' THEN 'F' ELSE 'T' END "
                          "WHERE STATION = ?")
               .arg(column),
           {key});
}

// "12a" is refused without writing. An empty code passes the loop and is written as empty text.
bool Stations::setKod(int key, const QString& kod) {
  for (QChar c : kod)
    if (!c.isDigit()) return false;
  db_.exec(QStringLiteral("UPDATE STATION SET KOD = ? WHERE STATION = ?"), {kod, key});
  return true;
}

// RDISTANCE is the DISTANCE row key that setDistance and deleteDistance take. The filter and ORDER
// BY are appended after the procedure call.
std::vector<DistanceRow> Stations::distances(int station, const QString& filter, bool prefix) {
  QString sql = QStringLiteral("SELECT * FROM ST_DISTANCE(?)");
  db::Params p{station};
  if (!filter.trimmed().isEmpty()) {
    sql += QStringLiteral(" WHERE (LOWER(RNAME) LIKE ?)");
    p << pattern(filter, prefix);
  }
  std::vector<DistanceRow> out;
  for (const db::Row& r : db_.query(sql + QStringLiteral(" ORDER BY RNAME"), p))
    out.push_back(
        {r.toInt("RST"), r.toString("RNAME").trimmed(), r.toDouble("RLEN"), r.toInt("RDISTANCE")});
  return out;
}

std::vector<std::pair<int, QString>> Stations::withoutDistance(int station, const QString& filter,
                                                               bool prefix) {
  QString sql = QStringLiteral("SELECT * FROM ST_NO_DISTANCE(?)");
  db::Params p{station};
  if (!filter.trimmed().isEmpty()) {
    sql += QStringLiteral(" WHERE (LOWER(RNAME) LIKE ?)");
    p << pattern(filter, prefix);
  }
  std::vector<std::pair<int, QString>> out;
  for (const db::Row& r : db_.query(sql + QStringLiteral(" ORDER BY RNAME"), p))
    out.emplace_back(r.toInt("RST"), r.toString("RNAME").trimmed());
  return out;
}

// Both columns are tested against {a, b}, so a stored (b, a) blocks (a, b). The length is rounded
// to two decimals through text, so 12.3456 is stored as 12.35.
DistanceAdd Stations::addDistance(int a, int b, double len) {
  if (a == b) return DistanceAdd::SameStation;
  if (db_.first(QStringLiteral("SELECT DISTANCE FROM DISTANCE WHERE (ST1 IN (?, ?)) AND "
                               "(ST2 IN (?, ?))"),
                {a, b, a, b}))
    return DistanceAdd::Exists;
  db_.exec(QStringLiteral("INSERT INTO DISTANCE (ST1, ST2, LEN) VALUES (?, ?, ?)"),
           {a, b, QString::number(len, 'f', 2).toDouble()});
  return DistanceAdd::Added;
}

void Stations::setDistance(int key, double len) {
  db_.exec(QStringLiteral("UPDATE DISTANCE SET LEN = ? WHERE DISTANCE = ?"),
           {QString::number(len, 'f', 2).toDouble(), key});
}

void Stations::deleteDistance(int key) {
  db_.exec(QStringLiteral("DELETE FROM DISTANCE WHERE DISTANCE = ?"), {key});
}

void Stations::deleteDistancesOf(int station) {
  db_.exec(QStringLiteral("DELETE FROM DISTANCE WHERE (ST1 = ?) OR (ST2 = ?)"), {station, station});
}

// The right is checked first, so a cashier without it gets NoRight even for the workstation's
// station.
StationChange Stations::check(int cashier, int station) {
  if (!desk::hasRight(db_, cashier, desk::Right::Adm)) return StationChange::NoRight;
  if (db_.scalar(QStringLiteral("SELECT STATION FROM SETTING")).toInt() == station)
    return StationChange::OwnStation;
  return StationChange::Done;
}

// Only gone passes check, so the kept station may be the workstation's own. Gone's distances are
// deleted rather than moved, and each listed column is then rewritten from gone to keep.
StationChange Stations::merge(int cashier, int keep, int gone, bool deleteGone) {
  if (keep <= 0 || gone <= 0) return StationChange::Missing;
  if (keep == gone) return StationChange::SameStation;
  if (const StationChange c = check(cashier, gone); c != StationChange::Done) return c;
  db::Database::Transaction t(db_);
  deleteDistancesOf(gone);
  for (const StationColumn& c : kStationColumns)
    db_.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                 .arg(QLatin1String(c.table), QLatin1String(c.column)),
             {keep, gone});
  // A group that already holds the kept station keeps one member row for it.
  db_.exec(QStringLiteral("DELETE FROM GRUP_ST_INF G WHERE G.STATION = ? AND EXISTS "
                          "(SELECT 1 FROM GRUP_ST_INF K WHERE K.GRUP_ST = G.GRUP_ST AND "
                          "K.STATION = ?)"),
           {gone, keep});
  // This runs after the duplicates are removed. With group 3 holding 5 and 9 and group 4 holding
  // only 9, merging 9 into 5 deletes 9's row in group 3 and rewrites group 4's row to 5.
  db_.exec(QStringLiteral("UPDATE GRUP_ST_INF SET STATION = ? WHERE STATION = ?"), {keep, gone});
  // Rates by trip type: the kept station's own rates stand; those of a type it has none for
  // come over. The rest go with the station when it is deleted.
  db_.exec(QStringLiteral("UPDATE TYPE_CRUISE G SET STATION = ? WHERE G.STATION = ? AND NOT "
                          "EXISTS (SELECT 1 FROM TYPE_CRUISE K WHERE K.STATION = ? AND "
                          "K.SHORT IS NOT DISTINCT FROM G.SHORT)"),
           {keep, gone, keep});
  // Rate rows still under gone are those of types keep already had, compared with IS NOT DISTINCT
  // FROM so NULL matches NULL. Without deleteGone, they stay with gone.
  if (deleteGone) {
    db_.exec(QStringLiteral("DELETE FROM TYPE_CRUISE WHERE STATION = ?"), {gone});
    db_.exec(QStringLiteral("DELETE FROM STATION WHERE STATION = ?"), {gone});
  }
  t.commit();
  return StationChange::Done;
}

// The ticket test runs before the transaction and reads at most one row.
StationChange Stations::remove(int cashier, int station) {
  if (station <= 0) return StationChange::Missing;
  if (const StationChange c = check(cashier, station); c != StationChange::Done) return c;
  // Sold tickets keep their destination's name; such a station is merged into another.
  if (db_.first(QStringLiteral("SELECT FIRST 1 TICKET FROM TICKET WHERE (FROM_ST = ?) OR "
                               "(TO_ST = ?)"),
                {station, station}))
    return StationChange::Referenced;
  db::Database::Transaction t(db_);
  deleteDistancesOf(station);
  // For every stop whose given column names s, this deletes the fares that start or end at that
  // stop and the stop's time rows. The column is always a literal passed below.
  auto dropFaresAndTimes = [this](const QString& column, int s) {
    for (const db::Row& r :
         db_.query(QStringLiteral("SELECT STAY FROM STAY WHERE %1 = ?").arg(column), {s})) {
      const int stay = r.toInt("STAY");
      db_.exec(QStringLiteral("DELETE FROM CRUISE_TARIF WHERE (STAY_IN = ?) OR (STAY_OUT = ?)"),
               {stay, stay});
      db_.exec(QStringLiteral("DELETE FROM STAY_TIME WHERE (STAY = ?)"), {stay});
    }
  };
  // The station's own stops lose their fares and times before their STAY rows go. Then stops
  // naming it as PARENT or CHILDREN lose theirs, and those naming it as CHILDREN are deleted.
  dropFaresAndTimes(QStringLiteral("STATION"), station);
  db_.exec(QStringLiteral("DELETE FROM STAY WHERE STATION = ?"), {station});
  dropFaresAndTimes(QStringLiteral("PARENT"), station);
  dropFaresAndTimes(QStringLiteral("CHILDREN"), station);
  db_.exec(QStringLiteral("DELETE FROM STAY WHERE CHILDREN = ?"), {station});
  // Fares also name their stations directly; a fare to a station that is gone is no fare.
  db_.exec(QStringLiteral("DELETE FROM CRUISE_TARIF WHERE (ST_IN = ?) OR (ST_OUT = ?)"),
           {station, station});
  db_.exec(QStringLiteral("DELETE FROM GRUP_ST_INF WHERE STATION = ?"), {station});
  db_.exec(QStringLiteral("DELETE FROM TYPE_CRUISE WHERE STATION = ?"), {station});
  db_.exec(QStringLiteral("DELETE FROM STATION WHERE STATION = ?"), {station});
  t.commit();
  return StationChange::Done;
}

// Reads from the report database passed in; B_NAME fills location.
std::vector<ReportStation> reportStations(db::Database& report) {
  std::vector<ReportStation> out;
  for (const db::Row& r :
       report.query(QStringLiteral("SELECT KOD_REPORT, NAME, B_NAME FROM STATION ORDER BY NAME")))
    out.push_back(
        {r.toInt("KOD_REPORT"), r.toString("NAME").trimmed(), r.toString("B_NAME").trimmed()});
  return out;
}

std::vector<std::pair<int, QString>> stationNames(db::Database& db) {
  std::vector<std::pair<int, QString>> out;
  for (const db::Row& r :
       db.query(QStringLiteral("SELECT STATION, NAME FROM STATION ORDER BY STATION")))
    out.emplace_back(r.toInt("STATION"), r.toString("NAME").trimmed());
  return out;
}

}  // namespace reference
