/*
 * Runs the cashier's read-only trip information window: one dialog holding three panels whose rows
 * come from TripList, DestinationList and TripTimetable. The constructor reads the home station
 * and fills the trip list. Enter on a trip opens its timetable, and Enter on the date or F2 fills
 * the destination list, which replaces the trip list on screen. The timetable panel is shown
 * beneath whichever list opened it. The panels share the chosen destination, the movable "from"
 * station and the tt* fields that describe the open timetable, so each F8 or reopen rebuilds the
 * timetable from those. Every database call goes through guarded, which turns a db::Error into a
 * message and leaves the window open.
 */
#include "trips/ui/fm_cruise_cashier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/messages.h"
#include "export/gridexport.h"
#include "export/report.h"
#include "trips/instances.h"
#include "trips/ui/fm_cruise_day_cashier.h"
#include "trips/ui/fm_inf_cruise_work.h"
#include "ui/name_chooser.h"

namespace trips {

namespace {

// One time format for every grid cell and report, so the screen and the printout show times alike.
const QString kTimeFormat = QStringLiteral("hh:mm");

// A departure of 00:00 is a trip without a time here: an empty cell.
QString departureCell(const QTime& t) {
  return !t.isValid() || t == QTime(0, 0) ? QString() : t.toString(kTimeFormat);
}
// Unlike departureCell, an arrival or stop time of 00:00 is printed as "00:00"; only an invalid
// time gives an empty cell.
QString timeCell(const QTime& t) {
  return t.isValid() ? t.toString(kTimeFormat) : QString();
}
QString money(base::Kopecks k) {
  return base::kopecksText(k);
}
// Distances are rounded to whole units, e.g. 12.6 shows as "13".
QString km(double v) {
  return QString::number(v, 'f', 0);
}

// Each panel is a captioned group box with an object name, parented to the dialog so it is deleted
// with it.
QGroupBox* group(const QString& caption, const QString& name, QWidget* parent) {
  auto* g = new QGroupBox(caption, parent);
  g->setObjectName(name);
  return g;
}

}  // namespace

// The order matters. The default chooser is set before buildUi, and declareFields runs after
// buildUi because it refers to the widgets. The home station is read inside guarded: on a
// db::Error a message is shown, home_ stays 0 and homeName_ stays empty.
TFmCruise_Cashier::TFmCruise_Cashier(db::Database& db, const QDate& today, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Список рейсов"), parent), db_(db), today_(today) {
  setObjectName(QStringLiteral("TFmCruise_Cashier"));
  // The default picker lists STATION rows whose lowered NAME starts with the text typed so far,
  // ordered by name. It returns dlg.chosen, which is empty when the cashier cancels.
  chooseStation = [this](const QString& seed) -> std::optional<std::pair<int, QString>> {
    // The inner lambda captures this reference, so its queries run on the dialog's database rather
    // than on a copy.
    db::Database& db = db_;
    ui::NameChooser dlg(
        {QStringLiteral("Станции"), QStringLiteral("DBGStation"),
         QStringLiteral("Начало названия станции Enter-Список"),
         QStringLiteral("Enter-Выбор Esc-Отказ"), false},
        [&db](const QString& text, bool) {
          std::vector<ui::NameChooser::Row> rows;
          for (const db::Row& r :
               db.query("SELECT STATION, NAME FROM STATION WHERE LOWER(NAME) LIKE ? "
                        "ORDER BY NAME",
                        {text + QLatin1Char('%')}))
            rows.emplace_back(r.toInt("STATION"), r.toString("NAME").trimmed());
          return rows;
        },
        seed, this);
    // exec blocks until the cashier picks a station or cancels.
    dlg.exec();
    return dlg.chosen;
  };
  buildUi();
  declareFields();
  guarded([this] {
    home_ = TripSettings::read(db_).station;
    homeName_ = StationName(db_, home_);
  });
  // The "from" station starts as the home station. F8 in the timetable moves it later, and the
  // move persists for later timetables.
  from_ = home_;
  fromName_ = homeName_;
  LSt_Tarif->setText(fromName_);
  // The list and the period field are filled before the window opens, with the first trip
  // selected.
  selectTrips();
  setInitialField(CbFind);
}

void TFmCruise_Cashier::buildUi() {
  auto* top = new QHBoxLayout;
  CbFind = new QComboBox(this);
  CbFind->setObjectName(QStringLiteral("CbFind"));
  // The item order is relied on: selectTrips casts the index to TripSearch (0 Route, 1 Carrier, 2
  // Number).
  CbFind->addItems(
      {QStringLiteral("МАРШРУТ"), QStringLiteral("ПЕРЕВОЗЧИК"), QStringLiteral("НОМЕР")});
  EdFName = new QLineEdit(this);
  EdFName->setObjectName(QStringLiteral("EdFName"));
  ChOtm = new QCheckBox(QStringLiteral("Отмененные рейсы"), this);
  ChOtm->setObjectName(QStringLiteral("ChOtm"));
  EdPeriod = new QLineEdit(this);
  EdPeriod->setObjectName(QStringLiteral("EdPeriod"));
  // EdPeriod only mirrors the current trip's period text, so it is read-only and skipped by focus.
  EdPeriod->setReadOnly(true);
  EdPeriod->setFocusPolicy(Qt::NoFocus);
  top->addWidget(CbFind);
  top->addWidget(EdFName, 1);
  top->addWidget(ChOtm);
  top->addWidget(EdPeriod, 1);
  body()->addLayout(top);

  auto* dest = new QHBoxLayout;
  cbStation = new QComboBox(this);
  cbStation->setObjectName(QStringLiteral("cbStation"));
  // Index 1, "Группа", is what groupMode tests.
  cbStation->addItems({QStringLiteral("Станция"), QStringLiteral("Группа")});
  cbStation->setFocusPolicy(Qt::NoFocus);
  EdStation = new QLineEdit(this);
  EdStation->setObjectName(QStringLiteral("EdStation"));
  EdStation->setReadOnly(true);
  DtCruise = new QDateEdit(today_, this);
  DtCruise->setObjectName(QStringLiteral("DtCruise"));
  DtCruise->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  ChTime = new QCheckBox(QStringLiteral("Время"), this);
  ChTime->setObjectName(QStringLiteral("ChTime"));
  // These defaults equal TimeWindow's defaults of 05:00 and 23:00.
  DtF = new QTimeEdit(QTime(5, 0), this);
  DtF->setObjectName(QStringLiteral("DtF"));
  DtF1 = new QTimeEdit(QTime(23, 0), this);
  DtF1->setObjectName(QStringLiteral("DtF1"));
  // Both time edits stay disabled until ChTime is ticked; the two connections below keep them in
  // step with the box.
  DtF->setEnabled(false);
  DtF1->setEnabled(false);
  connect(ChTime, &QCheckBox::toggled, DtF, &QWidget::setEnabled);
  connect(ChTime, &QCheckBox::toggled, DtF1, &QWidget::setEnabled);
  setTabOrder(DtCruise, ChTime);
  setTabOrder(ChTime, DtF);
  setTabOrder(DtF, DtF1);
  // LSt_Tarif shows the name of the station that fares are counted from.
  LSt_Tarif = new QLabel(this);
  LSt_Tarif->setObjectName(QStringLiteral("LSt_Tarif"));
  BtAll = new QPushButton(QStringLiteral("F2-Все рейсы"), this);
  BtAll->setObjectName(QStringLiteral("BtAll"));
  BtAll->setFocusPolicy(Qt::NoFocus);
  BtPrint = new QPushButton(QStringLiteral("Печать"), this);
  BtPrint->setObjectName(QStringLiteral("BtPrint"));
  BtPrint->setFocusPolicy(Qt::NoFocus);
  dest->addWidget(cbStation);
  dest->addWidget(EdStation, 1);
  dest->addWidget(DtCruise);
  dest->addWidget(ChTime);
  dest->addWidget(DtF);
  dest->addWidget(DtF1);
  dest->addWidget(LSt_Tarif, 1);
  dest->addWidget(BtAll);
  dest->addWidget(BtPrint);
  body()->addLayout(dest);

  // The trip panel and the destination panel replace each other; the timetable panel is shown in
  // addition to whichever of them is visible.
  GbMain = group(QStringLiteral("Рейсы"), QStringLiteral("GbMain"), this);
  tripsModel_ = new ui::RowsModelOf<TripInfo>(
      {QStringLiteral("Отправление"), QStringLiteral("Прибытие"), QStringLiteral("Рейс"),
       QStringLiteral("Маршрут"), QStringLiteral("Перевозчик"), QStringLiteral("Марка автомобиля"),
       QStringLiteral("Вместимость"), QStringLiteral("Тип рейса"), QStringLiteral("Периодичность")},
      [](const TripInfo& t) {
        // The cells follow the header order above one for one.
        return QStringList{departureCell(t.departure),
                           timeCell(t.arrival),
                           t.nomer,
                           t.route,
                           t.carrier,
                           t.model,
                           QString::number(t.seats),
                           t.vid,
                           t.periodText};
      },
      this);
  DBGCruise = ui::listView(tripsModel_, QStringLiteral("DBGCruise"), this);
  LbDates = new QListWidget(this);
  LbDates->setObjectName(QStringLiteral("LbDates"));
  LbDates->setFocusPolicy(Qt::NoFocus);
  LbDates->setMaximumWidth(120);
  // The date list appears only for a dates-kind trip that has dates; see showCurrentTrip.
  LbDates->hide();
  auto* mainBox = new QHBoxLayout(GbMain);
  mainBox->addWidget(DBGCruise, 1);
  mainBox->addWidget(LbDates);
  body()->addWidget(GbMain, 1);

  GbCruise_St = group(QStringLiteral("Рейсы до станции"), QStringLiteral("GbCruise_St"), this);
  destModel_ = new ui::RowsModelOf<DestinationTrip>(
      {QStringLiteral("Отправление"), QStringLiteral("Прибытие"), QStringLiteral("Рейс"),
       QStringLiteral("Маршрут"), QStringLiteral("Перевозчик"), QStringLiteral("Марка автомобиля"),
       QStringLiteral("Вместимость"), QStringLiteral("Свободно"), QStringLiteral("Тип рейса"),
       QStringLiteral("Период"), QStringLiteral("К Оплате"), QStringLiteral("Ст билета"),
       QStringLiteral("Усл. п/п"), QStringLiteral("Предварительно")},
      [](const DestinationTrip& d) {
        const TripInfo& t = d.info;
        return QStringList{departureCell(t.departure),
                           timeCell(t.arrival),
                           t.nomer,
                           t.route,
                           t.carrier,
                           t.model,
                           QString::number(t.seats),
                           QString::number(d.freeSeats),
                           t.vid,
                           t.periodText,
                           money(d.toPay),
                           money(d.price),
                           money(d.komis),
                           money(d.advance)};
      },
      this);
  DBGCruise_St = ui::listView(destModel_, QStringLiteral("DBGCruise_St"), this);
  (new QVBoxLayout(GbCruise_St))->addWidget(DBGCruise_St);
  // The destination panel is hidden until selectDestination shows it.
  GbCruise_St->hide();
  body()->addWidget(GbCruise_St, 1);

  GbCruise_Time = group(QStringLiteral("Расписание"), QStringLiteral("GbCruise_Time"), this);
  LCruise = new QLabel(this);
  LCruise->setObjectName(QStringLiteral("LCruise"));
  stopsModel_ = new ui::RowsModelOf<StopInfo>(
      {QStringLiteral("Станция"), QStringLiteral("Прибытие"), QStringLiteral("Стоянка"),
       QStringLiteral("Отправление"), QStringLiteral("Ст билета"), QStringLiteral("Предварит"),
       QStringLiteral("Ст багажа"), QStringLiteral("Расстояние")},
      [](const StopInfo& s) {
        return QStringList{
            s.name,        timeCell(s.arrival), timeCell(s.parking), timeCell(s.departure),
            money(s.fare), money(s.advance),    money(s.baggage),    km(s.distance)};
      },
      this);
  DBGCruise_Time = ui::listView(stopsModel_, QStringLiteral("DBGCruise_Time"), this);
  auto* ttBox = new QVBoxLayout(GbCruise_Time);
  ttBox->addWidget(LCruise);
  ttBox->addWidget(DBGCruise_Time);
  GbCruise_Time->hide();
  body()->addWidget(GbCruise_Time, 1);

  connect(ChOtm, &QCheckBox::toggled, this, [this] {
    selectTrips();
    form().focus(DBGCruise);
  });
  connect(BtAll, &QPushButton::clicked, this, [this] { selectDestination(true); });
  connect(BtPrint, &QPushButton::clicked, this, [this] {
    // The button prints the trip list while it is visible and the destination list otherwise; the
    // timetable is printed only with F2 inside it.
    exporting::showReport(GbMain->isVisible() ? tripListReport() : destinationReport(), this);
  });
  // Moving through the trips keeps EdPeriod and the date list in step with the current row.
  connect(DBGCruise->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { showCurrentTrip(); });
  // See eventFilter: a typed letter in the read-only destination field opens the picker.
  EdStation->installEventFilter(this);
  resize(1100, 650);
}

// Each field gets a hint line and an Enter action. Keys are bound to one widget, or to the whole
// form when no widget is given (F10, F5).
void TFmCruise_Cashier::declareFields() {
  ui::FormBase& f = form();
  const auto close = [this] { reject(); };
  f.field(CbFind, QStringLiteral("Вид поиска Enter-Список F2-Текст поиска F3-Станция F10-Выход"),
          [this] { form().focus(DBGCruise); })
      .field(EdFName, QStringLiteral("Текст поиска Enter-Отбор F3-Станция F9-Вид поиска F10-Выход"),
             [this] {
               // Enter in the search text reselects only while the trip list is on screen.
               if (!GbMain->isVisible()) return;
               selectTrips();
               form().focus(DBGCruise);
             })
      .field(EdStation,
             QStringLiteral("Станция назначения F2-Справочник F6-Станция/Группа Esc-Очистить "
                            "Enter-Дата F9-Вид поиска F10-Выход"),
             [this] { return destinationChosen_ || groupMode(); })
      .field(DtCruise, QStringLiteral("Дата Enter-Рейсы до станции F2-Все рейсы"),
             [this] { selectDestination(false); })
      // The time window narrows the destination list; its times are only reachable while it
      // is ticked, and Enter on the last of them selects the list as the date does.
      .field(ChTime, QStringLiteral("Время Space-Отбор по времени отправления Enter-Далее"),
             [this] {
               if (ChTime->isChecked())
                 form().focus(DtF);
               else
                 selectDestination(false);
             })
      .field(DtF, QStringLiteral("Отправление с Enter-Далее"), [this] { form().focus(DtF1); })
      .field(DtF1, QStringLiteral("Отправление по Enter-Рейсы до станции"),
             [this] { selectDestination(false); })
      .field(DBGCruise,
             QStringLiteral("Enter-Расписание F2-Печать F3-Поиск по времени F9-Поиск F10-Выход"),
             [this] { openTimetable(Opener::Trips); })
      .field(
          DBGCruise_St,
          QStringLiteral("Enter-Расписание F2-Печать F4-Ведомость Ctrl+E-В Excel F9-Список рейсов "
                         "F10-Выход"),
          [this] { openTimetable(Opener::Destination); })
      .field(
          DBGCruise_Time,
          QStringLiteral("Esc-Назад F2-Печать F8-Станция отправления F9-Список рейсов F10-Выход"),
          [] {});
  // F10 closes the window from any field by rejecting the dialog.
  f.key(Qt::Key_F10, close);
  f.key(Qt::Key_F5, [this] { openDayTimetable(); });
  f.key(
      Qt::Key_F4, [this] { openStatement(); }, DBGCruise_St);
  f.key(
      Qt::Key_F2, [this] { form().focus(EdFName); }, CbFind);
  f.key(
      Qt::Key_F3, [this] { form().focus(EdStation); }, CbFind);
  f.key(
      Qt::Key_F3, [this] { form().focus(EdStation); }, EdFName);
  f.key(
      Qt::Key_F9,
      [this] {
        EdFName->clear();
        form().focus(CbFind);
      },
      EdFName);
  f.key(
      Qt::Key_F2, [this] { pickStation({}); }, EdStation);
  f.key(
      Qt::Key_F6, [this] { toggleStationKind(); }, EdStation);
  f.key(
      Qt::Key_F9, [this] { form().focus(CbFind); }, EdStation);
  // Esc in the destination forgets the station, so selectDestination refuses until a new one is
  // picked or group mode is on.
  f.escape(
      [this] {
        destination_ = 0;
        destinationChosen_ = false;
        EdStation->clear();
      },
      EdStation);
  f.key(
      Qt::Key_F2, [this] { selectDestination(true); }, DtCruise);
  f.key(
      Qt::Key_F2, [this] { exporting::showReport(tripListReport(), this); }, DBGCruise);
  f.key(
      Qt::Key_F3, [this] { findByTime(); }, DBGCruise);
  f.key(
      Qt::Key_F9,
      [this] {
        EdFName->clear();
        selectTrips();
        form().focus(CbFind);
      },
      DBGCruise);
  f.key(
      Qt::Key_F2, [this] { exporting::showReport(destinationReport(), this); }, DBGCruise_St);
  f.key(
      Qt::Key_F9, [this] { backToTrips(); }, DBGCruise_St);
  f.key(
      Qt::CTRL | Qt::Key_E, [this] { exporting::GridToExcel(DBGCruise_St); }, DBGCruise_St);
  f.key(
      Qt::Key_F2, [this] { exporting::showReport(timetableReport(), this); }, DBGCruise_Time);
  f.key(
      Qt::Key_F8, [this] { makeFromStation(); }, DBGCruise_Time);
  f.key(
      Qt::Key_F9, [this] { backToTrips(); }, DBGCruise_Time);
  // Esc in the timetable returns focus to the list that opened it.
  f.escape([this] { closeTimetable(); }, DBGCruise_Time);
}

// Runs f and reports whether it finished. Only db::Error is caught, and its text is shown; any
// other exception passes through.
template <class F>
bool TFmCruise_Cashier::guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return false;
  }
}

