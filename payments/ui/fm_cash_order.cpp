#include "payments/ui/fm_cash_order.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "base/messages.h"
#include "base/sumwords.h"
#include "desk/dmst.h"
#include "export/dbase.h"
#include "export/gridexport.h"
#include "export/report.h"
#include "ui/filters.h"

namespace payments {

namespace {

void tell(const QString& text) {
  base::messages().showMessage(text);
}

bool ask(const QString& question) {
  return base::messages().askYesNo(question, false);
}

QString money(base::Kopecks k) {
  return base::kopecksText(k);
}

QStringList orderCells(const CashOrder& o) {
  return {o.nomer,
          o.datOrder.toString(QStringLiteral("dd.MM.yyyy")),
          o.summa ? money(*o.summa) : QString(),
          o.destination,
          o.cause,
          o.corSch,
          o.nstation};
}

const QStringList kOrderColumns = {QStringLiteral("Номер"),      QStringLiteral("Дата"),
                                   QStringLiteral("Сумма"),      QStringLiteral("Кому/от кого"),
                                   QStringLiteral("Основание"),  QStringLiteral("КорСчет"),
                                   QStringLiteral("Автостанция")};

QDateEdit* dateEdit(const QString& name, QWidget* parent) {
  auto* d = new QDateEdit(QDate::currentDate(), parent);
  d->setObjectName(name);
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  d->setCalendarPopup(true);
  return d;
}

QLineEdit* lineEdit(const QString& name, QWidget* parent, int maxLength = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Orders to carriers in blue, to employees and from anyone in red.
class OrderRows : public ui::RowsModelOf<CashOrder> {
 public:
  explicit OrderRows(QObject* parent) : RowsModelOf(kOrderColumns, orderCells, parent) {}
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::ForegroundRole)
      if (const CashOrder* o = row(index.row()))
        return QColor(o->kodDestination > 0 ? Qt::blue : Qt::red);
    return RowsModelOf::data(index, role);
  }
};

std::function<void(TFmCash_Order&)>& wiring() {
  static std::function<void(TFmCash_Order&)> w;
  return w;
}

}  // namespace

void setCashOrderWiring(std::function<void(TFmCash_Order&)> wire) {
  wiring() = std::move(wire);
}

