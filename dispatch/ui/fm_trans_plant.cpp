// The transfer window and its small information window. They stay in one file because both
// show the same moves with the same cell texts and helpers.
#include "dispatch/ui/fm_trans_plant.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/messages.h"
#include "base/money.h"
#include "ui/formbase.h"

namespace dispatch {

namespace {

// The mouse's way out of either window; the keyboard's is F10.
QPushButton* exitButton(QDialog* window) {
  // The button builds its own dialog exit and returns it to the caller, which places it in the
  // layout and keeps the pointer as BtExit.
  auto* b = new QPushButton(QStringLiteral("F10-Выход"), window);
  b->setObjectName(QStringLiteral("BtExit"));
  // With no focus policy the button stays out of the keyboard path, so Tab and the form's field
  // order only visit the declared fields.
  b->setFocusPolicy(Qt::NoFocus);
  // Clicking rejects the dialog, which gives the same result as the F10 key bound in each window's
  // form.
  QObject::connect(b, &QPushButton::clicked, window, &QDialog::reject);
  return b;
}

// The salon map is a fixed grid of kMapRows by kMapColumns, 4 by 20, so 80 cells. showSeatMap
// fills it row by row and drops any cell past the 80th.
constexpr int kMapColumns = 20;
constexpr int kMapRows = 4;
// kDate is the display format for every date editor and for the salon caption. kTime formats every
// departure shown in the lists.
const QString kDate = QStringLiteral("dd.MM.yyyy");
const QString kTime = QStringLiteral("HH:mm");

// A function-local static, so the picker exists before SetTripPicker is first called. Each
// TFmTransPlant copies whatever picker is stored here when it is constructed, and the F2 handler
// on EdCruise tests that copy before calling it.
TripPicker& tripPicker() {
  static TripPicker picker;
  return picker;
}

// An invalid time, meaning a row with no departure, yields an empty cell, so such rows show a
// blank time.
QString timeText(const QTime& t) {
  return t.isValid() ? t.toString(kTime) : QString();
}

// A list whose rows may carry a colour of their own (marked tickets red, moved-in blue).
template <class T>
class ColouredRows : public ui::RowsModelOf<T> {
 public:
  using Colour = std::function<QVariant(const T&)>;
  // The captions and cell texts go to the base model. The colour function is consulted only for
  // each row's foreground.
  ColouredRows(QStringList captions, typename ui::RowsModelOf<T>::Cells cells, Colour colour,
               QObject* parent)
      : ui::RowsModelOf<T>(std::move(captions), std::move(cells), parent),
        colour_(std::move(colour)) {}
  // For the foreground role, the row's colour function decides, and a null QVariant from it leaves
  // the view's default colour. Any other role, or an index with no row, falls through to the base
  // model.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::ForegroundRole)
      if (const T* r = this->row(index.row())) return colour_(*r);
    return ui::RowsModelOf<T>::data(index, role);
  }

