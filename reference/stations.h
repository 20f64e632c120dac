#pragma once
// The station directory's rules: destinations searched by name or code, added, renamed and
// recategorised, the road distances between them, and the two operations that keep the list
// clean across the network, merging two destinations into one and deleting one. Every value
// is a bound parameter; database errors propagate as db::Error. Merging and deleting change
// many tables at once: each runs in one transaction, so a failure leaves nothing half done,
// and each asks the database for the administrator's right of the cashier first.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "db/database.h"

namespace reference {

struct StationRow {
  int key = 0;
  QString name, adres, rank, kod, ip;
  std::optional<double> stTake, komission, baggage;
  bool stTakeFix = false, komissionFix = false, baggageFix = false;
};

struct DistanceRow {
  int station = 0;  // the other station
  QString name;
  double len = 0;
  int key = 0;  // the DISTANCE row
};

enum class StationSearch { Name, Kod };

// The category a new station gets, as the category box lists them.
enum class StationRank { Station, Stop, Turn };
QString rankCode(StationRank rank);  // "АС", "ОСТ", "ПОВ"
// The category after rank in F6's cycle: "АС" → "ОСТ" → "ПОВ" → "АС", anything else "АС".
QString nextRank(const QString& rank);

// Which per-cent-or-amount flag of a station the context menu switches.
enum class StationFix { StTake, Komission, Baggage };

enum class DistanceAdd { Added, SameStation, Exists };
QString distanceAddMessage(DistanceAdd result);

enum class StationChange {
  Done,
  Missing,      // one of the two stations is not given
  SameStation,  // a station cannot be merged into itself
  OwnStation,   // this workstation's station is neither merged away nor deleted
  Referenced,   // tickets still name the station: it is merged, not deleted
  NoRight,      // the cashier lacks the administrator's right
};
// The text the cashier sees for a refusal (empty for Done).
QString stationChangeMessage(StationChange result);

class Stations {
 public:
  explicit Stations(db::Database& db) : db_(db) {}

  // text: trimmed, compared in lower case. prefix: names (codes) beginning with the text,
  // ordered by name (code); otherwise containing it, ordered by name or by key.
  std::vector<StationRow> list(const QString& text, StationSearch kind, bool prefix, bool byName);
  std::optional<StationRow> byKey(int key);

  // Inserts a station with the trimmed name; returns its key.
  int add(const QString& name, StationRank rank);
  // A blank name changes nothing (a station row without a name is not kept).
  void rename(int key, const QString& name);
  // F6: returns the category written.
  QString cycleRank(int key);
  void toggleFix(int key, StationFix which);
  // The code column takes digits only; anything else is refused with false.
  bool setKod(int key, const QString& kod);

  // The known distances of a station and the stations without one (selectable procedures
  // ST_DISTANCE and ST_NO_DISTANCE), filtered by the lower-case name (prefix or fragment).
  std::vector<DistanceRow> distances(int station, const QString& filter, bool prefix);
  std::vector<std::pair<int, QString>> withoutDistance(int station, const QString& filter,
                                                       bool prefix);
  // A distance between a and b in either direction is stored once.
  DistanceAdd addDistance(int a, int b, double len);
  void setDistance(int key, double len);
  void deleteDistance(int key);
  void deleteDistancesOf(int station);

  // Merges station `gone` into `keep` for the cashier: every row that names `gone` names
  // `keep` afterwards (routes, stops, fares, trip instances' stops and fares, baggage
  // documents, tickets, group members, rates by trip type the kept station lacks, the
  // default destination); `gone`'s distances go, and with deleteGone the station row itself.
  // One transaction; rolled back and rethrown on a database error.
  StationChange merge(int cashier, int keep, int gone, bool deleteGone);
  // Deletes the station with its distances, stops, their times and fares, its group
  // memberships and rates. Refused while tickets name it. One transaction.
  StationChange remove(int cashier, int station);

 private:
  std::vector<StationRow> read(const QString& sql, const db::Params& p);
  StationChange check(int cashier, int station);
  db::Database& db_;
};

// The stations of the report database (KOD_REPORT, NAME, B_NAME).
struct ReportStation {
  int kodReport = 0;
  QString name;
  QString location;  // B_NAME: the station database's location
};
std::vector<ReportStation> reportStations(db::Database& report);

// The whole station list in key order, as exports send it.
std::vector<std::pair<int, QString>> stationNames(db::Database& db);

}  // namespace reference
