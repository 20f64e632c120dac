/*
 * Runs the "Контрольная лента по Z-отчету" window: a splitter with the filtered list of register
 * periods on the left and three tabs on the right ("Отчет", "Деньги", "Лента"). The filter widgets
 * re-query the period list through refreshPeriods. The current period drives loadReport whenever
 * "Просмотр" is checked. Enter on a period either hands it back in Choose mode or loads its report
 * and reads its control tape. The tape read last is kept in tape_, and showTape, checkMissing and
 * gotoError share it: items in the error list carry row indexes into tape_.rows, which is also the
 * row order of the "Лента" grid.
 */
#include "money/ui/fm_control_z.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "export/gridexport.h"
#include "money/ui/fm_cashier.h"
#include "ui/filters.h"
#include "ui/formbase.h"

namespace money {

namespace {

// One stamp format for every grid, so the period, report, money and tape timestamps read alike
// (two-digit year, seconds shown).
const QString kStamp = QStringLiteral("dd.MM.yy hh:mm:ss");

// An absent value gives an empty cell rather than "0".
QString number(const std::optional<int>& n) {
  return n ? QString::number(*n) : QString();
}
// The "in base" cells are filled only for tape rows matched in the database; for any other row the
// date cell stays blank.
QString inBase(const TapeRow& r) {
  return r.found ? r.inBase.toString(kStamp) : QString();
}
// An unmatched row gets the "НЕТ В БАЗЕ" marker only when missingInBase() flags it; any other
// unmatched row stays blank.
QString checkInBase(const TapeRow& r) {
  if (r.found) return QString::number(r.checkInBase);
  return r.missingInBase() ? QStringLiteral("НЕТ В БАЗЕ") : QString();
}

// The tickets whose register cash and workstation cash disagree stand out.
class TicketCashModel : public ui::RowsModelOf<TicketCashRow> {
 public:
  using RowsModelOf::RowsModelOf;
  // Only the background role is overridden, and only for rows whose differs() holds; row() can
  // return null, so an index outside the rows falls through to the default.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::BackgroundRole) {
      const TicketCashRow* t = row(index.row());
      if (t && t->differs()) return QColor(255, 200, 200);
    }
    return RowsModelOf::data(index, role);
  }
};

// Sets the object name and returns the same widget, so creation and naming fit in one expression.
template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

