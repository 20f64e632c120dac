/*
 * Route directory window built on four row models: routes, trips, buses and dated rate rows, each
 * shown in its own table. reload() fills the route list from rules_.list, or the constructor fills
 * it once through rules_.one when opened on a single route. A move of the route cursor or a reset
 * of the route model runs currentChanged(), which refills the three lower lists for the current
 * route. The two context menus run rate edits through applyRateAction or rateRowAction, and each
 * edit ends in reloadKeeping(), which rereads only the edited route and keeps both cursors.
 * ChooseRoute and ShowRoute run the window modally, and choose() copies the current row into
 * chosen.
 */
#include "reference/ui/fm_route.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

#include "base/messages.h"
#include "desk/ui/remote_station.h"
#include "export/gridexport.h"
#include "reference/ui/routes_rate_menu.h"

namespace reference {

namespace {

// Zero shows as an empty cell: 0 gives "" and 15 gives "15".
QString nomerText(int n) {
  return n ? QString::number(n) : QString();
}

// Live search is on when the FFIRST setting is absent or its flag is set. Otherwise the list
// changes only on F5, Esc or the number checkbox.
bool typingSearches(desk::TDmSt& dm) {
  return dm.QSetting.isNull(QStringLiteral("FFIRST")) || dm.QSetting.flag(QStringLiteral("FFIRST"));
}

}  // namespace

TFmRoute::TFmRoute(desk::TDmSt& dm, int route, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Маршруты"), parent),
      dm_(dm),
      rules_(dm.DbStation),
      only_(route) {
  setObjectName(QStringLiteral("TFmRoute"));
  buildUi();
  // With a single route, reload() returns at once, so the search field and the checkbox never
  // replace this one-row list.
  if (only_ > 0) {
    try {
      routesModel_->setRows(rules_.one(only_));
    } catch (const db::Error& e) {
      base::messages().showMessage(e.text());
    }
    ui::selectFirstRow(DBGRoute);
    setInitialField(DBGRoute);
  } else {
    reload();
  }
}

void TFmRoute::buildUi() {
  auto* top = new QHBoxLayout;
  EdFind = new QLineEdit(this);
  EdFind->setObjectName(QStringLiteral("EdFind"));
  ChNumber = new QCheckBox(QStringLiteral("Только с номерами"), this);
  ChNumber->setObjectName(QStringLiteral("ChNumber"));
  ChCurrent = new QCheckBox(QStringLiteral("Только текущая"), this);
  ChCurrent->setObjectName(QStringLiteral("ChCurrent"));
  EdNomer_Mnst = new QLineEdit(this);
  EdNomer_Mnst->setObjectName(QStringLiteral("EdNomer_Mnst"));
  EdNomer_Mnst->setReadOnly(true);
  top->addWidget(new QLabel(QStringLiteral("Поиск"), this));
  top->addWidget(EdFind, 1);
  top->addWidget(ChNumber);
  top->addWidget(ChCurrent);
  EdStation = new QLineEdit(this);
  EdStation->setObjectName(QStringLiteral("EdStation"));
  top->addWidget(new QLabel(QStringLiteral("Автостанция"), this));
  top->addWidget(EdStation);
  top->addWidget(new QLabel(QStringLiteral("Номер"), this));
  top->addWidget(EdNomer_Mnst);
  body()->addLayout(top);

  // Captions and cells must stay in step: 12 of each. Every fee column is followed by its "изм"
  // unit column, except the return price.
  routesModel_ = new ui::RowsModelOf<RouteRow>(
      {QStringLiteral("Номер"), QStringLiteral("Наименование"),
       QStringLiteral("Станция отправления"), QStringLiteral("Станция прибытия"),
       QStringLiteral("Ст. сбор"), QStringLiteral("изм"), QStringLiteral("Усл. п/п"),
       QStringLiteral("изм"), QStringLiteral("Багаж"), QStringLiteral("изм"),
       QStringLiteral("Уд с пер"), QStringLiteral("Примечание")},
      [](const RouteRow& r) {
        return QStringList{nomerText(r.nomerMnst),
                           r.name,
                           r.nameFirst,
                           r.nameLast,
                           rateText(r.rates.stTake),
                           unitText(r.rates.stTakeFix),
                           rateText(r.rates.komission),
                           unitText(r.rates.komissionFix),
                           rateText(r.rates.baggage),
                           unitText(r.rates.baggageFix),
                           rateText(r.rates.retPrice),
                           r.note};
      },
      this);
  auto* gbRoutes = new QGroupBox(QStringLiteral("Список маршрутов"), this);
  auto* routesBox = new QVBoxLayout(gbRoutes);
  DBGRoute = ui::listView(routesModel_, QStringLiteral("DBGRoute"), gbRoutes);
  routesBox->addWidget(DBGRoute);

  tripsModel_ = new ui::RowsModelOf<RouteTrip>(
      {QStringLiteral("Номер")}, [](const RouteTrip& t) { return QStringList{t.nomer}; }, this);
  auto* gbTrips = new QGroupBox(QStringLiteral("Рейсы"), this);
  auto* tripsBox = new QVBoxLayout(gbTrips);
  DBGCruise = ui::listView(tripsModel_, QStringLiteral("DBGCruise"), gbTrips);
  tripsBox->addWidget(DBGCruise);

  auto* lists = new QHBoxLayout;
  // The route list gets four parts of the width and the trip list one.
  lists->addWidget(gbRoutes, 4);
  lists->addWidget(gbTrips, 1);
  // The lists take three parts of the height, and the tab pages below take two.
  body()->addLayout(lists, 3);

  PgInf = new QTabWidget(this);
  PgInf->setObjectName(QStringLiteral("PgInf"));
  busesModel_ = new ui::RowsModelOf<RouteBus>(
      {QStringLiteral("Номер"), QStringLiteral("Марка автобуса"),
       QStringLiteral("Номер министерства"), QStringLiteral("Код перевозчика"),
       QStringLiteral("Наименование перевозчика")},
      [](const RouteBus& b) {
        return QStringList{b.nomer, b.modelName, nomerText(b.nomerMnst), nomerText(b.carrierRep),
                           b.carrierName};
      },
      this);
  DBGBus = ui::listView(busesModel_, QStringLiteral("DBGBus"), PgInf);
  PgInf->addTab(DBGBus, QStringLiteral("Автобусы"));
  ratesModel_ = new ui::RowsModelOf<RateRow>(
      rateRowCaptions(false), [](const RateRow& r) { return rateRowCells(r, false); }, this);
  DBGProc = ui::listView(ratesModel_, QStringLiteral("DBGProc"), PgInf);
  PgInf->addTab(DBGProc, QStringLiteral("%"));
  body()->addWidget(PgInf, 2);

  // The route list's context menu: its export and the route's own rates.
  PmRoute = new QMenu(this);
  PmRoute->setObjectName(QStringLiteral("PmRoute"));
  QAction* excel = PmRoute->addAction(QStringLiteral("В Excel"));
  excel->setObjectName(QStringLiteral("AcExcel"));
  connect(excel, &QAction::triggered, this, [this] {
    if (!routes().empty()) exporting::GridToExcel(DBGRoute);
  });
  // The route key is copied first because reloadKeeping replaces the model rows that r points
  // into.
  addRateEntries(PmRoute, [this](Rate rate, RateAction a) {
    const RouteRow* r = current();
    if (!r) return;
    const int key = r->key;
    if (applyRateAction(dm_, kRouteTable, key, r->rates, rate, a)) reloadKeeping(key);
  });
  PmRoute->addSeparator();
  QAction* removeNumber = PmRoute->addAction(QStringLiteral("Удалить код на автостанциях"));
  removeNumber->setObjectName(QStringLiteral("AcRemoveNumber"));
  connect(removeNumber, &QAction::triggered, this, [this] { removeNumberAtStations(); });
  DBGRoute->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGRoute, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PmRoute->popup(DBGRoute->viewport()->mapToGlobal(p)); });

