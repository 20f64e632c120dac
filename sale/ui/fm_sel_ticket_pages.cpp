// The statements window's further pages and panels: the receipt search and the baggage
// extras of the page "Текущая ведомость", the pages "По кассирам", "Журнал" and "Ведомости",
// the deletion of instances and the export of every list. The window itself is
// fm_sel_ticket.cpp.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "base/messages.h"
#include "export/gridexport.h"
#include "money/ui/fm_report_er.h"
#include "sale/ui/fm_sel_ticket.h"
#include "ui/formbase.h"

namespace sale {

namespace {

// Builds the statements window's receipt search, baggage-extras panel and its "По кассирам",
// "Журнал" and "Ведомости" pages, then handles their actions. buildPages creates every widget,
// model and connection, so it must run before any handler here. Each handler reads rows from book_
// into a RowsModelOf model, selects the first row and moves focus. On db::Error it shows the error
// text and leaves the models and page as they were. Across handlers they share instance_ (the
// shown instance), the instance list's rows and the dateListed_ flag, which gates the journal tab.
QDateEdit* dateField(const QString& name, QWidget* parent) {
  auto* d = new QDateEdit(QDate::currentDate(), parent);
  d->setObjectName(name);
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  d->setCalendarPopup(true);
  return d;
}

QPushButton* pushButton(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

// Makes the list caption from a row count, e.g. 3 gives "К-во ведомостей = 3". It is reset after
// every reload or deletion, so the title matches the model's row count.
QString instancesCaption(size_t n) {
  return QStringLiteral("К-во ведомостей = %1").arg(n);
}

}  // namespace

// Puts the search row at index 1 and the period row at index 2 of `current`, so both sit right
// after that layout's first item. The three new tabs are appended after the tabs PcMain already
// has.
void TFmSelTicket::buildPages(QVBoxLayout* current) {
  // The receipt search, above the ticket list.
  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(QStringLiteral("Чек"), TsCurrent));
  EdCheck_Inf = new QLineEdit(TsCurrent);
  EdCheck_Inf->setObjectName(QStringLiteral("EdCheck_Inf"));
  // At most nine digits, so toInt in searchReceipt cannot overflow: 999999999 is below the int
  // limit. An empty field passes here and is rejected later as 0.
  EdCheck_Inf->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
  search->addWidget(EdCheck_Inf);
  // The period goes on a line of its own: the page is as wide as the desk's screen already.
  auto* period = new QHBoxLayout;
  ChInterval = new QCheckBox(QStringLiteral("В интервале дат"), TsCurrent);
  ChInterval->setObjectName(QStringLiteral("ChInterval"));
  period->addWidget(ChInterval);
  DtCheckIn = dateField(QStringLiteral("DtCheckIn"), TsCurrent);
  DtCheckOut = dateField(QStringLiteral("DtCheckOut"), TsCurrent);
  period->addWidget(DtCheckIn);
  period->addWidget(DtCheckOut);
  period->addStretch();
  search->addWidget(new QLabel(QStringLiteral("Список касс"), TsCurrent));
  EdCheckOuts = new QLineEdit(TsCurrent);
  EdCheckOuts->setObjectName(QStringLiteral("EdCheckOuts"));
  // Only digits and commas, up to 200 characters. Whether the list is well formed is judged by
  // ParseDeskList in searchReceipt.
  EdCheckOuts->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]{0,200}")), this));
  search->addWidget(EdCheckOuts);
  BtFindCheck = pushButton(QStringLiteral("BtFindCheck"), QStringLiteral("Найти"), TsCurrent);
  search->addWidget(BtFindCheck);
  current->insertLayout(1, search);
  current->insertLayout(2, period);

  // "Дополнительный багаж", under the totals, hidden until F7.
  GbDopBg = new QGroupBox(QStringLiteral("Дополнительный багаж"), TsCurrent);
  GbDopBg->setObjectName(QStringLiteral("GbDopBg"));
  auto* dl = new QVBoxLayout(GbDopBg);
  dopBgModel_ = new ui::RowsModelOf<BaggageExtra>(
      {QStringLiteral("Билет"), QStringLiteral("Кол"), QStringLiteral("Продано"),
       QStringLiteral("Касса"), QStringLiteral("Станция"), QStringLiteral("Наименование")},
      [](const BaggageExtra& b) {
        // Station 0 gives an empty cell, not "0". The sale time uses a two-digit year.
        return QStringList{QString::number(b.ticket),
                           QString::number(b.kol),
                           b.dat.toString(QStringLiteral("dd.MM.yy HH:mm")),
                           QString::number(b.checkout),
                           b.station == 0 ? QString() : QString::number(b.station),
                           b.stationName};
      },
      this);
  DBGDopBg = ui::listView(dopBgModel_, QStringLiteral("DBGDopBg"), GbDopBg);
  dl->addWidget(DBGDopBg);
  auto* closeDopBg = pushButton(QStringLiteral("BtCloseDopBg"), QStringLiteral("Закрыть"), GbDopBg);
  dl->addWidget(closeDopBg);
  current->addWidget(GbDopBg);
  // Stays hidden until showBaggage finds rows. followBaggage reloads it only while it is visible.
  GbDopBg->hide();

