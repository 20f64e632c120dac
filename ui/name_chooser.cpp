/*
 * Builds the chooser: a search field over a one-column list fed by the caller's search; typing
 * reruns a prefix search, F5 a fragment search, and Enter on the list stores the row and accepts.
 */
#include "ui/name_chooser.h"

#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/formbase.h"

namespace ui {

NameChooser::NameChooser(const Look& look, Search search, const QString& seed, QWidget* parent)
    : FormDialog(look.caption, parent), search_(std::move(search)) {
  EdFind = new QLineEdit(seed, this);
  EdFind->setObjectName(QStringLiteral("EdFind"));
  model_ = new RowsModelOf<Row>(
      {QStringLiteral("Наименование")}, [](const Row& s) { return QStringList{s.second}; }, this);
  list = listView(model_, look.listName, this);
  body()->addWidget(EdFind);
  body()->addWidget(list);
  form()
      .field(EdFind, look.findHint, [this] { return model_->rowCount() > 0; })
      .field(list, look.listHint, [this] {
        // With no current row currentRow gives -1, so row() returns null and Enter does nothing.
        if (const Row* s = model_->row(currentRow(list))) {
          chosen = *s;
          accept();
        }
      });
  if (look.fragments) {
    form().key(
        Qt::Key_F5,
        [this] {
          reload(true);
          form().focus(list);
        },
        EdFind);
    form().key(
        Qt::Key_F8, [this] { form().focus(EdFind); }, list);
  }
  connect(EdFind, &QLineEdit::textChanged, this, [this] { reload(false); });
  // The seed was set before the signal was connected, so this first load fills the list for it.
  reload(false);
}

void NameChooser::reload(bool fragment) {
  model_->setRows(search_(EdFind->text().trimmed().toLower(), fragment));
  selectFirstRow(list);
}

}  // namespace ui
