// The statements window's own page "Текущая ведомость" and "Проданные": their layout, field
// order, keys and the drawing of the ticket list (columns, colours, fonts). It stays one file
// (some 750 lines) because the keys and the list's look work on the same rows the layout
// builds; the further pages are in fm_sel_ticket_pages.cpp and fm_sel_ticket_instances.cpp.
#include "sale/ui/fm_sel_ticket.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "base/messages.h"
#include "base/sumwords.h"
#include "desk/dmst.h"
#include "desk/ui/remote_station.h"
#include "export/report.h"
#include "sale/ui/fm_add_ticket.h"
#include "trips/statement_info.h"
#include "ui/calcfield.h"
#include "ui/filters.h"
#include "ui/formbase.h"

namespace sale {

namespace {

QString kop(base::Kopecks k) {
  return base::kopecksText(k);
}

QLineEdit* edit(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

QDateEdit* dateEdit(const QString& name, QWidget* parent) {
  auto* d = new QDateEdit(QDate::currentDate(), parent);
  d->setObjectName(name);
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  d->setCalendarPopup(true);
  return d;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

// An additional place nobody holds stands out in the colour of the menus.
const QColor kMenuColour(240, 240, 240);

// An amount typed in a field: at most two decimals; blank is 0.
base::Kopecks amountOf(const QLineEdit* e) {
  // Text that parseMoney cannot read also counts as 0 through value_or, for example "12,345" with
  // three decimals.
  return base::moneyKopecks(base::parseMoney(e->text()).value_or(0));
}

}  // namespace

// Builds the "Текущая ведомость" and "Проданные" tabs, then has buildPages add the remaining
// pages, declares the fields in focus order, binds the keys and sets the default chooser and
// manual-entry callbacks. With a positive cruiseWork, the instance is opened and the ticket list
// becomes the first field, but only if that instance was found.
TFmSelTicket::TFmSelTicket(desk::TDmSt& dm, int cruiseWork, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Продажа билетов"), parent), dm_(dm), book_(dm) {
  setObjectName(QStringLiteral("TFmSelTicket"));

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("Рейс"), this));
  EdNomer = edit(QStringLiteral("EdNomer"), this);
  bar->addWidget(EdNomer);
  DtSelTicket = dateEdit(QStringLiteral("DtSelTicket"), this);
  bar->addWidget(DtSelTicket);
  bar->addWidget(new QLabel(QStringLiteral("Ведомость"), this));
  EdFCruise_Work = edit(QStringLiteral("EdFCruise_Work"), this);
  // Up to nine digits, so toInt() in chooseByKey cannot overflow; empty text gives 0.
  EdFCruise_Work->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
  bar->addWidget(EdFCruise_Work);
  LStation = new QLabel(QStringLiteral("Текущая автостанция"), this);
  LStation->setObjectName(QStringLiteral("LStation"));
  LStation->setStyleSheet(QStringLiteral("color: blue"));
  bar->addWidget(LStation);
  BtRemote = button(QStringLiteral("BtRemote"),
                    QStringLiteral("Подключиться к удаленной автостанции"), this);
  BtHome = button(QStringLiteral("BtHome"), QStringLiteral("К текущей автостанции"), this);
  bar->addWidget(BtRemote);
  bar->addWidget(BtHome);
  body()->addLayout(bar);

  LInstance = new QLabel(this);
  LInstance->setObjectName(QStringLiteral("LInstance"));
  ChView = new QCheckBox(QStringLiteral("Просмотр"), this);
  ChView->setObjectName(QStringLiteral("ChView"));
  // Ticked, showInstance reads the instance's tickets; unticked, it only shows the header.
  ChView->setChecked(true);
  ChVAll = new QCheckBox(QStringLiteral("Отображать"), this);
  ChVAll->setObjectName(QStringLiteral("ChVAll"));
  ChVAll->setChecked(true);
  auto* infoRow = new QHBoxLayout;
  infoRow->addWidget(LInstance, 1);
  infoRow->addWidget(ChView);
  infoRow->addWidget(ChVAll);
  body()->addLayout(infoRow);

  PcMain = new QTabWidget(this);
  PcMain->setObjectName(QStringLiteral("PcMain"));
  auto* page = new QWidget(PcMain);
  auto* pv = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  auto* salon = new QGroupBox(QStringLiteral("Салон"), page);
  auto* sl = new QVBoxLayout(salon);
  sgSeat = new QTableWidget(salon);
  sgSeat->setObjectName(QStringLiteral("sgSeat"));
  sgSeat->setColumnCount(kStatementGridColumns);
  sgSeat->horizontalHeader()->hide();
  sgSeat->verticalHeader()->hide();
  sgSeat->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgSeat->horizontalHeader()->setDefaultSectionSize(36);
  sl->addWidget(sgSeat);
  top->addWidget(salon, 2);

