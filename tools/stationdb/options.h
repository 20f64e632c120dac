#pragma once
// Command line of stationdb, kept apart from main() so that it can be tested.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "db/schema.h"

namespace tools {

struct CreateOptions {
  QString location;
  db::DbKind kind = db::DbKind::Station;
  bool demo = false;
  QString error;  // empty when the arguments are usable
};

CreateOptions parseCreateOptions(const QStringList& args);

// stationdb user add NAME --role desk|admin --database host[/port]:path
// stationdb user grant NAME --role desk|admin --database host[/port]:path: a user made
// already (in the station database) gets its role in another database of the same server,
// such as the report database.
struct UserOptions {
  bool create = true;  // "add": the server user is made too; "grant": the role only
  QString name;
  QString role;  // "ST_DESK" or "ST_ADMIN"
  QString database;
  QString error;  // empty when the arguments are usable
};
UserOptions parseUserOptions(const QStringList& args);
// stationdb network DATABASE --own KOD [--peer KOD=LOCATION]...: which station of the
// directory the database works as (SETTING.STATION and KOD_REPORT) and where other stations'
// databases live (STATION.IP), for working for another station.
struct NetworkOptions {
  QString database;
  QString own;                           // STATION.KOD, empty: unchanged
  QList<QPair<QString, QString>> peers;  // KOD, location
  QString error;                         // empty when the arguments are usable
};
NetworkOptions parseNetworkOptions(const QStringList& args);
// stationdb check DATABASE: what the credentials a desk would use (ISC_USER/ISC_PASSWORD,
// ST_CREDENTIALS or station.credentials, ST_DB_ROLE) may do there.
struct CheckOptions {
  QString database;
  QString error;  // empty when the arguments are usable
};
CheckOptions parseCheckOptions(const QStringList& args);
QString usage();
// Joins the lines of a database error so that it fits one line.
QString oneLine(const QString& text);

}  // namespace tools