  // "По кассирам".
  TsCashier = new QWidget(PcMain);
  auto* cv = new QVBoxLayout(TsCashier);
  cashierModel_ = new ui::RowsModelOf<CashierCount>(
      {QStringLiteral("Кассир"), QStringLiteral("Фамилия"), QStringLiteral("К-во билетов")},
      [](const CashierCount& c) {
        return QStringList{QString::number(c.cashier), c.name, QString::number(c.count)};
      },
      this);
  DBGGrTicket = ui::listView(cashierModel_, QStringLiteral("DBGGrTicket"), TsCashier);
  cv->addWidget(DBGGrTicket);
  PcMain->addTab(TsCashier, QStringLiteral("По кассирам"));

  // "Журнал".
  TsBook = new QWidget(PcMain);
  auto* bv = new QVBoxLayout(TsBook);
  bookModel_ = new ui::RowsModelOf<InstanceJournalLine>(
      {QStringLiteral("Дата"), QStringLiteral("Кассир"), QStringLiteral("Информация")},
      [](const InstanceJournalLine& l) {
        return QStringList{l.dat.toString(QStringLiteral("dd.MM.yyyy HH:mm")), l.cashierName,
                           l.inf};
      },
      this);
  DBGBook = ui::listView(bookModel_, QStringLiteral("DBGBook"), TsBook);
  bv->addWidget(DBGBook);
  PcMain->addTab(TsBook, QStringLiteral("Журнал"));

  // "Ведомости".
  TsCruise_Works = new QWidget(PcMain);
  auto* wv = new QVBoxLayout(TsCruise_Works);
  auto* wbar = new QHBoxLayout;
  CbDat = new QComboBox(TsCruise_Works);
  CbDat->setObjectName(QStringLiteral("CbDat"));
  // The item order must match InstanceDates::Kind. listInstances and deleteInstances cast
  // currentIndex straight to Kind, and the index handler compares it with Between.
  CbDat->addItems({QStringLiteral("До указанной даты"), QStringLiteral("После указанной даты"),
                   QStringLiteral("В интервале дат")});
  DtFDat = dateField(QStringLiteral("DtFDat"), TsCruise_Works);
  DtFDat2 = dateField(QStringLiteral("DtFDat2"), TsCruise_Works);
  // Off at first because index 0 is not Between. The currentIndexChanged handler turns it on only
  // for Between.
  DtFDat2->setEnabled(false);
  BtFList = pushButton(QStringLiteral("BtFList"), QStringLiteral("Показать"), TsCruise_Works);
  BtDelCruise_Works = pushButton(QStringLiteral("BtDelCruise_Works"),
                                 QStringLiteral("Удалить ведомости"), TsCruise_Works);
  for (QWidget* w :
       std::initializer_list<QWidget*>{CbDat, DtFDat, DtFDat2, BtFList, BtDelCruise_Works})
    wbar->addWidget(w);
  wbar->addStretch();
  wv->addLayout(wbar);
  auto* abar = new QHBoxLayout;
  abar->addWidget(new QLabel(QStringLiteral("База архива"), TsCruise_Works));
  EdArc = new QLineEdit(TsCruise_Works);
  EdArc->setObjectName(QStringLiteral("EdArc"));
  abar->addWidget(EdArc, 1);
  BtArc = pushButton(QStringLiteral("BtArc"), QStringLiteral("Перенос в архив"), TsCruise_Works);
  abar->addWidget(BtArc);
  wv->addLayout(abar);
  // Starts at zero rows, until listDate or listInstances fills the model.
  GbFCruise_Work = new QGroupBox(instancesCaption(0), TsCruise_Works);
  GbFCruise_Work->setObjectName(QStringLiteral("GbFCruise_Work"));
  auto* gl = new QVBoxLayout(GbFCruise_Work);
  // Any kolChar below 1 is raised to 1 before it is passed to roll.
  instancesModel_ = new ui::RowsModelOf<StatementInstance>(
      {QStringLiteral("Ведомость"), QStringLiteral("Дата"), QStringLiteral("Номер"),
       QStringLiteral("Маршрут"), QStringLiteral("Перевозчик"), QStringLiteral("Мест для сидения"),
       QStringLiteral("Стоячих мест"), QStringLiteral("Отправление"), QStringLiteral("Прибытие"),
       QStringLiteral("Марка автобуса"), QStringLiteral("Статус"), QStringLiteral("Доп места"),
       QStringLiteral("Продано доп мест"), QStringLiteral("Продано билетов"),
       QStringLiteral("Информация о продаже"), QStringLiteral("Информация о бронировании")},
      [this](const StatementInstance& i) {
        // "Продано билетов" is counted now; the two after it are the counts the row keeps.
        return QStringList{i.roll(std::max(1, dm_.QSetting.typed().kolChar)),
                           i.date.toString(QStringLiteral("dd.MM.yyyy")),
                           i.nomer,
                           i.route,
                           i.carrier,
                           QString::number(i.seats),
                           QString::number(i.standing),
                           i.departure.toString(QStringLiteral("HH:mm")),
                           i.arrival.toString(QStringLiteral("HH:mm")),
                           i.busModel,
                           i.status,
                           QString::number(i.extraSeats),
                           QString::number(i.extraSold),
                           QString::number(i.selTicket),
                           QString::number(i.soldStored),
                           QString::number(i.bookedStored)};
      },
      this);
  DBGFCruise_Work =
      ui::listView(instancesModel_, QStringLiteral("DBGFCruise_Work"), GbFCruise_Work);
  gl->addWidget(DBGFCruise_Work);
  wv->addWidget(GbFCruise_Work, 1);
  PcMain->addTab(TsCruise_Works, QStringLiteral("Ведомости"));

