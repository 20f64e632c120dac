/*
 * Builds the seat row with its count of additional places, the floating "Салон" map, and the
 * baggage row with the booking code beside it. Enter walks booking code, seat, map and baggage.
 * The seat is checked by flow_.SeatCheck unless it is a group's seat, the baggage by
 * flow_.BaggageCheck, and every outcome leaves through signals. The map comes from flow_.SeatMap
 * and is drawn cell by cell into a 4×20 table. It either picks the seat (Enter puts the number in
 * the seat field and moves on to the baggage) or, while groupPick_ is set by showGroupMap, offers
 * seats to the group one after another. hideSeatMap always clears groupPick_, so every way of
 * hiding the map ends a group pick.
 */
#include "sale/ui/seat_pane.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/messages.h"
#include "ui/filters.h"
#include "ui/float_below.h"
#include "ui/formbase.h"

namespace sale {

namespace {

// The seat map's shape: the bus drawn as rows of seats.
constexpr int kSeatRows = 4;
// 20 columns by 4 rows gives 80 cells; showSeatMap drops any cell beyond them.
constexpr int kSeatColumns = 20;
constexpr int kSeatCellWidth = 32;

const QString kKodPrevHint = QStringLiteral(
    "Укажите код брони и нажмите Enter F8-Дата F9 - к станции назначения F10 - ВЫХОД");
const QString kSeatHint = QStringLiteral(
    "Укажите место F2-Схема салона Ctrl+F2-Свободные места F3-Скрыть схему F4-Анулировать "
    "билет F5-Выбор места F8-Категория F9 - Сброс F10 - ВЫХОД");
const QString kSeatMapHint =
    QStringLiteral("Enter - Выбор места Esc - Назад F9 - Сброс F10 - ВЫХОД");
const QString kBaggageHint =
    QStringLiteral("Укажите количество мест багажа F8-Место F9 - Сброс F10 - ВЫХОД");

}  // namespace

SeatPane::SeatPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent)
    : SalePane(form, flow, parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnMinimumWidth(0, kCaptionWidth);
  int row = 0;

  sbPrev = paneLabel(this, QStringLiteral("Код брони"));
  EdKod_Prev = new QLineEdit(this);
  EdKod_Prev->setObjectName("EdKod_Prev");
  // Digits, never a leading 0.
  EdKod_Prev->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]{0,8}")), this));

  EdPlace = new QLineEdit(this);
  EdPlace->setObjectName("EdPlace");
  ui::setDigitField(EdPlace, true);
  // Starts at "0"; showAdditionalSeats writes the size of flow_.seats.FreeMasFirst here.
  LDopKol = paneLabel(this, QStringLiteral("0"));
  LDopKol->setToolTip(QStringLiteral("Доп к-во мест"));
  // The free additional places of the chosen instance; before a trip is chosen there is none.
  LDopKolCaption = paneLabel(this, QStringLiteral("Доп мест свободно"));
  LDopKolCaption->setBuddy(LDopKol);
  auto* dop = new QHBoxLayout;
  dop->addWidget(LDopKolCaption);
  dop->addWidget(LDopKol);
  dop->addStretch(1);
  grid->addWidget(paneLabel(this, QStringLiteral("Место")), row, 0);
  grid->addWidget(EdPlace, row, 1);
  grid->addLayout(dop, row++, 2, 1, 2);

  GbSeat = new QGroupBox(QStringLiteral("Салон"), this);
  auto* sl = new QVBoxLayout(GbSeat);
  CbAllInfo = new QCheckBox(QStringLiteral("Вся информация"), GbSeat);
  CbAllInfo->setFocusPolicy(Qt::NoFocus);
  // A drawing of the bus, not a list of rows: a plain table widget serves it.
  sgSeat = new QTableWidget(kSeatRows, kSeatColumns, GbSeat);
  sgSeat->setObjectName("sgSeat");
  sgSeat->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgSeat->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab leaves the map instead of walking its cells.
  sgSeat->setTabKeyNavigation(false);
  sgSeat->horizontalHeader()->hide();
  sgSeat->verticalHeader()->hide();
  sgSeat->horizontalHeader()->setDefaultSectionSize(kSeatCellWidth);
  // The height is fixed to the four rows, so the map never scrolls vertically.
  sgSeat->setFixedHeight(ui::listHeight(sgSeat, kSeatRows));
  sl->addWidget(CbAllInfo);
  sl->addWidget(sgSeat);

  EdBg = new QLineEdit(this);
  EdBg->setObjectName("EdBg");
  ui::setDigitField(EdBg);
  grid->addWidget(paneLabel(this, QStringLiteral("Багаж")), row, 0);
  grid->addWidget(EdBg, row, 1);
  // The booking code of a buy-out shares the baggage row: it is asked only for a buy-out, and a
  // row of its own would stand empty for every other sale.
  auto* code = new QHBoxLayout;
  code->addWidget(sbPrev);
  code->addWidget(EdKod_Prev);
  grid->addLayout(code, row++, 2, 1, 2);

  // The pane watches the seat field's focus in eventFilter.
  EdPlace->installEventFilter(this);
  // reset hides the booking code and the additional places; keeping their room stops the rows from
  // shifting when they come and go.
  for (QWidget* w : std::initializer_list<QWidget*>{sbPrev, EdKod_Prev, LDopKol, LDopKolCaption})
    ui::keepRoomWhenHidden(w);
  // The map opens over the baggage field: while it is open the cashier is choosing the seat.
  ui::floatBelow(GbSeat, EdPlace, this, this);
}