  // The rate rows' context menu.
  PmProc = new QMenu(this);
  PmProc->setObjectName(QStringLiteral("PmProc"));
  // Adds a named action to the rate menu and connects it to fn.
  auto entry = [this](const QString& text, const QString& name, auto fn) {
    QAction* a = PmProc->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, fn);
  };
  entry(QStringLiteral("В Excel"), QStringLiteral("AcProcExcel"), [this] {
    if (!rateRows().empty()) exporting::GridToExcel(DBGProc);
  });
  // A new rate row needs a current route, the right to edit and a picked date; a cancelled date
  // stops here. Any result other than Done is shown as a message, and the route is reread even
  // after a database error.
  entry(QStringLiteral("Добавить"), QStringLiteral("AcProcAdd"), [this] {
    const RouteRow* r = current();
    if (!r || !mayEditDirectory(dm_, QStringLiteral("ставки маршрута"))) return;
    const int key = r->key;
    QDate day;
    if (!base::messages().pickDate(day)) return;
    try {
      const RowChange c = addRouteRate(dm_.DbStation, key, day);
      if (c != RowChange::Done) base::messages().showMessage(rowChangeMessage(c));
    } catch (const db::Error& e) {
      showEditError(e.text());
    }
    reloadKeeping(key);
  });
  entry(QStringLiteral("Удалить"), QStringLiteral("AcProcDelete"), [this] {
    const RateRow* row = currentRate();
    if (!row || !mayEditDirectory(dm_, QStringLiteral("ставки маршрута"))) return;
    const int key = row->key;
    if (!base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false)) return;
    // rateRowAction passes the current rate row's key, which is the same value already captured
    // here.
    rateRowAction(
        [key](db::Database& db, int) {
          deleteRateRow(db, kRouteRates, key);
          return RowChange::Done;
        },
        {});
  });
  entry(QStringLiteral("Закрыть"), QStringLiteral("AcProcClose"), [this] {
    const RateRow* row = currentRate();
    if (!row || !mayEditDirectory(dm_, QStringLiteral("ставки маршрута"))) return;
    // A row that is already closed is refused before a closing date is asked for.
    if (row->closed()) {
      base::messages().showMessage(rowChangeMessage(RowChange::AlreadyClosed));
      return;
    }
    QDate day;
    if (!base::messages().pickDate(day)) return;
    rateRowAction([day](db::Database& db, int key) { return closeRouteRate(db, key, day); }, {});
  });
  entry(QStringLiteral("Отменить закрытие"), QStringLiteral("AcProcReopen"), [this] {
    if (!currentRate() || !mayEditDirectory(dm_, QStringLiteral("ставки маршрута"))) return;
    rateRowAction([](db::Database& db, int key) { return reopenRouteRate(db, key); }, {});
  });
  PmProc->addSeparator();
  // These entries edit the selected rate row's own fees. The reread goes by the route key, because
  // rate rows are listed under the current route.
  addRateEntries(PmProc, [this](Rate rate, RateAction a) {
    const RateRow* row = currentRate();
    const RouteRow* r = current();
    if (!row || !r) return;
    const int route = r->key;
    if (applyRateAction(dm_, kRouteRates, row->key, row->rates, rate, a)) reloadKeeping(route);
  });
  DBGProc->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGProc, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PmProc->popup(DBGProc->viewport()->mapToGlobal(p)); });

  // A cursor move and a model reset both refresh the trips, buses and rates below.
  connect(DBGRoute->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { currentChanged(); });
  connect(routesModel_, &QAbstractItemModel::modelReset, this, [this] { currentChanged(); });
  connect(DBGRoute, &QTableView::doubleClicked, this, [this] { choose(); });
  connect(EdFind, &QLineEdit::textEdited, this, [this] {
    // While typing, the search matches name beginnings (prefix true).
    if (typingSearches(dm_)) reload(true);
  });
  connect(ChNumber, &QCheckBox::toggled, this, [this] { reload(); });
  // Unchecking does nothing, so the list stays narrowed until the next reload. Checking rereads
  // the current route and keeps only the rows with its key.
  connect(ChCurrent, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) return;
    const RouteRow* r = current();
    if (!r) return;
    reloadKeeping(r->key);
    std::vector<RouteRow> one;
    for (const RouteRow& x : routes())
      if (x.key == r->key) one.push_back(x);
    routesModel_->setRows(std::move(one));
    ui::selectFirstRow(DBGRoute);
  });

  form()
      .field(EdFind,
             QStringLiteral("Укажите информацию и нажмите Enter Esc-очистить F5-Поиск по "
                            "фрагменту F6-Добавить с выбором F9-Добавить"),
             [this] {
               // Enter in the search moves to the list only when there is a row to move to.
               if (routes().empty()) return false;
               form().focus(DBGRoute);
               return true;
             })
      .field(DBGRoute,
             QStringLiteral("DblClick/Enter-выбор F3-Шаблон F4-удалить F5-Корректировка "
                            "наименования F8-Поиск F9-Добавить  F10-ВЫХОД "),
             [this] { choose(); })
      .field(EdNomer_Mnst, QStringLiteral("F5,F6-Маршруты"))
      .field(EdStation, QStringLiteral("Указать автостанцию F3-Выбор"))
      .key(
          Qt::Key_F3,
          [this] {
            // An empty location, as when the choice is cancelled, leaves the field as it was.
            const QString location = desk::ChooseRemoteStation(dm_).location;
            if (!location.isEmpty()) EdStation->setText(location);
          },
          EdStation)
      .key(
          Qt::Key_F5, [this] { reload(false); }, EdFind)
      .key(
          Qt::Key_F8, [this] { form().focus(EdFind); }, DBGRoute)
      .key(Qt::Key_F10, [this] { reject(); })
      .key(
          Qt::Key_F5,
          [this] {
            // F5 and F6 on the register number step the route cursor up or down. At the first or
            // last row they do nothing; with no current row (-1), F6 goes to row 0.
            const int i = ui::currentRow(DBGRoute);
            if (i > 0) DBGRoute->selectRow(i - 1);
          },
          EdNomer_Mnst)
      .key(
          Qt::Key_F6,
          [this] {
            const int i = ui::currentRow(DBGRoute);
            if (i + 1 < static_cast<int>(routes().size())) DBGRoute->selectRow(i + 1);
          },
          EdNomer_Mnst)
      .escape(
          [this] {
            // Esc empties the search and rereads the whole directory.
            EdFind->clear();
            reload();
          },
          EdFind);
}

