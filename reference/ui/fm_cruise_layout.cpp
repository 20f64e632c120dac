// The trip directory's layout: its pages and the menus of their grids. The actions they call
// are in fm_cruise.cpp. Its length (some 800 lines) is the window's many pages and panels, each
// built once in the order the user meets them; nothing here decides anything.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>

#include "base/messages.h"
#include "desk/rights.h"
#include "export/gridexport.h"
#include "export/report.h"
#include "reference/ui/fm_bus.h"
#include "reference/ui/fm_cruise.h"
#include "reference/ui/fm_cruise_cells.h"
#include "reference/ui/fm_route.h"
#include "reference/ui/fm_station.h"
#include "reference/ui/routes_rate_menu.h"
#include "trips/instances.h"
#include "trips/trip_info.h"

namespace reference {

using namespace cruise_cells;

namespace {

// A rate typed in place is stored when Enter is pressed in it, and the key goes no further
// (it would confirm the window's field instead).
class CommitOnEnter : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Qt's item delegate installs itself as the event filter of each editor it creates, so every key
  // typed in an open rate cell passes through here first. On Return or Enter, commitData is
  // emitted before closeEditor, so the typed text reaches RateRowsModel::setData while the editor
  // still exists. NoHint keeps the cursor on the same cell instead of moving to the next one. The
  // key is swallowed even when the watched object is not a widget.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (auto* editor = qobject_cast<QWidget*>(watched)) {
          emit commitData(editor);
          emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        return true;
      }
    }
    // All other events, including Escape, Tab and focus loss, keep the default delegate handling.
    return QStyledItemDelegate::eventFilter(watched, event);
  }
};

// Gives 26 headers whose order must match tripCells entry for entry; adding a column means adding
// it in both places at the same position. Both the main trip list and the one-row grid on the
// "Рейс" page use this pair.
QStringList tripCaptions() {
  return {QStringLiteral("Прибытие"),
          QStringLiteral("Отправление"),
          QStringLiteral("Приб к пункт"),
          QStringLiteral("Номер"),
          QStringLiteral("Маршрут"),
          QStringLiteral("Перевозчик"),
          QStringLiteral("Марка авто"),
          QStringLiteral("Вместимость"),
          QStringLiteral("Тип рейса"),
          QStringLiteral("Периодичность"),
          QStringLiteral("Тариф за 1 км"),
          QStringLiteral("Продажа с места"),
          QStringLiteral("Продажа по место"),
          QStringLiteral("Бронь с"),
          QStringLiteral("Бронь по"),
          QStringLiteral("Код брони"),
          QStringLiteral("Платформа"),
          QStringLiteral("Перрон"),
          QStringLiteral("Продажа на обратный рейс"),
          QStringLiteral("Период"),
          QStringLiteral("Автобус"),
          QStringLiteral("Ст. сбор"),
          QStringLiteral("Усл. п/п"),
          QStringLiteral("Багаж"),
          QStringLiteral("изм"),
          QStringLiteral("Удерж с пер")};
}

// The per-km tariff is shown with two decimals, so 1.5 becomes "1.50". The return-sale flag shows
// as "T" or as an empty cell. The rate fields end in unitText for the baggage unit, matching the
// "изм" header.
QStringList tripCells(const TripDirRow& t) {
  return QStringList{timeCell(t.timeIn),
                     timeCell(t.timeDep),
                     timeCell(t.timeArr),
                     t.nomer,
                     t.routeName,
                     t.carrierName,
                     t.modelName,
                     numberCell(t.seat),
                     t.vid,
                     t.periodText,
                     QString::number(t.tarifLen, 'f', 2),
                     numberCell(t.inSeat),
                     numberCell(t.outSeat),
                     numberCell(t.inBron),
                     numberCell(t.outBron),
                     numberCell(t.kodBron),
                     t.pl,
                     t.pr,
                     t.reverse ? QStringLiteral("T") : QString(),
                     t.period,
                     t.busNomer,
                     rateText(t.rates.stTake),
                     rateText(t.rates.komission),
                     rateText(t.rates.baggage),
                     unitText(t.rates.baggageFix),
                     rateText(t.rates.retPrice)};
}

}  // namespace

// Styling is layered over the plain row text. A font is returned only when at least one of the
// three conditions holds; otherwise the base model answers. A transit row that is also current
// comes out bold and underlined. For text colour, a marked row is red even if calcTarif is set, so
// calcTarif 2 with a mark gives a red italic row. A yearly row gets a yellow background. An index
// with no row falls through to the base model.
QVariant TripRowsModel::data(const QModelIndex& index, int role) const {
  const TripDirRow* t = row(index.row());
  if (t) {
    if (role == Qt::FontRole && (t->transit || t->calcTarif == 2 || index.row() == current_)) {
      QFont f;
      f.setBold(t->transit);
      f.setItalic(t->calcTarif == 2);
      f.setUnderline(index.row() == current_);
      return f;
    }
    if (role == Qt::ForegroundRole) {
      if (t->marked) return QColor(255, 0, 0);
      if (t->calcTarif > 0) return QColor(0, 128, 0);
    }
    if (role == Qt::BackgroundRole && t->annually) return QColor(255, 255, 0);
  }
  return RowsModelOf::data(index, role);
}

// Moving the underline changes the font of both the old and the new current row. The whole grid is
// therefore announced as changed, for FontRole only, so views repaint without re-reading text. An
// empty model emits nothing. A row number outside the model simply underlines no row.
void TripRowsModel::setCurrent(int row) {
  current_ = row;
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
}

// Only the even columns 0, 2, 4 and 6 hold rate values. The odd "изм" unit columns and the two
// date columns at 7 and 8 map to nothing. That keeps them read-only in flags and lets setData
// ignore them.
std::optional<Rate> RateRowsModel::rateAt(int column) {
  switch (column) {
    case 0:
      return Rate::StTake;
    case 2:
      return Rate::Komission;
    case 4:
      return Rate::Baggage;
    case 6:
      return Rate::RetPrice;
  }
  return std::nullopt;
}

