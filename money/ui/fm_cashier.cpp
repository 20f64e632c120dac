/*
 * Runs the employee directory window. buildUi lays out a search bar, the employee table and a
 * detail panel; declareFields binds Enter actions, hints and function keys; reload fills the table
 * from Employees(). Moving the table's current row calls showCurrent, which copies that row into
 * the detail panel. Each change handler reads the current row, asks for the administrator right,
 * calls one function of money/staff.h, then reselects the touched employee through reloadAt.
 * Database errors and rule refusals are caught in each handler and shown as messages, so the
 * window stays open after a failed change.
 */
#include "money/ui/fm_cashier.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/rights.h"

namespace money {

namespace {

// Status lines shown while a field has focus. The status combo shares the search hint, and the
// grid's hint names only F4 and F6.
const QString kFindHint =
    QStringLiteral("Укажите фрагмент наименования и нажмите Enter F9-Добавить F10-ВЫХОД");
const QString kAddHint = QStringLiteral("Укажите информацию и нажмите Enter F8-Поиск F10-ВЫХОД");
const QString kGridHint = QStringLiteral("F4-Удалить F6-Уволить/Восстановить ");
const QString kDetailHint = QStringLiteral("F2-Записать изменения F10-ВЫХОД");
const QString kPasswordHint =
    QStringLiteral("Укажите новый пароль дважды и нажмите \"Установить пароль\"");

// Sets the Qt object name and hands the same pointer back, so a widget is created, named and
// stored in one statement.
template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// An unset right yields an empty cell rather than a "no", so only granted rights stand out in the
// grid.
QString yes(bool on) {
  return on ? QStringLiteral("Да") : QString();
}

// Dismissed employees are drawn in the menu colour.
class EmployeesModel : public ui::RowsModelOf<EmployeeRow> {
 public:
  using RowsModelOf::RowsModelOf;
  // Only the background role is overridden. Every other role falls through to the base model, and
  // so do rows that are not dismissed or lie outside the list (row() gives null).
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::BackgroundRole) {
      const EmployeeRow* e = row(index.row());
      if (e && e->fired) return QApplication::palette().color(QPalette::Button);
    }
    return RowsModelOf::data(index, role);
  }
};

}  // namespace

// reload needs model_ and CbStatus, which buildUi creates. With no row current yet, reload asks
// for key 0, so the first row is selected unless some row has that key.
TFmCashier::TFmCashier(desk::TDmSt& dm, bool allowAdding, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Сотрудники"), parent), dm_(dm), allowAdding_(allowAdding) {
  setObjectName(QStringLiteral("TFmCashier"));
  buildUi();
  declareFields();
  reload();
  setInitialField(EdFind);
}