  auto* side = new QVBoxLayout;
  BtRecount = button(QStringLiteral("BtRecount"),
                     QStringLiteral("Перерасчет к-ва проданных и забронированных билетов"), page);
  BtPrint = button(QStringLiteral("BtPrint"), QStringLiteral("Печать ведомости"), page);
  side->addWidget(BtRecount);
  auto* seatRow = new QHBoxLayout;
  seatRow->addWidget(new QLabel(QStringLiteral("Изменить к-во мест"), page));
  EdSeat = edit(QStringLiteral("EdSeat"), page);
  EdSeat->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]{0,2}")), this));
  seatRow->addWidget(EdSeat);
  side->addLayout(seatRow);
  side->addWidget(BtPrint);
  auto* move = new QGroupBox(QStringLiteral("Перенос билета"), page);
  auto* ml = new QHBoxLayout(move);
  EdNomer_New = edit(QStringLiteral("EdNomer_New"), move);
  DtDat_New = dateEdit(QStringLiteral("DtDat_New"), move);
  BtMove = button(QStringLiteral("BtMove"), QStringLiteral("Перенос"), move);
  ml->addWidget(EdNomer_New);
  ml->addWidget(DtDat_New);
  ml->addWidget(BtMove);
  side->addWidget(move);
  auto* stornBox = new QGroupBox(QStringLiteral("Добавить / снять сумму"), page);
  auto* stl = new QGridLayout(stornBox);
  CbStorn = new QComboBox(stornBox);
  CbStorn->setObjectName(QStringLiteral("CbStorn"));
  CbStorn->addItems({QStringLiteral("Добавить сумму"), QStringLiteral("Снять сумму")});
  EdPrice = edit(QStringLiteral("EdPrice"), stornBox);
  EdBag = edit(QStringLiteral("EdBag"), stornBox);
  EdSumBag = edit(QStringLiteral("EdSumBag"), stornBox);
  EdInfStorn = edit(QStringLiteral("EdInfStorn"), stornBox);
  // An optional minus, up to nine whole digits, and a dot or comma with at most two decimals,
  // matching what amountOf parses.
  const auto amount = QRegularExpression(QStringLiteral("-?[0-9]{0,9}([.,][0-9]{0,2})?"));
  EdPrice->setValidator(new QRegularExpressionValidator(amount, this));
  EdSumBag->setValidator(new QRegularExpressionValidator(amount, this));
  EdBag->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
  BtStorn = button(QStringLiteral("BtStorn"), QStringLiteral("Да"), stornBox);
  stl->addWidget(CbStorn, 0, 0, 1, 2);
  stl->addWidget(new QLabel(QStringLiteral("Перевозчику"), stornBox), 1, 0);
  stl->addWidget(EdPrice, 1, 1);
  stl->addWidget(new QLabel(QStringLiteral("Мест багажа"), stornBox), 2, 0);
  stl->addWidget(EdBag, 2, 1);
  stl->addWidget(new QLabel(QStringLiteral("Сумма багажа"), stornBox), 3, 0);
  stl->addWidget(EdSumBag, 3, 1);
  stl->addWidget(new QLabel(QStringLiteral("Примечание"), stornBox), 4, 0);
  stl->addWidget(EdInfStorn, 4, 1);
  stl->addWidget(BtStorn, 5, 1);
  side->addWidget(stornBox);
  side->addStretch();
  top->addLayout(side, 1);
  pv->addLayout(top);