  const QString excel = QStringLiteral(" Ctrl+E-В Excel");
  // Enter in either the receipt field or the desk-list field runs the same searchReceipt. The
  // three lists get the Ctrl+E hint appended to their own.
  form()
      .field(EdCheck_Inf, QStringLiteral("Укажите номер чека"),
             [this] {
               searchReceipt();
               return false;
             })
      .field(EdCheckOuts, QStringLiteral("Укажите список касс через запятую"),
             [this] {
               searchReceipt();
               return false;
             })
      .field(DBGDopBg, QStringLiteral("Esc-Закрыть") + excel)
      .field(DBGGrTicket, QStringLiteral("F10-ВЫХОД") + excel)
      .field(DBGBook, QStringLiteral("F10-ВЫХОД") + excel)
      .field(CbDat)
      .field(DtFDat, QStringLiteral("Укажите дату"))
      .field(DtFDat2, QStringLiteral("Укажите вторую дату"))
      .field(EdArc, QStringLiteral("Укажите базу архива Esc-Очистить"))
      .field(DBGFCruise_Work, QStringLiteral("Enter - продажа билета"), [this] {
        // A ticket is sold from the sale window, where the destination is chosen.
        if (instancesModel_->rowCount() > 0)
          base::messages().showMessage(QStringLiteral(" Не указана станция назначения "));
        // The message appears only when the list has rows. Enter on an empty list does nothing.
        return false;
      });
  buildInstancePages();
  // Binds Ctrl+E separately to each of the six views. `v` is captured by value, so each key
  // exports the view it is bound to.
  for (QTableView* v : {DBGTicket, DBGSelTicket, DBGDopBg, DBGGrTicket, DBGBook, DBGFCruise_Work})
    form().key(
        Qt::CTRL | Qt::Key_E, [this, v] { exportList(v); }, v);
  // Esc in the baggage list closes the panel and returns focus to the tickets, the same as its
  // close button.
  form().escape([this] { hideBaggage(); }, DBGDopBg);
  form().escape([this] { EdArc->clear(); }, EdArc);
  connect(BtArc, &QPushButton::clicked, this, [this] { archiveListed(); });