TFmCash_Order::TFmCash_Order(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Расходный кассовый ордер"), parent),
      dm_(dm),
      orders_(dm.DbStation, CashOrderSettings::of(dm)) {
  setObjectName(QStringLiteral("TFmCash_Order"));
  buildUi();
  declareFields();
  setKind(false);
}

CashOrderSettings TFmCash_Order::settings() const {
  return orders_.settings();
}

void TFmCash_Order::buildPane(OrderPane& p, bool incoming) {
  const QString sfx = incoming ? QStringLiteral("_Pr") : QString();
  p.page = new QWidget(this);
  auto* v = new QVBoxLayout(p.page);
  p.model = new OrderRows(this);
  p.DBGOrder = ui::listView(p.model, QStringLiteral("DBGOrder") + sfx, p.page);
  v->addWidget(p.DBGOrder, 1);
  auto* g = new QGridLayout;
  p.EdNomer = lineEdit(QStringLiteral("EdNomer") + sfx, p.page, 15);
  p.DtOrder = dateEdit(QStringLiteral("DtOrder") + sfx, p.page);
  p.EdCorSch = lineEdit(QStringLiteral("EdCorSch") + sfx, p.page, 15);
  p.EdSumma = lineEdit(QStringLiteral("EdSumma") + sfx, p.page);
  ui::setAmountField(p.EdSumma);
  p.EdDestination = lineEdit(QStringLiteral("EdDestination") + sfx, p.page, 100);
  p.EdCause = lineEdit(QStringLiteral("EdCause") + sfx, p.page, 100);
  p.EdStation = lineEdit(QStringLiteral("EdStation") + sfx, p.page, 50);
  p.EdStation->setReadOnly(true);
  const QStringList captions = {QStringLiteral("Номер документа"),
                                QStringLiteral("Дата составления"),
                                QStringLiteral("КорСчет Субсчет"),
                                QStringLiteral("Сумма"),
                                incoming ? QStringLiteral("Принято от") : QStringLiteral("Выдать"),
                                QStringLiteral("Основание"),
                                QStringLiteral("Автостанция")};
  const QList<QWidget*> fields = {p.EdNomer,       p.DtOrder, p.EdCorSch, p.EdSumma,
                                  p.EdDestination, p.EdCause, p.EdStation};
  for (int i = 0; i < fields.size(); ++i) {
    g->addWidget(new QLabel(captions[i], p.page), i, 0);
    g->addWidget(fields[i], i, 1);
  }
  v->addLayout(g);
  connect(p.DBGOrder->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { loadCurrent(); });
}

void TFmCash_Order::buildUi() {
  auto* bar = new QGridLayout;
  cbPrRs = new QComboBox(this);
  cbPrRs->setObjectName(QStringLiteral("cbPrRs"));
  cbPrRs->addItems({QStringLiteral("Расход"), QStringLiteral("Приход")});
  cbPrRs->setFocusPolicy(Qt::NoFocus);
  BtNew = button(QStringLiteral("BtNew"), QStringLiteral("F2-Новый"), this);
  BtSave = button(QStringLiteral("BtSave"), QStringLiteral("F3-Сохранить"), this);
  BtPrint = button(QStringLiteral("BtPrint"), QStringLiteral("F4-Печать"), this);
  BtKind = button(QStringLiteral("BtKind"), QStringLiteral("F6 Приход/Расход"), this);
  BtCruiseWork = button(QStringLiteral("BtCruiseWork"), QStringLiteral("F7-Ведомость"), this);
  EdCruise_Work = lineEdit(QStringLiteral("EdCruise_Work"), this);
  EdCruise_Work->setReadOnly(true);
  EdCruise_Work->setFocusPolicy(Qt::NoFocus);
  EdCor_Sch = lineEdit(QStringLiteral("EdCor_Sch"), this, 15);
  EdCor_Sch_Pr = lineEdit(QStringLiteral("EdCor_Sch_Pr"), this, 15);
  ChDues = new QCheckBox(QStringLiteral("Контроль услуг"), this);
  ChDues->setObjectName(QStringLiteral("ChDues"));
  ChAuto = new QCheckBox(QStringLiteral("Автонумерация"), this);
  ChAuto->setObjectName(QStringLiteral("ChAuto"));
  ChAuto->setChecked(true);
  DtNew = dateEdit(QStringLiteral("DtNew"), this);
  DtNew->setToolTip(QStringLiteral("Дата нового документа"));
  ChPrinter = new QCheckBox(QStringLiteral("Информация о принтере"), this);
  ChPrinter->setObjectName(QStringLiteral("ChPrinter"));
  ChPreview = new QCheckBox(QStringLiteral("Просмотр документа"), this);
  ChPreview->setObjectName(QStringLiteral("ChPreview"));
  ChPreview->setChecked(true);
  for (QCheckBox* c : {ChDues, ChAuto, ChPrinter, ChPreview}) c->setFocusPolicy(Qt::NoFocus);
  int col = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{cbPrRs, BtNew, BtSave, BtPrint, BtKind,
                                                    BtCruiseWork, EdCruise_Work})
    bar->addWidget(w, 0, col++);
  bar->addWidget(new QLabel(QStringLiteral("КорСчет (расход)"), this), 1, 0);
  bar->addWidget(EdCor_Sch, 1, 1);
  bar->addWidget(new QLabel(QStringLiteral("КорСчет (приход)"), this), 1, 2);
  bar->addWidget(EdCor_Sch_Pr, 1, 3);
  bar->addWidget(new QLabel(QStringLiteral("Дата нового документа"), this), 1, 4);
  bar->addWidget(DtNew, 1, 5);
  bar->addWidget(ChDues, 2, 0);
  bar->addWidget(ChAuto, 2, 1);
  bar->addWidget(ChPrinter, 2, 2);
  bar->addWidget(ChPreview, 2, 3);
  body()->addLayout(bar);

  PcOrder = new QTabWidget(this);
  PcOrder->setObjectName(QStringLiteral("PcOrder"));
  PcOrder->setFocusPolicy(Qt::NoFocus);
  buildPane(out_, false);
  buildPane(in_, true);
  LbProxy = new QListWidget(out_.page);
  LbProxy->setObjectName(QStringLiteral("LbProxy"));
  LbProxy->setFocusPolicy(Qt::NoFocus);
  LbProxy->setMaximumHeight(60);
  out_.page->layout()->addWidget(LbProxy);
  LbReason = new QListWidget(in_.page);
  LbReason->setObjectName(QStringLiteral("LbReason"));
  for (const IncomingReason& r : incomingReasons())
    LbReason->addItem(QString::number(-r.code) + '-' + r.text);
  LbReason->setVisible(false);
  in_.page->layout()->addWidget(LbReason);
  PcOrder->addTab(out_.page, QStringLiteral("Расходный Ордер"));
  PcOrder->addTab(in_.page, QStringLiteral("Приходный Ордер"));

  // "Поиск".
  auto* findPage = new QWidget(this);
  auto* fv = new QVBoxLayout(findPage);
  auto* fg = new QHBoxLayout;
  DtFrom = dateEdit(QStringLiteral("DtFrom"), findPage);
  DtTo = dateEdit(QStringLiteral("DtTo"), findPage);
  CbF = new QComboBox(findPage);
  CbF->setObjectName(QStringLiteral("CbF"));
  CbF->addItems({QStringLiteral("Дата документа"), QStringLiteral("Дата заполнения")});
  ChAll = new QCheckBox(QStringLiteral("Все автостанции"), findPage);
  ChAll->setObjectName(QStringLiteral("ChAll"));
  BtFind = button(QStringLiteral("BtFind"), QStringLiteral("Отбор"), findPage);
  BtFindStation = button(QStringLiteral("BtFindStation"),
                         QStringLiteral("Отбор по указанной автостанции"), findPage);
  connect(BtFindStation, &QPushButton::clicked, this, [this] {
    const Pick pick = chooseReportStation ? chooseReportStation() : Pick();
    findStationRep_ = pick ? pick->first : 0;
    BtFindStation->setText(pick ? QStringLiteral("АС: ") + pick->second
                                : QStringLiteral("Отбор по указанной автостанции"));
  });
  fg->addWidget(DtFrom);
  fg->addWidget(DtTo);
  fg->addWidget(CbF);
  fg->addWidget(ChAll);
  fg->addWidget(BtFindStation);
  fg->addWidget(BtFind);
  fv->addLayout(fg);
  foundModel_ = new OrderRows(this);
  DBGFind = ui::listView(foundModel_, QStringLiteral("DBGFind"), findPage);
  fv->addWidget(DBGFind, 1);
  auto* fb = new QHBoxLayout;
  LFindSum = new QLabel(findPage);
  LFindSum->setObjectName(QStringLiteral("LFindSum"));
  BtDelete = button(QStringLiteral("BtDelete"), QStringLiteral("Удалить"), findPage);
  BtDbf = button(QStringLiteral("BtDbf"), QStringLiteral("Перенос в DBF"), findPage);
  ChDelDbf = new QCheckBox(QStringLiteral("Удалить информацию"), findPage);
  ChDelDbf->setObjectName(QStringLiteral("ChDelDbf"));
  BtRegistry = button(QStringLiteral("BtRegistry"), QStringLiteral("Реестр"), findPage);
  fb->addWidget(LFindSum, 1);
  fb->addWidget(BtDelete);
  fb->addWidget(BtDbf);
  fb->addWidget(ChDelDbf);
  fb->addWidget(BtRegistry);
  fv->addLayout(fb);
  PcOrder->addTab(findPage, QStringLiteral("Поиск"));

  // "Удаленная автостанция".
  auto* remote = new QWidget(this);
  auto* rv = new QVBoxLayout(remote);
  auto* rg = new QGridLayout;
  EdRemStation = lineEdit(QStringLiteral("EdRemStation"), remote);
  EdRemStation->setReadOnly(true);
  EdRemCarrier = lineEdit(QStringLiteral("EdRemCarrier"), remote);
  EdRemCarrier->setReadOnly(true);
  EdRemCruise = lineEdit(QStringLiteral("EdRemCruise"), remote);
  ui::setDigitField(EdRemCruise);
  EdRemSumma = lineEdit(QStringLiteral("EdRemSumma"), remote);
  ui::setAmountField(EdRemSumma);
  auto* btStation = button(QStringLiteral("BtRemStation"), QStringLiteral("АС"), remote);
  auto* btCarrier = button(QStringLiteral("BtRemCarrier"), QStringLiteral("Перевозчик"), remote);
  rg->addWidget(btStation, 0, 0);
  rg->addWidget(EdRemStation, 0, 1);
  rg->addWidget(btCarrier, 1, 0);
  rg->addWidget(EdRemCarrier, 1, 1);
  rg->addWidget(new QLabel(QStringLiteral("Ведомость"), remote), 2, 0);
  rg->addWidget(EdRemCruise, 2, 1);
  rg->addWidget(new QLabel(QStringLiteral("Сумма"), remote), 3, 0);
  rg->addWidget(EdRemSumma, 3, 1);
  LAvailable = new QLabel(remote);
  LAvailable->setObjectName(QStringLiteral("LAvailable"));
  rg->addWidget(LAvailable, 4, 1);
  BtRemClear = button(QStringLiteral("BtRemClear"), QStringLiteral("Очистить"), remote);
  rg->addWidget(BtRemClear, 4, 0);
  rv->addLayout(rg);
  GbDayLimit = new QGroupBox(QStringLiteral("Выплаты"), remote);
  GbDayLimit->setObjectName(QStringLiteral("GbDayLimit"));
  auto* gl = new QVBoxLayout(GbDayLimit);
  dayModel_ = new ui::RowsModelOf<DayPayout>(
      {QStringLiteral("АС"), QStringLiteral("Ведомость"), QStringLiteral("Сумма"),
       QStringLiteral("Ордер")},
      [](const DayPayout& p) {
        return QStringList{QString::number(p.station), QString::number(p.cruiseWork),
                           money(p.summa), QString::number(p.cashOrder)};
      },
      this);
  DBGDayLimit = ui::listView(dayModel_, QStringLiteral("DBGDayLimit"), GbDayLimit);
  gl->addWidget(DBGDayLimit);
  rv->addWidget(GbDayLimit, 1);
  PcOrder->addTab(remote, QStringLiteral("Удаленная автостанция"));
  buildStatementsPage();
  buildPurgePage();
  buildSyncPage();
  body()->addWidget(PcOrder, 1);

  connect(BtNew, &QPushButton::clicked, this, [this] { newOrder(); });
  connect(BtSave, &QPushButton::clicked, this, [this] { postCurrent(); });
  connect(BtPrint, &QPushButton::clicked, this, [this] { print(); });
  connect(BtKind, &QPushButton::clicked, this, [this] { setKind(!incoming()); });
  connect(BtCruiseWork, &QPushButton::clicked, this, [this] { payStatement(); });
  connect(cbPrRs, &QComboBox::activated, this, [this](int i) { setKind(i == 1); });
  connect(PcOrder, &QTabWidget::tabBarClicked, this, [this](int i) {
    if (i == 0 || i == 1) setKind(i == 1);
  });
  connect(BtFind, &QPushButton::clicked, this, [this] { find(); });
  DBGFind->installEventFilter(this);
  auto* toExcel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), DBGFind);
  toExcel->setContext(Qt::WidgetShortcut);
  connect(toExcel, &QShortcut::activated, this, [this] { exporting::GridToExcel(DBGFind); });
  connect(BtDelete, &QPushButton::clicked, this, [this] { deleteFound(); });
  connect(BtDbf, &QPushButton::clicked, this, [this] { exportDbf(); });
  connect(BtRegistry, &QPushButton::clicked, this, [this] { printRegistry(); });
  connect(btStation, &QPushButton::clicked, this, [this] { pickRemoteStation(); });
  connect(btCarrier, &QPushButton::clicked, this, [this] { pickRemoteCarrier(); });
  connect(BtRemClear, &QPushButton::clicked, this, [this] { clearRemote(true); });
  connect(EdRemSumma, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t.contains(',')) EdRemSumma->setText(QString(t).replace(',', '.'));
  });
}

