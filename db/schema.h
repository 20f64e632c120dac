#pragma once
// Creating station, report and archive databases from the scripts kept with the program.

#include <QString>
#include <QStringList>

#include "db/database.h"

namespace db {

enum class DbKind { Station, Report, Archive };

// Runs statements straight through the Firebird client, one transaction per statement, so
// that DDL later in a script sees what came before. Understands "SET TERM" and comments.
class ScriptRunner {
 public:
  ScriptRunner(const QString& location, const Credentials& creds, int dialect);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  void execute(const QString& statement);  // throws Error
  // name is only for messages.
  void runScript(const QString& text, const QString& name);

  // Splits a script into statements the way isql does.
  static QStringList splitStatements(const QString& text);

 private:
  void* handle_ = nullptr;  // isc_db_handle, kept opaque so ibase.h stays out of headers
  int dialect_;
};

// Creates an empty database (UTF8, page size 8192) at location; throws Error.
void createEmptyDatabase(const QString& location, const Credentials& creds, int dialect);
// Removes a database; silently does nothing when it cannot be attached.
void dropDatabase(const QString& location, const Credentials& creds);

// The scripts of a kind, in the order they run: resource paths under ":/db/schema/<kind>/".
QStringList schemaScripts(DbKind kind);
QStringList demoScripts();
QString readResource(const QString& path);

// Creates the database and its whole schema; with demo, loads the demo network too.
// On any failure the half-created file is removed and Error is thrown.
void createDatabase(const QString& location, const Credentials& creds, DbKind kind,
                    bool demo = false);

// True when location names a file on this machine (not host:path).
bool isLocalPath(const QString& location);

}  // namespace db
