// The one database class: connections, the statement cache, transactions and the tracer. It
// stays one file (a little over 600 lines) because those share one private state; the client
// library's plumbing (errors, descriptor areas, conversions) is in firebird.cpp.
#include "db/database.h"

#include <ibase.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTextStream>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "db/firebird.h"

namespace db {

using namespace fb;

namespace {

constexpr unsigned short kDialect = SQL_DIALECT_V6;
// Statements kept per connection. A desk issues a few hundred distinct texts at most; the
// bound keeps a program that builds texts (reports, filters) from holding server memory.
constexpr int kMaxStatements = 256;

// Bumped by every DDL this process runs. A prepared statement keeps the triggers and
// procedures it was compiled with, so every connection prepares its statements again after
// definitions changed (DDL from another process reaches a connection when it reopens).
std::atomic<quint64> definitionsGeneration{0};

void readCredentialFile(const QString& path, Credentials& c) {
  QFile f(path);
  if (!f.exists()) return;
  // A password that the group or anyone else may read is no secret: refuse the file rather
  // than use it.
  const QFileDevice::Permissions shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther;
  if (f.permissions() & shared) {
    c.refusal = QStringLiteral(
                    "The credentials file %1 may be read by other users; allow its owner only "
                    "(chmod 600 %1)")
                    .arg(path);
    return;
  }
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    const int eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed().toLower();
    const QString val = line.mid(eq + 1).trimmed();
    if (key == "user") c.user = val;
    if (key == "password") c.password = val;
    if (key == "role") c.role = val;
  }
}

// "host:path" and "host/port:path" name a server; anything else a file of this machine.
bool isServerLocation(const QString& location) {
  const QString p = location.trimmed();
  const int colon = p.indexOf(':');
  return colon > 1 && !p.startsWith('/');
}

}  // namespace

Credentials Credentials::fromEnvironment() {
  Credentials c;
  c.user = qEnvironmentVariable("ISC_USER");
  c.password = qEnvironmentVariable("ISC_PASSWORD");
  if (c.user.isEmpty()) {
    QString file = qEnvironmentVariable("ST_CREDENTIALS");
    if (file.isEmpty()) file = "station.credentials";
    readCredentialFile(file, c);
  }
  if (qEnvironmentVariableIsSet("ST_DB_ROLE")) c.role = qEnvironmentVariable("ST_DB_ROLE");
  return c;
}

// ---- rows ------------------------------------------------------------------------------

