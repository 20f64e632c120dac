/*
 * Holds a group of seats on the sale flow's instance: EdKolSeat takes a count, a one-row table
 * shows the held seat numbers, and ДА/НЕТ answer whether to sell them. ask opens the count field,
 * and pick holds seats from flow_.seats.FreeMas through group_. addSeat holds one extra seat, and
 * cancelAnd and reset release the whole group. GroupSale and SaleFlow are shared by reference with
 * the owner, which learns of every result only through the signals. declare must be called to
 * register the fields and keys with form_.
 */
#include "sale/ui/group_pane.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "base/messages.h"
#include "ui/formbase.h"

namespace sale {

namespace {

// At most 15 seat numbers are drawn. With 18 held, 15 cells are filled while the title still says
// 18.
constexpr int kCells = 15;

const QString kKolSeatHint = QStringLiteral(
    "Укажите количество мест Enter - от указанного места F4 - с первого свободного F8-Место "
    "F10 - ВЫХОД");
const QString kYesHint =
    QStringLiteral("Enter - продавать по одному F3 - продать все  Esc,F9 - отменить F10 - ВЫХОД");
const QString kNoHint = QStringLiteral("Enter - отменить резерв");
const QString kNoInformation = QStringLiteral(" Отсутствует информация ");
const QString kNoFreeSeats = QStringLiteral(" Отсутствуют свободные места ");
const QString kSeatsGone = QStringLiteral("ВНИМАНИЕ ДАННЫЕ МЕСТА УЖЕ ПРОДАНЫ ПОВТОРИТЕ ПОПЫТКУ");

}  // namespace

GroupPane::GroupPane(ui::FormBase& form, SaleFlow& flow, GroupSale& group, QWidget* parent)
    : SalePane(form, flow, parent), group_(group) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnMinimumWidth(0, kCaptionWidth);

  EdKolSeat = new QLineEdit(this);
  EdKolSeat->setObjectName("EdKolSeat");
  EdKolSeat->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]?")), this));
  grid->addWidget(paneLabel(this, QStringLiteral("Мест для группы")), 0, 0);
  EdKolSeat->setMaximumWidth(80);
  grid->addWidget(EdKolSeat, 0, 1);

  GbReserve = new QGroupBox(this);
  GbReserve->setObjectName("GbReserve");
  // The held seats and the question on one line beside the count, so that the room kept for
  // them while no group is held is one row of the window.
  auto* gl = new QHBoxLayout(GbReserve);
  gl->setContentsMargins(6, 2, 6, 4);
  // One row of seat numbers: a drawing, not a list of rows.
  sgReserve = new QTableWidget(1, kCells, GbReserve);
  sgReserve->setObjectName("sgReserve");
  sgReserve->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgReserve->setFocusPolicy(Qt::NoFocus);
  sgReserve->horizontalHeader()->hide();
  sgReserve->verticalHeader()->hide();
  sgReserve->horizontalHeader()->setDefaultSectionSize(32);
  sgReserve->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sgReserve->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Fixed to exactly 15 cells of 32 pixels plus the frame, one row high. With both scroll bars
  // off, nothing outside that is reachable.
  sgReserve->setFixedSize(
      kCells * 32 + 2 * sgReserve->frameWidth(),
      sgReserve->verticalHeader()->defaultSectionSize() + 2 * sgReserve->frameWidth());
  EdYes = new QLineEdit(QStringLiteral("ДА"), GbReserve);
  EdYes->setObjectName("EdYes");
  EdYes->setReadOnly(true);
  EdNo = new QLineEdit(QStringLiteral("НЕТ"), GbReserve);
  EdNo->setObjectName("EdNo");
  EdNo->setReadOnly(true);
  gl->addWidget(sgReserve);
  gl->addWidget(EdYes);
  gl->addWidget(EdNo);
  grid->addWidget(GbReserve, 0, 2);
  grid->setColumnStretch(2, 1);

  // Both start hidden but keep their room, so showing them later does not shift the window's
  // layout.
  EdKolSeat->hide();
  GbReserve->hide();
  ui::keepRoomWhenHidden(EdKolSeat);
  ui::keepRoomWhenHidden(GbReserve);
}