  // The row lambda returns its 29 texts in header order, so a column added or moved must change
  // both lists in step.
  ticketsModel_ = new ui::RowsModelOf<StatementTicket>(
      {QStringLiteral("Дата"),
       QStringLiteral("Место"),
       QStringLiteral("Чек"),
       QStringLiteral("Станция продажи"),
       QStringLiteral("Станция отправления"),
       QStringLiteral("Станция назначения"),
       QStringLiteral("Стоимость билета"),
       QStringLiteral("Усл перев"),
       QStringLiteral("К-во Багажа"),
       QStringLiteral("Стоим багажа"),
       QStringLiteral("Кол доп бг"),
       QStringLiteral("Станц сбор"),
       QStringLiteral("НДС"),
       QStringLiteral("НДС Багаж"),
       QStringLiteral("Код брони"),
       QStringLiteral("Наименование брони"),
       QStringLiteral("Кто бронировал"),
       QStringLiteral("Кем продано"),
       QStringLiteral("Автостанция"),
       QStringLiteral("Информация по брони"),
       QStringLiteral("Информация"),
       QStringLiteral("Z"),
       QStringLiteral("Касса"),
       QStringLiteral("Доп"),
       QStringLiteral("Вид брони"),
       QStringLiteral("Вид документа"),
       QStringLiteral("Документ"),
       QStringLiteral("Фамилия"),
       QStringLiteral("Дата рождения")},
      [this](const StatementTicket& t) {
        // Zero shows as an empty cell, so a ticket with no booking code or Z report shows blank
        // rather than "0".
        const auto number = [](int n) { return n == 0 ? QString() : QString::number(n); };
        // The seat text depends on whether the shown instance is a transit one; with no instance
        // it is drawn as non-transit. The receipt is shown without its sign, through std::abs.
        return QStringList{t.dat.toString(QStringLiteral("dd.MM.yy HH:mm")),
                           t.seatView(instance_ && instance_->transit),
                           QString::number(std::abs(t.checkInf)),
                           t.soldThrough,
                           t.fromName,
                           t.toName,
                           kop(t.ticketPrice()),
                           kop(t.price),
                           QString::number(t.dopKol()),
                           kop(t.dopSumma()),
                           QString::number(t.extras),
                           kop(t.stTake),
                           kop(t.nds),
                           kop(t.ndsBag),
                           number(t.prevTicketKod),
                           t.prevTicketFio,
                           t.dispName,
                           t.cashierName,
                           t.fromElsewhere,
                           t.bookingInfo(),
                           t.returnInfo(),
                           number(t.zOtch),
                           QString::number(t.checkout),
                           number(t.dopSeat),
                           number(t.prevTicket),
                           t.infDoc,
                           t.doc,
                           t.fio,
                           t.birth.toString(QStringLiteral("dd.MM.yyyy"))};
      },
      this);
  // In each role the first matching test wins. A ticket with blk "T" is dark green even when
  // returned. A terminal sale is yellow even when it holds an unheld additional seat. The font is
  // bold unless infTicket is 1, and italic when extras is positive.
  ticketsModel_->setRowStyle([](const StatementTicket& t, int role) -> QVariant {
    switch (role) {
      case Qt::ForegroundRole:
        if (t.blk == QLatin1String("T")) return QColor(Qt::darkGreen);
        if (t.returned()) return QColor(Qt::red);
        return {};
      case Qt::BackgroundRole:
        if (t.terminal > 0) return QColor(Qt::yellow);
        if (t.dopSeat > 0 && !t.held()) return kMenuColour;
        return {};
      case Qt::FontRole: {
        QFont f;
        f.setBold(t.infTicket != 1);
        f.setItalic(t.extras > 0);
        return f;
      }
      default:
        return {};
    }
  });
  DBGTicket = ui::listView(ticketsModel_, QStringLiteral("DBGTicket"), page);
  pv->addWidget(DBGTicket, 1);
  LTotals = new QLabel(page);
  LTotals->setObjectName(QStringLiteral("LTotals"));
  // The calculator shares the totals' line: the side column is as tall as the screen allows.
  auto* totalsRow = new QHBoxLayout;
  totalsRow->addWidget(LTotals, 1);
  totalsRow->addWidget(new QLabel(QStringLiteral("Калькулятор"), page));
  EdCalc = edit(QStringLiteral("EdCalc"), page);
  EdDec = edit(QStringLiteral("EdDec"), page);
  // The calculator starts with two decimal places.
  EdDec->setText(QStringLiteral("2"));
  EdDec->setMaximumWidth(40);
  ui::setDigitField(EdDec);
  LCalc = new QLabel(page);
  LCalc->setObjectName(QStringLiteral("LCalc"));
  LCalc->setMinimumWidth(120);
  for (QWidget* w : std::initializer_list<QWidget*>{EdCalc, EdDec, LCalc}) totalsRow->addWidget(w);
  pv->addLayout(totalsRow);
  PcMain->addTab(page, QStringLiteral("Текущая ведомость"));

