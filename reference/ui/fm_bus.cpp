// The bus directory and the bus-model directory: the bus window picks and shows models
// through the model window, and both are built from the small field helpers below, so the two
// windows stay in one file (about 300 and 550 lines each) rather than sharing those helpers
// through a header of their own.
#include "reference/ui/fm_bus.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>

#include "base/messages.h"
#include "desk/ui/remote_station.h"
#include "reference/ui/routes_rate_menu.h"
#include "ui/filters.h"
#include "ui/formbase.h"
#include "ui/keyboard.h"

namespace reference {

namespace {

// Creates a line edit owned by parent and sets its object name; it is editable unless readOnly is
// passed as true.
QLineEdit* edit(const QString& name, QWidget* parent, bool readOnly = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  return e;
}

// Creates a push button owned by parent with the given caption and object name.
QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

// The FFIRST setting turns search-as-you-type off only when it is present and its flag is false. A
// missing setting counts as on.
bool typingSearches(desk::TDmSt& dm) {
  return dm.QSetting.isNull(QStringLiteral("FFIRST")) || dm.QSetting.flag(QStringLiteral("FFIRST"));
}

// Success message that both merge() and TFmBus::deleteBus() show after a write goes through.
const QString kDone = QStringLiteral(" Готово ");

}  // namespace

// ---- the bus-model directory ---------------------------------------------------------------

TFmMark_Bus::TFmMark_Bus(desk::TDmSt& dm, const QString& seed, int model, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Марки автобусов"), parent),
      dm_(dm),
      rules_(dm.DbStation),
      only_(model) {
  // Layout from top to bottom: the search and add fields, the model grid, then the seats, merge
  // and station controls. only_ above zero switches the window to one model; the end of the
  // constructor handles that case.
  setObjectName(QStringLiteral("TFmMark_Bus"));
  auto* top = new QHBoxLayout;
  EdFind = edit(QStringLiteral("EdFind"), this);
  EdFind->setText(seed);
  top->addWidget(new QLabel(QStringLiteral("Поиск"), this));
  top->addWidget(EdFind, 1);
  EdAdd = edit(QStringLiteral("EdAdd"), this);
  top->addWidget(new QLabel(QStringLiteral("Добавить"), this));
  top->addWidget(EdAdd, 1);
  body()->addLayout(top);

  // Three columns filled from each ModelRow in this order: name, seat and seatSt.
  model_ = new ui::RowsModelOf<ModelRow>(
      {QStringLiteral("Модель"), QStringLiteral("Мест"), QStringLiteral("Стоячих")},
      [](const ModelRow& m) {
        return QStringList{m.name, QString::number(m.seat), QString::number(m.seatSt)};
      },
      this);
  DBGMark = ui::listView(model_, QStringLiteral("DBGMark"), this);
  body()->addWidget(DBGMark, 1);

  auto* bottom = new QHBoxLayout;
  EdSeat = edit(QStringLiteral("EdSeat"), this);
  // The seats field takes digits only; saveSeats() still reads it with toInt, so an empty field is
  // stored as 0.
  ui::setDigitField(EdSeat);
  bottom->addWidget(new QLabel(QStringLiteral("Мест"), this));
  bottom->addWidget(EdSeat);
  // Read-only: Ed1 and Ed2 are filled only by takeOne/takeTwo from the grid cursor and cleared by
  // Esc. They show the two models that merge() works on.
  Ed1 = edit(QStringLiteral("Ed1"), this, true);
  Ed2 = edit(QStringLiteral("Ed2"), this, true);
  bottom->addWidget(new QLabel(QStringLiteral("1"), this));
  bottom->addWidget(Ed1);
  bottom->addWidget(new QLabel(QStringLiteral("2"), this));
  bottom->addWidget(Ed2);
  // Its state is passed as the third argument of rules_.merge.
  ChDelete = new QCheckBox(QStringLiteral("Удалить после переноса"), this);
  ChDelete->setObjectName(QStringLiteral("ChDelete"));
  bottom->addWidget(ChDelete);
  BtMerge = button(QStringLiteral("Выполнить"), QStringLiteral("BtMerge"), this);
  bottom->addWidget(BtMerge);
  EdStation = edit(QStringLiteral("EdStation"), this);
  bottom->addWidget(new QLabel(QStringLiteral("Автостанция"), this));
  bottom->addWidget(EdStation);
  BtCopy = button(QStringLiteral("На автостанции"), QStringLiteral("BtCopy"), this);
  bottom->addWidget(BtCopy);
  body()->addLayout(bottom);
  connect(BtCopy, &QPushButton::clicked, this, [this] { copyToStations(); });

  // Both the cursor moving and a model reset refresh EdSeat. A reset from setRows can change the
  // current row without a currentRowChanged signal.
  connect(DBGMark->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { currentChanged(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { currentChanged(); });
  // A double-click picks the current model as chosen and closes with accept. ChooseBusModel reads
  // chosen after exec returns.
  connect(DBGMark, &QTableView::doubleClicked, this, [this] {
    if (const ModelRow* m = current()) {
      chosen = *m;
      accept();
    }
  });
  // textEdited fires only on the user's typing, not on setText, so F8 copying text in does not
  // start a search. Typing searches with fragment=false; F5 searches with fragment=true.
  connect(EdFind, &QLineEdit::textEdited, this, [this] {
    if (typingSearches(dm_)) reload(false);
  });
  connect(BtMerge, &QPushButton::clicked, this, [this] { merge(); });

  // Both takers read the grid cursor through current(). F5 in Ed1 or Ed2 therefore takes whatever
  // row the grid points at. Nothing happens when the grid is empty.
  auto takeOne = [this] {
    if (const ModelRow* m = current()) {
      one_ = *m;
      Ed1->setText(m->name);
    }
  };
  auto takeTwo = [this] {
    if (const ModelRow* m = current()) {
      two_ = *m;
      Ed2->setText(m->name);
    }
  };
  // field() registers a widget with its prompt and, optionally, its Enter action. key() binds a
  // function key to an action, limited to the given widget when one is passed. escape() binds Esc
  // the same way, or for the whole window when no widget is given.
  form()
      .field(EdFind,
             QStringLiteral("Укажите наименование и нажмите Enter F5-Поиск по фрагменту "
                            "F6-Добавить с выбором F9-Добавить F10-Выход"),
             [this] { form().focus(DBGMark); })
      .field(DBGMark, QStringLiteral("F5-Автобус 1  F6-Автобус 2"),
             [this] {
               // Enter in the grid chooses the current row, the same as a double-click. It returns
               // false when the grid has no current row.
               const ModelRow* m = current();
               if (!m) return false;
               chosen = *m;
               accept();
               return true;
             })
      .field(EdSeat, QStringLiteral("Укажите количество мест и нажмите Enter"),
             [this] { saveSeats(); })
      .field(EdAdd,
             QStringLiteral("Укажите наименование маршрута и нажмите Enter F6-Добавить с "
                            "выбором F8-Поиск F10-ВЫХОД Esc-очистить"),
             [this] {
               // Adding a model: the trimmed name must be non-empty and editing must be allowed.
               // rules_.add returns the new key, which is used after the reload to put the cursor
               // on the new row.
               const QString name = EdAdd->text().trimmed();
               if (name.isEmpty()) {
                 base::messages().showMessage(
                     QStringLiteral("Отсутчтвует информация о модели автобуса "));
                 return false;
               }
               if (!mayEditDirectory(dm_, QStringLiteral("добавление модели"))) return false;
               int key = 0;
               try {
                 key = rules_.add(name);
               } catch (const db::Error& e) {
                 showEditError(e.text());
                 return false;
               }
               EdAdd->clear();
               // The reload uses EdFind's text as a fragment. If the new name does not match it,
               // the key is not found and the cursor stays on the first row.
               reload(true);
               // Scans every listed row; if the key were listed twice, the last match would be
               // selected.
               for (int i = 0; i < static_cast<int>(models().size()); ++i)
                 if (models()[static_cast<size_t>(i)].key == key) DBGMark->selectRow(i);
               // Focus goes to the seats field so the seats of the new model can be entered next.
               form().focus(EdSeat);
               return true;
             })
      .field(Ed1, QStringLiteral("F5-Получить марку автобуса Esc-Удалить"))
      .field(Ed2, QStringLiteral("F5-Получить марку автобуса Esc-Удалить"))
      .field(BtMerge)
      .field(EdStation, QStringLiteral("Указать автостанцию F3-Выбор"))
      .key(
          Qt::Key_F3,
          [this] {
            // An empty location, as when the station chooser is left without a choice, keeps
            // EdStation's previous text.
            const QString location = desk::ChooseRemoteStation(dm_).location;
            if (!location.isEmpty()) EdStation->setText(location);
          },
          EdStation)
      .key(
          Qt::Key_F5,
          [this] {
            reload(true);
            form().focus(DBGMark);
          },
          EdFind)
      .key(
          Qt::Key_F9,
          [this] {
            // F9 copies the search text into the add field, and F8 in the add field copies it
            // back, so one typed name can serve both.
            EdAdd->setText(EdFind->text());
            form().focus(EdAdd);
          },
          EdFind)
      .key(
          Qt::Key_F8,
          [this] {
            EdFind->setText(EdAdd->text());
            form().focus(EdFind);
          },
          EdAdd)
      .key(Qt::Key_F5, takeOne, DBGMark)
      .key(Qt::Key_F6, takeTwo, DBGMark)
      .key(Qt::Key_F5, takeOne, Ed1)
      .key(Qt::Key_F5, takeTwo, Ed2)
      .key(
          Qt::Key_F9,
          [this] {
            // F9 in the seats field saves the shown number for the current row before moving to
            // the add field.
            saveSeats();
            form().focus(EdAdd);
          },
          EdSeat)
      .key(
          Qt::Key_F9,
          [this] {
            // F9 in the grid saves the seats of the current row, if there is one, and then closes
            // with reject.
            if (current()) saveSeats();
            reject();
          },
          DBGMark)
      .key(Qt::Key_F10, [this] { reject(); })
      .escape(
          [this] {
            // Esc in Ed1 or Ed2 drops that half of the merge pair, so merge() refuses until it is
            // taken again.
            one_.reset();
            Ed1->clear();
          },
          Ed1)
      .escape(
          [this] {
            two_.reset();
            Ed2->clear();
          },
          Ed2)
      .escape([this] { EdAdd->clear(); }, EdAdd)
      .escape([this] {
        // The window-wide Esc clears chosen so the caller sees no choice.
        chosen.reset();
        reject();
      });

  // Single-model mode, used by ShowBusModel. reload() returns at once in this mode, so F5 or an
  // add cannot replace the one row. If rules_.model finds nothing, the grid is left empty.
  if (only_ > 0) {
    // One model, for its seats: its name is not edited here.
    EdFind->setEnabled(false);
    EdAdd->setEnabled(false);
    try {
      const auto m = rules_.model(only_);
      model_->setRows(m ? std::vector<ModelRow>{*m} : std::vector<ModelRow>{});
    } catch (const db::Error& e) {
      base::messages().showMessage(e.text());
    }
    // Selecting the first row fills EdSeat through currentChanged.
    ui::selectFirstRow(DBGMark);
    setInitialField(DBGMark);
  } else {
    reload(true);
  }
}

// Turns the grid's current index into a row of model_. Callers treat null as "no row". The result
// refers to a row the model holds, so callers copy its key out before anything replaces the rows.
const ModelRow* TFmMark_Bus::current() const {
  return model_->row(ui::currentRow(DBGMark));
}

void TFmMark_Bus::currentChanged() {
  const ModelRow* m = current();
  // An empty grid leaves the seats field blank rather than showing 0.
  EdSeat->setText(m ? QString::number(m->seat) : QString());
}

// fragment is passed to rules_.list with EdFind's text. On a database error the message is shown
// and the grid is emptied rather than keeping stale rows.
void TFmMark_Bus::reload(bool fragment) {
  if (only_ > 0) return;
  try {
    model_->setRows(rules_.list(EdFind->text(), fragment));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    model_->clear();
  }
  ui::selectFirstRow(DBGMark);
}

void TFmMark_Bus::saveSeats() {
  const ModelRow* m = current();
  if (!m || !mayEditDirectory(dm_, QStringLiteral("места модели"))) return;
  const int key = m->key;
  // toInt yields 0 for empty or non-numeric text, so such input stores 0 seats.
  const int seat = EdSeat->text().trimmed().toInt();
  try {
    rules_.setSeats(key, seat);
  } catch (const db::Error& e) {
    showEditError(e.text());
    return;
  }
  // After a successful write only the matching row is patched, and the list is set again. The
  // order and cursor index are kept: a cursor on row 3 stays on row 3.
  std::vector<ModelRow> rows = models();
  const int at = ui::currentRow(DBGMark);
  for (ModelRow& r : rows)
    if (r.key == key) r.seat = seat;
  model_->setRows(std::move(rows));
  DBGMark->selectRow(at);
}

void TFmMark_Bus::merge() {
  // Both halves of the pair must be taken first. The same model twice is refused with the same
  // message.
  if (!one_ || !two_) {
    base::messages().showMessage(QStringLiteral(" Не указана вся информация об автобусах "));
    return;
  }
  if (one_->key == two_->key) {
    // A model merged into itself would be deleted with every bus still naming it.
    base::messages().showMessage(QStringLiteral(" Не указана вся информация об автобусах "));
    return;
  }
  if (!mayEditDirectory(dm_, QStringLiteral("объединение моделей"))) return;
  // Asks for confirmation after the permission check.
  if (!base::messages().askYesNo(QStringLiteral("Изменить информацию о марках автобусов "), false))
    return;
  try {
    // The two keys go in the order Ed1, Ed2; ChDelete decides the third argument.
    rules_.merge(one_->key, two_->key, ChDelete->isChecked());
  } catch (const db::Error& e) {
    // The database text goes to the log with CurCheckOut, while the user sees only a general error
    // message.
    dm_.WriteLog(QStringLiteral("Объединение моделей: ") + e.text(), dm_.CurCheckOut);
    base::messages().showMessage(QStringLiteral(" Ошибка при изменении марки автобуса "));
    return;
  }
  base::messages().showMessage(kDone);
  // After a merge both picks are cleared and the list is re-read by fragment, since the set of
  // models may have changed.
  one_.reset();
  two_.reset();
  Ed1->clear();
  Ed2->clear();
  reload(true);
}

void TFmMark_Bus::copyToStations() {
  // Nothing is copied when the grid is empty or editing is not allowed.
  if (models().empty() || !mayEditDirectory(dm_, QStringLiteral("модели на автостанциях"))) return;
  if (!base::messages().askYesNo(QStringLiteral("Производить перенос на автостанции "), false))
    return;
  // The rows shown now are taken as a snapshot. The lambda, run by atStations for each station
  // database it reaches, copies exactly these rows even though the lambda holds them by reference.
  const std::vector<ModelRow> listed = models();
  const QString text = atStations(dm_, EdStation->text(), [&listed](db::Database& there) {
    return copyModelsTo(there, listed);
  });
  // atStations' summary text is shown only when non-empty.
  if (!text.isEmpty()) base::messages().showMessage(text);
}

// ---- the bus directory ---------------------------------------------------------------------

TFmBus::TFmBus(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Автобусы"), parent),
      dm_(dm),
      rules_(dm.DbStation),
      modelRules_(dm.DbStation) {
  // The choosers are stored as callable members, and the key handlers call only them. buildUi must
  // run before declareKeys, whose bindings name its widgets; find() fills the bus list last.
  setObjectName(QStringLiteral("TFmBus"));
  chooseModel = [this] { return ChooseBusModel(dm_, {}, this); };
  chooseCarrier = [this] { return ChooseCarrier(dm_, this); };
  chooseRoute = [this] { return ChooseRoute(dm_, this); };
  chooseStation = [this] { return desk::ChooseRemoteStation(dm_).location; };
  buildUi();
  declareKeys();
  find();
}

void TFmBus::buildUi() {
  auto* search = new QGroupBox(QStringLiteral("Поиск"), this);
  auto* sg = new QHBoxLayout(search);
  // EdFModel and EdFCarrier are read-only: F2 fills them through the choosers and keeps the keys
  // in fModel_ and fCarrier_, which find() filters by.
  EdFModel = edit(QStringLiteral("EdFModel"), search, true);
  EdFNomer = edit(QStringLiteral("EdFNomer"), search);
  EdFCarrier = edit(QStringLiteral("EdFCarrier"), search, true);
  BtFind = button(QStringLiteral("Найти"), QStringLiteral("BtFind"), search);
  EdNomerFind = edit(QStringLiteral("EdNomerFind"), search);
  sg->addWidget(new QLabel(QStringLiteral("Модель"), search));
  sg->addWidget(EdFModel);
  sg->addWidget(new QLabel(QStringLiteral("Гос номер"), search));
  sg->addWidget(EdFNomer);
  sg->addWidget(new QLabel(QStringLiteral("Перевозчик"), search));
  sg->addWidget(EdFCarrier);
  sg->addWidget(BtFind);
  sg->addWidget(new QLabel(QStringLiteral("Поиск по гос номеру"), search));
  sg->addWidget(EdNomerFind);
  body()->addWidget(search);

  auto* adding = new QGroupBox(QStringLiteral("Добавить"), this);
  auto* ag = new QHBoxLayout(adding);
  EdModel = edit(QStringLiteral("EdModel"), adding);
  // Candidate models for a new bus, refilled as EdModel is typed.
  modelsModel_ = new ui::RowsModelOf<ModelRow>(
      {QStringLiteral("Марка"), QStringLiteral("Кол мест"), QStringLiteral("Стоячих")},
      [](const ModelRow& m) {
        return QStringList{m.name, QString::number(m.seat), QString::number(m.seatSt)};
      },
      this);
  DBGModel = ui::listView(modelsModel_, QStringLiteral("DBGModel"), adding);
  DBGModel->setMaximumHeight(120);
  EdNomer = edit(QStringLiteral("EdNomer"), adding);
  // Digits and Latin or Cyrillic letters only: what a plate is made of.
  EdNomer->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9A-Za-zА-Яа-яЁёІіЇїЄєҐґ]*")), EdNomer));
  ag->addWidget(new QLabel(QStringLiteral("Модель"), adding));
  ag->addWidget(EdModel);
  ag->addWidget(DBGModel, 1);
  ag->addWidget(new QLabel(QStringLiteral("Гос номер"), adding));
  ag->addWidget(EdNomer);
  body()->addWidget(adding);

  // Each BusRow fills three cells from modelName, nomer and nmarkBus, in that order.
  busModel_ = new ui::RowsModelOf<BusRow>(
      {QStringLiteral("Модель"), QStringLiteral("Гос номер"), QStringLiteral("Модель")},
      [](const BusRow& b) {
        return QStringList{b.modelName, b.nomer, b.nmarkBus};
      },
      this);
  DBGBus = ui::listView(busModel_, QStringLiteral("DBGBus"), this);
  PmBus = new QMenu(this);
  PmBus->setObjectName(QStringLiteral("PmBus"));
  QAction* del = PmBus->addAction(QStringLiteral("Удалить информацию об автобусе"));
  del->setObjectName(QStringLiteral("AcDelete"));
  connect(del, &QAction::triggered, this, [this] { deleteBus(); });
  // For a table view the requested position is in viewport coordinates, so it is mapped from the
  // viewport to place the menu under the cursor.
  DBGBus->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGBus, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PmBus->popup(DBGBus->viewport()->mapToGlobal(p)); });

  // The characteristics page is added first, at index 0; addBus() switches back to it.
  PgBus = new QTabWidget(this);
  PgBus->setObjectName(QStringLiteral("PgBus"));
  auto* chars = new QWidget(PgBus);
  auto* cg = new QGridLayout(chars);
  EdSeat = edit(QStringLiteral("EdSeat"), chars);
  ui::setDigitField(EdSeat);
  EdSeatSt = edit(QStringLiteral("EdSeatSt"), chars);
  ui::setDigitField(EdSeatSt);
  BtCarrier = button(QStringLiteral("Указать перевозчика"), QStringLiteral("BtCarrier"), chars);
  BtDelCarrier =
      button(QStringLiteral("Удалить перевозчика"), QStringLiteral("BtDelCarrier"), chars);
  BtDelCarrier->setToolTip(QStringLiteral("Удалить информацию о перевозчике"));
  BtGetCode = button(QStringLiteral("Получить"), QStringLiteral("BtGetCode"), chars);
  cg->addWidget(new QLabel(QStringLiteral("Мест для сидения"), chars), 0, 0);
  cg->addWidget(EdSeat, 0, 1);
  cg->addWidget(new QLabel(QStringLiteral("Стоячих мест"), chars), 1, 0);
  cg->addWidget(EdSeatSt, 1, 1);
  cg->addWidget(BtCarrier, 2, 0);
  cg->addWidget(BtDelCarrier, 2, 1);
  cg->addWidget(BtGetCode, 2, 2);
  PgBus->addTab(chars, QStringLiteral("Характеристики"));
  auto* remote = new QWidget(PgBus);
  auto* rg = new QHBoxLayout(remote);
  // When checked, changeModelRemote() asks for one station. When unchecked, it passes an empty
  // location to atStations.
  ChOne = new QCheckBox(QStringLiteral("Указанная"), remote);
  ChOne->setObjectName(QStringLiteral("ChOne"));
  BtModelRemote = button(QStringLiteral("Изменить модель на автостанциях"),
                         QStringLiteral("BtModelRemote"), remote);
  rg->addWidget(ChOne);
  rg->addWidget(BtModelRemote);
  rg->addStretch();
  PgBus->addTab(remote, QStringLiteral("Автостанции"));

  auto* gbRoutes = new QGroupBox(QStringLiteral("Маршруты"), this);
  auto* rb = new QVBoxLayout(gbRoutes);
  routeModel_ = new ui::RowsModelOf<BusRoute>(
      {QStringLiteral("Рейс"), QStringLiteral("Наименование")},
      [](const BusRoute& r) {
        // A route number of 0 is shown as an empty cell.
        return QStringList{r.nomerMnst ? QString::number(r.nomerMnst) : QString(), r.name};
      },
      this);
  DBGRoute = ui::listView(routeModel_, QStringLiteral("DBGRoute"), gbRoutes);
  rb->addWidget(DBGRoute);

  auto* lower = new QHBoxLayout;
  lower->addWidget(DBGBus, 2);
  lower->addWidget(PgBus, 2);
  lower->addWidget(gbRoutes, 2);
  body()->addLayout(lower, 1);

  // As in the model window, both a cursor move and a model reset refresh the seat fields and the
  // routes.
  connect(DBGBus->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { currentChanged(); });
  connect(busModel_, &QAbstractItemModel::modelReset, this, [this] { currentChanged(); });
  connect(DBGBus, &QTableView::doubleClicked, this, [this] {
    if (const BusRow* b = current()) {
      chosen = *b;
      accept();
    }
  });
  connect(BtFind, &QPushButton::clicked, this, [this] { find(); });
  // Typing in the plate search queries byPlate with false at each edit. F5 in the same field
  // queries with true.
  connect(EdNomerFind, &QLineEdit::textEdited, this, [this](const QString& t) {
    try {
      busModel_->setRows(rules_.byPlate(t, false));
    } catch (const db::Error& e) {
      base::messages().showMessage(e.text());
    }
    ui::selectFirstRow(DBGBus);
  });
  connect(EdModel, &QLineEdit::textEdited, this, [this](const QString& t) {
    // Any edit drops the picked model, so a bus is never added under a model whose name was typed
    // over. Empty text clears the candidates without a query.
    newModel_.reset();
    try {
      modelsModel_->setRows(t.trimmed().isEmpty() ? std::vector<ModelRow>{}
                                                  : modelRules_.list(t, false));
    } catch (const db::Error& e) {
      base::messages().showMessage(e.text());
    }
    ui::selectFirstRow(DBGModel);
  });
  connect(BtCarrier, &QPushButton::clicked, this, [this] {
    const BusRow* b = current();
    // Each button first needs a current row and permission. The bus key is copied before the
    // chooser or the write, so reread() gets it even if the rows change.
    if (!b || !allowed(QStringLiteral("перевозчик автобуса"))) return;
    const int bus = b->key;
    const ChosenCarrier c = chooseCarrier();
    // A key of 0 or below means the chooser returned nothing.
    if (c.key <= 0) return;
    if (write([&] { rules_.setCarrier(bus, c.key); }, {})) reread(bus);
  });
  connect(BtDelCarrier, &QPushButton::clicked, this, [this] {
    const BusRow* b = current();
    if (!b || !allowed(QStringLiteral("перевозчик автобуса"))) return;
    const int bus = b->key;
    if (!base::messages().askYesNo(QStringLiteral(" Информация о перевозчике будет удалена "),
                                   false))
      return;
    // A carrier key of 0 clears the bus's carrier after confirmation.
    if (write([&] { rules_.setCarrier(bus, 0); }, {})) reread(bus);
  });
  connect(BtGetCode, &QPushButton::clicked, this, [this] {
    const BusRow* b = current();
    if (!b || !allowed(QStringLiteral("код перевозчика автобуса"))) return;
    const int bus = b->key;
    if (write([&] { rules_.takeCarrierCode(bus); }, {})) reread(bus);
  });
  connect(BtModelRemote, &QPushButton::clicked, this, [this] { changeModelRemote(); });
  // The three plate fields are watched so that focusing any of them switches the keyboard layout.
  for (QLineEdit* plate : {EdFNomer, EdNomerFind, EdNomer}) plate->installEventFilter(this);
}

// Switches the layout when a plate field gains focus and passes every event on to FormDialog's
// filter, so its own handling still runs.
bool TFmBus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn &&
      (watched == EdFNomer || watched == EdNomerFind || watched == EdNomer))
    ui::SwitchToRussianLayout();
  return ui::FormDialog::eventFilter(watched, event);
}

