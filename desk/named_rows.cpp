/*
 * Lists the key and name of directory rows whose lowercased name matches a LIKE pattern built from
 * the search text. statementOf supplies one fixed statement per directory, with the pattern bound
 * as its only parameter. RowsNamed runs it and trims each name.
 */
#include "desk/named_rows.h"

namespace desk {

namespace {

// One whole statement per directory: the table is never put into the text at run time.
const char* statementOf(NamedDirectory directory) {
  switch (directory) {
    case NamedDirectory::Station:
      return "SELECT STATION AS KEY_, NAME FROM STATION WHERE LOWER(NAME) LIKE ? "
             "ORDER BY NAME, STATION";
    case NamedDirectory::Carrier:
      return "SELECT CARRIER AS KEY_, NAME FROM CARRIER WHERE LOWER(NAME) LIKE ? "
             "ORDER BY NAME, CARRIER";
    case NamedDirectory::Route:
      return "SELECT ROUTE AS KEY_, NAME FROM ROUTE WHERE LOWER(NAME) LIKE ? ORDER BY NAME, ROUTE";
    case NamedDirectory::BusModel:
      return "SELECT MARK_BUS AS KEY_, NAME FROM MARK_BUS WHERE LOWER(NAME) LIKE ? "
             "ORDER BY NAME, MARK_BUS";
  }
  // An enum value not handled above yields an empty statement.
  return "";
}

}  // namespace

std::vector<std::pair<int, QString>> RowsNamed(db::Database& db, NamedDirectory directory,
                                               const QString& text, bool fragment) {
  // The text is trimmed and lowercased. For " Киев " this gives "киев%", or "%киев%" with
  // fragment. An empty text gives "%" and matches every row whose name is not null.
  const QString pattern =
      (fragment ? QStringLiteral("%") : QString()) + text.trimmed().toLower() + QLatin1Char('%');
  std::vector<std::pair<int, QString>> out;
  for (const db::Row& r : db.query(statementOf(directory), {pattern}))
    out.emplace_back(r.toInt("KEY_"), r.toString("NAME").trimmed());
  return out;
}

}  // namespace desk