  auto* soldPage = new QWidget(PcMain);
  auto* sv = new QVBoxLayout(soldPage);
  auto* sbar = new QHBoxLayout;
  DtIn = dateEdit(QStringLiteral("DtIn"), soldPage);
  DtOut = dateEdit(QStringLiteral("DtOut"), soldPage);
  EdCheck = edit(QStringLiteral("EdCheck"), soldPage);
  EdCheck->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
  ChCashier = new QCheckBox(QStringLiteral("По кассирам"), soldPage);
  ChCashier->setObjectName(QStringLiteral("ChCashier"));
  ChManual = new QCheckBox(QStringLiteral("Занесены в ручном режиме"), soldPage);
  ChManual->setObjectName(QStringLiteral("ChManual"));
  ChTerminal = new QCheckBox(QStringLiteral("Продано через  терминал"), soldPage);
  ChTerminal->setObjectName(QStringLiteral("ChTerminal"));
  BtPrintSold = button(QStringLiteral("BtPrintSold"),
                       QStringLiteral("Информация о проданных билетах"), soldPage);
  // Two lines: the period and the receipt, then the filters; one would not fit the screen.
  auto* sfilters = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{DtIn, DtOut, EdCheck}) sbar->addWidget(w);
  sbar->addStretch();
  for (QWidget* w : std::initializer_list<QWidget*>{ChCashier, ChManual, ChTerminal, BtPrintSold})
    sfilters->addWidget(w);
  sfilters->addStretch();
  sv->addLayout(sbar);
  sv->addLayout(sfilters);
  // The sold list draws seats as non-transit and shows the receipt without its sign, like the
  // statement list.
  soldModel_ = new ui::RowsModelOf<SoldTicket>(
      {QStringLiteral("Продано"), QStringLiteral("Рейс"), QStringLiteral("Отправление"),
       QStringLiteral("Место"), QStringLiteral("Чек"), QStringLiteral("Станция назначения"),
       QStringLiteral("Итого"), QStringLiteral("Кассир"), QStringLiteral("Касса")},
      [](const SoldTicket& s) {
        return QStringList{s.ticket.dat.toString(QStringLiteral("dd.MM.yy HH:mm")),
                           s.nomer,
                           s.departureDate.toString(QStringLiteral("dd.MM.yy")),
                           s.ticket.seatView(false),
                           QString::number(std::abs(s.ticket.checkInf)),
                           s.ticket.toName,
                           kop(s.ticket.itogo),
                           s.ticket.cashierName,
                           QString::number(s.ticket.checkout)};
      },
      this);
  // Marks only terminal sales (yellow) and infTicket other than 1 (bold); the statement list's
  // colours for returned or blocked tickets are not used here.
  soldModel_->setRowStyle([](const SoldTicket& s, int role) -> QVariant {
    if (role == Qt::BackgroundRole && s.ticket.terminal > 0) return QColor(Qt::yellow);
    if (role == Qt::FontRole) {
      QFont f;
      f.setBold(s.ticket.infTicket != 1);
      return f;
    }
    return {};
  });
  DBGSelTicket = ui::listView(soldModel_, QStringLiteral("DBGSelTicket"), soldPage);
  selCashierModel_ = new ui::RowsModelOf<SoldByCashier>(
      {QStringLiteral("Кассир"), QStringLiteral("Сегодня"), QStringLiteral("Предв"),
       QStringLiteral("Всего")},
      [](const SoldByCashier& c) {
        // A cashier with no name is listed by their number.
        return QStringList{c.name.isEmpty() ? QString::number(c.cashier) : c.name,
                           QString::number(c.today), QString::number(c.advance),
                           QString::number(c.total())};
      },
      this);
  DBGSel_Cashier = ui::listView(selCashierModel_, QStringLiteral("DBGSel_Cashier"), soldPage);
  auto* soldLists = new QHBoxLayout;
  soldLists->addWidget(DBGSelTicket, 3);
  soldLists->addWidget(DBGSel_Cashier, 1);
  sv->addLayout(soldLists, 1);
  PcMain->addTab(soldPage, QStringLiteral("Проданные"));
  TsCurrent = page;
  TsSold = soldPage;
  buildPages(pv);
  // Only the font role is styled: entries for which elsewhere() is true are italic, and the rest
  // keep the defaults.
  dopBgModel_->setRowStyle([](const BaggageExtra& b, int role) -> QVariant {
    if (role != Qt::FontRole || !b.elsewhere()) return {};
    QFont f;
    f.setItalic(true);
    return f;
  });
  body()->addWidget(PcMain, 1);

  // The keys the list has beyond the usual ones follow the usual text.
  const QString ticketHint = QStringLiteral(
      "F2-Удалить билет F3-Добавить билет F4-Указать номер билета F6-Инф о снятии брони "
      "F7-Доп багаж F5-По кассирам F9-Снять блокировку Ctrl+I-Информация "
      "Ctrl+S-Станция отправления Ctrl+E-В Excel");
  // Fields are declared in focus order. Checks that move focus themselves (chooseByNomer,
  // chooseByKey) or run an action in place (EdSeat, EdCheck) return false, so the form does not
  // move focus a second time.
  form()
      .field(EdNomer, QStringLiteral("Укажите номер рейса F2-Выбор  F10-ВЫХОД"),
             [this] {
               if (EdNomer->text().trimmed().isEmpty()) {
                 base::messages().showMessage(QStringLiteral(" Не указан номер рейса "));
                 return false;
               }
               return true;
             })
      .field(DtSelTicket,
             QStringLiteral("Укажите необходимую дату и нажмите Enter F9-Номер рейса F10-ВЫХОД"),
             [this] { return chooseByNomer(); })
      .field(EdFCruise_Work, QStringLiteral("Укажите номер ведомости и нажмите Enter"),
             [this] { return chooseByKey(); })
      .field(DBGTicket, ticketHint)
      .field(EdSeat, QStringLiteral("Укажите новое к-во мест и нажмите Enter"),
             [this] {
               reduceSeats();
               return false;
             })
      .field(EdNomer_New, QStringLiteral("Укажите номер рейса, на который переносится билет"))
      .field(DtDat_New, QStringLiteral("Укажите дату рейса, на который переносится билет"))
      .field(BtMove)
      .field(CbStorn)
      .field(EdPrice, QStringLiteral("Укажите сумму перевозчику"))
      .field(EdBag, QStringLiteral("Укажите к-во мест багажа"))
      .field(EdSumBag, QStringLiteral("Укажите сумму багажа"))
      .field(EdInfStorn, QStringLiteral("Примечание"))
      .field(BtStorn)
      .field(DtIn, QStringLiteral("Укажите начальную дату"))
      .field(DtOut, QStringLiteral("Укажите конечную дату"))
      .field(EdCheck, QStringLiteral("Укажите номер чека и нажмите Enter"),
             [this] {
               // Without a number Enter reads the period's cashiers again.
               if (EdCheck->text().trimmed().isEmpty()) listSoldCashiers();
               listSold();
               return false;
             })
      .field(DBGSelTicket, QStringLiteral("F10-ВЫХОД"))
      .field(DBGSel_Cashier, QStringLiteral("F10-ВЫХОД"))
      .field(EdDec, QStringLiteral("Укажите к-во знаков после запятой"));
  (new ui::CalculatorField(EdCalc, EdDec, LCalc))->attach(form(), QStringLiteral("Калькулятор"));
  // Keys passed a widget work only in that field, so F2 chooses a trip in EdNomer but deletes in
  // the ticket list, and F9 lists dates in DtSelTicket but releases a hold in the list. F10 and
  // Ctrl+F8 work anywhere in the window.
  form()
      .key(Qt::Key_F10, [this] { reject(); })
      .key(
          Qt::Key_F2, [this] { chooseTrip(); }, EdNomer)
      .key(
          Qt::Key_F2, [this] { deleteCurrent(false); }, DBGTicket)
      .key(
          Qt::CTRL | Qt::Key_F2, [this] { deleteCurrent(true); }, DBGTicket)
      .key(
          Qt::Key_F3, [this] { enterManualTicket(); }, DBGTicket)
      .key(
          Qt::Key_F4, [this] { setReceiptNumber(); }, DBGTicket)
      .key(
          Qt::Key_F9, [this] { releaseHold(); }, DBGTicket)
      .key(
          Qt::CTRL | Qt::Key_I, [this] { showTicketInfo(); }, DBGTicket)
      .key(
          Qt::Key_F5, [this] { countByCashier(); }, DBGTicket)
      .key(
          Qt::Key_F6, [this] { showCancelledBooking(); }, DBGTicket)
      .key(
          Qt::Key_F7, [this] { showBaggage(); }, DBGTicket)
      .key(
          Qt::Key_F9, [this] { listDate(); }, DtSelTicket)
      .key(Qt::CTRL | Qt::Key_F8, [this] { deleteInstance(); });
  // A double click opens the same ticket card as Ctrl+I.
  connect(DBGTicket, &QTableView::doubleClicked, this, [this] { showTicketInfo(); });
  // A double click on the seat grid redraws it from the tickets currently listed.
  connect(sgSeat, &QTableWidget::cellDoubleClicked, this, [this] { drawSeats(); });
  connect(BtMove, &QPushButton::clicked, this, [this] { moveCurrent(); });
  connect(BtStorn, &QPushButton::clicked, this, [this] { storn(); });
  connect(BtRecount, &QPushButton::clicked, this, [this] { recount(); });
  connect(BtPrint, &QPushButton::clicked, this, [this] { printStatement(); });
  connect(BtPrintSold, &QPushButton::clicked, this, [this] { printSold(); });
  connect(BtRemote, &QPushButton::clicked, this, [this] { linkRemoteStation(); });
  connect(BtHome, &QPushButton::clicked, this, [this] { unlinkRemoteStation(); });
  // Each filter box re-reads the sold list as soon as it is toggled.
  for (QCheckBox* c : {ChCashier, ChManual, ChTerminal})
    connect(c, &QCheckBox::toggled, this, [this] { listSold(); });
  // Moving through the cashiers re-reads the sold tickets only when the per-cashier filter is on;
  // otherwise the selected cashier does not affect the list.
  connect(DBGSel_Cashier->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (ChCashier->isChecked()) listSold();
  });

  chooseRemoteStation = [this] { return desk::ChooseRemoteStation(dm_); };
  // Reports true only when the dialog saved a ticket, so enterManualTicket reloads only then.
  enterTicket = [this](int cw) {
    TfmAdd_Ticket dialog(dm_, book_, cw, this);
    dialog.exec();
    return dialog.saved() > 0;
  };

  resize(1100, 760);
  if (cruiseWork > 0 && showInstance(cruiseWork)) setInitialField(DBGTicket);
}

