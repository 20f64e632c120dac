/*
 * Builds the control tape from money-log lines and checks each line's operation against the
 * station database. checked first gives each row the number that the following line reports as its
 * "before" number. check then looks each row up, either by the ticket key a sale line names or by
 * desk, produced number and working date through lookupByNumber. ReadControlTape and
 * ReadPeriodTape gather the lines from one file or from each day's file of a period. When the
 * desk, the file or the read fails, they return a status instead of rows. MissingReceipts and
 * RowsOfCode only scan an already built tape.
 */
#include "money/control_tape.h"

#include <QFileInfo>

#include "desk/dmst.h"

namespace money {

namespace {

// The statements that find an operation of each code by desk, number and working date.
QString lookupByNumber(int code) {
  const QString where =
      QStringLiteral(" WHERE (CHECKOUT = ?) AND (CHECK_INF = ?) AND (CUR_DAT = ?)");
  // Codes 3 and 4 share RET_TICKET and are told apart by whether TICKET_DOP is set; 6 and 7 share
  // RECT. Any other code gives an empty string, which check takes as "do not look up".
  switch (code) {
    case 1:
      return QStringLiteral("SELECT TICKET AS K, DAT, CHECK_INF FROM TICKET") + where;
    case 2:
      return QStringLiteral("SELECT TICKET_DOP AS K, DAT, CHECK_INF FROM TICKET_DOP") + where;
    case 3:
      return QStringLiteral("SELECT RET_TICKET AS K, DAT, CHECK_INF FROM RET_TICKET") + where +
             QStringLiteral(" AND ((TICKET_DOP IS NULL) OR (TICKET_DOP = 0))");
    case 4:
      return QStringLiteral("SELECT RET_TICKET AS K, DAT, CHECK_INF FROM RET_TICKET") + where +
             QStringLiteral(" AND (TICKET_DOP IS NOT NULL) AND (TICKET_DOP > 0)");
    case 5:
      return QStringLiteral("SELECT STORN AS K, DAT, CHECK_INF FROM STORN") + where;
    case 6:
    case 7:
      return QStringLiteral("SELECT RECT AS K, DAT, CHECK_INF FROM RECT") + where;
    default:
      return {};
  }
}

// Leaves checked false when there is nothing to look the row up by: no produced number and no
// ticket key, or a code without a statement. Only a row that was looked up and came back empty
// counts as missing in missingInBase.
void check(db::Database& db, TapeRow& r, int desk, const QDate& day) {
  // The register's number did not move: nothing printed, and the desk undid the record.
  if (r.current && *r.current == r.line.lastCheckNo) return;
  std::optional<db::Row> found;
  // A sale with a key is looked up by that key even when current is unknown, as for the tape's
  // last row.
  if (r.line.key > 0 && r.line.code == 1) {
    // The sale's line names its ticket: the ticket itself must be there.
    r.checked = true;
    found =
        db.first("SELECT TICKET AS K, DAT, CHECK_INF FROM TICKET WHERE TICKET = ?", {r.line.key});
  } else if (r.current) {
    const QString sql = lookupByNumber(r.line.code);
    if (sql.isEmpty()) return;
    r.checked = true;
    // Parameters follow the placeholder order of the WHERE clause: desk, produced number, date.
    found = db.first(sql, {desk, *r.current, day});
  }
  if (!found) return;
  r.found = true;
  // DAT and CHECK_INF are kept so they can be compared with what the log line says.
  r.inBase = found->toDateTime("DAT");
  r.checkInBase = found->toInt("CHECK_INF");
}

// Works in two passes, because a row's produced number comes from the next line, so no lookup can
// start until every row is in. Example: before-numbers 41, 42, 45 give rows whose current is 42,
// 45 and unknown.
ControlTape checked(db::Database& db, std::vector<desk::MoneyLogLine> lines, int desk,
                    const QDate& day) {
  ControlTape tape;
  for (auto& l : lines) {
    TapeRow row;
    row.line = std::move(l);
    // The number before this receipt is the one the previous operation produced.
    if (!tape.rows.empty() && row.line.lastCheckNo >= 0)
      tape.rows.back().current = row.line.lastCheckNo;
    tape.rows.push_back(std::move(row));
  }
  for (TapeRow& r : tape.rows) {
    // Each line is checked on the date it was written, so lines after midnight are matched against
    // their own day. Lines without a valid time fall back to day.
    const QDate lineDay = r.line.written.isValid() ? r.line.written.date() : day;
    check(db, r, desk, lineDay);
  }
  return tape;
}

}  // namespace

// Codes 1 to 15 index the table from 1; anything else, including 0 and negatives, gets the
// fallback text.
QString tapeOperationName(int code) {
  static const char* const kNames[] = {"Продажа билета",
                                       "Продажа доп багажа",
                                       "Возврат билета",
                                       "Возврат доп багажа",
                                       "Сторнирующий билет",
                                       "Автостанционные услуги (+)",
                                       "Автостанционные услуги (-)",
                                       "Квитанции разных сборов (+)",
                                       "Квитанции разныз сборов (-)",
                                       "Печать предварительного билета",
                                       "Возврат при анулировании",
                                       "Поступление по карточке кассира (+)",
                                       "Возврат по карточке кассира (-)",
                                       "Служебный внос",
                                       "Изъятие денег"};
  if (code >= 1 && code <= 15) return QString::fromUtf8(kNames[code - 1]);
  return QStringLiteral("Отсутствует информация");
}

// Adds to WHERE only the filter fields that are set, pushing parameters in the same order as their
// placeholders. The date is pushed twice because it fills both CUR_DAT and CLOSE_CUR_DAT.
std::vector<ZPeriodRow> ZPeriods(db::Database& db, const ZPeriodFilter& f) {
  QStringList where;
  db::Params params;
  if (f.cashier > 0) {
    where << QStringLiteral("(Z.CASHIER = ?)");
    params << f.cashier;
  }
  if (f.desk > 0) {
    where << QStringLiteral("(Z.CHECKOUT = ?)");
    params << f.desk;
  }
  if (f.date) {
    where << QStringLiteral("((Z.CUR_DAT = ?) OR (Z.CLOSE_CUR_DAT = ?))");
    params << *f.date << *f.date;
  }
  if (f.state == ZPeriodState::Closed) where << QStringLiteral("(Z.LAST_Z_OTCH IS NOT NULL)");
  if (f.state == ZPeriodState::Open) where << QStringLiteral("(Z.LAST_Z_OTCH IS NULL)");
  // The LEFT JOIN keeps periods whose cashier row is gone.
  QString sql = QStringLiteral(
      "SELECT Z.*, C.NAME AS CASHIER_NAME FROM Z_OTCH Z LEFT JOIN CASHIER C "
      "ON C.CASHIER = Z.CASHIER");
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY Z.DAT DESC, Z.Z_OTCH DESC");
  std::vector<ZPeriodRow> out;
  for (const db::Row& r : db.query(sql, params)) {
    ZPeriodRow z;
    z.period = r.toInt("Z_OTCH");
    z.cashier = r.toInt("CASHIER");
    z.cashierName = r.toString("CASHIER_NAME").trimmed();
    z.desk = r.toInt("CHECKOUT");
    z.opened = r.toDateTime("DAT");
    // A NULL close time stays an invalid QDateTime, which ReadPeriodTape takes as a period still
    // open.
    z.closed = r.isNull("CLOSE_DAT") ? QDateTime() : r.toDateTime("CLOSE_DAT");
    z.curDat = r.toDate("CUR_DAT");
    z.checkInf = r.toInt("CHECK_INF");
    // REST_SUMMA is read as a double and converted to whole kopecks.
    z.rest = base::moneyKopecks(r.toDouble("REST_SUMMA"));
    z.open = r.isNull("LAST_Z_OTCH");
    out.push_back(std::move(z));
  }
  return out;
}

// Indexes are positions in rows, in ascending order.
std::vector<int> ControlTape::missingInBase() const {
  std::vector<int> out;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].missingInBase()) out.push_back(static_cast<int>(i));
  return out;
}

