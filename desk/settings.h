#pragma once
// The one row of SETTING, read at start-up and kept for the whole run. Every window reads
// the station's rates, flags and limits from here. The row is read again only when it is
// reopened (the station connection moved to another station's database, or back home), so
// what is read while linked is that station's row.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "db/database.h"

namespace desk {

// The columns the rules read on every sale step, typed once whenever the row is read,
// written or changed here: no step asks the database for them again.
struct StationSettings {
  int station = 0;                  // STATION: this station
  int stDest = 0;                   // ST_DEST: default destination, 0 for none
  bool checkInf = false;            // CHECK_INF "T": the fiscal register is in use
  int dayRoll = 15;                 // DAY_ROLL: days on sale; null reads as 15
  std::optional<int> distanceSeat;  // DISTANCE_SEAT
  int contrSeat = 0;                // CONTR_SEAT: advance-sale seat limit, 0 for none
  bool hideSeat = false;            // HIDE_SEAT "T": seats are not chosen
  std::optional<QString> infSeat;   // INF_SEAT: the receipt's seat text when seats are hidden
  bool delZero = false;             // DEL_ZERO "T"
  int kolBaggage = 0;               // KOL_BAGGAGE
  int kolChar = 0;                  // KOL_CHAR: width of the statement number
  double komission = 0;             // KOMISSION
  int valKod = 0;                   // VAL_KOD
  std::optional<double> sumBg;      // SUM_BG
  bool yesStTake = false;           // YES_ST_TAKE "T"
  bool yesKomission = false;        // YES_KOMISSION "T"
  double dopStTake = 0;             // DOP_ST_TAKE
  double nds = 0;                   // NDS
  double bagProc = 0;               // BAG_PROC
};

class Settings {
 public:
  // Every column in table order.
  static const QStringList& columns();
  // The columns a row created by the workstation carries (KOL_CHAR .. S_FNAME).
  static QStringList insertColumns();

  // Reads the row; false when the table is empty.
  bool load(db::Database& db);
  // Creates the row with the workstation's defaults (the database supplies the key) and
  // reads it back.
  void createDefault(db::Database& db);
  // Writes every column but SETTING and REMOTE_IP back to the row it was read from.
  void post(db::Database& db);

  bool loaded() const { return loaded_; }
  QVariant value(const QString& column) const { return values_.value(column); }
  bool isNull(const QString& column) const { return values_.value(column).isNull(); }
  int toInt(const QString& column) const { return values_.value(column).toInt(); }
  double toDouble(const QString& column) const { return values_.value(column).toDouble(); }
  QString str(const QString& column) const { return values_.value(column).toString(); }
  // "T" means yes; "F" and NULL mean no.
  bool flag(const QString& column) const { return str(column).trimmed() == "T"; }
  void set(const QString& column, const QVariant& v);
  // The typed columns of the row as last read or set.
  const StationSettings& typed() const { return typed_; }

  // Calculated fields, recomputed whenever the row is read.
  QString NStation, NSt_Dest, InfBg, InfKom, InfSt_Take, InfCalcTarif;

 private:
  void calcFields(db::Database& db);
  void retype();

  QVariantMap values_;
  StationSettings typed_;
  int key_ = 0;
  bool loaded_ = false;
};

}  // namespace desk
