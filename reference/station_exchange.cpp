/*
 * Moves station records between this station's databases and those of other stations. One flow
 * sends a single station to each target with sendStationTo, which inserts or corrects it in its
 * own transaction, and sendSummary formats the per-station results. The other flow fills the local
 * REMOTE_INF list from another database with loadRemoteList, lets codes be edited with
 * setRemoteKod, and writes the coded rows back with sendRemoteList in a single transaction on that
 * database.
 */
#include "reference/station_exchange.h"

namespace reference {

QString sendOutcomeText(SendOutcome outcome) {
  switch (outcome) {
    case SendOutcome::Changed:
      return QStringLiteral("Изменено");
    case SendOutcome::Present:
      return QStringLiteral("Присутствует");
    case SendOutcome::Added:
      return QStringLiteral("Удачно");
    case SendOutcome::Failed:
      return QStringLiteral("Ошибка");
  }
  return {};
}

std::vector<NetworkStation> networkStations(db::Database& report, int ownKodReport) {
  std::vector<NetworkStation> out;
  for (const db::Row& r :
       report.query(QStringLiteral("SELECT B_NAME, KOD_REPORT FROM STATION WHERE (IN_WORK = 'T') "
                                   "AND (KOD_REPORT <> ?) ORDER BY KOD_REPORT"),
                    {ownKodReport}))
    out.push_back({r.toInt("KOD_REPORT"), r.toString("B_NAME").trimmed()});
  return out;
}

SendOutcome sendStationTo(db::Database& target, const StationRow& station, bool correct) {
  db::Database::Transaction t(target);
  SendOutcome outcome = SendOutcome::Added;
  if (const auto found = target.first(QStringLiteral("SELECT STATION FROM STATION WHERE KOD = ?"),
                                      {station.kod})) {
    // Returns before commit, so a station that is already present is left untouched.
    if (!correct) return SendOutcome::Present;
    target.exec(QStringLiteral("UPDATE STATION SET NAME = ?, IP = ?, RANK = ? WHERE STATION = ?"),
                {station.name, station.ip, station.rank, found->toInt("STATION")});
    outcome = SendOutcome::Changed;
  } else {
    // No STATION value is given, so the target database assigns the new row's key.
    target.exec(QStringLiteral("INSERT INTO STATION (NAME, KOD, IP, RANK) VALUES (?, ?, ?, ?)"),
                {station.name, station.kod, station.ip, station.rank});
  }
  t.commit();
  return outcome;
}

QString sendSummary(const std::vector<std::pair<int, SendOutcome>>& results) {
  QString text;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const QString code = QString::number(results[i].first);
    const QString result = sendOutcomeText(results[i].second);
    // Only the first entry has spaces around "=" and later ones start with a comma: {5 Added, 7
    // Present} gives "5 = Удачно\n\r,7=Присутствует\n\r".
    text += i == 0 ? code + QStringLiteral(" = ") + result
                   : QStringLiteral(",") + code + QStringLiteral("=") + result;
    text += QStringLiteral("\n\r");
  }
  return text;
}

std::vector<RemoteRow> remoteList(db::Database& db) {
  std::vector<RemoteRow> out;
  for (const db::Row& r :
       db.query(QStringLiteral("SELECT ID, KOD, NAME FROM REMOTE_INF ORDER BY NAME, ID")))
    out.push_back({r.toInt("ID"), r.toString("KOD").trimmed(), r.toString("NAME").trimmed()});
  return out;
}

void clearRemoteList(db::Database& db) {
  db.exec(QStringLiteral("DELETE FROM REMOTE_INF"));
}

int loadRemoteList(db::Database& db, db::Database& other, bool onlyWithoutCode) {
  QString sql = QStringLiteral("SELECT STATION, NAME, KOD FROM STATION");
  // Both checks are needed because KOD = '' does not match a NULL KOD.
  if (onlyWithoutCode) sql += QStringLiteral(" WHERE (KOD = '') OR (KOD IS NULL)");
  // The other database is read completely before the local transaction opens, so the local clear
  // and refill happen together.
  const db::Rows rows = other.query(sql + QStringLiteral(" ORDER BY NAME"));
  db::Database::Transaction t(db);
  clearRemoteList(db);
  for (const db::Row& r : rows)
    db.exec(
        QStringLiteral("INSERT INTO REMOTE_INF (ID, KOD, NAME) VALUES (?, ?, ?)"),
        {r.toInt("STATION"), r.isNull("KOD") ? db::nullString() : r.value("KOD"), r.value("NAME")});
  t.commit();
  return static_cast<int>(rows.size());
}

void setRemoteKod(db::Database& db, int id, const QString& kod) {
  db.exec(QStringLiteral("UPDATE REMOTE_INF SET KOD = ? WHERE ID = ?"), {kod.trimmed(), id});
}

int sendRemoteList(db::Database& other, const std::vector<RemoteRow>& rows, QString* failed) {
  db::Database::Transaction t(other);
  int sent = 0;
  for (const RemoteRow& r : rows) {
    // Rows with a blank code are skipped and not counted in the result.
    if (r.kod.trimmed().isEmpty()) continue;
    try {
      other.exec(QStringLiteral("UPDATE STATION SET KOD = ?, NAME = ? WHERE STATION = ?"),
                 {r.kod.trimmed(), r.name, r.id});
    } catch (const db::Error&) {
      // The row's name is stored before the rethrow; the transaction is not committed on this
      // path.
      if (failed) *failed = r.name;
      throw;
    }
    ++sent;
  }
  t.commit();
  return sent;
}

}  // namespace reference