bool TFmCruise_Cashier::eventFilter(QObject* watched, QEvent* event) {
  // A Cyrillic letter typed into the destination opens the picker seeded with it.
  if (watched == EdStation && event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // A one-character text rules out keys without text. In group mode the key is ignored. The key
    // is consumed, so the letter is not typed but passed to the picker as its seed.
    if (text.size() == 1 && text.at(0).unicode() > 191 && !groupMode()) {
      pickStation(text);
      return true;
    }
  }
  return ui::FormDialog::eventFilter(watched, event);
}

bool TFmCruise_Cashier::groupMode() const {
  return cbStation->currentIndex() == 1;
}

void TFmCruise_Cashier::selectTrips() {
  // Relies on the combo's item order matching TripSearch.
  const auto by = static_cast<TripSearch>(CbFind->currentIndex());
  guarded([&] {
    // On a database error the model keeps its previous rows; the first row is still selected and
    // shown.
    tripsModel_->setRows(TripList(db_, by, EdFName->text(), ChOtm->isChecked(), today_));
  });
  ui::selectFirstRow(DBGCruise);
  showCurrentTrip();
}

void TFmCruise_Cashier::showCurrentTrip() {
  // row gives null when there is no current row, e.g. an empty list; then the period field and the
  // date list are cleared.
  const TripInfo* t = tripsModel_->row(ui::currentRow(DBGCruise));
  EdPeriod->setText(t ? t->periodText : QString());
  LbDates->clear();
  // Kind 10 is the dates kind; the list stays hidden when PERIOD yields no dates.
  const bool dates = t && t->period.kind == 10;
  if (dates) LbDates->addItems(PeriodDates(t->period.period));
  LbDates->setVisible(dates && LbDates->count() > 0);
}