void TFmCashier::buildUi() {
  auto* top = new QHBoxLayout();
  EdFind = named(new QLineEdit(this), "EdFind");
  CbStatus = named(new QComboBox(this), "CbStatus");
  CbStatus->addItems(
      {QStringLiteral("Работают"), QStringLiteral("Уволены"), QStringLiteral("Все")});
  EdAdd = named(new QLineEdit(this), "EdAdd");
  top->addWidget(new QLabel(QStringLiteral("Поиск"), this));
  top->addWidget(EdFind, 2);
  top->addWidget(CbStatus);
  top->addWidget(new QLabel(QStringLiteral("Добавить"), this));
  top->addWidget(EdAdd, 2);
  body()->addLayout(top);

  // The lambda turns one row into cells; its eleven values must keep the order and count of the
  // eleven headers above. The password column tells only whether one is set.
  model_ = new EmployeesModel(
      {QStringLiteral("Ф.И.О."), QStringLiteral("Табельный номер"), QStringLiteral("Код"),
       QStringLiteral("Код автостанции"), QStringLiteral("Касса"), QStringLiteral("Дисп."),
       QStringLiteral("Адм."), QStringLiteral("Бух."), QStringLiteral("Менеджер"),
       QStringLiteral("Пароль"), QStringLiteral("Работа")},
      [](const EmployeeRow& e) {
        return QStringList{
            e.name,         e.nomer,
            e.kod,          e.kodSt,
            yes(e.kassa),   yes(e.disp),
            yes(e.adm),     yes(e.buh),
            yes(e.manager), e.hasPassword ? QStringLiteral("установлен") : QStringLiteral("нет"),
            e.infWork()};
      },
      this);
  DBGCashier = ui::listView(model_, QStringLiteral("DBGCashier"), this);
  body()->addWidget(DBGCashier, 1);

  auto* detail = new QGroupBox(QStringLiteral("Сотрудник"), this);
  auto* form = new QFormLayout(detail);
  EdName = named(new QLineEdit(detail), "EdName");
  EdNomer = named(new QLineEdit(detail), "EdNomer");
  EdKod = named(new QLineEdit(detail), "EdKod");
  EdKodSt = named(new QLineEdit(detail), "EdKodSt");
  EdName->setMaxLength(50);
  EdNomer->setMaxLength(10);
  EdKod->setMaxLength(10);
  EdKodSt->setMaxLength(7);
  form->addRow(QStringLiteral("Ф.И.О."), EdName);
  form->addRow(QStringLiteral("Табельный номер"), EdNomer);
  form->addRow(QStringLiteral("Код"), EdKod);
  form->addRow(QStringLiteral("Код автостанции"), EdKodSt);
  auto* rights = new QHBoxLayout();
  ChKassa = named(new QCheckBox(QStringLiteral("Доступ в кассу"), detail), "ChKassa");
  ChDisp = named(new QCheckBox(QStringLiteral("Доступ в диспетчерскую"), detail), "ChDisp");
  ChAdm = named(new QCheckBox(QStringLiteral("Администратор"), detail), "ChAdm");
  ChBuh = named(new QCheckBox(QStringLiteral("Бухгалтер"), detail), "ChBuh");
  ChManager = named(new QCheckBox(QStringLiteral("Менеджер"), detail), "ChManager");
  for (QCheckBox* c : {ChKassa, ChDisp, ChAdm, ChBuh, ChManager}) rights->addWidget(c);
  form->addRow(rights);
  LbWork = named(new QLabel(detail), "LbWork");
  LbPassword = named(new QLabel(detail), "LbPassword");
  form->addRow(QStringLiteral("Работа"), LbWork);
  form->addRow(QStringLiteral("Пароль"), LbPassword);
  auto* buttons = new QHBoxLayout();
  btPost = named(new QPushButton(QStringLiteral("Записать"), detail), "btPost");
  btClearWork =
      named(new QPushButton(QStringLiteral("Удалить информацию о работе"), detail), "btClearWork");
  buttons->addWidget(btPost);
  buttons->addWidget(btClearWork);
  form->addRow(buttons);
  auto* password = new QHBoxLayout();
  EdPassword = named(new QLineEdit(detail), "EdPassword");
  EdPassword1 = named(new QLineEdit(detail), "EdPassword1");
  // Both password fields echo masked text. setPassword compares them, and showCurrent empties them
  // whenever another row becomes current.
  for (QLineEdit* e : {EdPassword, EdPassword1}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(32);
    password->addWidget(e);
  }
  btSetPassword =
      named(new QPushButton(QStringLiteral("Установить пароль"), detail), "btSetPassword");
  password->addWidget(btSetPassword);
  form->addRow(QStringLiteral("Новый пароль"), password);
  body()->addWidget(detail);

  // Every change of the current row refreshes the detail panel, whether it comes from the
  // keyboard, a click or reloadAt. Typing in the search field or switching the status refilters at
  // once, keeping the current employee selected if it still matches.
  connect(DBGCashier->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { showCurrent(); });
  // A double click does what Enter does in the grid: it returns the employee and closes the
  // window.
  connect(DBGCashier, &QAbstractItemView::doubleClicked, this, [this] { choose(); });
  connect(EdFind, &QLineEdit::textEdited, this, [this] { reload(); });
  connect(CbStatus, &QComboBox::currentIndexChanged, this, [this] { reload(); });
  connect(btPost, &QPushButton::clicked, this, [this] { post(); });
  connect(btClearWork, &QPushButton::clicked, this, [this] { clearWork(); });
  connect(btSetPassword, &QPushButton::clicked, this, [this] { setPassword(); });
  resize(1100, 650);
}

