#pragma once
// Stations exchanged with the other stations' databases. "На автостанции": a station of this
// directory sent by its code to the stations of the network that the report database lists as
// working; each gets the station added, or corrected when asked, in a transaction of its own,
// and the cashier sees one line per station. "Удаленная": another station's destinations
// loaded into the working list REMOTE_INF, given the codes of this directory's stations, and
// sent back, all of them in one transaction there. Every value is a bound parameter; database
// errors propagate as db::Error.

#include <QString>
#include <utility>
#include <vector>

#include "db/database.h"
#include "reference/stations.h"

namespace reference {

enum class SendOutcome { Changed, Present, Added, Failed };
// "Изменено", "Присутствует", "Удачно", "Ошибка".
QString sendOutcomeText(SendOutcome outcome);

// The stations of the report database that work (IN_WORK "T"), but this one.
struct NetworkStation {
  int kodReport = 0;
  QString location;  // B_NAME
};
std::vector<NetworkStation> networkStations(db::Database& report, int ownKodReport);

// The station found by its code in the target database is corrected (name, location,
// category) when `correct`, otherwise left; a station not found is added. Committed there;
// rolled back and rethrown on a database error.
SendOutcome sendStationTo(db::Database& target, const StationRow& station, bool correct);

// The message of a round: the first station "<code> = <result>", each further one
// ",<code>=<result>", every one followed by a line feed and a carriage return.
QString sendSummary(const std::vector<std::pair<int, SendOutcome>>& results);

// A row of the working list: a destination of the other station (its key there).
struct RemoteRow {
  int id = 0;
  QString kod, name;
};
std::vector<RemoteRow> remoteList(db::Database& db);
void clearRemoteList(db::Database& db);
// Empties the list and fills it with the other station's destinations, ordered by name; with
// onlyWithoutCode, those without a code. One transaction here; returns the rows loaded.
int loadRemoteList(db::Database& db, db::Database& other, bool onlyWithoutCode);
void setRemoteKod(db::Database& db, int id, const QString& kod);
// Gives the other station's destinations the codes and names of the rows that have a code, in
// one transaction there; returns how many were sent. On a database error nothing there
// changes, *failed names the row being sent, and the error is rethrown.
int sendRemoteList(db::Database& other, const std::vector<RemoteRow>& rows, QString* failed);

}  // namespace reference
