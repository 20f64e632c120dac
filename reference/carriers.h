#pragma once
// The carrier directory's rules: carriers searched by name, and for one carrier its trips,
// its buses with their routes and its rates by trip kind (reference/routes_rates.h). The carriers
// themselves are not edited here. Every value is a bound parameter; database errors
// propagate as db::Error.

#include <QDate>
#include <QString>
#include <vector>

#include "db/database.h"
#include "reference/routes_rates.h"

namespace reference {

struct CarrierRow {
  int key = 0;
  int kodRep = 0;  // the report code, the same at every station
  QString kod;     // registry code
  QString name, adres, phone, director;
};

struct CarrierTrip {
  int key = 0;
  QString nomer;
  QString route;           // the route's name
  bool cancelled = false;  // VID_PERIOD NULL
};

struct CarrierBus {
  int key = 0;
  QString nomer;
  QString model;
};

class Carriers {
 public:
  explicit Carriers(db::Database& db) : db_(db) {}

  // text: trimmed, compared in lower case; prefix: names beginning with it, else containing it.
  std::vector<CarrierRow> list(const QString& text, bool prefix = false);
  // Every carrier in the order of their report codes.
  std::vector<CarrierRow> byReportCode();
  // The carrier's trips. Unless `all`, only those running on `today` (not cancelled, begun and
  // not yet ended) and not ending at `station`.
  std::vector<CarrierTrip> trips(int carrier, bool all, const QDate& today, int station);
  std::vector<CarrierBus> buses(int carrier);
  std::vector<RateRow> rateRows(int carrier) { return carrierRateRows(db_, carrier); }

 private:
  std::vector<CarrierRow> read(const QString& sql, const db::Params& p);
  db::Database& db_;
};

}  // namespace reference