// buildUi must run before declareFields, because the field declarations refer to the widgets it
// creates. DtZ is set before ChZDat is checked, because checking it emits toggled, which already
// re-queries the periods with that date.
TFmControlZ::TFmControlZ(desk::TDmSt& dm, Mode mode, const QDate& date, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Контрольная лента по Z-отчету"), parent),
      dm_(dm),
      mode_(mode) {
  setObjectName(QStringLiteral("TFmControlZ"));
  buildUi();
  declareFields();
  DtZ->setDate(date);
  ChZDat->setChecked(mode == Mode::Choose);
  refreshPeriods();
  setInitialField(DBGZ);
}

void TFmControlZ::buildUi() {
  auto* split = new QSplitter(this);
  auto* left = new QWidget(split);
  auto* lv = new QVBoxLayout(left);
  EdCashier = named(new QLineEdit(left), "EdCashier");
  ui::setDigitField(EdCashier);
  EdCheckOut = named(new QLineEdit(left), "EdCheckOut");
  ui::setDigitField(EdCheckOut);
  ChZDat = named(new QCheckBox(QStringLiteral("Дата"), left), "ChZDat");
  DtZ = named(new QDateEdit(left), "DtZ");
  CbInf = named(new QComboBox(left), "CbInf");
  // refreshPeriods casts the current index straight to ZPeriodState, so this item order has to
  // match that enum.
  CbInf->addItems({QStringLiteral("Все"), QStringLiteral("Закрытые"), QStringLiteral("Открытые")});
  ChView = named(new QCheckBox(QStringLiteral("Просмотр"), left), "ChView");
  ChItog = named(new QCheckBox(QStringLiteral("Расчет итогов"), left), "ChItog");
  // Totals are computed by default; loadReport leaves LbItog empty when this is unchecked.
  ChItog->setChecked(true);
  // The filters take two rows, so the periods and the tabs fit a 1024-pixel screen together.
  auto* filters = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(EdCashier), static_cast<QWidget*>(EdCheckOut),
                     static_cast<QWidget*>(ChZDat), static_cast<QWidget*>(DtZ)})
    filters->addWidget(w);
  lv->addLayout(filters);
  auto* views = new QHBoxLayout;
  for (QWidget* w :
       {static_cast<QWidget*>(CbInf), static_cast<QWidget*>(ChView), static_cast<QWidget*>(ChItog)})
    views->addWidget(w);
  views->addStretch();
  lv->addLayout(views);
  // One text per column, in header order; the starting rest is shown through kopecksText.
  periodsModel_ = new ui::RowsModelOf<ZPeriodRow>(
      {QStringLiteral("Дата откр"), QStringLiteral("Дата печ"), QStringLiteral("Касса"),
       QStringLiteral("Кассир"), QStringLiteral("Чеков"), QStringLiteral("Начальный остаток")},
      [](const ZPeriodRow& z) {
        return QStringList{z.opened.toString(kStamp),   z.closed.toString(kStamp),
                           QString::number(z.desk),     z.cashierName,
                           QString::number(z.checkInf), base::kopecksText(z.rest)};
      },
      this);
  // Stretch factor 1 gives the spare height of the left pane to the period list.
  DBGZ = ui::listView(periodsModel_, QStringLiteral("DBGZ"), left);
  lv->addWidget(DBGZ, 1);

  PcMain = named(new QTabWidget(split), "PcMain");

  auto* reportTab = new QWidget(PcMain);
  auto* rv = new QVBoxLayout(reportTab);
  LbItog = named(new QLabel(reportTab), "LbItog");
  LbItog->setWordWrap(true);
  rv->addWidget(LbItog);
  // loadReport casts this index to ZReportPayment, so the three items must keep the enum's order.
  cbView = named(new QComboBox(reportTab), "cbView");
  cbView->addItems(
      {QStringLiteral("Вся информация"), QStringLiteral("Наличные"), QStringLiteral("Терминал")});
  EdCheckInf = named(new QLineEdit(reportTab), "EdCheckInf");
  ui::setDigitField(EdCheckInf);
  btExcel = named(new QPushButton(QStringLiteral("В Excel"), reportTab), "btExcel");
  ChCheck = named(new QCheckBox(QStringLiteral("Проверка"), reportTab), "ChCheck");
  auto* reportBar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(cbView), static_cast<QWidget*>(EdCheckInf),
                     static_cast<QWidget*>(btExcel), static_cast<QWidget*>(ChCheck)})
    reportBar->addWidget(w);
  rv->addLayout(reportBar);
  // Two columns share the heading "Информация": the first shows inf, the second dopInf.
  reportModel_ = new ui::RowsModelOf<ZReportRow>(
      {QStringLiteral("Чек"), QStringLiteral("Дата"), QStringLiteral("Сумма"),
       QStringLiteral("Информация"), QStringLiteral("Информация")},
      [](const ZReportRow& r) {
        return QStringList{QString::number(r.check), r.dat.toString(kStamp),
                           base::kopecksText(r.summa), r.inf, r.dopInf};
      },
      this);
  DBGControlZ = ui::listView(reportModel_, QStringLiteral("DBGControlZ"), reportTab);
  PnCheck = named(new QWidget(reportTab), "PnCheck");
  auto* cv = new QVBoxLayout(PnCheck);
  btCheck = named(new QPushButton(QStringLiteral("Проверить"), PnCheck), "btCheck");
  btCheckClear = named(new QPushButton(QStringLiteral("Очистить"), PnCheck), "btCheckClear");
  LbCheck = named(new QListWidget(PnCheck), "LbCheck");
  cv->addWidget(btCheck);
  cv->addWidget(btCheckClear);
  cv->addWidget(LbCheck, 1);
  // The check panel stays hidden until ChCheck is checked (its toggled signal drives setVisible).
  PnCheck->hide();
  auto* reportLists = new QHBoxLayout;
  reportLists->addWidget(DBGControlZ, 4);
  reportLists->addWidget(PnCheck, 1);
  rv->addLayout(reportLists, 1);
  PcMain->addTab(reportTab, QStringLiteral("Отчет"));

  auto* moneyTab = new QWidget(PcMain);
  auto* mv = new QVBoxLayout(moneyTab);
  // Both ends of the "Деньги" range start at today, so a first search covers only the current day.
  DtM = named(new QDateEdit(QDate::currentDate(), moneyTab), "DtM");
  DtM1 = named(new QDateEdit(QDate::currentDate(), moneyTab), "DtM1");
  EdCheckOutM = named(new QLineEdit(moneyTab), "EdCheckOutM");
  ui::setDigitField(EdCheckOutM);
  btFindM = named(new QPushButton(QStringLiteral("Найти"), moneyTab), "btFindM");
  auto* moneyBar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(DtM), static_cast<QWidget*>(DtM1),
                     static_cast<QWidget*>(EdCheckOutM), static_cast<QWidget*>(btFindM)})
    moneyBar->addWidget(w);
  mv->addLayout(moneyBar);
  moneyModel_ = new TicketCashModel(
      {QStringLiteral("Чек"), QStringLiteral("Касса"), QStringLiteral("Время продажи"),
       QStringLiteral("Денег в кассе"), QStringLiteral("Денег в компьютере")},
      [](const TicketCashRow& t) {
        return QStringList{QString::number(t.check), QString::number(t.desk),
                           t.dat.toString(kStamp), base::kopecksText(t.cashbox),
                           base::kopecksText(t.computed)};
      },
      this);
  DBGMoney = ui::listView(moneyModel_, QStringLiteral("DBGMoney"), moneyTab);
  mv->addWidget(DBGMoney, 1);
  PcMain->addTab(moneyTab, QStringLiteral("Деньги"));

  auto* tapeTab = new QWidget(PcMain);
  auto* tv = new QVBoxLayout(tapeTab);
  DtType = named(new QDateEdit(QDate::currentDate(), tapeTab), "DtType");
  EdTCheckOut = named(new QLineEdit(tapeTab), "EdTCheckOut");
  ui::setDigitField(EdTCheckOut);
  cbFind = named(new QComboBox(tapeTab), "cbFind");
  cbFind->addItem(QStringLiteral("Все"));
  // Item 0 is "Все" and items 1 to 13 carry operation codes 1 to 13, so showTape can pass the
  // combo index to RowsOfCode as the code itself.
  for (int code = 1; code <= 13; ++code) cbFind->addItem(tapeOperationName(code));
  btFind = named(new QPushButton(QStringLiteral("Найти"), tapeTab), "btFind");
  btMissing =
      named(new QPushButton(QStringLiteral("Проверить на отсутствие чека"), tapeTab), "btMissing");
  auto* bar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(DtType), static_cast<QWidget*>(EdTCheckOut),
                     static_cast<QWidget*>(cbFind), static_cast<QWidget*>(btFind)})
    bar->addWidget(w);
  tv->addLayout(bar);
  auto* checks = new QHBoxLayout;
  checks->addWidget(btMissing);
  checks->addStretch();
  tv->addLayout(checks);
  tapeModel_ = new ui::RowsModelOf<TapeRow>(
      {QStringLiteral("Операция"), QStringLiteral("Дата"), QStringLiteral("Пред чек"),
       QStringLiteral("Тек чек"), QStringLiteral("Дата в базе"), QStringLiteral("Чек в базе")},
      [](const TapeRow& r) {
        return QStringList{
            QString::number(r.line.code) + "/" + tapeOperationName(r.line.code),
            r.line.stamp,
            r.line.lastCheckNo >= 0 ? QString::number(r.line.lastCheckNo) : QString(),
            number(r.current),
            inBase(r),
            checkInBase(r)};
      },
      this);
  DBGTape = ui::listView(tapeModel_, QStringLiteral("DBGTape"), tapeTab);
  codeModel_ = new ui::RowsModelOf<TapeRow>(
      {QStringLiteral("Дата"), QStringLiteral("Чек"), QStringLiteral("Дата в базе"),
       QStringLiteral("Чек в базе")},
      [](const TapeRow& r) {
        return QStringList{r.line.stamp, number(r.current), inBase(r), checkInBase(r)};
      },
      this);
  DBGTapeCode = ui::listView(codeModel_, QStringLiteral("DBGTapeCode"), tapeTab);
  // Shown only after a tape is read with a specific operation chosen in cbFind.
  DBGTapeCode->hide();
  LbErrors = named(new QListWidget(tapeTab), "LbErrors");
  btGoto = named(new QPushButton(QStringLiteral("Стать"), tapeTab), "btGoto");
  btGoto->setToolTip(QStringLiteral("Стать на указанный билет"));
  auto* lists = new QHBoxLayout;
  lists->addWidget(DBGTape, 3);
  lists->addWidget(DBGTapeCode, 2);
  auto* errors = new QVBoxLayout;
  errors->addWidget(LbErrors, 1);
  errors->addWidget(btGoto);
  lists->addLayout(errors, 1);
  tv->addLayout(lists, 1);
  PcMain->addTab(tapeTab, QStringLiteral("Лента"));
  // The splitter fills the dialog body with stretch 1, so the tabs and the period list take all
  // the height left over.
  body()->addWidget(split, 1);

  // The state combo and the date checkbox re-query at once; the cashier, desk and date fields
  // re-query only on Enter (see declareFields).
  connect(CbInf, &QComboBox::currentIndexChanged, this, [this] { refreshPeriods(); });
  connect(ChZDat, &QCheckBox::toggled, this, [this] { refreshPeriods(); });
  connect(btFind, &QPushButton::clicked, this, [this] { findDay(); });
  connect(cbView, &QComboBox::currentIndexChanged, this, [this] { loadReport(); });
  connect(ChItog, &QCheckBox::toggled, this, [this] { loadReport(); });
  // Unchecking "Просмотр" empties the report and its totals; checking it loads the current period.
  connect(ChView, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      loadReport();
    } else {
      reportModel_->clear();
      LbItog->clear();
    }
  });
  // Moving through the periods reloads the report only while "Просмотр" is on, so browsing stays
  // cheap otherwise.
  connect(DBGZ->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (ChView->isChecked()) loadReport();
  });
  connect(ChCheck, &QCheckBox::toggled, PnCheck, &QWidget::setVisible);
  connect(btCheck, &QPushButton::clicked, this, [this] { checkGaps(); });
  connect(btCheckClear, &QPushButton::clicked, LbCheck, &QListWidget::clear);
  // Exports DBGControlZ as it is shown, with the current payment filter applied.
  connect(btExcel, &QPushButton::clicked, this, [this] { exporting::GridToExcel(DBGControlZ); });
  connect(btFindM, &QPushButton::clicked, this, [this] { findTickets(); });
  connect(btMissing, &QPushButton::clicked, this, [this] { checkMissing(); });
  connect(btGoto, &QPushButton::clicked, this, [this] { gotoError(); });
  resize(1000, 700);
}