// Closed rate rows are drawn green. EditRole returns cell() for that position, so an editor opens
// holding the current value rather than an empty field.
QVariant RateRowsModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::ForegroundRole) {
    if (const RateRow* r = row(index.row()); r && r->closed()) return QColor(0, 128, 0);
  }
  if (role == Qt::EditRole) return cell(index.row(), index.column());
  return RowsModelOf::data(index, role);
}

// The editable flag is added only to valid indexes in a column that rateAt maps; every other cell
// keeps the base flags.
Qt::ItemFlags RateRowsModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = RowsModelOf::flags(index);
  if (index.isValid() && rateAt(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

// setData refuses, returning false, for a non-edit role, an unmapped column, a missing row, or an
// edit callback that was never set. If the new text equals the old one after trimming both,
// nothing is written; for example " 5 " against "5" is refused. Otherwise the row, the rate and
// the untrimmed text go to edit, which buildPages points at editRate. This method emits no
// dataChanged itself.
bool RateRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const std::optional<Rate> rate = rateAt(index.column());
  if (role != Qt::EditRole || !rate || !row(index.row()) || !edit) return false;
  if (value.toString().trimmed() == cell(index.row(), index.column()).trimmed()) return false;
  edit(index.row(), *rate, value.toString());
  return true;
}

// Builds the top filter bar, the hidden group panel, the trip list and the side labels, then calls
// buildPages, buildMenus and declareForm. The signal connections come only after that, so every
// handler below finds its pages, models and menus already created.
void TFmCruise::buildUi() {
  auto* top = new QHBoxLayout;
  EdFind = new QLineEdit(this);
  EdFind->setObjectName(QStringLiteral("EdFind"));
  ChActive = new QCheckBox(QStringLiteral("Активные"), this);
  ChActive->setObjectName(QStringLiteral("ChActive"));
  ChGroup = new QCheckBox(QStringLiteral("Группировать"), this);
  ChGroup->setObjectName(QStringLiteral("ChGroup"));
  ChInfo = new QCheckBox(QStringLiteral("Информация"), this);
  ChInfo->setObjectName(QStringLiteral("ChInfo"));
  // ChInfo is checked before its toggled handler is connected, so this default triggers no
  // readDetails call.
  ChInfo->setChecked(true);
  top->addWidget(new QLabel(QStringLiteral("Поиск"), this));
  top->addWidget(EdFind, 1);
  top->addWidget(ChActive);
  top->addWidget(ChGroup);
  top->addWidget(ChInfo);
  CbTariff = new QComboBox(this);
  CbTariff->setObjectName(QStringLiteral("CbTariff"));
  // Item 0 stands for the current date and item 1 for a given date; DtTariff starts at today_.
  // BtTariff then rereads the stops through readStops.
  CbTariff->addItems({QStringLiteral("Текущую дату"), QStringLiteral("Указанную дату")});
  DtTariff = new QDateEdit(today_, this);
  DtTariff->setObjectName(QStringLiteral("DtTariff"));
  DtTariff->setDisplayFormat(kDateForm);
  BtTariff = new QPushButton(QStringLiteral("Тариф на"), this);
  BtTariff->setObjectName(QStringLiteral("BtTariff"));
  top->addWidget(new QLabel(QStringLiteral("Тариф на"), this));
  top->addWidget(CbTariff);
  top->addWidget(DtTariff);
  top->addWidget(BtTariff);
  BtClearMarks = new QPushButton(QStringLiteral("Снять все отметки"), this);
  BtClearMarks->setObjectName(QStringLiteral("BtClearMarks"));
  BtExcel = new QPushButton(QStringLiteral("В Excel"), this);
  BtExcel->setObjectName(QStringLiteral("BtExcel"));
  top->addWidget(BtClearMarks);
  top->addWidget(BtExcel);
  body()->addLayout(top);
  LbRoute = new QLabel(this);
  LbRoute->setObjectName(QStringLiteral("LbRoute"));
  body()->addWidget(LbRoute);

  // The group panel: carriers and last stops.
  PgGroup = new QTabWidget(this);
  PgGroup->setObjectName(QStringLiteral("PgGroup"));
  auto* carrierPage = new QWidget(PgGroup);
  auto* cl = new QVBoxLayout(carrierPage);
  ChCarrier = new QCheckBox(QStringLiteral("Перевозчики"), carrierPage);
  ChCarrier->setObjectName(QStringLiteral("ChCarrier"));
  EdCarrier = new QLineEdit(carrierPage);
  EdCarrier->setObjectName(QStringLiteral("EdCarrier"));
  carrierModel_ = new ui::RowsModelOf<CarrierGroup>(
      {QStringLiteral("Перевозчик")}, [](const CarrierGroup& c) { return QStringList{c.name}; },
      this);
  DBGCarrier = ui::listView(carrierModel_, QStringLiteral("DBGCarrier"), carrierPage);
  cl->addWidget(ChCarrier);
  cl->addWidget(EdCarrier);
  cl->addWidget(DBGCarrier);
  PgGroup->addTab(carrierPage, QStringLiteral("Перевозчики"));
  auto* stationPage = new QWidget(PgGroup);
  auto* sl = new QVBoxLayout(stationPage);
  ChStation = new QCheckBox(QStringLiteral("Станции назначения"), stationPage);
  ChStation->setObjectName(QStringLiteral("ChStation"));
  stationModel_ = new ui::RowsModelOf<StationGroup>(
      {QStringLiteral("Станция назначения")},
      [](const StationGroup& s) { return QStringList{s.name}; }, this);
  DBGStation = ui::listView(stationModel_, QStringLiteral("DBGStation"), stationPage);
  sl->addWidget(ChStation);
  sl->addWidget(DBGStation);
  PgGroup->addTab(stationPage, QStringLiteral("Ст назначения"));
  // The carrier and last-stop panel stays hidden until ChGroup is switched on.
  PgGroup->setVisible(false);

  // tripsModel_ takes the same captions and cell function as oneModel_ on the "Рейс" page, so both
  // grids show identical columns.
  tripsModel_ = new TripRowsModel(tripCaptions(), tripCells, this);
  DBGCruise = ui::listView(tripsModel_, QStringLiteral("DBGCruise"), this);
  // Beside the list: the current trip's dates, bus, period kind and season.
  auto* side = new QVBoxLayout;
  // Each call creates a named label and appends it to the side column, so the labels stack in call
  // order, with BtPrint and the stretch below them.
  auto sideLabel = [this, side](const QString& name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    side->addWidget(l);
    return l;
  };
  LbBegin = sideLabel(QStringLiteral("LbBegin"));
  LbEnd = sideLabel(QStringLiteral("LbEnd"));
  LbBus = sideLabel(QStringLiteral("LbBus"));
  LbVidPeriod = sideLabel(QStringLiteral("LbVidPeriod"));
  LbSeason = sideLabel(QStringLiteral("LbSeason"));
  BtPrint = new QPushButton(QStringLiteral("F8-Печать"), this);
  BtPrint->setObjectName(QStringLiteral("BtPrint"));
  side->addWidget(BtPrint);
  side->addStretch(1);
  auto* lists = new QHBoxLayout;
  lists->addWidget(PgGroup, 1);
  lists->addWidget(DBGCruise, 4);
  lists->addLayout(side);
  // The group panel and the trip list share width 1 to 4. This row gets stretch 3, the same as
  // PgCruise receives further down, so the list and the page tabs split the spare height evenly.
  body()->addLayout(lists, 3);

  // buildMenus uses DBGProc, DBGTime, procModel_ and stopsModel_, which are created in buildPages,
  // so the two calls must stay in this order.
  buildPages();
  buildMenus();
  declareForm();

  // Both a move of the current row and a model reset call currentChanged. The side labels and
  // details are therefore refreshed after a reload replaces all rows, not only when the user
  // moves.
  connect(DBGCruise->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { currentChanged(); });
  connect(tripsModel_, &QAbstractItemModel::modelReset, this, [this] { currentChanged(); });
  connect(DBGCruise, &QTableView::doubleClicked, this, [this] { choose(); });
  connect(ChActive, &QCheckBox::toggled, this, [this] { reload(true); });
  // The rights check comes first. reload() runs after guarded whatever the outcome of clearMarks.
  connect(BtClearMarks, &QPushButton::clicked, this, [this] {
    if (!mayEdit(QStringLiteral("отметки рейсов"))) return;
    guarded([this] { rules_.clearMarks(); });
    reload();
  });
  // An empty list is not exported.
  connect(BtExcel, &QPushButton::clicked, this, [this] {
    if (!trips().empty()) exporting::GridToExcel(DBGCruise);
  });
  connect(BtTariff, &QPushButton::clicked, this, [this] { readStops(); });
  connect(BtPrint, &QPushButton::clicked, this, [this] { print(); });
  // Turning ChInfo off does nothing; the details already shown stay as they are.
  connect(ChInfo, &QCheckBox::toggled, this, [this](bool on) {
    if (on) readDetails();
  });
  // Turning grouping off hides the panel and unchecks both filters. Each box that was checked
  // fires toggled and reloads the list, so up to two reloads follow. Turning it on fills both
  // group lists, with the carrier list filtered by EdCarrier's text.
  connect(ChGroup, &QCheckBox::toggled, this, [this](bool on) {
    PgGroup->setVisible(on);
    if (!on) {
      ChCarrier->setChecked(false);
      ChStation->setChecked(false);
      return;
    }
    guarded([this] {
      carrierModel_->setRows(rules_.carriers(EdCarrier->text()));
      stationModel_->setRows(rules_.lastStops());
    });
  });
  // textEdited fires only on user typing, not on setText, so the carrier list is refiltered on
  // every keystroke.
  connect(EdCarrier, &QLineEdit::textEdited, this, [this] {
    guarded([this] { carrierModel_->setRows(rules_.carriers(EdCarrier->text())); });
  });
  connect(ChCarrier, &QCheckBox::toggled, this, [this] { reload(true); });
  connect(ChStation, &QCheckBox::toggled, this, [this] { reload(true); });
  // Moving in a group list reloads trips only while that list's filter box is checked.
  connect(DBGCarrier->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (ChCarrier->isChecked()) reload(true);
  });
  connect(DBGStation->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (ChStation->isChecked()) reload(true);
  });
  // A double click reads the group list again.
  connect(DBGCarrier, &QTableView::doubleClicked, this, [this] {
    guarded([this] { carrierModel_->setRows(rules_.carriers(EdCarrier->text())); });
  });
  connect(DBGStation, &QTableView::doubleClicked, this,
          [this] { guarded([this] { stationModel_->setRows(rules_.lastStops()); }); });
}