void GroupPane::declare() {
  form_
      .field(EdKolSeat, kKolSeatHint,
             [this] {
               // Enter holds seats from the seat in seatField when it is set, otherwise from 0,
               // asking for a fresh sum. F4 always starts from 0 and does not.
               pick(seatField ? seatField() : 0, true);
               return false;
             })
      .field(EdYes, kYesHint,
             [this] {
               emit sellRequested(false);
               return false;
             })
      .field(EdNo, kNoHint, [this] {
        cancelAnd(&GroupPane::resetRequested);
        return false;
      });
  keyIn(EdKolSeat, Qt::Key_F4, [this] { pick(0, false); });
  keyIn(EdKolSeat, Qt::Key_F8, [this] {
    EdKolSeat->hide();
    emit backRequested();
  });
  keyIn(EdKolSeat, Qt::Key_F2, [this] { emit seatMapRequested(false); });
  keyIn(EdKolSeat, Qt::CTRL | Qt::Key_F2, [this] { emit seatMapRequested(true); });
  keyIn(EdKolSeat, Qt::Key_F3, [this] { emit seatMapHidden(); });
  keyIn(EdYes, Qt::Key_F3, [this] { emit sellRequested(true); });
  keyIn(EdYes, Qt::Key_F5, [this] { emit groupMapRequested(false); });
  keyIn(EdYes, Qt::CTRL | Qt::Key_F5, [this] { emit groupMapRequested(true); });
  keyIn(EdYes, Qt::Key_Right, [this] { form_.focus(EdNo); });
  keyIn(EdYes, Qt::Key_F9, [this] { cancelAnd(&GroupPane::resetRequested); });
  escIn(EdYes, [this] { cancelAnd(&GroupPane::resetRequested); });
  keyIn(EdYes, Qt::Key_F10, [this] { cancelAnd(&GroupPane::closeRequested); });
  keyIn(EdNo, Qt::Key_Left, [this] { form_.focus(EdYes); });
}

void GroupPane::ask() {
  // Ignored without an instance. The field is cleared each time, so an old count never carries
  // over.
  if (flow_.cruiseWork <= 0) return;
  EdKolSeat->clear();
  // On a transit instance seats are not chosen: nothing can be typed.
  EdKolSeat->setReadOnly(flow_.transit);
  EdKolSeat->show();
  form_.focus(EdKolSeat);
}

bool GroupPane::pick(int start, bool freshSum) {
  const QString typed = EdKolSeat->text().trimmed();
  if (typed.isEmpty()) {
    base::messages().showMessage(kNoInformation);
    return false;
  }
  GroupHoldRequest r{flow_.cruiseWork, flow_.departure, flow_.destination, flow_.cashier(),
                     flow_.desk()};
  bool noFree = false;
  // Picked from the free seats the window last saw; holding each seat is what decides.
  const int taken = group_.Pick(flow_.seats.FreeMas, typed.toInt(), start, r, &noFree);
  if (taken <= 0) {
    showGroup();
    if (noFree) {
      base::messages().showMessage(kNoFreeSeats);
      return false;
    }
    base::messages().showMessage(kSeatsGone);
    // Lost seats send the sale back to its start, while "no free seats" only shows a message and
    // keeps the count field open.
    emit resetRequested();
    return false;
  }
  // Redraws the seat map so the newly held seats no longer show as free, then hides the count
  // field and moves to ДА.
  guarded([this] { flow_.RebuildSeats(); });
  EdKolSeat->hide();
  showGroup();
  emit held(freshSum);
  focusYes();
  return true;
}

bool GroupPane::addSeat(int seat) {
  // A seat already in the queue, a seat number of 0 or less, or a group already at kMaxSeats is
  // refused without a message and without trying to hold it.
  for (const GroupEntry& e : group_.queue())
    if (e.seat == seat) return false;
  if (seat <= 0 || group_.count() >= GroupSale::kMaxSeats) return false;
  const GroupHoldRequest r{flow_.cruiseWork, flow_.departure, flow_.destination, flow_.cashier(),
                           flow_.desk()};
  // Held like every seat of a group: through the instance's lock, or the whole group goes.
  if (!group_.Add(seat, r)) {
    showGroup();
    base::messages().showMessage(kSeatsGone);
    emit resetRequested();
    return false;
  }
  guarded([this] { flow_.RebuildSeats(); });
  showGroup();
  return true;
}

void GroupPane::showGroup() {
  // Cleared first so that a smaller group leaves no stale numbers in the later cells. The box is
  // hidden whenever the group is empty.
  sgReserve->clearContents();
  const auto& q = group_.queue();
  for (int i = 0; i < static_cast<int>(q.size()) && i < kCells; ++i)
    sgReserve->setItem(0, i, new QTableWidgetItem(QString::number(q[static_cast<size_t>(i)].seat)));
  GbReserve->setTitle(QStringLiteral("Места для резерва ") + QString::number(group_.count()));
  GbReserve->setVisible(!group_.empty());
}

void GroupPane::focusYes() {
  if (!group_.empty()) form_.focus(EdYes);
}

// Releases the whole group, redraws, then emits whichever signal `after` names, resetRequested or
// closeRequested.
void GroupPane::cancelAnd(void (GroupPane::*after)()) {
  group_.Cancel();
  showGroup();
  emit(this->*after)();
}

// Releases and hides like cancelAnd, but emits no signal, for use when the owner itself resets the
// sale.
void GroupPane::reset() {
  group_.Cancel();
  EdKolSeat->clear();
  EdKolSeat->hide();
  showGroup();
}

}  // namespace sale