// Declares each field's hint and, for some of them, the action run on Enter. The same key means
// different things by field: Esc clears the cashier but leaves the window from the period list,
// and F10 leaves from anywhere.
void TFmControlZ::declareFields() {
  ui::FormBase& f = form();
  f.field(EdCashier,
          QStringLiteral("Укажите информацию о кассире F2-Выбор из справочника Esc-Очистить"))
      .field(EdCheckOut, QStringLiteral("Укажите номер кассы и нажмите Enter"),
             [this] { refreshPeriods(); })
      .field(DtZ, QStringLiteral("Дата Z-отчета"), [this] { refreshPeriods(); })
      .field(DBGZ, QStringLiteral("Enter/DblClick - Выбор Escape - Отказаться"),
             [this] { choosePeriod(); })
      .field(DBGControlZ, QStringLiteral("DblClick - Выбор билета"))
      .field(EdCheckInf, QStringLiteral("Укажите номер чека и нажмите Enter"),
             [this] { findReceipt(); })
      .field(DtM, QStringLiteral("Дата с"))
      .field(DtM1, QStringLiteral("Дата по"))
      .field(EdCheckOutM,
             QStringLiteral("По какой кассе производить отбор. Если не указано , то по всем"),
             [this] { findTickets(); })
      .field(DBGMoney, QStringLiteral("Проданные билеты"))
      .field(DtType, QStringLiteral("Дата ленты"))
      .field(EdTCheckOut, QStringLiteral("Номер кассового аппарата"), [this] { findDay(); })
      .field(DBGTape, QStringLiteral("Лента"))
      .field(LbErrors, QStringLiteral("Ошибки Enter-Стать на указанный билет"),
             [this] { gotoError(); });
  f.escape([this] { EdCashier->clear(); }, EdCashier);
  f.key(
      Qt::Key_F2, [this] { chooseCashier(); }, EdCashier);
  f.escape([this] { reject(); }, DBGZ);
  f.key(
      Qt::Key_F6, [this] { setPrintDate(true); }, DBGZ);
  f.key(
      Qt::Key_F7, [this] { setPrintDate(false); }, DBGZ);
  f.key(Qt::Key_F10, [this] { reject(); });
  // The hint offers the double click too: it chooses the row it lands on, as Enter does.
  connect(DBGZ, &QAbstractItemView::doubleClicked, this, [this] { choosePeriod(); });
}

