#pragma once
// The fee rates a directory row carries (station fee, advance-sale commission, baggage,
// deduction from the carrier, the first three with a unit flag) and the dated rate rows of
// routes (ROUTE_PROC) and of carriers by trip kind (CARRIER_TYPE_CRUISE). Their rules are the
// same for every table that holds them, so they are written once here:
//  - a rate is changed or cleared (NULL: "not set here", the fare then looks further), and a
//    unit flag switches between an amount ("T") and a percentage;
//  - at most one rate row of an owner (and trip kind) is open: a row is closed on a day after
//    its first day, and only the latest closed row may be opened again while none is open.
// Table and column names come from the descriptors below, never from input; every value is a
// bound parameter. Database errors propagate as db::Error.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "db/database.h"

namespace reference {

enum class Rate { StTake, Komission, Baggage, RetPrice };

// The rate's column ("ST_TAKE", ...) and its unit flag column (empty for RET_PRICE).
QString rateColumn(Rate rate);
QString fixColumn(Rate rate);
// The unit shown beside a rate: "руб" for an amount, " % " for a percentage.
QString unitText(bool fix);
// A rate as the lists show it: two decimals, empty when not set.
QString rateText(const std::optional<double>& value);

// The four rates and three flags of one row.
struct Rates {
  std::optional<double> stTake, komission, baggage, retPrice;
  bool stTakeFix = false, komissionFix = false, baggageFix = false;

  std::optional<double> value(Rate rate) const;
  bool fix(Rate rate) const;
  static Rates read(const db::Row& row);
};

// A table whose rows carry the rates: its name and key column.
struct RateTable {
  QString table;
  QString key;
};
inline const RateTable kRouteTable{QStringLiteral("ROUTE"), QStringLiteral("ROUTE")};
inline const RateTable kRouteRates{QStringLiteral("ROUTE_PROC"), QStringLiteral("ROUTE_PROC")};
inline const RateTable kCarrierRates{QStringLiteral("CARRIER_TYPE_CRUISE"),
                                     QStringLiteral("CARRIER_TYPE_CRUISE")};
inline const RateTable kTripRates{QStringLiteral("CRUISE_PROC"), QStringLiteral("CRUISE_PROC")};
inline const RateTable kStationTypeRates{QStringLiteral("TYPE_CRUISE"),
                                         QStringLiteral("TYPE_CRUISE")};

// A value stored (nullopt: cleared to NULL). Returns whether a row changed.
bool setRate(db::Database& db, const RateTable& t, int key, Rate rate,
             const std::optional<double>& value);
// "T" becomes "F", anything else "T". No-op for RET_PRICE (it has no unit).
bool toggleFix(db::Database& db, const RateTable& t, int key, Rate rate);

// A dated rate row of a route or of a carrier by trip kind.
struct RateRow {
  int key = 0;
  int owner = 0;  // ROUTE or CARRIER
  QString vid;    // trip kind of a carrier's row; empty for all kinds (NULL)
  bool vidNull = true;
  Rates rates;
  QDate begin, end;  // end invalid while the row is open
  bool closed() const { return end.isValid(); }
};

// The rows of an owner: a route's newest first, a carrier's by first day.
std::vector<RateRow> routeRateRows(db::Database& db, int route);
std::vector<RateRow> carrierRateRows(db::Database& db, int carrier);

enum class RowChange { Done, AlreadyClosed, WrongDate, NotClosed, ActiveExists, NotLatest, Gone };
// The message the cashier sees for a refusal; empty for Done.
QString rowChangeMessage(RowChange r);

// Closing on `day` (refused on or before the row's first day or when already closed).
RowChange closeRouteRate(db::Database& db, int row, const QDate& day);
RowChange closeCarrierRate(db::Database& db, int row, const QDate& day);
// Opening again: the row must be closed, no other row of its group open and its end the
// group's latest. The group is the route, or the carrier and trip kind (NULL with NULL).
RowChange reopenRouteRate(db::Database& db, int row);
RowChange reopenCarrierRate(db::Database& db, int row);
// The same two rules for a row of any rate table: closing, and opening again within the
// row's group, given as a condition over the table (with its parameters) from the caller's
// own constant text.
RowChange closeRateRow(db::Database& db, const RateTable& t, int row, const QDate& day);
RowChange reopenRateRow(db::Database& db, const RateTable& t, int row, const QString& groupWhere,
                        const db::Params& groupParams);
bool deleteRateRow(db::Database& db, const RateTable& t, int row);

// A new open rate row of a route from `begin` (all rates unset, percentages); refused with
// ActiveExists while another row of the route is open. The new key in `key`.
RowChange addRouteRate(db::Database& db, int route, const QDate& begin, int* key = nullptr);

}  // namespace reference
