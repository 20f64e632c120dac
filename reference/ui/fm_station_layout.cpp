// The station directory's layout: its list, pages and buttons. The actions are in
// fm_station.cpp, the sending of the list in fm_station_send.cpp.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

#include "base/messages.h"
#include "desk/rights.h"
#include "export/dbase.h"
#include "export/gridexport.h"
#include "reference/site_export.h"
#include "reference/ui/fm_station.h"
#include "reference/ui/fm_station_cells.h"
#include "reference/ui/fm_station_pages.h"
#include "reference/ui/routes_rate_menu.h"
#include "ui/filters.h"
#include "ui/keyboard.h"

namespace reference {

using namespace station_cells;

// Builds the window from top to bottom: the search row, the station list, the rename and add
// fields, and the tab widget. The tab widget holds three pages of its own and then the pages moved
// in from TStationPages. The signal connections come last because they refer to widgets created
// above, and most of them read dm_ and rules_ through `this`.
void TFmStation::buildUi() {
  auto* top = new QHBoxLayout;
  CbF = new QComboBox(this);
  CbF->setObjectName(QStringLiteral("CbF"));
  CbF->addItems({QStringLiteral("Наименование"), QStringLiteral("Код")});
  // With NoFocus, clicking the combo or the check box leaves the keyboard focus where it was, in
  // the search field or the list.
  CbF->setFocusPolicy(Qt::NoFocus);
  EdFind = edit("EdFind", this);
  ChSort = new QCheckBox(QStringLiteral("Сортировать по наименованию"), this);
  ChSort->setObjectName(QStringLiteral("ChSort"));
  ChSort->setFocusPolicy(Qt::NoFocus);
  top->addWidget(CbF);
  top->addWidget(EdFind, 1);
  top->addWidget(ChSort);
  body()->addLayout(top);

  // The ten headers and the ten cells of the lambda must stay in the same order. Each rate is
  // followed by its unit, "руб" when fixed and " % " otherwise. For example, stTake 12.5 with
  // stTakeFix set gives the cells "12.50" and "руб"; a rate with no value gives an empty cell but
  // still shows a unit.
  stationsModel_ = new ui::RowsModelOf<StationRow>(
      {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Категория"),
       QStringLiteral("IP"), QStringLiteral("Cт. сбор"), QStringLiteral("изм."),
       QStringLiteral("Усл.п/п"), QStringLiteral("изм."), QStringLiteral("Багаж"),
       QStringLiteral("изм.")},
      [](const StationRow& s) {
        return QStringList{s.kod,
                           s.name,
                           s.rank,
                           s.ip,
                           number(s.stTake),
                           unit(s.stTakeFix),
                           number(s.komission),
                           unit(s.komissionFix),
                           number(s.baggage),
                           unit(s.baggageFix)};
      },
      this);
  // The list gets stretch 3 and PgStation gets stretch 2, so the list takes three fifths of the
  // spare height.
  DBGStation = ui::listView(stationsModel_, QStringLiteral("DBGStation"), this);
  body()->addWidget(DBGStation, 3);

  auto* edits = new QGridLayout;
  EdName = edit("EdName", this);
  EdAdd = edit("EdAdd", this);
  CbRank = new QComboBox(this);
  CbRank->setObjectName(QStringLiteral("CbRank"));
  CbRank->addItems(
      {QStringLiteral("Станция"), QStringLiteral("Остановка"), QStringLiteral("Поворот")});
  CbRank->setFocusPolicy(Qt::NoFocus);
  ChCheck = new QCheckBox(QStringLiteral("Проверка при добавлении"), this);
  ChCheck->setObjectName(QStringLiteral("ChCheck"));
  ChCheck->setFocusPolicy(Qt::NoFocus);
  edits->addWidget(new QLabel(QStringLiteral("Наименование"), this), 0, 0);
  // EdName spans columns 1 to 3 so that it lines up with the three cells of the "Добавить" row
  // below it.
  edits->addWidget(EdName, 0, 1, 1, 3);
  edits->addWidget(new QLabel(QStringLiteral("Добавить"), this), 1, 0);
  edits->addWidget(EdAdd, 1, 1);
  edits->addWidget(CbRank, 1, 2);
  edits->addWidget(ChCheck, 1, 3);
  body()->addLayout(edits);

  PgStation = new QTabWidget(this);
  PgStation->setObjectName(QStringLiteral("PgStation"));
  auto* distPage = new QWidget(PgStation);
  auto* dist = new QGridLayout(distPage);
  EdNoDistance = edit("EdNoDistance", distPage);
  // The rows are key and name pairs. Only the name is shown; the key stays with the row for the
  // actions.
  noDistanceModel_ = new ui::RowsModelOf<std::pair<int, QString>>(
      {QStringLiteral("Не назначено")},
      [](const std::pair<int, QString>& r) { return QStringList{r.second}; }, this);
  DBGNoDistance = ui::listView(noDistanceModel_, QStringLiteral("DBGNoDistance"), distPage);
  EdLen = edit("EdLen", distPage);
  ui::setAmountField(EdLen);
  distancesModel_ = new ui::RowsModelOf<DistanceRow>(
      {QStringLiteral("Расстояние"), QStringLiteral("До станции")},
      [](const DistanceRow& d) {
        return QStringList{len(d.len), d.name};
      },
      this);
  DBGDistance = ui::listView(distancesModel_, QStringLiteral("DBGDistance"), distPage);
  EdChangeLen = edit("EdChangeLen", distPage);
  ui::setAmountField(EdChangeLen);
  dist->addWidget(EdNoDistance, 0, 0);
  dist->addWidget(DBGNoDistance, 1, 0);
  dist->addWidget(EdLen, 2, 0);
  dist->addWidget(DBGDistance, 1, 1);
  dist->addWidget(EdChangeLen, 2, 1);
  PgStation->addTab(distPage, QStringLiteral("Расстояние"));

  auto* mergePage = new QWidget(PgStation);
  auto* merge = new QGridLayout(mergePage);
  EdSt1 = edit("EdSt1", mergePage);
  EdSt2 = edit("EdSt2", mergePage);
  // Both fields are read-only, so the two stations of a merge can only be set from the list with
  // F5 and F7, never typed.
  EdSt1->setReadOnly(true);
  EdSt2->setReadOnly(true);
  ChDelete = new QCheckBox(QStringLiteral("Удалить после переноса информации"), mergePage);
  ChDelete->setObjectName(QStringLiteral("ChDelete"));
  BtMerge = new QPushButton(QStringLiteral("Выполнить"), mergePage);
  BtMerge->setObjectName(QStringLiteral("BtMerge"));
  merge->addWidget(new QLabel(QStringLiteral("F5 - Получить пункт назначения"), mergePage), 0, 0);
  merge->addWidget(EdSt1, 0, 1);
  merge->addWidget(new QLabel(QStringLiteral("F7-Получить пункт назначения"), mergePage), 1, 0);
  merge->addWidget(EdSt2, 1, 1);
  merge->addWidget(ChDelete, 2, 0);
  merge->addWidget(BtMerge, 2, 1);
  PgStation->addTab(mergePage, QStringLiteral("Корректировка"));

  auto* sendPage = new QWidget(PgStation);
  auto* send = new QHBoxLayout(sendPage);
  BtSite = new QPushButton(QStringLiteral("Сайт"), sendPage);
  BtSite->setObjectName(QStringLiteral("BtSite"));
  send->addWidget(BtSite);
  BtDbf = new QPushButton(QStringLiteral("DBF"), sendPage);
  BtDbf->setObjectName(QStringLiteral("BtDbf"));
  send->addWidget(BtDbf);
  BtToStations = new QPushButton(QStringLiteral("На автостанции"), sendPage);
  BtToStations->setObjectName(QStringLiteral("BtToStations"));
  ChCorrect = new QCheckBox(QStringLiteral("Коррект-ть"), sendPage);
  ChCorrect->setObjectName(QStringLiteral("ChCorrect"));
  send->addWidget(BtToStations);
  send->addWidget(ChCorrect);
  send->addStretch();
  PgStation->addTab(sendPage, QStringLiteral("Передача"));

  // The pages get a callback instead of a key, so they read the list's current row each time they
  // act; 0 means the list has no current row, and the pages treat any key of 0 or less as no
  // station.
  pages = new TStationPages(
      dm_, [this] { return current() ? current()->key : 0; }, this);
  // This runs after the three own tabs are added, so those tabs come first and the moved pages
  // follow them in their own order.
  pages->attachTo(PgStation);
  // A group taken on "Группы" is the directory's choice; Esc there leaves with none.
  connect(pages, &TStationPages::groupChosen, this, [this](int group, const QString& name) {
    // The group flag tells ChooseStation that the key is a group's and not a station's.
    chosen = ChosenStation{group, name, true};
    accept();
  });
  connect(pages, &TStationPages::groupLeft, this, [this] {
    chosen.reset();
    reject();
  });
  // The other station's destination looked up among ours, for F3 on "Удаленная" to copy.
  connect(pages, &TStationPages::findLocalStation, this, [this](const QString& name) {
    // reload(false) is used here, not the prefix search of typing, so that the remote name is
    // searched the other way.
    EdFind->setText(name);
    reload(false);
    form().focus(DBGStation);
  });
  body()->addWidget(PgStation, 2);

  PmStation = new QMenu(this);
  PmStation->setObjectName(QStringLiteral("PmStation"));
  // Adds one context-menu action for each rate unit. The action checks that there is a current row
  // and that the user has the right, toggles the unit, and then goTo re-reads the list with the
  // cursor back on the same station. goTo runs only when guarded returns true.
  auto fix = [this](const QString& text, const char* name, StationFix which) {
    QAction* a = PmStation->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, which] {
      const StationRow* s = current();
      if (!s || !mayEditDirectory(dm_, QStringLiteral("единицы ставок станции"))) return;
      // The key is copied first because `s` points into the model's rows, and a reload replaces
      // those rows.
      const int key = s->key;
      if (guarded([&] { rules_.toggleFix(key, which); })) goTo(key);
    });
  };
  fix(QStringLiteral("Станционный сбор изм"), "AcStTakeFix", StationFix::StTake);
  fix(QStringLiteral("Услуги п/п изм."), "AcKomissionFix", StationFix::Komission);
  fix(QStringLiteral("Багаж изм."), "AcBaggageFix", StationFix::Baggage);
  DBGStation->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGStation, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PmStation->popup(DBGStation->viewport()->mapToGlobal(p)); });

  connect(DBGStation->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { currentChanged(); });
  // A model reset moves the current row without going through currentRowChanged, so currentChanged
  // is connected to the reset as well.
  connect(stationsModel_, &QAbstractItemModel::modelReset, this, [this] { currentChanged(); });
  // A double click with no current row does nothing and leaves the window open.
  connect(DBGStation, &QTableView::doubleClicked, this, [this] {
    if (const StationRow* s = current()) {
      chosen = ChosenStation{s->key, s->name};
      accept();
    }
  });
  // textEdited fires only on the user's typing, not on setText. When FFIRST is absent or set,
  // every keystroke re-reads the list with the prefix search; when FFIRST is present and off,
  // typing does not re-read the list.
  connect(EdFind, &QLineEdit::textEdited, this, [this] {
    if (dm_.QSetting.isNull(QStringLiteral("FFIRST")) ||
        dm_.QSetting.flag(QStringLiteral("FFIRST")))
      reload(true);
  });
  connect(EdAdd, &QLineEdit::textEdited, this, [this](const QString& text) {
    // With "Проверка при добавлении" on, typing a new name replaces the main list with the
    // matching stations, so a duplicate shows before it is added.
    if (!ChCheck->isChecked()) return;
    guarded([&] { stationsModel_->setRows(rules_.list(text, StationSearch::Name, true, true)); });
    ui::selectFirstRow(DBGStation);
  });
  connect(EdNoDistance, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Without a current station the filter does nothing and the old rows stay.
    const StationRow* s = current();
    if (!s) return;
    const int key = s->key;
    guarded([&] { noDistanceModel_->setRows(rules_.withoutDistance(key, text, true)); });
    ui::selectFirstRow(DBGNoDistance);
  });
  connect(BtMerge, &QPushButton::clicked, this, [this] { mergeStations(); });
  connect(BtSite, &QPushButton::clicked, this, [this] { exportToSite(); });
  connect(BtDbf, &QPushButton::clicked, this, [this] { exportToFile(); });
  connect(BtToStations, &QPushButton::clicked, this, [this] { sendToStations(); });
  // The window's eventFilter gets the keys of the list and of the add field.
  DBGStation->installEventFilter(this);
  EdAdd->installEventFilter(this);
}

}  // namespace reference
