#include "reference/ui/fm_cruise.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "base/messages.h"
#include "desk/rights.h"
#include "export/gridexport.h"
#include "export/report.h"
#include "reference/ui/fm_bus.h"
#include "reference/ui/fm_route.h"
#include "reference/ui/routes_rate_menu.h"
#include "trips/instances.h"
#include "trips/trip_info.h"

namespace reference {

namespace {

const QString kDateForm = QStringLiteral("dd.MM.yyyy");

// Midnight is shown as an empty cell.
QString timeCell(const QTime& t) {
  return t.isValid() && t != QTime(0, 0) ? t.toString(QStringLiteral("HH:mm")) : QString();
}
QString numberCell(int n) {
  return n ? QString::number(n) : QString();
}
QString dateCell(const QDate& d) {
  return d.isValid() ? d.toString(kDateForm) : QString();
}
QString optionalCell(const std::optional<int>& n) {
  return n ? QString::number(*n) : QString();
}

// The stop grid's columns that Enter edits.
constexpr int kColArrival = 0, kColParking = 1, kColDeparture = 2, kColDistance = 3;
constexpr int kTimePage = 1;

}  // namespace

TFmCruise::TFmCruise(desk::TDmSt& dm, int trip, QWidget* parent, const QDate& today)
    : ui::FormDialog(QStringLiteral("Список рейсов"), parent),
      dm_(dm),
      rules_(dm.DbStation, dm.QSetting.toInt(QStringLiteral("STATION"))),
      only_(trip),
      today_(today) {
  setObjectName(QStringLiteral("TFmCruise"));
  buildUi();
  // The second connection may still point at a station of an earlier exchange; while another
  // station is linked it holds the home database and stays.
  if (!dm_.LinkedToRemote()) dm_.DbCousin.close();
  // Marks are the administrator's working state; a desk's role may not write CRUISE, and an
  // opening that cannot clear them still lists the trips.
  try {
    if (desk::hasRight(dm_.DbStation, dm_.CurCashier, desk::Right::Adm)) rules_.clearMarks();
  } catch (const db::Error& e) {
    dm_.WriteLog(QStringLiteral("Список рейсов: отметки не сняты: ") + e.text(), dm_.CurCheckOut);
  }
  reload();
  setInitialField(only_ > 0 ? static_cast<QWidget*>(DBGCruise) : EdFind);
}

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
  ChInfo->setChecked(true);
  top->addWidget(new QLabel(QStringLiteral("Поиск"), this));
  top->addWidget(EdFind, 1);
  top->addWidget(ChActive);
  top->addWidget(ChGroup);
  top->addWidget(ChInfo);
  DtTariff = new QDateEdit(today_, this);
  DtTariff->setObjectName(QStringLiteral("DtTariff"));
  DtTariff->setDisplayFormat(kDateForm);
  top->addWidget(new QLabel(QStringLiteral("Тариф на"), this));
  top->addWidget(DtTariff);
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
  PgGroup->setVisible(false);

  tripsModel_ = new ui::RowsModelOf<TripDirRow>(
      {QStringLiteral("Прибытие"),        QStringLiteral("Отправление"),
       QStringLiteral("Приб к пункт"),    QStringLiteral("Номер"),
       QStringLiteral("Маршрут"),         QStringLiteral("Перевозчик"),
       QStringLiteral("Марка авто"),      QStringLiteral("Вместимость"),
       QStringLiteral("Тип рейса"),       QStringLiteral("Периодичность"),
       QStringLiteral("Продажа с места"), QStringLiteral("Продажа по место"),
       QStringLiteral("Бронь с"),         QStringLiteral("Бронь по"),
       QStringLiteral("Код брони"),       QStringLiteral("Платформа"),
       QStringLiteral("Перрон"),          QStringLiteral("Продажа на обратный рейс"),
       QStringLiteral("Период"),          QStringLiteral("Автобус"),
       QStringLiteral("Ст. сбор"),        QStringLiteral("Усл. п/п"),
       QStringLiteral("Багаж"),           QStringLiteral("изм"),
       QStringLiteral("Удерж с пер")},
      [](const TripDirRow& t) {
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
      },
      this);
  DBGCruise = ui::listView(tripsModel_, QStringLiteral("DBGCruise"), this);
  auto* lists = new QHBoxLayout;
  lists->addWidget(PgGroup, 1);
  lists->addWidget(DBGCruise, 4);
  body()->addLayout(lists, 3);

