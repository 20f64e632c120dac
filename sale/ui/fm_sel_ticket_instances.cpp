// The statements window's pages "Информация" (the statement's passengers per destination and
// per departure station) and "Билеты" (every ticket of the instance and its transfers), Ctrl+S
// in the ticket list, and what the instance list ("Ведомости") does besides listing: F2 and
// Ctrl+F2 count the seats, F9 prints the dispatcher journal of a listed date, and its buttons
// change the carrier and show the seat table.
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "base/messages.h"
#include "export/report.h"
#include "sale/ui/fm_sel_ticket.h"
#include "trips/trip_info.h"
#include "ui/formbase.h"
#include "ui/name_chooser.h"

namespace sale {

namespace {

// Money columns go through base::kopecksText, so every page shows kopeck amounts the same way.
QString kop(base::Kopecks k) {
  return base::kopecksText(k);
}

// Day, month and four-digit year separated by dots, used for the transfer list's current and
// previous dates.
QString dateText(const QDate& d) {
  return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Wraps one list view in a titled group box. The view is returned through the reference so the
// caller's member pointer (DBGAllTicket and the like) is set. The box owns its layout and the
// view, and the caller adds the box to a page.
QGroupBox* box(const QString& title, QTableView*& view, QAbstractItemModel* model,
               const QString& name, QWidget* parent) {
  auto* g = new QGroupBox(title, parent);
  auto* l = new QVBoxLayout(g);
  view = ui::listView(model, name, g);
  l->addWidget(view);
  return g;
}

}  // namespace

// Reads PcMain, TsCruise_Works and its layout, DtSelTicket, DBGTicket and DBGFCruise_Work, so
// those widgets must already exist when this runs. It adds the pages "Информация", "Билеты" and
// "Рейсы" to PcMain in that order.
void TFmSelTicket::buildInstancePages() {
  // "Информация".
  TsInfo = new QWidget(PcMain);
  auto* iv = new QHBoxLayout(TsInfo);
  const QStringList countColumns{QStringLiteral("Станция"), QStringLiteral("Наименование"),
                                 QStringLiteral("К-во"), QStringLiteral("Информация")};
  // The destination list has four columns; the fourth reads "Бронь" only for a count whose inf is
  // 2 and is blank otherwise. The departure list reuses the first three headers.
  toModel_ = new ui::RowsModelOf<StationCount>(
      countColumns,
      [](const StationCount& c) {
        return QStringList{QString::number(c.station), c.name, QString::number(c.count),
                           c.inf == 2 ? QStringLiteral("Бронь") : QString()};
      },
      this);
  fromModel_ = new ui::RowsModelOf<StationCount>(
      countColumns.mid(0, 3),
      [](const StationCount& c) {
        return QStringList{QString::number(c.station), c.name, QString::number(c.count)};
      },
      this);
  iv->addWidget(box(QStringLiteral("По станциям назначения"), DBGGrTicket_To, toModel_,
                    QStringLiteral("DBGGrTicket_To"), TsInfo));
  iv->addWidget(box(QStringLiteral("По станциям отправления"), DBGGrTicket_From, fromModel_,
                    QStringLiteral("DBGGrTicket_From"), TsInfo));
  PcMain->addTab(TsInfo, QStringLiteral("Информация"));

  // "Билеты".
  TsAllTicket = new QWidget(PcMain);
  auto* av = new QVBoxLayout(TsAllTicket);
  // Each ticket row shows the receipt as an absolute value, so a negative checkInf appears without
  // its sign. The ticket cost is price plus stTake: for example, 12000 and 500 kopecks give the
  // text for 12500. A zero booking code, booking kind or Z is left blank rather than shown as 0.
  allModel_ = new ui::RowsModelOf<InstanceTicketRow>(
      {QStringLiteral("Билет"), QStringLiteral("Дата"), QStringLiteral("Место"),
       QStringLiteral("Чек"), QStringLiteral("Станция назначения"),
       QStringLiteral("Стоимость билета"), QStringLiteral("Усл перев"),
       QStringLiteral("К-во Багажа"), QStringLiteral("Стоим багажа"), QStringLiteral("Код брони"),
       QStringLiteral("Вид брони"), QStringLiteral("Кто бронировал"),
       QStringLiteral("Информация по брони"), QStringLiteral("Кем продано"),
       QStringLiteral("Касса"), QStringLiteral("Z"), QStringLiteral("Документ"),
       QStringLiteral("Автостанция"), QStringLiteral("Пересадка")},
      [](const InstanceTicketRow& t) {
        return QStringList{QString::number(t.ticket),
                           t.dat.toString(QStringLiteral("dd.MM.yy HH:mm")),
                           QString::number(t.seat),
                           QString::number(std::abs(t.checkInf)),
                           t.toName,
                           kop(t.price + t.stTake),
                           kop(t.komission),
                           QString::number(t.baggage),
                           kop(t.priceBag),
                           t.prevTicketKod != 0 ? QString::number(t.prevTicketKod) : QString(),
                           t.vid != 0 ? QString::number(t.vid) : QString(),
                           t.dispName,
                           t.infPrev,
                           t.cashierName,
                           QString::number(t.checkout),
                           t.z != 0 ? QString::number(t.z) : QString(),
                           t.docDiscount,
                           t.stationName,
                           t.infTrans};
      },
      this);
  transModel_ = new ui::RowsModelOf<TransferRow>(
      {QStringLiteral("Билет"), QStringLiteral("Место"), QStringLiteral("Рейс"),
       QStringLiteral("Дата"), QStringLiteral("Прежнее место"), QStringLiteral("Прежний рейс"),
       QStringLiteral("Прежняя дата"), QStringLiteral("Чек"), QStringLiteral("Станция назначения")},
      [](const TransferRow& t) {
        return QStringList{QString::number(t.ticket),
                           QString::number(t.seat),
                           t.nomer,
                           dateText(t.dat),
                           QString::number(t.seatOld),
                           t.nomerOld,
                           dateText(t.datOld),
                           QString::number(std::abs(t.checkInf)),
                           t.toName};
      },
      this);
  // The stretch factors 3 and 1 give the ticket list three quarters of the page height and the
  // transfers one quarter.
  av->addWidget(box(QStringLiteral("Билеты ведомости"), DBGAllTicket, allModel_,
                    QStringLiteral("DBGAllTicket"), TsAllTicket),
                3);
  av->addWidget(box(QStringLiteral("Пересадки"), DBGTrans, transModel_, QStringLiteral("DBGTrans"),
                    TsAllTicket),
                1);
  PcMain->addTab(TsAllTicket, QStringLiteral("Билеты"));

  // "Рейсы": the trips of the date, whether their instance exists yet or not.
  TsTrips = new QWidget(PcMain);
  auto* tv = new QVBoxLayout(TsTrips);
  tripsModel_ = new ui::RowsModelOf<trips::DestinationTrip>(
      {QStringLiteral("Рейс"), QStringLiteral("Отправление"), QStringLiteral("Прибытие"),
       QStringLiteral("Маршрут"), QStringLiteral("Перевозчик"), QStringLiteral("Мест"),
       QStringLiteral("Свободно"), QStringLiteral("Период")},
      [](const trips::DestinationTrip& t) {
        return QStringList{t.info.nomer,
                           t.info.departure.toString(QStringLiteral("HH:mm")),
                           t.info.arrival.toString(QStringLiteral("HH:mm")),
                           t.info.route,
                           t.info.carrier,
                           QString::number(t.info.seats),
                           QString::number(t.freeSeats),
                           t.info.periodText};
      },
      this);
  DBGRet_Cruise_St = ui::listView(tripsModel_, QStringLiteral("DBGRet_Cruise_St"), TsTrips);
  tv->addWidget(DBGRet_Cruise_St);
  PcMain->addTab(TsTrips, QStringLiteral("Рейсы"));
  // Enter opens the trip's instance and lets it be made from the schedule when the date has none.
  // F3 below passes false, so it opens only an instance that already exists.
  form().field(
      DBGRet_Cruise_St,
      QStringLiteral("Enter-Ведомость рейса F3-Открыть имеющуюся F10-ВЫХОД Ctrl+E-В Excel"),
      [this] {
        openListedTrip(true);
        return false;
      });
  form()
      .key(
          Qt::Key_F3, [this] { openListedTrip(false); }, DBGRet_Cruise_St)
      .key(
          Qt::CTRL | Qt::Key_E, [this] { exportList(DBGRet_Cruise_St); }, DBGRet_Cruise_St);
  // The trips are read only when their page is shown and again when the date changes while the
  // page is current, so other pages never pay for the query.
  connect(PcMain, &QTabWidget::currentChanged, this, [this](int index) {
    if (PcMain->widget(index) == TsTrips) listTrips();
  });
  connect(DtSelTicket, &QDateEdit::dateChanged, this, [this] {
    if (PcMain->currentWidget() == TsTrips) listTrips();
  });

  // The instance list's buttons, on its own page.
  BtCarrier = new QPushButton(QStringLiteral("Изменить перевозчика"), TsCruise_Works);
  BtCarrier->setObjectName(QStringLiteral("BtCarrier"));
  BtSeatTable = new QPushButton(QStringLiteral("Таблица мест"), TsCruise_Works);
  BtSeatTable->setObjectName(QStringLiteral("BtSeatTable"));
  auto* bar = new QHBoxLayout;
  bar->addWidget(BtCarrier);
  bar->addWidget(BtSeatTable);
  bar->addStretch();
  // The button bar goes in at index 2 of the page's vertical layout. This happens only when that
  // layout is a QVBoxLayout.
  if (auto* page = qobject_cast<QVBoxLayout*>(TsCruise_Works->layout())) page->insertLayout(2, bar);

  const QString excel = QStringLiteral(" Ctrl+E-В Excel");
  form()
      .field(DBGGrTicket_To, QStringLiteral("F10-ВЫХОД") + excel)
      .field(DBGGrTicket_From, QStringLiteral("F10-ВЫХОД") + excel)
      .field(DBGAllTicket, QStringLiteral("F10-ВЫХОД") + excel)
      .field(DBGTrans, QStringLiteral("F10-ВЫХОД") + excel);
  // Each lambda captures its own view, so Ctrl+E exports the list that has the focus.
  for (QTableView* v : {DBGGrTicket_To, DBGGrTicket_From, DBGAllTicket, DBGTrans})
    form().key(
        Qt::CTRL | Qt::Key_E, [this, v] { exportList(v); }, v);
  form()
      .key(
          Qt::CTRL | Qt::Key_S, [this] { showDepartureStation(); }, DBGTicket)
      .key(
          Qt::Key_F2, [this] { recountListed(true); }, DBGFCruise_Work)
      .key(
          Qt::CTRL | Qt::Key_F2, [this] { recountListed(false); }, DBGFCruise_Work)
      .key(
          Qt::Key_F9, [this] { printDispatcherJournal(); }, DBGFCruise_Work);
  connect(BtCarrier, &QPushButton::clicked, this, [this] { changeCarrier(); });
  connect(BtSeatTable, &QPushButton::clicked, this, [this] { showSeatTable(); });

  // The default carrier picker searches by the start of the name, or by a fragment of it after F5.
  // A database error shows its text and yields an empty list, so the dialog stays usable. The
  // result is whatever the dialog leaves in chosen.
  chooseCarrier = [this]() -> std::optional<std::pair<int, QString>> {
    ui::NameChooser dlg(
        {QStringLiteral("Перевозчики"), QStringLiteral("DBGCarrier"),
         QStringLiteral("Начало названия перевозчика F5-Часть названия"),
         QStringLiteral("Enter-Выбор F8-Поиск Esc-Отказ"), true},
        [this](const QString& text, bool fragment) {
          try {
            return book_.carriersNamed(text, fragment);
          } catch (const db::Error& e) {
            base::messages().showMessage(e.text());
            return std::vector<ui::NameChooser::Row>{};
          }
        },
        QString(), this);
    dlg.exec();
    return dlg.chosen;
  };
}

// With no instance shown, all four lists are emptied. After a database error they hold what was
// read before the failure. The full ticket list is read only while ChVAll is checked and is
// otherwise cleared.
void TFmSelTicket::readInstancePages() {
  StatementInformation info;
  std::vector<InstanceTicketRow> all;
  std::vector<TransferRow> trans;
  if (instance_) {
    try {
      info = book_.information(instance_->cruiseWork);
      if (ChVAll->isChecked()) all = book_.allTickets(instance_->cruiseWork);
      trans = book_.transfers(instance_->cruiseWork);
    } catch (const db::Error& e) {
      base::messages().showMessage(e.text());
    }
  }
  toModel_->setRows(std::move(info.byDestination));
  fromModel_->setRows(std::move(info.byDeparture));
  allModel_->setRows(std::move(all));
  transModel_->setRows(std::move(trans));
}

// Lists the trips of the date in DtSelTicket for the station in the settings. After a database
// error the list is empty. The first row is selected so that Enter and F3 act at once.
void TFmSelTicket::listTrips() {
  std::vector<trips::DestinationTrip> rows;
  try {
    const int home = dm_.QSetting.typed().station;
    rows = trips::DestinationList(book_.db(), 0, DtSelTicket->date(), home, std::nullopt,
                                  QDate::currentDate());
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  tripsModel_->setRows(std::move(rows));
  ui::selectFirstRow(DBGRet_Cruise_St);
}

// When create is true, a missing instance is made from the schedule; when false, only an existing
// instance is looked up. A database error rolls back any transaction left open before showing its
// text.
void TFmSelTicket::openListedTrip(bool create) {
  const trips::DestinationTrip* t = tripsModel_->row(ui::currentRow(DBGRet_Cruise_St));
  if (!t) return;
  int cw = 0;
  try {
    cw = book_.tripInstance(t->info.trip, DtSelTicket->date(), create);
  } catch (const db::Error& e) {
    if (book_.db().inTransaction()) book_.db().rollback();
    base::messages().showMessage(e.text());
    return;
  }
  // A key of 0 or less means there is no instance, and only that case gets the message here. When
  // showInstance fails it has already shown its own message.
  if (cw <= 0 || !showInstance(cw)) {
    if (cw <= 0)
      base::messages().showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
    return;
  }
  // On success the view moves to the statement page with the focus on its tickets.
  PcMain->setCurrentWidget(TsCurrent);
  form().focus(DBGTicket);
}

void TFmSelTicket::showDepartureStation() {
  const StatementTicket* t = current();
  if (!t) return;
  base::messages().showMessage(QStringLiteral("Станция отправления ") + t->fromName.trimmed());
}

// Prefers the instance under the cursor in "Ведомости"; with no row there, it falls back to the
// instance shown, or 0.
int TFmSelTicket::listedOrShown() const {
  if (const StatementInstance* i = instancesModel_->row(ui::currentRow(DBGFCruise_Work)))
    return i->cruiseWork;
  return cruiseWork();
}

// Acts only on a row of the instance list, never on the shown instance. Ctrl+F2 shows the sale and
// booking counts and stores nothing; nothing is shown when countSeats gives no value. F2 stores
// the counts through recount and stops when that fails.
void TFmSelTicket::recountListed(bool store) {
  const int row = ui::currentRow(DBGFCruise_Work);
  const StatementInstance* i = instancesModel_->row(row);
  if (!i) return;
  const int cw = i->cruiseWork;
  if (!store) {
    if (const auto c = book_.countSeats(cw))
      base::messages().showMessage(
          QStringLiteral("Продажа %1 Бронь %2").arg(c->first).arg(c->second));
    return;
  }
  if (!book_.recount(cw)) return;
  // The list shows the stored counts.
  readListedAgain(cw, row);
}

// One listed instance read again after a change, the cursor kept on its row.
void TFmSelTicket::readListedAgain(int cw, int row) {
  // Works on a copy of the rows and replaces only the row with this key. If the instance can no
  // longer be read, the old row stays. Setting the rows resets the selection, so the row is
  // selected again afterwards.
  try {
    std::vector<StatementInstance> rows = instancesModel_->rows();
    for (StatementInstance& r : rows)
      if (r.cruiseWork == cw)
        if (auto fresh = book_.instance(cw)) r = std::move(*fresh);
    instancesModel_->setRows(std::move(rows));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  if (row >= 0) DBGFCruise_Work->selectRow(row);
  // When the changed instance is the one shown, its statement is read again so both views agree.
  if (cw == cruiseWork()) showInstance(cw);
}

// Needs an instance (listed or shown) and a yes to a question whose default is no. Nothing changes
// when the picker is unset, returns nothing, or changeCarrier fails.
void TFmSelTicket::changeCarrier() {
  const int cw = listedOrShown();
  if (cw <= 0) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
    return;
  }
  if (!base::messages().askYesNo(QStringLiteral(" Изменить перевозчика "), false)) return;
  const auto carrier = chooseCarrier ? chooseCarrier() : std::nullopt;
  if (!carrier || !book_.changeCarrier(cw, carrier->first)) return;
  readListedAgain(cw, ui::currentRow(DBGFCruise_Work));
}

// Shows the seat table's booking records one per line, or a note when there are none.
void TFmSelTicket::showSeatTable() {
  const int cw = listedOrShown();
  if (cw <= 0) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
    return;
  }
  const QStringList lines = book_.seatTableLines(cw);
  base::messages().showMessage(lines.isEmpty() ? QStringLiteral(" Отсутствует информация ")
                                               : lines.join(QLatin1Char('\n')));
}

void TFmSelTicket::printDispatcherJournal() {
  // The journal is a whole date's: it prints only after F9 in the date field listed one.
  if (!dateListed_) return;
  std::vector<StatementInstance> rows;
  try {
    rows = book_.instancesOfDate(listedDate_);
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  // The character count from the settings is raised to at least 1 before it reaches the report.
  exporting::showReport(
      DispatcherJournalReport(rows, listedDate_, std::max(1, dm_.QSetting.typed().kolChar)), this);
}

}  // namespace sale
