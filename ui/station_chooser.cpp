/*
 * Shows the given stations in a read-only three-column table whose row i is rows[i], so the chosen
 * row index maps straight back to the caller's vector; Enter or a double click takes the current
 * row and accepts.
 */
#include "ui/station_chooser.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

TFmStationChooser::TFmStationChooser(const std::vector<StationRow>& rows, QWidget* parent)
    : FormDialog(QStringLiteral("Удаленные автостанции"), parent) {
  DBGStation = new QTableWidget(static_cast<int>(rows.size()), 3, this);
  DBGStation->setObjectName(QStringLiteral("DBGStation"));
  DBGStation->setHorizontalHeaderLabels(
      {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("IP")});
  DBGStation->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGStation->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGStation->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    DBGStation->setItem(i, 0, new QTableWidgetItem(rows[i].kod));
    DBGStation->setItem(i, 1, new QTableWidgetItem(rows[i].name));
    DBGStation->setItem(i, 2, new QTableWidgetItem(rows[i].location));
  }
  DBGStation->horizontalHeader()->setStretchLastSection(true);
  // Starts on the first row; an empty list leaves none, and take() then does nothing.
  if (!rows.empty()) DBGStation->selectRow(0);
  body()->addWidget(DBGStation);
  form().field(DBGStation, QStringLiteral("Enter/DblClick - Выбор  Esc-Отказаться"), [this] {
    take();
    return false;
  });
  connect(DBGStation, &QTableWidget::cellDoubleClicked, this, [this] { take(); });
  resize(600, 400);
}

void TFmStationChooser::take() {
  const int r = DBGStation->currentRow();
  if (r < 0 || r >= DBGStation->rowCount()) return;
  // chosen_ is set before accept() so it is ready when exec() returns.
  chosen_ = r;
  accept();
}

int ChooseStationRow(const std::vector<StationRow>& rows) {
  TFmStationChooser dlg(rows, dialogParent());
  dlg.exec();
  // Any result other than Accepted, as after Esc, gives -1.
  return dlg.result() == QDialog::Accepted ? dlg.chosen() : -1;
}

}  // namespace ui