 private:
  Colour colour_;
};

// The cell order must match the captions given in buildUi. A source row has six cells starting
// with the time. A target row has eight cells: it adds the day as dd.MM in front and the free
// seats before the sold count.
QStringList statementCells(const TransferStatement& s, bool target) {
  if (!target)
    return {timeText(s.departure),  s.route, s.carrier, s.markBus, QString::number(s.seats),
            QString::number(s.sold)};
  return {s.date.toString(QStringLiteral("dd.MM")),
          timeText(s.departure),
          s.route,
          s.carrier,
          s.markBus,
          QString::number(s.seats),
          QString::number(s.freeSeats),
          QString::number(s.sold)};
}

// The order matches movedModel_'s captions: ticket, from seat, from trip, to trip, departure time,
// to seat.
QStringList movedCells(const MovedTicket& m) {
  return {QString::number(m.checkInf), QString::number(m.oldSeat), m.oldNomer, m.nomer,
          timeText(m.departure),       QString::number(m.seat)};
}

QGroupBox* groupBox(const QString& caption, const QString& name, QWidget* parent) {
  auto* g = new QGroupBox(caption, parent);
  g->setObjectName(name);
  return g;
}

// The text defaults to empty for labels that are filled in later, such as LKol, LFree_Seat, LSold
// and LFree.
QLabel* label(const QString& name, QWidget* parent, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// This replaces the shared picker. A window that is already constructed keeps the copy it took in
// its constructor.
void SetTripPicker(TripPicker picker) {
  tripPicker() = std::move(picker);
}

// rules_ works on the station database. Its log hook writes into dm_'s log under the current
// checkout. today_ is fixed once here and is the date every target lookup and instance creation
// uses.
TFmTransPlant::TFmTransPlant(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Пересадка"), parent),
      dm_(dm),
      rules_(std::make_unique<Transfers>(dm.DbStation)),
      today_(QDate::currentDate()) {
  setObjectName(QStringLiteral("TFmTransPlant"));
  chooseCruise = tripPicker();
  // The lambda captures this. That works because rules_ is owned by the window and so cannot
  // outlive it.
  rules_->log = [this](const QString& text) { dm_.WriteLog(text, dm_.CurCheckOut); };
  buildUi();
  // declareFields must run after buildUi, because it registers the widget pointers that buildUi
  // creates.
  declareFields();
  setInitialField(EdCruise);
  ui::maximize(this);
}

TFmTransPlant::~TFmTransPlant() = default;

template <class F>
bool TFmTransPlant::guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const db::Error& e) {
    dm_.WriteLog(QStringLiteral("Пересадка: ") + e.text(), dm_.CurCheckOut);
    base::messages().showMessage(QStringLiteral(" Ошибка при чтении информации "));
    return false;
  }
}

void TFmTransPlant::buildUi() {
  // The source: date, trip number, the instances, destination groups, tickets, moved out.
  auto* top = new QHBoxLayout;
  top->addWidget(label(QStringLiteral("LDat"), this, QStringLiteral("Дата")));
  // Every date editor starts at today_, the date captured when the window was constructed.
  DtDat = new QDateEdit(today_, this);
  DtDat->setObjectName(QStringLiteral("DtDat"));
  DtDat->setDisplayFormat(kDate);
  top->addWidget(DtDat);
  top->addWidget(label(QStringLiteral("LCruise"), this, QStringLiteral("Рейс")));
  EdCruise = new QLineEdit(this);
  EdCruise->setObjectName(QStringLiteral("EdCruise"));
  top->addWidget(EdCruise);
  ChTrans = new QCheckBox(QStringLiteral("Пересадка"), this);
  ChTrans->setObjectName(QStringLiteral("ChTrans"));
  ChTrans->setFocusPolicy(Qt::NoFocus);
  top->addWidget(ChTrans);
  top->addStretch(1);
  BtExit = exitButton(this);
  top->addWidget(BtExit);
  body()->addLayout(top);

  // The source list shows the instances of the typed trip on the chosen date, one per row.
  sourceModel_ = new ui::RowsModelOf<TransferStatement>(
      {QStringLiteral("Время отпр"), QStringLiteral("Маршрут"), QStringLiteral("Перевозчик"),
       QStringLiteral("Марка автомобиля"), QStringLiteral("К-во мест"), QStringLiteral("Билетов")},
      [](const TransferStatement& s) { return statementCells(s, false); }, this);
  DBGCruise_Work = ui::listView(sourceModel_, QStringLiteral("DBGCruise_Work"), this);
  // The height is capped at 110 px so the instances take a short strip above the groups and
  // tickets.
  DBGCruise_Work->setMaximumHeight(110);
  body()->addWidget(DBGCruise_Work);
  // Every change of the current instance goes through sourceChanged. That reloads the groups, then
  // the tickets, and the moved-out list when ChTrans is checked.
  connect(DBGCruise_Work->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { sourceChanged(); });

  auto* middle = new QHBoxLayout;
  groupModel_ = new ui::RowsModelOf<DestinationGroup>(
      {QStringLiteral("Кол"), QStringLiteral("Станция назначения")},
      [](const DestinationGroup& g) {
        return QStringList{QString::number(g.count), g.name};
      },
      this);
  DBGDest = ui::listView(groupModel_, QStringLiteral("DBGDest"), this);
  // A change of group reloads the tickets for that group's station. A change that leaves no
  // current group is ignored.
  connect(DBGDest->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (const DestinationGroup* g = group()) guarded([&] { loadTickets(g->station); });
  });
  middle->addWidget(DBGDest, 1);

