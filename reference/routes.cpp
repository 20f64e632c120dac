/*
 * Reads the route directory from the station database, and takes a register number off routes in
 * another station's database. Routes come through one select that joins the first and last station
 * names; list and one append their conditions to it. read fills each RouteRow, with Rates::read
 * taking the rate columns from the same row. Trips and buses of a route are separate queries.
 */
#include "reference/routes.h"

namespace reference {

namespace {

// The left joins keep a route whose first or last station is missing, with an empty name; the
// trailing space lets WHERE follow.
const QString kRouteSelect = QStringLiteral(
    "SELECT R.*, F.NAME AS NAME_FIRST, L.NAME AS NAME_LAST FROM ROUTE R "
    "LEFT JOIN STATION F ON F.STATION = R.IN_ST LEFT JOIN STATION L ON L.STATION = R.OUT_ST ");

}  // namespace

std::vector<RouteRow> Routes::read(const QString& sql, const db::Params& p) {
  std::vector<RouteRow> out;
  for (const db::Row& r : db_.query(sql, p)) {
    RouteRow x;
    x.key = r.toInt(QStringLiteral("ROUTE"));
    x.name = r.toString(QStringLiteral("NAME")).trimmed();
    x.nomerMnst = r.toInt(QStringLiteral("NOMER_MNST"));
    x.inSt = r.toInt(QStringLiteral("IN_ST"));
    x.outSt = r.toInt(QStringLiteral("OUT_ST"));
    x.nameFirst = r.toString(QStringLiteral("NAME_FIRST")).trimmed();
    x.nameLast = r.toString(QStringLiteral("NAME_LAST")).trimmed();
    x.rates = Rates::read(r);
    x.note = r.toString(QStringLiteral("NOTE")).trimmed();
    out.push_back(x);
  }
  return out;
}

std::vector<RouteRow> Routes::list(const RouteSearch& s) {
  QStringList where;
  db::Params p;
  const QString text = s.text.trimmed().toLower();
  // Example: " Sever" without prefix gives "%sever%"; the name and number conditions are joined
  // with AND.
  if (!text.isEmpty()) {
    where << QStringLiteral("(LOWER(R.NAME) LIKE ?)");
    p << (s.prefix ? QString() : QStringLiteral("%")) + text + QStringLiteral("%");
  }
  // Only NULL is excluded, so a route whose number is stored as 0 still appears.
  if (s.onlyNumbered) where << QStringLiteral("(R.NOMER_MNST IS NOT NULL)");
  return read(kRouteSelect +
                  (where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where.join(" AND ")) +
                  QStringLiteral(" ORDER BY R.NAME"),
              p);
}

std::vector<RouteRow> Routes::one(int route) {
  // No order is given, since a single key is selected.
  return read(kRouteSelect + QStringLiteral("WHERE R.ROUTE = ?"), {route});
}

std::vector<RouteTrip> Routes::trips(int route) {
  std::vector<RouteTrip> out;
  for (const db::Row& r :
       db_.query("SELECT CRUISE, NOMER FROM CRUISE WHERE ROUTE = ? ORDER BY NOMER", {route}))
    out.push_back(
        {r.toInt(QStringLiteral("CRUISE")), r.toString(QStringLiteral("NOMER")).trimmed()});
  return out;
}

// Plate and register number are the copies kept in the ROUTE_BUS row. The left joins keep a row
// whose bus, model or carrier is gone, with empty names and a code of 0.
std::vector<RouteBus> Routes::buses(int route) {
  std::vector<RouteBus> out;
  for (const db::Row& r : db_.query(
           "SELECT RB.ROUTE_BUS, RB.BUS, RB.NOMER, RB.NOMER_MNST, M.NAME AS MODEL_NAME, "
           "C.KOD_REP, C.NAME AS CARRIER_NAME FROM ROUTE_BUS RB "
           "LEFT JOIN BUS B ON B.BUS = RB.BUS LEFT JOIN MARK_BUS M ON M.MARK_BUS = B.MARK_BUS "
           "LEFT JOIN CARRIER C ON C.CARRIER = B.CARRIER WHERE RB.ROUTE = ? ORDER BY RB.ROUTE_BUS",
           {route})) {
    RouteBus b;
    b.key = r.toInt(QStringLiteral("ROUTE_BUS"));
    b.bus = r.toInt(QStringLiteral("BUS"));
    b.nomer = r.toString(QStringLiteral("NOMER")).trimmed();
    b.nomerMnst = r.toInt(QStringLiteral("NOMER_MNST"));
    b.modelName = r.toString(QStringLiteral("MODEL_NAME")).trimmed();
    b.carrierRep = r.toInt(QStringLiteral("KOD_REP"));
    b.carrierName = r.toString(QStringLiteral("CARRIER_NAME")).trimmed();
    out.push_back(b);
  }
  return out;
}

QString removeRouteNumberAt(db::Database& other, int number) {
  try {
    // Clears the number from every route that carries it; when no route carries it, the result is
    // still "Удачно".
    other.exec("UPDATE ROUTE SET NOMER_MNST = NULL WHERE NOMER_MNST = ?", {number});
    return QStringLiteral("Удачно");
  } catch (const db::Error&) {
    return QStringLiteral("Ошибка");
  }
}

}  // namespace reference
