#pragma once
// Lists of the windows: a read-only table model over the vector of rows a rules class returns,
// and the table view every list of the workstation uses.
//
// RowsModel holds the column captions and the texts of the cells; RowsModelOf<T> keeps the
// rows themselves too and turns each into its cells with a function given once, so a window
// reads the chosen row back as the rules' own type:
//
//   auto* model = new ui::RowsModelOf<CategoryRow>(
//       {"Наименование", "Кратко"}, [](const CategoryRow& c) { return QStringList{c.name,
//       c.shortName}; }, this);
//   model->setRows(flow.Categories(...));
//   QTableView* view = ui::listView(model, "DBGBenefit", this);
//   if (const CategoryRow* c = model->row(ui::currentRow(view))) ...
//
// The cells are computed when the rows are set, so a list reads the same until it is set
// again. Nothing here throws.

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QTableView;
class QWidget;

namespace ui {

class RowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RowsModel(QStringList captions, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // The text of a cell; empty outside the list or where a row gave fewer cells.
  QString cell(int row, int column) const;
  const QStringList& captions() const { return captions_; }

 protected:
  // Replaces the whole list (views see a model reset).
  void setCells(std::vector<QStringList> cells);

 private:
  QStringList captions_;
  std::vector<QStringList> cells_;
};

// The rows of a rules class shown through a row-to-cells function.
template <class T>
class RowsModelOf : public RowsModel {
 public:
  using Cells = std::function<QStringList(const T&)>;

  RowsModelOf(QStringList captions, Cells cells, QObject* parent = nullptr)
      : RowsModel(std::move(captions), parent), toCells_(std::move(cells)) {}

  void setRows(std::vector<T> rows) {
    rows_ = std::move(rows);
    std::vector<QStringList> cells;
    cells.reserve(rows_.size());
    for (const T& r : rows_) cells.push_back(toCells_(r));
    setCells(std::move(cells));
  }
  void clear() { setRows({}); }

  // Colours and fonts of a row: the value of a role other than the text for the row, or an
  // invalid QVariant for the default. Every cell of the row gets it.
  using RowStyle = std::function<QVariant(const T&, int role)>;
  void setRowStyle(RowStyle style) { style_ = std::move(style); }

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (style_ && role != Qt::DisplayRole)
      if (const T* r = row(index.row())) {
        QVariant v = style_(*r, role);
        if (v.isValid()) return v;
      }
    return RowsModel::data(index, role);
  }

  const std::vector<T>& rows() const { return rows_; }
  // The row shown at `index`, null outside the list.
  const T* row(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(index)]
                                                                : nullptr;
  }

 private:
  Cells toCells_;
  RowStyle style_;
  std::vector<T> rows_;
};

// A list as the workstation shows them: whole rows chosen one at a time, nothing edited in
// place, Tab leaves the list, the last column takes the rest of the width, no row numbers.
QTableView* listView(QAbstractItemModel* model, const QString& objectName, QWidget* parent);
// The row of the view's current index; -1 when none.
int currentRow(const QTableView* view);
// Makes the first row current (nothing happens on an empty list).
void selectFirstRow(QTableView* view);

}  // namespace ui