  buildPages();
  buildMenus();
  declareForm();

  connect(DBGCruise->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { currentChanged(); });
  connect(tripsModel_, &QAbstractItemModel::modelReset, this, [this] { currentChanged(); });
  connect(DBGCruise, &QTableView::doubleClicked, this, [this] { choose(); });
  connect(ChActive, &QCheckBox::toggled, this, [this] { reload(); });
  connect(ChInfo, &QCheckBox::toggled, this, [this](bool on) {
    if (on) readDetails();
  });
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
  connect(EdCarrier, &QLineEdit::textEdited, this, [this] {
    guarded([this] { carrierModel_->setRows(rules_.carriers(EdCarrier->text())); });
  });
  connect(ChCarrier, &QCheckBox::toggled, this, [this] { reload(); });
  connect(ChStation, &QCheckBox::toggled, this, [this] { reload(); });
  connect(DBGCarrier->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (ChCarrier->isChecked()) reload();
  });
  connect(DBGStation->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (ChStation->isChecked()) reload();
  });
}

void TFmCruise::buildPages() {
  PgCruise = new QTabWidget(this);
  PgCruise->setObjectName(QStringLiteral("PgCruise"));

  // "Рейс": dates, reservations, rates, seats.
  auto* tripPage = new QWidget(PgCruise);
  auto* grid = new QGridLayout(tripPage);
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
  procModel_ = new ui::RowsModelOf<RateRow>(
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
  seatModel_ = new ui::RowsModelOf<SeatRange>(
      {QStringLiteral("Продажа с"), QStringLiteral("Продажа по")},
      [](const SeatRange& s) {
        return QStringList{numberCell(s.from), numberCell(s.to)};
      },
      this);
  auto* gbSeat = new QGroupBox(QStringLiteral("Места для продажи"), tripPage);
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
  grid->addWidget(gbOff, 0, 0);
  grid->addWidget(gbAdd, 0, 1);
  grid->addWidget(gbListed, 0, 2);
  grid->addWidget(gbBron, 0, 3);
  grid->addWidget(gbProc, 1, 0, 1, 2);
  grid->addWidget(gbSeat, 1, 2, 1, 2);
  PgCruise->addTab(tripPage, QStringLiteral("Рейс"));

  // "Время": the stops.
  stopsModel_ = new ui::RowsModelOf<StopRow>(
      {QStringLiteral("Прибытие"), QStringLiteral("Стоянка"), QStringLiteral("Отправл"),
       QStringLiteral("Расстояние"), QStringLiteral("Станция"), QStringLiteral("Тариф"),
       QStringLiteral("Бронь с"), QStringLiteral("Бронь по"), QStringLiteral("Порядок"),
       QStringLiteral("След. день")},
      [](const StopRow& s) {
        return QStringList{
            s.parent == 0 ? QString() : s.in.toString(QStringLiteral("HH:mm")),
            s.parking.isValid() ? s.parking.toString(QStringLiteral("HH:mm")) : QString(),
            s.children == 0 ? QString() : s.out.toString(QStringLiteral("HH:mm")),
            QString(),
            s.name,
            QString::number(s.tarif, 'f', 2),
            optionalCell(s.inBron),
            optionalCell(s.outBron),
            QString::number(s.ord),
            numberCell(s.nextDay)};
      },
      this);
  auto* timePage = new QWidget(PgCruise);
  auto* tl = new QGridLayout(timePage);
  DBGTime = ui::listView(stopsModel_, QStringLiteral("DBGTime"), timePage);
  EdStation = new QLineEdit(timePage);
  EdStation->setObjectName(QStringLiteral("EdStation"));
  ChOnlyStations = new QCheckBox(QStringLiteral("Добавлять только станции"), timePage);
  ChOnlyStations->setObjectName(QStringLiteral("ChOnlyStations"));
  ChOnlyStations->setChecked(true);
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
  tarifLenModel_ = new ui::RowsModelOf<std::pair<QDate, double>>(
      {QStringLiteral("Дата"), QStringLiteral("Тариф")},
      [](const std::pair<QDate, double>& t) {
        return QStringList{dateCell(t.first), QString::number(t.second, 'f', 2)};
      },
      this);
  DBGTarifLen = ui::listView(tarifLenModel_, QStringLiteral("DBGTarifLen"), timePage);
  tl->addWidget(DBGTime, 0, 0, 4, 1);
  tl->addWidget(EdStation, 0, 1);
  tl->addWidget(ChOnlyStations, 1, 1);
  tl->addWidget(DBGStationList, 2, 1);
  tl->addWidget(DBGTarifLen, 3, 1);
  tl->addWidget(gbReserves, 0, 2, 4, 1);
  connect(btReservesClear, &QPushButton::clicked, LbReserves, &QListWidget::clear);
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
  tl->setColumnStretch(0, 3);
  tl->setColumnStretch(1, 1);
  PgCruise->addTab(timePage, QStringLiteral("Время"));
  connect(EdStation, &QLineEdit::textEdited, this, [this] {
    if (dm_.QSetting.isNull(QStringLiteral("FFIRST")) ||
        dm_.QSetting.flag(QStringLiteral("FFIRST")))
      readStationList(true);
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
  wl->addWidget(BtWork, 0, 0);
  wl->addWidget(DBGWork, 1, 0, 3, 1);
  wl->addWidget(ChBefore, 0, 1);
  wl->addWidget(DtBefore, 0, 2);
  wl->addWidget(BtNoWork, 0, 3);
  wl->addWidget(BtNoWorkDelete, 0, 4);
  wl->addWidget(gbNoWork, 1, 1, 3, 4);
  PgCruise->addTab(workPage, QStringLiteral("Список ведомостей"));
  body()->addWidget(PgCruise, 3);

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
  connect(btClear, &QPushButton::clicked, this, [this] {
    LbSeats->clear();
    LbSeatCount->clear();
  });
  connect(BtWork, &QPushButton::clicked, this, [this] {
    const TripDirRow* t = current();
    if (!t) return;
    const int trip = t->key;
    guarded([this, trip] { workModel_->setRows(rules_.statements(trip)); });
  });
  connect(BtNoWork, &QPushButton::clicked, this, [this] { readUnscheduled(); });
  connect(DBGWork, &QTableView::doubleClicked, this, [this] {
    if (const StatementRow* s = workModel_->row(ui::currentRow(DBGWork)))
      if (openStatement) openStatement(s->key, this);
  });
  connect(BtNoWorkDelete, &QPushButton::clicked, this, [this] { deleteAllUnscheduled(); });
}

void TFmCruise::buildMenus() {
  auto addEntry = [this](QMenu* menu, const QString& text, const QString& name, auto fn) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, fn);
  };
  auto popupOn = [this](QTableView* view, QMenu* menu) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [view, menu](const QPoint& p) { menu->popup(view->viewport()->mapToGlobal(p)); });
  };

  PmCruise = new QMenu(this);
  PmCruise->setObjectName(QStringLiteral("PmCruise"));
  addEntry(PmCruise, QStringLiteral("Указать автобус"), QStringLiteral("AcSetBus"), [this] {
    const TripDirRow* t = current();
    if (!t || !mayEdit(QStringLiteral("автобус рейса"))) return;
    const int trip = t->key;
    const ChosenBus bus = ChooseBus(dm_, this);
    if (bus.key <= 0) return;
    guarded([this, trip, bus] { rules_.setBus(trip, bus.key); });
    reloadKeeping(trip);
  });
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
  addEntry(PmProc, QStringLiteral("Удалить"), QStringLiteral("AcProcDelete"), [this, rateChange] {
    if (!procModel_->row(ui::currentRow(DBGProc))) return;
    rateChange([this](int key) {
      if (!base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false))
        return RowChange::Done;
      deleteRateRow(dm_.DbStation, kTripRates, key);
      return RowChange::Done;
    });
  });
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
  const std::pair<Rate, const char*> fixes[] = {{Rate::Baggage, "Багаж изм"},
                                                {Rate::Komission, "Комиссионные изм"},
                                                {Rate::StTake, "Станционный сбор изм"}};
  for (const auto& [rate, text] : fixes) {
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
        if (!s || s->ord == 1) return;
        stopChange([this](const StopRow& stop) {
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
             stopChange([this](const StopRow& stop) { rules_.setNextDay(stop.stayTime, {}); });
           });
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
        if (!s->inBron && !s->outBron) {
          base::messages().showMessage(QStringLiteral("Отсутствует информация о брони"));
          return;
        }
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
               if (!rules_.makeLast(trip, stop.stay)) {
                 base::messages().showMessage(QStringLiteral(" Последняя станция присутствует "));
                 return;
               }
               base::messages().showMessage(QStringLiteral(" Готово "));
             });
           });
  popupOn(DBGTime, PmTime);
}