// A key of 0 or less means the directory was left without a choice, and the field is kept. On a
// pick, the key goes into the field and the name into its tooltip, and focus moves on to the desk.
void TFmControlZ::chooseCashier() {
  const auto [cashier, name] = ChooseEmployee(dm_, true, this);
  if (cashier <= 0) return;
  EdCashier->setText(QString::number(cashier));
  EdCashier->setToolTip(name);
  form().focus(EdCheckOut);
}

// An empty or non-numeric cashier or desk field gives 0. The date is applied only while ChZDat is
// checked. On a database error the old rows stay and the message is shown; the first row is
// selected in both cases.
void TFmControlZ::refreshPeriods() {
  ZPeriodFilter filter;
  filter.cashier = EdCashier->text().toInt();
  filter.desk = EdCheckOut->text().toInt();
  if (ChZDat->isChecked()) filter.date = DtZ->date();
  filter.state = static_cast<ZPeriodState>(CbInf->currentIndex());
  try {
    periodsModel_->setRows(ZPeriods(dm_.DbStation, filter));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  ui::selectFirstRow(DBGZ);
}

// In Choose mode the row is copied into chosen_ and the dialog is accepted. Otherwise the report
// is loaded whether or not "Просмотр" is on, and the period's tape is read from the desk log by
// way of ReadPeriodTape.
void TFmControlZ::choosePeriod() {
  const ZPeriodRow* z = periodsModel_->row(ui::currentRow(DBGZ));
  if (!z) return;
  if (mode_ == Mode::Choose) {
    chosen_ = *z;
    accept();
    return;
  }
  loadReport();
  try {
    showTape(ReadPeriodTape(dm_, *z));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

// Uses the cashier and desk stored in the period row, not the filter fields. On a database error
// the previous rows and totals stay.
void TFmControlZ::loadReport() {
  const ZPeriodRow* z = periodsModel_->row(ui::currentRow(DBGZ));
  if (!z) {
    reportModel_->clear();
    LbItog->clear();
    return;
  }
  try {
    reportModel_->setRows(ZReportRows(dm_.DbStation, z->period, z->cashier, z->desk,
                                      static_cast<ZReportPayment>(cbView->currentIndex())));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  // The totals are summed from the rows just shown, so the payment filter in cbView narrows them
  // too.
  LbItog->setText(ChItog->isChecked() ? ZReportTitle(ZReportSums(reportModel_->rows()))
                                      : QString());
  ui::selectFirstRow(DBGControlZ);
}

// toInt turns a non-numeric entry into 0, which is then searched like any other number. A miss
// shows a message and returns to the first row.
void TFmControlZ::findReceipt() {
  const QString text = EdCheckInf->text().trimmed();
  if (text.isEmpty()) {
    base::messages().showMessage(QStringLiteral("Не указан номер чека "));
    return;
  }
  const int at = FindReceipt(reportModel_->rows(), text.toInt());
  if (at < 0) {
    base::messages().showMessage(QStringLiteral("Отсутствует информация "));
    ui::selectFirstRow(DBGControlZ);
    return;
  }
  DBGControlZ->selectRow(at);
}

// The list is cleared first, so it shows only the latest run; each number that ZReportGaps returns
// becomes one item.
void TFmControlZ::checkGaps() {
  LbCheck->clear();
  if (reportModel_->rows().empty()) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация для проверки "));
    return;
  }
  for (int n : ZReportGaps(reportModel_->rows())) LbCheck->addItem(QString::number(n));
  base::messages().showMessage(QStringLiteral(" Готово "));
}

QStringList TFmControlZ::gaps() const {
  QStringList out;
  for (int i = 0; i < LbCheck->count(); ++i) out << LbCheck->item(i)->text();
  return out;
}

// An empty desk field gives 0, which the hint describes as "all desks".
void TFmControlZ::findTickets() {
  try {
    moneyModel_->setRows(
        TicketsWithCash(dm_.DbStation, DtM->date(), DtM1->date(), EdCheckOutM->text().toInt()));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  ui::selectFirstRow(DBGMoney);
}

// The row position is remembered because refreshPeriods reselects the first row. The same position
// is selected again afterwards, and it holds the same period only if the list order did not
// change.
void TFmControlZ::setPrintDate(bool set) {
  const int at = ui::currentRow(DBGZ);
  const ZPeriodRow* z = periodsModel_->row(at);
  if (!z) return;
  try {
    if (set)
      SetPeriodPrintDate(dm_.DbStation, z->period);
    else
      ClearPeriodPrintDate(dm_.DbStation, z->period);
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return;
  }
  refreshPeriods();
  if (periodsModel_->row(at)) DBGZ->selectRow(at);
}

// The log file is named by dm_ from the desk number and the tape date; that same desk and date are
// also passed on to the reader.
void TFmControlZ::findDay() {
  const int desk = EdTCheckOut->text().toInt();
  try {
    showTape(ReadControlTape(dm_.DbStation, dm_.logFileName(desk, DtType->date()), desk,
                             DtType->date()));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

// A status other than Ok only shows its message and returns, so tape_ and the three tape views
// keep the previous tape.
void TFmControlZ::showTape(ControlTape tape) {
  switch (tape.status) {
    case ControlTape::Status::NoDesk:
      base::messages().showMessage(QStringLiteral("Отсутствует информация о кассе"));
      return;
    case ControlTape::Status::NoFile:
      base::messages().showMessage(QStringLiteral("Отсутствует информация "));
      return;
    case ControlTape::Status::CannotOpen:
      base::messages().showMessage(QStringLiteral("Ошибка при открытии файла "));
      return;
    case ControlTape::Status::Ok:
      break;
  }
  tape_ = std::move(tape);
  tapeModel_->setRows(tape_.rows);
  const int code = cbFind->currentIndex();
  // cbFind is read only here, so changing it takes effect on the next read of a tape.
  codeModel_->setRows(code > 0 ? RowsOfCode(tape_, code) : std::vector<TapeRow>{});
  DBGTapeCode->setVisible(code > 0);
  LbErrors->clear();
  // Each error item stores its row index in Qt::UserRole; gotoError selects that row in DBGTape,
  // whose rows are tape_.rows in the same order.
  for (int i : tape_.missingInBase()) {
    const TapeRow& r = tape_.rows[size_t(i)];
    auto* item =
        new QListWidgetItem(QStringLiteral("Нет в базе: %1 %2 чек %3")
                                .arg(tapeOperationName(r.line.code), r.line.stamp,
                                     r.current ? QString::number(*r.current) : QStringLiteral("?")),
                            LbErrors);
    item->setData(Qt::UserRole, i);
  }
  ui::selectFirstRow(DBGTape);
  if (LbErrors->count() > 0) LbErrors->setCurrentRow(0);
  base::messages().showMessage(QStringLiteral(" Готово "));
}

// Row 0 is skipped by the check for a missing last-receipt number, and a single warning is shown
// however many rows lack one. The search then goes on anyway.
void TFmControlZ::checkMissing() {
  for (size_t i = 1; i < tape_.rows.size(); ++i) {
    if (tape_.rows[i].line.lastCheckNo < 0) {
      base::messages().showMessage(QStringLiteral("Отсутствует информация о номере чека"));
      break;
    }
  }
  // Items are appended after those showTape put into LbErrors. Each missing number points to the
  // first row whose last-receipt number equals it, and a number that no row carries gets no item.
  for (int n : MissingReceipts(tape_)) {
    for (size_t i = 0; i < tape_.rows.size(); ++i) {
      if (tape_.rows[i].line.lastCheckNo == n) {
        auto* item = new QListWidgetItem(QStringLiteral("Нет чека перед %1").arg(n), LbErrors);
        item->setData(Qt::UserRole, int(i));
        break;
      }
    }
  }
  base::messages().showMessage(QStringLiteral(" Готово "));
  if (LbErrors->count() > 0) LbErrors->setCurrentRow(0);
}

// Relies on the row index stored by showTape or checkMissing; with no current item it only shows a
// message.
void TFmControlZ::gotoError() {
  const QListWidgetItem* item = LbErrors->currentItem();
  if (!item) {
    base::messages().showMessage(QStringLiteral("Отсутствует информация "));
    return;
  }
  DBGTape->selectRow(item->data(Qt::UserRole).toInt());
}

// Opens maximized in Choose mode and blocks until closed; chosen() stays empty unless a period was
// accepted with Enter or a double click.
std::optional<ZPeriodRow> ChooseZPeriod(desk::TDmSt& dm, const QDate& date, QWidget* parent) {
  TFmControlZ w(dm, TFmControlZ::Mode::Choose, date, parent);
  ui::maximize(&w);
  w.exec();
  return w.chosen();
}

}  // namespace money
