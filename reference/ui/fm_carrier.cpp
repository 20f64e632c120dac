/*
 * Builds and runs the carrier directory dialog: one carrier list read from Carriers by the search
 * text, above a tab widget whose pages (details, trips, buses with their routes, rates) follow the
 * current carrier. Moving the cursor or resetting the carrier model runs currentChanged, which
 * fills the details, buses and rates, and fills the trips only when "Рейсы" is checked. The bus
 * grid's cursor drives busChanged, which lists that bus's routes. Each database read catches
 * db::Error, shows its text and keeps the window open. A pick is stored in chosen and closes the
 * dialog with accept, and ChooseCarrier turns it into a ChosenCarrier.
 */
#include "reference/ui/fm_carrier.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

#include "base/messages.h"
#include "export/gridexport.h"
#include "reference/ui/routes_rate_menu.h"

namespace reference {

// rules_ and buses_ both work on the station database; today_ is kept as the day against which
// readTrips picks the trips that run.
TFmCarrier::TFmCarrier(desk::TDmSt& dm, const QDate& today, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Перевозчики"), parent),
      dm_(dm),
      rules_(dm.DbStation),
      buses_(dm.DbStation),
      today_(today) {
  setObjectName(QStringLiteral("TFmCarrier"));
  // buildUi must run first: reload fills carriersModel_ and selects a row of DBGCarrier, and that
  // selection fills the page models, all of which buildUi creates.
  buildUi();
  reload();
}

void TFmCarrier::buildUi() {
  auto* top = new QHBoxLayout;
  EdFind = new QLineEdit(this);
  EdFind->setObjectName(QStringLiteral("EdFind"));
  top->addWidget(new QLabel(QStringLiteral("Поиск"), this));
  top->addWidget(EdFind, 1);
  body()->addLayout(top);

  carriersModel_ = new ui::RowsModelOf<CarrierRow>(
      {QStringLiteral("Код"), QStringLiteral("ЕГРЮЛ"), QStringLiteral("Наименование")},
      [](const CarrierRow& c) {
        // A zero kodRep shows as an empty cell rather than as "0".
        return QStringList{c.kodRep ? QString::number(c.kodRep) : QString(), c.kod, c.name};
      },
      this);
  DBGCarrier = ui::listView(carriersModel_, QStringLiteral("DBGCarrier"), this);
  body()->addWidget(DBGCarrier, 2);

  PgCarrier = new QTabWidget(this);
  PgCarrier->setObjectName(QStringLiteral("PgCarrier"));
  LInf = new QLabel(PgCarrier);
  LInf->setObjectName(QStringLiteral("LInf"));
  PgCarrier->addTab(LInf, QStringLiteral("Информация"));

  auto* trips = new QWidget(PgCarrier);
  auto* tripsBox = new QVBoxLayout(trips);
  auto* tripsTop = new QHBoxLayout;
  ChVCruise = new QCheckBox(QStringLiteral("Рейсы"), trips);
  ChVCruise->setObjectName(QStringLiteral("ChVCruise"));
  ChAll = new QCheckBox(QStringLiteral("Все рейсы"), trips);
  ChAll->setObjectName(QStringLiteral("ChAll"));
  tripsTop->addWidget(ChVCruise);
  tripsTop->addWidget(ChAll);
  tripsTop->addStretch();
  tripsBox->addLayout(tripsTop);
  tripsModel_ = new ui::RowsModelOf<CarrierTrip>(
      {QStringLiteral("Номер"), QStringLiteral("Маршрут")},
      [](const CarrierTrip& t) {
        return QStringList{t.nomer, t.route};
      },
      this);
  DBGCruise = ui::listView(tripsModel_, QStringLiteral("DBGCruise"), trips);
  tripsBox->addWidget(DBGCruise);
  PgCarrier->addTab(trips, QStringLiteral("Рейсы"));

  auto* busPage = new QWidget(PgCarrier);
  auto* busBox = new QHBoxLayout(busPage);
  busesModel_ = new ui::RowsModelOf<CarrierBus>(
      {QStringLiteral("Номер"), QStringLiteral("Марка автобуса")},
      [](const CarrierBus& b) {
        return QStringList{b.nomer, b.model};
      },
      this);
  DBGBus = ui::listView(busesModel_, QStringLiteral("DBGBus"), busPage);
  busRoutesModel_ = new ui::RowsModelOf<BusRoute>(
      {QStringLiteral("Наименование")}, [](const BusRoute& r) { return QStringList{r.name}; },
      this);
  DBGRouteBus = ui::listView(busRoutesModel_, QStringLiteral("DBGRouteBus"), busPage);
  busBox->addWidget(DBGBus);
  busBox->addWidget(DBGRouteBus);
  PgCarrier->addTab(busPage, QStringLiteral("Автобусы"));

  ratesModel_ = new ui::RowsModelOf<RateRow>(
      rateRowCaptions(true), [](const RateRow& r) { return rateRowCells(r, true); }, this);
  DBGProc = ui::listView(ratesModel_, QStringLiteral("DBGProc"), PgCarrier);
  PgCarrier->addTab(DBGProc, QStringLiteral("%"));
  body()->addWidget(PgCarrier, 2);

  PmProc = new QMenu(this);
  PmProc->setObjectName(QStringLiteral("PmProc"));
  // entry adds one action to PmProc, gives it an object name so it can be found by name, and
  // connects its trigger to fn.
  auto entry = [this](const QString& text, const QString& name, auto fn) {
    QAction* a = PmProc->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, fn);
  };
  entry(QStringLiteral("В Excel"), QStringLiteral("AcProcExcel"), [this] {
    // Nothing is exported when the current carrier has no rate rows.
    if (!rateRows().empty()) exporting::GridToExcel(DBGProc);
  });
  entry(QStringLiteral("Удалить"), QStringLiteral("AcProcDelete"), [this] {
    const RateRow* row = currentRate();
    // Each rate action needs a current rate and the directory edit right checked by
    // mayEditDirectory; without either, nothing happens.
    if (!row || !mayEditDirectory(dm_, QStringLiteral("ставки перевозчика"))) return;
    if (!base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false)) return;
    // rowChange passes the current rate's key; a delete always reports Done, so only a database
    // error is shown.
    rowChange([](db::Database& db, int key) {
      deleteRateRow(db, kCarrierRates, key);
      return RowChange::Done;
    });
  });
  entry(QStringLiteral("Закрыть"), QStringLiteral("AcProcClose"), [this] {
    const RateRow* row = currentRate();
    if (!row || !mayEditDirectory(dm_, QStringLiteral("ставки перевозчика"))) return;
    // A rate that is already closed is refused before any date is asked for.
    if (row->closed()) {
      base::messages().showMessage(rowChangeMessage(RowChange::AlreadyClosed));
      return;
    }
    QDate day;
    // Cancelling the date dialog leaves the rate unchanged.
    if (!base::messages().pickDate(day)) return;
    rowChange([day](db::Database& db, int key) { return closeCarrierRate(db, key, day); });
  });
  entry(QStringLiteral("Отменить закрытие"), QStringLiteral("AcProcReopen"), [this] {
    if (!currentRate() || !mayEditDirectory(dm_, QStringLiteral("ставки перевозчика"))) return;
    rowChange([](db::Database& db, int key) { return reopenCarrierRate(db, key); });
  });
  PmProc->addSeparator();
  // The rate entries from addRateEntries act on the current rate's values; the grid is read again
  // only when applyRateAction returns true.
  addRateEntries(PmProc, [this](Rate rate, RateAction a) {
    const RateRow* row = currentRate();
    if (!row) return;
    if (applyRateAction(dm_, kCarrierRates, row->key, row->rates, rate, a, true)) readRates();
  });
  DBGProc->setContextMenuPolicy(Qt::CustomContextMenu);
  // The click point is mapped from the viewport to the screen, so the menu opens where the grid
  // was clicked.
  connect(DBGProc, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PmProc->popup(DBGProc->viewport()->mapToGlobal(p)); });

  connect(DBGCarrier->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { currentChanged(); });
  // The reset is handled too, so the pages follow a reload even when the reset sends no
  // current-row signal.
  connect(carriersModel_, &QAbstractItemModel::modelReset, this, [this] { currentChanged(); });
  connect(DBGBus->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { busChanged(); });
  connect(DBGCarrier, &QTableView::doubleClicked, this, [this] {
    if (const CarrierRow* c = current()) {
      chosen = *c;
      accept();
    }
  });
  connect(EdFind, &QLineEdit::textEdited, this, [this] {
    // With setting FFIRST unset or on, each edit reloads by prefix. With it off, the list changes
    // only on F5 (contains) or when the window opens.
    if (dm_.QSetting.isNull(QStringLiteral("FFIRST")) ||
        dm_.QSetting.flag(QStringLiteral("FFIRST")))
      reload(true);
  });
  connect(ChAll, &QCheckBox::toggled, this, [this] { readTrips(); });
  // The filter moves letters typed in the list into the search field; see eventFilter.
  DBGCarrier->installEventFilter(this);

  form()
      .field(EdFind,
             QStringLiteral("Укажите наименование и нажмите Enter F5-Поиск по фрагменту "
                            "F10-ВЫХОД"),
             [this] {
               // Enter moves from the search field to the list only when the list has rows.
               if (carriers().empty()) return false;
               form().focus(DBGCarrier);
               return true;
             })
      .field(DBGCarrier,
             QStringLiteral("DblClick/Enter - выбор F2-Информация о рейсах F3-Изменить "
                            "наименование F4-Удалить F5,F6-Перевозчики F8-Поиск F9-Добавить "
                            "F10-ВЫХОД"),
             [this] {
               // Enter in the list takes the carrier just as a double click does.
               const CarrierRow* c = current();
               if (!c) return false;
               chosen = *c;
               accept();
               return true;
             })
      .key(
          Qt::Key_F5,
          [this] {
            // F5 in the search field lists the carriers whose names contain the text (prefix
            // false) and moves to the list.
            reload(false);
            form().focus(DBGCarrier);
          },
          EdFind)
      .key(
          Qt::Key_F2,
          [this] {
            // F2 reads the trips on demand even when "Рейсы" is unchecked, then shows the trips
            // page at index 1.
            if (!current()) return;
            readTrips();
            PgCarrier->setCurrentIndex(1);
          },
          DBGCarrier)
      .key(
          Qt::Key_F8, [this] { form().focus(EdFind); }, DBGCarrier)
      .key(
          Qt::CTRL | Qt::Key_E, [this] { exporting::GridToExcel(DBGCarrier); }, DBGCarrier)
      .key(Qt::Key_F10, [this] { reject(); })
      .escape([this] {
        // Esc drops any earlier pick, so ChooseCarrier returns a ChosenCarrier with key 0.
        chosen.reset();
        reject();
      });
}

