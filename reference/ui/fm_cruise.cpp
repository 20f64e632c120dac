// The trip directory window's actions. The keys of all its grids are declared in one table
// (declareForm) so that which key does what on which page reads in one place; with the actions
// they call it is some 770 lines. The pages themselves are built in fm_cruise_layout.cpp.
#include "reference/ui/fm_cruise.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

#include "base/messages.h"
#include "desk/rights.h"
#include "export/gridexport.h"
#include "export/report.h"
#include "reference/ui/fm_bus.h"
#include "reference/ui/fm_cruise_cells.h"
#include "reference/ui/fm_distance.h"
#include "reference/ui/fm_route.h"
#include "reference/ui/fm_station.h"
#include "reference/ui/routes_rate_menu.h"
#include "trips/instances.h"
#include "trips/trip_info.h"
#include "ui/filters.h"

namespace reference {

using namespace cruise_cells;

// rules_ works on the station database for the station number in setting STATION; only_ above 0
// limits the first list to that one trip.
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
    // A failure is written to the log under the current check-out rather than shown.
    dm_.WriteLog(QStringLiteral("Список рейсов: отметки не сняты: ") + e.text(), dm_.CurCheckOut);
  }
  reload();
  // When a single trip was asked for, focus starts on the trip grid; otherwise it starts on the
  // search field.
  setInitialField(only_ > 0 ? static_cast<QWidget*>(DBGCruise) : EdFind);
  // After the form's own filter, so that typing in the stop grid is seen here first.
  DBGTime->installEventFilter(this);
  EdChildren->installEventFilter(this);
}