void TFmBus::declareKeys() {
  // Enter in EdSeatSt saves both seat fields at once, since EdSeat's Enter has no action of its
  // own. Empty fields store 0 through toInt.
  auto seats = [this] {
    const BusRow* b = current();
    if (!b || !allowed(QStringLiteral("места автобуса"))) return false;
    const int bus = b->key;
    if (!write(
            [&] {
              rules_.setSeats(bus, EdSeat->text().trimmed().toInt(),
                              EdSeatSt->text().trimmed().toInt());
            },
            {}))
      return false;
    reread(bus);
    return true;
  };
  form()
      .field(EdNomerFind, QStringLiteral("F5-Поиск по фрагменту"), [this] { form().focus(DBGBus); })
      .field(EdFModel, QStringLiteral("F2-Выбор модели Esc-очистить"))
      .field(EdFNomer, QStringLiteral("Укажите гос номер и нажмите Enter"))
      .field(EdFCarrier, QStringLiteral("F2-Выбор перевозчика Esc-очистить"),
             [this] {
               find();
               form().focus(DBGBus);
             })
      .field(EdModel, QStringLiteral("Укажите информацию о модели автобуса и нажмите Enter"),
             [this] {
               // Enter in the model field moves to the candidates only when there are any.
               if (modelsModel_->rows().empty()) return false;
               form().focus(DBGModel);
               return true;
             })
      .field(DBGModel, QStringLiteral("Enter-выбор модели"),
             [this] {
               // Picking a candidate sets newModel_ and then the text. setText does not emit
               // textEdited, so the pick survives.
               const ModelRow* m = modelsModel_->row(ui::currentRow(DBGModel));
               if (!m) return false;
               newModel_ = *m;
               EdModel->setText(m->name);
               form().focus(EdNomer);
               return true;
             })
      .field(EdNomer, QStringLiteral("Укажите гос номер и нажмите Enter"),
             [this] {
               // Enter on the plate tries addBus(); the result stays false whether or not a bus
               // was added.
               addBus();
               return false;
             })
      .field(DBGBus,
             QStringLiteral("F2-Корректировка F3-Изменить модель F4-Получить наименование "
                            "F5-Изменить номер"),
             [this] {
               // Enter on a bus chooses it for the caller. The row may be one deleted earlier;
               // ChooseBus drops such rows by their 0 key.
               const BusRow* b = current();
               if (!b) return false;
               chosen = *b;
               accept();
               return true;
             })
      .field(EdSeat, QStringLiteral("Укажите количество мест и нажмите Enter"))
      .field(EdSeatSt, QStringLiteral("Укажите количество стоячих мест и нажмите Enter"), seats)
      .field(DBGRoute, QStringLiteral("F4-Добавить маршрут F5-Удалить F6-Изменить маршрут"))
      .key(
          Qt::Key_F5,
          [this] {
            try {
              busModel_->setRows(rules_.byPlate(EdNomerFind->text(), true));
            } catch (const db::Error& e) {
              base::messages().showMessage(e.text());
            }
            ui::selectFirstRow(DBGBus);
            form().focus(DBGBus);
          },
          EdNomerFind)
      .key(
          Qt::Key_F2,
          [this] {
            // F2 on the model filter stores the chosen key; Esc on it resets the key to 0 together
            // with the text.
            const ChosenModel m = chooseModel();
            if (m.key <= 0) return;
            fModel_ = m.key;
            EdFModel->setText(m.name);
          },
          EdFModel)
      .escape(
          [this] {
            fModel_ = 0;
            EdFModel->clear();
          },
          EdFModel)
      .key(
          Qt::Key_F2,
          [this] {
            const ChosenCarrier c = chooseCarrier();
            if (c.key <= 0) return;
            fCarrier_ = c.key;
            EdFCarrier->setText(c.name);
          },
          EdFCarrier)
      .escape(
          [this] {
            fCarrier_ = 0;
            EdFCarrier->clear();
          },
          EdFCarrier)
      .escape(
          [this] {
            EdModel->clear();
            newModel_.reset();
            modelsModel_->clear();
          },
          EdModel)
      .escape(
          [this] {
            chosen.reset();
            reject();
          },
          DBGBus)
      // F2: the model's own window for its seats, then the name kept with the bus renewed.
      .key(
          Qt::Key_F2,
          [this] {
            // F2 opens the model window on the bus's own model, where its seats may be edited.
            // Afterwards the name kept with the bus is renewed. Permission is checked only once
            // the window has closed.
            const BusRow* b = current();
            if (!b || b->model <= 0) return;
            const int bus = b->key;
            ShowBusModel(dm_, b->model, this);
            if (!allowed(QStringLiteral("модель автобуса"))) return;
            if (write([&] { rules_.renewModelNames({bus}); }, {})) reread(bus);
          },
          DBGBus)
      .key(
          Qt::Key_F3,
          [this] {
            const BusRow* b = current();
            if (!b || !allowed(QStringLiteral("модель автобуса"))) return;
            const int bus = b->key;
            const ChosenModel m = chooseModel();
            if (m.key <= 0) return;
            // The chosen key and name are both written to the bus.
            if (write([&] { rules_.setModel(bus, m.key, m.name); }, {})) reread(bus);
          },
          DBGBus)
      .key(
          Qt::Key_F4,
          [this] {
            // F4 renews the model names of every listed bus and then runs find() again, so the
            // cursor returns to the first row.
            if (buses().empty() || !allowed(QStringLiteral("модели автобусов"))) return;
            std::vector<int> keys;
            for (const BusRow& b : buses()) keys.push_back(b.key);
            if (!write([&] { rules_.renewModelNames(keys); }, {})) return;
            find();
          },
          DBGBus)
      .key(
          Qt::Key_F5,
          [this] {
            const BusRow* b = current();
            if (!b || !allowed(QStringLiteral("номер автобуса"))) return;
            const int bus = b->key;
            // The prompt starts from the current plate; an empty answer cancels. A failure text is
            // passed, so errors are logged with it.
            const QString plate = base::messages()
                                      .askText(b->nomer, QStringLiteral("Укажите гос номер"), {}, 0)
                                      .trimmed();
            if (plate.isEmpty()) return;
            if (write([&] { rules_.setPlate(bus, plate); },
                      QStringLiteral("Ошибка при изменении номера ")))
              reread(bus);
          },
          DBGBus)
      .key(
          Qt::Key_F4,
          [this] {
            const BusRow* b = current();
            if (!b || !allowed(QStringLiteral("маршруты автобуса"))) return;
            const int bus = b->key;
            const ChosenRoute r = chooseRoute();
            if (r.key <= 0) return;
            bool added = false;
            // addRoute reports false when the bus already has the route. The list is re-read
            // either way.
            if (!write([&] { added = rules_.addRoute(bus, r.key); }, {})) return;
            if (!added)
              base::messages().showMessage(QStringLiteral("Данный маршрут присутствует "));
            readRoutes();
          },
          DBGRoute)
      .key(
          Qt::Key_F5,
          [this] {
            const BusRoute* r = routeModel_->row(ui::currentRow(DBGRoute));
            if (!r || !allowed(QStringLiteral("маршруты автобуса"))) return;
            const int key = r->key;
            if (!base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false))
              return;
            // The route row's own key is removed. The result of write is not checked, so the list
            // is re-read whether or not the removal succeeded.
            write([&] { rules_.removeRoute(key); }, {});
            readRoutes();
          },
          DBGRoute)
      .key(
          Qt::Key_F6,
          [this] {
            const BusRoute* row = routeModel_->row(ui::currentRow(DBGRoute));
            if (!row || !allowed(QStringLiteral("маршруты автобуса"))) return;
            const int key = row->key;
            const ChosenRoute r = chooseRoute();
            if (r.key <= 0) return;
            bool changed = false;
            // changeRoute reports false when the new route is already present, and the message is
            // the same as for adding.
            if (!write([&] { changed = rules_.changeRoute(key, r.key); }, {})) return;
            if (!changed)
              base::messages().showMessage(QStringLiteral("Данный маршрут присутствует "));
            readRoutes();
          },
          DBGRoute)
      .escape([this] {
        chosen.reset();
        reject();
      });
}

