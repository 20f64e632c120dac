#pragma once
// The one way the workstation talks to a Firebird database: every value is a bound
// parameter, writes run inside an explicit transaction, and every failure is a db::Error.
// Built on the Firebird client library itself: statements are prepared once per connection
// and kept, and every transaction says what it is (see begin() and beginRead()).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {

// What went wrong, read from the engine's error codes (never from its text).
enum class ErrorKind {
  Other,
  // Another transaction holds or has just changed the row: an update conflict, a deadlock or
  // a lock conflict. Under begin()'s read committed, the same statement run again sees the
  // other desk's committed work.
  LockConflict,
  // The row stayed locked by another transaction for the whole lock time-out.
  LockTimeout,
  // The server or the network is gone, the attachment was dropped, or it was never opened.
  ConnectionLost,
  // A procedure or trigger raised an exception of the schema: see exceptionName().
  UserException,
  // A unique, primary or foreign key, or a check constraint refused the row.
  Constraint,
};

// A database failure with the engine's text; what the caller shows the cashier is its own.
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& text, ErrorKind kind = ErrorKind::Other, QString exceptionName = {},
                 long code = 0)
      : std::runtime_error(text.toStdString()),
        text_(text),
        kind_(kind),
        exceptionName_(std::move(exceptionName)),
        code_(code) {}
  // The engine's whole text (the names of exceptions and constraints are in it).
  const QString& text() const { return text_; }
  ErrorKind kind() const { return kind_; }
  // For ErrorKind::UserException: the exception's name, e.g. "SEAT_TAKEN".
  const QString& exceptionName() const { return exceptionName_; }
  // The engine's first error code (isc_...); 0 for failures found on this side.
  long code() const { return code_; }

 private:
  QString text_;
  ErrorKind kind_;
  QString exceptionName_;
  long code_;
};

// Who we are on the Firebird server. Never compiled in: read from the standard Firebird
// environment (ISC_USER, ISC_PASSWORD) or a local file readable by the owner only.
struct Credentials {
  QString user;
  QString password;
  QString role;
  // Why these credentials must not be used (a credentials file others may read); open()
  // throws it. Empty when they are fine.
  QString refusal;

  // ISC_USER/ISC_PASSWORD when set; else the file named by ST_CREDENTIALS or
  // "station.credentials" in the working folder (lines "user=", "password=", "role="), which
  // must be readable by its owner only. ST_DB_ROLE, when set, gives the role (a desk connects
  // as ST_DESK). Never throws.
  static Credentials fromEnvironment();
};