  GbTicket = groupBox(QStringLiteral("Проданные билеты"), QStringLiteral("GbTicket"), this);
  auto* ticketBox = new QVBoxLayout(GbTicket);
  // The last, untitled column shows "1" for every ticket whose id is in checked_. The foreground
  // turns red for rows whose seat is in marks_.
  ticketModel_ = new ColouredRows<TransferTicket>(
      {QStringLiteral("Место"), QStringLiteral("Билет"), QStringLiteral("Куда"),
       QStringLiteral("Продано"), QStringLiteral("Усл пер"), QStringLiteral("Багаж"), QString()},
      [this](const TransferTicket& t) {
        return QStringList{QString::number(t.seat),
                           QString::number(t.checkInf),
                           t.toName,
                           t.soldBy,
                           base::moneyText(t.price),
                           base::moneyText(t.baggage),
                           checked_.contains(t.ticket) ? QStringLiteral("1") : QString()};
      },
      [this](const TransferTicket& t) {
        // Marks hold seat numbers as text, the form toggleMark stores. Any row whose seat number
        // matches is painted red.
        return marks_.contains(QString::number(t.seat)) ? QVariant(QBrush(Qt::red)) : QVariant();
      },
      this);
  DBGTicket = ui::listView(ticketModel_, QStringLiteral("DBGTicket"), GbTicket);
  // A double click records the ticket id in checked_. showTicketCells then resets the rows so the
  // flag column shows it, and keeps the current row in place.
  connect(DBGTicket, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (const TransferTicket* t = ticketModel_->row(i.row())) {
      checked_.insert(t->ticket);
      showTicketCells();
    }
  });
  ticketBox->addWidget(DBGTicket);
  middle->addWidget(GbTicket, 3);

  movedModel_ = new ui::RowsModelOf<MovedTicket>(
      {QStringLiteral("Билет"), QStringLiteral("С места"), QStringLiteral("С рейса"),
       QStringLiteral("На рейс"), QStringLiteral("Время отправления"), QStringLiteral("На место")},
      movedCells, this);
  DBGTrans = ui::listView(movedModel_, QStringLiteral("DBGTrans"), this);
  // The moved-out list stays hidden until ChTrans is checked.
  DBGTrans->setVisible(false);
  middle->addWidget(DBGTrans, 2);
  body()->addLayout(middle, 1);
  // Checking the box loads the moves out of the current source instance; unchecking it empties the
  // list as well as hiding it.
  connect(ChTrans, &QCheckBox::toggled, this, [this](bool on) {
    DBGTrans->setVisible(on);
    if (on)
      guarded([this] { loadMovedOut(); });
    else
      movedModel_->clear();
  });

  // The notebook: target, seat map, onward trips.
  TnTrans = new QTabWidget(this);
  // The notebook takes no focus, so pages change only from code and focus stays on the form's
  // fields.
  TnTrans->setObjectName(QStringLiteral("TnTrans"));
  TnTrans->setFocusPolicy(Qt::NoFocus);
  body()->addWidget(TnTrans, 1);

  auto* pageTarget = new QWidget;
  auto* targetBox = new QVBoxLayout(pageTarget);
  auto* targetTop = new QHBoxLayout;
  targetTop->addWidget(label(QStringLiteral("LTrCruise"), pageTarget, QStringLiteral("Рейс")));
  EdTrCruise = new QLineEdit(pageTarget);
  EdTrCruise->setObjectName(QStringLiteral("EdTrCruise"));
  targetTop->addWidget(EdTrCruise);
  DtTrDat = new QDateEdit(today_, pageTarget);
  DtTrDat->setObjectName(QStringLiteral("DtTrDat"));
  DtTrDat->setDisplayFormat(kDate);
  // The target date cannot be edited. chooseOnward copies the search date into it, while the
  // target instances themselves are looked up for today_.
  DtTrDat->setEnabled(false);
  targetTop->addWidget(DtTrDat);
  auto* free = groupBox(QStringLiteral("Свободно мест"), QStringLiteral("GbFree_Seat"), pageTarget);
  auto* freeBox = new QHBoxLayout(free);
  LFree_Seat = label(QStringLiteral("LFree_Seat"), free);
  freeBox->addWidget(LFree_Seat);
  targetTop->addWidget(free);
  targetTop->addWidget(label(QStringLiteral("LKolCaption"), pageTarget, QStringLiteral("Продано")));
  LKol = label(QStringLiteral("LKol"), pageTarget);
  targetTop->addWidget(LKol);
  ChTicket = new QCheckBox(QStringLiteral("Проданные билеты"), pageTarget);
  ChTicket->setObjectName(QStringLiteral("ChTicket"));
  ChTicket->setFocusPolicy(Qt::NoFocus);
  targetTop->addWidget(ChTicket);
  targetTop->addStretch(1);
  targetBox->addLayout(targetTop);
  // The target list shows the instances of the number typed in EdTrCruise, or chosen on the search
  // page.
  targetModel_ = new ui::RowsModelOf<TransferStatement>(
      {QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("Маршрут"),
       QStringLiteral("Перевозчик"), QStringLiteral("Марка автомобиля"),
       QStringLiteral("К-во мест"), QStringLiteral("Свободно"), QStringLiteral("Продано")},
      [](const TransferStatement& s) { return statementCells(s, true); }, this);
  DBGTrCruise_Work = ui::listView(targetModel_, QStringLiteral("DBGTrCruise_Work"), pageTarget);
  // A change of target row refreshes the free and sold labels, and the target tickets when
  // ChTicket is checked.
  connect(DBGTrCruise_Work->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { targetChanged(); });
  targetBox->addWidget(DBGTrCruise_Work, 1);
  targetTicketModel_ = new ColouredRows<TransferTicket>(
      {QStringLiteral("Место"), QStringLiteral("Билет"), QStringLiteral("Куда"),
       QStringLiteral("Информация о пересадке")},
      [](const TransferTicket& t) {
        return QStringList{QString::number(t.seat), QString::number(t.checkInf), t.toName,
                           t.transferInfo};
      },
      [](const TransferTicket& t) {
        // Tickets moved in from another instance, those with movedFrom above zero, are painted
        // blue.
        return t.movedFrom > 0 ? QVariant(QBrush(Qt::blue)) : QVariant();
      },
      this);
  DBGTrTicket = ui::listView(targetTicketModel_, QStringLiteral("DBGTrTicket"), pageTarget);
  DBGTrTicket->setVisible(false);
  targetBox->addWidget(DBGTrTicket, 1);
  // This works like ChTrans: checking loads the current target's tickets, and unchecking hides and
  // empties them.
  connect(ChTicket, &QCheckBox::toggled, this, [this](bool on) {
    DBGTrTicket->setVisible(on);
    if (on)
      guarded([this] { loadTargetTickets(); });
    else
      targetTicketModel_->clear();
  });
  TnTrans->addTab(pageTarget, QStringLiteral("Ведомость"));

  auto* pageSalon = new QWidget;
  auto* salonBox = new QVBoxLayout(pageSalon);
  auto* salonTop = new QHBoxLayout;
  CbView = new QComboBox(pageSalon);
  CbView->setObjectName(QStringLiteral("CbView"));
  // The first letter of the first item is a Latin C: the text is kept letter for letter.
  CbView->addItems(
      {QStringLiteral("C которого пересаживают"), QStringLiteral("Куда пересаживают")});
  CbView->setFocusPolicy(Qt::NoFocus);
  salonTop->addWidget(CbView);
  BtView = new QPushButton(QStringLiteral("Просмотр"), pageSalon);
  BtView->setObjectName(QStringLiteral("BtView"));
  BtView->setFocusPolicy(Qt::NoFocus);
  // The map shown is for the trip CbView names: index 0 is the source instance, index 1 the
  // target.
  connect(BtView, &QPushButton::clicked, this, [this] { showSeatMap(); });
  salonTop->addWidget(BtView);
  salonTop->addWidget(label(QStringLiteral("LSeatCaption"), pageSalon, QStringLiteral("Место")));
  EdSeat = new QLineEdit(pageSalon);
  EdSeat->setObjectName(QStringLiteral("EdSeat"));
  // Digits; a seat number never starts with 0.
  EdSeat->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[1-9][0-9]{0,2}")), EdSeat));
  // The seat field is enabled only by askSeat (F3 on a ticket) and is disabled again by the focus
  // filter.
  EdSeat->setEnabled(false);
  // The filter lets eventFilter see this field losing focus.
  EdSeat->installEventFilter(this);
  salonTop->addWidget(EdSeat);
  salonTop->addStretch(1);
  salonBox->addLayout(salonTop);
  GbSalon = groupBox(QString(), QStringLiteral("GbSalon"), pageSalon);
  auto* mapBox = new QVBoxLayout(GbSalon);
  // The map is a read-only grid without headers, and its columns stretch to fill the width.
  sgSeat = new QTableWidget(kMapRows, kMapColumns, GbSalon);
  sgSeat->setObjectName(QStringLiteral("sgSeat"));
  sgSeat->setFocusPolicy(Qt::NoFocus);
  sgSeat->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgSeat->horizontalHeader()->setVisible(false);
  sgSeat->verticalHeader()->setVisible(false);
  sgSeat->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  mapBox->addWidget(sgSeat);
  salonBox->addWidget(GbSalon, 1);
  auto* counts = new QHBoxLayout;
  counts->addWidget(
      label(QStringLiteral("LSoldCaption"), pageSalon, QStringLiteral("Проданные места")));
  LSold = label(QStringLiteral("LSold"), pageSalon);
  LSold->setWordWrap(true);
  counts->addWidget(LSold, 1);
  counts->addWidget(
      label(QStringLiteral("LFreeCaption"), pageSalon, QStringLiteral("Свободные места")));
  LFree = label(QStringLiteral("LFree"), pageSalon);
  LFree->setWordWrap(true);
  counts->addWidget(LFree, 1);
  salonBox->addLayout(counts);
  // MSeat lists the marked seats one per line; toggleMark rewrites it and loadTickets clears it.
  MSeat = new QPlainTextEdit(pageSalon);
  MSeat->setObjectName(QStringLiteral("MSeat"));
  MSeat->setReadOnly(true);
  MSeat->setFocusPolicy(Qt::NoFocus);
  MSeat->setMaximumHeight(80);
  salonBox->addWidget(MSeat);
  TnTrans->addTab(pageSalon, QStringLiteral("Салон"));

  auto* pageSearch = new QWidget;
  auto* searchBox = new QVBoxLayout(pageSearch);
  auto* searchTop = new QHBoxLayout;
  DtF = new QDateEdit(today_, pageSearch);
  DtF->setObjectName(QStringLiteral("DtF"));
  DtF->setDisplayFormat(kDate);
  DtF->setEnabled(false);
  searchTop->addWidget(DtF);
  LRoute = label(QStringLiteral("LRoute"), pageSearch);
  searchTop->addWidget(LRoute, 1);
  searchBox->addLayout(searchTop);
  onwardModel_ = new ui::RowsModelOf<OnwardTrip>(
      {QStringLiteral("Номер"), QStringLiteral("Время отправл"), QStringLiteral("Марка автобуса"),
       QStringLiteral("Вмест"), QStringLiteral("Свободно"), QStringLiteral("Цена")},
      [](const OnwardTrip& t) {
        return QStringList{t.nomer,
                           timeText(t.departure),
                           t.markBus,
                           QString::number(t.seats),
                           QString::number(t.freeSeats),
                           base::kopecksText(t.priceKopecks)};
      },
      this);
  DBGSearch = ui::listView(onwardModel_, QStringLiteral("DBGSearch"), pageSearch);
  connect(DBGSearch->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& i) {
            const OnwardTrip* t = onwardModel_->row(i.row());
            LRoute->setText(t ? t->route : QString());
          });
  searchBox->addWidget(DBGSearch, 1);
  TnTrans->addTab(pageSearch, QStringLiteral("Поиск"));
  // The notebook opens on the target-statement page.
  TnTrans->setCurrentIndex(0);
}