void TFmCash_Order::declareFields() {
  ui::FormBase& f = form();
  for (OrderPane* p : {&out_, &in_}) {
    f.field(p->EdNomer, QStringLiteral("Номер документа F5-выбор ведомости"))
        .field(p->DtOrder, QStringLiteral("Дата составления"))
        .field(p->EdCorSch, QStringLiteral("КорСчет Субсчет"))
        .field(p->EdSumma, QStringLiteral("Сумма"))
        .field(p->EdDestination, p == &out_ ? QStringLiteral("Выдать F5-перевозчик F8-сотрудник")
                                            : QStringLiteral("Принято от"))
        .field(p->EdCause, p == &out_ ? QStringLiteral("Основание F5-выбор ведомости")
                                      : QStringLiteral("Основание Ctrl+1..3, F9-список"))
        .field(p->EdStation, QStringLiteral("Автостанция F5-выбор"), [this] { postCurrent(); });
  }
  f.field(EdRemStation, QStringLiteral("Автостанция F1-выбор Esc-очистить"))
      .field(EdRemCarrier, QStringLiteral("Перевозчик F1-выбор Esc-очистить"))
      .field(EdRemCruise, QStringLiteral("Номер ведомости"),
             [this] { return remoteStatementLeft(); })
      .field(EdRemSumma, QStringLiteral("Сумма Enter-записать"), [this] { return recordRemote(); });
  f.field(EdCor_Sch, QStringLiteral("КорСчет Субсчет нового ордера Enter-новый"), [this] {
     newOrder();
   }).field(EdCor_Sch_Pr, QStringLiteral("КорСчет Субсчет нового ордера Enter-новый"), [this] {
    newOrder();
  });
  f.key(Qt::Key_F2, [this] { newOrder(); })
      .key(Qt::Key_F3, [this] { postCurrent(); })
      .key(Qt::Key_F4, [this] { print(); })
      .key(Qt::Key_F6, [this] { setKind(!incoming()); })
      .key(Qt::Key_F7, [this] { payStatement(); })
      .key(
          Qt::Key_F1, [this] { pickRemoteStation(); }, EdRemStation)
      .key(
          Qt::Key_F1, [this] { pickRemoteCarrier(); }, EdRemCarrier)
      .key(
          Qt::Key_F5, [this] { pickDestination(false); }, out_.EdDestination)
      .key(
          Qt::Key_F8, [this] { pickDestination(true); }, out_.EdDestination)
      .key(
          Qt::Key_F5, [this] { pickCause(); }, out_.EdCause)
      .key(
          Qt::Key_F5, [this] { pickStatementIntoOrder(); }, out_.EdNomer)
      .key(
          Qt::Key_F5, [this] { pickStation(); }, out_.EdStation)
      .key(
          Qt::Key_F5, [this] { pickStation(); }, in_.EdStation)
      .key(
          Qt::CTRL | Qt::Key_1, [this] { setReason(0); }, in_.EdCause)
      .key(
          Qt::CTRL | Qt::Key_2, [this] { setReason(1); }, in_.EdCause)
      .key(
          Qt::CTRL | Qt::Key_3, [this] { setReason(2); }, in_.EdCause)
      .key(
          Qt::Key_F9,
          [this] {
            LbReason->setVisible(true);
            LbReason->setCurrentRow(0);
            LbReason->setFocus();
          },
          in_.EdCause);
  LbReason->installEventFilter(this);
  connect(LbReason, &QListWidget::itemActivated, this, [this] {
    setReason(LbReason->currentRow());
    LbReason->setVisible(false);
    form().focus(in_.EdCause);
  });
  f.escape([this] { clearRemoteStation(); }, EdRemStation);
  f.escape([this] { clearRemoteCarrier(); }, EdRemCarrier);
}

bool TFmCash_Order::eventFilter(QObject* watched, QEvent* event) {
  // Esc in the list of reasons goes back to the reason field, not out of the window.
  if (watched == LbReason && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (key != Qt::Key_Escape) setReason(LbReason->currentRow());
      LbReason->setVisible(false);
      form().focus(in_.EdCause);
      return true;
    }
  }
  // F5 in the found orders keeps those of the current order's station, F6 shows all again
  // (the window's F6 does not switch the kind here).
  if (watched == DBGFind &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->modifiers() == Qt::NoModifier && (k->key() == Qt::Key_F5 || k->key() == Qt::Key_F6)) {
      if (event->type() == QEvent::KeyPress) filterFound(k->key() == Qt::Key_F5);
      event->accept();
      return true;
    }
  }
  return ui::FormDialog::eventFilter(watched, event);
}

bool TFmCash_Order::incoming() const {
  return cbPrRs->currentIndex() == 1;
}

void TFmCash_Order::setKind(bool in) {
  cbPrRs->setCurrentIndex(in ? 1 : 0);
  PcOrder->setCurrentIndex(in ? 1 : 0);
  EdCor_Sch->setEnabled(!in);
  EdCor_Sch_Pr->setEnabled(in);
  BtCruiseWork->setEnabled(!in && !standAlone_);
  // The tool bar turns yellow while incoming orders are chosen.
  const QString style = in ? QStringLiteral("background-color: #ffff80;") : QString();
  for (QWidget* w : std::initializer_list<QWidget*>{cbPrRs, BtNew, BtSave, BtPrint, BtKind})
    w->setStyleSheet(style);
  showToday(in);
}

void TFmCash_Order::showToday(bool in) {
  OrderPane& p = pane(in);
  try {
    p.model->setRows(orders_.writtenOn(in ? kOrderIn : kOrderOut, QDate::currentDate()));
  } catch (const db::Error& e) {
    tell(e.text());
    p.model->clear();
  }
  if (p.model->rowCount() > 0) p.DBGOrder->selectRow(0);
  loadCurrent();
}

void TFmCash_Order::openOnStatement(int instance) {
  EdCruise_Work->setText(QString::number(instance));
  setKind(false);
  try {
    out_.model->setRows(orders_.ofStatement(instance));
  } catch (const db::Error& e) {
    tell(e.text());
  }
  if (out_.model->rowCount() > 0) out_.DBGOrder->selectRow(0);
  loadCurrent();
  BtCruiseWork->setEnabled(!standAlone_);
}

bool TFmCash_Order::startUp() {
  if (!settings().controlSum || dm_.OpenReportBase()) return true;
  tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
  standAlone_ = true;
  BtCruiseWork->setEnabled(false);
  return ask(QStringLiteral("Продолжить работу в автономном режиме "));
}

std::optional<CashOrder> TFmCash_Order::currentOrder() {
  OrderPane& p = pane(incoming());
  const CashOrder* o = p.model->row(ui::currentRow(p.DBGOrder));
  if (!o) return std::nullopt;
  try {
    return orders_.order(o->key);
  } catch (const db::Error& e) {
    tell(e.text());
    return std::nullopt;
  }
}

void TFmCash_Order::loadCurrent() {
  for (OrderPane* p : {&out_, &in_}) {
    const CashOrder* o = p->model->row(ui::currentRow(p->DBGOrder));
    p->EdNomer->setText(o ? o->nomer : QString());
    p->DtOrder->setDate(o && o->datOrder.isValid() ? o->datOrder : QDate::currentDate());
    p->EdCorSch->setText(o ? o->corSch : QString());
    p->EdSumma->setText(o && o->summa ? money(*o->summa) : QString());
    p->EdDestination->setText(o ? o->destination : QString());
    p->EdCause->setText(o ? o->cause : QString());
    p->EdStation->setText(o ? o->nstation : QString());
    if (p == &out_) LbProxy->clear();
  }
}