void TFmCruise::declareForm() {
  form()
      .field(EdFind, QStringLiteral("Укажите информацию и нажмите Enter"),
             [this] {
               reload();
               if (trips().empty()) return false;
               form().focus(DBGCruise);
               return true;
             })
      .field(DtTariff, QStringLiteral("Укажите дату и нажмите Enter F1-Сезон"),
             [this] {
               reload();
               form().focus(DBGCruise);
               return true;
             })
      .field(DBGCruise,
             QStringLiteral("F1-Информация F2-Марка автомобиля  F3-Перевозчика  F4-Удалить рейс "
                            "F5-Ведомости  F7-Время  F9-Номер F11-Отметка F12-Снять все отметки"),
             [] { return false; })
      .field(DBGDateOff,
             QStringLiteral("Информация о датах , по которым отменен рейс. F7-Добавить "
                            "F8-Удалить текущую F9-Удалить все"),
             [] { return false; })
      .field(DBGDateAdd,
             QStringLiteral("Информация о дополнительных датах рейса. F7-Добавить "
                            "F8-Удалить текущую F9-Удалить все"),
             [] { return false; })
      .field(DtListed, QStringLiteral("F5-Добавить дату F6-Получить информацию"))
      .field(LbDates,
             QStringLiteral("Пробел-Отметить F2-Очистить F3-Удалить текущую F4-Записать "
                            "F6-Получить информацию"),
             [] { return false; })
      .field(DBGTime, QStringLiteral("Enter-Изменить время или расстояние  Правая кнопка-Действия"),
             [this] {
               editStopCell();
               return false;
             })
      .field(EdStation,
             QStringLiteral("Укажите наименование и нажмите Enter F2-Добавить F5-Поиск по "
                            "фрагменту F9-Номер F10-ВЫХОД"),
             [this] {
               if (stationListModel_->rows().empty()) readStationList(false);
               if (stationListModel_->rows().empty()) return false;
               form().focus(DBGStationList);
               return true;
             })
      .field(DBGStationList, QStringLiteral("Enter-Добавить после текущей F1-Первая остановка"),
             [this] {
               addStop(false);
               return false;
             })
      .field(DBGNoWork, QStringLiteral("F2-Удалить рейс"), [] { return false; })
      .key(
          Qt::Key_F1,
          [this] {
            const TripDirRow* t = current();
            if (!t) return;
            const int trip = t->key;
            guarded([this, trip] {
              const int in = trips::DateInSeason(dm_.DbStation, trip, DtTariff->date());
              base::messages().showMessage(in < 0 ? QStringLiteral("Не является сезонным ")
                                           : in == 0 ? QStringLiteral("Да не в интервале ")
                                                     : QStringLiteral("Дата в интервале "));
            });
          },
          DtTariff)
      .key(
          Qt::Key_F5,
          [this] {
            readStationList(false);
            form().focus(DBGStationList);
          },
          EdStation)
      .key(
          Qt::Key_F1,
          [this] {
            if (!trips().empty()) addStop(true);
          },
          DBGStationList)
      .key(
          Qt::Key_F1,
          [this] {
            PgCruise->setCurrentIndex(kTimePage);
            form().focus(DBGTime);
          },
          DBGCruise)
      .key(
          Qt::Key_F7,
          [this] {
            QTime t(0, 0);
            if (base::messages().askTime(t)) findByTime(t);
          },
          DBGCruise)
      .key(
          Qt::CTRL | Qt::Key_E,
          [this] {
            if (!trips().empty()) exporting::GridToExcel(DBGCruise);
          },
          DBGCruise)
      .key(
          Qt::Key_F7, [this] { addDate(DopKind::Cancelled); }, DBGDateOff)
      .key(
          Qt::Key_F8, [this] { dateAction(DopKind::Cancelled, false); }, DBGDateOff)
      .key(
          Qt::Key_F9, [this] { dateAction(DopKind::Cancelled, true); }, DBGDateOff)
      .key(
          Qt::Key_F7, [this] { addDate(DopKind::Additional); }, DBGDateAdd)
      .key(
          Qt::Key_F8, [this] { dateAction(DopKind::Additional, false); }, DBGDateAdd)
      .key(
          Qt::Key_F9, [this] { dateAction(DopKind::Additional, true); }, DBGDateAdd)
      .key(
          Qt::Key_F5,
          [this] {
            const QString d = DtListed->date().toString(kDateForm);
            for (int i = 0; i < LbDates->count(); ++i)
              if (LbDates->item(i)->text().left(10) == d) {
                base::messages().showMessage(QStringLiteral(" Дата присутствует "));
                return;
              }
            LbDates->addItem(d);
          },
          DtListed)
      .key(
          Qt::Key_F6, [this] { readListedDates(); }, DtListed)
      .key(
          Qt::Key_F6, [this] { readListedDates(); }, LbDates)
      .key(
          Qt::Key_Space,
          [this] {
            QListWidgetItem* it = LbDates->currentItem();
            if (!it) return;
            const QString t = it->text();
            it->setText(t.endsWith(QStringLiteral(" *")) ? t.left(t.size() - 2)
                                                         : t + QStringLiteral(" *"));
            if (LbDates->currentRow() + 1 < LbDates->count())
              LbDates->setCurrentRow(LbDates->currentRow() + 1);
          },
          LbDates)
      .key(
          Qt::Key_F2,
          [this] {
            if (base::messages().askYesNo(QStringLiteral(" Информация будет удалена "), false))
              LbDates->clear();
          },
          LbDates)
      .key(
          Qt::Key_F3,
          [this] {
            if (LbDates->currentItem() &&
                base::messages().askYesNo(QStringLiteral(" Текущая дата будет удалена "), false))
              delete LbDates->takeItem(LbDates->currentRow());
          },
          LbDates)
      .key(
          Qt::Key_F4, [this] { saveListedDates(); }, LbDates)
      .key(
          Qt::Key_F2, [this] { deleteUnscheduled(); }, DBGNoWork)
      .key(
          Qt::Key_F8, [this] { print(); }, DBGCruise)
      .key(Qt::Key_F10, [this] { reject(); });
}

