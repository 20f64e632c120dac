#pragma once
// Duplication of this station's rows into the report database: the 32 station tables in
// their fixed order, then the settings row, each copied row tagged with the station's report
// code (STATION_REP).
//
// The rules it keeps:
// - Idempotent: every row is written with UPDATE OR INSERT matching the station table's key
//   and STATION_REP, so a second run, a run from another desk or a run after a failure never
//   adds a copy that is already there.
// - Incremental: per station and table the report database keeps a mark (DUP_MARK): the
//   highest key copied and the day from which rows changed (CNG_DAT) or written (CUR_DAT)
//   are looked at again. A run copies the rows above the key and those of that day on, so a
//   day whose duplication failed is caught up by the next run, and so is a row another desk
//   committed after a run had passed its key.
// - Batches: rows go in batches of their own transaction, the mark moving with each batch;
//   a failure leaves the mark where the last committed batch ended and names the table.
//   A changed row whose copy already holds its values is not written again, and a table with
//   nothing to copy costs reads only, so a repeated run writes nothing.
// - Two desks of one station take turns per table: the mark's row is locked first.
// - No secret leaves the station: password columns (see IsSecretColumn) are never read into
//   a statement of the report database.
// - Only the database it is given is read: the caller passes the home station's database
//   (also while the desk is linked to another station) and the home report code.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "db/database.h"

namespace desk {
class TDmSt;
}

namespace backoffice {

// One station table T and its copy R in the report database; the key of T is the column T.
struct DuplicatedTable {
  QString source;  // T
  QString copy;    // R
  QString title;   // what the progress shows
};

// The 32 tables in the order they are copied.
const std::vector<DuplicatedTable>& DuplicatedTables();

// Whether a column holds a secret that must stay at the station (passwords of cashiers, of
// the register, of mail and of the accounting base).
bool IsSecretColumn(const QString& column);

struct DuplicationProgress {
  int tablesDone = 0;  // tables finished (the settings row counts as the last one)
  int tablesTotal = 0;
  qint64 rows = 0;  // rows written so far in this run
  QString title;    // the table being copied
};

struct DuplicationResult {
  bool ok = false;
  qint64 rows = 0;      // rows written (including rows written again unchanged)
  QString failedTable;  // the station table (or SETTING) that failed; empty when none
  QString error;        // the engine's text of the failure
  // What the cashier is shown on failure: "Ошибка таблица <T> запись <key>" or the report
  // database's connection message.
  QString message;
};

class Duplication {
 public:
  // Reads `station`, writes `report` (both open); `reportCode` is the station's KOD_REPORT.
  Duplication(db::Database& station, db::Database& report, int reportCode);

  // Rows per transaction (default kDefaultBatch).
  void setBatchSize(int rows);
  static constexpr int kDefaultBatch = 500;

  // Called after every committed batch and at the start of every table, so a window can
  // show progress and handle its events between batches. May throw to abort the run (that
  // is reported as a failure of the current table).
  void onProgress(std::function<void(const DuplicationProgress&)> progress);

  // The whole duplication. Never throws: a failure stops the run at that table (the tables
  // after it and the settings row are not copied) and is described in the result.
  DuplicationResult run();

 private:
  struct Mark {
    qlonglong lastKey = 0;
    QDate cngFrom;  // invalid: nothing copied yet, every row is new
  };
  Mark lockMark(const QString& table);
  Mark readMark(const QString& table);
  void writeMark(const QString& table, const Mark& mark);
  void copyTable(const DuplicatedTable& t, const QDate& runDay);
  // Writes rows into the copy; returns the key of the last row.
  qlonglong writeRows(const DuplicatedTable& t, const db::Rows& rows);
  // The rows (in key order) whose copy is missing or differs in a copied column.
  db::Rows notYetCopied(const DuplicatedTable& t, const db::Rows& rows);
  void copySettings();
  QStringList copyColumns(const QString& copyTable);
  void report();

  db::Database& station_;
  db::Database& report_;
  int code_;
  int batch_ = kDefaultBatch;
  std::function<void(const DuplicationProgress&)> progress_;
  DuplicationProgress state_;
  qlonglong currentKey_ = 0;
  // Per copy table: the UPSERT text and the source columns it binds, built once per run.
  struct Writer {
    QString sql;
    QStringList columns;
    // Where each column and the key stand in a row of "SELECT *" of the station table (the
    // same for every row of it), so rows are not searched by name per value.
    std::vector<int> at;
    int keyAt = -1;
  };
  std::map<QString, Writer> writers_;
  Writer& writerFor(const QString& source, const QString& copy, const QString& matchKey,
                    const db::Row& sample);
};

// The text shown while a run fails on a table: "Ошибка таблица <T> запись <key>".
QString DuplicationTableError(const QString& table, qlonglong key);

// The duplication as the workstation starts it: the report database is connected afresh (its
// path trimmed), then the home station's rows are copied under the home report code, also
// while the desk is linked to another station. A failure is written into the desk's daily log
// with the table and the engine's text. The report database is left connected. Never throws.
DuplicationResult DuplicateData(desk::TDmSt& dm,
                                std::function<void(const DuplicationProgress&)> progress = {});

}  // namespace backoffice
