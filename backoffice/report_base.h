#pragma once
// The report database as the back office uses it: opened when a window needs it and closed
// again by whoever opened it, the powers of attorney of a carrier (L_PROXY) and the other
// stations of the network.

#include <QDate>
#include <QString>
#include <vector>

#include "db/database.h"

namespace desk {
class TDmSt;
}

namespace backoffice {

// What the cashier is shown when the report database cannot be opened.
QString reportBaseErrorMessage();  // " Ошибка при подключении к базе отчетов "

// The report database open while this lives: opened here when it was closed, and then
// closed again at the end; an open one is left as it is. Never throws.
class ReportBaseUse {
 public:
  explicit ReportBaseUse(desk::TDmSt& dm);
  ~ReportBaseUse();
  ReportBaseUse(const ReportBaseUse&) = delete;
  ReportBaseUse& operator=(const ReportBaseUse&) = delete;
  bool ok() const { return ok_; }

 private:
  desk::TDmSt& dm_;
  bool opened_ = false;
  bool ok_ = false;
};

struct ProxyRow {
  int proxy = 0;  // RPROXY
  QString name;   // RNAME, the holder
};

// The powers of attorney L_PROXY returns for a carrier (its report code), a route
// (NOMER_MNST) and a date, whose holder's name holds `search` (trimmed, any case), by name.
// Throws db::Error.
std::vector<ProxyRow> Proxies(db::Database& report, int carrier, int route, const QDate& date,
                              const QString& search);

// The route's name by its NOMER_MNST on the station database; empty below 1 or when none.
// Throws db::Error.
QString RouteNameByMnst(db::Database& station, int nomerMnst);

// The stations in service of the network other than `ownReportCode`: their database names
// and report codes. Throws db::Error.
struct NetworkStation {
  QString baseName;  // B_NAME
  int reportCode = 0;
};
std::vector<NetworkStation> OtherStations(db::Database& report, int ownReportCode);

}  // namespace backoffice
