// The cash order window's pages laid out and its fields declared in their order.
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
#include "payments/ui/fm_cash_order.h"
#include "payments/ui/fm_cash_order_parts.h"
#include "ui/filters.h"

namespace payments {

using namespace cash_order_ui;

// Builds one order pane. An incoming pane gets the _Pr suffix on every object name, so the widgets
// of the two panes stay apart by name. The third argument of lineEdit matches the cuts the pickers
// apply: 100 for recipient and reason, 50 for the station.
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
  // Read-only: the station changes only through the F5 picker, which stores its code together with
  // the name.
  p.EdStation->setReadOnly(true);
  const QStringList captions = {QStringLiteral("Номер документа"),
                                QStringLiteral("Дата составления"),
                                QStringLiteral("КорСчет Субсчет"),
                                QStringLiteral("Сумма"),
                                incoming ? QStringLiteral("Принято от") : QStringLiteral("Выдать"),
                                QStringLiteral("Основание"),
                                QStringLiteral("Автостанция")};
  // Captions and fields are paired by index, so both lists must keep the same order and length;
  // the loop puts caption i in column 0 and field i in column 1 of row i.
  const QList<QWidget*> fields = {p.EdNomer,       p.DtOrder, p.EdCorSch, p.EdSumma,
                                  p.EdDestination, p.EdCause, p.EdStation};
  for (int i = 0; i < fields.size(); ++i) {
    g->addWidget(new QLabel(captions[i], p.page), i, 0);
    g->addWidget(fields[i], i, 1);
  }
  v->addLayout(g);
  // Any change of this pane's current row reloads the fields of both panes through loadCurrent.
  // This also clears the proxy list.
  connect(p.DBGOrder->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { loadCurrent(); });
}

// Lays out the tool bar, the two order panes and then the other pages. The first two tabs must
// stay the outgoing and the incoming pane, because setKind selects tab 0 or 1 and the
// tabBarClicked handler treats only those indexes as a change of kind.
void TFmCash_Order::buildUi() {
  auto* bar = new QGridLayout;
  cbPrRs = new QComboBox(this);
  cbPrRs->setObjectName(QStringLiteral("cbPrRs"));
  cbPrRs->addItems({QStringLiteral("Расход"), QStringLiteral("Приход")});
  // The combo box and the check boxes take no focus, so keyboard focus moves only through the
  // form's fields and the kind changes by F6, the button or the mouse.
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
  // The first row of the bar gets one column per widget, in list order; the account fields and
  // DtNew go on row 1, the check boxes on row 2.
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
  // The proxy list is added to the outgoing page after buildPane, so it sits under the fields.
  // pickDestination fills it, and loadCurrent clears it.
  LbProxy = new QListWidget(out_.page);
  LbProxy->setObjectName(QStringLiteral("LbProxy"));
  LbProxy->setFocusPolicy(Qt::NoFocus);
  LbProxy->setMaximumHeight(60);
  out_.page->layout()->addWidget(LbProxy);
  LbReason = new QListWidget(in_.page);
  LbReason->setObjectName(QStringLiteral("LbReason"));
  // Each entry shows the reason's code negated, then its text (a code of -2 would show as
  // "2-text"). The row index equals the index into incomingReasons, which setReason relies on.
  for (const IncomingReason& r : incomingReasons())
    LbReason->addItem(QString::number(-r.code) + '-' + r.text);
  // Hidden until F9 in the incoming reason field shows it.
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
  // A network station picked here narrows later searches and is shown on the button. Cancelling
  // resets findStationRep_ to 0 and restores the caption.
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
  // The found orders use the same row model class as the panes.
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
  // Station and carrier are read-only here. F1 sets them and Esc clears them, as declareFields
  // binds.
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
  // The cell lambda must return one string per header, in the same order: station, statement, sum,
  // order.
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
  // The tabs end up in the order outgoing 0, incoming 1, search 2, remote station 3, statements 4,
  // purge 5, sync 6.
  buildStatementsPage();
  buildPurgePage();
  buildSyncPage();
  body()->addWidget(PcOrder, 1);

  // The buttons call the same actions that declareFields binds to F2, F3, F4, F6 and F7.
  connect(BtNew, &QPushButton::clicked, this, [this] { newOrder(); });
  connect(BtSave, &QPushButton::clicked, this, [this] { postCurrent(); });
  connect(BtPrint, &QPushButton::clicked, this, [this] { print(); });
  connect(BtKind, &QPushButton::clicked, this, [this] { setKind(!incoming()); });
  connect(BtCruiseWork, &QPushButton::clicked, this, [this] { payStatement(); });
  // activated is emitted only on the user's choice and not by setCurrentIndex, so setKind setting
  // cbPrRs does not call itself again.
  connect(cbPrRs, &QComboBox::activated, this, [this](int i) { setKind(i == 1); });
  // tabBarClicked also arrives for the other pages, which change tab without touching the kind;
  // only tabs 0 and 1 go through setKind.
  connect(PcOrder, &QTabWidget::tabBarClicked, this, [this](int i) {
    if (i == 0 || i == 1) setKind(i == 1);
  });
  connect(BtFind, &QPushButton::clicked, this, [this] { find(); });
  // The filter takes F5 and F6 in the found list; see eventFilter.
  DBGFind->installEventFilter(this);
  // Ctrl+E exports the found list only while that list has focus (WidgetShortcut), so it does not
  // collide with keys elsewhere.
  auto* toExcel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), DBGFind);
  toExcel->setContext(Qt::WidgetShortcut);
  connect(toExcel, &QShortcut::activated, this, [this] { exporting::GridToExcel(DBGFind); });
  connect(BtDelete, &QPushButton::clicked, this, [this] { deleteFound(); });
  connect(BtDbf, &QPushButton::clicked, this, [this] { exportDbf(); });
  connect(BtRegistry, &QPushButton::clicked, this, [this] { printRegistry(); });
  connect(btStation, &QPushButton::clicked, this, [this] { pickRemoteStation(); });
  connect(btCarrier, &QPushButton::clicked, this, [this] { pickRemoteCarrier(); });
  connect(BtRemClear, &QPushButton::clicked, this, [this] { clearRemote(true); });
  // A typed comma becomes a point. textEdited is not emitted for setText, so the replacement does
  // not come back into this slot.
  connect(EdRemSumma, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t.contains(',')) EdRemSumma->setText(QString(t).replace(',', '.'));
  });
}

