#pragma once
// The route directory's rules: the routes of the station database (searched by name, only
// those with a register number, or one route), each with its trips, its buses and its dated
// rate rows. Editing is limited to the fee rates (reference/routes_rates.h); routes themselves are
// not added, renamed or deleted here. Every value is a bound parameter; database errors
// propagate as db::Error.

#include <QString>
#include <vector>

#include "db/database.h"
#include "reference/routes_rates.h"

namespace reference {

struct RouteRow {
  int key = 0;
  QString name;
  int nomerMnst = 0;  // the register number; 0 when none (NULL or 0)
  int inSt = 0, outSt = 0;
  QString nameFirst, nameLast;  // names of the first and last station
  Rates rates;
  QString note;
};

struct RouteSearch {
  QString text;               // trimmed and compared in lower case; blank: every route
  bool prefix = false;        // names beginning with the text (typing); else containing it
  bool onlyNumbered = false;  // "Только с номерами"
};

struct RouteTrip {
  int key = 0;
  QString nomer;
};

struct RouteBus {
  int key = 0;  // ROUTE_BUS
  int bus = 0;
  QString nomer;      // plate
  QString modelName;  // the bus model's name
  int nomerMnst = 0;
  int carrierRep = 0;
  QString carrierName;
};

class Routes {
 public:
  explicit Routes(db::Database& db) : db_(db) {}

  std::vector<RouteRow> list(const RouteSearch& s);
  // One route as a list of one (empty when there is none).
  std::vector<RouteRow> one(int route);
  std::vector<RouteTrip> trips(int route);
  std::vector<RouteBus> buses(int route);
  std::vector<RateRow> rateRows(int route) { return routeRateRows(db_, route); }

 private:
  std::vector<RouteRow> read(const QString& sql, const db::Params& p);
  db::Database& db_;
};

// In another station's database: the register number taken off the routes that carry it.
// "Удачно", or "Ошибка" on any database error. Never throws.
QString removeRouteNumberAt(db::Database& other, int number);

}  // namespace reference