void TFmCruise_Cashier::pickStation(const QString& seed) {
  // Nothing happens in group mode or when the chooser has been emptied.
  if (groupMode() || !chooseStation) return;
  const auto chosen = chooseStation(seed);
  if (!chosen) return;
  destination_ = chosen->first;
  destinationChosen_ = true;
  EdStation->setText(chosen->second);
  // Only a picker opened by a typed letter moves on to the date; F2 (empty seed) leaves focus on
  // the station.
  if (!seed.isEmpty()) form().focus(DtCruise);
}

void TFmCruise_Cashier::toggleStationKind() {
  if (!groupMode()) {
    cbStation->setCurrentIndex(1);
    // In group mode destination_ is 0, which DestinationList reads as the group.
    // destinationChosen_ is cleared, so switching back requires a new pick.
    EdStation->setText(QStringLiteral("Москва"));
    destination_ = 0;
    destinationChosen_ = false;
    form().focus(DtCruise);
  } else {
    cbStation->setCurrentIndex(0);
    // Leaving group mode clears the text only; destination_ and destinationChosen_ were already
    // reset on entering it.
    EdStation->clear();
  }
}

void TFmCruise_Cashier::selectDestination(bool all) {
  if (!destinationChosen_ && !groupMode()) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация о станции назначения "));
    return;
  }
  // For example, station 1234 gives 1234, or -1234 for "all trips" (F2 or the button); group mode
  // gives 0 either way.
  const int ist = groupMode() ? 0 : (all ? -destination_ : destination_);
  std::optional<TimeWindow> window;
  // The window applies only while ChTime is ticked, from DtF to DtF1.
  if (ChTime->isChecked()) window = TimeWindow{DtF->time(), DtF1->time()};
  guarded([&] {
    destModel_->setRows(DestinationList(db_, ist, DtCruise->date(), home_, window, today_));
  });
  // The destination panel replaces the trip list even when the query failed and the old rows
  // remain.
  GbMain->hide();
  GbCruise_Time->hide();
  GbCruise_St->show();
  ui::selectFirstRow(DBGCruise_St);
  form().focus(DBGCruise_St);
}