const RouteRow* TFmRoute::current() const {
  return routesModel_->row(ui::currentRow(DBGRoute));
}

const RateRow* TFmRoute::currentRate() const {
  return ratesModel_->row(ui::currentRow(DBGProc));
}

// In single-route mode this is a no-op. Otherwise it rereads the list with the name filter and the
// number checkbox, then puts the cursor on the first row.
void TFmRoute::reload(bool prefix) {
  if (only_ > 0) return;
  try {
    routesModel_->setRows(rules_.list({EdFind->text(), prefix, ChNumber->isChecked()}));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    // After an error the list is emptied rather than left with old rows.
    routesModel_->clear();
  }
  ui::selectFirstRow(DBGRoute);
}

// Rows with the given key are replaced by the fresh copy. If the route is gone (fresh is empty),
// the old row stays. For example, editing the route at row 3 rereads that route and selects row 3
// again, and the explicit currentChanged() then refreshes the lists below for it.
void TFmRoute::reloadKeeping(int route) {
  // The route's row is read again in place, so the list keeps its order and its cursor.
  const int at = ui::currentRow(DBGRoute);
  try {
    const auto fresh = rules_.one(route);
    std::vector<RouteRow> rows = routes();
    for (RouteRow& r : rows)
      if (r.key == route && !fresh.empty()) r = fresh.front();
    routesModel_->setRows(std::move(rows));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  if (at >= 0 && at < static_cast<int>(routes().size())) DBGRoute->selectRow(at);
  currentChanged();
}

void TFmRoute::currentChanged() {
  const RouteRow* r = current();
  EdNomer_Mnst->setText(r ? nomerText(r->nomerMnst) : QString());
  if (!r) {
    tripsModel_->clear();
    busesModel_->clear();
    ratesModel_->clear();
    return;
  }
  try {
    tripsModel_->setRows(rules_.trips(r->key));
    busesModel_->setRows(rules_.buses(r->key));
    // The rate cursor's position is kept across the refill, so after an edit on rate row 2 the
    // cursor stays on row 2. If the new list is shorter, it falls back to the first row.
    const int at = ui::currentRow(DBGProc);
    ratesModel_->setRows(rules_.rateRows(r->key));
    if (at >= 0 && at < static_cast<int>(rateRows().size()))
      DBGProc->selectRow(at);
    else
      ui::selectFirstRow(DBGProc);
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

// Runs change on the station database with the current rate row's key. A non-Done result becomes a
// message and a database error goes to showEditError; either way the route is then reread in
// place.
void TFmRoute::rateRowAction(const std::function<RowChange(db::Database&, int)>& change,
                             const QString&) {
  const RateRow* row = currentRate();
  const RouteRow* r = current();
  if (!row || !r) return;
  const int route = r->key;
  try {
    const RowChange c = change(dm_.DbStation, row->key);
    if (c != RowChange::Done) base::messages().showMessage(rowChangeMessage(c));
  } catch (const db::Error& e) {
    showEditError(e.text());
  }
  reloadKeeping(route);
}

void TFmRoute::removeNumberAtStations() {
  const RouteRow* r = current();
  if (!r) return;
  // Routes without a register number (0) have nothing to remove.
  if (r->nomerMnst == 0) {
    base::messages().showMessage(QStringLiteral("Отсутствует информация о коде "));
    return;
  }
  const int number = r->nomerMnst;
  if (!mayEditDirectory(dm_, QStringLiteral("код маршрута на автостанциях"))) return;
  if (!base::messages().askYesNo(QStringLiteral("Удалить код на автостанциях "), false)) return;
  // atStations runs the removal against the location in EdStation, or against every working
  // station when it is empty. A non-empty returned text is shown to the user.
  const QString text = atStations(dm_, EdStation->text(), [number](db::Database& there) {
    return removeRouteNumberAt(there, number);
  });
  if (!text.isEmpty()) base::messages().showMessage(text);
}

void TFmRoute::choose() {
  const RouteRow* r = current();
  if (!r) return;
  // A copy is kept, so chosen stays valid after the window and its models are gone.
  chosen = *r;
  accept();
}

ChosenRoute ChooseRoute(desk::TDmSt& dm, QWidget* parent) {
  // Route 0 opens the whole directory for choosing; with no parent given, the application's dialog
  // parent is used.
  TFmRoute w(dm, 0, parent ? parent : ui::dialogParent());
  w.exec();
  // When nothing was chosen the default is returned: key 0, an empty name and number 0.
  if (!w.chosen) return {};
  return {w.chosen->key, w.chosen->name, w.chosen->nomerMnst};
}

void ShowRoute(desk::TDmSt& dm, int route, QWidget* parent) {
  TFmRoute w(dm, route, parent ? parent : ui::dialogParent());
  w.exec();
}

}  // namespace reference
