#include "money/ui/fm_control_z.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "ui/filters.h"

namespace money {

namespace {

const QString kStamp = QStringLiteral("dd.MM.yy hh:mm:ss");

QString number(const std::optional<int>& n) {
  return n ? QString::number(*n) : QString();
}
QString inBase(const TapeRow& r) {
  return r.found ? r.inBase.toString(kStamp) : QString();
}
QString checkInBase(const TapeRow& r) {
  if (r.found) return QString::number(r.checkInBase);
  return r.missingInBase() ? QStringLiteral("НЕТ В БАЗЕ") : QString();
}

template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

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
  CbInf->addItems({QStringLiteral("Все"), QStringLiteral("Закрытые"), QStringLiteral("Открытые")});
  auto* filters = new QHBoxLayout;
  for (QWidget* w :
       {static_cast<QWidget*>(EdCashier), static_cast<QWidget*>(EdCheckOut),
        static_cast<QWidget*>(ChZDat), static_cast<QWidget*>(DtZ), static_cast<QWidget*>(CbInf)})
    filters->addWidget(w);
  lv->addLayout(filters);
  periodsModel_ = new ui::RowsModelOf<ZPeriodRow>(
      {QStringLiteral("Дата откр"), QStringLiteral("Дата печ"), QStringLiteral("Касса"),
       QStringLiteral("Кассир"), QStringLiteral("Чеков"), QStringLiteral("Начальный остаток")},
      [](const ZPeriodRow& z) {
        return QStringList{z.opened.toString(kStamp),   z.closed.toString(kStamp),
                           QString::number(z.desk),     z.cashierName,
                           QString::number(z.checkInf), base::kopecksText(z.rest)};
      },
      this);
  DBGZ = ui::listView(periodsModel_, QStringLiteral("DBGZ"), left);
  lv->addWidget(DBGZ, 1);

  PcMain = named(new QTabWidget(split), "PcMain");
  auto* tapeTab = new QWidget(PcMain);
  auto* tv = new QVBoxLayout(tapeTab);
  DtType = named(new QDateEdit(QDate::currentDate(), tapeTab), "DtType");
  EdTCheckOut = named(new QLineEdit(tapeTab), "EdTCheckOut");
  ui::setDigitField(EdTCheckOut);
  cbFind = named(new QComboBox(tapeTab), "cbFind");
  cbFind->addItem(QStringLiteral("Все"));
  for (int code = 1; code <= 13; ++code) cbFind->addItem(tapeOperationName(code));
  btFind = named(new QPushButton(QStringLiteral("Найти"), tapeTab), "btFind");
  btMissing =
      named(new QPushButton(QStringLiteral("Проверить на отсутствие чека"), tapeTab), "btMissing");
  auto* bar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(DtType), static_cast<QWidget*>(EdTCheckOut),
                     static_cast<QWidget*>(cbFind), static_cast<QWidget*>(btFind),
                     static_cast<QWidget*>(btMissing)})
    bar->addWidget(w);
  tv->addLayout(bar);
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
  body()->addWidget(split, 1);

  connect(CbInf, &QComboBox::currentIndexChanged, this, [this] { refreshPeriods(); });
  connect(ChZDat, &QCheckBox::toggled, this, [this] { refreshPeriods(); });
  connect(btFind, &QPushButton::clicked, this, [this] { findDay(); });
  connect(btMissing, &QPushButton::clicked, this, [this] { checkMissing(); });
  connect(btGoto, &QPushButton::clicked, this, [this] { gotoError(); });
  resize(1200, 700);
}

void TFmControlZ::declareFields() {
  ui::FormBase& f = form();
  f.field(EdCashier, QStringLiteral("Укажите информацию о кассире Esc-Очистить"))
      .field(EdCheckOut, QStringLiteral("Укажите номер кассы и нажмите Enter"),
             [this] { refreshPeriods(); })
      .field(DtZ, QStringLiteral("Дата Z-отчета"), [this] { refreshPeriods(); })
      .field(DBGZ, QStringLiteral("Enter/DblClick - Выбор Escape - Отказаться"),
             [this] { choosePeriod(); })
      .field(DtType, QStringLiteral("Дата ленты"))
      .field(EdTCheckOut, QStringLiteral("Номер кассового аппарата"), [this] { findDay(); })
      .field(DBGTape, QStringLiteral("Лента"))
      .field(LbErrors, QStringLiteral("Ошибки Enter-Стать на указанный билет"),
             [this] { gotoError(); });
  f.escape([this] { EdCashier->clear(); }, EdCashier);
  f.escape([this] { reject(); }, DBGZ);
  f.key(Qt::Key_F10, [this] { reject(); });
}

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

void TFmControlZ::choosePeriod() {
  const ZPeriodRow* z = periodsModel_->row(ui::currentRow(DBGZ));
  if (!z) return;
  if (mode_ == Mode::Choose) {
    chosen_ = *z;
    accept();
    return;
  }
  try {
    showTape(ReadPeriodTape(dm_, *z));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

void TFmControlZ::findDay() {
  const int desk = EdTCheckOut->text().toInt();
  try {
    showTape(ReadControlTape(dm_.DbStation, dm_.logFileName(desk, DtType->date()), desk,
                             DtType->date()));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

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
  codeModel_->setRows(code > 0 ? RowsOfCode(tape_, code) : std::vector<TapeRow>{});
  DBGTapeCode->setVisible(code > 0);
  LbErrors->clear();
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

void TFmControlZ::checkMissing() {
  for (size_t i = 1; i < tape_.rows.size(); ++i) {
    if (tape_.rows[i].line.lastCheckNo < 0) {
      base::messages().showMessage(QStringLiteral("Отсутствует информация о номере чека"));
      break;
    }
  }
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

void TFmControlZ::gotoError() {
  const QListWidgetItem* item = LbErrors->currentItem();
  if (!item) {
    base::messages().showMessage(QStringLiteral("Отсутствует информация "));
    return;
  }
  DBGTape->selectRow(item->data(Qt::UserRole).toInt());
}

std::optional<ZPeriodRow> ChooseZPeriod(desk::TDmSt& dm, const QDate& date, QWidget* parent) {
  TFmControlZ w(dm, TFmControlZ::Mode::Choose, date, parent);
  w.exec();
  return w.chosen();
}

}  // namespace money