int Row::indexOf(const QString& column) const {
  if (!columns_) return -1;
  for (int i = 0; i < columns_->size(); ++i)
    if (columns_->at(i).compare(column, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant Row::value(const QString& column) const {
  const int i = indexOf(column);
  return i < 0 ? QVariant() : values_.at(i);
}

QVariant Row::value(int index) const {
  return index >= 0 && index < values_.size() ? values_.at(index) : QVariant();
}

QString Row::columnName(int i) const {
  return columns_ && i >= 0 && i < columns_->size() ? columns_->at(i) : QString();
}

QDate Row::toDate(const QString& column) const {
  const QVariant v = value(column);
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  return v.toDate();
}

QTime Row::toTime(const QString& column) const {
  const QVariant v = value(column);
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
  return v.toTime();
}

QDateTime Row::toDateTime(const QString& column) const {
  const QVariant v = value(column);
  if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
  return v.toDateTime();
}

QVariant nullInt() {
  return QVariant(QMetaType(QMetaType::Int));
}
QVariant nullString() {
  return QVariant(QMetaType(QMetaType::QString));
}
QVariant nullDouble() {
  return QVariant(QMetaType(QMetaType::Double));
}
QVariant nullDate() {
  return QVariant(QMetaType(QMetaType::QDate));
}

QString quoteLiteral(const QString& text) {
  QString t = text;
  t.replace('\'', "''");
  return '\'' + t + '\'';
}

// ---- the connection --------------------------------------------------------------------

// A statement prepared on the server, its result described once.
struct Database::Stmt {
  isc_stmt_handle handle = 0;
  int type = 0;  // isc_info_sql_stmt_*
  Sqlda in;
  std::vector<XSQLVAR> described;  // the parameters as the engine described them
  Sqlda out;
  std::vector<std::vector<char>> buffers;  // output data, one per column
  std::vector<short> nulls;
  std::shared_ptr<const QStringList> columns;
  bool writes = false;  // found to write: runs outside begin() in a write transaction
  // Reads the monitoring tables, whose contents stay as they were at a transaction's first
  // look: outside begin() it gets a fresh read transaction of its own every time.
  bool monitoring = false;
  quint64 lastUse = 0;

  bool isSelect() const {
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
  }
};

struct Database::Impl {
  isc_db_handle db = 0;
  isc_tr_handle write = 0;  // begin() .. commit()/rollback()
  isc_tr_handle read = 0;   // the connection's implicit read transaction
  isc_tr_handle unit = 0;   // beginRead() .. endRead()
  int unitDepth = 0;
  int lockTimeout = 5;
  Database::Isolation isolation = Database::Isolation::ReadCommitted;
  int writeWaitMs = 0;     // the lock time-out of the open write transaction
  quint64 generation = 0;  // definitionsGeneration the kept statements were prepared under
  QHash<QString, Stmt*> cache;
  quint64 clock = 0;

  ~Impl() { qDeleteAll(cache); }

  static void drop(Stmt* s) {
    if (s->handle) {
      ISC_STATUS_ARRAY st;
      isc_dsql_free_statement(st, &s->handle, DSQL_drop);
    }
    delete s;
  }
  void dropAll() {
    for (Stmt* s : std::as_const(cache)) drop(s);
    cache.clear();
  }
  Stmt& statement(Database& self, const QString& sql, isc_tr_handle* tr);
  int execute(Database& self, Stmt& s, isc_tr_handle* tr, const QString& sql, const Params& params,
              Rows* rows, int maxRows, int waitMs);
  void startWrite(isc_tr_handle* tr);
  void endRead(Database& self);  // the implicit read transaction, after an error
};

namespace {

void trace(const Database& d, Database::TraceStep step, const QString& sql = {},
           const Params& params = {}) {
  if (Database::tracer) Database::tracer(d, step, sql, params);
}

}  // namespace

Database::Database(QString name) : d_(std::make_unique<Impl>()), name_(std::move(name)) {
  bool ok = false;
  const int t = qEnvironmentVariableIntValue("ST_DB_LOCK_TIMEOUT_S", &ok);
  if (ok && t > 0) d_->lockTimeout = t;
  if (qEnvironmentVariable("ST_DB_WRITE_ISOLATION").compare("snapshot", Qt::CaseInsensitive) == 0)
    d_->isolation = Isolation::Snapshot;
}

Database::~Database() {
  close();
}

Database::Isolation Database::writeIsolation() const {
  return d_->isolation;
}
void Database::setWriteIsolation(Isolation i) {
  d_->isolation = i;
}

int Database::lockTimeout() const {
  return d_->lockTimeout;
}
void Database::setLockTimeout(int seconds) {
  d_->lockTimeout = seconds > 0 ? seconds : 1;
}

void Database::open(const QString& location, const Credentials& creds) {
  close();
  if (!creds.refusal.isEmpty()) throw Error(creds.refusal);
  const bool server = isServerLocation(location);
  QString user = creds.user;
  if (user.isEmpty()) {
    // The embedded engine trusts the name it is given; a server gets none by default.
    if (server)
      throw Error(
          QStringLiteral("No database user for the server: set ISC_USER and ISC_PASSWORD or write "
                         "station.credentials"));
    user = QStringLiteral("SYSDBA");
  }
  std::vector<char> dpb{char(isc_dpb_version1)};
  auto add = [&](char tag, const QByteArray& v) {
    dpb.push_back(tag);
    dpb.push_back(static_cast<char>(v.size()));
    dpb.insert(dpb.end(), v.begin(), v.end());
  };
  add(isc_dpb_user_name, user.toUtf8());
  if (!creds.password.isEmpty()) add(isc_dpb_password, creds.password.toUtf8());
  if (!creds.role.isEmpty()) add(isc_dpb_sql_role_name, creds.role.toUtf8());
  add(isc_dpb_lc_ctype, "UTF8");
  // The password goes to a server only through Srp, never the legacy hash a listener could
  // replay: a server that offers nothing else is refused.
  if (server) add(isc_dpb_config, QByteArrayLiteral("AuthClient = Srp"));
  // "host:path" and "host/port:path" go to a server, a bare path to the embedded engine:
  // the client library reads the location the same way.
  const QByteArray path = location.trimmed().toUtf8();
  ISC_STATUS_ARRAY st;
  isc_db_handle h = 0;
  if (isc_attach_database(st, 0, path.constData(), &h, static_cast<short>(dpb.size()),
                          dpb.data())) {
    const Error e = makeError(st);
    throw Error(e.text().isEmpty() ? QStringLiteral("cannot open ") + location : e.text(), e.kind(),
                {}, e.code());
  }
  d_->db = h;
  location_ = location;
  inTransaction_ = false;
}

void Database::close() {
  if (!d_->db) return;
  ISC_STATUS_ARRAY st;
  if (d_->write) isc_rollback_transaction(st, &d_->write);
  inTransaction_ = false;
  if (d_->unit) {
    trace(*this, TraceStep::Commit);
    isc_commit_transaction(st, &d_->unit);
  }
  d_->unitDepth = 0;
  if (d_->read) {
    trace(*this, TraceStep::Commit);
    isc_commit_transaction(st, &d_->read);
  }
  // Whatever failed above (a lost connection) leaves handles the detach releases.
  d_->write = d_->unit = d_->read = 0;
  d_->dropAll();
  isc_detach_database(st, &d_->db);
  d_->db = 0;
  location_.clear();
}

bool Database::isOpen() const {
  return d_->db != 0;
}

Database::Tracer Database::tracer;

namespace {

void ensureRead(Database& d, isc_db_handle* db, isc_tr_handle* read) {
  if (*read) return;
  trace(d, Database::TraceStep::Begin);
  static const auto readTpb = tpb({char(isc_tpb_read), char(isc_tpb_read_committed),
                                   char(isc_tpb_rec_version), char(isc_tpb_nowait)});
  ISC_STATUS_ARRAY st;
  if (isc_start_transaction(st, read, 1, db, static_cast<unsigned short>(readTpb.size()),
                            readTpb.data()))
    throw makeError(st);
}

}  // namespace

// The statement for a text: from the cache, or prepared now (in tr) and kept.
Database::Stmt& Database::Impl::statement(Database& self, const QString& sql, isc_tr_handle* tr) {
  Impl& d = *this;
  if (Stmt* s = d.cache.value(sql)) {
    s->lastUse = ++d.clock;
    return *s;
  }
  trace(self, TraceStep::Prepare, sql);
  auto s = std::make_unique<Stmt>();
  ISC_STATUS_ARRAY st;
  if (isc_dsql_allocate_statement(st, &d.db, &s->handle)) throw makeError(st);
  auto fail = [&]() {
    const Error e = makeError(st);
    Impl::drop(s.release());
    return e;
  };
  const QByteArray text = sql.toUtf8();
  s->out = makeSqlda(16);
  if (isc_dsql_prepare(st, tr, &s->handle, 0, text.constData(), kDialect, s->out.get()))
    throw fail();
  if (s->out->sqld > s->out->sqln) {
    s->out = makeSqlda(s->out->sqld);
    if (isc_dsql_describe(st, &s->handle, kDialect, s->out.get())) throw fail();
  }
  s->in = makeSqlda(16);
  if (isc_dsql_describe_bind(st, &s->handle, kDialect, s->in.get())) throw fail();
  if (s->in->sqld > s->in->sqln) {
    s->in = makeSqlda(s->in->sqld);
    if (isc_dsql_describe_bind(st, &s->handle, kDialect, s->in.get())) throw fail();
  }
  s->described.assign(s->in->sqlvar, s->in->sqlvar + s->in->sqld);
  char info[16];
  readInfo(st, &s->handle, isc_info_sql_stmt_type, info, sizeof info);
  if (st[0] == 1 && st[1]) throw fail();
  if (info[0] == isc_info_sql_stmt_type) {
    const short len = short(isc_vax_integer(info + 1, 2));
    s->type = int(isc_vax_integer(info + 3, len));
  }
  // The result described once: buffers and names for every row of every execution.
  const int n = s->out->sqld;
  s->buffers.resize(n);
  s->nulls.resize(n);
  QStringList names;
  for (int i = 0; i < n; ++i) {
    XSQLVAR& v = s->out->sqlvar[i];
    const int type = v.sqltype & ~1;
    s->buffers[i].resize(std::size_t(v.sqllen) + (type == SQL_VARYING ? 2 : 0) + 1);
    v.sqldata = s->buffers[i].data();
    v.sqlind = &s->nulls[i];
    names << QString::fromUtf8(v.aliasname, v.aliasname_length);
  }
  s->columns = std::make_shared<const QStringList>(std::move(names));
  s->writes = !(s->isSelect() || s->type == isc_info_sql_stmt_exec_procedure);
  s->monitoring = sql.contains(QLatin1String("MON$"), Qt::CaseInsensitive);
  s->lastUse = ++d.clock;
  Stmt* out = s.release();
  // Definitions change under DDL: it is run once and never kept.
  if (out->type == isc_info_sql_stmt_ddl) return *out;
  if (d.cache.size() >= kMaxStatements) {
    auto oldest = d.cache.begin();
    for (auto it = d.cache.begin(); it != d.cache.end(); ++it)
      if (it.value()->lastUse < oldest.value()->lastUse) oldest = it;
    Impl::drop(oldest.value());
    d.cache.erase(oldest);
  }
  d.cache.insert(sql, out);
  return *out;
}

int Database::Impl::execute(Database& self, Stmt& s, isc_tr_handle* tr, const QString& sql,
                            const Params& params, Rows* rows, int maxRows, int waitMs) {
  trace(self, TraceStep::Statement, sql, params);
  Binder bound(s.in.get(), s.described, params, &db, tr);
  ISC_STATUS_ARRAY st;
  QElapsedTimer timer;
  timer.start();
  // Firebird 3 reports a lapsed lock wait with the codes of an update conflict; a conflict
  // proper comes at once (a row committed after a snapshot began) or when the holder commits
  // during the wait, before the time-out.
  auto failed = [&]() { return makeError(st, waitMs > 0 && timer.elapsed() >= waitMs - 150); };
  auto row = [&]() {
    QVariantList values;
    values.reserve(s.out->sqld);
    for (int i = 0; i < s.out->sqld; ++i) values << readValue(s.out->sqlvar[i], &db, tr);
    return Row(s.columns, std::move(values));
  };
  if (s.isSelect()) {
    if (isc_dsql_execute(st, tr, &s.handle, kDialect, s.in.get())) throw failed();
    int fetched = 0;
    try {
      while (maxRows < 0 || fetched < maxRows) {
        const ISC_STATUS r = isc_dsql_fetch(st, &s.handle, kDialect, s.out.get());
        if (r == 100) break;
        if (r) throw failed();
        ++fetched;
        if (rows) rows->push_back(row());
      }
    } catch (...) {
      ISC_STATUS_ARRAY st2;
      isc_dsql_free_statement(st2, &s.handle, DSQL_close);
      throw;
    }
    if (isc_dsql_free_statement(st, &s.handle, DSQL_close)) throw makeError(st);
    return -1;
  }
  if (s.out->sqld > 0) {
    // A procedure's output parameters, or a DML statement's RETURNING: one row.
    if (isc_dsql_execute2(st, tr, &s.handle, kDialect, s.in.get(), s.out.get())) throw failed();
    if (rows && maxRows != 0) rows->push_back(row());
    return -1;
  }
  if (isc_dsql_execute(st, tr, &s.handle, kDialect, s.in.get())) throw failed();
  return rows ? -1 : affectedRows(&s.handle, s.type);
}

void Database::Impl::startWrite(isc_tr_handle* tr) {
  // The engine counts the time-out in whole seconds and gives up within the last one: one
  // second more makes the wait at least lockTimeout seconds.
  const auto writeTpb =
      isolation == Isolation::ReadCommitted
          ? tpb({char(isc_tpb_write), char(isc_tpb_read_committed), char(isc_tpb_rec_version),
                 char(isc_tpb_wait)},
                lockTimeout + 1)
          : tpb({char(isc_tpb_write), char(isc_tpb_concurrency), char(isc_tpb_wait)},
                lockTimeout + 1);
  ISC_STATUS_ARRAY st;
  if (isc_start_transaction(st, tr, 1, &db, static_cast<unsigned short>(writeTpb.size()),
                            writeTpb.data()))
    throw makeError(st);
}

void Database::Impl::endRead(Database& self) {
  if (!read) return;
  trace(self, TraceStep::Rollback);
  ISC_STATUS_ARRAY st;
  if (isc_rollback_transaction(st, &read)) read = 0;
}

int Database::run(const QString& sql, const Params& params, Rows* rows, int maxRows) {
  if (!isOpen()) throw notConnected();
  Impl& d = *d_;
  if (const quint64 g = definitionsGeneration.load(); g != d.generation) {
    d.dropAll();
    d.generation = g;
  }
  Stmt* s = d.cache.value(sql);
  if (s) {
    s->lastUse = ++d.clock;
  } else {
    // Any transaction of the attachment will do for preparing.
    isc_tr_handle* tr = inTransaction_ ? &d.write : d.unit ? &d.unit : nullptr;
    if (!tr) {
      ensureRead(*this, &d.db, &d.read);
      tr = &d.read;
    }
    s = &d.statement(*this, sql, tr);
  }
  std::unique_ptr<Stmt, void (*)(Stmt*)> once(nullptr, &Impl::drop);
  struct Bump {
    bool on = false;
    ~Bump() {
      if (on) ++definitionsGeneration;
    }
  } bump;
  if (s->type == isc_info_sql_stmt_ddl) {
    // Kept statements may hold the objects the DDL changes.
    once.reset(s);
    d.dropAll();
    bump.on = true;
  }
  if (inTransaction_)
    return d.execute(*this, *s, &d.write, sql, params, rows, maxRows, d.writeWaitMs);
  if (d.unit) return d.execute(*this, *s, &d.unit, sql, params, rows, maxRows, 0);
  if (s->monitoring && !s->writes) {
    trace(*this, TraceStep::Begin);
    isc_tr_handle tr = 0;
    static const auto freshTpb = tpb({char(isc_tpb_read), char(isc_tpb_read_committed),
                                      char(isc_tpb_rec_version), char(isc_tpb_nowait)});
    ISC_STATUS_ARRAY st;
    if (isc_start_transaction(st, &tr, 1, &d.db, static_cast<unsigned short>(freshTpb.size()),
                              freshTpb.data()))
      throw makeError(st);
    int result = 0;
    try {
      result = d.execute(*this, *s, &tr, sql, params, rows, maxRows, 0);
    } catch (...) {
      trace(*this, TraceStep::Rollback);
      isc_rollback_transaction(st, &tr);
      throw;
    }
    trace(*this, TraceStep::Commit);
    isc_commit_transaction(st, &tr);
    return result;
  }
  if (!s->writes) {
    ensureRead(*this, &d.db, &d.read);
    try {
      return d.execute(*this, *s, &d.read, sql, params, rows, maxRows, 0);
    } catch (const Error& e) {
      if (e.code() != isc_read_only_trans) {
        d.endRead(*this);
        throw;
      }
      // A procedure that writes: from now on it runs as a write.
      s->writes = true;
    }
  }
  trace(*this, TraceStep::Begin);
  isc_tr_handle tr = 0;
  d.startWrite(&tr);
  int result = 0;
  try {
    result = d.execute(*this, *s, &tr, sql, params, rows, maxRows, d.lockTimeout * 1000);
  } catch (...) {
    trace(*this, TraceStep::Rollback);
    ISC_STATUS_ARRAY st;
    isc_rollback_transaction(st, &tr);
    throw;
  }
  trace(*this, TraceStep::Commit);
  ISC_STATUS_ARRAY st;
  if (isc_commit_transaction(st, &tr)) {
    const Error e = makeError(st);
    ISC_STATUS_ARRAY st2;
    isc_rollback_transaction(st2, &tr);
    throw e;
  }
  return result;
}

Rows Database::query(const QString& sql, const Params& params) {
  Rows rows;
  run(sql, params, &rows, -1);
  return rows;
}

std::optional<Row> Database::first(const QString& sql, const Params& params) {
  Rows rows;
  run(sql, params, &rows, 1);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

QVariant Database::scalar(const QString& sql, const Params& params) {
  auto r = first(sql, params);
  if (!r || r->count() == 0) return {};
  return r->value(0);
}

int Database::exec(const QString& sql, const Params& params) {
  return run(sql, params, nullptr, 0);
}

qlonglong Database::generator(const QString& table, int step) {
  // Generator names cannot be parameters; only our own table names reach here.
  for (QChar ch : table)
    if (!(ch.isLetterOrNumber() || ch == '_')) throw Error("bad generator name " + table);
  return scalar(QStringLiteral("SELECT GEN_ID(GEN_%1,%2) AS ID FROM RDB$DATABASE")
                    .arg(table)
                    .arg(step))
      .toLongLong();
}

void Database::begin() {
  if (!isOpen()) throw notConnected();
  if (inTransaction_) throw Error(QStringLiteral("transaction already started"));
  trace(*this, TraceStep::Begin);
  d_->startWrite(&d_->write);
  d_->writeWaitMs = d_->lockTimeout * 1000;
  inTransaction_ = true;
}

void Database::commit() {
  if (!inTransaction_) return;
  trace(*this, TraceStep::Commit);
  inTransaction_ = false;
  ISC_STATUS_ARRAY st;
  if (isc_commit_transaction(st, &d_->write)) {
    const Error e = makeError(st);
    ISC_STATUS_ARRAY st2;
    if (isc_rollback_transaction(st2, &d_->write)) d_->write = 0;
    throw e;
  }
}

void Database::rollback() {
  if (!inTransaction_) return;
  trace(*this, TraceStep::Rollback);
  inTransaction_ = false;
  ISC_STATUS_ARRAY st;
  if (d_->write && isc_rollback_transaction(st, &d_->write)) d_->write = 0;
}

void Database::beginRead() {
  if (!isOpen()) throw notConnected();
  if (d_->unitDepth > 0) {
    ++d_->unitDepth;
    return;
  }
  trace(*this, TraceStep::Begin);
  static const auto unitTpb =
      tpb({char(isc_tpb_read), char(isc_tpb_concurrency), char(isc_tpb_nowait)});
  ISC_STATUS_ARRAY st;
  if (isc_start_transaction(st, &d_->unit, 1, &d_->db, static_cast<unsigned short>(unitTpb.size()),
                            unitTpb.data()))
    throw makeError(st);
  d_->unitDepth = 1;
}

void Database::endRead() {
  if (d_->unitDepth == 0 || --d_->unitDepth > 0) return;
  trace(*this, TraceStep::Commit);
  ISC_STATUS_ARRAY st;
  // Nothing to keep: a failure (a lost connection) only leaves the handle to the detach.
  if (isc_commit_transaction(st, &d_->unit)) d_->unit = 0;
}

bool Database::inReadTransaction() const {
  return d_->unitDepth > 0;
}

bool Database::isConnectionLost(const Error& e) {
  return e.kind() == ErrorKind::ConnectionLost;
}

Database::Transaction::Transaction(Database& db) : db_(db) {
  db_.begin();
}

Database::Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.rollback();
    } catch (const std::exception& e) {
      // A destructor must not throw; the engine rolls back what a lost connection held.
      qWarning() << "Rollback of" << db_.name() << "failed:" << e.what();
    }
  }
}

void Database::Transaction::commit() {
  done_ = true;
  db_.commit();
}

Database::ReadTransaction::ReadTransaction(Database& db) : db_(db) {
  db_.beginRead();
}

Database::ReadTransaction::~ReadTransaction() {
  try {
    db_.endRead();
  } catch (const std::exception& e) {
    qWarning() << "End of a read unit on" << db_.name() << "failed:" << e.what();
  }
}

}  // namespace db