template <class F>
void TFmCruise::guarded(F&& f) {
  try {
    f();
  } catch (const db::Error& e) {
    showEditError(e.text());
  }
}

bool TFmCruise::mayEdit(const QString& what) {
  return mayEditDirectory(dm_, what);
}

const TripDirRow* TFmCruise::current() const {
  return tripsModel_->row(ui::currentRow(DBGCruise));
}

void TFmCruise::reload() {
  TripDirSearch s;
  s.text = EdFind->text();
  s.only = only_;
  s.active = ChActive->isChecked();
  if (ChCarrier->isChecked())
    if (const CarrierGroup* c = carrierModel_->row(ui::currentRow(DBGCarrier)))
      s.carrier = c->carrier;
  if (ChStation->isChecked())
    if (const StationGroup* g = stationModel_->row(ui::currentRow(DBGStation)))
      s.lastStop = g->station;
  try {
    tripsModel_->setRows(rules_.list(s, today_));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    tripsModel_->clear();
  }
  ui::selectFirstRow(DBGCruise);
}

void TFmCruise::reloadKeeping(int trip) {
  const int at = ui::currentRow(DBGCruise);
  try {
    TripDirSearch one;
    one.only = trip;
    const auto fresh = rules_.list(one, today_);
    std::vector<TripDirRow> rows = trips();
    for (TripDirRow& r : rows)
      if (r.key == trip && !fresh.empty()) r = fresh.front();
    tripsModel_->setRows(std::move(rows));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  if (at >= 0 && at < static_cast<int>(trips().size())) DBGCruise->selectRow(at);
  currentChanged();
}

void TFmCruise::findByTime(const QTime& t) {
  for (size_t i = 0; i < trips().size(); ++i)
    if (trips()[i].timeDep >= t) {
      DBGCruise->selectRow(static_cast<int>(i));
      return;
    }
}

void TFmCruise::currentChanged() {
  const TripDirRow* t = current();
  LbRoute->setText(t ? t->routeName + QStringLiteral("  ") + QString::number(t->key) +
                           QStringLiteral("  ") + t->periodText
                     : QString());
  if (ChInfo->isChecked()) readDetails();
}

void TFmCruise::readDetails() {
  const TripDirRow* t = current();
  workModel_->clear();
  LbSeats->clear();
  LbSeatCount->clear();
  if (!t) {
    offModel_->clear();
    addModel_->clear();
    bronModel_->clear();
    procModel_->clear();
    seatModel_->clear();
    tarifLenModel_->clear();
    stopsModel_->clear();
    LbDates->clear();
    return;
  }
  const int trip = t->key;
  guarded([this, trip] {
    offModel_->setRows(rules_.dop(trip, DopKind::Cancelled));
    addModel_->setRows(rules_.dop(trip, DopKind::Additional));
    bronModel_->setRows(rules_.dop(trip, DopKind::Reservation));
    procModel_->setRows(rules_.rateRows(trip));
    seatModel_->setRows(rules_.seatRanges(trip));
    tarifLenModel_->setRows(rules_.tariffPerLength(trip));
  });
  for (QTableView* v : {DBGDateOff, DBGDateAdd, DBGBron, DBGProc, DBGSeat}) ui::selectFirstRow(v);
  readStops();
  readListedDates();
}

void TFmCruise::readStops() {
  const TripDirRow* t = current();
  if (!t) return;
  const int trip = t->key;
  guarded([this, trip] {
    stopsModel_->setRows(rules_.stops(trip, DtTariff->date()));
    const StopCheck c = checkStops(stops());
    if (!stops().empty() && !c.ok()) base::messages().showMessage(c.message());
  });
}

void TFmCruise::readListedDates() {
  LbDates->clear();
  const TripDirRow* t = current();
  const bool listed = t && t->vidPeriod && *t->vidPeriod == 10;
  LbDates->setEnabled(listed);
  DtListed->setEnabled(listed);
  if (!listed) return;
  for (const QString& d : trips::PeriodDates(t->period)) LbDates->addItem(d);
}

void TFmCruise::saveListedDates() {
  const TripDirRow* t = current();
  if (!t || !mayEdit(QStringLiteral("даты рейса"))) return;
  if (!base::messages().askYesNo(QStringLiteral(" Записать информацию в базу "), false)) return;
  QStringList dates;
  for (int i = 0; i < LbDates->count(); ++i) {
    const QString d = LbDates->item(i)->text();
    if (d.size() == 10) dates << d;
  }
  const int trip = t->key;
  guarded([&] {
    const DateChange c = rules_.setListedDates(trip, dates);
    if (c.kind != DateChange::Done) base::messages().showMessage(c.message());
  });
  reloadKeeping(trip);
}

void TFmCruise::addDate(DopKind kind) {
  const TripDirRow* t = current();
  if (!t || !mayEdit(QStringLiteral("даты рейса"))) return;
  const int trip = t->key;
  QDate day = today_;
  if (!base::messages().askDate(day)) return;
  guarded([&] {
    const DateChange c = rules_.addDate(trip, kind, day);
    if (c.kind != DateChange::Done) base::messages().showMessage(c.message());
  });
  readDetails();
}

void TFmCruise::dateAction(DopKind kind, bool all) {
  const TripDirRow* t = current();
  QTableView* view = kind == DopKind::Cancelled ? DBGDateOff : DBGDateAdd;
  const auto* model = kind == DopKind::Cancelled ? offModel_ : addModel_;
  const DopRow* row = model->row(ui::currentRow(view));
  if (!t || (!all && !row) || model->rows().empty()) return;
  if (!mayEdit(QStringLiteral("даты рейса"))) return;
  if (!base::messages().askYesNo(all ? QStringLiteral(" Информация о всех датах будет удалена ")
                                     : QStringLiteral(" Информация о дате будет удалена "),
                                 false))
    return;
  const int trip = t->key, key = all ? 0 : row->key;
  guarded([&] {
    const DateChange c = rules_.deleteDate(trip, kind, key);
    if (c.kind != DateChange::Done) base::messages().showMessage(c.message());
  });
  readDetails();
}

void TFmCruise::editStopCell() {
  const QModelIndex at = DBGTime->currentIndex();
  const StopRow* s = stopsModel_->row(at.row());
  const TripDirRow* t = current();
  if (!s || !t) return;
  const StopRow stop = *s;
  const int trip = t->key;
  const int column = at.column();
  if (column == kColDistance) {
    // The distance from the first station to this stop; what it adds to the previous stop's
    // is the distance between the two.
    if (stop.parent == 0 || !mayEdit(QStringLiteral("расстояние"))) return;
    double before = 0;
    guarded([&] { before = rules_.distanceTo(trip, stop.ord - 1); });
    double v = 0;
    if (!base::messages().askNumber(
            v, QStringLiteral("Укажите расстояние и нажмите Enter Esc - отказаться")))
      return;
    if (v <= before) {
      base::messages().showMessage(QStringLiteral("Не верно указано расстояние "));
      return;
    }
    guarded([&] { rules_.setDistance(stop.parent, stop.station, v - before); });
  } else if (column == kColArrival || column == kColParking || column == kColDeparture) {
    if (!mayEdit(QStringLiteral("время остановки"))) return;
    QTime time = column == kColArrival ? stop.in : column == kColParking ? stop.parking : stop.out;
    if (!time.isValid()) time = QTime(0, 0);
    if (!base::messages().askTime(time)) return;
    const StopTime which = column == kColArrival   ? StopTime::Arrival
                           : column == kColParking ? StopTime::Parking
                                                   : StopTime::Departure;
    guarded([&] { rules_.setStopTime(stop.stayTime, which, time); });
  } else {
    return;
  }
  const int row = at.row();
  readStops();
  reloadKeeping(trip);
  PgCruise->setCurrentIndex(kTimePage);
  if (row >= 0 && row < static_cast<int>(stops().size()))
    DBGTime->setCurrentIndex(stopsModel_->index(row, column));
  form().focus(DBGTime);
}

void TFmCruise::readStationList(bool prefix) {
  guarded(
      [this, prefix] { stationListModel_->setRows(rules_.stations(EdStation->text(), prefix)); });
  ui::selectFirstRow(DBGStationList);
}

void TFmCruise::addStop(bool first) {
  const StationGroup* s = stationListModel_->row(ui::currentRow(DBGStationList));
  const TripDirRow* t = current();
  if (!s || !t) return;
  if (!first && !ChOnlyStations->isChecked()) return;
  for (const StopRow& stop : stops())
    if (stop.station == s->station) {
      base::messages().showMessage(QStringLiteral("Данная станция присутствует в рейсе "));
      return;
    }
  if (!mayEdit(QStringLiteral("остановки рейса"))) return;
  const int trip = t->key, route = t->route, station = s->station;
  const StopRow* after = stopsModel_->row(ui::currentRow(DBGTime));
  const int afterStay = after ? after->stay : 0;
  try {
    int existing = 0;
    const int stay = first ? rules_.addFirstStop(trip, route, station, &existing)
                           : rules_.addStopAfter(trip, route, afterStay, station, &existing);
    if (!stay)
      base::messages().showMessage(QStringLiteral(" Информация присутствует № в базе ") +
                                   QString::number(existing));
  } catch (const db::Error& e) {
    dm_.WriteLog(QStringLiteral("Остановка рейса: ") + e.text(), dm_.CurCheckOut);
    base::messages().showMessage(first ? QStringLiteral(" Ошибка при добавлении остановки ")
                                       : QStringLiteral("Ошибка при добавлении рассписания "));
  }
  reloadKeeping(trip);
  if (!stops().empty()) DBGTime->selectRow(static_cast<int>(stops().size()) - 1);
  EdStation->clear();
  form().focus(EdStation);
}

void TFmCruise::readUnscheduled() {
  std::optional<QDate> before;
  if (ChBefore->isChecked()) before = DtBefore->date();
  guarded([this, before] { noWorkModel_->setRows(rules_.withoutStatements(before)); });
  if (auto* gb = findChild<QGroupBox*>(QStringLiteral("GbNoWork")))
    gb->setTitle(QStringLiteral("Список рейсов без ведомостей ") +
                 QString::number(unscheduled().size()));
  ui::selectFirstRow(DBGNoWork);
}

void TFmCruise::deleteUnscheduled() {
  const UnscheduledTrip* t = noWorkModel_->row(ui::currentRow(DBGNoWork));
  if (!t) return;
  const int trip = t->key;
  if (!desk::requireRight(dm_, desk::Right::Adm, QStringLiteral("удаление рейса"))) return;
  if (!base::messages().askYesNo(QStringLiteral("Рейс будет удален "), false)) return;
  try {
    rules_.deleteTrip(trip);
    base::messages().showMessage(QStringLiteral(" Готово "));
  } catch (const db::Error& e) {
    dm_.WriteLog(QStringLiteral("Удаление рейса: ") + e.text(), dm_.CurCheckOut);
    base::messages().showMessage(QStringLiteral("Ошибка при удалении рейса "));
  }
  readUnscheduled();
  reload();
}

void TFmCruise::deleteAllUnscheduled() {
  if (unscheduled().empty()) return;
  if (!desk::requireRight(dm_, desk::Right::Adm, QStringLiteral("удаление рейсов"))) return;
  if (!base::messages().askYesNo(QStringLiteral("Информация о рейсах будет удалена "), false))
    return;
  std::vector<int> keys;
  for (const UnscheduledTrip& t : unscheduled()) keys.push_back(t.key);
  const QString caption = windowTitle();
  // DelCruises shows its own outcome and rolls everything back on a failure.
  trips::DelCruises(dm_.DbStation, keys, [this, caption](const QString& step) {
    setWindowTitle(step.isEmpty() ? caption : step);
  });
  readUnscheduled();
  reload();
}

void TFmCruise::print(bool customs) {
  exporting::Report r(customs ? QStringLiteral("Отчет для таможни")
                              : QStringLiteral("Список рейсов"));
  r.declareField(QStringLiteral("MDat"));
  r.declareField(QStringLiteral("MSt"));
  r.setField(QStringLiteral("MDat"), DtTariff->date().toString(kDateForm));
  r.setField(QStringLiteral("MSt"),
             dm_.GetStationName(dm_.QSetting.toInt(QStringLiteral("STATION"))).trimmed());
  r.setColumns({QStringLiteral("Отправление"), QStringLiteral("Номер"), QStringLiteral("Маршрут"),
                QStringLiteral("Перевозчик"), QStringLiteral("Периодичность"),
                QStringLiteral("Ст. сбор"), QStringLiteral("Багаж")});
  try {
    std::vector<TripDirRow> rows;
    if (customs) {
      TripDirSearch s;
      s.customs = true;
      rows = rules_.list(s, today_);
    } else {
      rows = trips();
    }
    for (const TripDirRow& x : rows) {
      const auto [koef, koefBg] = rules_.stationRates(x.vid);
      r.addRow({timeCell(x.timeDep), x.nomer, x.routeName, x.carrierName, x.periodText,
                QString::number(koef, 'f', 2), QString::number(koefBg, 'f', 2)});
    }
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  exporting::showReport(r, this);
}

void TFmCruise::choose() {
  const TripDirRow* t = current();
  if (!t) return;
  chosen = *t;
  accept();
}

ChosenCruise ChooseCruise(desk::TDmSt& dm, QWidget* parent) {
  TFmCruise w(dm, 0, parent ? parent : ui::dialogParent());
  w.exec();
  if (!w.chosen) return {};
  return {w.chosen->key, w.chosen->nomer};
}

void ShowCruiseDirectory(desk::TDmSt& dm, int trip, QWidget* parent) {
  TFmCruise w(dm, trip > 0 ? trip : 0, parent ? parent : ui::dialogParent());
  w.exec();
}

}  // namespace reference
