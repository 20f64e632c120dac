/*
 * Creates Firebird databases and fills them from SQL scripts kept as Qt resources. buildDpb
 * assembles the parameter block for both creating and attaching. createDatabase creates an empty
 * file, attaches a ScriptRunner with the same dialect and runs the schema scripts of the kind,
 * then demo scripts when asked, dropping the database if any step throws. ScriptRunner splits each
 * script into statements and runs each in a transaction of its own over one attachment held for
 * its lifetime.
 */
#include "db/schema.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <vector>

#include "db/firebird.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper sits at file scope and is
// called before each resource lookup.
static void initSchemaResources() {
  Q_INIT_RESOURCE(schema);
}

namespace db {

using fb::statusText;

bool isLocalPath(const QString& location);

namespace {

// Each entry is a tag, one length byte and the value bytes; charset, dialect and page size are
// added only when creating.
std::vector<char> buildDpb(const QString& location, const Credentials& creds, int dialect,
                           bool create) {
  if (!creds.refusal.isEmpty()) throw Error(creds.refusal);
  const bool server = !isLocalPath(location);
  if (server && creds.user.isEmpty())
    throw Error(QStringLiteral("No database user for the server: set ISC_USER and ISC_PASSWORD"));
  std::vector<char> dpb;
  dpb.push_back(isc_dpb_version1);
  auto add = [&](char tag, const QByteArray& v) {
    dpb.push_back(tag);
    dpb.push_back(static_cast<char>(v.size()));
    dpb.insert(dpb.end(), v.begin(), v.end());
  };
  // SYSDBA is sent when no user is given, which can only happen for local paths.
  add(isc_dpb_user_name, creds.user.isEmpty() ? QByteArray("SYSDBA") : creds.user.toUtf8());
  if (!creds.password.isEmpty()) add(isc_dpb_password, creds.password.toUtf8());
  if (!creds.role.isEmpty()) add(isc_dpb_sql_role_name, creds.role.toUtf8());
  add(isc_dpb_lc_ctype, "UTF8");
  if (server) add(isc_dpb_config, QByteArrayLiteral("AuthClient = Srp"));
  if (create) {
    add(isc_dpb_set_db_charset, "UTF8");
    dpb.push_back(isc_dpb_sql_dialect);
    dpb.push_back(4);
    const int v = dialect;
    // The dialect as four little-endian bytes with only the low one set: 3 becomes 3, 0, 0, 0.
    dpb.insert(dpb.end(), {char(v & 0xff), 0, 0, 0});
    dpb.push_back(isc_dpb_page_size);
    dpb.push_back(4);
    dpb.insert(dpb.end(), {0, 0x20, 0, 0});  // 8192
  }
  return dpb;
}

}  // namespace

// Local unless a colon comes after the second character and the text does not start with '/':
// "C:/data/a.fdb" and "/srv/a:b" are local, "host:/data/a.fdb" is not.
bool isLocalPath(const QString& location) {
  const QString p = location.trimmed();
  const int colon = p.indexOf(':');
  return !(colon > 1 && !p.startsWith('/'));
}

ScriptRunner::ScriptRunner(const QString& location, const Credentials& creds, int dialect)
    : dialect_(dialect) {
  ISC_STATUS_ARRAY status;
  isc_db_handle h = 0;
  const QByteArray path = location.toUtf8();
  auto dpb = buildDpb(location, creds, dialect, false);
  if (isc_attach_database(status, 0, path.constData(), &h, static_cast<short>(dpb.size()),
                          dpb.data()))
    throw Error(statusText(status));
  handle_ = reinterpret_cast<void*>(static_cast<uintptr_t>(h));
}

ScriptRunner::~ScriptRunner() {
  if (!handle_) return;
  ISC_STATUS_ARRAY status;
  isc_db_handle h = static_cast<isc_db_handle>(reinterpret_cast<uintptr_t>(handle_));
  isc_detach_database(status, &h);
}

// Each statement commits on its own, so earlier statements stay committed when a later one fails.
void ScriptRunner::execute(const QString& statement) {
  ISC_STATUS_ARRAY status;
  isc_db_handle h = static_cast<isc_db_handle>(reinterpret_cast<uintptr_t>(handle_));
  isc_tr_handle tr = 0;
  if (isc_start_transaction(status, &tr, 1, &h, 0, nullptr)) throw Error(statusText(status));
  const QByteArray sql = statement.toUtf8();
  if (isc_dsql_execute_immediate(status, &h, &tr, 0, sql.constData(),
                                 static_cast<unsigned short>(dialect_), nullptr)) {
    // The text is taken first; the rollback reports into its own vector s2.
    const QString t = statusText(status);
    ISC_STATUS_ARRAY s2;
    isc_rollback_transaction(s2, &tr);
    throw Error(t);
  }
  if (isc_commit_transaction(status, &tr)) throw Error(statusText(status));
}

QStringList ScriptRunner::splitStatements(const QString& text) {
  QStringList out;
  QString term = ";";
  QString cur;
  const int n = text.size();
  int i = 0;
  auto flush = [&]() {
    const QString s = cur.trimmed();
    if (!s.isEmpty()) out << s;
    cur.clear();
  };
  while (i < n) {
    const QChar c = text[i];
    if (c == '-' && i + 1 < n && text[i + 1] == '-') {  // line comment
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {  // block comment kept out
      const int end = text.indexOf("*/", i + 2);
      i = end < 0 ? n : end + 2;
      // A space stands in for the comment so the words around it are not joined.
      cur += ' ';
      continue;
    }
    if (c == '\'' || c == '"') {  // quoted text may hold the terminator
      const int start = i++;
      while (i < n) {
        if (text[i] == c) {
          // A doubled quote is an escaped quote, not the end of the text.
          if (i + 1 < n && text[i + 1] == c) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      // The quoted run goes in whole with its closing quote; an unclosed quote takes the rest of
      // the text.
      cur += text.mid(start, i - start + 1);
      ++i;
      continue;
    }
    if (text.mid(i, term.size()) == term) {
      i += term.size();
      const QString s = cur.trimmed();
      static const QRegularExpression setTerm("^SET\\s+TERM\\s+(\\S+)\\s*$",
                                              QRegularExpression::CaseInsensitiveOption);
      const auto m = setTerm.match(s);
      // "SET TERM ^ ;" ends at the old terminator, leaving "SET TERM ^", so "^" becomes the
      // terminator and the command is not run.
      if (m.hasMatch()) {
        term = m.captured(1);
        cur.clear();
        continue;
      }
      // COMMIT lines are dropped because execute already commits each statement.
      if (s.compare("COMMIT", Qt::CaseInsensitive) == 0 ||
          s.compare("COMMIT WORK", Qt::CaseInsensitive) == 0) {
        cur.clear();
        continue;
      }
      flush();
      continue;
    }
    // "SET TERM ^ ;" is itself ended by the old terminator; handled above because the
    // new terminator is read from the text before it.
    cur += c;
    ++i;
  }
  // A last statement without a terminator is still kept.
  flush();
  return out;
}

void ScriptRunner::runScript(const QString& text, const QString& name) {
  const QStringList stmts = splitStatements(text);
  for (const QString& s : stmts) {
    try {
      execute(s);
    } catch (const Error& e) {
      // The message names the script, the engine's text and the first 300 characters of the
      // failing statement.
      throw Error(QStringLiteral("%1: %2\n%3").arg(name, e.text(), s.left(300)));
    }
  }
}

void createEmptyDatabase(const QString& location, const Credentials& creds, int dialect) {
  ISC_STATUS_ARRAY status;
  isc_db_handle h = 0;
  const QByteArray path = location.toUtf8();
  auto dpb = buildDpb(location, creds, dialect, true);
  if (isc_create_database(status, 0, path.constData(), &h, static_cast<short>(dpb.size()),
                          dpb.data(), 0))
    throw Error(statusText(status));
  // Detached at once; the scripts run over a later attachment.
  isc_detach_database(status, &h);
}

void dropDatabase(const QString& location, const Credentials& creds) {
  ISC_STATUS_ARRAY status;
  isc_db_handle h = 0;
  const QByteArray path = location.toUtf8();
  std::vector<char> dpb;
  try {
    // The dialect is written only when creating, so 3 here has no effect.
    dpb = buildDpb(location, creds, 3, false);
  } catch (const Error&) {
    return;  // nothing could have been created with these credentials either
  }
  if (isc_attach_database(status, 0, path.constData(), &h, static_cast<short>(dpb.size()),
                          dpb.data()))
    return;
  isc_drop_database(status, &h);
}

QString readResource(const QString& path) {
  initSchemaResources();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Error("missing script " + path);
  return QString::fromUtf8(f.readAll());
}

static QStringList listScripts(const QString& dir) {
  initSchemaResources();
  QDir d(dir);
  // Sorted by name, so scripts run in the order of their file names.
  QStringList names = d.entryList({"*.sql"}, QDir::Files, QDir::Name);
  QStringList out;
  for (const QString& n : names) out << dir + "/" + n;
  return out;
}

QStringList schemaScripts(DbKind kind) {
  switch (kind) {
    case DbKind::Station:
      return listScripts(":/db/schema/station");
    case DbKind::Report:
      return listScripts(":/db/schema/report");
    case DbKind::Archive:
      return listScripts(":/db/schema/archive");
  }
  return {};
}

QStringList demoScripts() {
  return listScripts(":/db/demo");
}

void createDatabase(const QString& location, const Credentials& creds, DbKind kind, bool demo) {
  // An existing local file is never overwritten; server locations are not checked.
  if (isLocalPath(location) && QFileInfo::exists(location))
    throw Error("file already exists: " + location);
  const int dialect = kind == DbKind::Archive ? 1 : 3;
  createEmptyDatabase(location, creds, dialect);
  try {
    ScriptRunner run(location, creds, dialect);
    for (const QString& s : schemaScripts(kind)) run.runScript(readResource(s), s);
    if (demo && kind == DbKind::Station)
      for (const QString& s : demoScripts()) run.runScript(readResource(s), s);
    // The demo network's side of the report database: its carriers.
    if (demo && kind == DbKind::Report)
      for (const QString& s : listScripts(":/db/demo/report")) run.runScript(readResource(s), s);
  } catch (...) {
    // The runner is already destroyed and detached here, so the drop attaches anew before the
    // original exception is rethrown.
    dropDatabase(location, creds);
    throw;
  }
}

}  // namespace db