void SeatPane::declare() {
  // Focus order: booking code, seat, map, baggage.
  form_
      .field(EdKod_Prev, kKodPrevHint,
             [this] {
               emit bookingCodeEntered();
               return false;
             })
      .field(EdPlace, kSeatHint, [this] { return seatEnter(); })
      .field(sgSeat, kSeatMapHint,
             [this] {
               takeSeatCell();
               return false;
             })
      .field(EdBg, kBaggageHint, [this] { return baggageEnter(); });

  keyIn(EdKod_Prev, Qt::Key_F8, [this] { emit dateRequested(); });
  // F2 and Ctrl+F2 only show the map (all seats, free seats); F5 also moves the focus into it to
  // pick a seat.
  keyIn(EdPlace, Qt::Key_F2, [this] { showSeatMap(false, false); });
  keyIn(EdPlace, Qt::CTRL | Qt::Key_F2, [this] { showSeatMap(true, false); });
  keyIn(EdPlace, Qt::Key_F3, [this] { hideSeatMap(); });
  keyIn(EdPlace, Qt::Key_F4, [this] { emit annulRequested(); });
  keyIn(EdPlace, Qt::Key_F5, [this] { showSeatMap(false, true); });
  keyIn(EdPlace, Qt::Key_F6, [this] { emit groupRequested(); });
  keyIn(EdPlace, Qt::Key_F8, [this] { emit categoryRequested(); });
  // Esc in the seat field only hides the map.
  escIn(EdPlace, [this] { hideSeatMap(); });
  // Esc in an ordinary pick goes back to the seat field and leaves the map open; in a group pick
  // the map is hidden and the window is told.
  escIn(sgSeat, [this] {
    if (!groupPick_) {
      focusSeat();
      return;
    }
    hideSeatMap();
    emit groupMapLeft();
  });
  keyIn(EdBg, Qt::Key_F8, [this] { emit seatOrCategoryRequested(); });
}

void SeatPane::setSeatsChosen(bool on) {
  EdPlace->setEnabled(on);
}

bool SeatPane::seatEnabled() const {
  return EdPlace->isEnabled();
}

// The booking code is hidden again, so bookingCode() is empty and SeatCheck sees no booking until
// showBookingCode.
void SeatPane::reset() {
  EdKod_Prev->clear();
  EdKod_Prev->hide();
  sbPrev->hide();
  EdPlace->clear();
  // Undoes the read-only state left by fixSeat, propose or eventFilter.
  EdPlace->setReadOnly(false);
  groupSeat_ = false;
  EdBg->clear();
  hideSeatMap();
  LDopKol->setText(QStringLiteral("0"));
  LDopKol->hide();
  LDopKolCaption->hide();
}

void SeatPane::propose(int seat) {
  groupSeat_ = false;
  // 0 leaves the field empty, and Enter on an empty field resets the window.
  EdPlace->setText(seat != 0 ? QString::number(seat) : QString());
  // On a transit sale the proposal cannot be typed over.
  EdPlace->setReadOnly(flow_.transit);
  showAdditionalSeats();
}

void SeatPane::clearBaggage() {
  EdBg->clear();
}

void SeatPane::focusSeat() {
  form_.focus(EdPlace);
}

void SeatPane::focusBaggage() {
  form_.focus(EdBg);
}

QString SeatPane::seatText() const {
  return EdPlace->text();
}

QString SeatPane::bookingCode() const {
  // A hidden field counts as no code, whatever text it holds.
  return EdKod_Prev->isHidden() ? QString() : EdKod_Prev->text();
}

void SeatPane::showBookingCode() {
  sbPrev->show();
  EdKod_Prev->show();
  form_.focus(EdKod_Prev);
}