TFmSelTicket::~TFmSelTicket() = default;

// The remote link is dropped first, while remote_ still tells whether there is one, and then the
// archive is closed before the dialog finishes.
void TFmSelTicket::done(int r) {
  // The link to another station and the archive end with the window.
  if (remote_ != 0) unlinkRemoteStation();
  book_.closeArchive();
  ui::FormDialog::done(r);
}

// Sets instance_, then gridSeats_ and the header caption, and reads the tickets only when
// "Просмотр" is ticked. When the instance cannot be read, every list and the seat grid are emptied
// and false is returned, so callers leave focus where it is.
bool TFmSelTicket::showInstance(int cruiseWork) {
  try {
    instance_ = book_.instance(cruiseWork);
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    instance_.reset();
  }
  if (!instance_) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
    LInstance->clear();
    gridSeats_ = 0;
    ticketsModel_->clear();
    readInstancePages();
    drawSeats();
    return false;
  }
  const StatementInstance& i = *instance_;
  gridSeats_ = i.seats;
  // The six-argument arg fills %1 to %6, and the two single calls fill %7 and %8. An instance with
  // 0 seats shows kStatementDefaultSeats, and the roll is given the kolChar setting but never less
  // than 1.
  LInstance->setText(QStringLiteral("Ведомость %1  Рейс %2  %3  %4  Дата %5  Отпр %6  Мест %7  %8")
                         .arg(i.roll(std::max(1, dm_.QSetting.typed().kolChar)), i.nomer, i.route,
                              i.carrier, i.date.toString(QStringLiteral("dd.MM.yyyy")),
                              i.departure.toString(QStringLiteral("HH:mm")))
                         .arg(i.seats > 0 ? i.seats : kStatementDefaultSeats)
                         .arg(i.busModel));
  if (ChView->isChecked()) {
    reload();
  } else {
    // Leafing through instances unticked reads nothing of them; nothing of the one before
    // stays on show as if it were this one's.
    ticketsModel_->clear();
    LTotals->clear();
    for (auto* m : {toModel_, fromModel_}) m->clear();
    allModel_->clear();
    transModel_->clear();
    drawSeats();
  }
  return true;
}