// The order of the fields is the order in which the form visits them. Each Enter handler moves
// focus itself with form().focus where needed, and every one here returns false.
void TFmTransPlant::declareFields() {
  auto& f = form();
  f.field(DtDat, QStringLiteral("Укажите дату рейса F2-Проданные билеты F10-ВЫХОД"),
          [this] {
            // Enter on the date passes straight on to the trip number.
            form().focus(EdCruise);
            return false;
          })
      .field(EdCruise, QStringLiteral("Укажите номер рейса F2-Выбор F9-Дата F10-ВЫХОД"),
             [this] {
               // Enter on the trip number loads its instances for the chosen date.
               loadSource();
               return false;
             })
      .field(DBGCruise_Work, QString())
      .field(DBGDest, QStringLiteral("F5-Поиск рейса F6-Выбор ведомости F9-Дата"))
      .field(DBGTicket,
             QStringLiteral("F2-На свободное место F3-На указанное место F4-Пересадка всех "
                            "F5-Проданные билеты F6-Установить/Снять отметку F7-Пересадка "
                            "выделенных"))
      .field(DBGTrans, QStringLiteral("F2-Вернуть текущий F4-Вернуть все "))
      .field(EdTrCruise, QStringLiteral("Укажите номер рейса и нажмите Enter"),
             [this] {
               // An empty number only shows a message. Otherwise focus goes to the target list
               // only when at least one instance was found.
               const QString n = EdTrCruise->text().trimmed();
               if (n.isEmpty()) {
                 base::messages().showMessage(QStringLiteral(" Отсутствует информация "));
                 return false;
               }
               if (loadTargets(n)) form().focus(DBGTrCruise_Work);
               return false;
             })
      .field(DBGTrCruise_Work, QString())
      .field(DBGTrTicket, QString())
      .field(DBGSearch, QStringLiteral("Enter - Выбор"),
             [this] {
               chooseOnward();
               return false;
             })
      .field(EdSeat, QStringLiteral("Укжите номер места Esc - Отказаться"),
             [this] { return seatEntered(); });

  // F10 closes the window from any field.
  f.key(Qt::Key_F10, [this] { reject(); });
  // Source date and trip number.
  f.key(
      Qt::Key_F2,
      [this] {
        // F2 on the date goes to the destination groups, but only if the current source has any.
        if (!groups().empty()) form().focus(DBGDest);
      },
      DtDat);
  f.key(
      Qt::Key_F2,
      [this] {
        // With no picker set, F2 does nothing. An empty result leaves the typed number as it was;
        // any other result replaces it, trimmed.
        if (!chooseCruise) return;
        const QString n = chooseCruise(dm_, this);
        if (!n.isEmpty()) EdCruise->setText(n.trimmed());
      },
      EdCruise);
  f.key(
      Qt::Key_F9, [this] { form().focus(DtDat); }, EdCruise);
  // Destination groups.
  f.key(
      Qt::Key_F5, [this] { searchOnward(); }, DBGDest);
  f.key(
      Qt::Key_F6,
      [this] {
        // F6 opens the target page and puts focus on its trip number, ready for a typed number.
        TnTrans->setCurrentIndex(0);
        form().focus(EdTrCruise);
      },
      DBGDest);
  f.key(
      Qt::Key_F9, [this] { form().focus(DtDat); }, DBGDest);
  // Tickets.
  f.key(
      Qt::Key_F2, [this] { moveLowest(); }, DBGTicket);
  f.key(
      Qt::Key_F3, [this] { askSeat(); }, DBGTicket);
  // F4 moves every ticket in the list and F7 only the marked ones; both go through moveMany.
  f.key(
      Qt::Key_F4, [this] { moveMany(false); }, DBGTicket);
  f.key(
      Qt::Key_F5, [this] { form().focus(DBGDest); }, DBGTicket);
  f.key(
      Qt::Key_F6, [this] { toggleMark(); }, DBGTicket);
  f.key(
      Qt::Key_F7, [this] { moveMany(true); }, DBGTicket);
  // Moved out.
  f.key(
      Qt::Key_F2, [this] { undo(false); }, DBGTrans);
  f.key(
      Qt::Key_F4, [this] { undo(true); }, DBGTrans);
  // The seat field: Esc back to the tickets.
  f.escape([this] { form().focus(DBGTicket); }, EdSeat);
}

