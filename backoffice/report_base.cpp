/*
 * Opens the report database for as long as a ReportBaseUse lives, and runs three read queries: the
 * powers of attorney through L_PROXY on the report database, a route's name on the station
 * database and the other stations in service.
 */
#include "backoffice/report_base.h"

#include "desk/dmst.h"

namespace backoffice {

QString reportBaseErrorMessage() {
  return QStringLiteral(" Ошибка при подключении к базе отчетов ");
}

ReportBaseUse::ReportBaseUse(desk::TDmSt& dm) : dm_(dm) {
  // Already open: ok_ is set, but opened_ stays false, so the destructor leaves the database open
  // for whoever opened it.
  if (dm_.DbReport.isOpen()) {
    ok_ = true;
    return;
  }
  ok_ = opened_ = dm_.OpenReportBase();
}

ReportBaseUse::~ReportBaseUse() {
  if (opened_) dm_.CloseReportBase();
}

std::vector<ProxyRow> Proxies(db::Database& report, int carrier, int route, const QDate& date,
                              const QString& search) {
  QString sql = QStringLiteral("SELECT RPROXY, RNAME FROM L_PROXY(?, ?, ?)");
  db::Params params{carrier, route, date};
  // Compared against LOWER(RNAME), so " Ив " becomes "ив" and finds the name in any case; an empty
  // or blank search adds no WHERE and lists every row.
  const QString text = search.trimmed().toLower();
  if (!text.isEmpty()) {
    // Bound and compared with POSITION: '%' and '_' are plain characters here.
    sql += QStringLiteral(" WHERE POSITION(CAST(? AS VARCHAR(100)) IN LOWER(RNAME)) > 0");
    params << text;
  }
  sql += QStringLiteral(" ORDER BY RNAME");
  std::vector<ProxyRow> out;
  for (const db::Row& r : report.query(sql, params))
    out.push_back({r.toInt("RPROXY"), r.toString("RNAME").trimmed()});
  return out;
}

QString RouteNameByMnst(db::Database& station, int nomerMnst) {
  if (nomerMnst < 1) return {};
  // When several routes share the NOMER_MNST, the one with the lowest ROUTE is taken.
  return station
      .scalar("SELECT FIRST 1 NAME FROM ROUTE WHERE NOMER_MNST = ? ORDER BY ROUTE", {nomerMnst})
      .toString()
      .trimmed();
}

std::vector<NetworkStation> OtherStations(db::Database& report, int ownReportCode) {
  std::vector<NetworkStation> out;
  for (const db::Row& r :
       report.query("SELECT B_NAME, KOD_REPORT FROM STATION WHERE (IN_WORK = 'T') AND "
                    "(IN_WORK IS NOT NULL) AND (KOD_REPORT <> ?)",
                    {ownReportCode}))
    out.push_back({r.toString("B_NAME").trimmed(), r.toInt("KOD_REPORT")});
  return out;
}

}  // namespace backoffice
