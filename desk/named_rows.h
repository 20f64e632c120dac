#pragma once
// Rows of a directory picked by their name: the search behind every "find by name" chooser of
// the desk's windows (stations, carriers, routes, bus models).

#include <QString>
#include <utility>
#include <vector>

#include "db/database.h"

namespace desk {

// The directories searched by name; each one's key column bears its table's name.
enum class NamedDirectory { Station, Carrier, Route, BusModel };

// Key and trimmed name of each row whose name begins with text (or, with fragment, holds it),
// case aside, in the order of the names.
std::vector<std::pair<int, QString>> RowsNamed(db::Database& db, NamedDirectory directory,
                                               const QString& text, bool fragment);

}  // namespace desk
