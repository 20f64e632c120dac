/*
 * Reads who travels on one trip instance: its seats with their destinations, and the passenger
 * count for each destination. It also reads the station's timetable for a day. Both statement
 * queries append the same WHERE clause from travelling, so the per-seat and per-destination views
 * filter tickets by identical rules. DayTimetable takes the day's rows from INF_CRUISE_DAT and
 * keeps only those CruiseRunsOn confirms, looking up the first and last stop names one query each.
 */
#include "trips/statement_info.h"

#include "trips/instances.h"

namespace trips {

namespace {

// The clause's only placeholder is the instance, so every caller binds just cruiseWork. A returned
// ticket still counts when RET_TICKET_STATUS is 1. The receipt test is added only when checkInf is
// set.
QString travelling(bool checkInf) {
  QString c = QStringLiteral(
      " WHERE (T.CRUISE_WORK = ?)"
      " AND ((T.RET_TICKET = 0) OR (T.RET_TICKET IS NULL) OR (T.RET_TICKET_STATUS = 1))"
      " AND ((T.PREV_TICKET_KOD = 0) OR (T.PREV_TICKET_KOD IS NULL))");
  if (checkInf) c += QStringLiteral(" AND (T.CHECK_INF > 0) AND (T.CHECK_INF IS NOT NULL)");
  c += QStringLiteral(" AND (T.SEAT IS NOT NULL)");
  return c;
}

}  // namespace

std::vector<StatementSeat> StatementBySeat(db::Database& db, int cruiseWork, bool checkInf) {
  std::vector<StatementSeat> out;
  // Rows sharing a seat come out in ticket order, so repeated reads list them the same way.
  const QString sql = QStringLiteral(
                          "SELECT T.SEAT, T.TO_ST, T.DOP_SEAT, S.NAME FROM TICKET T "
                          "LEFT JOIN STATION S ON S.STATION = T.TO_ST") +
                      travelling(checkInf) + QStringLiteral(" ORDER BY T.SEAT, T.TICKET");
  for (const db::Row& r : db.query(sql, {cruiseWork})) {
    // Braces fill StatementSeat in declaration order, so DOP_SEAT lands in movedTo although the
    // SELECT reads it before the name.
    out.push_back(
        {r.toInt("SEAT"), r.toInt("TO_ST"), r.toString("NAME").trimmed(), r.toInt("DOP_SEAT")});
  }
  return out;
}

std::vector<StatementDestination> StatementByDestination(db::Database& db, int cruiseWork,
                                                         bool checkInf) {
  std::vector<StatementDestination> out;
  // MAX(S.NAME) only carries the name through the grouping. Each TO_ST has at most one station
  // row, and the LEFT JOIN leaves the name NULL when none matches. COUNT(*) is the number of
  // travelling tickets to that destination.
  const QString sql = QStringLiteral(
                          "SELECT T.TO_ST, MAX(S.NAME) AS NAME, COUNT(*) AS KOL FROM TICKET T "
                          "LEFT JOIN STATION S ON S.STATION = T.TO_ST") +
                      travelling(checkInf) + QStringLiteral(" GROUP BY T.TO_ST ORDER BY T.TO_ST");
  for (const db::Row& r : db.query(sql, {cruiseWork}))
    out.push_back({r.toInt("TO_ST"), r.toString("NAME").trimmed(), r.toInt("KOL")});
  return out;
}

}  // namespace trips

namespace trips {

std::vector<DayTrip> DayTimetable(db::Database& db, const QDate& day, int station) {
  std::vector<DayTrip> out;
  // Each call is its own query, so each kept trip costs two extra round trips.
  const auto name = [&db](int s) {
    return db.scalar(QStringLiteral("SELECT NAME FROM STATION WHERE STATION = ?"), {s})
        .toString()
        .trimmed();
  };
  for (const db::Row& r :
       db.query(QStringLiteral("SELECT * FROM INF_CRUISE_DAT(?) WHERE (RLAST <> ?) "
                               "ORDER BY RTIME_DEP"),
                {day, station})) {
    DayTrip t;
    t.trip = r.toInt("CRUISE");
    // Only a result of exactly 1 keeps the row; any other value skips the trip before its fields
    // are read.
    if (CruiseRunsOn(db, t.trip, day) != 1) continue;
    t.departure = r.toTime("RTIME_DEP");
    t.nomer = r.toString("NOMER").trimmed();
    t.route = r.toString("NAMEROUTE").trimmed();
    t.vid = r.toString("VID").trimmed();
    t.transit = r.toString("INF_TRANSIT").trimmed();
    t.turnaround = r.toTime("TIME_OBR");
    t.actual = r.toTime("TIME_FACT");
    t.status = r.toString("STATUS").trimmed();
    t.first = r.toInt("RFIRST");
    t.last = r.toInt("RLAST");
    t.firstName = name(t.first);
    t.lastName = name(t.last);
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace trips