// Creates the three PgCruise tabs, "Рейс", "Время" and "Список ведомостей", with their models and
// views, and wires the buttons that belong to each page.
void TFmCruise::buildPages() {
  PgCruise = new QTabWidget(this);
  PgCruise->setObjectName(QStringLiteral("PgCruise"));

  // "Рейс": dates, reservations, rates, seats.
  auto* tripPage = new QWidget(PgCruise);
  auto* grid = new QGridLayout(tripPage);
  // The factory builds two independent one-column date models: one for cancelled dates and one for
  // added dates.
  auto dateModel = [this] {
    return new ui::RowsModelOf<DopRow>(
        {QStringLiteral("Дата")}, [](const DopRow& d) { return QStringList{dateCell(d.date)}; },
        this);
  };
  offModel_ = dateModel();
  addModel_ = dateModel();
  auto* gbOff = new QGroupBox(QStringLiteral("Отмена рейса"), tripPage);
  (new QVBoxLayout(gbOff))
      ->addWidget(DBGDateOff = ui::listView(offModel_, QStringLiteral("DBGDateOff"), gbOff));
  auto* gbAdd = new QGroupBox(QStringLiteral("Дополнительные даты"), tripPage);
  (new QVBoxLayout(gbAdd))
      ->addWidget(DBGDateAdd = ui::listView(addModel_, QStringLiteral("DBGDateAdd"), gbAdd));
  bronModel_ = new ui::RowsModelOf<DopRow>(
      {QStringLiteral("Бронь с места"), QStringLiteral("Бронь по место"),
       QStringLiteral("Информация по брони"), QStringLiteral("Код брони"),
       QStringLiteral("Обратно")},
      [](const DopRow& d) {
        return QStringList{numberCell(d.inBron), numberCell(d.outBron), d.info,
                           numberCell(d.kodBron), d.reverse ? QStringLiteral("T") : QString()};
      },
      this);
  auto* gbBron = new QGroupBox(QStringLiteral("Бронирование"), tripPage);
  (new QVBoxLayout(gbBron))
      ->addWidget(DBGBron = ui::listView(bronModel_, QStringLiteral("DBGBron"), gbBron));
  // Nine columns: the rate values sit at 0, 2, 4 and 6, each followed by its unit column, and the
  // begin and end dates come last. This layout is what rateAt's column numbers rely on.
  procModel_ = new RateRowsModel(
      {QStringLiteral("Усл перевозчика"), QStringLiteral("изм"), QStringLiteral("Услуги п/п"),
       QStringLiteral("изм"), QStringLiteral("Багаж"), QStringLiteral("изм"),
       QStringLiteral("% Удержания"), QStringLiteral("Дата начала"),
       QStringLiteral("Дата окончания")},
      [](const RateRow& r) {
        return QStringList{rateText(r.rates.stTake),
                           unitText(r.rates.stTakeFix),
                           rateText(r.rates.komission),
                           unitText(r.rates.komissionFix),
                           rateText(r.rates.baggage),
                           unitText(r.rates.baggageFix),
                           rateText(r.rates.retPrice),
                           dateCell(r.begin),
                           dateCell(r.end)};
      },
      this);
  auto* gbProc = new QGroupBox(QStringLiteral("Ставки"), tripPage);
  (new QVBoxLayout(gbProc))
      ->addWidget(DBGProc = ui::listView(procModel_, QStringLiteral("DBGProc"), gbProc));
  // The delegate is parented to DBGProc, so it is destroyed with the view.
  DBGProc->setItemDelegate(new CommitOnEnter(DBGProc));
  // Editing starts on any typed key, on the platform edit key, or on a double click. Because of
  // CommitOnEnter, Enter then stores the value.
  DBGProc->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::DoubleClicked);
  // Binding the edit callback here is what makes setData in the rate grid reach editRate; without
  // it every edit is refused.
  procModel_->edit = [this](int row, Rate rate, const QString& text) { editRate(row, rate, text); };
  seatModel_ = new ui::RowsModelOf<SeatRange>(
      {QStringLiteral("Продажа с"), QStringLiteral("Продажа по")},
      [](const SeatRange& s) {
        return QStringList{numberCell(s.from), numberCell(s.to)};
      },
      this);
  auto* gbSeat = new QGroupBox(QStringLiteral("Места для продажи"), tripPage);
  // The seat-range list spans three rows on the left, the two buttons and the count sit in the
  // middle column, and the resulting seat list spans three rows on the right.
  auto* seatBox = new QGridLayout(gbSeat);
  DBGSeat = ui::listView(seatModel_, QStringLiteral("DBGSeat"), gbSeat);
  BtSeats = new QPushButton(QStringLiteral("Выполнить"), gbSeat);
  BtSeats->setObjectName(QStringLiteral("BtSeats"));
  auto* btClear = new QPushButton(QStringLiteral("Очистить"), gbSeat);
  btClear->setObjectName(QStringLiteral("BtSeatsClear"));
  LbSeats = new QListWidget(gbSeat);
  LbSeats->setObjectName(QStringLiteral("LbSeats"));
  LbSeatCount = new QLabel(gbSeat);
  LbSeatCount->setObjectName(QStringLiteral("LbSeatCount"));
  seatBox->addWidget(DBGSeat, 0, 0, 3, 1);
  seatBox->addWidget(BtSeats, 0, 1);
  seatBox->addWidget(btClear, 1, 1);
  seatBox->addWidget(LbSeatCount, 2, 1);
  seatBox->addWidget(LbSeats, 0, 2, 3, 1);
  auto* gbListed = new QGroupBox(QStringLiteral("По указанным датам"), tripPage);
  auto* listedBox = new QVBoxLayout(gbListed);
  DtListed = new QDateEdit(today_, gbListed);
  DtListed->setObjectName(QStringLiteral("DtListed"));
  DtListed->setDisplayFormat(kDateForm);
  LbDates = new QListWidget(gbListed);
  LbDates->setObjectName(QStringLiteral("LbDates"));
  listedBox->addWidget(DtListed);
  listedBox->addWidget(LbDates);
  // Row 0 holds four boxes. Row 1 gives the rates and the seats two columns each. Row 2 holds the
  // one-trip grid across all four columns.
  grid->addWidget(gbOff, 0, 0);
  grid->addWidget(gbAdd, 0, 1);
  grid->addWidget(gbListed, 0, 2);
  grid->addWidget(gbBron, 0, 3);
  grid->addWidget(gbProc, 1, 0, 1, 2);
  grid->addWidget(gbSeat, 1, 2, 1, 2);
  oneModel_ = new TripRowsModel(tripCaptions(), tripCells, this);
  DBGCruiseOne = ui::listView(oneModel_, QStringLiteral("DBGCruiseOne"), tripPage);
  // The one-trip grid is capped at three header heights, room for the header and about two rows; a
  // 24 px header gives 72 px.
  DBGCruiseOne->setMaximumHeight(DBGCruiseOne->horizontalHeader()->sizeHint().height() * 3);
  grid->addWidget(DBGCruiseOne, 2, 0, 1, 4);
  PgCruise->addTab(tripPage, QStringLiteral("Рейс"));

  // "Время": the stops.
  stopsModel_ = new ui::RowsModelOf<StopRow>(
      {QStringLiteral("Прибытие"), QStringLiteral("Стоянка"), QStringLiteral("Отправл"),
       QStringLiteral("Расстояние"), QStringLiteral("Станция"), QStringLiteral("Тариф"),
       QStringLiteral("Сред зона"), QStringLiteral("Расч тариф"), QStringLiteral("Текущий"),
       QStringLiteral("Бронь с"), QStringLiteral("Бронь по"), QStringLiteral("Порядок"),
       QStringLiteral("След. день")},
      [](const StopRow& s) {
        // The first stop has parent 0 and the last has children 0. Their arrival and departure
        // cells are left blank rather than showing a time. Parking is shown only when it holds a
        // valid time.
        return QStringList{
            s.parent == 0 ? QString() : s.in.toString(QStringLiteral("HH:mm")),
            s.parking.isValid() ? s.parking.toString(QStringLiteral("HH:mm")) : QString(),
            s.children == 0 ? QString() : s.out.toString(QStringLiteral("HH:mm")),
            QString::number(s.lenAll, 'f', 2), s.name, QString::number(s.tarif, 'f', 2),
            // The zone and calculated fare columns are kept for the layout the cashiers
            // know; the stop rows carry nothing for them.
            QString(), QString(), QString(), optionalCell(s.inBron), optionalCell(s.outBron),
            QString::number(s.ord), numberCell(s.nextDay)};
      },
      this);
  auto* timePage = new QWidget(PgCruise);
  auto* tl = new QGridLayout(timePage);
  DBGTime = ui::listView(stopsModel_, QStringLiteral("DBGTime"), timePage);
  EdChildren = new QLineEdit(timePage);
  EdChildren->setObjectName(QStringLiteral("EdChildren"));
  EdChildren->setReadOnly(true);
  EdChildren->setToolTip(QStringLiteral("Children DblClick - сделать последней"));
  // Shows the current stop's children value, or clears the field when no stop row is current. It
  // runs both on a row change and after the stops are reloaded.
  auto showChildren = [this] {
    const StopRow* s = stopsModel_->row(ui::currentRow(DBGTime));
    EdChildren->setText(s ? QString::number(s->children) : QString());
  };
  connect(DBGTime->selectionModel(), &QItemSelectionModel::currentRowChanged, this, showChildren);
  connect(stopsModel_, &QAbstractItemModel::modelReset, this, showChildren);
  EdStation = new QLineEdit(timePage);
  EdStation->setObjectName(QStringLiteral("EdStation"));
  ChOnlyStations = new QCheckBox(QStringLiteral("Добавлять только станции"), timePage);
  ChOnlyStations->setObjectName(QStringLiteral("ChOnlyStations"));
  // Only stations are added by default.
  ChOnlyStations->setChecked(true);
  ChShortStay = new QCheckBox(QStringLiteral("Стоянка < 60 мин"), timePage);
  ChShortStay->setObjectName(QStringLiteral("ChShortStay"));
  stationListModel_ = new ui::RowsModelOf<StationGroup>(
      {QStringLiteral("Станция")}, [](const StationGroup& s) { return QStringList{s.name}; }, this);
  DBGStationList = ui::listView(stationListModel_, QStringLiteral("DBGStationList"), timePage);
  auto* gbReserves = new QGroupBox(QStringLiteral("Резервы"), timePage);
  auto* rl = new QVBoxLayout(gbReserves);
  BtReserves = new QPushButton(QStringLiteral("Получить"), gbReserves);
  BtReserves->setObjectName(QStringLiteral("BtReserves"));
  ChToStation = new QCheckBox(QStringLiteral("До станции"), gbReserves);
  ChToStation->setObjectName(QStringLiteral("ChToStation"));
  auto* btReservesClear = new QPushButton(QStringLiteral("Очистить"), gbReserves);
  LbReserves = new QListWidget(gbReserves);
  LbReserves->setObjectName(QStringLiteral("LbReserves"));
  rl->addWidget(BtReserves);
  rl->addWidget(ChToStation);
  rl->addWidget(btReservesClear);
  rl->addWidget(LbReserves);
  // Each row pairs a date with a tariff shown to two decimals.
  tarifLenModel_ = new ui::RowsModelOf<std::pair<QDate, double>>(
      {QStringLiteral("Дата"), QStringLiteral("Тариф")},
      [](const std::pair<QDate, double>& t) {
        return QStringList{dateCell(t.first), QString::number(t.second, 'f', 2)};
      },
      this);
  DBGTarifLen = ui::listView(tarifLenModel_, QStringLiteral("DBGTarifLen"), timePage);
  // "Проверка": the line as STAY links it, shown below the stops on request.
  BtCheck = new QPushButton(QStringLiteral("Проверка"), timePage);
  BtCheck->setObjectName(QStringLiteral("BtCheck"));
  GbCheck = new QGroupBox(QStringLiteral("Дополнительно"), timePage);
  GbCheck->setObjectName(QStringLiteral("GbCheck"));
  auto* checkBox = new QVBoxLayout(GbCheck);
  ChAll = new QCheckBox(QStringLiteral("Все"), GbCheck);
  ChAll->setObjectName(QStringLiteral("ChAll"));
  lineModel_ = new ui::RowsModelOf<LineRow>(
      {QStringLiteral("№ пп"), QStringLiteral("Предыдущая"), QStringLiteral("Текущая"),
       QStringLiteral("Следующая")},
      [](const LineRow& l) {
        return QStringList{QString::number(l.ord), l.parentName, l.name, l.childName};
      },
      this);
  DBGCheck = ui::listView(lineModel_, QStringLiteral("DBGCheck"), GbCheck);
  LbCheck = new QLabel(GbCheck);
  LbCheck->setObjectName(QStringLiteral("LbCheck"));
  checkBox->addWidget(ChAll);
  checkBox->addWidget(DBGCheck);
  checkBox->addWidget(LbCheck);
  // The check panel starts hidden; BtCheck's toggleCheck controls it.
  GbCheck->setVisible(false);
  tl->addWidget(DBGTime, 0, 0, 4, 1);
  tl->addWidget(EdStation, 0, 1);
  tl->addWidget(ChOnlyStations, 1, 1);
  tl->addWidget(DBGStationList, 2, 1);
  tl->addWidget(DBGTarifLen, 3, 1);
  tl->addWidget(gbReserves, 0, 2, 4, 1);
  tl->addWidget(EdChildren, 4, 1);
  tl->addWidget(ChShortStay, 4, 2);
  tl->addWidget(BtCheck, 4, 0);
  tl->addWidget(GbCheck, 5, 0, 1, 3);
  connect(BtCheck, &QPushButton::clicked, this, [this] { toggleCheck(); });
  // ChAll rereads the line only while the check panel is shown; while hidden, the box just changes
  // state.
  connect(ChAll, &QCheckBox::toggled, this, [this] {
    if (!GbCheck->isHidden()) readCheck();
  });
  connect(btReservesClear, &QPushButton::clicked, LbReserves, &QListWidget::clear);
  // Needs a current trip. With ChToStation checked and a stop selected, the query is limited by
  // that stop's order; for example a stop with ord 3 gives before = 3. Otherwise before is 0. The
  // trip key and seat count are copied out before the guarded call.
  connect(BtReserves, &QPushButton::clicked, this, [this] {
    const TripDirRow* t = current();
    if (!t) return;
    const StopRow* stop = stopsModel_->row(ui::currentRow(DBGTime));
    const int trip = t->key, seats = t->seat;
    const int before = ChToStation->isChecked() && stop ? stop->ord : 0;
    guarded([this, trip, seats, before] {
      LbReserves->clear();
      for (int s : rules_.reservedSeats(trip, seats, before))
        LbReserves->addItem(QString::number(s));
    });
  });
  // The stops grid takes three parts of the width to one for the station column.
  tl->setColumnStretch(0, 3);
  tl->setColumnStretch(1, 1);
  PgCruise->addTab(timePage, QStringLiteral("Время"));
  connect(EdStation, &QLineEdit::textEdited, this, [this] { stationTyped(); });
  // A stop's station opened in the station directory.
  connect(DBGTime, &QTableView::doubleClicked, this, [this](const QModelIndex& at) {
    if (const StopRow* s = stopsModel_->row(at.row())) ShowStation(dm_, s->station, this);
  });

  // "Список ведомостей".
  auto* workPage = new QWidget(PgCruise);
  auto* wl = new QGridLayout(workPage);
  BtWork = new QPushButton(QStringLiteral("Получить информацию."), workPage);
  BtWork->setObjectName(QStringLiteral("BtWork"));
  workModel_ = new ui::RowsModelOf<StatementRow>(
      {QStringLiteral("Номер ведомости"), QStringLiteral("Дата")},
      [](const StatementRow& s) {
        return QStringList{QString::number(s.key), dateCell(s.date)};
      },
      this);
  DBGWork = ui::listView(workModel_, QStringLiteral("DBGWork"), workPage);
  ChBefore = new QCheckBox(QStringLiteral("До указанной даты"), workPage);
  ChBefore->setObjectName(QStringLiteral("ChBefore"));
  DtBefore = new QDateEdit(today_, workPage);
  DtBefore->setObjectName(QStringLiteral("DtBefore"));
  DtBefore->setDisplayFormat(kDateForm);
  BtNoWork = new QPushButton(QStringLiteral("Отбор рейсов без ведомостей"), workPage);
  BtNoWork->setObjectName(QStringLiteral("BtNoWork"));
  BtNoWorkDelete = new QPushButton(QStringLiteral("Удалить выбранные рейсы"), workPage);
  BtNoWorkDelete->setObjectName(QStringLiteral("BtNoWorkDelete"));
  BtNoWorkDelete->setToolTip(QStringLiteral("Удадить выбранные рейсы"));
  noWorkModel_ = new ui::RowsModelOf<UnscheduledTrip>(
      {QStringLiteral("Номер"), QStringLiteral("Дата создания")},
      [](const UnscheduledTrip& t) {
        return QStringList{t.nomer, dateCell(t.created)};
      },
      this);
  auto* gbNoWork = new QGroupBox(QStringLiteral("Список рейсов без ведомостей"), workPage);
  gbNoWork->setObjectName(QStringLiteral("GbNoWork"));
  (new QVBoxLayout(gbNoWork))
      ->addWidget(DBGNoWork = ui::listView(noWorkModel_, QStringLiteral("DBGNoWork"), gbNoWork));
  BtWorkExcel = new QPushButton(QStringLiteral("В Excel список ведомостей"), workPage);
  BtWorkExcel->setObjectName(QStringLiteral("BtWorkExcel"));
  BtNoWorkExcel = new QPushButton(QStringLiteral("Список рейсов без ведомостей в Excel"), workPage);
  BtNoWorkExcel->setObjectName(QStringLiteral("BtNoWorkExcel"));
  // Each export runs only when its list holds rows.
  connect(BtWorkExcel, &QPushButton::clicked, this, [this] {
    if (!statements().empty()) exporting::GridToExcel(DBGWork);
  });
  connect(BtNoWorkExcel, &QPushButton::clicked, this, [this] {
    if (!unscheduled().empty()) exporting::GridToExcel(DBGNoWork);
  });
  wl->addWidget(BtWork, 0, 0);
  wl->addWidget(DBGWork, 1, 0, 2, 1);
  wl->addWidget(BtWorkExcel, 3, 0);
  wl->addWidget(BtNoWorkExcel, 4, 1, 1, 4);
  wl->addWidget(ChBefore, 0, 1);
  wl->addWidget(DtBefore, 0, 2);
  wl->addWidget(BtNoWork, 0, 3);
  wl->addWidget(BtNoWorkDelete, 0, 4);
  wl->addWidget(gbNoWork, 1, 1, 3, 4);
  PgCruise->addTab(workPage, QStringLiteral("Список ведомостей"));
  body()->addWidget(PgCruise, 3);

  // The seats for sale are read for the current trip's key. The count label shows how many seats
  // came back, for example "12" for twelve.
  connect(BtSeats, &QPushButton::clicked, this, [this] {
    const TripDirRow* t = current();
    if (!t) return;
    const int trip = t->key;
    guarded([this, trip] {
      LbSeats->clear();
      const std::vector<int> seats = rules_.seatsForSale(trip);
      for (int s : seats) LbSeats->addItem(QString::number(s));
      LbSeatCount->setText(QString::number(seats.size()));
    });
  });
  // Clearing touches only the result list and its count, not the seat-range grid.
  connect(btClear, &QPushButton::clicked, this, [this] {
    LbSeats->clear();
    LbSeatCount->clear();
  });
  // The statements of the current trip are read; nothing happens without one.
  connect(BtWork, &QPushButton::clicked, this, [this] {
    const TripDirRow* t = current();
    if (!t) return;
    const int trip = t->key;
    guarded([this, trip] { workModel_->setRows(rules_.statements(trip)); });
  });
  connect(BtNoWork, &QPushButton::clicked, this, [this] { readUnscheduled(); });
  // The double click opens the current statement only when openStatement has been set.
  connect(DBGWork, &QTableView::doubleClicked, this, [this] {
    if (const StatementRow* s = workModel_->row(ui::currentRow(DBGWork)))
      if (openStatement) openStatement(s->key, this);
  });
  connect(BtNoWorkDelete, &QPushButton::clicked, this, [this] { deleteAllUnscheduled(); });
}

