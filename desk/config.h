#pragma once
// station.ini, the desk's five-line configuration, and station.conf, the few settings this
// platform needs beyond it (folders that were fixed drive paths on the original desks).

#include <QString>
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
//   [fiscal] timeout_ms=<driver service time-out>
struct LocalConfig {
  QString workDir;
  QString defaultStationBase;  // "BAZA/STATION.GDB" in the working folder
  QString logDir;              // "LOG/" in the working folder
  int fiscalTimeoutMs = 10000;

  static LocalConfig read(const QString& workDir);
};

// "3, 5 ,7" -> {3,5,7}; blank pieces and pieces that are no number are skipped; at most
// `limit` numbers are used.
std::vector<int> parseDeskList(const QString& text, int limit = 100);
bool IsTerminalDesk(const QString& list, int desk);

}  // namespace desk
