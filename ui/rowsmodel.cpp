/*
 * Implements the flat read-only table behind the lists and the helpers that shape a QTableView:
 * captions fix the column count, cells_ the row count, and only display text is served.
 */
#include "ui/rowsmodel.h"

#include <QHeaderView>
#include <QTableView>

namespace ui {

RowsModel::RowsModel(QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), captions_(std::move(captions)) {}

int RowsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent would ask for child rows; the table is flat, so it has none.
  return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QString RowsModel::cell(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(cells_.size())) return {};
  // QStringList::value gives an empty string past the row's last cell, so a short row shows
  // blanks.
  return cells_[static_cast<size_t>(row)].value(column);
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return cell(index.row(), index.column());
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return captions_.value(section);
  // Row headers count from one: section 0 reads 1.
  return section + 1;
}

void RowsModel::setCells(std::vector<QStringList> cells) {
  // The reset brackets the swap so views drop indexes into the old vector.
  beginResetModel();
  cells_ = std::move(cells);
  endResetModel();
}

QTableView* listView(QAbstractItemModel* model, const QString& objectName, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(objectName);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setTabKeyNavigation(false);
  view->horizontalHeader()->setStretchLastSection(true);
  view->verticalHeader()->hide();
  return view;
}

int currentRow(const QTableView* view) {
  const QModelIndex i = view->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void selectFirstRow(QTableView* view) {
  // A view without a model or with no rows keeps its current index.
  if (view->model() && view->model()->rowCount() > 0)
    view->setCurrentIndex(view->model()->index(0, 0));
}

}  // namespace ui