bool TFmCash_Order::postCurrent() {
  OrderPane& p = pane(incoming());
  const CashOrder* shown = p.model->row(ui::currentRow(p.DBGOrder));
  if (!shown) return false;
  std::optional<CashOrder> stored;
  try {
    stored = orders_.order(shown->key);
  } catch (const db::Error& e) {
    tell(e.text());
    return false;
  }
  if (!stored) return false;
  // What the picker keys wrote stays; the fields give the rest.
  CashOrder o = *stored;
  o.nomer = p.EdNomer->text().trimmed();
  o.nomerNull = o.nomer.isEmpty() && stored->nomerNull;
  o.datOrder = p.DtOrder->date();
  o.corSch = p.EdCorSch->text().trimmed();
  const auto amount = ui::readAmount(p.EdSumma->text());
  o.summa = amount ? std::optional(base::moneyKopecks(*amount)) : std::nullopt;
  o.destination = p.EdDestination->text().trimmed();
  o.cause = p.EdCause->text().trimmed();
  o.nstation = p.EdStation->text().trimmed();
  try {
    orders_.saveOrder(o);
    const int row = ui::currentRow(p.DBGOrder);
    std::vector<CashOrder> rows = p.model->rows();
    if (auto fresh = orders_.order(o.key)) rows[static_cast<size_t>(row)] = *fresh;
    p.model->setRows(std::move(rows));
    p.DBGOrder->selectRow(row);
    return true;
  } catch (const db::Error& e) {
    tell(QStringLiteral(" Ошибка при записе информации "));
    qWarning("cash order %d not saved: %s", o.key, qPrintable(e.text()));
    return false;
  }
}

void TFmCash_Order::newOrder() {
  const bool in = incoming();
  if (!ask(in ? QStringLiteral("Добавить Приходный ордер ")
              : QStringLiteral("Добавить Расходный ордер ")))
    return;
  try {
    // Each kind has its own account field (only the chosen kind's is enabled).
    orders_.addOrder(in ? kOrderIn : kOrderOut, DtNew->date(), ChAuto->isChecked(),
                     (in ? EdCor_Sch_Pr : EdCor_Sch)->text());
  } catch (const db::Error& e) {
    tell(QStringLiteral(" Ошибка при записе информации "));
    qWarning("new cash order not written: %s", qPrintable(e.text()));
    return;
  }
  showToday(in);
  form().focus(pane(in).EdNomer);
}

exporting::Report TFmCash_Order::orderReport(const CashOrder& o) const {
  const bool in = o.incoming();
  exporting::Report r(in ? QStringLiteral("Приходный кассовый ордер")
                         : QStringLiteral("Расходный кассовый ордер"));
  const QString form =
      in ? QStringLiteral("Типовая форма КО-1") : QStringLiteral("Типовая форма КО-2");
  const QString day = QString::number(o.datOrder.day());
  const QString month = genitiveMonth(o.datOrder.month());
  const QString year = QString::number(o.datOrder.year());
  const double amount = o.summa ? base::kopecksText(*o.summa).toDouble() : 0.0;
  const QStringList names = {
      QStringLiteral("Форма"),
      QStringLiteral("Номер документа"),
      QStringLiteral("Дата составления"),
      in ? QStringLiteral("Кредит, кор. счет") : QStringLiteral("Дебет, кор. счет"),
      QStringLiteral("Сумма, грн"),
      in ? QStringLiteral("Принято от") : QStringLiteral("Выдать"),
      QStringLiteral("Основание"),
      QStringLiteral("Сумма прописью"),
      QStringLiteral("Автостанция")};
  for (const QString& n : names) r.declareField(n);
  r.setField(names[0], form);
  r.setField(names[1], o.nomer);
  r.setField(names[2], day + ' ' + month + ' ' + year + QStringLiteral(" г."));
  r.setField(names[3], o.corSch);
  r.setField(names[4], o.summa ? money(*o.summa) : QString());
  r.setField(names[5], o.destination);
  r.setField(names[6], o.cause);
  r.setField(names[7], base::RETSTRSUM(amount, 1, settings().valKod));
  r.setField(names[8], o.nstation);
  if (in) {
    // The receipt part, torn off and handed to whoever paid.
    const QString receipt = QStringLiteral("Квитанция к приходному кассовому ордеру №");
    r.declareField(receipt);
    r.declareField(QStringLiteral("от"));
    r.setField(receipt, o.nomer);
    r.setField(QStringLiteral("от"), day + ' ' + month + ' ' + year + QStringLiteral(" г."));
  }
  r.declareField(QStringLiteral("Главный бухгалтер"));
  r.declareField(QStringLiteral("Кассир"));
  r.setField(QStringLiteral("Главный бухгалтер"), QStringLiteral("________________"));
  r.setField(QStringLiteral("Кассир"), QStringLiteral("________________ ") + dm_.CashierName);
  r.setField(QStringLiteral("MD"), day);
  r.setField(QStringLiteral("MM"), month);
  r.setField(QStringLiteral("YY"), year);
  r.setField(QStringLiteral("YY1"), year);
  return r;
}

void TFmCash_Order::print() {
  if (!postCurrent()) return;
  const auto o = currentOrder();
  if (!o) return;
  const QString refusal = printRefusal(*o);
  if (!refusal.isEmpty()) {
    tell(refusal);
    return;
  }
  exporting::showReport(orderReport(*o), this);
}

