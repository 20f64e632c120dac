#pragma once
// Fresh embedded databases for tests: the schema is built once per build tree into a
// template file and every test gets its own copy.

#include <QString>

#include "db/schema.h"
#include "tests/support/printers.h"

namespace testsupport {

// A folder private to this test process, removed when it ends.
QString tempDir();

// Path of a new database file holding the whole schema (and the demo network with demo).
QString freshDatabase(db::DbKind kind = db::DbKind::Station, bool demo = false);

// The template file a kind of database is copied from, built on first use. With owner, its
// objects belong to that user (for databases a server serves to a user of its own).
QString templateDatabase(db::DbKind kind, bool demo, const QString& owner = {});

// Credentials for embedded test databases.
db::Credentials testCredentials();

}  // namespace testsupport