void TFmCashier::declareFields() {
  ui::FormBase& f = form();
  // The lambda after a hint is what Enter does in that field. In the search field it only moves to
  // the grid, since typing has already refiltered; in the add field it adds; in the grid it
  // chooses.
  f.field(EdFind, kFindHint, [this] { form().focus(DBGCashier); })
      .field(CbStatus, kFindHint)
      .field(EdAdd, kAddHint, [this] { add(); })
      .field(DBGCashier, kGridHint, [this] { choose(); })
      .field(EdName, kDetailHint)
      .field(EdNomer, kDetailHint)
      .field(EdKod, kDetailHint)
      .field(EdKodSt, kDetailHint)
      .field(ChKassa, kDetailHint)
      .field(ChDisp, kDetailHint)
      .field(ChAdm, kDetailHint)
      .field(ChBuh, kDetailHint)
      .field(ChManager, kDetailHint)
      .field(btPost, kDetailHint)
      .field(btClearWork, QStringLiteral("Удалить информацию о текущей работе сотрудника"))
      .field(EdPassword, kPasswordHint)
      .field(EdPassword1, kPasswordHint)
      .field(btSetPassword, kPasswordHint);
  // F5 means two things depending on focus: in the search field it reloads and moves to the grid,
  // while in the grid it renumbers the current employee.
  f.key(
      Qt::Key_F5,
      [this] {
        reload();
        form().focus(DBGCashier);
      },
      EdFind);
  f.key(
      Qt::Key_F9, [this] { form().focus(EdAdd); }, EdFind);
  f.key(
      Qt::Key_F8, [this] { form().focus(EdFind); }, EdAdd);
  // F4 and F6 act only while the grid has focus, matching kGridHint.
  f.key(
      Qt::Key_F4, [this] { remove(); }, DBGCashier);
  f.key(
      Qt::Key_F6, [this] { toggleFired(); }, DBGCashier);
  f.key(
      Qt::Key_F5, [this] { renumber(); }, DBGCashier);
  // F2 saves from any of the detail's text fields and check boxes; btPost saves through its
  // clicked signal.
  for (QWidget* w :
       {static_cast<QWidget*>(EdName), static_cast<QWidget*>(EdNomer), static_cast<QWidget*>(EdKod),
        static_cast<QWidget*>(EdKodSt), static_cast<QWidget*>(ChKassa),
        static_cast<QWidget*>(ChDisp), static_cast<QWidget*>(ChAdm), static_cast<QWidget*>(ChBuh),
        static_cast<QWidget*>(ChManager)})
    f.key(
        Qt::Key_F2, [this] { post(); }, w);
  // F10 is bound without a widget, so it closes the window from any field through reject, leaving
  // chosen_ empty.
  f.key(Qt::Key_F10, [this] { reject(); });
}

// Null when the list is empty or nothing is current; every handler checks this before acting.
const EmployeeRow* TFmCashier::current() const {
  return model_->row(ui::currentRow(DBGCashier));
}

void TFmCashier::reload() {
  const EmployeeRow* e = current();
  reloadAt(e ? e->cashier : 0);
}

// The combo's index is cast straight to EmployeeFilter, so its items must stay in the enum's
// order: Working, Fired, All.
void TFmCashier::reloadAt(int cashier) {
  const auto filter = static_cast<EmployeeFilter>(CbStatus->currentIndex());
  try {
    model_->setRows(Employees(dm_.DbStation, EdFind->text(), filter));
  } catch (const db::Error& e) {
    model_->clear();
    base::messages().showMessage(e.text());
  }
  // Linear search for the key, falling back to the first row when it is absent. With keys 3, 7, 9
  // loaded, reloadAt(7) selects index 1 and reloadAt(5) selects index 0.
  int at = 0;
  for (size_t i = 0; i < model_->rows().size(); ++i)
    if (model_->rows()[i].cashier == cashier) at = static_cast<int>(i);
  // An empty list gets no current index. showCurrent is called explicitly so the panel is blanked
  // or refreshed even when no currentRowChanged arrives.
  if (!model_->rows().empty()) DBGCashier->setCurrentIndex(model_->index(at, 0));
  showCurrent();
}

