#pragma once
// The amounts of one ticket: carrier's fare, station fee, advance-sale commission, baggage,
// discount and value-added tax, computed from the trip row the cashier chose (the rates come
// from trips/tariffs.h). Also the carrier's share of an instance.
//
// Money is double precision, rounded to kopecks by base::moneyRounded. Amount texts always carry a
// point, whatever the locale.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "base/money.h"
#include "db/database.h"
#include "desk/settings.h"
#include "trips/carrier_share.h"
#include "trips/tariffs.h"

namespace sale {

using trips::FareRates;

// 1 for trips of kind "ВНР" (they carry value-added tax), 3 for every other trip.
int TaxNumber(const QString& tripKind);

// Fare categories of the sale window, stored in TICKET.DISCOUNT as their index.
enum DiscountCategory { Full = 0, Reduced50 = 1, FreeTravel = 2, Reduced75 = 3 };
// "Полный", "Льготный - 50%", "Бесплатный", "Льготный - 75%".
QString DiscountCategoryText(int index);
// The items the category box offers: without a commission rate at the station (KOMISSION 0
// or null) only the first two.
QStringList DiscountCategoryItems(bool stationHasKomission);

// The settings the calculation reads.
struct FareSettings {
  std::optional<double> sumBg;  // SUM_BG: fixed price per baggage piece when > 0
  int kolBaggage = 0;           // KOL_BAGGAGE; 0, negative or null means 2
  bool yesStTake = false;       // YES_ST_TAKE "T": discounted passengers pay the fee
  bool yesKomission = false;    // YES_KOMISSION "T": discounted passengers pay commission
  double dopStTake = 0;         // percent of the fare that is the fare's tax base
  double nds = 0;               // value-added tax rate, percent
  double bagProc = 0;           // percent of the baggage charge that is its tax base

  int baggageLimit() const { return kolBaggage > 0 ? kolBaggage : 2; }
  static FareSettings read(db::Database& db);  // from the SETTING row
  // From the data module's row, typed when it was read (no statement).
  static FareSettings from(const desk::StationSettings& s);
};

// What the sale window holds when the fare is asked for.
struct FareInput {
  int trip = 0;
  int departure = 0;    // departure station
  QDate date;           // chosen date
  QDate today;          // the desk's date
  double rprice = 0;    // RPRICE of the trip row: price with the station fee
  QString tripKind;     // CRUISE.VID
  QString baggageText;  // EdBg as typed; blank means no baggage
  int category = Full;  // index of the category box
};

struct FareRecord {
  double fare = 0;
  double stTake = 0;
  double komission = 0;
  int baggage = 0;  // pieces
  double priceBag = 0;
  double discount = 0;  // the fare before the category was applied (categories 1..3)
  double nds = 0;
  double ndsBag = 0;
  int taxNumber = 3;
  QString ndsText = "0.00";
  QString ndsBagText = "0.00";
  int category = Full;

  // The sum of the rounded parts; not rounded again.
  double total() const { return fare + stTake + komission + priceBag + nds + ndsBag; }
};

struct FareOutcome {
  bool ok = false;
  FareRecord fare;
  QString refusal;  // " Максимально мест " + limit when the baggage limit is exceeded
};

// The calculation itself, without the database and without messages.
FareOutcome ComputeFare(const FareInput& in, const FareRates& rates, const FareSettings& s);

// Reads the rates of the trip and computes; on too many baggage pieces shows the refusal
// through base::messages() and returns false (out is left untouched). Database errors propagate.
bool CalcFare(db::Database& db, const FareInput& in, const FareSettings& s, FareRecord& out);
// The amount due; nullopt when CalcFare refused.
std::optional<double> FareTotal(db::Database& db, const FareInput& in, const FareSettings& s);

// Price column of the trip list: RPRICE, plus RKOMIS for a date after today.
double TripListPrice(double rprice, double rkomis, const QDate& date, const QDate& today);

// Carrier's part of an instance's sales (cash orders): kept with the trips.
using trips::CarrierShare;
using trips::CarrierShareSettings;

}  // namespace sale
