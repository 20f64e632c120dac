#pragma once
// A station's own data beside the station directory: its rates by trip type (TYPE_CRUISE,
// dated rows of which at most one per type is open), the trip types themselves, the groups of
// destinations (GRUP_ST, GRUP_ST_INF), the station codes grouped into main and subordinate
// ones (INF_STATION) and the fees a trip pays at the station. The exchange of station codes
// with another station's database is station_exchange.h's.
//
// Rates with an empty type are stored with SHORT NULL and are compared only with other such
// rows. Every change is committed at once; the right to make it (the administrator's) is the
// window's to check. Every value is a bound parameter; database errors propagate as db::Error.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "db/database.h"
#include "reference/routes_rates.h"

namespace reference {

struct TypeRateRow {
  int key = 0;  // TYPE_CRUISE
  int station = 0;
  QString name;
  QString shortName;  // SHORT, empty for the rates of every type
  bool shortNull = true;
  Rates rates;
  QDate begin, end;
  bool closed() const { return end.isValid(); }
};

struct NewTypeRates {
  QString type;  // trimmed and upper-cased; empty: every type (SHORT NULL)
  std::optional<double> stTake, komission, baggage, retPrice;
  QDate begin;
};
enum class NewRatesResult { Done, OpenExists, Missing, BeforeLastClose };
QString newRatesMessage(NewRatesResult r);

enum class NewTypeResult { Done, NoStation, NoName, NoShort };
QString newTypeMessage(NewTypeResult r);

struct Group {
  int key = 0;
  QString name;
};
struct GroupMember {
  int key = 0;  // GRUP_ST_INF
  int station = 0;
  QString name;
};

struct CodeRow {
  int station = 0;
  QString name;
  QString kod;
  int fkod = 0, lkod = 0;
};

struct TripFees {
  double stTake = 0, komission = 0;
  QString text() const;  // "Ст. сбор = 1.50 Комиссия = 2.00"
};

class StationRates {
 public:
  explicit StationRates(db::Database& db) : db_(db) {}

  // Rates by trip type: the station's rows ("Типы рейсов"); the trip-type window lists them
  // newest first.
  std::vector<TypeRateRow> typeRows(int station, bool newestFirst = false);
  NewRatesResult addRates(int station, const NewTypeRates& r);
  RowChange closeRates(int row, const QDate& day);
  RowChange reopenRates(int row);
  bool deleteRow(int row);
  bool toggleUnit(int row, Rate rate);
  // A trip type of the station (the trip-type window).
  NewTypeResult addType(int station, const QString& name, const QString& shortName);

  std::vector<Group> groups();
  std::vector<GroupMember> members(int group);
  int addGroup(const QString& name);  // 0 for a blank name
  // False when the station is in the group already.
  bool addMember(int group, int station);
  void deleteMember(int member);
  void deleteGroup(int group);  // with its members, in one transaction

  // Main codes (RLKOD 0) whose name contains the text; the subordinate codes of a main code.
  std::vector<CodeRow> mainCodes(const QString& text);
  std::vector<CodeRow> subCodes(int fkod);

  // TAKE_PROC_CRUISE_DAT(trip, station, date) with the tariff calculation, else
  // TAKE_PROC(trip's VID, station).
  TripFees tripFees(int trip, int station, const QDate& date, bool calcTarif);

 private:
  db::Database& db_;
};

}  // namespace reference