void TFmCash_Order::payStatement() {
  if (incoming() || standAlone_) return;
  const QString typed = base::messages()
                            .askText(QString(), QStringLiteral("Номер ведомости "), QString(), 2)
                            .trimmed();
  if (typed.isEmpty()) return;
  bool ok = false;
  const int instance = typed.toInt(&ok);
  const CashOrderSettings s = settings();
  std::optional<PayoutStatement> st;
  try {
    if (ok) st = orders_.statement(instance);
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  if (!st) {
    tell(QStringLiteral(" Отсутствует ведомость "));
    return;
  }
  if (st->paidBefore && !ask(QStringLiteral(" По данной ведомости деньги выдавались. Продолжить ")))
    return;
  QString holder;
  if (s.proxy) {
    const auto h = chooseProxy ? chooseProxy(st->carrierRep, st->nomerMnst, QDate::currentDate())
                               : std::nullopt;
    if (!h) return;
    holder = h->trimmed();
  }
  if (!s.controlSum) {
    try {
      orders_.payUnchecked(*st, EdCor_Sch->text());
    } catch (const db::Error& e) {
      tell(QStringLiteral(" Ошибка при записе информации "));
      qWarning("payout of statement %d not written: %s", instance, qPrintable(e.text()));
      return;
    }
    showToday(false);
    form().focus(out_.EdNomer);
    return;
  }
  if (!dm_.DbReport.isOpen() && !dm_.OpenReportBase()) {
    tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
    return;
  }
  CarrierPayout payout(dm_.DbReport, s);
  const QDate today = QDate::currentDate();
  switch (payout.start(st->carrierRep, ChDues->isChecked(), today)) {
    case CarrierPayout::Start::Ready:
      break;
    case CarrierPayout::Start::Locked:
      tell(QStringLiteral(
          " Информация о перевозчике временно заблокирована. Попробуйте через 1 мин "));
      return;
    case CarrierPayout::Start::NoLimit:
    case CarrierPayout::Start::Exhausted:
      tell(QStringLiteral(" Сумма лимита исчерпана. Выдача наличности не возможна "));
      return;
    case CarrierPayout::Start::ExhaustedWithDues:
      tell(
          QStringLiteral(" Сумма лимита исчерпана c учетом услуг. Выдача наличности не возможна "));
      return;
    case CarrierPayout::Start::NoCarrier:
    case CarrierPayout::Start::Failed:
      tell(QStringLiteral(" Ошибка при записе информации "));
      return;
  }
  if (payout.tookOverLock())
    dm_.WriteLog(
        QStringLiteral("Перевозчик %1: блокировка снята по истечении срока").arg(st->carrierRep),
        dm_.CurCheckOut);
  const base::Kopecks remaining = payout.remaining();
  const QString answer =
      base::messages()
          .askText(money(st->share),
                   QStringLiteral("Вы можете выдать наличными не более : ") + money(remaining),
                   QString(), 1)
          .trimmed();
  if (answer.isEmpty()) return;  // the payout's end releases the lock
  const auto value = base::parseMoney(answer);
  if (!value) {
    tell(QStringLiteral("Не верно указана сумма "));
    return;
  }
  base::Kopecks amount = base::moneyKopecks(*value);
  if (amount > remaining) {
    if (!ask(QStringLiteral(" Имеется ограничение по выдаче наличных. Вы можете выдать ") +
             money(remaining) + QStringLiteral(" руб. Вы уверены ")))
      return;
    // Paid at the limit; the lock stays until the payout is written.
    amount = remaining;
  }
  PayoutOrder o;
  o.datOrder = today;
  o.corSch = EdCor_Sch->text();
  o.kodDestination = st->carrier;
  o.destination =
      st->carrierName + (holder.isEmpty() ? QString() : QStringLiteral(" ч/з ") + holder);
  o.cause = st->cause();
  o.kodCause = instance;
  const CarrierPayout::Result r = payout.pay(amount, s.kodReport, instance, &dm_.DbStation, &o);
  switch (r.outcome) {
    case CarrierPayout::Outcome::Paid:
      showToday(false);
      form().focus(out_.EdNomer);
      return;
    case CarrierPayout::Outcome::OverLimit:
      tell(QStringLiteral(" Имеется ограничение по выдаче наличных. Вы можете выдать ") +
           money(std::max<base::Kopecks>(r.remaining, 0)) + QStringLiteral(" руб. "));
      return;
    case CarrierPayout::Outcome::LockLost:
      tell(QStringLiteral(
          " Информация о перевозчике временно заблокирована. Попробуйте через 1 мин "));
      return;
    case CarrierPayout::Outcome::Failed:
      tell(QStringLiteral(" Ошибка при записе информации "));
      qWarning("payout of statement %d failed: %s", instance, qPrintable(r.error));
      return;
  }
}

void TFmCash_Order::pickDestination(bool employee) {
  OrderPane& p = out_;
  const CashOrder* shown = p.model->row(ui::currentRow(p.DBGOrder));
  if (!shown) return;
  const Pick pick = employee ? (chooseEmployee ? chooseEmployee() : Pick())
                             : (chooseCarrier ? chooseCarrier() : Pick());
  if (!pick) return;
  CashOrder o = *shown;
  p.EdDestination->setText(pick->second);
  LbProxy->clear();
  try {
    if (!postCurrent()) return;
    o = *orders_.order(o.key);
    o.kodDestination = employee ? -pick->first : pick->first;
    orders_.saveOrder(o);
    if (!employee && dm_.OpenReportBase()) {
      const int rep = orders_.carrierKodRep(pick->first);
      for (const CarrierProxy& px : carrierProxies(dm_.DbReport, rep))
        LbProxy->addItem(px.name + QStringLiteral("  до ") +
                         px.until.toString(QStringLiteral("dd.MM.yyyy")));
    }
  } catch (const db::Error& e) {
    tell(e.text());
  }
}

void TFmCash_Order::pickCause() {
  const auto pick = chooseStatement ? chooseStatement() : std::nullopt;
  if (!pick || !postCurrent()) return;
  auto o = currentOrder();
  if (!o) return;
  o->cause = pick->text.left(100);
  o->kodCause = pick->cruiseWork;
  try {
    orders_.saveOrder(*o);
  } catch (const db::Error& e) {
    tell(e.text());
  }
  out_.EdCause->setText(o->cause);
}

void TFmCash_Order::pickStatementIntoOrder() {
  const auto pick = chooseStatement ? chooseStatement() : std::nullopt;
  if (!pick || !postCurrent()) return;
  auto o = currentOrder();
  if (!o) return;
  o->cause = pick->text.left(100);
  o->kodCause = pick->cruiseWork;
  o->summa = pick->amount;
  o->kodDestination = pick->carrier;
  try {
    o->destination = dm_.GetCarrierName(pick->carrier).trimmed();
    orders_.saveOrder(*o);
  } catch (const db::Error& e) {
    tell(e.text());
  }
  loadCurrent();
  out_.EdCause->setText(o->cause);
  out_.EdSumma->setText(o->summa ? money(*o->summa) : QString());
  out_.EdDestination->setText(o->destination);
  form().focus(out_.EdCorSch);
}

void TFmCash_Order::pickStation() {
  const Pick pick = chooseStation ? chooseStation() : Pick();
  if (!pick || !postCurrent()) return;
  auto o = currentOrder();
  if (!o) return;
  o->station = pick->first;
  o->nstation = pick->second.left(50);
  try {
    orders_.saveOrder(*o);
  } catch (const db::Error& e) {
    tell(e.text());
  }
  pane(incoming()).EdStation->setText(o->nstation);
}

void TFmCash_Order::setReason(int index) {
  const auto& reasons = incomingReasons();
  if (index < 0 || index >= static_cast<int>(reasons.size())) return;
  if (!postCurrent()) return;
  auto o = currentOrder();
  if (!o) return;
  o->cause = reasons[static_cast<size_t>(index)].text;
  o->kodCause = reasons[static_cast<size_t>(index)].code;
  try {
    orders_.saveOrder(*o);
  } catch (const db::Error& e) {
    tell(e.text());
  }
  in_.EdCause->setText(o->cause);
}

void TFmCash_Order::find() {
  OrderSearch q;
  q.vid = incoming() ? kOrderIn : kOrderOut;
  q.from = DtFrom->date();
  q.to = DtTo->date();
  q.byWriteDate = CbF->currentIndex() == 1;
  q.stationRep = findStationRep_;
  try {
    if (ChAll->isChecked()) {
      if (!dm_.OpenReportBase()) {
        tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
        return;
      }
      foundAll_ = CashOrders::searchReport(dm_.DbReport, q);
      foundInReport_ = true;
    } else {
      foundAll_ = orders_.search(q);
      foundInReport_ = false;
    }
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  showFound(foundAll_);
}

void TFmCash_Order::showFound(std::vector<CashOrder> rows) {
  foundModel_->setRows(std::move(rows));
  base::Kopecks total = 0;
  for (const CashOrder& o : foundModel_->rows()) total += o.summa.value_or(0);
  LFindSum->setText(QStringLiteral("Итого: ") + money(total));
  if (foundModel_->rowCount() > 0) DBGFind->selectRow(0);
}

void TFmCash_Order::filterFound(bool byStation) {
  if (!byStation) {
    showFound(foundAll_);
    return;
  }
  const CashOrder* current = foundModel_->row(ui::currentRow(DBGFind));
  if (!current) return;
  std::vector<CashOrder> rows;
  for (const CashOrder& o : foundAll_)
    if (o.station == current->station) rows.push_back(o);
  showFound(std::move(rows));
}

void TFmCash_Order::deleteFound() {
  const CashOrder* o = foundModel_->row(ui::currentRow(DBGFind));
  if (!o || foundInReport_) return;
  if (!mayDeleteOrders(dm_)) return;
  if (!ask(QStringLiteral("Информация будет удалена "))) return;
  const CashOrder order = *o;
  db::Database* report = nullptr;
  if (order.dayLimit != 0) {
    if (!dm_.OpenReportBase()) {
      tell(QStringLiteral("Ошибка при удалении информации "));
      return;
    }
    report = &dm_.DbReport;
  }
  try {
    orders_.deleteOrder(order, report, dm_.CurCashier, dm_.CurCheckOut);
  } catch (const db::Error& e) {
    tell(QStringLiteral("Ошибка при удалении информации "));
    qWarning("cash order %d not deleted: %s", order.key, qPrintable(e.text()));
    return;
  }
  dm_.WriteLog(QStringLiteral("Удален кассовый ордер № %1 (%2)").arg(order.nomer).arg(order.key),
               dm_.CurCheckOut);
  find();
  showToday(incoming());
}

void TFmCash_Order::exportDbf() {
  const std::vector<CashOrder>& rows = foundModel_->rows();
  if (rows.empty()) {
    tell(QStringLiteral(" Отсутствует информация "));
    return;
  }
  const QString vid = incoming() ? kOrderIn : kOrderOut;
  QDir().mkpath(dm_.local.accountingDir);
  const QString path = QDir(dm_.local.accountingDir).filePath(accountingFile(vid));
  std::vector<exporting::DbfField> fields;
  for (const AccountingField& f : accountingFields(vid))
    fields.push_back({f.name, f.type, f.length, f.decimals});
  std::vector<QVariantList> records;
  for (const CashOrder& o : rows) records.push_back(accountingRecord(o, vid));
  QString error;
  const bool ok =
      (!ChDelDbf->isChecked() || exporting::ClearDbf(path, &error)) &&
      exporting::AppendDbf(path, fields, records, &error, exporting::DbfCodePage::Cp866);
  // A file that was not written is said so: the accountant must not take it as done.
  tell(ok ? QStringLiteral(" Готово ")
          : QStringLiteral(" Ошибка при записи файла ") + QDir::toNativeSeparators(path) +
                QStringLiteral(": ") + error);
}

void TFmCash_Order::printRegistry() {
  exporting::Report r(QStringLiteral("Реестр кассовых ордеров"));
  r.declareField(QStringLiteral("Период"));
  r.setField(QStringLiteral("Период"), DtFrom->date().toString(QStringLiteral("dd.MM.yyyy")) +
                                           QStringLiteral(" - ") +
                                           DtTo->date().toString(QStringLiteral("dd.MM.yyyy")));
  r.setColumns({QStringLiteral("Дата"), QStringLiteral("Номер"), QStringLiteral("Сумма"),
                QStringLiteral("Кому/от кого"), QStringLiteral("Основание")});
  base::Kopecks total = 0;
  for (const CashOrder& o : foundModel_->rows()) {
    r.addRow({o.datOrder.toString(QStringLiteral("dd.MM.yyyy")), o.nomer,
              o.summa ? money(*o.summa) : QString(), o.destination, o.cause});
    total += o.summa.value_or(0);
  }
  r.addRow({QStringLiteral("Итого"), QString(), money(total), QString(), QString()});
  exporting::showReport(r, this);
}

void TFmCash_Order::pickRemoteStation() {
  const Pick pick = chooseReportStation ? chooseReportStation() : Pick();
  if (!pick) return;
  remStation_ = pick->first;
  EdRemStation->setText(pick->second);
}

void TFmCash_Order::clearRemoteStation() {
  remStation_ = 0;
  EdRemStation->clear();
}

void TFmCash_Order::pickRemoteCarrier() {
  const Pick pick = chooseReportCarrier ? chooseReportCarrier() : Pick();
  if (!pick) return;
  remCarrier_ = pick->first;
  EdRemCarrier->setText(pick->second);
  readRemoteDay();
  form().focus(EdRemCruise);
}

void TFmCash_Order::clearRemoteCarrier() {
  remCarrier_ = 0;
  EdRemCarrier->clear();
  LAvailable->clear();
  dayModel_->clear();
}

void TFmCash_Order::readRemoteDay() {
  if (remCarrier_ == 0) return;
  if (!dm_.OpenReportBase()) {
    tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
    return;
  }
  try {
    const auto remaining = remainingOn(dm_.DbReport, settings(), remCarrier_, DtNew->date());
    dayModel_->setRows(dayPayouts(dm_.DbReport, remCarrier_, DtNew->date()));
    base::Kopecks total = 0;
    for (const DayPayout& p : dayModel_->rows()) total += p.summa;
    GbDayLimit->setTitle(QStringLiteral("Выплаты ") + money(total));
    LAvailable->setText(QStringLiteral("Доступно ") + money(remaining.value_or(0)));
    if (remaining.value_or(0) <= 0)
      tell(QStringLiteral(" Лимит по перевозчику на сегодня исчерпан "));
  } catch (const db::Error& e) {
    tell(e.text());
  }
}

bool TFmCash_Order::remoteStatementLeft() {
  const int statement = EdRemCruise->text().toInt();
  if (statement == 0 || remCarrier_ == 0 || remStation_ == 0) return true;
  if (!dm_.OpenReportBase()) return true;
  try {
    if (paidAt(dm_.DbReport, remCarrier_, statement, remStation_))
      tell(QStringLiteral("По данной ведомости деньги выдавались "));
  } catch (const db::Error& e) {
    tell(e.text());
  }
  return true;
}

bool TFmCash_Order::recordRemote() {
  const auto amount = ui::readAmount(EdRemSumma->text());
  if (!amount || base::moneyKopecks(*amount) <= 0) {
    tell(QStringLiteral(" Отсутствует информация о сумме "));
    return false;
  }
  if (remStation_ == 0) {
    tell(QStringLiteral(" Отсутствует информация об АС "));
    return false;
  }
  if (remCarrier_ == 0) {
    tell(QStringLiteral(" Отсутствует информация о перевозчике "));
    return false;
  }
  const int statement = EdRemCruise->text().toInt();
  if (statement == 0) {
    tell(QStringLiteral(" Отсутствует информация о ведомости "));
    return false;
  }
  if (!dm_.OpenReportBase()) {
    tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
    return false;
  }
  const base::Kopecks kop = base::moneyKopecks(*amount);
  const bool dues = ChDues->isChecked();
  CarrierPayout payout(dm_.DbReport, settings());
  const auto duesMessage = [&payout] {
    return QStringLiteral("Превышение лимита с учетом услуг .Сумма услуг = ") +
           money(payout.dues());
  };
  switch (payout.start(remCarrier_, dues, DtNew->date())) {
    case CarrierPayout::Start::Ready:
      break;
    case CarrierPayout::Start::Locked:
      tell(QStringLiteral(
          " Информация о перевозчике временно заблокирована. Попробуйте через 1 мин "));
      return false;
    case CarrierPayout::Start::NoLimit:
    case CarrierPayout::Start::Exhausted:
      tell(QStringLiteral(" Превышение лимита "));
      return false;
    case CarrierPayout::Start::ExhaustedWithDues:
      tell(duesMessage());
      return false;
    case CarrierPayout::Start::NoCarrier:
    case CarrierPayout::Start::Failed:
      tell(QStringLiteral(" Ошибка при сохранении информации "));
      return false;
  }
  if (kop > payout.remaining()) {
    tell(dues && kop <= payout.remaining() + payout.dues() ? duesMessage()
                                                           : QStringLiteral(" Превышение лимита "));
    return false;
  }
  const CarrierPayout::Result r = payout.pay(kop, remStation_, statement, nullptr, nullptr);
  switch (r.outcome) {
    case CarrierPayout::Outcome::Paid:
      tell(QStringLiteral(" Готово "));
      readRemoteDay();
      clearRemote(false);
      form().focus(EdRemStation);
      return true;
    case CarrierPayout::Outcome::OverLimit:
      tell(QStringLiteral(" Превышение лимита "));
      return false;
    case CarrierPayout::Outcome::LockLost:
      tell(QStringLiteral(
          " Информация о перевозчике временно заблокирована. Попробуйте через 1 мин "));
      return false;
    case CarrierPayout::Outcome::Failed:
      tell(QStringLiteral(" Ошибка при сохранении информации "));
      qWarning("payout for station %d failed: %s", remStation_, qPrintable(r.error));
      return false;
  }
  return false;
}

void TFmCash_Order::clearRemote(bool askFirst) {
  if (askFirst && !ask(QStringLiteral(" Очистить информацию "))) return;
  clearRemoteStation();
  remCarrier_ = 0;
  EdRemCarrier->clear();
  EdRemCruise->clear();
  EdRemSumma->clear();
}

void TFmCash_Order::buildStatementsPage() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  DtCwFrom = dateEdit(QStringLiteral("DtCwFrom"), page);
  DtCwTo = dateEdit(QStringLiteral("DtCwTo"), page);
  BtCwSelect = button(QStringLiteral("BtCwSelect"), QStringLiteral("Отбор"), page);
  auto* excel = button(QStringLiteral("BtCwExcel"), QStringLiteral("Excel"), page);
  top->addWidget(DtCwFrom);
  top->addWidget(DtCwTo);
  top->addWidget(BtCwSelect);
  top->addWidget(excel);
  top->addStretch(1);
  v->addLayout(top);
  cwModel_ = new ui::RowsModelOf<ClosedStatement>(
      {QStringLiteral("Ведомость"), QStringLiteral("Дата"), QStringLiteral("Рейс"),
       QStringLiteral("Маршрут"), QStringLiteral("Перевозчик"), QStringLiteral("Водитель"),
       QStringLiteral("К выплате")},
      [](const ClosedStatement& c) {
        return QStringList{QString::number(c.cruiseWork),
                           c.dat.toString(QStringLiteral("dd.MM.yyyy")),
                           c.nomer,
                           c.route,
                           c.carrier,
                           c.driver,
                           money(c.due)};
      },
      this);
  DBGCruiseWork = ui::listView(cwModel_, QStringLiteral("DBGCruiseWork"), page);
  v->addWidget(DBGCruiseWork, 1);
  LCwSum = new QLabel(page);
  LCwSum->setObjectName(QStringLiteral("LCwSum"));
  v->addWidget(LCwSum);
  PcOrder->addTab(page, QStringLiteral("Ведомость"));
  connect(BtCwSelect, &QPushButton::clicked, this, [this] { selectStatements(); });
  connect(excel, &QPushButton::clicked, this, [this] { exporting::GridToExcel(DBGCruiseWork); });
  connect(DBGCruiseWork, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (const ClosedStatement* c = cwModel_->row(i.row()); c && showStatement)
      showStatement(c->cruiseWork);
  });
}

