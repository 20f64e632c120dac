#include "db/database.h"

#include <ibase.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTextStream>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace db {

namespace {

constexpr unsigned short kDialect = SQL_DIALECT_V6;
// Statements kept per connection. A desk issues a few hundred distinct texts at most; the
// bound keeps a program that builds texts (reports, filters) from holding server memory.
constexpr int kMaxStatements = 256;
constexpr short kCharsetUtf8 = 4;

// Bumped by every DDL this process runs. A prepared statement keeps the triggers and
// procedures it was compiled with, so every connection prepares its statements again after
// definitions changed (DDL from another process reaches a connection when it reopens).
std::atomic<quint64> definitionsGeneration{0};

// ---- errors ----------------------------------------------------------------------------

QString statusText(const ISC_STATUS* status) {
  QString text;
  char buf[1024];
  const ISC_STATUS* p = status;
  while (fb_interpret(buf, sizeof buf, &p)) {
    if (!text.isEmpty()) text += "\n";
    text += QString::fromUtf8(buf);
  }
  return text.isEmpty() ? QStringLiteral("database error") : text;
}

// The codes of a status vector, with the first string argument after each code.
struct Code {
  ISC_STATUS code;
  QString firstString;
};

std::vector<Code> codesOf(const ISC_STATUS* s) {
  std::vector<Code> out;
  while (*s != isc_arg_end) {
    const ISC_STATUS arg = *s++;
    switch (arg) {
      case isc_arg_gds:
        out.push_back({*s++, {}});
        break;
      case isc_arg_string:
      case isc_arg_interpreted:
      case isc_arg_sql_state: {
        const char* str = reinterpret_cast<const char*>(*s++);
        if (arg == isc_arg_string && !out.empty() && out.back().firstString.isEmpty() && str)
          out.back().firstString = QString::fromUtf8(str);
        break;
      }
      case isc_arg_cstring: {
        const auto len = static_cast<qsizetype>(*s++);
        const char* str = reinterpret_cast<const char*>(*s++);
        if (!out.empty() && out.back().firstString.isEmpty() && str)
          out.back().firstString = QString::fromUtf8(str, len);
        break;
      }
      case isc_arg_warning:  // warnings follow the errors; they decide nothing here
        return out;
      default:  // isc_arg_number and the operating system's codes
        ++s;
        break;
    }
  }
  return out;
}

bool has(const std::vector<Code>& codes, ISC_STATUS c) {
  for (const Code& x : codes)
    if (x.code == c) return true;
  return false;
}

// lockWaited: the failed statement ran in a transaction that waits for locks and waited
// until its time-out lapsed (Firebird 3 reports a lapsed wait with the codes of a conflict).
Error makeError(const ISC_STATUS* status, bool lockWaited = false) {
  const QString text = statusText(status);
  const auto codes = codesOf(status);
  const long first = codes.empty() ? 0 : long(codes.front().code);
  ErrorKind kind = ErrorKind::Other;
  QString exception;
  for (const Code& c : codes) {
    switch (c.code) {
      case isc_network_error:
      case isc_net_read_err:
      case isc_net_write_err:
      case isc_lost_db_connection:
      case isc_att_shutdown:
      case isc_shutdown:
      case isc_conn_lost:
      case isc_bad_db_handle:
        kind = ErrorKind::ConnectionLost;
        break;
      default:
        break;
    }
    if (kind != ErrorKind::Other) break;
  }
  if (kind == ErrorKind::Other) {
    if (has(codes, isc_lock_timeout)) {
      kind = ErrorKind::LockTimeout;
    } else if (has(codes, isc_deadlock) || has(codes, isc_update_conflict) ||
               has(codes, isc_lock_conflict)) {
      kind = lockWaited ? ErrorKind::LockTimeout : ErrorKind::LockConflict;
    } else if (has(codes, isc_except)) {
      kind = ErrorKind::UserException;
      // isc_except <number>, then the exception's name as the next code's string.
      bool seen = false;
      for (const Code& c : codes) {
        if (seen && !c.firstString.isEmpty()) {
          exception = c.firstString;
          break;
        }
        if (c.code == isc_except) seen = true;
      }
    } else if (has(codes, isc_unique_key_violation) || has(codes, isc_no_dup) ||
               has(codes, isc_foreign_key) || has(codes, isc_check_constraint) ||
               has(codes, isc_not_valid)) {
      kind = ErrorKind::Constraint;
    }
  }
  return Error(text, kind, exception, first);
}

Error notConnected() {
  return Error(QStringLiteral("database is not connected"), ErrorKind::ConnectionLost);
}

// ---- descriptor areas ------------------------------------------------------------------

struct SqldaFree {
  void operator()(XSQLDA* p) const { std::free(p); }
};
using Sqlda = std::unique_ptr<XSQLDA, SqldaFree>;

Sqlda makeSqlda(int n) {
  if (n < 1) n = 1;
  auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
  p->version = SQLDA_VERSION1;
  p->sqln = static_cast<ISC_SHORT>(n);
  return Sqlda(p);
}

// ISC dates count days from 17 November 1858; times tenths of milliseconds.
constexpr qint64 kIscDateBase = 2400001;

ISC_DATE toIscDate(const QDate& d) {
  return ISC_DATE(d.toJulianDay() - kIscDateBase);
}
ISC_TIME toIscTime(const QTime& t) {
  return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}
QDate fromIscDate(ISC_DATE d) {
  return QDate::fromJulianDay(qint64(d) + kIscDateBase);
}
QTime fromIscTime(ISC_TIME t) {
  return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

double scaled(qint64 v, int scale) {
  double div = 1;
  for (int i = 0; i < -scale; ++i) div *= 10;
  return double(v) / div;
}

QMetaType typeOf(const XSQLVAR& v) {
  const int t = v.sqltype & ~1;
  switch (t) {
    case SQL_SHORT:
    case SQL_LONG:
      return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::Int);
    case SQL_INT64:
      return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::LongLong);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return QMetaType(QMetaType::Double);
    case SQL_TIMESTAMP:
      return QMetaType(QMetaType::QDateTime);
    case SQL_TYPE_DATE:
      return QMetaType(QMetaType::QDate);
    case SQL_TYPE_TIME:
      return QMetaType(QMetaType::QTime);
    case SQL_BOOLEAN:
      return QMetaType(QMetaType::Bool);
    case SQL_BLOB:
      return QMetaType(v.sqlsubtype == 1 ? QMetaType::QString : QMetaType::QByteArray);
    case SQL_TEXT:
    case SQL_VARYING:
      return QMetaType(v.sqlsubtype == 1 ? QMetaType::QByteArray : QMetaType::QString);
    default:
      return QMetaType();
  }
}