bool TFmTransPlant::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the seat field empties and disables it.
  // A message box over the window takes the focus only for a while: that is no leaving.
  if (watched == EdSeat && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
    EdSeat->clear();
    EdSeat->setEnabled(false);
  }
  // The event is always passed on to the base filter, so this filter never consumes a focus event.
  return ui::FormDialog::eventFilter(watched, event);
}

// The date and number are set first because loadSources reads both from the widgets. Unlike
// loadSource, an empty number is not checked here, and focus is not moved.
void TFmTransPlant::open(const QString& tripNumber, const QDate& date) {
  DtDat->setDate(date);
  EdCruise->setText(tripNumber.trimmed());
  guarded([this] { loadSources(); });
}

const TransferStatement* TFmTransPlant::source() const {
  // Each accessor returns the row under its view's current index, or null when there is none.
  // Every caller checks for null.
  return sourceModel_->row(ui::currentRow(DBGCruise_Work));
}
const TransferStatement* TFmTransPlant::target() const {
  return targetModel_->row(ui::currentRow(DBGTrCruise_Work));
}
const TransferTicket* TFmTransPlant::ticket() const {
  return ticketModel_->row(ui::currentRow(DBGTicket));
}
const DestinationGroup* TFmTransPlant::group() const {
  return groupModel_->row(ui::currentRow(DBGDest));
}

// The result is a copy, so a caller cannot change the marks through it.
QStringList TFmTransPlant::marks() const {
  return marks_;
}

QString TFmTransPlant::seatCell(int r, int c) const {
  const QTableWidgetItem* i = sgSeat->item(r, c);
  // A cell with no item, as before the first showSeatMap, reads as empty.
  return i ? i->text() : QString();
}

void TFmTransPlant::loadSource() {
  if (EdCruise->text().trimmed().isEmpty()) {
    base::messages().showMessage(QStringLiteral(" Не указан номер рейса "));
    return;
  }
  // Focus moves to the tickets only when the load succeeded and found instances. After an error or
  // an empty result it stays on the trip number.
  if (guarded([this] { loadSources(); }) && !sources().empty()) form().focus(DBGTicket);
}