void TFmCruise_Cashier::openTimetable(Opener opener) {
  const TripInfo* t = nullptr;
  if (opener == Opener::Trips) {
    t = tripsModel_->row(ui::currentRow(DBGCruise));
  } else if (const DestinationTrip* d = destModel_->row(ui::currentRow(DBGCruise_St))) {
    t = &d->info;
  }
  if (!t) return;
  opener_ = opener;
  ttTrip_ = t->trip;
  ttVid_ = t->vid;
  ttTitle_ = t->nomer + QLatin1Char(' ') + t->route;
  // A timetable opened from the trip list is for today_; one opened from the destination list is
  // for the chosen date.
  ttDate_ = opener == Opener::Trips ? today_ : DtCruise->date();
  reopenTimetable();
}

void TFmCruise_Cashier::reopenTimetable() {
  Timetable tt;
  // If the query fails, nothing on screen changes.
  if (!guarded([&] { tt = TripTimetable(db_, ttTrip_, ttDate_, from_, ttVid_); })) return;
  // Only the stops are shown; fromOrd is not used here.
  stopsModel_->setRows(std::move(tt.stops));
  LCruise->setText(QStringLiteral("Рейс № ") + ttTitle_);
  LSt_Tarif->setText(fromName_);
  GbCruise_Time->show();
  ui::selectFirstRow(DBGCruise_Time);
  form().focus(DBGCruise_Time);
}