void SeatPane::fixSeat(int seat) {
  EdPlace->setText(QString::number(seat));
  EdPlace->setReadOnly(true);
  // groupSeat_ makes seatEnter skip SeatCheck; only propose and reset clear it.
  groupSeat_ = true;
}

QString SeatPane::baggageText() const {
  return EdBg->text();
}

bool SeatPane::eventFilter(QObject* watched, QEvent* event) {
  // An additional place ("0") is not typed over once proposed.
  if (watched == EdPlace && event->type() == QEvent::FocusIn && EdPlace->text().trimmed() == "0")
    EdPlace->setReadOnly(true);
  // The event is always passed on, never consumed.
  return SalePane::eventFilter(watched, event);
}

void SeatPane::showAdditionalSeats() {
  LDopKol->setText(QString::number(flow_.seats.FreeMasFirst.size()));
  LDopKol->show();
  LDopKolCaption->show();
  // The window refreshes whatever depends on the seat state.
  emit seatsShown();
}

bool SeatPane::seatEnter() {
  const QString text = EdPlace->text().trimmed();
  // A blank seat field starts the window over instead of being checked.
  if (text.isEmpty()) {
    emit resetRequested();
    return false;
  }
  // A group's seat is held by its own placeholder: the map shows it taken, and it is sold.
  const QString refusal =
      groupSeat_ ? QString() : flow_.SeatCheck(text, !bookingCode().trimmed().isEmpty());
  // On a refusal the map is left as it is and the window chooses the seat or category field.
  if (!refusal.isEmpty()) {
    base::messages().showMessage(refusal);
    emit seatOrCategoryRequested();
    return false;
  }
  // An accepted seat closes the map and moves on to the baggage.
  hideSeatMap();
  focusBaggage();
  return false;
}

void SeatPane::showSeatMap(bool freeView, bool choose) {
  QString refusal;
  QStringList cells;
  // A database error is shown by guarded; a refusal is shown here. In both cases nothing is drawn
  // and the map keeps its state.
  if (!guarded([&] { cells = flow_.SeatMap(freeView, &refusal); })) return;
  if (!refusal.isEmpty()) {
    base::messages().showMessage(refusal);
    return;
  }
  showAdditionalSeats();
  // Cells fill the table row by row: cell i goes to row i / 20, column i % 20, so cell 25 lands in
  // row 1, column 5.
  sgSeat->clearContents();
  for (int i = 0; i < cells.size() && i < kSeatRows * kSeatColumns; ++i)
    sgSeat->setItem(i / kSeatColumns, i % kSeatColumns, new QTableWidgetItem(cells[i]));
  // The check box only mirrors the view; it has no focus and is not read.
  CbAllInfo->setChecked(!freeView);
  GbSeat->show();
  if (choose) {
    // When choosing, the cursor starts at the top-left cell and the focus moves into the map.
    sgSeat->setCurrentCell(0, 0);
    form_.focus(sgSeat);
  }
}

void SeatPane::hideSeatMap() {
  groupPick_ = false;
  GbSeat->hide();
}

void SeatPane::showGroupMap(bool freeView) {
  showSeatMap(freeView, true);
  // If the map stays hidden after the call, the group pick does not start.
  if (GbSeat->isHidden()) return;
  groupPick_ = true;
  groupFreeView_ = freeView;
}

void SeatPane::refreshGroupMap() {
  if (!groupPick_) return;
  // showGroupMap puts the cursor back at 0, 0, so the old cell is restored after it; -1 means
  // there was no current cell.
  const int row = sgSeat->currentRow();
  const int column = sgSeat->currentColumn();
  showGroupMap(groupFreeView_);
  if (row >= 0 && column >= 0) sgSeat->setCurrentCell(row, column);
}

void SeatPane::takeSeatCell() {
  const QTableWidgetItem* item = sgSeat->currentItem();
  if (!item) return;
  // A cell that does not read as a seat above 0 is ignored, and the map keeps the focus.
  const int seat = SeatOfMapCell(item->text());
  if (seat <= 0) return;
  // In a group pick the seat is only offered: the seat field is not touched and the map stays
  // open.
  if (groupPick_) {
    emit groupSeatChosen(seat);
    return;
  }
  EdPlace->setText(QString::number(seat));
  hideSeatMap();
  focusBaggage();
}

bool SeatPane::baggageEnter() {
  // The raw text is checked; on a refusal the focus stays on the baggage.
  const QString refusal = flow_.BaggageCheck(EdBg->text());
  if (!refusal.isEmpty()) {
    base::messages().showMessage(refusal);
    return false;
  }
  emit baggageConfirmed();
  return false;
}

}  // namespace sale