void TFmTransPlant::loadSources(int keep) {
  // The rows are replaced by the instances for the typed number on the date in DtDat.
  sourceModel_->setRows(rules_->Statements(EdCruise->text(), DtDat->date()));
  if (sources().empty()) {
    // With no rows there is no current-row signal to rely on, so sourceChanged is called directly
    // to empty the groups and tickets.
    sourceChanged();
    return;
  }
  int at = 0;
  // The row kept is the last one whose instance id equals keep, otherwise row 0. For example, with
  // ids 11, 12, 13 and keep 12 the row is 1; with keep 99 it is 0.
  for (size_t i = 0; i < sources().size(); ++i)
    if (sources()[i].cruiseWork == keep) at = int(i);
  // The new current row loads the rest (sourceChanged).
  DBGCruise_Work->setCurrentIndex(sourceModel_->index(at, 0));
}

void TFmTransPlant::sourceChanged() {
  guarded([this] {
    const TransferStatement* s = source();
    // The destination groups come from the current instance. With no instance, the group list is
    // emptied.
    groupModel_->setRows(s ? rules_->Destinations(s->cruiseWork) : std::vector<DestinationGroup>{});
    // The groups open on their first, whose current row narrows the tickets to its
    // destination; without groups there is no ticket to list.
    if (groups().empty())
      loadTickets(0);
    else
      DBGDest->setCurrentIndex(groupModel_->index(0, 0));
    // The moved-out list follows the source instance only while it is visible.
    if (ChTrans->isChecked()) loadMovedOut();
  });
}

void TFmTransPlant::loadTickets(int destination) {
  // Marks and their list are cleared on every reload, so a mark never outlives a change of group,
  // a move or an undo.
  marks_.clear();
  MSeat->clear();
  const TransferStatement* s = source();
  ticketModel_->setRows(s ? rules_->Tickets(s->cruiseWork, destination)
                          : std::vector<TransferTicket>{});
  // The first ticket becomes current so the F keys have a ticket to act on.
  ui::selectFirstRow(DBGTicket);
}

void TFmTransPlant::showTicketCells() {
  const int at = ui::currentRow(DBGTicket);
  // The current rows are handed back to the model unchanged. The reset only makes the views read
  // the cells again, such as the checked column.
  std::vector<TransferTicket> rows = tickets();
  ticketModel_->setRows(std::move(rows));
  // The saved row is put back only if it still lies inside the list.
  if (at >= 0 && at < int(tickets().size())) DBGTicket->setCurrentIndex(ticketModel_->index(at, 0));
}

void TFmTransPlant::loadMovedOut() {
  const TransferStatement* s = source();
  // With no source, the moved-out list is emptied.
  movedModel_->setRows(s ? rules_->MovedOut(s->cruiseWork) : std::vector<MovedTicket>{});
  ui::selectFirstRow(DBGTrans);
}

void TFmTransPlant::searchOnward() {
  // The search page is shown even when there is no group to search for.
  TnTrans->setCurrentIndex(2);
  const DestinationGroup* g = group();
  if (!g) return;
  const TransferStatement* s = source();
  // Trips are searched after the source's departure; for example, a source leaving at 14:30 bounds
  // the search at 14:30. With no source the bound is midnight.
  const QTime after = s ? s->departure : QTime(0, 0);
  const int station = g->station;
  if (!guarded([&] { onwardModel_->setRows(rules_->OnwardTrips(station, DtF->date(), after)); }))
    return;
  ui::selectFirstRow(DBGSearch);
  // Focus goes to the results only when there are any; otherwise it stays where it was.
  if (!onwardTrips().empty()) form().focus(DBGSearch);
}

void TFmTransPlant::chooseOnward() {
  const OnwardTrip* t = onwardModel_->row(ui::currentRow(DBGSearch));
  if (!t) return;
  // The chosen row is copied so its number and trip id stay fixed through the calls below, which
  // change other lists.
  const OnwardTrip trip = *t;
  DtTrDat->setDate(DtF->date());
  EdTrCruise->setText(trip.nomer);
  // An instance is made here, on a trip chosen from the list, and never for a typed number.
  if (!loadTargets(trip.nomer)) {
    // When no instance is found, one is requested for today_ and the lookup is repeated once, only
    // if the request returns a positive id.
    if (rules_->EnsureInstance(trip.cruise, today_) > 0) loadTargets(trip.nomer);
  }
  // The window returns to the statement page with focus on the tickets, ready for F2, F3, F4 or F7
  // against the new target.
  TnTrans->setCurrentIndex(0);
  form().focus(DBGTicket);
}

bool TFmTransPlant::loadTargets(const QString& nomer) {
  // The instances are always looked up for today_, whatever date the target editor shows. After a
  // read error the list keeps its old rows and the result is false.
  if (!guarded([&] { targetModel_->setRows(rules_->Statements(nomer, today_)); })) return false;
  // A current row loads the rest (targetChanged).
  if (targets().empty())
    targetChanged();
  else
    ui::selectFirstRow(DBGTrCruise_Work);
  // The result is true only when at least one instance was found.
  return !targets().empty();
}

void TFmTransPlant::targetChanged() {
  const TransferStatement* t = target();
  // With no target row, both labels are emptied.
  LFree_Seat->setText(t ? QString::number(t->freeSeats) : QString());
  LKol->setText(t ? QString::number(t->sold) : QString());
  if (ChTicket->isChecked()) guarded([this] { loadTargetTickets(); });
}