void TFmCash_Order::selectStatements() {
  try {
    cwModel_->setRows(closedStatements(dm_.DbStation, DtCwFrom->date(), DtCwTo->date()));
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  base::Kopecks total = 0;
  for (const ClosedStatement& c : cwModel_->rows()) total += c.due;
  LCwSum->setText(QStringLiteral("Итого: ") + money(total));
}

void TFmCash_Order::buildPurgePage() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  auto* g = new QGridLayout;
  ChBefore = new QCheckBox(QStringLiteral("До даты"), page);
  ChBefore->setObjectName(QStringLiteral("ChBefore"));
  DtBefore = dateEdit(QStringLiteral("DtBefore"), page);
  ChPurgeCarrier = new QCheckBox(QStringLiteral("Перевозчик"), page);
  ChPurgeCarrier->setObjectName(QStringLiteral("ChPurgeCarrier"));
  EdPurgeCarrier = lineEdit(QStringLiteral("EdPurgeCarrier"), page);
  EdPurgeCarrier->setReadOnly(true);
  auto* btCarrier = button(QStringLiteral("BtPurgeCarrier"), QStringLiteral("..."), page);
  CbPurgeKind = new QComboBox(page);
  CbPurgeKind->setObjectName(QStringLiteral("CbPurgeKind"));
  CbPurgeKind->addItems(
      {QStringLiteral("Все"), QStringLiteral("Расходный"), QStringLiteral("Приходный")});
  CbPurgeBase = new QComboBox(page);
  CbPurgeBase->setObjectName(QStringLiteral("CbPurgeBase"));
  CbPurgeBase->addItems({QStringLiteral("Текущая"), QStringLiteral("База отчетов")});
  CbPurgeStations = new QComboBox(page);
  CbPurgeStations->setObjectName(QStringLiteral("CbPurgeStations"));
  CbPurgeStations->addItems({QStringLiteral("Все"), QStringLiteral("Текущая автостанция"),
                             QStringLiteral("Все удаленные"),
                             QStringLiteral("Указанная удаленная")});
  EdPurgeStation = lineEdit(QStringLiteral("EdPurgeStation"), page);
  EdPurgeStation->setReadOnly(true);
  auto* btStation = button(QStringLiteral("BtPurgeStation"), QStringLiteral("..."), page);
  g->addWidget(ChBefore, 0, 0);
  g->addWidget(DtBefore, 0, 1);
  g->addWidget(ChPurgeCarrier, 1, 0);
  g->addWidget(EdPurgeCarrier, 1, 1);
  g->addWidget(btCarrier, 1, 2);
  g->addWidget(CbPurgeKind, 2, 1);
  g->addWidget(CbPurgeBase, 3, 0);
  g->addWidget(CbPurgeStations, 3, 1);
  g->addWidget(EdPurgeStation, 4, 1);
  g->addWidget(btStation, 4, 2);
  v->addLayout(g);
  purgeModel_ = new ui::RowsModelOf<CashOrder>(kOrderColumns, orderCells, this);
  DBGPurge = ui::listView(purgeModel_, QStringLiteral("DBGPurge"), page);
  v->addWidget(DBGPurge, 1);
  auto* b = new QHBoxLayout;
  BtPurgeSelect = button(QStringLiteral("BtPurgeSelect"), QStringLiteral("Отбор"), page);
  BtPurgeDelete = button(QStringLiteral("BtPurgeDelete"), QStringLiteral("Удалить"), page);
  b->addStretch(1);
  b->addWidget(BtPurgeSelect);
  b->addWidget(BtPurgeDelete);
  v->addLayout(b);
  PcOrder->addTab(page, QStringLiteral("Удалить ордера"));
  connect(btCarrier, &QPushButton::clicked, this, [this] {
    const Pick pick = chooseReportCarrier ? chooseReportCarrier() : Pick();
    if (!pick) return;
    purgeCarrier_ = pick->first;
    EdPurgeCarrier->setText(pick->second);
    ChPurgeCarrier->setChecked(true);
  });
  connect(btStation, &QPushButton::clicked, this, [this] {
    const bool report = CbPurgeBase->currentIndex() == 1;
    const Pick pick = report ? (chooseReportStation ? chooseReportStation() : Pick())
                             : (chooseStation ? chooseStation() : Pick());
    if (!pick) return;
    purgeStation_ = pick->first;
    EdPurgeStation->setText(pick->second);
  });
  connect(BtPurgeSelect, &QPushButton::clicked, this, [this] { purgeSelect(); });
  connect(BtPurgeDelete, &QPushButton::clicked, this, [this] { purgeDelete(); });
}

