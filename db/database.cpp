#include "db/database.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTextStream>

namespace db {

namespace {

QString errorText(const QSqlError& e) {
  QString t = e.databaseText().trimmed();
  if (t.isEmpty()) t = e.text().trimmed();
  return t;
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

Row::Row(QSqlRecord rec) : rec_(std::move(rec)) {
  constexpr int kSqlText = 452;  // Firebird's fixed-length CHAR
  for (int i = 0; i < rec_.count(); ++i) {
    const QSqlField f = rec_.field(i);
    if ((f.typeID() & ~1) != kSqlText || f.isNull()) continue;
    QString v = f.value().toString();
    int n = v.size();
    while (n > 0 && v[n - 1] == ' ') --n;
    if (n != v.size()) rec_.setValue(i, v.left(n));
  }
}

bool Row::isNull(const QString& column) const { return rec_.value(column).isNull(); }

QDate Row::toDate(const QString& column) const {
  const QVariant v = rec_.value(column);
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  return v.toDate();
}

QTime Row::toTime(const QString& column) const {
  const QVariant v = rec_.value(column);
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
  return v.toTime();
}

QDateTime Row::toDateTime(const QString& column) const {
  const QVariant v = rec_.value(column);
  if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
  return v.toDateTime();
}

QVariant nullInt() { return QVariant(QMetaType(QMetaType::Int)); }
QVariant nullString() { return QVariant(QMetaType(QMetaType::QString)); }
QVariant nullDouble() { return QVariant(QMetaType(QMetaType::Double)); }
QVariant nullDate() { return QVariant(QMetaType(QMetaType::QDate)); }

QString quoteLiteral(const QString& text) {
  QString t = text;
  t.replace('\'', "''");
  return '\'' + t + '\'';
}

Database::Database(QString name) : name_(std::move(name)) {}

Database::~Database() { close(); }

void Database::open(const QString& location, const Credentials& creds) {
  close();
  QSqlDatabase d = QSqlDatabase::addDatabase("QIBASE", name_);
  QString path = location.trimmed();
  // "host:path" goes to a server; a bare path (also "C:\..." style one-letter drive) is
  // opened by the embedded engine.
  const int colon = path.indexOf(':');
  if (colon > 1 && !path.startsWith('/')) {
    QString host = path.left(colon);
    QString file = path.mid(colon + 1);
    const int slash = host.indexOf('/');
    if (slash > 0) {
      d.setPort(host.mid(slash + 1).toInt());
      host = host.left(slash);
    }
    d.setHostName(host);
    d.setDatabaseName(file);
  } else {
    d.setDatabaseName(path);
  }
  d.setUserName(creds.user);
  d.setPassword(creds.password);
  QString opts = "ISC_DPB_LC_CTYPE=UTF8";
  if (!creds.role.isEmpty()) opts += ";ISC_DPB_SQL_ROLE_NAME=" + creds.role;
  d.setConnectOptions(opts);
  if (!d.open()) {
    const QString text = errorText(d.lastError());
    d = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    throw Error(text.isEmpty() ? QStringLiteral("cannot open ") + location : text);
  }
  location_ = location;
  inTransaction_ = false;
}

void Database::close() {
  if (!QSqlDatabase::contains(name_)) return;
  {
    QSqlDatabase d = QSqlDatabase::database(name_, false);
    if (d.isOpen()) {
      if (inTransaction_) d.rollback();
      d.close();
    }
  }
  QSqlDatabase::removeDatabase(name_);
  inTransaction_ = false;
  location_.clear();
}

bool Database::isOpen() const {
  return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

Database::Tracer Database::tracer;

QSqlQuery Database::prepare(const QString& sql, const Params& params) {
  if (!isOpen()) throw Error(QStringLiteral("database is not connected"));
  if (tracer) tracer(*this, TraceStep::Statement, sql, params);
  QSqlQuery q(QSqlDatabase::database(name_, false));
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw Error(errorText(q.lastError()));
  for (int i = 0; i < params.size(); ++i) q.bindValue(i, params.at(i));
  if (!q.exec()) throw Error(errorText(q.lastError()));
  return q;
}

Rows Database::query(const QString& sql, const Params& params) {
  QSqlQuery q = prepare(sql, params);
  Rows rows;
  while (q.next()) rows.emplace_back(q.record());
  if (q.lastError().isValid()) throw Error(errorText(q.lastError()));
  return rows;
}

std::optional<Row> Database::first(const QString& sql, const Params& params) {
  QSqlQuery q = prepare(sql, params);
  if (q.next()) return Row(q.record());
  if (q.lastError().isValid()) throw Error(errorText(q.lastError()));
  return std::nullopt;
}

QVariant Database::scalar(const QString& sql, const Params& params) {
  auto r = first(sql, params);
  if (!r || r->count() == 0) return {};
  return r->value(0);
}

int Database::exec(const QString& sql, const Params& params) {
  QSqlQuery q = prepare(sql, params);
  return q.numRowsAffected();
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
  if (!isOpen()) throw Error(QStringLiteral("database is not connected"));
  if (inTransaction_) throw Error(QStringLiteral("transaction already started"));
  if (tracer) tracer(*this, TraceStep::Begin, {}, {});
  QSqlDatabase d = QSqlDatabase::database(name_, false);
  if (!d.transaction()) throw Error(errorText(d.lastError()));
  inTransaction_ = true;
}

void Database::commit() {
  if (!inTransaction_) return;
  if (tracer) tracer(*this, TraceStep::Commit, {}, {});
  QSqlDatabase d = QSqlDatabase::database(name_, false);
  inTransaction_ = false;
  if (!d.commit()) {
    const QString t = errorText(d.lastError());
    d.rollback();
    throw Error(t);
  }
}

void Database::rollback() {
  if (!inTransaction_) return;
  if (tracer) tracer(*this, TraceStep::Rollback, {}, {});
  inTransaction_ = false;
  if (!isOpen()) return;
  QSqlDatabase::database(name_, false).rollback();
}

bool Database::isConnectionLost(const Error& e) {
  const QString t = e.text().toLower();
  return t.contains("connection lost") || t.contains("connection shutdown") ||
         t.contains("network error") || t.contains("unable to complete network request") ||
         t.contains("error writing data to the connection") ||
         t.contains("error reading data from the connection") ||
         t.contains("not connected");
}

Database::Transaction::Transaction(Database& db) : db_(db) { db_.begin(); }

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

}  // namespace db
