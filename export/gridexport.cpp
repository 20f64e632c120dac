/*
 * Writes a model's rows to an .xlsx file with libxlsxwriter and can open the file afterwards. The
 * view overload collects the visible columns in screen order and passes them on. The model
 * overload picks the amount columns, chooses an unused file name and calls writeGridXlsx. A
 * failure is shown to the user and gives an empty path.
 */
#include "export/gridexport.h"

#include <xlsxwriter.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>
#include <QUrl>

#include "base/messages.h"
#include "base/money.h"

namespace exporting {

namespace {

bool isReal(const QVariant& v) {
  const int t = v.metaType().id();
  return t == QMetaType::Double || t == QMetaType::Float;
}

// A column counts as amounts when its first non-null value from the top is a Double or Float. A
// column that is null in every row does not count.
QSet<int> guessRealColumns(QAbstractItemModel* model, const QList<int>& columns) {
  QSet<int> out;
  for (int c : columns) {
    for (int r = 0; r < model->rowCount(); ++r) {
      const QVariant v = model->index(r, c).data();
      if (v.isNull()) continue;
      if (isReal(v)) out.insert(c);
      break;
    }
  }
  return out;
}

// Opening is skipped when the offscreen platform runs or is set in the environment, or when
// ST_NO_OPEN is set, even to an empty value.
bool openingSuppressed() {
  return QGuiApplication::platformName() == QLatin1String("offscreen") ||
         qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") ||
         qEnvironmentVariableIsSet("ST_NO_OPEN");
}

}  // namespace

QString exportFolder() {
  const QString configured = qEnvironmentVariable("ST_EXPORT_DIR");
  return configured.isEmpty() ? QDir::tempPath() + QStringLiteral("/station-export") : configured;
}

bool writeGridXlsx(QAbstractItemModel* model, const QList<int>& columns,
                   const QSet<int>& realColumns, const QString& path, QString* error) {
  const QByteArray file = QFile::encodeName(path);
  lxw_workbook* wb = workbook_new(file.constData());
  if (!wb) {
    if (error) *error = QStringLiteral("cannot create %1").arg(path);
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Лист1");
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format* right = workbook_add_format(wb);
  format_set_align(right, LXW_ALIGN_RIGHT);

  while (model->canFetchMore(QModelIndex())) model->fetchMore(QModelIndex());

  // Row 0 holds the model's header titles in bold, and amount columns get width 16.
  for (int i = 0; i < columns.size(); ++i) {
    const QByteArray title =
        model->headerData(columns[i], Qt::Horizontal, Qt::DisplayRole).toString().toUtf8();
    worksheet_write_string(ws, 0, lxw_col_t(i), title.constData(), bold);
    if (realColumns.contains(columns[i])) worksheet_set_column(ws, i, i, 16, nullptr);
  }
  // The row count is taken after the fetch loop, so models that fill lazily are exported in full.
  const int rows = model->rowCount();
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < columns.size(); ++i) {
      const QModelIndex idx = model->index(r, columns[i]);
      const QVariant v = idx.data(Qt::DisplayRole);
      // Both branches write strings. An amount that does not convert to a number falls back to its
      // display text. Data rows start at sheet row 1.
      if (realColumns.contains(columns[i])) {
        // The sheet shows amounts exactly as the grid does: text, two decimals, 15 wide.
        QByteArray text;
        if (!v.isNull()) {
          bool ok = false;
          const double d = v.toDouble(&ok);
          text = (ok ? base::formatAmount(d) : v.toString()).toUtf8();
        }
        worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(i), text.constData(), right);
      } else {
        const QByteArray text = v.isNull() ? QByteArray() : v.toString().toUtf8();
        worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(i), text.constData(), nullptr);
      }
    }
  }
  // libxlsxwriter writes the file only when the workbook is closed, so write failures show up
  // here.
  const lxw_error rc = workbook_close(wb);
  if (rc != LXW_NO_ERROR) {
    if (error) *error = QString::fromUtf8(lxw_strerror(rc));
    return false;
  }
  return true;
}

QString GridToExcel(QAbstractItemModel* model, const GridExport& options) {
  QList<int> columns = options.columns;
  if (columns.isEmpty()) {
    for (int c = 0; c < model->columnCount(); ++c) columns << c;
  }
  const QSet<int> reals =
      options.realColumns ? *options.realColumns : guessRealColumns(model, columns);
  const QString folder = options.folder.isEmpty() ? exportFolder() : options.folder;
  QDir().mkpath(folder);
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
  QString path = QStringLiteral("%1/grid_%2.xlsx").arg(folder, stamp);
  // The stamp goes down to milliseconds. If a file with that name still exists, _1, _2 and so on
  // are appended until the name is free.
  for (int n = 1; QFile::exists(path); ++n)
    path = QStringLiteral("%1/grid_%2_%3.xlsx").arg(folder, stamp).arg(n);

  QString error;
  if (!writeGridXlsx(model, columns, reals, path, &error)) {
    base::messages().showMessage(QStringLiteral("Ошибка при создании файла ") + path + "\n" +
                                 error);
    return {};
  }
  // The path of the written file is returned whether or not the file was opened.
  if (options.open && !openingSuppressed()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  return path;
}

QString GridToExcel(QTableView* view, GridExport options) {
  if (options.columns.isEmpty()) {
    const QHeaderView* header = view->horizontalHeader();
    // Visual positions are mapped to logical columns, so moved columns export in their shown order
    // and hidden columns are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
      const int logical = header->logicalIndex(visual);
      if (!view->isColumnHidden(logical)) options.columns << logical;
    }
  }
  return GridToExcel(view->model(), options);
}

}  // namespace exporting
