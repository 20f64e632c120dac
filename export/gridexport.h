#pragma once
// "В Excel": a grid's rows written to a spreadsheet file and opened with the desktop's
// default application. Sheet "Лист1"; row 1 the column titles in bold; then one row per
// record, one string cell per visible column: real and decimal columns as amounts with two
// decimals right-aligned in 15 characters (blank for NULL), the others as their text.

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class QAbstractItemModel;
class QTableView;

namespace exporting {

struct GridExport {
  QList<int> columns;                    // visible columns in grid order; empty: every column
  std::optional<QSet<int>> realColumns;  // amounts; unset: the columns whose values are reals
  QString folder;    // empty: $ST_EXPORT_DIR, else a folder in the system's temporary folder
  bool open = true;  // open the file (never on the offscreen platform or with ST_NO_OPEN set)
};

// Writes the file (and opens it). Returns its path, or an empty text after a failure, which
// has been shown to the cashier.
QString GridToExcel(QAbstractItemModel* model, const GridExport& options = {});
// The columns the view shows, in the order it shows them.
QString GridToExcel(QTableView* view, GridExport options = {});

// The writing alone: false with a reason when the file cannot be written.
bool writeGridXlsx(QAbstractItemModel* model, const QList<int>& columns,
                   const QSet<int>& realColumns, const QString& path, QString* error = nullptr);

// Where exported files go when no folder is given.
QString exportFolder();

}  // namespace exporting
