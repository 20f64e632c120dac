/*
 * A diagnostics pane, hidden until Ctrl+D, that shows the window's seat state. Each page from
 * SeatStatePages becomes a tab of lists, filled or emptied on demand by its own buttons or by the
 * two buttons for all pages. A log tab gets a line each time the seat state is rebuilt. A further
 * tab lists the sold segments of a typed seat, read from the database for the current instance.
 * Pages are laid out once from an empty SeatState; fill copies lines by page and list index from
 * the current one.
 */
#include "sale/ui/debug_pane.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

#include "ui/filters.h"

namespace sale {

namespace {

const QString kSelSeatHint =
    QStringLiteral("Укажите место и нажмите Enter Esc - Очистить F10 - ВЫХОД");

// The buttons take no focus and are not auto-default, so keyboard focus and Enter stay with the
// form's fields.
QPushButton* button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

DebugPane::DebugPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent)
    : SalePane(form, flow, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  GbInformation = new QGroupBox(this);
  GbInformation->setObjectName("GbInformation");
  layout->addWidget(GbInformation);
  auto* box = new QVBoxLayout(GbInformation);
  PcInformation = new QTabWidget(GbInformation);
  PcInformation->setObjectName("PcInformation");
  box->addWidget(PcInformation);

  // The pages of the sets: their captions and lists come from the rules, empty until asked.
  for (const SeatStatePage& p : SeatStatePages(trips::SeatState())) {
    auto* page = new QWidget(PcInformation);
    auto* pl = new QVBoxLayout(page);
    SetPage set;
    auto* lists = new QHBoxLayout;
    for (const SeatStateList& l : p.lists) {
      auto* column = new QVBoxLayout;
      if (!l.caption.isEmpty()) column->addWidget(new QLabel(l.caption, page));
      auto* list = new QListWidget(page);
      list->setFocusPolicy(Qt::NoFocus);
      column->addWidget(list);
      lists->addLayout(column);
      set.lists.push_back(list);
    }
    pl->addLayout(lists);
    auto* buttons = new QHBoxLayout;
    set.fill = button(QStringLiteral("Получить информацию"), page);
    set.clear = button(QStringLiteral("Очистить информацию"), page);
    buttons->addWidget(set.fill);
    buttons->addWidget(set.clear);
    pl->addLayout(buttons);
    // The page's position is captured by value rather than as a reference to set, because pages_
    // may reallocate as pages are pushed.
    const size_t index = pages_.size();
    connect(set.fill, &QPushButton::clicked, this, [this, index] { fill(index); });
    connect(set.clear, &QPushButton::clicked, this, [this, index] { clear(index); });
    pages_.push_back(set);
    PcInformation->addTab(page, p.caption);
  }

  MemoLog = new QPlainTextEdit(PcInformation);
  MemoLog->setObjectName("MemoLog");
  MemoLog->setReadOnly(true);
  MemoLog->setFocusPolicy(Qt::NoFocus);
  PcInformation->addTab(MemoLog, QStringLiteral("Лог"));

  auto* soldPage = new QWidget(PcInformation);
  auto* sl = new QVBoxLayout(soldPage);
  EdSelSeat = new QLineEdit(soldPage);
  EdSelSeat->setObjectName("EdSelSeat");
  ui::setDigitField(EdSelSeat);
  sold_ = new ui::RowsModelOf<SoldSeatSegment>(
      {QStringLiteral("Место"), QStringLiteral("Откуда"), QStringLiteral("Куда"),
       QStringLiteral("От"), QStringLiteral("До")},
      [](const SoldSeatSegment& s) {
        return QStringList{QString::number(s.seat), s.from, s.to, QString::number(s.ordFrom),
                           QString::number(s.ordTo)};
      },
      this);
  DBGSelSeat = ui::listView(sold_, QStringLiteral("DBGSelSeat"), soldPage);
  DBGSelSeat->setFocusPolicy(Qt::NoFocus);
  sl->addWidget(new QLabel(QStringLiteral("Место"), soldPage));
  sl->addWidget(EdSelSeat);
  sl->addWidget(DBGSelSeat);
  PcInformation->addTab(soldPage, QStringLiteral("Проданное место"));

  auto* all = new QHBoxLayout;
  BtFillAll = button(QStringLiteral("Получить всю информацию"), GbInformation);
  BtClearAll = button(QStringLiteral("Очистить всю информацию"), GbInformation);
  all->addWidget(BtFillAll);
  all->addWidget(BtClearAll);
  box->addLayout(all);
  connect(BtFillAll, &QPushButton::clicked, this, [this] {
    // Fills every page in turn from a freshly built page list each time.
    for (size_t i = 0; i < pages_.size(); ++i) fill(i);
  });
  connect(BtClearAll, &QPushButton::clicked, this, [this] {
    for (size_t i = 0; i < pages_.size(); ++i) clear(i);
  });

  // The pane starts hidden; only Ctrl+D through toggle shows it.
  setVisible(false);
}

void DebugPane::declare() {
  // Last in the order: Enter elsewhere never walks into the view.
  form_.field(EdSelSeat, kSelSeatHint, [this] {
    listSoldSeat();
    return false;
  });
  escIn(EdSelSeat, [this] { clearSoldSeat(); });
  form_.key(Qt::CTRL | Qt::Key_D, [this] { toggle(); });
}

void DebugPane::toggle() {
  // The caption is refreshed before showing, so the title reflects the current seat state.
  showCaption();
  setVisible(!isVisible());
}

void DebugPane::seatStateBuilt() {
  showCaption();
  // Appends one line, for example "12:05:30 345: <caption>, свободно 12": the clock, the instance,
  // the seat state's caption and the number of free seats.
  MemoLog->appendPlainText(QTime::currentTime().toString("HH:mm:ss") + QStringLiteral(" ") +
                           QString::number(flow_.cruiseWork) + QStringLiteral(": ") +
                           SeatStateCaption(flow_.seats) + QStringLiteral(", свободно ") +
                           QString::number(flow_.seats.FreeMas.size()));
}

void DebugPane::reset() {
  showCaption();
}

void DebugPane::showCaption() {
  GbInformation->setTitle(SeatStateCaption(flow_.seats));
}

void DebugPane::fill(size_t page) {
  // The pages are rebuilt from flow_.seats on each call; each list is cleared before its lines are
  // added, so repeated clicks don't duplicate them.
  const std::vector<SeatStatePage> pages = SeatStatePages(flow_.seats);
  const SetPage& set = pages_[page];
  for (size_t i = 0; i < set.lists.size(); ++i) {
    set.lists[i]->clear();
    set.lists[i]->addItems(pages[page].lists[i].lines);
  }
}

void DebugPane::clear(size_t page) {
  for (QListWidget* l : pages_[page].lists) l->clear();
}

// The grid is emptied first, so no instance or a failed read leaves it empty. A blank field passes
// no seat; text that is not a number reads as seat 0.
void DebugPane::listSoldSeat() {
  sold_->clear();
  if (flow_.cruiseWork <= 0) return;
  const QString typed = EdSelSeat->text().trimmed();
  std::optional<int> seat;
  if (!typed.isEmpty()) seat = typed.toInt();
  std::vector<SoldSeatSegment> rows;
  if (guarded([&] { rows = SoldSeatSegments(flow_.db(), flow_.cruiseWork, seat); }))
    sold_->setRows(std::move(rows));
}

void DebugPane::clearSoldSeat() {
  EdSelSeat->clear();
  sold_->clear();
}

}  // namespace sale
