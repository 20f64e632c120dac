#pragma once
// The carrier's part of a trip instance's sales: what a cash order pays the carrier for a
// statement. It lives with the trips so that both the sale statements and the payments reach
// it. Database errors propagate as db::Error.

#include "db/database.h"

namespace trips {

struct CarrierShareSettings {
  double stTake = 0;      // SETTING.ST_TAKE, percent kept by the station
  bool checkInf = false;  // SETTING.CHECK_INF "T": only registered tickets count
  int valKod = 1;         // SETTING.VAL_KOD; 2: prices before 01.09.2015 count double
  static CarrierShareSettings read(db::Database& db);
};

// The sum over the instance's sold tickets (not returned, not exchanged, with a seat) of
// (1 - ST_TAKE / 100) x (price + baggage + extra baggage of the ticket).
double CarrierShare(db::Database& db, int cruiseWork, const CarrierShareSettings& s);

}  // namespace trips
