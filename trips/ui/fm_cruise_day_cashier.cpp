/*
 * Shows the cashier one day's departures from one station and, on request, the stops of a chosen
 * trip. The constructor builds both lists over RowsModelOf models, loads the day's trips once and
 * wires the form's keys. openStops fills the hidden stops panel for the current trip row and moves
 * focus into it, and closeStops hides it again. showEnds keeps the label with the trip's first and
 * last stop in step with the current trip row.
 */
#include "trips/ui/fm_cruise_day_cashier.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "base/messages.h"

namespace trips {

namespace {

// An invalid time, such as a trip with no arrival, becomes an empty cell rather than placeholder
// text.
QString hm(const QTime& t) {
  return t.isValid() ? t.toString(QStringLiteral("hh:mm")) : QString();
}

}  // namespace

TFmCruise_Day_Cashier::TFmCruise_Day_Cashier(db::Database& db, int station, const QDate& today,
                                             QWidget* parent)
    : ui::FormDialog(QStringLiteral("Текущее расписание"), parent),
      db_(db),
      station_(station),
      today_(today) {
  setObjectName(QStringLiteral("TFmCruise_Day_Cashier"));
  DtDay = new QDateEdit(today, this);
  DtDay->setObjectName(QStringLiteral("DtDay"));
  // The date is only displayed: it is read-only and out of the focus chain, so keys go to the
  // lists.
  DtDay->setReadOnly(true);
  DtDay->setFocusPolicy(Qt::NoFocus);
  LbFirstLast = new QLabel(this);
  LbFirstLast->setObjectName(QStringLiteral("LbFirstLast"));
  body()->addWidget(DtDay);
  body()->addWidget(LbFirstLast);
  tripsModel_ = new ui::RowsModelOf<DayTrip>(
      {QStringLiteral("Время отправ"), QStringLiteral("№ рейса"),
       QStringLiteral("Наименование маршрута"), QStringLiteral("Инф"), QStringLiteral("Время приб"),
       QStringLiteral("Факт время отправ"), QStringLiteral("Статус вед")},
      [](const DayTrip& t) {
        // Column order must match the seven headers above; times go through hm so that missing
        // ones stay blank.
        return QStringList{hm(t.departure),  t.nomer,      t.route, t.transit,
                           hm(t.turnaround), hm(t.actual), t.status};
      },
      this);
  DBGCruise = ui::listView(tripsModel_, QStringLiteral("DBGCruise"), this);
  body()->addWidget(DBGCruise, 1);

  GbStops = new QGroupBox(QStringLiteral("Остановочные пункты"), this);
  GbStops->setObjectName(QStringLiteral("GbStops"));
  auto* sv = new QVBoxLayout(GbStops);
  LbStation = new QLabel(GbStops);
  LbStation->setObjectName(QStringLiteral("LbStation"));
  sv->addWidget(LbStation);
  stopsModel_ = new ui::RowsModelOf<StopInfo>(
      {QStringLiteral("Станция"), QStringLiteral("Прибытие"), QStringLiteral("Стоянка"),
       QStringLiteral("Отправление"), QStringLiteral("Стоимость билета")},
      [](const StopInfo& s) {
        // A fare of zero or below shows as a blank cell, not as a zero amount.
        return QStringList{s.name, hm(s.arrival), hm(s.parking), hm(s.departure),
                           s.fare > 0 ? base::kopecksText(s.fare) : QString()};
      },
      this);
  DBGStops = ui::listView(stopsModel_, QStringLiteral("DBGStops"), GbStops);
  sv->addWidget(DBGStops, 1);
  body()->addWidget(GbStops, 1);
  // The stops panel stays hidden until Enter on a trip fills it.
  GbStops->hide();

  try {
    // A database error only shows the message and leaves the trips list empty; the window still
    // opens.
    tripsModel_->setRows(DayTimetable(db_, today_, station_));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  connect(DBGCruise->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { showEnds(); });
  ui::selectFirstRow(DBGCruise);
  // Called directly as well, so the label is set even when no row becomes current; with an empty
  // list the row is null and the label is cleared.
  showEnds();

  form()
      .field(DBGCruise, QStringLiteral("Enter-Остановочные пункты F10-Выход"),
             [this] { openStops(); })
      .field(DBGStops, QStringLiteral("F9-Список рейсов F10-Выход"), [] {});
  // F9 is bound only while the stops list has focus.
  form().key(
      Qt::Key_F9, [this] { closeStops(); }, DBGStops);
  form().key(Qt::Key_F10, [this] { reject(); });
  setInitialField(DBGCruise);
  resize(900, 600);
}

void TFmCruise_Day_Cashier::showEnds() {
  const DayTrip* t = tripsModel_->row(ui::currentRow(DBGCruise));
  LbFirstLast->setText(t ? t->firstName + QStringLiteral(" - ") + t->lastName : QString());
}

void TFmCruise_Day_Cashier::openStops() {
  const DayTrip* t = tripsModel_->row(ui::currentRow(DBGCruise));
  // With no current row, for example an empty list, Enter does nothing.
  if (!t) return;
  try {
    stopsModel_->setRows(TripTimetable(db_, t->trip, today_, station_, t->vid).stops);
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    // On failure the panel keeps whatever it showed before, whether hidden or visible.
    return;
  }
  // The title reads route, trip number and departure: route "A", number "101" and 08:30 give "A
  // 101 08:30".
  GbStops->setTitle(t->route + QStringLiteral(" ") + t->nomer + QStringLiteral(" ") +
                    hm(t->departure));
  LbStation->setText(StationName(db_, station_));
  GbStops->show();
  ui::selectFirstRow(DBGStops);
  form().focus(DBGStops);
}

// The stop rows stay in stopsModel_, and stops() still returns them, until the next openStops
// replaces them.
void TFmCruise_Day_Cashier::closeStops() {
  GbStops->hide();
  form().focus(DBGCruise);
}

}  // namespace trips