// One row of a result; NULL reads as 0, an empty string or an invalid date, as the
// workstation has always read it. Values: INTEGER/SMALLINT int, BIGINT qlonglong,
// NUMERIC/DECIMAL/FLOAT double, CHAR/VARCHAR and text BLOB QString (CHAR's blank padding
// dropped), DATE QDate, TIME QTime, TIMESTAMP QDateTime, BOOLEAN bool; NULL a null QVariant
// of the column's type. Columns are found by name without regard to case.
class Row {
 public:
  Row() = default;
  Row(std::shared_ptr<const QStringList> columns, QVariantList values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  QVariant value(const QString& column) const;
  QVariant value(int index) const;
  bool isNull(const QString& column) const { return value(column).isNull(); }
  int toInt(const QString& column) const { return value(column).toInt(); }
  qlonglong toLongLong(const QString& column) const { return value(column).toLongLong(); }
  double toDouble(const QString& column) const { return value(column).toDouble(); }
  QString toString(const QString& column) const { return value(column).toString(); }
  QDate toDate(const QString& column) const;
  QTime toTime(const QString& column) const;
  QDateTime toDateTime(const QString& column) const;
  // "T" means yes; "F" and NULL mean no.
  bool flag(const QString& column) const { return value(column).toString().trimmed() == "T"; }
  bool contains(const QString& column) const { return indexOf(column) >= 0; }
  int count() const { return int(values_.size()); }
  QString columnName(int i) const;
  // -1 when the row has no such column.
  int indexOf(const QString& column) const;

 private:
  std::shared_ptr<const QStringList> columns_;  // shared by every row of a statement
  QVariantList values_;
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
  // A server needs a user (no default) and is spoken to with Srp authentication only; the
  // embedded engine takes SYSDBA when no user is given. Throws Error, also for credentials
  // with a refusal.
  void open(const QString& location, const Credentials& creds);  // throws Error
  void close();
  bool isOpen() const;
  const QString& location() const { return location_; }
  const QString& name() const { return name_; }

  // Reads. Outside begin() a read runs in the connection's own READ COMMITTED READ ONLY
  // transaction, started at the first read and kept (such a transaction holds back no
  // garbage collection); it is ended after an error and at close(), and started again when
  // needed. Inside beginRead() reads see that unit's snapshot; inside begin() its work.
  // A statement that turns out to write (a procedure) is run, then and from then on, in a
  // short write transaction of its own, as any other write outside begin().
  Rows query(const QString& sql, const Params& params = {});
  std::optional<Row> first(const QString& sql, const Params& params = {});
  // First column of the first row; a null QVariant when there is no row.
  QVariant scalar(const QString& sql, const Params& params = {});
  // Statements without a result; returns the number of rows affected when known (-1 when
  // not). Outside begin() the statement runs and commits in a short write transaction of its
  // own.
  int exec(const QString& sql, const Params& params = {});
  // "SELECT GEN_ID(GEN_<table>,step) ..." as the workstation reads keys.
  qlonglong generator(const QString& table, int step = 1);

  // The unit of work of writes: WAIT with a lock time-out (lockTimeout()), so a desk waits
  // briefly for another desk's row and never freezes; READ COMMITTED RECORD_VERSION, or
  // SNAPSHOT (writeIsolation()). When the time-out passes the statement fails with
  // LockTimeout; when the other desk rolls back, it goes through; when the other desk
  // commits the row, Firebird 3 fails it at once with LockConflict under either isolation.
  // Under READ COMMITTED the same statement run again (in the same transaction) then sees
  // the committed row; a snapshot has to start again.
  void begin();
  void commit();
  void rollback();
  bool inTransaction() const { return inTransaction_; }

  // Seconds a write waits for a row another transaction holds: ST_DB_LOCK_TIMEOUT_S when set
  // as the Database is made, else 5. Applies to transactions started afterwards.
  int lockTimeout() const;
  void setLockTimeout(int seconds);

  // The isolation of begin() and of a write outside it: ReadCommitted (RECORD_VERSION), so a
  // desk inside begin() sees the instance or ticket another desk has committed meanwhile;
  // ST_DB_WRITE_ISOLATION=snapshot as the Database is made, or setWriteIsolation(), gives a
  // SNAPSHOT instead (nothing committed after its start is seen; an update of such a row
  // fails with LockConflict).
  enum class Isolation { Snapshot, ReadCommitted };
  Isolation writeIsolation() const;
  void setWriteIsolation(Isolation isolation);

  // A read-only unit for one user step whose reads must agree with each other (a seat map
  // and its totals): one SNAPSHOT READ ONLY transaction until endRead(). Units nest (the
  // outermost one counts). Writes inside it outside begin() fail with the engine's error;
  // begin() inside it runs its statements in the write transaction as usual. A snapshot
  // holds back garbage collection while it lives: keep it to one step.
  void beginRead();
  void endRead();
  bool inReadTransaction() const;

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

  // beginRead() .. endRead() as a scope.
  class ReadTransaction {
   public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

   private:
    Database& db_;
  };

  // True when the connection to the server is gone (ErrorKind::ConnectionLost).
  static bool isConnectionLost(const Error& e);

  // Sees every statement and transaction step of every connection, before it runs
  // (benchmarks count and replay what an operation issues). Unset in the programs.
  // Begin/Commit/Rollback include the implicit transactions (the connection's read
  // transaction, a write outside begin()); Prepare is a statement prepared on the server
  // (once per connection and text while it stays in the cache). A call traces, in order:
  // Prepare when needed, Begin when it starts a transaction, Statement, Commit or Rollback.
  enum class TraceStep { Statement, Begin, Commit, Rollback, Prepare };
  using Tracer = std::function<void(const Database& db, TraceStep step, const QString& sql,
                                    const Params& params)>;
  static Tracer tracer;

 private:
  struct Impl;
  struct Stmt;
  int run(const QString& sql, const Params& params, Rows* rows, int maxRows);

  std::unique_ptr<Impl> d_;
  QString name_;
  QString location_;
  bool inTransaction_ = false;
};

// Quotes a text for the few statements that cannot take parameters (DDL, CREATE DATABASE).
QString quoteLiteral(const QString& text);

}  // namespace db