std::vector<char> tpb(std::initializer_list<char> items, int lockTimeout = -1) {
  std::vector<char> b{char(isc_tpb_version3)};
  b.insert(b.end(), items);
  if (lockTimeout > 0) {
    b.push_back(char(isc_tpb_lock_timeout));
    b.push_back(4);
    for (int i = 0; i < 4; ++i) b.push_back(char((lockTimeout >> (8 * i)) & 0xff));
  }
  return b;
}

void readCredentialFile(const QString& path, Credentials& c) {
  QFile f(path);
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
  if (c.user.isEmpty()) c.user = "SYSDBA";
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
  std::vector<char> dpb{char(isc_dpb_version1)};
  auto add = [&](char tag, const QByteArray& v) {
    dpb.push_back(tag);
    dpb.push_back(static_cast<char>(v.size()));
    dpb.insert(dpb.end(), v.begin(), v.end());
  };
  add(isc_dpb_user_name, creds.user.toUtf8());
  if (!creds.password.isEmpty()) add(isc_dpb_password, creds.password.toUtf8());
  if (!creds.role.isEmpty()) add(isc_dpb_sql_role_name, creds.role.toUtf8());
  add(isc_dpb_lc_ctype, "UTF8");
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

void readInfo(ISC_STATUS* st, isc_stmt_handle* h, char item, char* buf, short size) {
  isc_dsql_sql_info(st, h, 1, &item, size, buf);
}

// Input values as the engine wants them: each value goes in its own type and the engine
// converts it to the parameter's (a text longer than its column gives the engine's error).
class Binder {
 public:
  Binder(XSQLDA* in, const std::vector<XSQLVAR>& described, const Params& params, isc_db_handle* db,
         isc_tr_handle* tr) {
    data_.resize(in->sqld);
    nulls_.resize(in->sqld);
    for (int i = 0; i < in->sqld; ++i) {
      XSQLVAR& v = in->sqlvar[i];
      v = described[i];
      const QVariant val = i < params.size() ? params.at(i) : QVariant();
      bind(v, i, val, db, tr);
    }
  }

 private:
  template <typename T>
  void put(XSQLVAR& v, int i, short type, T value, short scale = 0) {
    data_[i].resize(sizeof(T));
    std::memcpy(data_[i].data(), &value, sizeof(T));
    v.sqltype = type | 1;
    v.sqlscale = scale;
    v.sqllen = sizeof(T);
  }

  void putText(XSQLVAR& v, int i, const QByteArray& bytes, short charset) {
    if (bytes.size() > 32767) throw Error(QStringLiteral("text parameter too long"));
    data_[i] = bytes;
    if (data_[i].isEmpty()) data_[i].resize(1);  // a buffer even for ''
    v.sqltype = SQL_TEXT | 1;
    v.sqlsubtype = charset;
    v.sqlscale = 0;
    v.sqllen = static_cast<ISC_SHORT>(bytes.size());
  }

  void putBlob(XSQLVAR& v, int i, const QByteArray& bytes, isc_db_handle* db, isc_tr_handle* tr) {
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(st, db, tr, &blob, &id, 0, nullptr)) throw makeError(st);
    for (qsizetype at = 0; at < bytes.size(); at += 32768) {
      const auto n = static_cast<unsigned short>(qMin<qsizetype>(32768, bytes.size() - at));
      if (isc_put_segment(st, &blob, n, bytes.constData() + at)) {
        const Error e = makeError(st);
        isc_cancel_blob(st, &blob);
        throw e;
      }
    }
    if (isc_close_blob(st, &blob)) throw makeError(st);
    put(v, i, SQL_BLOB, id);
  }

  void bind(XSQLVAR& v, int i, const QVariant& val, isc_db_handle* db, isc_tr_handle* tr) {
    const int described = v.sqltype & ~1;
    const bool textParam = described == SQL_TEXT || described == SQL_VARYING;
    nulls_[i] = 0;
    v.sqlind = &nulls_[i];
    if (val.isNull()) {
      data_[i].resize(qMax<int>(v.sqllen, 1) + 2);
      v.sqltype = static_cast<ISC_SHORT>(described | 1);
      nulls_[i] = -1;
      v.sqldata = data_[i].data();
      return;
    }
    switch (val.typeId()) {
      case QMetaType::Bool:
        if (described == SQL_BOOLEAN)
          put(v, i, SQL_BOOLEAN, static_cast<FB_BOOLEAN>(val.toBool() ? FB_TRUE : FB_FALSE));
        else if (textParam)
          putText(v, i, val.toString().toUtf8(), v.sqlsubtype);
        else
          put(v, i, SQL_LONG, ISC_LONG(val.toBool() ? 1 : 0));
        break;
      case QMetaType::Int:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::Char:
      case QMetaType::SChar:
      case QMetaType::UChar:
        put(v, i, SQL_LONG, ISC_LONG(val.toInt()));
        break;
      case QMetaType::UInt:
      case QMetaType::Long:
      case QMetaType::ULong:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        put(v, i, SQL_INT64, ISC_INT64(val.toLongLong()));
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        put(v, i, SQL_DOUBLE, val.toDouble());
        break;
      case QMetaType::QDate:
        put(v, i, SQL_TYPE_DATE, toIscDate(val.toDate()));
        break;
      case QMetaType::QTime:
        put(v, i, SQL_TYPE_TIME, toIscTime(val.toTime()));
        break;
      case QMetaType::QDateTime: {
        const QDateTime dt = val.toDateTime();
        put(v, i, SQL_TIMESTAMP, ISC_TIMESTAMP{toIscDate(dt.date()), toIscTime(dt.time())});
        break;
      }
      case QMetaType::QByteArray:
        if (described == SQL_BLOB)
          putBlob(v, i, val.toByteArray(), db, tr);
        else
          putText(v, i, val.toByteArray(), 1 /* OCTETS */);
        break;
      default: {
        const QByteArray bytes = val.toString().toUtf8();
        if (described == SQL_BLOB)
          putBlob(v, i, bytes, db, tr);
        else
          putText(v, i, bytes, textParam ? v.sqlsubtype : kCharsetUtf8);
        break;
      }
    }
    v.sqldata = data_[i].data();
  }

  std::vector<QByteArray> data_;
  std::vector<short> nulls_;
};