bool TFmSelTicket::chooseByNomer() {
  int cw = 0;
  try {
    // A return of 0 means no instance for that trip number and date.
    cw = book_.findOrRollInstance(EdNomer->text(), DtSelTicket->date());
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return false;
  }
  if (cw == 0) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
    return false;
  }
  if (!showInstance(cw)) return false;
  form().focus(DBGTicket);
  return false;
}

bool TFmSelTicket::chooseByKey() {
  // An empty field gives key 0.
  if (!showInstance(EdFCruise_Work->text().toInt())) return false;
  form().focus(DBGTicket);
  return false;
}

// Reloads the tickets, totals, seat grid and other pages, then reselects a row. By default the old
// row position is kept, clamped to the new length: row 5 with 3 rows left selects row 2. A nonzero
// keepTicket selects that ticket's row wherever it now is. An empty list, or an old row of -1,
// falls back to the first row.
void TFmSelTicket::reload(int keepTicket) {
  if (!instance_) return;
  const int row = ui::currentRow(DBGTicket);
  try {
    ticketsModel_->setRows(book_.tickets(instance_->cruiseWork));
    const StatementTotals s = StatementTotalsOf(book_.statementRows(instance_->cruiseWork));
    LTotals->setText(QStringLiteral("По ведомости: билетов %1, багажа %2, сумма %3")
                         .arg(s.tickets)
                         .arg(s.baggage)
                         .arg(kop(s.itogo)));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  // Runs after setRows because the grid is built from the model's rows.
  drawSeats();
  readInstancePages();
  const auto& rows = ticketsModel_->rows();
  int target = std::min(row, int(rows.size()) - 1);
  for (size_t k = 0; k < rows.size(); ++k)
    if (keepTicket != 0 && rows[k].ticket == keepTicket) target = int(k);
  if (target >= 0)
    DBGTicket->selectRow(target);
  else
    ui::selectFirstRow(DBGTicket);
  // Runs last so it follows the row just selected.
  followBaggage();
}

void TFmSelTicket::drawSeats() {
  // A seat counts as taken only for a ticket that has a seat, a number above 0 and is not
  // returned, so a returned ticket's seat shows free.
  std::vector<int> taken;
  for (const StatementTicket& t : ticketsModel_->rows())
    if (t.hasSeat && t.seat > 0 && !t.returned()) taken.push_back(t.seat);
  const auto grid = StatementSeatGrid(gridSeats_, taken);
  // Every call rebuilds all cells with new items, sized by gridSeats_.
  sgSeat->setRowCount(int(grid.size()));
  for (int r = 0; r < int(grid.size()); ++r)
    for (int c = 0; c < kStatementGridColumns; ++c)
      sgSeat->setItem(r, c, new QTableWidgetItem(grid[size_t(r)][c]));
}

const StatementTicket* TFmSelTicket::current() const {
  return ticketsModel_->row(ui::currentRow(DBGTicket));
}

void TFmSelTicket::deleteCurrent(bool anyTicket) {
  const StatementTicket* t = current();
  if (!t) return;
  // Remembers the ticket on the next row so the cursor moves to it after the deletion. On the last
  // row this is 0, and reload then keeps the position clamped, which lands on the new last row.
  const int next = ticketsModel_->row(ui::currentRow(DBGTicket) + 1)
                       ? ticketsModel_->row(ui::currentRow(DBGTicket) + 1)->ticket
                       : 0;
  if (book_.deleteTicket(t->ticket, anyTicket)) reload(next);
}

void TFmSelTicket::enterManualTicket() {
  if (!instance_) return;
  if (enterTicket && enterTicket(instance_->cruiseWork)) reload();
}

void TFmSelTicket::setReceiptNumber() {
  const StatementTicket* t = current();
  if (!t) return;
  // The ticket number is taken before the dialog and used afterwards to reselect the same ticket
  // after reloading.
  const int ticket = t->ticket;
  const QString text =
      base::messages()
          .askText(QString::number(t->checkInf), QStringLiteral("Номер чека "), QString(), 2)
          .trimmed();
  // An empty answer cancels; other text goes through toInt(), so unreadable text is sent as 0.
  if (text.isEmpty()) return;
  if (book_.setReceiptNumber(ticket, text.toInt())) reload(ticket);
}

void TFmSelTicket::releaseHold() {
  const StatementTicket* t = current();
  // Only a held ticket can be released; F9 on any other ticket does nothing.
  if (!t || !t->held()) return;
  if (book_.releaseHold(t->ticket)) reload();
}

void TFmSelTicket::moveCurrent() {
  const StatementTicket* t = current();
  if (!t) return;
  const int next = ticketsModel_->row(ui::currentRow(DBGTicket) + 1)
                       ? ticketsModel_->row(ui::currentRow(DBGTicket) + 1)->ticket
                       : 0;
  if (book_.moveTicket(t->ticket, EdNomer_New->text(), DtDat_New->date())) reload(next);
}

void TFmSelTicket::storn() {
  // Index 1 is "Снять сумму", so true asks to take the amounts off. When addSum fails, the fields
  // are kept so the user can correct them.
  if (!book_.addSum(cruiseWork(), CbStorn->currentIndex() == 1, amountOf(EdPrice),
                    EdBag->text().toInt(), amountOf(EdSumBag), EdInfStorn->text()))
    return;
  for (QLineEdit* e : {EdPrice, EdBag, EdSumBag, EdInfStorn}) e->clear();
  reload();
}

void TFmSelTicket::recount() {
  if (!instance_) return;
  // After a successful recount the whole instance is read again, header included, not just its
  // tickets.
  if (book_.recount(instance_->cruiseWork)) showInstance(instance_->cruiseWork);
}

void TFmSelTicket::reduceSeats() {
  if (!instance_) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
    return;
  }
  const int seats = EdSeat->text().toInt();
  // An empty field does nothing. The database is changed only when the typed count is below the
  // current one, or the instance has no count; for example, 50 seats and 40 typed changes the
  // database.
  if (seats <= 0) return;
  if (instance_->seats <= 0 || seats < instance_->seats)
    book_.reduceSeats(instance_->cruiseWork, seats);
  reload();
  // reload() drew the grid with the old count; it is drawn again here with the typed one.
  gridSeats_ = seats;
  drawSeats();
}