  connect(BtFindCheck, &QPushButton::clicked, this, [this] { searchReceipt(); });
  connect(closeDopBg, &QPushButton::clicked, this, [this] { hideBaggage(); });
  // Keeps the open baggage panel in step with the current ticket. followBaggage returns at once
  // while the panel is hidden.
  connect(DBGTicket->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { followBaggage(); });
  connect(CbDat, &QComboBox::currentIndexChanged, this,
          [this](int i) { DtFDat2->setEnabled(i == InstanceDates::Between); });
  connect(BtFList, &QPushButton::clicked, this, [this] { listInstances(); });
  connect(BtDelCruise_Works, &QPushButton::clicked, this, [this] { deleteInstances(); });
  connect(DBGFCruise_Work, &QTableView::doubleClicked, this, [this] { openListedInstance(); });
  connect(PcMain, &QTabWidget::currentChanged, this, [this](int index) {
    // Other tabs need no loading on entry.
    if (PcMain->widget(index) != TsBook) return;
    // The journal is read for a whole date's instances only.
    if (!dateListed_) {
      PcMain->setCurrentWidget(TsCurrent);
      return;
    }
    try {
      // Journal lines are read only when an instance is shown and ChView is checked; otherwise the
      // journal is emptied. On an error the old lines stay, and the first row is selected either
      // way.
      bookModel_->setRows(instance_ && ChView->isChecked()
                              ? book_.instanceJournal(instance_->cruiseWork)
                              : std::vector<InstanceJournalLine>{});
    } catch (const db::Error& e) {
      base::messages().showMessage(e.text());
    }
    ui::selectFirstRow(DBGBook);
  });
}