void TFmCash_Order::buildSyncPage() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  DtSync = dateEdit(QStringLiteral("DtSync"), page);
  EdSyncSch = lineEdit(QStringLiteral("EdSyncSch"), page, 15);
  EdSyncSch->setText(QStringLiteral("6311"));
  BtSyncSelect = button(QStringLiteral("BtSyncSelect"), QStringLiteral("Отбор"), page);
  top->addWidget(DtSync);
  top->addWidget(new QLabel(QStringLiteral("КорСчет"), page));
  top->addWidget(EdSyncSch);
  top->addWidget(BtSyncSelect);
  top->addStretch(1);
  v->addLayout(top);
  auto group = [&](QGroupBox*& box, QTableView*& view, auto* model, const QString& name,
                   const QString& title) {
    box = new QGroupBox(title, page);
    box->setObjectName(QStringLiteral("Gb") + name);
    auto* l = new QVBoxLayout(box);
    view = ui::listView(model, QStringLiteral("DBG") + name, box);
    l->addWidget(view);
    v->addWidget(box, 1);
  };
  syncCarrierModel_ = new ui::RowsModelOf<CarrierTotal>(
      {QStringLiteral("Перевозчик"), QStringLiteral("Сумма")},
      [](const CarrierTotal& t) {
        return QStringList{QString::number(t.carrier), money(t.total)};
      },
      this);
  syncOrderModel_ = new ui::RowsModelOf<CashOrder>(kOrderColumns, orderCells, this);
  syncPayoutModel_ = new ui::RowsModelOf<DayPayout>(
      {QStringLiteral("АС"), QStringLiteral("Ведомость"), QStringLiteral("Сумма"),
       QStringLiteral("Ордер")},
      [](const DayPayout& p) {
        return QStringList{QString::number(p.station), QString::number(p.cruiseWork),
                           money(p.summa), QString::number(p.cashOrder)};
      },
      this);
  group(GbSyncCarriers, DBGSyncCarriers, syncCarrierModel_, QStringLiteral("SyncCarriers"),
        QStringLiteral("Перевозчики "));
  group(GbSyncOrders, DBGSyncOrders, syncOrderModel_, QStringLiteral("SyncOrders"),
        QStringLiteral("Кассовые ордера "));
  group(GbSyncPayouts, DBGSyncPayouts, syncPayoutModel_, QStringLiteral("SyncPayouts"),
        QStringLiteral("Выплаты "));
  auto* b = new QHBoxLayout;
  BtSync = button(QStringLiteral("BtSync"), QStringLiteral("Синхронизировать"), page);
  BtSyncDelete = button(QStringLiteral("BtSyncDelete"), QStringLiteral("Удалить"), page);
  b->addStretch(1);
  b->addWidget(BtSync);
  b->addWidget(BtSyncDelete);
  v->addLayout(b);
  PcOrder->addTab(page, QStringLiteral("Синхронизация выплат"));
  connect(BtSyncSelect, &QPushButton::clicked, this, [this] { syncSelect(); });
  connect(DBGSyncCarriers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { syncCarrierChosen(); });
  connect(BtSync, &QPushButton::clicked, this, [this] { syncOrder(); });
  connect(BtSyncDelete, &QPushButton::clicked, this, [this] { syncRemovePayout(); });
}