// F8 makes the current stop the "from" station, and it stays so for later timetables.
void TFmCruise_Cashier::makeFromStation() {
  const StopInfo* s = stopsModel_->row(ui::currentRow(DBGCruise_Time));
  if (!s) return;
  from_ = s->station;
  fromName_ = s->name;
  // The date becomes the one in DtCruise even when the timetable was opened from the trip list for
  // today.
  ttDate_ = DtCruise->date();
  reopenTimetable();
}

void TFmCruise_Cashier::closeTimetable() {
  GbCruise_Time->hide();
  // Only the timetable is hidden; the list that opened it is still visible.
  form().focus(opener_ == Opener::Trips ? DBGCruise : DBGCruise_St);
}

// Returns to the trip list without reloading it.
void TFmCruise_Cashier::backToTrips() {
  GbCruise_St->hide();
  GbCruise_Time->hide();
  GbMain->show();
  form().focus(CbFind);
}

// Searches from the current row (row 0 when none is current) for the first trip leaving at or
// after the asked time. Trips with an invalid departure are skipped. With no match, the last row
// is selected.
void TFmCruise_Cashier::findByTime() {
  if (tripsModel_->rowCount() == 0) return;
  QTime time(0, 0);
  if (!base::messages().askTime(time)) return;
  const auto& rows = tripsModel_->rows();
  for (int i = qMax(0, ui::currentRow(DBGCruise)); i < int(rows.size()); ++i) {
    // For example, with departures 06:00, 08:30 and 12:00 and row 0 current, asking 08:00 selects
    // row 1 and asking 13:00 selects the last row.
    if (rows[size_t(i)].departure.isValid() && rows[size_t(i)].departure >= time) {
      DBGCruise->selectRow(i);
      return;
    }
  }
  DBGCruise->selectRow(int(rows.size()) - 1);
}