// Lists every instance of DtSelTicket's date and switches to "Ведомости". Only on success does it
// set dateListed_ and listedDate_, which unlock the journal tab. A failed read leaves both flags
// unchanged.
void TFmSelTicket::listDate() {
  try {
    instancesModel_->setRows(book_.instancesOfDate(DtSelTicket->date()));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  dateListed_ = true;
  listedDate_ = DtSelTicket->date();
  GbFCruise_Work->setTitle(instancesCaption(instancesModel_->rows().size()));
  PcMain->setCurrentWidget(TsCruise_Works);
  ui::selectFirstRow(DBGFCruise_Work);
  form().focus(DBGFCruise_Work);
}

// Lists instances by the page's own filter: kind from the combo box, plus both dates. DtFDat2 is
// read even when disabled; which dates apply is decided by book_.instancesBy. It does not touch
// dateListed_.
void TFmSelTicket::listInstances() {
  InstanceDates d;
  d.kind = InstanceDates::Kind(CbDat->currentIndex());
  d.date = DtFDat->date();
  d.date2 = DtFDat2->date();
  try {
    instancesModel_->setRows(book_.instancesBy(d));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  GbFCruise_Work->setTitle(instancesCaption(instancesModel_->rows().size()));
  ui::selectFirstRow(DBGFCruise_Work);
}

// A negative result from deleteInstances stops everything, including the relist. The shown
// instance's key is taken before the relist. Afterwards, if book_ no longer finds that instance,
// the current page is cleared: ticket rows, instance pages, LInstance and the seat drawing. An
// error in that check leaves the page as it is.
void TFmSelTicket::deleteInstances() {
  InstanceDates d;
  d.kind = InstanceDates::Kind(CbDat->currentIndex());
  d.date = DtFDat->date();
  d.date2 = DtFDat2->date();
  if (book_.deleteInstances(d) < 0) return;
  const int shown = cruiseWork();
  listInstances();
  if (shown > 0) {
    try {
      if (!book_.instance(shown)) {
        instance_.reset();
        ticketsModel_->clear();
        readInstancePages();
        LInstance->clear();
        gridSeats_ = 0;
        drawSeats();
      }
    } catch (const db::Error& e) {
      base::messages().showMessage(e.text());
    }
  }
}

// Sends the keys of every listed row, not only the selected one, to the archive named in EdArc. An
// empty list sends no keys.
void TFmSelTicket::archiveListed() {
  book_.connectArchive(EdArc->text());
  std::vector<int> keys;
  for (const StatementInstance& i : instancesModel_->rows()) keys.push_back(i.cruiseWork);
  book_.archiveInstances(keys);
}

// Does nothing when no row is current. The page and focus change only if showInstance succeeds.
void TFmSelTicket::openListedInstance() {
  const StatementInstance* i = instancesModel_->row(ui::currentRow(DBGFCruise_Work));
  if (!i) return;
  if (!showInstance(i->cruiseWork)) return;
  PcMain->setCurrentWidget(TsCurrent);
  form().focus(DBGTicket);
}

// On the "Ведомости" tab the target is the selected row; elsewhere it is the shown instance.
// Example: with 42 selected in the list and 17 shown, 42 is deleted and dropped from the list,
// while 17's page stays. Had 17 been selected, its page would be cleared too.
void TFmSelTicket::deleteInstance() {
  int target = cruiseWork();
  const bool fromList = PcMain->currentWidget() == TsCruise_Works;
  if (fromList) {
    const StatementInstance* i = instancesModel_->row(ui::currentRow(DBGFCruise_Work));
    target = i ? i->cruiseWork : 0;
  }
  if (target <= 0) return;
  if (!book_.deleteInstance(target)) return;
  if (fromList) {
    // Removes the row from a copy of the listed rows instead of querying again, so the filtered
    // list keeps its other rows.
    std::vector<StatementInstance> rows = instancesModel_->rows();
    std::erase_if(rows, [target](const StatementInstance& i) { return i.cruiseWork == target; });
    instancesModel_->setRows(std::move(rows));
    GbFCruise_Work->setTitle(instancesCaption(instancesModel_->rows().size()));
    ui::selectFirstRow(DBGFCruise_Work);
  }
  if (target == cruiseWork()) {
    instance_.reset();
    ticketsModel_->clear();
    readInstancePages();
    LInstance->clear();
    gridSeats_ = 0;
    drawSeats();
  }
}

// Needs a shown instance. On a read error it stays on the current tab.
void TFmSelTicket::countByCashier() {
  if (!instance_) return;
  try {
    cashierModel_->setRows(book_.cashierCounts(instance_->cruiseWork));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  PcMain->setCurrentWidget(TsCashier);
  ui::selectFirstRow(DBGGrTicket);
  form().focus(DBGGrTicket);
}

void TFmSelTicket::showCancelledBooking() {
  const StatementTicket* t = current();
  if (!t) return;
  // Only a ticket with a seat numbered -500 or lower opens the report. Seat -499, seat 12 or a
  // ticket with no seat gives the message instead.
  if (!t->hasSeat || t->seat >= -499) {
    base::messages().showMessage(QStringLiteral("Бронь не снималась "));
    return;
  }
  money::ShowReportEr(dm_, t->ticket, this);
}

// Opens the panel only when the current ticket has extras. An empty result shows a message and
// leaves the panel hidden.
void TFmSelTicket::showBaggage() {
  const StatementTicket* t = current();
  if (!t) return;
  std::vector<BaggageExtra> rows;
  try {
    rows = book_.baggageExtras(t->ticket);
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  if (rows.empty()) {
    base::messages().showMessage(QStringLiteral("Доп багаж отсутствует "));
    return;
  }
  dopBgModel_->setRows(std::move(rows));
  GbDopBg->show();
  ui::selectFirstRow(DBGDopBg);
}

void TFmSelTicket::followBaggage() {
  if (!GbDopBg || GbDopBg->isHidden()) return;
  const StatementTicket* t = current();
  try {
    // With no current ticket the panel is emptied, not hidden.
    dopBgModel_->setRows(t ? book_.baggageExtras(t->ticket) : std::vector<BaggageExtra>{});
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

void TFmSelTicket::hideBaggage() {
  GbDopBg->hide();
  form().focus(DBGTicket);
}

// Checks the receipt number first, then the desk list, and focuses whichever field is wrong. Empty
// text or "0" gives 0 and is rejected. The dates are passed even when ChInterval is unchecked;
// f.interval tells book_ whether to use them.
void TFmSelTicket::searchReceipt() {
  auto& msg = base::messages();
  ReceiptSearch f;
  f.checkInf = EdCheck_Inf->text().trimmed().toInt();
  if (f.checkInf <= 0) {
    msg.showMessage(QStringLiteral("Не указан номер чека "));
    form().focus(EdCheck_Inf);
    return;
  }
  const std::optional<QList<int>> desks = ParseDeskList(EdCheckOuts->text());
  if (!desks) {
    msg.showMessage(QStringLiteral("Укажите список касс через запятую"));
    form().focus(EdCheckOuts);
    return;
  }
  f.desks = *desks;
  f.interval = ChInterval->isChecked();
  f.from = DtCheckIn->date();
  f.to = DtCheckOut->date();
  try {
    ticketsModel_->setRows(book_.findByReceipt(f));
  } catch (const db::Error& e) {
    msg.showMessage(e.text());
    return;
  }
  PcMain->setCurrentWidget(TsCurrent);
  ui::selectFirstRow(DBGTicket);
  form().focus(DBGTicket);
}

// Returns GridToExcel's result. The Ctrl+E bindings ignore it.
QString TFmSelTicket::exportList(QTableView* view) {
  return exporting::GridToExcel(view);
}

}  // namespace sale