void TFmTransPlant::loadTargetTickets() {
  const TransferStatement* t = target();
  targetTicketModel_->setRows(t ? rules_->TargetTickets(t->cruiseWork)
                                : std::vector<TransferTicket>{});
}

void TFmTransPlant::afterMove() {
  // Both lists again, each on the instance it showed.
  const TransferStatement* s = source();
  const TransferStatement* t = target();
  // The ids and the number are read before the reloads below, because those reloads replace the
  // rows these pointers point into.
  const int keepSource = s ? s->cruiseWork : 0;
  const int keepTarget = t ? t->cruiseWork : 0;
  // With no target row, the number typed in EdTrCruise is used instead.
  const QString targetNomer = t ? t->nomer : EdTrCruise->text();
  guarded([&] { loadSources(keepSource); });
  // The source is reloaded even when the target reload then fails. In that case the target list
  // and its labels are left as they were.
  if (!guarded([&] { targetModel_->setRows(rules_->Statements(targetNomer, today_)); })) return;
  int at = 0;
  // The same rule as loadSources applies: the last row with the old id, or else row 0.
  for (size_t i = 0; i < targets().size(); ++i)
    if (targets()[i].cruiseWork == keepTarget) at = int(i);
  if (targets().empty())
    targetChanged();
  else
    DBGTrCruise_Work->setCurrentIndex(targetModel_->index(at, 0));
}

void TFmTransPlant::moveLowest() {
  // The move needs an explicit yes; the question is asked with false as its default.
  if (!base::messages().askYesNo(transfer_text::kAsk, false)) return;
  const TransferStatement* s = source();
  // A null source is passed as instance 0, and null ticket or target pointers go to MoveOne as
  // they are. The lists are reloaded only when it reports success.
  if (rules_->MoveOne(s ? s->cruiseWork : 0, ticket(), target(), 0)) afterMove();
}

void TFmTransPlant::askSeat() {
  // CheckRun needs a non-empty ticket list and a target. When it refuses, nothing changes on
  // screen.
  if (!Transfers::CheckRun(!tickets().empty(), target())) return;
  TnTrans->setCurrentIndex(1);
  // The map shows the target, the trip being moved into, so a free seat can be picked from it.
  CbView->setCurrentIndex(1);
  showSeatMap();
  EdSeat->setEnabled(true);
  form().focus(EdSeat);
}

bool TFmTransPlant::seatEntered() {
  const QString text = EdSeat->text().trimmed();
  // Enter on an empty field only warns, and focus stays on the field.
  if (text.isEmpty()) {
    base::messages().showMessage(QStringLiteral(" Не указано место "));
    return false;
  }
  const TransferStatement* s = source();
  // The validator admits only 1 to 999, so toInt yields that number.
  const bool moved = rules_->MoveOne(s ? s->cruiseWork : 0, ticket(), target(), text.toInt());
  // The window always goes back to the statement page and the tickets, whether or not the move
  // happened. Leaving the field also clears and disables it through eventFilter.
  TnTrans->setCurrentIndex(0);
  form().focus(DBGTicket);
  if (moved) afterMove();
  return false;
}

void TFmTransPlant::moveMany(bool markedOnly) {
  const TransferStatement* s = source();
  const QStringList marks = marks_;
  // F7 passes a pointer to a local copy of the marks, which lives through the call. F4 passes
  // nullptr, which gives MoveMany no mark list.
  const int n =
      rules_->MoveMany(s ? s->cruiseWork : 0, tickets(), target(), markedOnly ? &marks : nullptr);
  // The lists are reloaded only when at least one ticket moved.
  if (n > 0) afterMove();
}

void TFmTransPlant::toggleMark() {
  const TransferTicket* t = ticket();
  if (!t) return;
  // The seat number is stored as text, the same form the red-colour test in buildUi compares
  // against.
  const QString seat = QString::number(t->seat).trimmed();
  if (marks_.contains(seat))
    marks_.removeAll(seat);
  else
    marks_ << seat;
  MSeat->setPlainText(marks_.join('\n'));
  // A repaint is enough here, because data() asks for each row's colour when the row is painted.
  DBGTicket->viewport()->update();
  const int next = ui::currentRow(DBGTicket) + 1;
  // The cursor steps to the next ticket, so repeated F6 marks consecutive rows. On the last row it
  // stays.
  if (next < int(tickets().size())) DBGTicket->setCurrentIndex(ticketModel_->index(next, 0));
}

void TFmTransPlant::undo(bool all) {
  std::vector<MovedTicket> moves;
  if (all) {
    moves = movedOut();
  } else if (const MovedTicket* m = movedModel_->row(ui::currentRow(DBGTrans))) {
    // With no current move and all false, Undo still runs, with an empty list.
    moves.push_back(*m);
  }
  rules_->Undo(std::move(moves));
  // Whatever came of it: every ticket of the source, the moves, the target's tickets.
  guarded([this] {
    loadTickets(0);
    loadMovedOut();
    // The target tickets are reloaded only when their list currently holds rows.
    if (!targetTickets().empty()) loadTargetTickets();
  });
}

