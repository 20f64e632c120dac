#pragma once
// dBASE IV tables for the programs that read the station's lists from files: rows appended to
// an existing table (its own field list decides where each value goes, by name) or to a new
// one made with the fields given. Character fields are cp1251, padded with blanks; numeric
// fields are right-aligned decimal text. The record count and the date of the last change
// in the header are kept up to date. Never throws.

#include <QString>
#include <QVariant>
#include <vector>

namespace exporting {

struct DbfField {
  QString name;     // at most 10 characters
  char type = 'C';  // 'C' character, 'N' numeric
  int length = 10;
  int decimals = 0;
};

// Appends rows (values in the order of `fields`) to the table at path, made with `fields`
// when it does not exist. False with a reason when the file cannot be read or written, or
// when the table lacks a field of `fields`.
bool AppendDbf(const QString& path, const std::vector<DbfField>& fields,
               const std::vector<QVariantList>& rows, QString* error = nullptr);

// The rows of a table as text (trimmed), for checks and tools. Empty with a reason on failure.
std::vector<QStringList> ReadDbf(const QString& path, QString* error = nullptr);

}  // namespace exporting
