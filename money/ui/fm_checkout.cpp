/*
 * Runs the desk directory window that pickers open modally: a search field, an add field, the desk
 * table and a two-field editor below it. The constructor lays out the widgets, binds Enter
 * actions, F2 and F10, then fills the table. reloadAt refills the table and reselects a desk, and
 * changes of the current row drive showCurrent. add and post call money/staff.h only after the
 * administrator right is granted. Desks are added and edited here, but not deleted.
 */
#include "money/ui/fm_checkout.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/rights.h"

namespace money {

namespace {

const QString kFindHint = QStringLiteral("Укажите фрагмент наименования и нажмите Enter F10-ВЫХОД");
const QString kAddHint = QStringLiteral("Укажите наименование кассы и нажмите Enter F10-ВЫХОД");
const QString kGridHint = QStringLiteral("Enter-Выбор Esc-Отказаться F10-ВЫХОД");
const QString kDetailHint = QStringLiteral("F2-Записать изменения F10-ВЫХОД");

// Sets the Qt object name and returns the same pointer, so creating and naming a widget fit in one
// statement.
template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

TFmChackOut::TFmChackOut(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Кассы"), parent), dm_(dm) {
  setObjectName(QStringLiteral("TFmChackOut"));
  auto* top = new QHBoxLayout();
  EdFind = named(new QLineEdit(this), "EdFind");
  EdAdd = named(new QLineEdit(this), "EdAdd");
  EdAdd->setMaxLength(50);
  top->addWidget(new QLabel(QStringLiteral("Поиск"), this));
  top->addWidget(EdFind, 1);
  top->addWidget(new QLabel(QStringLiteral("Добавить"), this));
  top->addWidget(EdAdd, 1);
  body()->addLayout(top);
  model_ = new ui::RowsModelOf<DeskRow>(
      {QStringLiteral("Касса"), QStringLiteral("Информация")},
      [](const DeskRow& d) {
        return QStringList{d.name, d.inf};
      },
      this);
  DBGCheckOut = ui::listView(model_, QStringLiteral("DBGCheckOut"), this);
  body()->addWidget(DBGCheckOut, 1);
  auto* detail = new QFormLayout();
  EdName = named(new QLineEdit(this), "EdName");
  EdInf = named(new QLineEdit(this), "EdInf");
  EdName->setMaxLength(50);
  EdInf->setMaxLength(50);
  btPost = named(new QPushButton(QStringLiteral("Записать"), this), "btPost");
  detail->addRow(QStringLiteral("Касса"), EdName);
  detail->addRow(QStringLiteral("Информация"), EdInf);
  detail->addRow(btPost);
  body()->addLayout(detail);

  ui::FormBase& f = form();
  // Searching happens only on Enter, since no textEdited signal is connected: Enter refills the
  // table and moves to the grid.
  f.field(EdFind, kFindHint,
          [this] {
            reload();
            form().focus(DBGCheckOut);
          })
      .field(EdAdd, kAddHint, [this] { add(); })
      .field(DBGCheckOut, kGridHint, [this] { choose(); })
      .field(EdName, kDetailHint)
      .field(EdInf, kDetailHint)
      .field(btPost, kDetailHint);
  // F2 saves from either text field; btPost saves through its clicked signal.
  for (QWidget* w : {static_cast<QWidget*>(EdName), static_cast<QWidget*>(EdInf)})
    f.key(
        Qt::Key_F2, [this] { post(); }, w);
  f.key(Qt::Key_F10, [this] { reject(); });
  connect(DBGCheckOut->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { showCurrent(); });
  connect(DBGCheckOut, &QAbstractItemView::doubleClicked, this, [this] { choose(); });
  connect(btPost, &QPushButton::clicked, this, [this] { post(); });
  // With no current row yet, reload asks for desk 0, so the first desk is selected unless one has
  // that key.
  reload();
  setInitialField(EdFind);
  resize(700, 450);
}

// Passes the current desk's key, or 0 when nothing is current, so the selection survives a refill.
void TFmChackOut::reload() {
  const DeskRow* d = model_->row(ui::currentRow(DBGCheckOut));
  reloadAt(d ? d->desk : 0);
}

// With last set, the key is ignored and the final row is selected: four desks give index 3. On an
// empty list at becomes -1, but the emptiness check keeps it unused. Without last, an absent key
// falls back to the first row.
void TFmChackOut::reloadAt(int desk, bool last) {
  try {
    model_->setRows(Desks(dm_.DbStation, EdFind->text()));
  } catch (const db::Error& e) {
    model_->clear();
    base::messages().showMessage(e.text());
  }
  const auto& rows = model_->rows();
  int at = last ? static_cast<int>(rows.size()) - 1 : 0;
  for (size_t i = 0; !last && i < rows.size(); ++i)
    if (rows[i].desk == desk) at = static_cast<int>(i);
  if (!rows.empty()) DBGCheckOut->setCurrentIndex(model_->index(at, 0));
  showCurrent();
}

void TFmChackOut::showCurrent() {
  const DeskRow* d = model_->row(ui::currentRow(DBGCheckOut));
  EdName->setText(d ? d->name : QString());
  EdInf->setText(d ? d->inf : QString());
}

void TFmChackOut::choose() {
  const DeskRow* d = model_->row(ui::currentRow(DBGCheckOut));
  if (!d) return;
  chosen_ = std::pair(d->desk, d->name);
  accept();
}

void TFmChackOut::add() {
  const QString name = EdAdd->text().trimmed();
  // A blank name is refused before the right is asked.
  if (name.isEmpty()) {
    base::messages().showMessage(noDeskNameMessage());
    return;
  }
  if (!desk::requireRight(dm_, desk::Right::Adm, QStringLiteral("добавление кассы"))) return;
  try {
    // The returned key is not kept; reloadAt(0, true) selects the last row listed under the
    // current search instead.
    AddDesk(dm_.DbStation, name);
    EdAdd->clear();
    reloadAt(0, true);
    form().focus(DBGCheckOut);
  } catch (const StaffRefusal& r) {
    base::messages().showMessage(r.text());
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

void TFmChackOut::post() {
  const DeskRow* d = model_->row(ui::currentRow(DBGCheckOut));
  if (!d) return;
  // The key comes from the loaded row, and both texts come from the editor, trimmed.
  DeskRow r{d->desk, EdName->text().trimmed(), EdInf->text().trimmed()};
  // A row without a name is not written, as before: quietly.
  if (r.name.isEmpty()) return;
  // The right is asked only once a name is present.
  if (!desk::requireRight(dm_, desk::Right::Adm, QStringLiteral("изменение кассы"))) return;
  try {
    SaveDesk(dm_.DbStation, r);
    reloadAt(r.desk);
  } catch (const StaffRefusal& x) {
    base::messages().showMessage(x.text());
  } catch (const db::Error& x) {
    base::messages().showMessage(x.text());
  }
}

// Runs the window modally, replacing a null parent with ui::dialogParent(). Without a choice, the
// result is key 0 with an empty name.
std::pair<int, QString> ChooseDesk(desk::TDmSt& dm, QWidget* parent) {
  TFmChackOut w(dm, parent ? parent : ui::dialogParent());
  w.exec();
  if (const auto c = w.chosen()) return *c;
  return {0, QString()};
}

}  // namespace money