void TFmTransPlant::showSeatMap() {
  // CbView index 0 shows the source instance, and any other index shows the target.
  const TransferStatement* s = CbView->currentIndex() == 0 ? source() : target();
  if (!s) {
    base::messages().showMessage(QStringLiteral("Отсутствует информация о ведомости "));
    return;
  }
  // A zero seat count only warns and leaves the previous map in place.
  if (s->seats == 0) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация о к-ве мест "));
    return;
  }
  // The statement is copied because the map is built and titled from it after calls into rules_.
  const TransferStatement shown = *s;
  GbSalon->setTitle(shown.nomer + " " + shown.route + " " + shown.date.toString(kDate) + " " +
                    timeText(shown.departure));
  SeatMap map;
  // After a read error, the grid and the counts keep the previous map.
  if (!guarded([&] { map = rules_->BuildSeatMap(shown); })) return;
  for (int r = 0; r < kMapRows; ++r)
    for (int c = 0; c < kMapColumns; ++c) sgSeat->setItem(r, c, new QTableWidgetItem("  "));
  // Cell i goes to row i / 20 and column i % 20; for example, cell 45 lands in row 2, column 5.
  // Cells past the 80th are not shown.
  for (int i = 0; i < map.cells.size() && i < kMapRows * kMapColumns; ++i)
    sgSeat->item(i / kMapColumns, i % kMapColumns)->setText(map.cells[i]);
  // Each label shows the count followed by the seat list as BuildSeatMap returned them.
  LSold->setText(QString::number(map.soldCount) + " " + map.soldSeats);
  LFree->setText(QString::number(map.freeCount) + " " + map.freeSeats);
}

// ---- the transfer information ---------------------------------------------------------

TFmAllTrans::TFmAllTrans(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Информация о пересадках пассажиров"), parent), dm_(dm) {
  setObjectName(QStringLiteral("TFmAllTrans"));
  // The header holds a check number, a direction and an instance number. The list below shows the
  // moves TransferInfo returns.
  auto* top = new QHBoxLayout;
  top->addWidget(label(QStringLiteral("LCheck"), this, QStringLiteral("Чек")));
  EdCheck = new QLineEdit(this);
  EdCheck->setObjectName(QStringLiteral("EdCheck"));
  top->addWidget(EdCheck);
  CbKind = new QComboBox(this);
  CbKind->setObjectName(QStringLiteral("CbKind"));
  CbKind->addItems({QStringLiteral("С ведомости"), QStringLiteral("В ведомость")});
  top->addWidget(CbKind);
  EdCruise_Work = new QLineEdit(this);
  EdCruise_Work->setObjectName(QStringLiteral("EdCruise_Work"));
  top->addWidget(EdCruise_Work);
  top->addStretch(1);
  BtExit = exitButton(this);
  top->addWidget(BtExit);
  body()->addLayout(top);
  model_ = new ui::RowsModelOf<MovedTicket>(
      {QStringLiteral("Чек"), QStringLiteral("С места"), QStringLiteral("Станция назначения"),
       QStringLiteral("На место"), QStringLiteral("Рейс номер"), QStringLiteral("Время")},
      [](const MovedTicket& m) {
        return QStringList{QString::number(m.checkInf),
                           QString::number(m.oldSeat),
                           m.toName,
                           QString::number(m.seat),
                           m.nomer,
                           timeText(m.departure)};
      },
      this);
  DBGTrans = ui::listView(model_, QStringLiteral("DBGTrans"), this);
  body()->addWidget(DBGTrans, 1);
  // The four widgets are registered in visiting order, and no Enter handler is attached.
  form().field(EdCheck).field(CbKind).field(EdCruise_Work).field(DBGTrans);
  form().key(Qt::Key_F10, [this] { reject(); });
  // The window opens with focus on the list, since open fills it directly.
  setInitialField(DBGTrans);
  resize(760, 420);
}

void TFmAllTrans::open(int instance) {
  // An instance of zero or less leaves the window with empty fields and an empty list.
  if (instance <= 0) return;
  CbKind->setCurrentIndex(0);
  EdCruise_Work->setText(QString::number(instance));
  try {
    // Each call makes its own Transfers on the station database. No log hook is set, and read
    // errors are logged here with their own prefix.
    Transfers rules(dm_.DbStation);
    model_->setRows(rules.TransferInfo(instance));
    ui::selectFirstRow(DBGTrans);
  } catch (const db::Error& e) {
    dm_.WriteLog(QStringLiteral("Информация о пересадках: ") + e.text(), dm_.CurCheckOut);
    base::messages().showMessage(QStringLiteral(" Ошибка при чтении информации "));
  }
}

void ShowTransfers(desk::TDmSt& dm, const QString& tripNumber, const QDate& date, QWidget* parent) {
  std::unique_ptr<TFmTransPlant> w;
  try {
    // A db::Error raised while the window is constructed is logged, and the call then returns
    // without showing any window.
    w = std::make_unique<TFmTransPlant>(dm, parent);
  } catch (const db::Error& e) {
    dm.WriteLog(QStringLiteral("Пересадка: ") + e.text(), dm.CurCheckOut);
    base::messages().showMessage(QStringLiteral(" Ошибка при чтении информации "));
    return;
  }
  // The window is loaded for the given trip and date, then shown modally. The unique_ptr deletes
  // it when the call returns.
  w->open(tripNumber, date);
  w->exec();
}

void ShowTransferInfo(desk::TDmSt& dm, int instance, QWidget* parent) {
  // The window lives on the stack for the modal run, and an instance of zero or less shows it
  // empty.
  TFmAllTrans w(dm, parent);
  w.open(instance);
  w.exec();
}

}  // namespace dispatch