// The printout omits capacity and trip type from the grid's columns.
exporting::Report TFmCruise_Cashier::tripListReport() const {
  exporting::Report r(QStringLiteral("Список рейсов"));
  r.setColumns({QStringLiteral("Отправление"), QStringLiteral("Прибытие"), QStringLiteral("Рейс"),
                QStringLiteral("Маршрут"), QStringLiteral("Перевозчик"),
                QStringLiteral("Марка автомобиля"), QStringLiteral("Периодичность")});
  for (const TripInfo& t : tripsModel_->rows())
    r.addRow({departureCell(t.departure), timeCell(t.arrival), t.nomer, t.route, t.carrier, t.model,
              t.periodText});
  return r;
}

// The departure station printed is always the home station, not a "from" station moved with F8.
// Only the ticket price is printed, not the total to pay.
exporting::Report TFmCruise_Cashier::destinationReport() const {
  exporting::Report r(QStringLiteral("Список рейсов до станции"));
  r.declareField(QStringLiteral("Станция отправления"));
  r.declareField(QStringLiteral("Станция назначения"));
  r.setField(QStringLiteral("Станция отправления"), homeName_);
  r.setField(QStringLiteral("Станция назначения"), EdStation->text());
  r.setColumns({QStringLiteral("Прибытие"), QStringLiteral("Рейс"), QStringLiteral("Маршрут"),
                QStringLiteral("Перевозчик"), QStringLiteral("Периодичность"),
                QStringLiteral("Ст билета"), QStringLiteral("Отправление")});
  for (const DestinationTrip& d : destModel_->rows())
    r.addRow({timeCell(d.info.arrival), d.info.nomer, d.info.route, d.info.carrier,
              d.info.periodText, money(d.price), departureCell(d.info.departure)});
  return r;
}

