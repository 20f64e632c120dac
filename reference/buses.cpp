/*
 * Reads and changes the bus and bus-model directories in the station database, and writes models
 * into another station's database. Buses come through one select that joins each bus to its model
 * and carrier names; read appends a condition and an order to it, and ModelRow values come from
 * readModel. Lookups, searches and new buses pass the plate through normalPlate, and blank names
 * are stored as NULL through nameOrNull. Changes that span several rows or tables run in one
 * db::Database::Transaction, committed at the end.
 */
#include "reference/buses.h"

namespace reference {

namespace {

// The left joins keep a bus with no model or carrier in every list, with empty names, and the
// trailing space lets read append WHERE or ORDER BY directly.
const QString kBusSelect = QStringLiteral(
    "SELECT B.*, M.NAME AS MODEL_NAME, C.NAME AS CARRIER_NAME FROM BUS B "
    "LEFT JOIN MARK_BUS M ON M.MARK_BUS = B.MARK_BUS LEFT JOIN CARRIER C ON C.CARRIER = "
    "B.CARRIER ");

// Shared by list and model, which both select every MARK_BUS column.
ModelRow readModel(const db::Row& r) {
  return {r.toInt(QStringLiteral("MARK_BUS")), r.toString(QStringLiteral("NAME")).trimmed(),
          r.toInt(QStringLiteral("SEAT")), r.toInt(QStringLiteral("SEAT_ST"))};
}

// A blank or all-space name becomes NULL and anything else is trimmed; a NAME = ? lookup bound to
// NULL matches no row.
QVariant nameOrNull(const QString& name) {
  const QString t = name.trimmed();
  return t.isEmpty() ? db::nullString() : QVariant(t);
}

}  // namespace

// Example: " ab 123 " becomes "AB 123"; the inner space stays.
QString normalPlate(const QString& plate) {
  return plate.trimmed().toUpper();
}

// The where text either is empty or already starts with WHERE; an order must be given, because
// ORDER BY is always appended.
std::vector<BusRow> Buses::read(const QString& where, const db::Params& p, const QString& order) {
  std::vector<BusRow> out;
  for (const db::Row& r : db_.query(kBusSelect + where + QStringLiteral(" ORDER BY ") + order, p)) {
    BusRow b;
    b.key = r.toInt(QStringLiteral("BUS"));
    b.nomer = r.toString(QStringLiteral("NOMER")).trimmed();
    b.model = r.toInt(QStringLiteral("MARK_BUS"));
    b.nmarkBus = r.toString(QStringLiteral("NMARK_BUS")).trimmed();
    b.modelName = r.toString(QStringLiteral("MODEL_NAME")).trimmed();
    b.seat = r.toInt(QStringLiteral("SEAT"));
    b.seatSt = r.toInt(QStringLiteral("SEAT_ST"));
    b.carrier = r.toInt(QStringLiteral("CARRIER"));
    b.carrierRep = r.toInt(QStringLiteral("CARRIER_REP"));
    b.carrierName = r.toString(QStringLiteral("CARRIER_NAME")).trimmed();
    out.push_back(b);
  }
  return out;
}

// A filter applies only when it is set (model or carrier above 0, plate not blank), and the set
// filters are joined with AND. With none set, every bus comes back in key order. The plate must
// match whole after normalising.
std::vector<BusRow> Buses::list(const BusFilter& f) {
  QStringList where;
  db::Params p;
  if (f.model > 0) {
    where << QStringLiteral("(B.MARK_BUS = ?)");
    p << f.model;
  }
  if (!normalPlate(f.plate).isEmpty()) {
    where << QStringLiteral("(B.NOMER = ?)");
    p << normalPlate(f.plate);
  }
  if (f.carrier > 0) {
    where << QStringLiteral("(B.CARRIER = ?)");
    p << f.carrier;
  }
  return read(where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where.join(" AND "), p,
              QStringLiteral("B.BUS"));
}

std::vector<BusRow> Buses::byPlate(const QString& text, bool fragment) {
  // Example: text " ab1" gives the pattern "AB1%", or "%AB1%" with fragment; equal plates are
  // ordered by key.
  return read(
      QStringLiteral("WHERE B.NOMER LIKE ?"),
      {(fragment ? QStringLiteral("%") : QString()) + normalPlate(text) + QStringLiteral("%")},
      QStringLiteral("B.NOMER, B.BUS"));
}

// The first row of a keyed select; no row gives nullopt.
std::optional<BusRow> Buses::bus(int key) {
  auto rows = read(QStringLiteral("WHERE B.BUS = ?"), {key}, QStringLiteral("B.BUS"));
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

bool Buses::plateExists(const QString& plate) {
  // An exact match on the normalised plate; a bus with any key counts.
  return db_.first("SELECT BUS FROM BUS WHERE NOMER = ?", {normalPlate(plate)}).has_value();
}

int Buses::add(int model, const QString& modelName, const QString& plate) {
  const auto r =
      db_.first("INSERT INTO BUS (NOMER, MARK_BUS, NMARK_BUS) VALUES (?, ?, ?) RETURNING BUS",
                {normalPlate(plate), model, nameOrNull(modelName)});
  // The key comes from RETURNING BUS, and 0 when the insert returned no row.
  return r ? r->value(0).toInt() : 0;
}

void Buses::setModel(int bus, int model, const QString& modelName) {
  db_.exec("UPDATE BUS SET MARK_BUS = ?, NMARK_BUS = ? WHERE BUS = ?",
           {model, nameOrNull(modelName), bus});
}

void Buses::setPlate(int bus, const QString& plate) {
  // Both updates commit together so the route rows carry the same plate as the bus; the plate is
  // written as given, without normalPlate.
  db::Database::Transaction tr(db_);
  db_.exec("UPDATE BUS SET NOMER = ? WHERE BUS = ?", {plate, bus});
  db_.exec("UPDATE ROUTE_BUS SET NOMER = ? WHERE BUS = ?", {plate, bus});
  tr.commit();
}

bool Buses::remove(int bus) {
  db::Database::Transaction tr(db_);
  // Only this bus's own rows: another bus may carry the same plate (a second bus is added
  // with it after a confirmation), and its routes stay.
  db_.exec("DELETE FROM ROUTE_BUS WHERE BUS = ?", {bus});
  // Route rows go first, then the bus. n counts only deleted bus rows, so an unknown key returns
  // false even though the transaction commits.
  const int n = db_.exec("DELETE FROM BUS WHERE BUS = ?", {bus});
  tr.commit();
  return n > 0;
}

void Buses::setSeats(int bus, int seat, int seatSt) {
  db_.exec("UPDATE BUS SET SEAT = ?, SEAT_ST = ? WHERE BUS = ?", {seat, seatSt, bus});
}

void Buses::setCarrier(int bus, int carrier) {
  // A carrier key of 0 or below clears both the carrier and its report code.
  if (carrier <= 0) {
    db_.exec("UPDATE BUS SET CARRIER = NULL, CARRIER_REP = NULL WHERE BUS = ?", {bus});
    return;
  }
  // The report code is copied from the carrier row as it is now; a carrier key with no CARRIER row
  // makes the subquery, and so CARRIER_REP, NULL.
  db_.exec(
      "UPDATE BUS SET CARRIER = ?, CARRIER_REP = (SELECT KOD_REP FROM CARRIER "
      "WHERE CARRIER = ?) WHERE BUS = ?",
      {carrier, carrier, bus});
}

bool Buses::takeCarrierCode(int bus) {
  // The bus changes only when its carrier is above 0 and that carrier's KOD_REP is above 0, so
  // this update never writes NULL or 0; true when the row changed.
  return db_.exec(
             "UPDATE BUS B SET CARRIER_REP = (SELECT C.KOD_REP FROM CARRIER C "
             "WHERE C.CARRIER = B.CARRIER) WHERE B.BUS = ? AND B.CARRIER > 0 AND "
             "(SELECT C.KOD_REP FROM CARRIER C WHERE C.CARRIER = B.CARRIER) > 0",
             {bus}) > 0;
}

// A bus whose model is missing from MARK_BUS gets NULL from the subquery as its kept name.
void Buses::renewModelNames(const std::vector<int>& buses) {
  db::Database::Transaction tr(db_);
  for (int bus : buses)
    db_.exec(
        "UPDATE BUS B SET NMARK_BUS = (SELECT M.NAME FROM MARK_BUS M "
        "WHERE M.MARK_BUS = B.MARK_BUS) WHERE B.BUS = ?",
        {bus});
  tr.commit();
}

std::vector<BusRoute> Buses::routes(int bus) {
  std::vector<BusRoute> out;
  // Rows come in descending ROUTE_BUS order; a route missing from ROUTE gives an empty name.
  for (const db::Row& r :
       db_.query("SELECT RB.ROUTE_BUS, RB.ROUTE, RB.NOMER_MNST, R.NAME FROM ROUTE_BUS RB "
                 "LEFT JOIN ROUTE R ON R.ROUTE = RB.ROUTE WHERE RB.BUS = ? "
                 "ORDER BY RB.ROUTE_BUS DESC",
                 {bus}))
    out.push_back({r.toInt(QStringLiteral("ROUTE_BUS")), r.toInt(QStringLiteral("ROUTE")),
                   r.toInt(QStringLiteral("NOMER_MNST")),
                   r.toString(QStringLiteral("NAME")).trimmed()});
  return out;
}

bool Buses::addRoute(int bus, int route) {
  db::Database::Transaction tr(db_);
  // The duplicate check and the insert share one transaction; on a duplicate the function returns
  // before commit.
  if (db_.first("SELECT ROUTE_BUS FROM ROUTE_BUS WHERE ROUTE = ? AND BUS = ?", {route, bus}))
    return false;
  // The plate and register number are copied from BUS and ROUTE into the new row. When either key
  // is missing, the select yields nothing and no row is written, yet true is returned.
  db_.exec(
      "INSERT INTO ROUTE_BUS (BUS, NOMER, ROUTE, NOMER_MNST) "
      "SELECT B.BUS, B.NOMER, R.ROUTE, R.NOMER_MNST FROM BUS B, ROUTE R "
      "WHERE B.BUS = ? AND R.ROUTE = ?",
      {bus, route});
  tr.commit();
  return true;
}

bool Buses::removeRoute(int routeBus) {
  // True when a row with that key was deleted.
  return db_.exec("DELETE FROM ROUTE_BUS WHERE ROUTE_BUS = ?", {routeBus}) > 0;
}

bool Buses::changeRoute(int routeBus, int route) {
  db::Database::Transaction tr(db_);
  // T is the row being changed and O is any row of the same bus already on the new route. T itself
  // counts, so moving a row to the route it already has returns false.
  if (db_.first("SELECT O.ROUTE_BUS FROM ROUTE_BUS O, ROUTE_BUS T WHERE T.ROUTE_BUS = ? "
                "AND O.BUS = T.BUS AND O.ROUTE = ?",
                {routeBus, route}))
    return false;
  // The register number is taken from the new route together with its key.
  db_.exec(
      "UPDATE ROUTE_BUS SET ROUTE = ?, NOMER_MNST = (SELECT NOMER_MNST FROM ROUTE "
      "WHERE ROUTE = ?) WHERE ROUTE_BUS = ?",
      {route, route, routeBus});
  tr.commit();
  return true;
}

std::vector<ModelRow> BusModels::list(const QString& text, bool fragment) {
  // Example: " Ikar" without fragment gives "ikar%", and with fragment "%ikar%"; blank text
  // selects every model.
  const QString t = text.trimmed().toLower();
  std::vector<ModelRow> out;
  const auto rows =
      t.isEmpty()
          ? db_.query("SELECT * FROM MARK_BUS ORDER BY NAME, MARK_BUS")
          : db_.query("SELECT * FROM MARK_BUS WHERE LOWER(NAME) LIKE ? ORDER BY NAME, MARK_BUS",
                      {(fragment ? QStringLiteral("%") : QString()) + t + QStringLiteral("%")});
  for (const db::Row& r : rows) out.push_back(readModel(r));
  return out;
}

std::optional<ModelRow> BusModels::model(int key) {
  const auto r = db_.first("SELECT * FROM MARK_BUS WHERE MARK_BUS = ?", {key});
  if (!r) return std::nullopt;
  return readModel(*r);
}

int BusModels::add(const QString& name) {
  // A blank name is inserted as NULL; the key comes from RETURNING, and is 0 without a returned
  // row.
  const auto r =
      db_.first("INSERT INTO MARK_BUS (NAME) VALUES (?) RETURNING MARK_BUS", {nameOrNull(name)});
  return r ? r->value(0).toInt() : 0;
}

void BusModels::setSeats(int model, int seat) {
  db_.exec("UPDATE MARK_BUS SET SEAT = ? WHERE MARK_BUS = ?", {seat, model});
}

void BusModels::rename(int model, const QString& name) {
  db_.exec("UPDATE MARK_BUS SET NAME = ? WHERE MARK_BUS = ?", {nameOrNull(name), model});
}

void BusModels::merge(int into, int from, bool deleteFrom) {
  db::Database::Transaction tr(db_);
  // Buses, trips and trip instances are moved before the old model is deleted, so with deleteFrom
  // set no such row still points at `from`.
  db_.exec("UPDATE BUS SET MARK_BUS = ? WHERE MARK_BUS = ?", {into, from});
  db_.exec("UPDATE CRUISE SET MARK_BUS = ? WHERE MARK_BUS = ?", {into, from});
  db_.exec("UPDATE CRUISE_WORK SET MARK_BUS = ? WHERE MARK_BUS = ?", {into, from});
  if (deleteFrom) db_.exec("DELETE FROM MARK_BUS WHERE MARK_BUS = ?", {from});
  tr.commit();
}

// The plate is matched as given, without normalPlate, and the model by exact name. A missing model
// is created through INS_MARK_BUS, whose RMARK_BUS is written to the bus. The early return for a
// missing bus leaves the transaction uncommitted.
QString changeModelAt(db::Database& other, const QString& plate, const QString& modelName) {
  try {
    db::Database::Transaction tr(other);
    const auto bus = other.first("SELECT BUS FROM BUS WHERE NOMER = ?", {plate});
    if (!bus) return QStringLiteral("Отсутствует ");
    QVariant model =
        other.scalar("SELECT MARK_BUS FROM MARK_BUS WHERE NAME = ?", {nameOrNull(modelName)});
    if (model.isNull())
      model = other.scalar("SELECT RMARK_BUS FROM INS_MARK_BUS(?)", {nameOrNull(modelName)});
    other.exec("UPDATE BUS SET NMARK_BUS = ?, MARK_BUS = ? WHERE BUS = ?",
               {nameOrNull(modelName), model, bus->value(0)});
    tr.commit();
    return QStringLiteral("Удачно");
  } catch (const db::Error&) {
    return QStringLiteral("Ошибка");
  }
}

// Each model is looked up by exact name, and only name and seat are written. An empty list returns
// an empty string.
QString copyModelsTo(db::Database& other, const std::vector<ModelRow>& models) {
  QString result;
  try {
    for (const ModelRow& m : models) {
      if (other.first("SELECT MARK_BUS FROM MARK_BUS WHERE NAME = ?", {nameOrNull(m.name)})) {
        result = QStringLiteral("Присутствует");
        continue;
      }
      other.exec("INSERT INTO MARK_BUS (NAME, SEAT) VALUES (?, ?)", {nameOrNull(m.name), m.seat});
      result = QStringLiteral("Добавлено ");
    }
  } catch (const db::Error&) {
    return QStringLiteral("Ошибка");
  }
  return result;
}

}  // namespace reference
