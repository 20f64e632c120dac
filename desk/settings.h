#pragma once
// The one row of SETTING, read at start-up and kept for the whole run. Every window reads
// the station's rates, flags and limits from here.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "db/database.h"

namespace desk {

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
  void set(const QString& column, const QVariant& v) { values_[column] = v; }

  // Calculated fields, recomputed whenever the row is read.
  QString NStation, NSt_Dest, InfBg, InfKom, InfSt_Take, InfCalcTarif;

 private:
  void calcFields(db::Database& db);

  QVariantMap values_;
  int key_ = 0;
  bool loaded_ = false;
};

}  // namespace desk