QByteArray readBlob(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id) {
  ISC_STATUS_ARRAY st;
  isc_blob_handle blob = 0;
  if (isc_open_blob2(st, db, tr, &blob, &id, 0, nullptr)) throw makeError(st);
  QByteArray out;
  char buf[16384];
  for (;;) {
    unsigned short got = 0;
    const ISC_STATUS r = isc_get_segment(st, &blob, &got, sizeof buf, buf);
    if (r && r != isc_segment) {
      if (r == isc_segstr_eof) break;
      const Error e = makeError(st);
      isc_close_blob(st, &blob);
      throw e;
    }
    out.append(buf, got);
  }
  isc_close_blob(st, &blob);
  return out;
}

QVariant readValue(const XSQLVAR& v, isc_db_handle* db, isc_tr_handle* tr) {
  if ((v.sqltype & 1) && *v.sqlind < 0) return QVariant(typeOf(v));
  const char* p = v.sqldata;
  auto get = [p](auto zero) {
    decltype(zero) x;
    std::memcpy(&x, p, sizeof x);
    return x;
  };
  switch (v.sqltype & ~1) {
    case SQL_TEXT: {
      if (v.sqlsubtype == 1) return QByteArray(p, v.sqllen);
      // CHAR comes blank-padded to its byte length; the padding is dropped.
      int n = v.sqllen;
      while (n > 0 && p[n - 1] == ' ') --n;
      return QString::fromUtf8(p, n);
    }
    case SQL_VARYING: {
      const auto n = get(short());
      if (v.sqlsubtype == 1) return QByteArray(p + 2, n);
      return QString::fromUtf8(p + 2, n);
    }
    case SQL_SHORT: {
      const auto x = get(short());
      return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(int(x));
    }
    case SQL_LONG: {
      const auto x = get(ISC_LONG());
      return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(int(x));
    }
    case SQL_INT64: {
      const auto x = get(ISC_INT64());
      return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(qlonglong(x));
    }
    case SQL_FLOAT:
      return double(get(float()));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return get(double());
    case SQL_TIMESTAMP: {
      const auto ts = get(ISC_TIMESTAMP());
      return QDateTime(fromIscDate(ts.timestamp_date), fromIscTime(ts.timestamp_time));
    }
    case SQL_TYPE_DATE:
      return fromIscDate(get(ISC_DATE()));
    case SQL_TYPE_TIME:
      return fromIscTime(get(ISC_TIME()));
    case SQL_BOOLEAN:
      return get(FB_BOOLEAN()) != FB_FALSE;
    case SQL_BLOB: {
      const QByteArray b = readBlob(db, tr, get(ISC_QUAD()));
      return v.sqlsubtype == 1 ? QVariant(QString::fromUtf8(b)) : QVariant(b);
    }
    default:
      return {};
  }
}

int affectedRows(isc_stmt_handle* h, int type) {
  char item = 0;
  switch (type) {
    case isc_info_sql_stmt_insert:
      item = isc_info_req_insert_count;
      break;
    case isc_info_sql_stmt_update:
      item = isc_info_req_update_count;
      break;
    case isc_info_sql_stmt_delete:
      item = isc_info_req_delete_count;
      break;
    default:
      return -1;
  }
  ISC_STATUS_ARRAY st;
  char buf[64];
  readInfo(st, h, isc_info_sql_records, buf, sizeof buf);
  if (st[0] == 1 && st[1]) return -1;
  if (buf[0] != isc_info_sql_records) return -1;
  const char* p = buf + 3;
  const char* end = buf + sizeof buf;
  while (p < end && *p != isc_info_end) {
    const char code = *p++;
    const short len = short(isc_vax_integer(p, 2));
    p += 2;
    if (code == item) return int(isc_vax_integer(p, len));
    p += len;
  }
  return -1;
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
    } catch (...) {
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
  } catch (...) {
  }
}

}  // namespace db