void TFmCruise::declareForm() {
  form()
      .field(EdFind, QStringLiteral("Укажите информацию и нажмите Enter"),
             [this] {
               // Enter reads the list again and moves to the trip grid only when trips were found.
               reload();
               if (trips().empty()) return false;
               form().focus(DBGCruise);
               return true;
             })
      .field(CbTariff, QStringLiteral("Выберите дату тарифа и нажмите Enter"),
             [this] {
               // Index 1 of CbTariff means a chosen tariff date (see tariffDate). Choosing it
               // sends focus to DtTariff to type the date; any other entry reads trips and stops
               // for today_.
               if (CbTariff->currentIndex() == 1) {
                 form().focus(DtTariff);
                 return true;
               }
               reload();
               readStops();
               form().focus(DBGCruise);
               return true;
             })
      .field(DtTariff, QStringLiteral("Укажите дату и нажмите Enter F1-Сезон"),
             [this] {
               // A date confirmed here is the tariff date from now on.
               CbTariff->setCurrentIndex(1);
               // Trips and stops are both read again because both depend on tariffDate.
               reload();
               readStops();
               form().focus(DBGCruise);
               return true;
             })
      .field(EdCarrier, QStringLiteral("Укажите информацию для поиска и нажмите Enter"),
             [this] {
               // The carrier grid is entered only when it lists carriers.
               if (carrierModel_->rows().empty()) return false;
               form().focus(DBGCarrier);
               return true;
             })
      .field(DBGCarrier, QStringLiteral("Ctrl+E - В Excel"), [] { return false; })
      .field(DBGStation, QStringLiteral("F5-Сортировать по наименованию Ctrl+E - В Excel"),
             [] { return false; })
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
               // Enter edits the time or distance in the cell under the cursor; see editStopCell.
               editStopCell();
               return false;
             })
      .field(EdStation,
             QStringLiteral("Укажите наименование и нажмите Enter F2-Добавить F5-Поиск по "
                            "фрагменту F9-Номер F10-ВЫХОД"),
             [this] {
               // An empty station list is first read by contains (prefix false), and Enter moves
               // to it only if that read found stations.
               if (stationListModel_->rows().empty()) readStationList(false);
               if (stationListModel_->rows().empty()) return false;
               form().focus(DBGStationList);
               return true;
             })
      .field(DBGStationList, QStringLiteral("Enter-Добавить после текущей F1-Первая остановка"),
             [this] {
               // Enter adds the chosen station after the current stop; addStop holds the
               // conditions.
               addStop(false);
               return false;
             })
      .field(DBGNoWork, QStringLiteral("F2-Удалить рейс"), [] { return false; })
      .field(DBGCheck, QStringLiteral("Ctrl+E - В Excel"), [] { return false; })
      .field(DBGCruiseOne, QStringLiteral("F5-Следующий рейс F6-Предыдущий рейс"),
             [] { return false; })
      .key(
          Qt::Key_F5, [this] { stepTrip(1); }, DBGCruiseOne)
      .key(
          Qt::Key_F6, [this] { stepTrip(-1); }, DBGCruiseOne)
      .key(
          Qt::CTRL | Qt::Key_E,
          [this] {
            if (!lineRows().empty()) exporting::GridToExcel(DBGCheck);
          },
          DBGCheck)
      .key(
          Qt::CTRL | Qt::Key_E, [this] { groupExport(ChCarrier, DBGCarrier); }, DBGCarrier)
      .key(
          Qt::CTRL | Qt::Key_E, [this] { groupExport(ChStation, DBGStation); }, DBGStation)
      .key(
          Qt::Key_F5,
          [this] {
            // F5 sorts a copy of the station groups by name in locale order. stable_sort keeps
            // equal names in the order they were read.
            std::vector<StationGroup> rows = stationModel_->rows();
            std::stable_sort(rows.begin(), rows.end(),
                             [](const StationGroup& a, const StationGroup& b) {
                               return QString::localeAwareCompare(a.name, b.name) < 0;
                             });
            stationModel_->setRows(std::move(rows));
            ui::selectFirstRow(DBGStation);
          },
          DBGStation)
      .key(Qt::CTRL | Qt::Key_D, [this] { clearBase(); })
      .key(
          Qt::Key_F1,
          [this] {
            const TripDirRow* t = current();
            if (!t) return;
            const int trip = t->key;
            guarded([this, trip] {
              // The result is read by sign: below 0 is not seasonal, 0 is seasonal but outside the
              // season, above 0 is inside it. The date checked is DtTariff's, against the current
              // trip.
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
            // F5 lists the stations whose names contain the typed text and moves to that list.
            readStationList(false);
            form().focus(DBGStationList);
          },
          EdStation)
      .key(
          Qt::Key_F2,
          [this] {
            // The station directory, to find or add the station; the list is read again after.
            ChooseStation(dm_, EdStation->text(), this);
            readStationList(false);
          },
          EdStation)
      .key(
          Qt::Key_F1,
          [this] {
            // F1 in the station list makes the chosen station the trip's first stop, and only
            // while trips are listed.
            if (!trips().empty()) addStop(true);
          },
          DBGStationList)
      .key(
          Qt::Key_F1,
          [this] {
            // F1 in the trip grid opens the stops page and focuses its grid.
            PgCruise->setCurrentIndex(kTimePage);
            form().focus(DBGTime);
          },
          DBGCruise)
      .key(
          Qt::Key_F7,
          [this] {
            // The time prompt starts at 00:00; findByTime then moves to the first trip leaving at
            // or after it.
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
            // A date is added unless an entry with the same first ten characters is already
            // listed. left(10) lets a date marked with " *" still count as present.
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
            // Space toggles the " *" mark on the current date and moves down one row, so holding
            // Space marks a run of dates.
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

bool TFmCruise::mayEdit(const QString& what) {
  return mayEditDirectory(dm_, what);
}

const TripDirRow* TFmCruise::current() const {
  return tripsModel_->row(ui::currentRow(DBGCruise));
}

QDate TFmCruise::tariffDate() const {
  return CbTariff->currentIndex() == 1 ? DtTariff->date() : today_;
}

// whole true drops the single-trip limit only_. With their boxes checked, the current carrier and
// the current last-stop station of the side grids narrow the search. On an error the list is
// emptied.
void TFmCruise::reload(bool whole) {
  TripDirSearch s;
  s.text = EdFind->text();
  s.only = whole ? 0 : only_;
  s.active = ChActive->isChecked();
  s.tariffDate = tariffDate();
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

// Reads one trip again and replaces only its row, so the order and the other rows stay as they
// are; if the trip is no longer found, its old row stays. The cursor is put back by index and
// currentChanged runs so the labels and pages show the new row.
void TFmCruise::reloadKeeping(int trip) {
  const int at = ui::currentRow(DBGCruise);
  try {
    TripDirSearch one;
    one.only = trip;
    one.tariffDate = tariffDate();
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
  // The list is walked in its own order, so the result is the first row at or after t, which is
  // the earliest such trip only when rows are sorted by departure. If no trip leaves at or after
  // t, the cursor stays put.
  for (size_t i = 0; i < trips().size(); ++i)
    if (trips()[i].timeDep >= t) {
      DBGCruise->selectRow(static_cast<int>(i));
      return;
    }
}

void TFmCruise::currentChanged() {
  const TripDirRow* t = current();
  tripsModel_->setCurrent(ui::currentRow(DBGCruise));
  LbRoute->setText(t ? t->routeName + QStringLiteral("  ") + QString::number(t->key) +
                           QStringLiteral("  ") + t->periodText
                     : QString());
  LbBegin->setText(t ? dateCell(t->indat) : QString());
  LbEnd->setText(t ? dateCell(t->outdat) : QString());
  LbBus->setText(t ? t->busNomer : QString());
  // An unset vidPeriod shows as an empty label.
  LbVidPeriod->setText(t && t->vidPeriod ? QString::number(*t->vidPeriod) : QString());
  LbSeason->setText(t ? t->season : QString());
  // Details are read only with "Информация" checked, and the check lines only while their group is
  // visible; otherwise a cursor move reads nothing more.
  if (ChInfo->isChecked()) readDetails();
  if (!GbCheck->isHidden()) readCheck();
}

void TFmCruise::readDetails() {
  const TripDirRow* t = current();
  // workModel_ and the seat labels are cleared on every move and are not filled here.
  workModel_->clear();
  LbSeats->clear();
  LbSeatCount->clear();
  if (!t) {
    offModel_->clear();
    addModel_->clear();
    bronModel_->clear();
    procModel_->clear();
    seatModel_->clear();
    oneModel_->clear();
    tarifLenModel_->clear();
    stopsModel_->clear();
    LbDates->clear();
    return;
  }
  const int trip = t->key;
  guarded([this, trip] {
    // One dop read serves three kinds: cancelled, additional and reservation dates.
    offModel_->setRows(rules_.dop(trip, DopKind::Cancelled));
    addModel_->setRows(rules_.dop(trip, DopKind::Additional));
    bronModel_->setRows(rules_.dop(trip, DopKind::Reservation));
    procModel_->setRows(rules_.rateRows(trip));
    seatModel_->setRows(rules_.seatRanges(trip));
    tarifLenModel_->setRows(rules_.tariffPerLength(trip));
  });
  // oneModel_ holds the current trip as its only row.
  oneModel_->setRows({*current()});
  for (QTableView* v : {DBGDateOff, DBGDateAdd, DBGBron, DBGProc, DBGSeat}) ui::selectFirstRow(v);
  readStops();
  readListedDates();
}

void TFmCruise::readStops() {
  const TripDirRow* t = current();
  if (!t) return;
  const int trip = t->key;
  guarded([this, trip] {
    stopsModel_->setRows(rules_.stops(trip, tariffDate()));
    // A stop list that fails checkStops shows the check's message; an empty list is not reported.
    const StopCheck c = checkStops(stops());
    if (!stops().empty() && !c.ok()) base::messages().showMessage(c.message());
  });
}

void TFmCruise::readListedDates() {
  LbDates->clear();
  const TripDirRow* t = current();
  // Only a trip whose vidPeriod is 10 keeps its dates as a list. For any other trip the list and
  // its date picker are disabled and left empty; a listed trip's dates come from its period
  // through PeriodDates.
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
    // Only entries exactly ten characters long are stored: a plain date has ten characters, and
    // one marked with " *" has twelve and is left out.
    if (d.size() == 10) dates << d;
  }
  const int trip = t->key;
  guarded([&] {
    const DateChange c = rules_.setListedDates(trip, dates);
    if (c.kind != DateChange::Done) base::messages().showMessage(c.message());
  });
  // The trip's row is read again, since its period now holds the stored dates.
  reloadKeeping(trip);
}

void TFmCruise::addDate(DopKind kind) {
  const TripDirRow* t = current();
  if (!t || !mayEdit(QStringLiteral("даты рейса"))) return;
  const int trip = t->key;
  // The date prompt starts at today_.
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
  // Nothing happens on an empty grid, or when deleting one date with no current row.
  if (!t || (!all && !row) || model->rows().empty()) return;
  if (!mayEdit(QStringLiteral("даты рейса"))) return;
  if (!base::messages().askYesNo(all ? QStringLiteral(" Информация о всех датах будет удалена ")
                                     : QStringLiteral(" Информация о дате будет удалена "),
                                 false))
    return;
  // Deleting all passes key 0 in place of a row key.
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
    // before is the distance up to the previous stop, found through the order number ord - 1.
    guarded([&] { before = rules_.distanceTo(trip, stop.ord - 1); });
    double v = 0;
    if (!base::messages().askNumber(
            v, QStringLiteral("Укажите расстояние и нажмите Enter Esc - отказаться")))
      return;
    // The typed value counts from the first station, so it must exceed before. For example, with
    // before 40, typing 55 stores 15 for the road from the previous station to this one, while
    // typing 40 or less is refused.
    if (v <= before) {
      base::messages().showMessage(QStringLiteral("Не верно указано расстояние "));
      return;
    }
    guarded([&] { rules_.setDistance(stop.parent, stop.station, v - before); });
  } else if (column == kColArrival || column == kColParking || column == kColDeparture) {
    if (!mayEdit(QStringLiteral("время остановки"))) return;
    QTime time = column == kColArrival ? stop.in : column == kColParking ? stop.parking : stop.out;
    // An unset time starts the prompt at midnight.
    if (!time.isValid()) time = QTime(0, 0);
    if (column == kColParking && ChShortStay->isChecked()) {
      // A short stay is typed as its minutes alone.
      int minutes = time.hour() == 0 ? time.minute() : 0;
      if (!base::messages().askInteger(minutes, QStringLiteral("Стоянка, мин"))) return;
      if (minutes < 0 || minutes > 59) return;
      time = QTime(0, minutes);
    } else if (!base::messages().askTime(time)) {
      return;
    }
    const StopTime which = column == kColArrival   ? StopTime::Arrival
                           : column == kColParking ? StopTime::Parking
                                                   : StopTime::Departure;
    guarded([&] { rules_.setStopTime(stop.stayTime, which, time); });
  } else {
    return;
  }
  // After a change, the stops and the trip's row are read again, the stops page is shown, and the
  // cursor returns to the same cell if that row still exists.
  const int row = at.row();
  readStops();
  reloadKeeping(trip);
  PgCruise->setCurrentIndex(kTimePage);
  if (row >= 0 && row < static_cast<int>(stops().size()))
    DBGTime->setCurrentIndex(stopsModel_->index(row, column));
  form().focus(DBGTime);
}

void TFmCruise::clearBase() {
  if (!mayEdit(QStringLiteral("очистка отметок рейсов"))) return;
  if (!base::messages().askYesNo(QStringLiteral(" Очистить базу "), false)) return;
  guarded([this] { rules_.clearInf(); });
  reload();
}

void TFmCruise::toggleCheck() {
  const bool show = GbCheck->isHidden();
  GbCheck->setVisible(show);
  // The check lines are read only when the group is being shown.
  if (show) readCheck();
}

void TFmCruise::readCheck() {
  const TripDirRow* t = current();
  if (!t) {
    lineModel_->clear();
    LbCheck->clear();
    return;
  }
  const int trip = t->key;
  const bool all = ChAll->isChecked();
  guarded([this, trip, all] { lineModel_->setRows(rules_.line(trip, all)); });
  // Whether listed alone or among all stops, the ends of the line are in the rows.
  const StopCheck c = checkLine(lineRows());
  // The label stays empty when there are no lines or the check passes.
  LbCheck->setText(lineRows().empty() || c.ok() ? QString() : c.message());
}

void TFmCruise::stepTrip(int by) {
  const int to = ui::currentRow(DBGCruise) + by;
  // Stepping stops at either end of the list without wrapping.
  if (to >= 0 && to < static_cast<int>(trips().size())) DBGCruise->selectRow(to);
}

bool TFmCruise::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EdChildren && event->type() == QEvent::MouseButtonDblClick) {
    // A double click in EdChildren triggers the stops menu's "AcMakeLast" action, found by object
    // name; the click is consumed whether or not that action exists.
    if (auto* last = PmTime->findChild<QAction*>(QStringLiteral("AcMakeLast"))) last->trigger();
    return true;
  }
  if (watched == DBGTime && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    const QString text = k->text();
    // Only keys that carry text and are typed without Ctrl or Alt are looked at.
    if (!text.isEmpty() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      const int column = DBGTime->currentIndex().column();
      // A letter in the station column goes on in the station search of the page.
      if (column == kColStation && text.at(0).unicode() >= 97) {
        // The letter replaces the search text with the cursor at its end, and the station list is
        // then read as if the letter had been typed there.
        EdStation->setText(text);
        form().focus(EdStation);
        EdStation->deselect();
        EdStation->end(false);
        stationTyped();
        return true;
      }
      // A digit in the distance column opens the distance dialog with that digit as the first
      // character typed.
      if (column == kColDistance && text.at(0).isDigit()) {
        typeDistance(text.left(1));
        return true;
      }
    }
  }
  return ui::FormDialog::eventFilter(watched, event);
}

void TFmCruise::stationTyped() {
  // Same FFIRST rule as the search fields: unset or on reads by prefix on each edit.
  if (dm_.QSetting.isNull(QStringLiteral("FFIRST")) || dm_.QSetting.flag(QStringLiteral("FFIRST")))
    readStationList(true);
}

void TFmCruise::typeDistance(const QString& digit) {
  const int row = ui::currentRow(DBGTime);
  const StopRow* s = stopsModel_->row(row);
  const TripDirRow* t = current();
  // The first station has no road before it.
  if (!s || !t || s->parent == 0) return;
  if (!mayEdit(QStringLiteral("расстояние"))) return;
  DistanceStop d;
  d.route = t->routeName;
  d.previous = s->parent;
  d.station = s->station;
  d.name = s->name;
  // The names of the previous stop and of the first stop come from the stops already read, for the
  // dialog's text.
  for (const StopRow& o : stops()) {
    if (o.station == s->parent) d.previousName = o.name;
    if (o.parent == 0) d.firstName = o.name;
  }
  const int trip = t->key, ord = s->ord;
  bool read = false;
  guarded([&] {
    d.before = rules_.distanceTo(trip, ord - 1);
    read = true;
  });
  // read stays false when the guarded read fails, and then no dialog opens.
  if (!read) return;
  TFmDistance dialog(rules_, d, digit, this);
  dialog.exec();
  // A stored value of 0 or less means nothing was saved, so the stops are not read again.
  if (dialog.stored() <= 0) return;
  // The next stop is the one whose distance comes next.
  readStops();
  // The cursor moves to the next stop's distance cell, or stays on the last one; for example, with
  // 5 stops (rows 0–4) row 3 goes to 4 and row 4 stays on 4.
  const int next = std::min(row + 1, static_cast<int>(stops().size()) - 1);
  if (next >= 0) DBGTime->setCurrentIndex(stopsModel_->index(next, kColDistance));
  form().focus(DBGTime);
}

void TFmCruise::editRate(int row, Rate rate, const QString& text) {
  const RateRow* r = procModel_->row(row);
  const TripDirRow* t = current();
  if (!r || !t) return;
  const int trip = t->key, key = r->key;
  if (mayEdit(QStringLiteral("ставки рейса"))) {
    const QString typed = text.trimmed();
    const std::optional<double> value = ui::readAmount(typed);
    // An empty text clears the rate (nullopt); a text that readAmount cannot read is dropped
    // without a message.
    if (typed.isEmpty() || value)
      guarded([this, key, rate, &typed, &value] {
        setRate(dm_.DbStation, kTripRates, key, rate,
                typed.isEmpty() ? std::nullopt : std::optional<double>(*value));
      });
  }
  // The list is read again once the editor has closed, so that it shows what is stored.
  QMetaObject::invokeMethod(
      this, [this, trip] { reloadKeeping(trip); }, Qt::QueuedConnection);
}

void TFmCruise::groupExport(QCheckBox* grouping, QTableView* view) {
  // The grouping box is unchecked before the export, and an empty grid is not exported.
  grouping->setChecked(false);
  if (view->model()->rowCount() > 0) exporting::GridToExcel(view);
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
  // Adding after the current stop needs ChOnlyStations checked; adding the first stop does not.
  if (!first && !ChOnlyStations->isChecked()) return;
  // F1 may take the station's stop that is on no line yet; the rules refuse a linked one.
  if (!first)
    for (const StopRow& stop : stops())
      if (stop.station == s->station) {
        base::messages().showMessage(QStringLiteral("Данная станция присутствует в рейсе "));
        return;
      }
  if (!mayEdit(QStringLiteral("остановки рейса"))) return;
  const int trip = t->key, route = t->route, station = s->station;
  // The new stop goes after the stop under DBGTime's cursor; with no current stop, stay 0 is
  // passed.
  const StopRow* after = stopsModel_->row(ui::currentRow(DBGTime));
  const int afterStay = after ? after->stay : 0;
  try {
    int existing = 0;
    const int stay = first ? rules_.addFirstStop(trip, route, station, &existing)
                           : rules_.addStopAfter(trip, route, afterStay, station, &existing);
    // A zero stay means the stop was not added; existing then holds the number of the record
    // already present, and that number is shown.
    if (!stay)
      base::messages().showMessage(QStringLiteral(" Информация присутствует № в базе ") +
                                   QString::number(existing));
  } catch (const db::Error& e) {
    dm_.WriteLog(QStringLiteral("Остановка рейса: ") + e.text(), dm_.CurCheckOut);
    base::messages().showMessage(first ? QStringLiteral(" Ошибка при добавлении остановки ")
                                       : QStringLiteral("Ошибка при добавлении рассписания "));
  }
  reloadKeeping(trip);
  // The trip's details follow "Информация", but the grid just changed must show the change.
  if (!ChInfo->isChecked()) readStops();
  // The last stop is selected, where a newly added stop is expected to appear.
  if (!stops().empty()) DBGTime->selectRow(static_cast<int>(stops().size()) - 1);
  EdStation->clear();
  // The station field is emptied and focused, ready for the next station.
  form().focus(EdStation);
}

void TFmCruise::readUnscheduled() {
  std::optional<QDate> before;
  // The date limit applies only with ChBefore checked.
  if (ChBefore->isChecked()) before = DtBefore->date();
  guarded([this, before] { noWorkModel_->setRows(rules_.withoutStatements(before)); });
  // The group box is found by object name, and its title shows how many trips have no statements.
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
  // Both lists are read again whether or not the delete succeeded.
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
  // The window title is kept so the progress callback can show each step in the title and restore
  // it on an empty step.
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
    // For customs, the trip grid itself is replaced by the customs search, so after printing it
    // shows what was printed.
    if (customs) {
      TripDirSearch s;
      s.customs = true;
      s.tariffDate = tariffDate();
      tripsModel_->setRows(rules_.list(s, today_));
      ui::selectFirstRow(DBGCruise);
    }
    for (const TripDirRow& x : trips()) {
      // Two coefficients for the trip's kind are printed with two decimals in the station-fee and
      // baggage columns.
      const auto [koef, koefBg] = rules_.stationRates(x.vid);
      r.addRow({timeCell(x.timeDep), x.nomer, x.routeName, x.carrierName, x.periodText,
                QString::number(koef, 'f', 2), QString::number(koefBg, 'f', 2)});
    }
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    // On a database error no report is shown.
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
  // Trip 0 opens the whole list for picking; a trip is taken by Enter through choose.
  TFmCruise w(dm, 0, parent ? parent : ui::dialogParent());
  w.exec();
  if (!w.chosen) return {};
  return {w.chosen->key, w.chosen->nomer};
}

void ShowCruiseDirectory(desk::TDmSt& dm, int trip, QWidget* parent) {
  // A trip of 0 or below opens the whole list; a positive trip opens that trip alone.
  TFmCruise w(dm, trip > 0 ? trip : 0, parent ? parent : ui::dialogParent());
  w.exec();
}

}  // namespace reference
