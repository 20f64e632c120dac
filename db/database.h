#pragma once
// The one way the workstation talks to a Firebird database: every value is a bound
// parameter, writes run inside an explicit transaction, and every failure is a db::Error.

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QTime>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {

// A database failure with the engine's text; what the caller shows the cashier is its own.
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// Who we are on the Firebird server. Never compiled in: read from the standard Firebird
// environment (ISC_USER, ISC_PASSWORD) or a local file readable by the owner only.
struct Credentials {
  QString user;
  QString password;
  QString role;

  // ISC_USER/ISC_PASSWORD when set; else the file named by ST_CREDENTIALS or
  // "station.credentials" in the working folder (lines "user=", "password=", "role=").
  // Embedded databases need only a user name; SYSDBA is taken when nothing is configured.
  static Credentials fromEnvironment();
};

// One row of a result; NULL reads as 0, an empty string or an invalid date, as the
// workstation has always read it.
class Row {
 public:
  Row() = default;
  // CHAR columns come back blank-padded to their byte length; the padding is dropped.
  explicit Row(QSqlRecord rec);

  QVariant value(const QString& column) const { return rec_.value(column); }
  QVariant value(int index) const { return rec_.value(index); }
  bool isNull(const QString& column) const;
  int toInt(const QString& column) const { return rec_.value(column).toInt(); }
  qlonglong toLongLong(const QString& column) const { return rec_.value(column).toLongLong(); }
  double toDouble(const QString& column) const { return rec_.value(column).toDouble(); }
  QString toString(const QString& column) const { return rec_.value(column).toString(); }
  QDate toDate(const QString& column) const;
  QTime toTime(const QString& column) const;
  QDateTime toDateTime(const QString& column) const;
  // "T" means yes; "F" and NULL mean no.
  bool flag(const QString& column) const { return rec_.value(column).toString().trimmed() == "T"; }
  bool contains(const QString& column) const { return rec_.contains(column); }
  int count() const { return rec_.count(); }
  QString columnName(int i) const { return rec_.fieldName(i); }
  const QSqlRecord& record() const { return rec_; }

 private:
  QSqlRecord rec_;
};

using Rows = std::vector<Row>;
using Params = QVariantList;

// A typed NULL for binding.
QVariant nullInt();
QVariant nullString();
QVariant nullDouble();
QVariant nullDate();

class Database {
 public:
  // name: a connection name unique in the process ("station", "report", ...).
  explicit Database(QString name);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // location: a file path (the embedded engine) or "host:path" / "host/port:path" (a server).
  void open(const QString& location, const Credentials& creds);  // throws Error
  void close();
  bool isOpen() const;
  const QString& location() const { return location_; }
  const QString& name() const { return name_; }

  // Reads. Outside a transaction each statement commits on its own.
  Rows query(const QString& sql, const Params& params = {});
  std::optional<Row> first(const QString& sql, const Params& params = {});
  // First column of the first row; a null QVariant when there is no row.
  QVariant scalar(const QString& sql, const Params& params = {});
  // Statements without a result; returns the number of rows affected when known.
  int exec(const QString& sql, const Params& params = {});
  // "SELECT GEN_ID(GEN_<table>,step) ..." as the workstation reads keys.
  qlonglong generator(const QString& table, int step = 1);

  void begin();
  void commit();
  void rollback();
  bool inTransaction() const { return inTransaction_; }

  // Explicit unit of work: rolls back on destruction unless committed.
  class Transaction {
   public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Database& db_;
    bool done_ = false;
  };

  // True when the error text says the connection to the server is gone.
  static bool isConnectionLost(const Error& e);

  // Sees every statement and transaction step of every connection, before it runs
  // (benchmarks count and replay what an operation issues). Unset in the programs.
  enum class TraceStep { Statement, Begin, Commit, Rollback };
  using Tracer = std::function<void(const Database& db, TraceStep step, const QString& sql,
                                    const Params& params)>;
  static Tracer tracer;

 private:
  QSqlQuery prepare(const QString& sql, const Params& params);

  QString name_;
  QString location_;
  bool inTransaction_ = false;
};

// Quotes a text for the few statements that cannot take parameters (DDL, CREATE DATABASE).
QString quoteLiteral(const QString& text);

}  // namespace db