ControlTape ReadControlTape(db::Database& db, const QString& logPath, int desk, const QDate& day) {
  ControlTape tape;
  // The checks run in this order: no desk, no file, file not opened. Each returns an empty tape
  // with its status, before any database access.
  if (desk <= 0) {
    tape.status = ControlTape::Status::NoDesk;
    return tape;
  }
  if (!QFileInfo::exists(logPath)) {
    tape.status = ControlTape::Status::NoFile;
    return tape;
  }
  bool opened = false;
  auto lines = desk::readMoneyLog(logPath, &opened);
  if (!opened) {
    tape.status = ControlTape::Status::CannotOpen;
    return tape;
  }
  return checked(db, std::move(lines), desk, day);
}

ControlTape ReadPeriodTape(desk::TDmSt& dm, const ZPeriodRow& period) {
  ControlTape tape;
  if (period.desk <= 0) {
    tape.status = ControlTape::Status::NoDesk;
    return tape;
  }
  const QDateTime from = period.opened;
  // An open period reads up to now, so its last day is today.
  const QDateTime to = period.closed.isValid() ? period.closed : QDateTime::currentDateTime();
  std::vector<desk::MoneyLogLine> lines;
  bool any = false;
  // One file per calendar day, from the opening day to the closing day inclusive; days without a
  // file are skipped.
  for (QDate d = from.date(); d.isValid() && d <= to.date(); d = d.addDays(1)) {
    const QString path = dm.logFileName(period.desk, d);
    if (!QFileInfo::exists(path)) continue;
    bool opened = false;
    for (auto& l : desk::readMoneyLog(path, &opened)) {
      // Lines are stamped to the second; the period's times to the millisecond.
      if (l.written.isValid() && (l.written.addSecs(1) <= from || l.written > to)) continue;
      lines.push_back(std::move(l));
    }
    // A file that exists but cannot be opened ends the whole read, even when earlier days were
    // already gathered.
    if (!opened) {
      tape.status = ControlTape::Status::CannotOpen;
      return tape;
    }
    any = true;
  }
  if (!any) {
    tape.status = ControlTape::Status::NoFile;
    return tape;
  }
  // The opening date is only the fallback for lines without a time; timed lines use their own
  // date.
  return checked(dm.DbStation, std::move(lines), period.desk, from.date());
}

// Any step other than one counts: 41 then 43 reports 43, and 41 then 40 reports 40. The first line
// without a number ends the scan.
std::vector<int> MissingReceipts(const ControlTape& tape) {
  std::vector<int> out;
  for (size_t i = 1; i < tape.rows.size(); ++i) {
    const int prev = tape.rows[i - 1].line.lastCheckNo;
    const int cur = tape.rows[i].line.lastCheckNo;
    if (cur < 0 || prev < 0) break;
    if (cur != prev + 1) out.push_back(cur);
  }
  return out;
}

std::vector<TapeRow> RowsOfCode(const ControlTape& tape, int code) {
  std::vector<TapeRow> out;
  for (const TapeRow& r : tape.rows)
    if (r.line.code == code) out.push_back(r);
  return out;
}

}  // namespace money
