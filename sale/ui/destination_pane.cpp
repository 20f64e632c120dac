/*
 * Builds the destination pane's grid (departure label, destination field with its floating station
 * list, date with weekday, earliest time) and declares its fields and keys to the form, sharing
 * all choices through flow_. Typing in the destination forgets the chosen station and refills the
 * list from the stations whose name starts with the text. Enter in the list writes the key and
 * name into flow_ and moves to the date, Enter on the date moves to the time, and Enter on the
 * time emits tripsRequested. Group mode, switched by F6 or the combo, empties the destination and
 * locks the field.
 */
#include "sale/ui/destination_pane.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QTableView>
#include <QTimeEdit>

#include "ui/float_below.h"

namespace sale {

namespace {

// Each hint is paired with its field in declare.
const QString kStationHint = QStringLiteral(
    "Укажите станцию назначения Enter - Выбор Esc - Очистить F2-Станция отправления "
    "F3-Удаленная станция F4-Своя станция F6-Группа станций F10 - ВЫХОД");
const QString kStationGridHint =
    QStringLiteral("Enter - Выбор станции назначения F9 - к станции назначения F10 - ВЫХОД");
const QString kDateHint = QStringLiteral(
    "Укажите дату отправления Стрелки - Изменить дату F6-Группа станций F9 - Сброс F10 - ВЫХОД");
const QString kHourHint =
    QStringLiteral("Укажите время отправления с которого показать рейсы F8-Дата F10 - ВЫХОД");

// What group mode shows in the destination field: trips to every destination are listed.
const QString kGroupDestination = QStringLiteral("Москва");

}  // namespace

DestinationPane::DestinationPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent)
    : SalePane(form, flow, parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnMinimumWidth(0, kCaptionWidth);
  int row = 0;

  LDepStation = paneLabel(this);
  LDepStation->setObjectName("LDepStation");
  grid->addWidget(paneLabel(this, QStringLiteral("Станция отправления")), row, 0);
  // Spans three columns so the label lines up over the date, weekday and time cells of the row
  // below.
  grid->addWidget(LDepStation, row++, 1, 1, 3);
  cbStation = new QComboBox(this);
  cbStation->addItems({QStringLiteral("Станция назначения"), QStringLiteral("Группа станций")});
  // Switched with F6 from the destination or the date; the mouse may switch it too. It keeps
  // out of the focus order so that Enter and the arrows never land on it.
  cbStation->setFocusPolicy(Qt::NoFocus);
  EdFStation = new QLineEdit(this);
  EdFStation->setObjectName("EdFStation");
  grid->addWidget(cbStation, row, 0);
  grid->addWidget(EdFStation, row++, 1, 1, 3);
  stations_ = new ui::RowsModelOf<CategoryRow>(
      {QStringLiteral("Станция")}, [](const CategoryRow& s) { return QStringList{s.name}; }, this);
  DBGStation = ui::listView(stations_, QStringLiteral("DBGStation"), this);
  // The list floats under the destination field instead of taking a grid cell, sized for 8 rows.
  ui::floatBelow(DBGStation, EdFStation, EdFStation, EdFStation, ui::listHeight(DBGStation, 8));

  DtSelTicket = new QDateEdit(this);
  DtSelTicket->setObjectName("DtSelTicket");
  DtSelTicket->setDisplayFormat("dd.MM.yyyy");
  LWeek = paneLabel(this);
  DtHour = new QTimeEdit(this);
  DtHour->setObjectName("DtHour");
  DtHour->setDisplayFormat("HH:mm");
  grid->addWidget(paneLabel(this, QStringLiteral("Дата")), row, 0);
  grid->addWidget(DtSelTicket, row, 1);
  grid->addWidget(LWeek, row, 2);
  grid->addWidget(DtHour, row++, 3);

  // activated fires only on a user's pick, and toggleGroupMode's own setCurrentIndex does not emit
  // it, so there is no loop; picking the mode already in force does nothing.
  connect(cbStation, &QComboBox::activated, this, [this](int index) {
    if ((index == 1) != flow_.groupMode) toggleGroupMode();
  });
  connect(EdFStation, &QLineEdit::textEdited, this, &DestinationPane::stationTyped);
  // dateChanged also fires for the arrow keys and reset's setDate, so the weekday and flow_.date
  // stay in step with the field however the date changes.
  connect(DtSelTicket, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    LWeek->setText(WeekdayName(d));
    flow_.date = d;
  });
}

