/*
 * Wraps the server's tariff procedures. Each function binds the trip, station and date, reads the
 * first row and maps its columns to plain values. When no row comes back it returns zeros, nullopt
 * or a fallback. readRates is shared by the two rate readers, so both fill the same FareRates
 * fields the same way.
 */
#include "trips/tariffs.h"

namespace trips {

namespace {

// The rate columns both rate procedures return.
void readRates(const db::Row& row, FareRates& r) {
  r.stTake = row.toDouble("RST_TAKE");
  r.stTakeFix = row.flag("RST_TAKE_FIX");
  r.komission = row.toDouble("RKOMISSION");
  r.baggage = row.toDouble("RBAGGAGE");
  r.baggageFix = row.flag("RBAGGAGE_FIX");
  r.retPrice = row.toDouble("RRET_PRICE");
}

}  // namespace

FareRates TakeProcCruiseDat(db::Database& db, int trip, int station, const QDate& date) {
  FareRates r;
  auto row = db.first("SELECT * FROM TAKE_PROC_CRUISE_DAT(?, ?, ?)", {trip, station, date});
  if (!row) return r;
  r.price = row->toDouble("RPRICE");
  readRates(*row, r);
  return r;
}

FareRates TripRates(db::Database& db, int trip, int station, const QDate& date) {
  FareRates r;
  auto row = db.first(
      "SELECT RST_TAKE, RST_TAKE_FIX, RKOMISSION, RBAGGAGE, RBAGGAGE_FIX, RRET_PRICE "
      "FROM TRIP_RATES(?, NULL, ?, ?)",
      {trip, station, date});
  if (!row) return r;
  readRates(*row, r);
  return r;
}

std::optional<BaggageRate> BaggageRateOf(db::Database& db, int ticket) {
  // The ticket's departure station, trip and instance date are joined first. An unknown ticket
  // gives nullopt, while a trip with no rate row gives a zeroed BaggageRate instead.
  auto t = db.first(
      "SELECT TICKET.FROM_ST AS ST, CRUISE.CRUISE AS CRUISE, CRUISE_WORK.DAT AS DEPT_DAT "
      "FROM TICKET, CRUISE_WORK, CRUISE "
      "WHERE (TICKET.CRUISE_WORK = CRUISE_WORK.CRUISE_WORK) "
      "AND (CRUISE_WORK.CRUISE = CRUISE.CRUISE) AND (TICKET.TICKET = ?)",
      {ticket});
  if (!t) return std::nullopt;
  auto r = db.first("SELECT RBAGGAGE, RBAGGAGE_FIX FROM TAKE_PROC_CRUISE_DAT(?, ?, ?)",
                    {t->toInt("CRUISE"), t->toInt("ST"), t->toDate("DEPT_DAT")});
  BaggageRate b;
  if (r) {
    b.rate = r->toDouble("RBAGGAGE");
    b.fix = r->flag("RBAGGAGE_FIX");
    // fix and percent come from one column read two ways. percent compares the trimmed text with
    // "F" exactly, so it does not depend on how flag interprets the value.
    b.percent = r->toString("RBAGGAGE_FIX").trimmed() == QLatin1String("F");
  }
  return b;
}

double BagProc(db::Database& db) {
  // The ordering decides which SETTING row supplies the value when the table holds several.
  return db.scalar("SELECT BAG_PROC FROM SETTING ORDER BY SETTING").toDouble();
}

int CalcTarifOf(db::Database& db, int trip, const QDate& date) {
  auto cw =
      db.first("SELECT CALC_TARIF FROM CRUISE_WORK WHERE (CRUISE = ?) AND (DAT = ?)", {trip, date});
  // An instance on that date wins even when its CALC_TARIF is not 1. Only without one does the
  // trip's own value apply, narrowed to 1 or 0 (a trip value of 2 gives 0).
  if (cw) return cw->toInt("CALC_TARIF");
  return db.scalar("SELECT CALC_TARIF FROM CRUISE WHERE CRUISE = ?", {trip}).toInt() == 1 ? 1 : 0;
}

double TariffPerLength(db::Database& db, int trip, const QDate& date) {
  auto row = db.first("SELECT * FROM RET_TARIF_LEN(?, ?)", {trip, date});
  return row ? row->toDouble("RTARIF") : 0.0;
}

double TicketFare(db::Database& db, int trip, int from, int to, const QDate& date) {
  return db.scalar("SELECT RTARIF FROM RET_TARIF(?, ?, ?, ?)", {trip, from, to, date}).toDouble();
}

}  // namespace trips