// Every edit in this window goes through this one permission check, with the operation name for
// its message.
bool TFmBus::allowed(const QString& operation) {
  return mayEditDirectory(dm_, operation);
}

// Runs one database write. It catches only db::Error. With an empty failure text the database text
// is shown through showEditError. Otherwise the failure text plus the database text goes to the
// log with CurCheckOut, and only the failure text is shown.
bool TFmBus::write(const std::function<void()>& w, const QString& failure) {
  try {
    w();
    return true;
  } catch (const db::Error& e) {
    if (failure.isEmpty()) {
      showEditError(e.text());
    } else {
      dm_.WriteLog(failure + e.text(), dm_.CurCheckOut);
      base::messages().showMessage(failure);
    }
    return false;
  }
}

// Same rules as in the model window: null means no current row.
const BusRow* TFmBus::current() const {
  return busModel_->row(ui::currentRow(DBGBus));
}

void TFmBus::find() {
  try {
    // The filter holds the model key, the typed plate and the carrier key.
    busModel_->setRows(rules_.list({fModel_, EdFNomer->text(), fCarrier_}));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    busModel_->clear();
  }
  ui::selectFirstRow(DBGBus);
}

// Called with a bus key after a write. If rules_.bus returns nothing, the row is left as it was.
// The cursor is restored by index.
void TFmBus::reread(int keep) {
  // The bus's row is read again in place; the list keeps its order and cursor.
  const int at = ui::currentRow(DBGBus);
  try {
    const auto fresh = rules_.bus(keep);
    std::vector<BusRow> rows = buses();
    for (BusRow& b : rows)
      if (b.key == keep && fresh) b = *fresh;
    busModel_->setRows(std::move(rows));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  if (at >= 0) DBGBus->selectRow(at);
}

void TFmBus::currentChanged() {
  const BusRow* b = current();
  EdSeat->setText(b ? QString::number(b->seat) : QString());
  EdSeatSt->setText(b ? QString::number(b->seatSt) : QString());
  // Changing the bus also reloads its routes.
  readRoutes();
}

void TFmBus::readRoutes() {
  const BusRow* b = current();
  try {
    // A row with key 0, as deleteBus() leaves it, shows no routes and causes no query.
    routeModel_->setRows(b && b->key > 0 ? rules_.routes(b->key) : std::vector<BusRoute>{});
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  ui::selectFirstRow(DBGRoute);
}

// The model must have been picked from the candidates, not just typed, and the normalised plate
// must be non-empty.
void TFmBus::addBus() {
  const QString plate = normalPlate(EdNomer->text());
  if (!newModel_ || plate.isEmpty()) {
    base::messages().showMessage(QStringLiteral("Не указана вся информация "));
    return;
  }
  if (!allowed(QStringLiteral("добавление автобуса"))) return;
  try {
    // A plate already present needs confirmation; declining leaves the fields as they are.
    if (rules_.plateExists(plate) &&
        !base::messages().askYesNo(QStringLiteral("Данный номер присутствует. Продолжить "), false))
      return;
    rules_.add(newModel_->key, newModel_->name, plate);
  } catch (const db::Error& e) {
    showEditError(e.text());
    return;
  }
  EdModel->clear();
  EdNomer->clear();
  newModel_.reset();
  modelsModel_->clear();
  find();
  // After the reload the cursor goes to the last listed row, the first tab is shown and focus
  // moves to the seats.
  if (!buses().empty()) DBGBus->selectRow(static_cast<int>(buses().size()) - 1);
  PgBus->setCurrentIndex(0);
  form().focus(EdSeat);
}

void TFmBus::deleteBus() {
  const BusRow* b = current();
  // A row with key 0 was already deleted here and is skipped.
  if (!b || b->key <= 0 || !allowed(QStringLiteral("удаление автобуса"))) return;
  const int bus = b->key;
  if (!base::messages().askYesNo(QStringLiteral("Информация об автобусе будет удалена "), false))
    return;
  if (!write([&] { rules_.remove(bus); }, QStringLiteral(" Ошибка при удалении информации ")))
    return;
  base::messages().showMessage(kDone);
  // The row stays in the list, without its key, until the list is read again.
  const int at = ui::currentRow(DBGBus);
  std::vector<BusRow> rows = buses();
  for (BusRow& r : rows)
    if (r.key == bus) r.key = 0;
  busModel_->setRows(std::move(rows));
  if (at >= 0) DBGBus->selectRow(at);
}

void TFmBus::changeModelRemote() {
  const BusRow* b = current();
  if (!b || b->key <= 0 || !allowed(QStringLiteral("модель автобуса на автостанциях"))) return;
  // The plate and model name are copied before any dialog, and the remote change finds the bus by
  // these two values.
  const QString plate = b->nomer;
  const QString model = b->nmarkBus;
  if (!base::messages().askYesNo(QStringLiteral("Изменить модель автобуса на автостанциях "),
                                 false))
    return;
  QString location;
  if (ChOne->isChecked()) {
    location = chooseStation().trimmed();
    // Leaving the station chooser without a choice cancels the whole change.
    if (location.isEmpty()) return;
  }
  const QString text = atStations(
      dm_, location, [&](db::Database& there) { return changeModelAt(there, plate, model); });
  if (!text.isEmpty()) base::messages().showMessage(text);
}

ChosenBus ChooseBus(desk::TDmSt& dm, QWidget* parent) {
  // Without a parent the default dialog parent is used. The window runs modally and maximised.
  TFmBus w(dm, parent ? parent : ui::dialogParent());
  ui::maximize(&w);
  w.exec();
  // No choice, or a chosen row whose key is 0 or below, returns an empty result.
  if (!w.chosen || w.chosen->key <= 0) return {};
  return {w.chosen->key, w.chosen->nmarkBus, w.chosen->nomer};
}

ChosenModel ChooseBusModel(desk::TDmSt& dm, const QString& text, QWidget* parent) {
  // The text seeds the search field, and model 0 opens the full list for choosing.
  TFmMark_Bus w(dm, text, 0, parent ? parent : ui::dialogParent());
  w.exec();
  if (!w.chosen) return {};
  return {w.chosen->key, w.chosen->name, w.chosen->seat};
}

void ShowBusModel(desk::TDmSt& dm, int model, QWidget* parent) {
  // Opens the window on one model only; nothing is returned.
  TFmMark_Bus w(dm, {}, model, parent ? parent : ui::dialogParent());
  w.exec();
}

}  // namespace reference