// Registers every field with the form in order, each with its hint; the hints name the keys bound
// below. Both panes get the same fields, and only the recipient and reason hints differ by kind.
// Some fields get an action as a third argument: the station field, the two remote fields and the
// two new-order account fields.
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
  // Remote payout fields: the statement number's action is remoteStatementLeft, and the sum's
  // action records the payout through recordRemote.
  f.field(EdRemStation, QStringLiteral("Автостанция F1-выбор Esc-очистить"))
      .field(EdRemCarrier, QStringLiteral("Перевозчик F1-выбор Esc-очистить"))
      .field(EdRemCruise, QStringLiteral("Номер ведомости"),
             [this] { return remoteStatementLeft(); })
      .field(EdRemSumma, QStringLiteral("Сумма Enter-записать"), [this] { return recordRemote(); });
  // Either new-order account field calls newOrder. newOrder uses the kind shown, and only that
  // kind's field is enabled, so the two cannot mix.
  f.field(EdCor_Sch, QStringLiteral("КорСчет Субсчет нового ордера Enter-новый"), [this] {
     newOrder();
   }).field(EdCor_Sch_Pr, QStringLiteral("КорСчет Субсчет нового ордера Enter-новый"), [this] {
    newOrder();
  });
  // Keys without a widget are the window's keys. Keys given a field are bound to that field, so F5
  // picks something different in each outgoing field and F1 something different in each remote
  // field.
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
            // F9 shows the reason list with its first row current and focused. Enter or Esc (in
            // eventFilter), or itemActivated, hides it again.
            LbReason->setVisible(true);
            LbReason->setCurrentRow(0);
            LbReason->setFocus();
          },
          in_.EdCause);
  // Installed after the list exists, so that Esc and Enter in the list are handled in eventFilter.
  LbReason->installEventFilter(this);
  // Reached through activation, such as a double click; the event filter consumes Enter before the
  // list sees it. The reason is applied, then focus goes back to the field.
  connect(LbReason, &QListWidget::itemActivated, this, [this] {
    setReason(LbReason->currentRow());
    LbReason->setVisible(false);
    form().focus(in_.EdCause);
  });
  // Esc in a remote station or carrier field clears that choice instead of acting as the window's
  // Esc.
  f.escape([this] { clearRemoteStation(); }, EdRemStation);
  f.escape([this] { clearRemoteCarrier(); }, EdRemCarrier);
}

bool TFmCash_Order::eventFilter(QObject* watched, QEvent* event) {
  // Esc in the list of reasons goes back to the reason field, not out of the window.
  if (watched == LbReason && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter applies the highlighted reason, and Esc only hides the list. Both return focus to the
    // reason field and consume the key.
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

// Lists closed statements for a date range with a sum label under the list; a button exports the
// list to Excel.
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
        // One cell per header, in the same order; the amount due goes through money like the other
        // lists.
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
    // A double click hands the statement key to showStatement. A row without a statement, or a
    // callback the program never set, does nothing.
    if (const ClosedStatement* c = cwModel_->row(i.row()); c && showStatement)
      showStatement(c->cruiseWork);
  });
}

// Conditions for bulk deletion, which purgeCondition reads: a date limit, a carrier, the kind, the
// base and the stations.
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
  // Uses the shared order columns and cells, so the purge list looks like the other order lists.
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
  // Picking a carrier also ticks its condition; cancelling leaves the old carrier and the tick as
  // they were.
  connect(btCarrier, &QPushButton::clicked, this, [this] {
    const Pick pick = chooseReportCarrier ? chooseReportCarrier() : Pick();
    if (!pick) return;
    purgeCarrier_ = pick->first;
    EdPurgeCarrier->setText(pick->second);
    ChPurgeCarrier->setChecked(true);
  });
  connect(btStation, &QPushButton::clicked, this, [this] {
    // The station directory follows the base selected when the button is pressed: network codes
    // for the report base, the station's own otherwise. purgeStation_ keeps that code even if the
    // base is changed later.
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

// Selects by date and account: the carriers' totals first, then the orders and payouts of the
// carrier chosen in that list.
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
  // Builds a titled box named "Gb" plus name, holding a list view named "DBG" plus name. The box
  // and the view are written through the references, so the members are set, and each box takes an
  // equal stretch of the page.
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
  // The boxes stack in the order carriers, orders, payouts.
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
  // Connected after group has built the view with its model. Every change of the current carrier
  // row calls syncCarrierChosen.
  connect(DBGSyncCarriers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { syncCarrierChosen(); });
  connect(BtSync, &QPushButton::clicked, this, [this] { syncOrder(); });
  connect(BtSyncDelete, &QPushButton::clicked, this, [this] { syncRemovePayout(); });
}

}  // namespace payments