// Builds the right-click menus for the trip list, the rate grid and the stops grid. Most edits go
// through a shared helper that checks rights, runs the change under guarded and then reloads,
// keeping the current trip or stop.
void TFmCruise::buildMenus() {
  // fn is generic so each entry can take its own lambda. Using this as the context object
  // disconnects the action when the form is destroyed.
  auto addEntry = [this](QMenu* menu, const QString& text, const QString& name, auto fn) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, fn);
  };
  // For a table view, customContextMenuRequested gives the point in viewport coordinates, so it is
  // mapped from the viewport to place the menu under the cursor.
  auto popupOn = [this](QTableView* view, QMenu* menu) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [view, menu](const QPoint& p) { menu->popup(view->viewport()->mapToGlobal(p)); });
  };

  PmCruise = new QMenu(this);
  PmCruise->setObjectName(QStringLiteral("PmCruise"));
  // The trip key is copied before the bus dialog opens. A key of zero or below from ChooseBus
  // means no bus was chosen, and nothing is written. After the write, the list reloads and keeps
  // the same trip current.
  addEntry(PmCruise, QStringLiteral("Указать автобус"), QStringLiteral("AcSetBus"), [this] {
    const TripDirRow* t = current();
    if (!t || !mayEdit(QStringLiteral("автобус рейса"))) return;
    const int trip = t->key;
    const ChosenBus bus = ChooseBus(dm_, this);
    if (bus.key <= 0) return;
    guarded([this, trip, bus] { rules_.setBus(trip, bus.key); });
    reloadKeeping(trip);
  });
  // The entry applies only to a trip whose bus is above zero. The question defaults to No. Writing
  // 0 is what later makes this trip fail the bus > 0 test.
  addEntry(PmCruise, QStringLiteral("Удалить автобус"), QStringLiteral("AcClearBus"), [this] {
    const TripDirRow* t = current();
    if (!t || t->bus <= 0 || !mayEdit(QStringLiteral("автобус рейса"))) return;
    const int trip = t->key;
    if (!base::messages().askYesNo(QStringLiteral("Информация об автобусе будет удалена "), false))
      return;
    guarded([this, trip] { rules_.setBus(trip, 0); });
    reloadKeeping(trip);
  });
  addEntry(PmCruise, QStringLiteral("Маршрут"), QStringLiteral("AcRoute"), [this] {
    if (const TripDirRow* t = current()) ShowRoute(dm_, t->route, this);
  });
  addEntry(PmCruise, QStringLiteral("Багаж изм"), QStringLiteral("AcBaggage"), [this] {
    const TripDirRow* t = current();
    if (!t || !mayEdit(QStringLiteral("единица багажа рейса"))) return;
    const int trip = t->key;
    guarded([this, trip] { rules_.toggleBaggageFix(trip); });
    reloadKeeping(trip);
  });
  addEntry(PmCruise, QStringLiteral("Отчет для таможни"), QStringLiteral("AcCustoms"),
           [this] { print(true); });
  addEntry(PmCruise, QStringLiteral("В Excel"), QStringLiteral("AcExcel"), [this] {
    if (!trips().empty()) exporting::GridToExcel(DBGCruise);
  });
  popupOn(DBGCruise, PmCruise);

  PmProc = new QMenu(this);
  PmProc->setObjectName(QStringLiteral("PmProc"));
  // Shared by the rate entries. It needs a current rate row, a current trip and edit rights. The
  // change runs with the rate row's key, and any result other than Done is shown as a message. The
  // list then reloads keeping the trip, even when the change failed or was declined.
  auto rateChange = [this](const std::function<RowChange(int)>& change) {
    const RateRow* row = procModel_->row(ui::currentRow(DBGProc));
    const TripDirRow* t = current();
    if (!row || !t || !mayEdit(QStringLiteral("ставки рейса"))) return;
    const int trip = t->key, key = row->key;
    guarded([&] {
      const RowChange c = change(key);
      if (c != RowChange::Done) base::messages().showMessage(rowChangeMessage(c));
    });
    reloadKeeping(trip);
  };
  addEntry(PmProc, QStringLiteral("В Excel"), QStringLiteral("AcProcExcel"), [this] {
    if (!rateRows().empty()) exporting::GridToExcel(DBGProc);
  });
  // Declining the question returns Done, so no message is shown, although the list still reloads.
  addEntry(PmProc, QStringLiteral("Удалить"), QStringLiteral("AcProcDelete"), [this, rateChange] {
    if (!procModel_->row(ui::currentRow(DBGProc))) return;
    rateChange([this](int key) {
      if (!base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false))
        return RowChange::Done;
      deleteRateRow(dm_.DbStation, kTripRates, key);
      return RowChange::Done;
    });
  });
  // An already closed row gets the AlreadyClosed message without a reload. Cancelling the date
  // choice returns Done. Otherwise closeRate's result decides the message.
  addEntry(PmProc, QStringLiteral("Закрыть"), QStringLiteral("AcProcClose"), [this, rateChange] {
    const RateRow* row = procModel_->row(ui::currentRow(DBGProc));
    if (!row) return;
    if (row->closed()) {
      base::messages().showMessage(rowChangeMessage(RowChange::AlreadyClosed));
      return;
    }
    rateChange([this](int key) {
      QDate day;
      if (!base::messages().pickDate(day)) return RowChange::Done;
      return rules_.closeRate(key, day);
    });
  });
  addEntry(PmProc, QStringLiteral("Отменить закрытие"), QStringLiteral("AcProcReopen"),
           [this, rateChange] { rateChange([this](int key) { return rules_.reopenRate(key); }); });
  // Each of these three rates gets an entry that toggles its unit, and the entry name is built
  // from fixColumn for that rate.
  const std::pair<Rate, const char*> fixes[] = {{Rate::Baggage, "Багаж изм"},
                                                {Rate::Komission, "Комиссионные изм"},
                                                {Rate::StTake, "Станционный сбор изм"}};
  for (const auto& [rate, text] : fixes) {
    // Structured bindings cannot be captured by a lambda in C++17, so the rate is copied into r
    // before the entries capture it.
    const Rate r = rate;
    addEntry(PmProc, QString::fromUtf8(text), QStringLiteral("AcProcFix") + fixColumn(r),
             [this, rateChange, r] {
               rateChange([this, r](int key) {
                 toggleFix(dm_.DbStation, kTripRates, key, r);
                 return RowChange::Done;
               });
             });
  }
  PmProc->addSeparator();
  // These entries come from addRateEntries. The trip list reloads only when applyRateAction
  // reports true.
  addRateEntries(PmProc, [this](Rate rate, RateAction a) {
    const RateRow* row = procModel_->row(ui::currentRow(DBGProc));
    const TripDirRow* t = current();
    if (!row || !t) return;
    const int trip = t->key;
    if (applyRateAction(dm_, kTripRates, row->key, row->rates, rate, a)) reloadKeeping(trip);
  });
  popupOn(DBGProc, PmProc);

  PmTime = new QMenu(this);
  PmTime->setObjectName(QStringLiteral("PmTime"));
  // Shared by the stop entries. The stop is copied and its row index remembered before the change
  // runs. After readStops, the same index is selected again only if it still exists; if row 5 was
  // current and four stops remain, no row is selected.
  auto stopChange = [this](const std::function<void(const StopRow&)>& change) {
    const StopRow* s = stopsModel_->row(ui::currentRow(DBGTime));
    if (!s || !mayEdit(QStringLiteral("остановки рейса"))) return;
    const StopRow stop = *s;
    const int at = ui::currentRow(DBGTime);
    guarded([&] { change(stop); });
    readStops();
    if (at >= 0 && at < static_cast<int>(stops().size())) DBGTime->selectRow(at);
  };
  addEntry(PmTime, QStringLiteral("В Excel"), QStringLiteral("AcTimeExcel"), [this] {
    if (!stops().empty()) exporting::GridToExcel(DBGTime);
  });
  addEntry(
      PmTime, QStringLiteral("Переход на следующий день: Установить"),
      QStringLiteral("AcNextDaySet"), [this, stopChange] {
        const StopRow* s = stopsModel_->row(ui::currentRow(DBGTime));
        // The first stop, ord 1, cannot be moved to a next day, so the entry silently does nothing
        // there.
        if (!s || s->ord == 1) return;
        stopChange([this](const StopRow& stop) {
          // The prompt starts at the stop's current day count. Cancelling it or entering zero or
          // less leaves the stop unchanged, although the stops are still reread.
          int days = stop.nextDay;
          if (!base::messages().askInteger(days, QStringLiteral("Количество дней")) || days <= 0)
            return;
          rules_.setNextDay(stop.stayTime, days);
        });
      });
  addEntry(PmTime, QStringLiteral("Переход на следующий день: Снять"),
           QStringLiteral("AcNextDayClear"), [this, stopChange] {
             const StopRow* s = stopsModel_->row(ui::currentRow(DBGTime));
             if (!s || s->ord == 1) return;
             // The empty argument clears the next-day setting.
             stopChange([this](const StopRow& stop) { rules_.setNextDay(stop.stayTime, {}); });
           });
  // Only reads the day offset for the current trip and stop station and shows it; it needs no edit
  // rights and triggers no reload.
  addEntry(PmTime, QStringLiteral("Получить к-во дней"), QStringLiteral("AcDayCount"), [this] {
    const StopRow* s = stopsModel_->row(ui::currentRow(DBGTime));
    const TripDirRow* t = current();
    if (!s || !t) return;
    const int trip = t->key, station = s->station;
    guarded([this, trip, station] {
      base::messages().showMessage(QString::number(rules_.dayOffset(trip, station)));
    });
  });
  addEntry(
      PmTime, QStringLiteral("Удалить информацию о бронировании"),
      QStringLiteral("AcStopBronClear"), [this, stopChange] {
        const StopRow* s = stopsModel_->row(ui::currentRow(DBGTime));
        if (!s) return;
        // A stop with no reservation range gets a message and no reload.
        if (!s->inBron && !s->outBron) {
          base::messages().showMessage(QStringLiteral("Отсутствует информация о брони"));
          return;
        }
        // The confirmation is asked inside the change, so the stops are reread even when the user
        // declines.
        stopChange([this](const StopRow& stop) {
          if (base::messages().askYesNo(QStringLiteral("Информация о броне будет удалена"), false))
            rules_.clearStopReservation(stop.stayTime);
        });
      });
  addEntry(PmTime, QStringLiteral("Сделать последней"), QStringLiteral("AcMakeLast"),
           [this, stopChange] {
             const TripDirRow* t = current();
             if (!t) return;
             const int trip = t->key;
             stopChange([this, trip](const StopRow& stop) {
               // makeLast returning false shows the message that a last station is already
               // present; success shows the done message.
               if (!rules_.makeLast(trip, stop.stay)) {
                 base::messages().showMessage(QStringLiteral(" Последняя станция присутствует "));
                 return;
               }
               base::messages().showMessage(QStringLiteral(" Готово "));
             });
           });
  popupOn(DBGTime, PmTime);
}

}  // namespace reference
