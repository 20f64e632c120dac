#pragma once
// dBASE IV tables for the programs that read the station's lists from files: rows appended to
// an existing table (its own field list decides where each value goes, by name) or to a new
// one made with the fields given. Character fields are cp1251 (or cp866 for the DOS programs
// of accounting), padded with blanks; numeric fields are right-aligned decimal text; date
// fields are YYYYMMDD. The record count and the date of the last change in the header are
// kept up to date. Never throws.

#include <QString>
#include <QVariant>
#include <vector>

namespace exporting {

struct DbfField {
  QString name;     // at most 10 characters
  char type = 'C';  // 'C' character, 'N' numeric, 'F' floating, 'D' date (length 8)
  int length = 10;
  int decimals = 0;
};

// The code page of a table's text; a table made here names it in its header (language
// driver 0xC9 for cp1251, 0x65 for cp866).
enum class DbfCodePage { Cp1251, Cp866 };

// Appends rows (values in the order of `fields`) to the table at path, made with `fields`
// when it does not exist. False with a reason when the file cannot be read or written, or
// when the table lacks a field of `fields`. Texts are written in codePage whatever an
// existing table's header says (the tables of other programs often name none).
bool AppendDbf(const QString& path, const std::vector<DbfField>& fields,
               const std::vector<QVariantList>& rows, QString* error = nullptr,
               DbfCodePage codePage = DbfCodePage::Cp1251);

// Removes every record of an existing table, keeping its fields. A missing file is no
// error. False with a reason when the file cannot be read or written.
bool ClearDbf(const QString& path, QString* error = nullptr);

// The rows of a table as text (trimmed), for checks and tools; cp866 when the header names
// it, else cp1251. Empty with a reason on failure.
std::vector<QStringList> ReadDbf(const QString& path, QString* error = nullptr);

}  // namespace exporting
