#pragma once
// The daily log's line format, written and read in one place. A line is
//
//   dd.MM.yyyy hh:mm:ss>-> <text>
//
// and a money line's text is made of pieces ">Name:value" (money/registration.h writes them),
// ending with ">Последний чек:<number before the receipt>" and ">Код:<operation code>",
// with ">Билет:<key>" before ">Последний чек:" when the operation has a record of its own.
// Lines written before the ticket's key was added (no ">Билет:") read the same, with key 0.
// The settling of unfinished sales and the control tape read lines only through here.
// Nothing here throws.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace desk {

// The bytes of one log line (UTF-8, ending in a line break).
QByteArray formatLogLine(const QDateTime& when, const QString& text);

struct MoneyLogLine {
  QString text;          // the whole line
  QString stamp;         // what stands before ">->": the date and time as written
  QDateTime written;     // the stamp read back (invalid when it is not in the written form)
  int lastCheckNo = -1;  // ">Последний чек:"; -1 when the line has none
  int key = 0;           // ">Билет:"; 0 when the line names no record
  int code = 0;          // ">Код:"
  // The value of a piece ">name:value" (the first one of that name); empty when none.
  QString piece(const QString& name) const;
};

// A money line read back; nothing for a line that does not end with ">Код:<code>" (a plain
// log line, or one cut short).
std::optional<MoneyLogLine> parseMoneyLogLine(const QString& line);

// The money lines of one log file, in order. opened is false when the file could not be read.
std::vector<MoneyLogLine> readMoneyLog(const QString& path, bool* opened = nullptr);

}  // namespace desk
