#include "sale/ui/trips_pane.h"

#include <QGridLayout>
#include <QItemSelectionModel>
#include <QTableView>

#include "base/money.h"
#include "ui/float_below.h"
#include "ui/formbase.h"

namespace sale {

namespace {

const QString kTripHint = QStringLiteral(
    "Enter - выбор ведомости F5 - выкуп брони F6-Инф по брони F9 - к станции назначения "
    "F10 - ВЫХОД");

}  // namespace

TripsPane::TripsPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent)
    : SalePane(form, flow, parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);

  trips_ = new ui::RowsModelOf<TripRow>(
      {QStringLiteral("Номер"), QStringLiteral("Вр отправл"), QStringLiteral("Марка машины"),
       QStringLiteral("Вмест"), QStringLiteral("Своб"), QStringLiteral("Стоим билета"),
       QStringLiteral("Перевозчик")},
      [this](const TripRow& t) {
        return QStringList{t.nomer,
                           t.timeDept.toString("HH:mm"),
                           t.markBus,
                           QString::number(t.seat),
                           QString::number(t.freeSeat),
                           base::moneyText(flow_.ListPrice(t, today_)),
                           t.carrierCell()};
      },
      this);
  DBGRet_Cruise_St = ui::listView(trips_, QStringLiteral("DBGRet_Cruise_St"), this);

  LRoute = paneLabel(this);
  LRoute->setToolTip(QStringLiteral("Маршрут"));
  LTimeArr = paneLabel(this);
  LTimeArr->setToolTip(QStringLiteral("Время прибытия"));
  LDopSeat = paneLabel(this);
  LDopSeat->setToolTip(QStringLiteral("К-во доп мест"));
  LBron = paneLabel(this);
  LBron->setToolTip(QStringLiteral("К-во брони"));
  LBronFrom = paneLabel(this);
  LBronFrom->setToolTip(QStringLiteral("Бронь с"));
  LBronTo = paneLabel(this);
  LBronTo->setToolTip(QStringLiteral("Бронь по"));
  LCruiseWork = paneLabel(this);
  LCruiseWork->setToolTip(QStringLiteral("Номер ведомости  DblClick - Просмотр ведомости"));
  LCruise = paneLabel(this);
  LCruise->setToolTip(QStringLiteral("Рейс DblClick - Просмотр"));
  EdInfTime = paneLabel(this);
  // Every value has its caption beside it; a caption shows only while its value does, so that
  // the window never shows a caption over nothing nor a bare number.
  auto captioned = [this, grid](QLabel* value, const QString& caption, int row, int column) {
    QLabel* c = paneLabel(this, caption);
    c->setBuddy(value);
    captions_.push_back({c, value});
    ui::keepRoomWhenHidden(c);
    ui::keepRoomWhenHidden(value);
    grid->addWidget(c, row, column);
    grid->addWidget(value, row, column + 1);
  };
  captioned(LRoute, QStringLiteral("Маршрут"), 1, 0);
  grid->addWidget(EdInfTime, 1, 2, 1, 2);
  captioned(LTimeArr, QStringLiteral("Прибытие"), 1, 4);
  captioned(LCruiseWork, QStringLiteral("Ведомость"), 2, 0);
  captioned(LCruise, QStringLiteral("Рейс"), 2, 2);
  captioned(LDopSeat, QStringLiteral("Доп мест"), 2, 4);
  // The booking row: how many seats are booked and between which stations.
  captioned(LBron, QStringLiteral("Бронь"), 3, 0);
  captioned(LBronFrom, QStringLiteral("с"), 3, 2);
  captioned(LBronTo, QStringLiteral("по"), 3, 4);
  // Columns as wide as their longest value, whatever the trip under the cursor, so that no
  // value pushes its neighbours aside when it appears or changes.
  grid->setColumnMinimumWidth(0, kCaptionWidth);
  grid->setColumnMinimumWidth(1, 330);
  grid->setColumnMinimumWidth(2, 60);
  grid->setColumnMinimumWidth(3, 130);
  grid->setColumnMinimumWidth(4, 80);
  grid->setColumnStretch(5, 1);
  syncCaptions();
  // The list opens under the chosen trip's values, so that the route and arrival of the trip
  // under the cursor stay in sight above it.
  ui::floatBelow(DBGRet_Cruise_St, this, this, this, ui::listHeight(DBGRet_Cruise_St, 8));

  connect(DBGRet_Cruise_St->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { showTripInfo(current.row()); });
}

void TripsPane::declare() {
  form_.field(DBGRet_Cruise_St, kTripHint, [this] {
    const int row = currentRow();
    if (row >= 0) emit tripChosen(row);
    return false;
  });
  keyIn(DBGRet_Cruise_St, Qt::Key_F5, [this] {
    const int row = currentRow();
    if (row >= 0) emit buyOutRequested(row);
  });
  keyIn(DBGRet_Cruise_St, Qt::Key_F6, [this] {
    const int row = currentRow();
    if (row >= 0) emit bookingInfoRequested(row);
  });
  keyIn(DBGRet_Cruise_St, Qt::Key_Delete, [this] { emit counterClearRequested(); });
}

void TripsPane::showList(const QDate& today) {
  today_ = today;
  trips_->setRows(flow_.tripList);
  DBGRet_Cruise_St->show();
  ui::selectFirstRow(DBGRet_Cruise_St);
  showTripInfo(trips_->rowCount() > 0 ? 0 : -1);
  form_.focus(DBGRet_Cruise_St);
}

int TripsPane::currentRow() const {
  const int row = ui::currentRow(DBGRet_Cruise_St);
  return trips_->row(row) ? row : -1;
}

void TripsPane::showTripInfo(int row) {
  const TripRow* t = trips_->row(row);
  if (!t) return;
  LRoute->setText(t->routeName);
  LTimeArr->setText(t->timeArr.toString("HH:mm"));
  LDopSeat->setText(QString::number(t->freeDopSeat));
  // Without a booking the booking row would only show zeros.
  const bool booked = t->bron > 0;
  LBron->setText(booked ? QString::number(t->bron) : QString());
  LBronFrom->setText(booked ? QString::number(t->inBronSt) : QString());
  LBronTo->setText(booked ? QString::number(t->outBronSt) : QString());
  syncCaptions();
}

void TripsPane::syncCaptions() {
  for (const auto& [caption, value] : captions_) {
    const bool shown = !value->text().isEmpty();
    caption->setVisible(shown);
    value->setVisible(shown);
  }
}

void TripsPane::showChosen() {
  if (!flow_.trip) return;
  EdInfTime->setText(QStringLiteral(" Время отправления ") +
                     flow_.trip->timeDept.toString("HH:mm"));
  LCruiseWork->setText(flow_.Roll());
  // The cashier knows the trip by the number the receipt prints; its key stays behind the
  // double click that opens the trip card.
  LCruise->setText(flow_.trip->nomer);
  syncCaptions();
  DBGRet_Cruise_St->hide();
}

void TripsPane::reset() {
  trips_->clear();
  DBGRet_Cruise_St->hide();
  for (QLabel* l :
       {LRoute, LTimeArr, LDopSeat, LBron, LBronFrom, LBronTo, LCruiseWork, LCruise, EdInfTime})
    l->clear();
  syncCaptions();
}

}  // namespace sale
