#pragma once
// station.ini, the desk's five-line configuration, and station.conf, the few settings this
// platform needs beyond it (folders that were fixed drive paths on the original desks).

#include <QString>
#include <QStringList>
#include <vector>

namespace desk {

struct StationIni {
  bool found = false;  // false: the file was missing and every line is empty
  QString lines[5];    // raw lines 1..5 as read (missing lines are empty)

  // Reads "station.ini" in folder.
  static StationIni read(const QString& folder);
};

// Optional "station.conf" (INI) in the working folder:
//   [paths]  station_base=<default database when line 1 is empty>  log_dir=<daily logs>
//            export_dir=<files other programs read: the station list's station.dbf>
//            accounting_dir=<the cash orders' DBF tables the accounting system reads>
//   [fiscal] timeout_ms=<driver service time-out>
//            service_port=<port of the driver service on this machine, 5557 when not given>
//   [security] allowed_hosts=<servers besides the home one this desk sends its database
//              credentials to, separated by commas or blanks: "host" or "host/port">
struct LocalConfig {
  QString workDir;
  QString defaultStationBase;  // "BAZA/STATION.GDB" in the working folder
  QString logDir;              // "LOG/" in the working folder
  QString exportDir;           // "EXPORT/" in the working folder
  QString accountingDir;       // "EXPORT/ACCOUNTING/" in the working folder
  int fiscalTimeoutMs = 10000;
  int fiscalServicePort = 0;  // 0: the client's own default
  QStringList allowedHosts;

  static LocalConfig read(const QString& workDir);
};

// The server a database location names: "host" of "host:path", "host/port" of
// "host/port:path"; empty for a file on this machine (the embedded engine).
QString ServerOf(const QString& location);
// Whether a desk whose home database is home may connect its credentials to location: a
// file on this machine, the home server, or a server of allowed ("host" matches the host on
// any port, "host/port" that port only; case is ignored).
bool ServerAllowed(const QString& location, const QString& home, const QStringList& allowed);

// "3, 5 ,7" -> {3,5,7}; blank pieces and pieces that are no number are skipped; at most
// `limit` numbers are used.
std::vector<int> parseDeskList(const QString& text, int limit = 100);
bool IsTerminalDesk(const QString& list, int desk);

}  // namespace desk