void TFmCashier::showCurrent() {
  const EmployeeRow* e = current();
  // With no current row, the panel is filled from a default EmployeeRow: empty texts and every
  // right unchecked. The two labels stay empty rather than saying "Не работает" or "не
  // установлен".
  const EmployeeRow none;
  const EmployeeRow& r = e ? *e : none;
  EdName->setText(r.name);
  EdNomer->setText(r.nomer);
  EdKod->setText(r.kod);
  EdKodSt->setText(r.kodSt);
  ChKassa->setChecked(r.kassa);
  ChDisp->setChecked(r.disp);
  ChAdm->setChecked(r.adm);
  ChBuh->setChecked(r.buh);
  ChManager->setChecked(r.manager);
  LbWork->setText(e ? r.infWork() : QString());
  LbPassword->setText(!e              ? QString()
                      : r.hasPassword ? QStringLiteral("установлен")
                                      : QStringLiteral("не установлен"));
  // A password typed for the previous employee is wiped here, so it cannot be set on the next one.
  EdPassword->clear();
  EdPassword1->clear();
}

// Stores key and name for chosen() and closes with accept; on an empty list nothing happens.
void TFmCashier::choose() {
  const EmployeeRow* e = current();
  if (!e) return;
  chosen_ = std::pair(e->cashier, e->name);
  accept();
}

bool TFmCashier::mayChange(const QString& operation) {
  return desk::requireRight(dm_, desk::Right::Adm, operation);
}

