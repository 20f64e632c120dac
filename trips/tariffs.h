#pragma once
// Tariff lookups of a trip: the rates at a station on a date, the baggage rate of a ticket's
// trip, the calculation kind and the fares per length and between two stations, read from the
// same procedures the trip list and the sale use. Database errors propagate as db::Error.

#include <QDate>
#include <optional>

#include "db/database.h"

namespace trips {

// Rates of a trip at a station on a date (first row of TAKE_PROC_CRUISE_DAT); a missing row
// reads as zero rates.
struct FareRates {
  double price = 0;   // RPRICE
  double stTake = 0;  // percent of the fare
  bool stTakeFix = false;
  double komission = 0;  // percent of the fare
  double baggage = 0;    // percent of the fare per piece, or an amount per piece
  bool baggageFix = false;
  double retPrice = 0;
};
FareRates TakeProcCruiseDat(db::Database& db, int trip, int station, const QDate& date);
// The same rates without the price to the last stop (price stays 0): what a sale's fare
// needs, read from TRIP_RATES alone rather than pricing the whole trip on the server too.
FareRates TripRates(db::Database& db, int trip, int station, const QDate& date);

// Baggage rate of the trip a ticket belongs to, at its departure station and date.
struct BaggageRate {
  double rate = 0;
  bool fix = false;  // true: amount per piece; false: percent of the fare per piece
  // RBAGGAGE_FIX is exactly "F": the baggage ticket takes the rate as a percent only then,
  // and as an amount per place for any other value, NULL included.
  bool percent = false;
};
std::optional<BaggageRate> BaggageRateOf(db::Database& db, int ticket);
// SETTING.BAG_PROC, 0 when null.
double BagProc(db::Database& db);

// Tariff calculation kind of a trip on a date: the instance's CALC_TARIF, or 1 when the trip
// has no instance that day and its own CALC_TARIF is 1, else 0.
int CalcTarifOf(db::Database& db, int trip, const QDate& date);
// Fare per kilometre of a trip on a date (first row of RET_TARIF_LEN), 0 when none.
double TariffPerLength(db::Database& db, int trip, const QDate& date);
// Fare of a ticket on a trip between two stations on a date, from the same rates the trip
// list and the sale use (RET_TARIF).
double TicketFare(db::Database& db, int trip, int from, int to, const QDate& date);

}  // namespace trips