// The printed timetable carries the trip number and route as a field, and the fare column only.
exporting::Report TFmCruise_Cashier::timetableReport() const {
  exporting::Report r(QStringLiteral("Расписание"));
  r.declareField(QStringLiteral("Рейс №"));
  r.setField(QStringLiteral("Рейс №"), ttTitle_);
  // "Тариф" is the ticket from the station the timetable is counted from.
  r.setColumns({QStringLiteral("Станция"), QStringLiteral("Прибытие"), QStringLiteral("Стоянка"),
                QStringLiteral("Отправление"), QStringLiteral("Тариф")});
  for (const StopInfo& s : stopsModel_->rows())
    r.addRow(
        {s.name, timeCell(s.arrival), timeCell(s.parking), timeCell(s.departure), money(s.fare)});
  // The bracketed "Рейс №" in the footer names the field declared above.
  r.setPageFooter(QStringLiteral("Лист [Лист] из [Листов]   [Рейс №]"));
  return r;
}

void ShowCruiseList(db::Database& db, QWidget* parent,
                    const TFmCruise_Cashier::StationChooser& chooser) {
  // The desk date is the current system date; a given chooser replaces the built-in name list.
  TFmCruise_Cashier w(db, QDate::currentDate(), parent);
  if (chooser) w.chooseStation = chooser;
  w.exec();
}

}  // namespace trips

namespace trips {

// F5 opens the day timetable for the home station and today_.
void TFmCruise_Cashier::openDayTimetable() {
  TFmCruise_Day_Cashier w(db_, home_, today_, this);
  w.exec();
}

// The statement of the destination trip on the chosen date; a trip not yet made for that
// date has nobody on it, and is not made here.
void TFmCruise_Cashier::openStatement() {
  // Works on the current row of the destination list; with no row, nothing opens.
  const DestinationTrip* t = destModel_->row(ui::currentRow(DBGCruise_St));
  if (!t) return;
  const QDate date = DtCruise->date();
  int instance = 0;
  try {
    instance = FindCruise_Work(db_, t->info.trip, date);
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  // An instance number of 0 is taken to mean the trip has no instance on that date.
  if (instance == 0) {
    base::messages().showMessage(QStringLiteral("Отсутствует информация "));
    return;
  }
  // The statement's title is made of the trip number, the date as dd.MM.yyyy and the route.
  TFmInfCruise_Work w(db_, instance,
                      t->info.nomer + QStringLiteral(" ") +
                          date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" ") +
                          t->info.route,
                      this);
  w.exec();
}

}  // namespace trips