OrderPurge TFmCash_Order::purgeCondition() const {
  OrderPurge q;
  if (ChBefore->isChecked()) q.before = DtBefore->date();
  if (ChPurgeCarrier->isChecked()) q.carrier = purgeCarrier_;
  if (CbPurgeKind->currentIndex() == 1) q.vid = kOrderOut;
  if (CbPurgeKind->currentIndex() == 2) q.vid = kOrderIn;
  q.reportCopies = CbPurgeBase->currentIndex() == 1;
  if (q.reportCopies) {
    q.stationRep = purgeStation_;
  } else {
    switch (CbPurgeStations->currentIndex()) {
      case 1:
        q.stations = OrderPurge::Stations::This;
        q.station = settings().station;
        break;
      case 2:
        q.stations = OrderPurge::Stations::Remote;
        q.station = settings().station;
        break;
      case 3:
        q.stations = OrderPurge::Stations::One;
        q.station = purgeStation_;
        break;
      default:
        break;
    }
  }
  return q;
}

bool TFmCash_Order::purgeReport() {
  if (dm_.OpenReportBase()) return true;
  tell(QStringLiteral("Не могу подключиться к базе отчетов "));
  return false;
}

void TFmCash_Order::purgeSelect() {
  const OrderPurge q = purgeCondition();
  if (q.empty()) {
    tell(QStringLiteral("Отсутствует информация для отбора "));
    return;
  }
  if (q.reportCopies && !purgeReport()) return;
  try {
    purgeModel_->setRows(purgeList(q.reportCopies ? dm_.DbReport : dm_.DbStation, q));
  } catch (const db::Error& e) {
    tell(e.text());
  }
}

void TFmCash_Order::purgeDelete() {
  const OrderPurge q = purgeCondition();
  if (q.empty()) {
    tell(QStringLiteral("Отсутствует информация для удаления"));
    return;
  }
  if (!mayDeleteOrders(dm_)) return;
  if (!ask(QStringLiteral(" Информация будет удалена "))) return;
  if (q.reportCopies && !purgeReport()) return;
  try {
    const int n = purge(q.reportCopies ? dm_.DbReport : dm_.DbStation, q);
    dm_.WriteLog(
        QStringLiteral("Удалено кассовых ордеров: %1 (%2)")
            .arg(n)
            .arg(q.reportCopies ? QStringLiteral("база отчетов") : QStringLiteral("станция")),
        dm_.CurCheckOut);
  } catch (const db::Error& e) {
    tell(QStringLiteral("Ошибка при удалении "));
    qWarning("cash orders not deleted: %s", qPrintable(e.text()));
    return;
  }
  purgeModel_->clear();
  tell(QStringLiteral("Информация удалена "));
}

void TFmCash_Order::syncSelect() {
  const QString account = EdSyncSch->text().trimmed();
  if (account.isEmpty()) {
    tell(QStringLiteral("Не указан номер кор счета "));
    return;
  }
  if (!purgeReport()) return;
  try {
    syncCarrierModel_->setRows(reportOrderTotals(dm_.DbReport, DtSync->date(), account));
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  base::Kopecks total = 0;
  for (const CarrierTotal& t : syncCarrierModel_->rows()) total += t.total;
  GbSyncCarriers->setTitle(QStringLiteral("Перевозчики ") + money(total));
  if (syncCarrierModel_->rowCount() > 0) DBGSyncCarriers->selectRow(0);
  syncCarrierChosen();
}

void TFmCash_Order::syncCarrierChosen() {
  const CarrierTotal* c = syncCarrierModel_->row(ui::currentRow(DBGSyncCarriers));
  if (!c || !dm_.DbReport.isOpen()) {
    syncOrderModel_->clear();
    syncPayoutModel_->clear();
    return;
  }
  try {
    syncOrderModel_->setRows(
        reportOrdersOf(dm_.DbReport, DtSync->date(), EdSyncSch->text(), c->carrier));
    syncPayoutModel_->setRows(payoutsOf(dm_.DbReport, DtSync->date(), c->carrier));
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  base::Kopecks orders = 0, payouts = 0;
  for (const CashOrder& o : syncOrderModel_->rows()) orders += o.summa.value_or(0);
  for (const DayPayout& p : syncPayoutModel_->rows()) payouts += p.summa;
  GbSyncOrders->setTitle(QStringLiteral("Кассовые ордера ") + money(orders));
  GbSyncPayouts->setTitle(QStringLiteral("Выплаты ") + money(payouts));
}

void TFmCash_Order::syncOrder() {
  const CashOrder* o = syncOrderModel_->row(ui::currentRow(DBGSyncOrders));
  if (!o) return;
  if (!ask(QStringLiteral("Производить срхронизацию кассовых ордеров с выплатами "))) return;
  try {
    synchroniseOrder(dm_.DbReport, *o);
  } catch (const db::Error& e) {
    tell(QStringLiteral(" Ошибка при синхронизации информации "));
    qWarning("cash order %d not synchronised: %s", o->keyRep, qPrintable(e.text()));
    return;
  }
  tell(QStringLiteral(" Готово "));
  syncCarrierChosen();
}

void TFmCash_Order::syncRemovePayout() {
  const DayPayout* p = syncPayoutModel_->row(ui::currentRow(DBGSyncPayouts));
  if (!p) return;
  // Removing a payout frees the carrier's day as deleting its order does: the same right.
  if (!mayDeleteOrders(dm_)) return;
  if (!ask(QStringLiteral("Информация будет удалена "))) return;
  try {
    removePayout(dm_.DbReport, p->dayLimit);
  } catch (const db::Error& e) {
    tell(QStringLiteral(" Ошибка при удалении информации "));
    qWarning("payout %d not removed: %s", p->dayLimit, qPrintable(e.text()));
    return;
  }
  tell(QStringLiteral(" Готово "));
  syncCarrierChosen();
}

void ShowCashOrder(desk::TDmSt& dm, int instance, QWidget* parent) {
  TFmCash_Order w(dm, parent);
  if (wiring()) wiring()(w);
  const bool go = w.startUp();
  w.openOnStatement(instance);
  if (!go) {
    // The cashier chose not to work without the report database: the window closes at once.
    QTimer::singleShot(0, &w, &QDialog::reject);
  }
  w.exec();
}

}  // namespace payments