void DestinationPane::declare() {
  form_.field(EdFStation, kStationHint, [this] { return stationEnter(); })
      .field(DBGStation, kStationGridHint,
             [this] {
               takeStation();
               return false;
             })
      .field(DtSelTicket, kDateHint,
             [this] {
               form_.focus(DtHour);
               return false;
             })
      .field(DtHour, kHourHint, [this] {
        emit tripsRequested();
        return false;
      });

  // Clearing the key as well as the text keeps stationEnter from skipping to the date on a stale
  // choice.
  escIn(EdFStation, [this] {
    EdFStation->clear();
    flow_.destination = 0;
    flow_.destinationText.clear();
    DBGStation->hide();
  });
  keyIn(EdFStation, Qt::Key_F2, [this] {
    // No chooser, a cancelled choice or a non-positive key leave the departure station as it was.
    if (!chooseDeparture) return;
    const auto chosen = chooseDeparture();
    if (!chosen || chosen->first <= 0) return;
    flow_.departure = chosen->first;
    LDepStation->setText(chosen->second);
  });
  keyIn(EdFStation, Qt::CTRL | Qt::Key_F2, [this] {
    // Makes the chosen destination the departure station; does nothing before a destination is
    // chosen.
    if (flow_.destination <= 0) return;
    flow_.departure = flow_.destination;
    LDepStation->setText(flow_.destinationText);
  });
  keyIn(EdFStation, Qt::Key_F3, [this] { emit linkRequested(); });
  keyIn(EdFStation, Qt::Key_F4, [this] { emit unlinkRequested(); });
  keyIn(EdFStation, Qt::Key_F5, [this] { emit cashInfoRequested(); });
  keyIn(EdFStation, Qt::Key_F1, [this] { emit dayTripsRequested(); });
  keyIn(EdFStation, Qt::Key_F6, [this] { toggleGroupMode(); });
  keyIn(DBGStation, Qt::Key_F9, [this] { focusStation(); });
  // One day per arrow press; the dateChanged handler updates the weekday and flow_.date.
  keyIn(DtSelTicket, Qt::Key_Up, [this] { DtSelTicket->setDate(DtSelTicket->date().addDays(1)); });
  keyIn(DtSelTicket, Qt::Key_Down,
        [this] { DtSelTicket->setDate(DtSelTicket->date().addDays(-1)); });
  keyIn(DtSelTicket, Qt::Key_F6, [this] { toggleGroupMode(); });
  keyIn(DtHour, Qt::Key_F8, [this] { focusDate(); });
}

void DestinationPane::reset(const QDate& today) {
  // Undoes the widget side of group mode: field writable, combo on "Станция назначения", list
  // enabled.
  EdFStation->setReadOnly(false);
  cbStation->setCurrentIndex(0);
  DBGStation->setEnabled(true);
  EdFStation->setText(flow_.destinationText);
  DBGStation->hide();
  stations_->clear();
  // The name lookup goes to the database; under guarded a failure there is shown and the date and
  // time below are still reset.
  guarded([&] { LDepStation->setText(flow_.StationName(flow_.departure)); });
  DtSelTicket->setDate(today);
  LWeek->setText(WeekdayName(today));
  // 00:00 stands for no earliest time.
  DtHour->setTime(QTime(0, 0));
}

QWidget* DestinationPane::firstField() const {
  // The cast gives both branches of the conditional one pointer type.
  return flow_.destination > 0 ? static_cast<QWidget*>(DtSelTicket) : EdFStation;
}

void DestinationPane::focusStation() {
  form_.focus(EdFStation);
}

void DestinationPane::focusDate() {
  form_.focus(DtSelTicket);
}

QDate DestinationPane::date() const {
  return DtSelTicket->date();
}

QTime DestinationPane::earliest() const {
  return DtHour->time();
}

void DestinationPane::clearEarliest() {
  DtHour->setTime(QTime(0, 0));
}

void DestinationPane::showDestination() {
  EdFStation->setText(flow_.destinationText);
}

void DestinationPane::stationTyped(const QString& text) {
  // The field is read-only in group mode, whose text must not clear anything.
  if (flow_.groupMode) return;
  // textEdited fires only on user edits, not on setText, so any keystroke forgets the chosen
  // station while takeStation's own setText keeps it.
  flow_.destination = 0;
  flow_.destinationText.clear();
  stations_->clear();
  if (text.trimmed().isEmpty()) {
    DBGStation->hide();
    return;
  }
  std::vector<CategoryRow> found;
  if (!guarded([&] { found = flow_.StationsByPrefix(text); })) return;
  stations_->setRows(std::move(found));
  ui::selectFirstRow(DBGStation);
  // The list shows only when the prefix found something; the first row is preselected so Enter
  // takes it.
  DBGStation->setVisible(stations_->rowCount() > 0);
}

bool DestinationPane::stationEnter() {
  // Enter skips to the date in group mode or when the field still shows exactly the chosen
  // station's name. After a chosen station has been edited by one letter, the destination is 0, so
  // Enter opens the list instead.
  if (flow_.groupMode || (flow_.destination > 0 && !flow_.destinationText.isEmpty() &&
                          EdFStation->text() == flow_.destinationText)) {
    focusDate();
    return false;
  }
  if (!EdFStation->text().trimmed().isEmpty() && stations_->rowCount() > 0) {
    DBGStation->show();
    form_.focus(DBGStation);
  }
  return false;
}

void DestinationPane::takeStation() {
  const CategoryRow* s = stations_->row(ui::currentRow(DBGStation));
  // Null when the list has no current row; nothing changes.
  if (!s) return;
  flow_.destination = s->id;
  flow_.destinationText = s->name;
  EdFStation->setText(flow_.destinationText);
  DBGStation->hide();
  focusDate();
}

void DestinationPane::toggleGroupMode() {
  // The flag flips first so the combo index set next matches the new mode.
  flow_.groupMode = !flow_.groupMode;
  cbStation->setCurrentIndex(flow_.groupMode ? 1 : 0);
  if (flow_.groupMode) {
    stations_->clear();
    DBGStation->hide();
    DBGStation->setEnabled(false);
    flow_.destination = 0;
    flow_.destinationText.clear();
    EdFStation->setText(kGroupDestination);
    EdFStation->setReadOnly(true);
    focusDate();
  } else {
    // Leaving group mode leaves the destination 0, so a station must be typed and chosen again.
    EdFStation->clear();
    EdFStation->setReadOnly(false);
    DBGStation->setEnabled(true);
  }
}

}  // namespace sale
