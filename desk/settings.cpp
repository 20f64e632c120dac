/*
 * Holds the SETTING row as a map from column to value, plus a typed copy and a few derived display
 * strings. load reads the row, and retype rebuilds StationSettings after every load or set.
 * calcFields looks up station names and unit labels after load and post. createDefault inserts a
 * row and then calls load. post updates the row whose key load found, which is 0 until a load
 * succeeds.
 */
#include "desk/settings.h"

namespace desk {

// insertColumns depends on this order: KOL_CHAR must come before S_FNAME.
const QStringList& Settings::columns() {
  static const QStringList cols = {
      "SETTING",     "KOL_CHAR",   "STATION",     "CHECK_INF",     "DAY_ROLL",    "DISTANCE_SEAT",
      "ST_TAKE",     "KOMISSION",  "BAGGAGE",     "DOP_ST_TAKE",   "ST_TAKE_M",   "DEL_ZERO",
      "DBF_1C",      "INF_COPY",   "BASE_REPORT", "KOD_REPORT",    "SEND_REPORT", "IHOST",
      "IBASE",       "IUSER",      "IPASSWORD",   "M_PRINTER",     "INF_NOMER",   "FFIRST",
      "VAL_FULL",    "VAL_SHORT",  "VAL_KOD",     "CALC_CURS",     "INF_CURS",    "Q_CURS",
      "CONTROL_SUM", "SUM_LIMIT",  "YES_ST_TAKE", "YES_KOMISSION", "BASE_1C",     "USER_1C",
      "PWD_1C",      "S_FROM",     "S_USER",      "S_PWORD",       "S_SMTP",      "S_PORT",
      "S_TO",        "S_FNAME",    "KOL_BAGGAGE", "REST_CHECKBOX", "SUM_BG",      "ST_DEST",
      "REMOTE_ST",   "REMOTE_IP",  "HIDE_SEAT",   "INF_SEAT",      "CONTR_TIME",  "TIME_RET_TICKET",
      "CONTR_SEAT",  "RET_DOP_BG", "PROXY",       "TERMINAL",      "ST_TAKE_FIX", "KOMISSION_FIX",
      "BAGGAGE_FIX", "CALC_TARIF", "FP_COM",      "FP_SPEED",      "FP_NAME",     "FP_CASHIER",
      "FP_PASSWORD", "FP_SN",      "BAG_PROC",    "NDS",           "PORTS",
      "CARRIER_LOCK_MIN"};
  return cols;
}

QStringList Settings::insertColumns() {
  const QStringList& all = columns();
  const int from = all.indexOf("KOL_CHAR");
  const int to = all.indexOf("S_FNAME");
  // The slice is inclusive. KOL_CHAR is at index 1 and S_FNAME at index 43, so 43 columns are
  // taken and SETTING is left to the database.
  return all.mid(from, to - from + 1);
}

bool Settings::load(db::Database& db) {
  // With several rows, the one with the lowest key is used.
  auto row = db.first("SELECT * FROM SETTING ORDER BY SETTING");
  values_.clear();
  loaded_ = false;
  key_ = 0;
  // On an empty table the map is empty, so retype falls back to StationSettings' defaults (dayRoll
  // 15). calcFields is not run, so the derived strings keep their previous values.
  if (!row) {
    retype();
    return false;
  }
  // Only the listed columns are copied; any other column returned by SELECT * is dropped.
  for (const QString& c : columns()) values_[c] = row->value(c);
  key_ = row->toInt("SETTING");
  loaded_ = true;
  retype();
  calcFields(db);
  return true;
}

void Settings::set(const QString& column, const QVariant& v) {
  // Only the map and the typed copy change. Nothing reaches the database until post, and the
  // derived strings are not recomputed.
  values_[column] = v;
  retype();
}

void Settings::retype() {
  StationSettings t;
  t.station = toInt("STATION");
  t.stDest = toInt("ST_DEST");
  t.checkInf = flag("CHECK_INF");
  // A NULL column leaves the struct's default in place instead of reading as 0.
  if (!isNull("DAY_ROLL")) t.dayRoll = toInt("DAY_ROLL");
  if (!isNull("DISTANCE_SEAT")) t.distanceSeat = toInt("DISTANCE_SEAT");
  t.contrSeat = toInt("CONTR_SEAT");
  t.hideSeat = flag("HIDE_SEAT");
  if (!isNull("INF_SEAT")) t.infSeat = str("INF_SEAT");
  t.delZero = flag("DEL_ZERO");
  t.kolBaggage = toInt("KOL_BAGGAGE");
  t.kolChar = toInt("KOL_CHAR");
  t.komission = toDouble("KOMISSION");
  t.valKod = toInt("VAL_KOD");
  if (!isNull("SUM_BG")) t.sumBg = toDouble("SUM_BG");
  t.yesStTake = flag("YES_ST_TAKE");
  t.yesKomission = flag("YES_KOMISSION");
  t.dopStTake = toDouble("DOP_ST_TAKE");
  t.nds = toDouble("NDS");
  t.bagProc = toDouble("BAG_PROC");
  typed_ = t;
}

void Settings::createDefault(db::Database& db) {
  QVariantMap v;
  v["KOL_CHAR"] = 6;
  v["CHECK_INF"] = "F";
  v["DAY_ROLL"] = 15;
  v["DISTANCE_SEAT"] = 300;
  // The five rate columns start at 10.0. Every other inserted column not named here is bound as
  // NULL.
  for (const char* c : {"ST_TAKE", "KOMISSION", "BAGGAGE", "DOP_ST_TAKE", "ST_TAKE_M"}) v[c] = 10.0;
  v["VAL_KOD"] = 1;
  const QStringList cols = insertColumns();
  QStringList marks;
  db::Params params;
  for (const QString& c : cols) {
    marks << "?";
    params << (v.contains(c) ? v.value(c) : QVariant());
  }
  // The insert is committed before load runs, so the reread sees the new row (or a row with a
  // lower key, if one exists).
  db::Database::Transaction t(db);
  db.exec(
      QStringLiteral("INSERT INTO SETTING (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')),
      params);
  t.commit();
  load(db);
}

void Settings::post(db::Database& db) {
  QStringList sets;
  db::Params params;
  for (const QString& c : columns()) {
    // The key and REMOTE_IP are never written back.
    if (c == "SETTING" || c == "REMOTE_IP") continue;
    sets << c + " = ?";
    params << values_.value(c);
  }
  // The key is bound last to match the WHERE placeholder that follows the SET list.
  params << key_;
  db::Database::Transaction t(db);
  db.exec(QStringLiteral("UPDATE SETTING SET %1 WHERE SETTING = ?").arg(sets.join(", ")), params);
  t.commit();
  calcFields(db);
}

void Settings::calcFields(db::Database& db) {
  auto stationName = [&](const QString& col) -> QString {
    // A NULL station column gives an empty name without a query.
    if (isNull(col)) return {};
    return db.scalar("SELECT NAME FROM STATION WHERE STATION = ?", {toInt(col)}).toString();
  };
  NStation = stationName("STATION");
  NSt_Dest = stationName("ST_DEST");
  auto unit = [&](const char* col) {
    // A "T" fix flag labels the amount in roubles; otherwise the label is a percent sign.
    return flag(col) ? QStringLiteral("руб") : QStringLiteral(" % ");
  };
  InfBg = unit("BAGGAGE_FIX");
  InfKom = unit("KOMISSION_FIX");
  InfSt_Take = unit("ST_TAKE_FIX");
  // Only CALC_TARIF 1 counts as date-aware; any other value, NULL included, reads as without date.
  InfCalcTarif =
      toInt("CALC_TARIF") == 1 ? QStringLiteral("С учетом даты") : QStringLiteral("Без учета даты");
}

}  // namespace desk