void TFmSelTicket::printStatement() {
  if (!instance_) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
    return;
  }
  try {
    // Builds and shows the statement's report; a database error is shown instead.
    exporting::Report r = StatementReport(book_, dm_, instance_->cruiseWork);
    exporting::showReport(r, this);
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

void TFmSelTicket::showTicketInfo() {
  const StatementTicket* t = current();
  if (!t) return;
  TFmInf_Ticket info(dm_, t->ticket, this);
  info.exec();
}

void TFmSelTicket::chooseTrip() {
  // With no pickTrip set, F2 does nothing; an empty choice leaves EdNomer and focus unchanged.
  if (!pickTrip) return;
  const QString nomer = pickTrip(dm_, this).trimmed();
  if (nomer.isEmpty()) return;
  EdNomer->setText(nomer);
  form().focus(DtSelTicket);
}

void TFmSelTicket::listSoldCashiers() {
  // The selected cashier is remembered only while the per-cashier filter is on. After the re-read
  // they are found again by number, and otherwise the first row is taken.
  const int keep = ChCashier->isChecked() && selCashierModel_->row(ui::currentRow(DBGSel_Cashier))
                       ? selCashierModel_->row(ui::currentRow(DBGSel_Cashier))->cashier
                       : 0;
  try {
    selCashierModel_->setRows(book_.soldByCashier(DtIn->date(), DtOut->date()));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  const auto& rows = selCashierModel_->rows();
  for (size_t k = 0; k < rows.size(); ++k)
    if (rows[k].cashier == keep) {
      DBGSel_Cashier->selectRow(int(k));
      return;
    }
  ui::selectFirstRow(DBGSel_Cashier);
}

namespace {
// The cashier limits the list only when "По кассирам" is ticked; an empty receipt field gives 0.
SoldFilter soldFilter(const TFmSelTicket& w, int cashier) {
  SoldFilter f;
  f.from = w.DtIn->date();
  f.to = w.DtOut->date();
  f.checkInf = w.EdCheck->text().toInt();
  f.cashier = w.ChCashier->isChecked() ? cashier : 0;
  f.manual = w.ChManual->isChecked();
  f.terminal = w.ChTerminal->isChecked();
  return f;
}
}  // namespace

int TFmSelTicket::listedCashier() const {
  const SoldByCashier* c = selCashierModel_->row(ui::currentRow(DBGSel_Cashier));
  // 0 when no cashier row is selected.
  return c ? c->cashier : 0;
}

void TFmSelTicket::listSold() {
  // With the per-cashier filter on and no cashier selected, the cashier list is read first so that
  // a cashier is selected.
  if (ChCashier->isChecked() && listedCashier() == 0) listSoldCashiers();
  try {
    soldModel_->setRows(book_.soldInPeriod(soldFilter(*this, listedCashier())));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  ui::selectFirstRow(DBGSelTicket);
}

void TFmSelTicket::printSold() {
  // Re-reads first so the report shows exactly the rows and filter now set.
  listSold();
  exporting::showReport(SoldReport(soldModel_->rows(), soldFilter(*this, listedCashier())), this);
}

void TFmSelTicket::linkRemoteStation() {
  if (!base::messages().askYesNo(QStringLiteral("Подключиться к удаленной станции "), false))
    return;
  const desk::RemoteStation c = chooseRemoteStation();
  // Code 0 means nothing was chosen, and the window stays as it is.
  if (c.code == 0) return;
  // A failed link leaves remote_ at 0 and the label unchanged, but the shown instance is still
  // cleared below.
  remote_ = dm_.LinkRemoteStation(c.location) ? c.code : 0;
  if (remote_ != 0) {
    LStation->setText(QStringLiteral("Удаленная(%1)").arg(c.name));
    LStation->setStyleSheet(QStringLiteral("color: red"));
  }
  instance_.reset();
  gridSeats_ = 0;
  ticketsModel_->clear();
  readInstancePages();
  drawSeats();
}

void TFmSelTicket::unlinkRemoteStation() {
  // Cleared before the unlink, and the label is reset even when the unlink throws.
  remote_ = 0;
  try {
    dm_.UnlinkRemoteStation();
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  LStation->setText(QStringLiteral("Текущая автостанция"));
  LStation->setStyleSheet(QStringLiteral("color: blue"));
  instance_.reset();
  gridSeats_ = 0;
  ticketsModel_->clear();
  readInstancePages();
  drawSeats();
}

void ShowSaleStatement(desk::TDmSt& dm, int cruiseWork, QWidget* parent) {
  TFmSelTicket w(dm, cruiseWork, parent);
  // Opened without an instance, the window is maximized; it runs modally in both cases.
  if (cruiseWork <= 0) ui::maximize(&w);
  w.exec();
}

}  // namespace sale