bool TFmCarrier::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGCarrier && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Only a single character above code 96, typed without Ctrl or Alt, is moved. That covers
    // lower-case Latin and Cyrillic letters. Digits (48–57), capital Latin letters (65–90) and
    // keys with no text keep their grid meaning.
    if (text.size() == 1 && text.at(0).unicode() > 96 &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      EdFind->setFocus();
      EdFind->setText(EdFind->text() + text);
      EdFind->setCursorPosition(static_cast<int>(EdFind->text().size()));
      // setText does not emit textEdited, so the signal is emitted by hand to run the same search
      // that typing in the field would.
      emit EdFind->textEdited(EdFind->text());
      return true;
    }
  }
  return ui::FormDialog::eventFilter(watched, event);
}

const CarrierRow* TFmCarrier::current() const {
  return carriersModel_->row(ui::currentRow(DBGCarrier));
}

const RateRow* TFmCarrier::currentRate() const {
  return ratesModel_->row(ui::currentRow(DBGProc));
}

// prefix true matches names that begin with the text; false matches names that contain it.
void TFmCarrier::reload(bool prefix) {
  try {
    carriersModel_->setRows(rules_.list(EdFind->text(), prefix));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    // On an error the list is emptied, so the pages show no carrier rather than stale rows.
    carriersModel_->clear();
  }
  // Selecting the first row fills the pages through the current-row connection.
  ui::selectFirstRow(DBGCarrier);
}

