#pragma once
// The control tape of a register period: the desk's daily log read back and checked against
// the station database. Every money line carries the register's number before its receipt
// (">Последний чек:"), so the next line's number is the one this operation produced ("Тек
// чек"); the operation is then looked up by desk, number and working date in its table, or,
// when its line names its record (">Билет:"), by that key. A line whose operation the
// database does not hold — a ticket removed behind the tape's back — is reported; so is a
// gap in the register's numbers (a receipt without a line).
//
// The log lines are read through desk/money_log.h, the one reader of their format. Database
// errors propagate as db::Error.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "base/money.h"
#include "db/database.h"
#include "desk/money_log.h"

namespace desk {
class TDmSt;
}

namespace money {

// The name of an operation code on the tape ("Продажа билета" for 1, ...).
QString tapeOperationName(int code);

// A register period (Z_OTCH row) as the tape's period list shows it.
struct ZPeriodRow {
  int period = 0;
  int cashier = 0;
  QString cashierName;
  int desk = 0;
  QDateTime opened;  // DAT
  QDateTime closed;  // CLOSE_DAT; invalid while open
  QDate curDat;
  int checkInf = 0;
  base::Kopecks rest = 0;  // REST_SUMMA
  bool open = true;        // LAST_Z_OTCH is NULL
};
enum class ZPeriodState { All, Closed, Open };
struct ZPeriodFilter {
  int cashier = 0;            // 0: every cashier
  int desk = 0;               // 0: every desk
  std::optional<QDate> date;  // opened or closed that working day
  ZPeriodState state = ZPeriodState::All;
};
// The periods, newest first.
std::vector<ZPeriodRow> ZPeriods(db::Database& db, const ZPeriodFilter& f);

struct TapeRow {
  desk::MoneyLogLine line;
  std::optional<int> current;  // the number the operation produced, when known
  bool checked = false;        // looked up in the database
  bool found = false;          // ... and found there
  QDateTime inBase;            // its DAT in the database
  int checkInBase = 0;         // its CHECK_INF in the database
  bool missingInBase() const { return checked && !found; }
};

struct ControlTape {
  enum class Status { Ok, NoDesk, NoFile, CannotOpen };
  Status status = Status::Ok;
  std::vector<TapeRow> rows;
  // Indexes of the rows whose operation the database does not hold.
  std::vector<int> missingInBase() const;
};

// One day's log of a desk checked against the database.
ControlTape ReadControlTape(db::Database& db, const QString& logPath, int desk, const QDate& day);
// The lines of a register period: the days from its opening to its closing (today while it
// is open), the lines written within that time.
ControlTape ReadPeriodTape(desk::TDmSt& dm, const ZPeriodRow& period);

// "Проверить на отсутствие чека": the numbers before a receipt that do not follow the
// previous line's by one, from the second row on; reading stops at a line without a number.
std::vector<int> MissingReceipts(const ControlTape& tape);

// The rows of one operation code (the second grid of the tape).
std::vector<TapeRow> RowsOfCode(const ControlTape& tape, int code);

}  // namespace money