void TFmCashier::add() {
  // When the window was opened with allowAdding false, Enter in the add field does nothing and
  // shows no message.
  if (!allowAdding_) return;
  const QString name = EdAdd->text().trimmed();
  // A blank name is refused before the right is asked, so an empty field never reaches the right
  // check.
  if (name.isEmpty()) {
    base::messages().showMessage(noEmployeeNameMessage());
    return;
  }
  if (!mayChange(QStringLiteral("добавление сотрудника"))) return;
  try {
    const int key = AddEmployee(dm_.DbStation, name);
    EdAdd->clear();
    // The new row is selected only if it passes the current search and status filter; otherwise
    // reloadAt falls back to the first row.
    reloadAt(key);
    form().focus(DBGCashier);
  } catch (const StaffRefusal& r) {
    base::messages().showMessage(r.text());
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

void TFmCashier::post() {
  const EmployeeRow* e = current();
  if (!e) return;
  // Works on a copy, because e points into the model's rows, which reloadAt replaces. The copy
  // also keeps fields the panel does not edit, such as inWork and fired.
  EmployeeRow r = *e;
  r.name = EdName->text().trimmed();
  // A row without a name is not written, as before: quietly.
  if (r.name.isEmpty()) return;
  if (!mayChange(QStringLiteral("изменение сотрудника"))) return;
  // The personnel number and the codes are taken untrimmed, unlike the name. A number another
  // employee holds is refused inside SaveEmployee and shown from the catches below.
  r.nomer = EdNomer->text();
  r.kod = EdKod->text();
  r.kodSt = EdKodSt->text();
  r.kassa = ChKassa->isChecked();
  r.disp = ChDisp->isChecked();
  r.adm = ChAdm->isChecked();
  r.buh = ChBuh->isChecked();
  r.manager = ChManager->isChecked();
  try {
    SaveEmployee(dm_.DbStation, r);
    reloadAt(r.cashier);
  } catch (const StaffRefusal& x) {
    base::messages().showMessage(x.text());
  } catch (const db::Error& x) {
    base::messages().showMessage(x.text());
  }
}

void TFmCashier::remove() {
  const EmployeeRow* e = current();
  if (!e) return;
  // The loaded row's flag is checked before any right or confirmation is asked.
  if (e->inWork) {
    base::messages().showMessage(employeeAtWorkMessage());
    return;
  }
  if (!mayChange(QStringLiteral("удаление сотрудника"))) return;
  if (!base::messages().askYesNo(QStringLiteral(" Информация будет удалена "), false)) return;
  try {
    DeleteEmployee(dm_.DbStation, e->cashier);
    // reload asks for the deleted key, which is no longer listed, so the first row becomes
    // current.
    reload();
  } catch (const StaffRefusal& x) {
    base::messages().showMessage(x.text());
  } catch (const db::Error& x) {
    base::messages().showMessage(x.text());
  }
}

void TFmCashier::toggleFired() {
  const EmployeeRow* e = current();
  if (!e) return;
  if (!mayChange(QStringLiteral("увольнение сотрудника"))) return;
  try {
    // The key is copied before the call because the row is refilled afterwards. Under "Работают" a
    // dismissed employee leaves the list, so reloadAt then selects the first row.
    const int key = e->cashier;
    ToggleFired(dm_.DbStation, key);
    reloadAt(key);
  } catch (const StaffRefusal& x) {
    base::messages().showMessage(x.text());
  } catch (const db::Error& x) {
    base::messages().showMessage(x.text());
  }
}

void TFmCashier::renumber() {
  const EmployeeRow* e = current();
  if (!e) return;
  if (!mayChange(QStringLiteral("изменение номера сотрудника"))) return;
  if (!base::messages().askYesNo(QStringLiteral("Изменить номер "), false)) return;
  const int old = e->cashier;
  try {
    // The log records the old and new key together. A StaffRefusal covers an employee at work or
    // already gone; a database failure shows a fixed message and writes its text only to the log.
    const int key = RenumberEmployee(dm_.DbStation, old);
    dm_.WriteLog(QStringLiteral("Сотрудник %1 получил номер %2").arg(old).arg(key),
                 dm_.CurCheckOut);
    reloadAt(key);
    base::messages().showMessage(QStringLiteral("Готово"));
  } catch (const StaffRefusal& x) {
    base::messages().showMessage(x.text());
  } catch (const db::Error& x) {
    base::messages().showMessage(QStringLiteral(" Ошибка при изменении кода "));
    dm_.WriteLog(
        QStringLiteral("Ошибка при изменении кода сотрудника %1: %2").arg(old).arg(x.text()),
        dm_.CurCheckOut);
  }
}

void TFmCashier::clearWork() {
  const EmployeeRow* e = current();
  if (!e) return;
  if (!mayChange(QStringLiteral("удаление информации о работе"))) return;
  if (!base::messages().askYesNo(QStringLiteral("Информация о текщей работе будет удалена "), true))
    return;
  try {
    const int key = e->cashier;
    // ClearWork sets IN_WORK to 'F' with no desk, so the reloaded row's work label reads as not
    // working.
    ClearWork(dm_.DbStation, key);
    reloadAt(key);
  } catch (const StaffRefusal& x) {
    base::messages().showMessage(x.text());
  } catch (const db::Error& x) {
    base::messages().showMessage(x.text());
  }
}

void TFmCashier::setPassword() {
  const EmployeeRow* e = current();
  if (!e) return;
  // The typed text lives only in the two hidden fields and is wiped whatever happens.
  const QString typed = EdPassword->text();
  const QString again = EdPassword1->text();
  EdPassword->clear();
  EdPassword1->clear();
  // The right is asked only after the fields are wiped, so a refused right means typing the
  // password again.
  if (!mayChange(QStringLiteral("установка пароля"))) return;
  try {
    const int key = e->cashier;
    // SetEmployeePassword refuses mismatched or blank entries, and refuses to write when no hasher
    // is set; its refusals reach the catches below.
    SetEmployeePassword(dm_.DbStation, key, typed, again);
    // The log names only the employee's key, never the typed text.
    dm_.WriteLog(QStringLiteral("Установлен пароль сотрудника %1").arg(key), dm_.CurCheckOut);
    reloadAt(key);
    base::messages().showMessage(QStringLiteral("Пароль установлен"));
  } catch (const StaffRefusal& x) {
    base::messages().showMessage(x.text());
  } catch (const db::Error& x) {
    base::messages().showMessage(x.text());
  }
}

// Runs the window modally, replacing a null parent with ui::dialogParent(). Esc, F10 or closing
// leaves chosen() empty, and the result is then key 0 with an empty name.
std::pair<int, QString> ChooseEmployee(desk::TDmSt& dm, bool allowAdding, QWidget* parent) {
  TFmCashier w(dm, allowAdding, parent ? parent : ui::dialogParent());
  w.exec();
  if (const auto c = w.chosen()) return *c;
  return {0, QString()};
}

}  // namespace money