void TFmCarrier::readTrips() {
  const CarrierRow* c = current();
  if (!c) {
    tripsModel_->clear();
    return;
  }
  try {
    // ChAll picks all trips over those running on today_; the station number comes from the typed
    // settings.
    tripsModel_->setRows(
        rules_.trips(c->key, ChAll->isChecked(), today_, dm_.QSetting.typed().station));
  } catch (const db::Error& e) {
    // On an error the trips already listed stay in the grid.
    base::messages().showMessage(e.text());
  }
}

void TFmCarrier::readRates() {
  const CarrierRow* c = current();
  // The rate cursor's index is taken before the reload so the same position can be selected again.
  // For example, with 3 rates and the cursor on index 2, a delete leaves 2 rows; index 2 is then
  // out of range and the first row is selected.
  const int at = ui::currentRow(DBGProc);
  try {
    // With no current carrier the rates list is empty.
    ratesModel_->setRows(c ? rules_.rateRows(c->key) : std::vector<RateRow>{});
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  if (at >= 0 && at < static_cast<int>(rateRows().size()))
    DBGProc->selectRow(at);
  else
    ui::selectFirstRow(DBGProc);
}

void TFmCarrier::currentChanged() {
  const CarrierRow* c = current();
  if (!c) {
    LInf->clear();
    tripsModel_->clear();
    busesModel_->clear();
    busRoutesModel_->clear();
    ratesModel_->clear();
    return;
  }
  LInf->setText(
      QStringLiteral("%1\nКод: %2  ЕГРЮЛ: %3\n%4\n%5\n%6")
          .arg(c->name, QString::number(c->kodRep), c->kod, c->adres, c->phone, c->director));
  try {
    busesModel_->setRows(rules_.buses(c->key));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  // The first bus is selected and busChanged is then called directly, because the selection may
  // stay at row 0 and emit no signal.
  ui::selectFirstRow(DBGBus);
  busChanged();
  readRates();
  // Trips are read on every cursor move only with "Рейсы" checked; otherwise F2 reads them.
  if (ChVCruise->isChecked()) {
    readTrips();
    PgCarrier->setCurrentIndex(1);
  }
}

void TFmCarrier::busChanged() {
  const CarrierBus* b = busesModel_->row(ui::currentRow(DBGBus));
  try {
    // No current bus gives an empty route list.
    busRoutesModel_->setRows(b ? buses_.routes(b->key) : std::vector<BusRoute>{});
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

// Runs change on the current rate's key against the station database. Any result other than Done
// is shown as its message, and a database error goes through showEditError. The rates are read
// again in every case.
void TFmCarrier::rowChange(const std::function<RowChange(db::Database&, int)>& change) {
  const RateRow* row = currentRate();
  if (!row) return;
  try {
    const RowChange c = change(dm_.DbStation, row->key);
    if (c != RowChange::Done) base::messages().showMessage(rowChangeMessage(c));
  } catch (const db::Error& e) {
    showEditError(e.text());
  }
  readRates();
}

ChosenCarrier ChooseCarrier(desk::TDmSt& dm, QWidget* parent) {
  // With no parent given, ui::dialogParent() is used. The dialog runs modally and yields a key of
  // 0 when nothing was taken.
  TFmCarrier w(dm, QDate::currentDate(), parent ? parent : ui::dialogParent());
  w.exec();
  if (!w.chosen) return {};
  return {w.chosen->key, w.chosen->name, w.chosen->kodRep};
}

}  // namespace reference
