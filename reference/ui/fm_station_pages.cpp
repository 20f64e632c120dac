// The station directory's further pages (rates by trip type, groups, the exchange, codes, trip
// fees). They act on the directory's current station and share its refresh, so they stay
// together (a little over 600 lines).
#include "reference/ui/fm_station_pages.h"

#include <QCheckBox>
#include <QColor>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "base/messages.h"
#include "export/gridexport.h"
#include "reference/ui/fm_cruise.h"
#include "reference/ui/fm_type_cruise.h"
#include "reference/ui/routes_rate_menu.h"
#include "ui/filters.h"

namespace reference {

namespace {

// The same format is used for the date cells and for both date editors, so dates are shown and
// entered alike.
const QString kDateForm = QStringLiteral("dd.MM.yyyy");

// An invalid date, such as a rate with no end date, gives an empty cell instead of a text.
QString dateCell(const QDate& d) {
  return d.isValid() ? d.toString(kDateForm) : QString();
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

QLineEdit* edit(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// Only KeyPress matches; the release of the same key passes on untouched.
bool isKey(QEvent* event, int key) {
  return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key;
}

// Rates no longer in force stand out in green (the selection keeps its own colours).
class TypeRowsModel : public ui::RowsModelOf<TypeRateRow> {
 public:
  using RowsModelOf::RowsModelOf;
  // Only the text colour is changed: rows whose closed() is true get green, and every other role
  // and row falls through to the base model.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::ForegroundRole)
      if (const TypeRateRow* r = row(index.row()); r && r->closed()) return QColor(0, 128, 0);
    return RowsModelOf::data(index, role);
  }
};

}  // namespace

// rules_ works on dm.DbStation. chooseStation and chooseTrip are members holding the pickers, and
// the pages call them only through these members, skipping the call when one is empty. The five
// tabs are added here in their final order, and attachTo later moves them in that order.
TStationPages::TStationPages(desk::TDmSt& dm, std::function<int()> currentStation, QWidget* parent)
    : QTabWidget(parent),
      dm_(dm),
      rules_(dm.DbStation),
      currentStation_(std::move(currentStation)) {
  setObjectName(QStringLiteral("TStationPages"));
  chooseStation = [this] { return ChooseReportStation(dm_, window()); };
  chooseTrip = [this] {
    const ChosenCruise c = ChooseCruise(dm_, window());
    return std::make_pair(c.key, c.nomer);
  };
  addTab(buildTypesPage(), QStringLiteral("Типы рейсов"));
  addTab(buildGroupsPage(), QStringLiteral("Группы"));
  addTab(buildRemotePage(), QStringLiteral("Удаленная"));
  addTab(buildCodesPage(), QStringLiteral("Группировать"));
  addTab(buildFeesPage(), QStringLiteral("Информация"));
}

// The loop always takes index 0, so the tabs keep their order. removeTab does not delete the page,
// and addTab reparents it to `tabs`. This emptied widget is only hidden: it still owns the models
// and menus, receives the connections and filters DBGGroup and DBGRemote, so it must stay alive.
void TStationPages::attachTo(QTabWidget* tabs) {
  while (count() > 0) {
    const QString title = tabText(0);
    QWidget* page = widget(0);
    removeTab(0);
    tabs->addTab(page, title);
  }
  hide();
}

// Only db::Error is caught; it is shown and the caller goes on with its next step. Any other
// exception propagates.
template <class F>
void TStationPages::guarded(F&& f) {
  try {
    f();
  } catch (const db::Error& e) {
    showEditError(e.text());
  }
}

bool TStationPages::mayEdit(const QString& what) {
  return mayEditDirectory(dm_, what);
}

// ---- "Типы рейсов" ----

QWidget* TStationPages::buildTypesPage() {
  // The "Типы рейсов" list is filled only while "Просмотр" is checked; otherwise it stays empty.
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  ChView = new QCheckBox(QStringLiteral("Просмотр"), page);
  ChView->setObjectName(QStringLiteral("ChView"));
  BtTypeRefresh =
      button(QStringLiteral("Обновить информацию"), QStringLiteral("BtTypeRefresh"), page);
  BtTypeEdit = button(QStringLiteral("Редактировать"), QStringLiteral("BtTypeEdit"), page);
  auto* btExcel = button(QStringLiteral("Вывод в Excel"), QStringLiteral("BtTypeExcel"), page);
  typeModel_ = new TypeRowsModel(
      {QStringLiteral("Тип"), QStringLiteral("Ст.сбор"), QStringLiteral("изм."),
       QStringLiteral("Усл. п/п"), QStringLiteral("изм."), QStringLiteral("Багаж"),
       QStringLiteral("изм."), QStringLiteral("% Удерж"), QStringLiteral("Начало"),
       QStringLiteral("Окончание")},
      [](const TypeRateRow& r) {
        return QStringList{r.shortName,
                           rateText(r.rates.stTake),
                           unitText(r.rates.stTakeFix),
                           rateText(r.rates.komission),
                           unitText(r.rates.komissionFix),
                           rateText(r.rates.baggage),
                           unitText(r.rates.baggageFix),
                           rateText(r.rates.retPrice),
                           dateCell(r.begin),
                           dateCell(r.end)};
      },
      this);
  DBGType = ui::listView(typeModel_, QStringLiteral("DBGType"), page);
  EdType = edit(QStringLiteral("EdType"), page);
  // A trip type code is at most three characters long.
  EdType->setMaxLength(3);
  EdStTake = edit(QStringLiteral("EdStTake"), page);
  EdKomission = edit(QStringLiteral("EdKomission"), page);
  EdBaggage = edit(QStringLiteral("EdBaggage"), page);
  EdRetPrice = edit(QStringLiteral("EdRetPrice"), page);
  for (QLineEdit* e : {EdStTake, EdKomission, EdBaggage, EdRetPrice}) ui::setAmountField(e);
  // The start date of new rates defaults to today.
  DtBegin = new QDateEdit(QDate::currentDate(), page);
  DtBegin->setObjectName(QStringLiteral("DtBegin"));
  DtBegin->setDisplayFormat(kDateForm);
  BtTypeSave = button(QStringLiteral("Сохранить"), QStringLiteral("BtTypeSave"), page);
  grid->addWidget(ChView, 0, 0);
  grid->addWidget(BtTypeRefresh, 0, 1);
  grid->addWidget(BtTypeEdit, 0, 2);
  grid->addWidget(btExcel, 0, 3);
  grid->addWidget(DBGType, 1, 0, 1, 8);
  // Each pair becomes a label in grid row 2 and its field below it in row 3, one column apiece.
  // "Сохранить" lands in the next free column, which is column 6.
  const std::pair<const char*, QWidget*> fields[] = {
      {"Тип", EdType},      {"Ст.сбор", EdStTake},  {"Усл.п/п", EdKomission},
      {"Багаж", EdBaggage}, {"% Удер", EdRetPrice}, {"Начало", DtBegin}};
  int col = 0;
  for (const auto& [label, w] : fields) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), page), 2, col);
    grid->addWidget(w, 3, col++);
  }
  grid->addWidget(BtTypeSave, 3, col);

  // Unchecking "Просмотр" empties the list; checking it reads the rates of the current station.
  connect(ChView, &QCheckBox::toggled, this, [this](bool on) {
    if (on)
      readTypes();
    else
      typeModel_->clear();
  });
  // When the box is off, the refresh button only checks it, and the toggled handler then reads the
  // rates, so they are read once and not twice.
  connect(BtTypeRefresh, &QPushButton::clicked, this, [this] {
    if (ChView->isChecked())
      readTypes();
    else
      ChView->setChecked(true);
  });
  // The current station is passed even when it is 0.
  connect(BtTypeEdit, &QPushButton::clicked, this,
          [this] { ShowTripTypes(dm_, currentStation_(), this); });
  connect(btExcel, &QPushButton::clicked, this, [this] {
    if (!typeRows().empty()) exporting::GridToExcel(DBGType);
  });
  connect(BtTypeSave, &QPushButton::clicked, this, [this] { saveRates(); });

  PmType = new QMenu(this);
  PmType->setObjectName(QStringLiteral("PmType"));
  // Builds one context-menu action for each change. The current row is copied before the right is
  // checked and the change runs, because readTypes replaces the rows afterwards. A change answers
  // with a RowChange, and anything other than Done is shown as a message. readTypes runs after
  // every attempt, including a declined or failed one.
  auto entry = [this](const QString& text, const QString& name,
                      const std::function<RowChange(const TypeRateRow&)>& change) {
    QAction* a = PmType->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, change] {
      const TypeRateRow* r = typeModel_->row(ui::currentRow(DBGType));
      if (!r) return;
      const TypeRateRow row = *r;
      if (!mayEdit(QStringLiteral("ставки автостанции"))) return;
      guarded([&] {
        const RowChange c = change(row);
        if (c != RowChange::Done) base::messages().showMessage(rowChangeMessage(c));
      });
      readTypes();
    });
  };
  QAction* excel = PmType->addAction(QStringLiteral("В Excel"));
  excel->setObjectName(QStringLiteral("AcTypeExcel"));
  connect(excel, &QAction::triggered, this, [this] {
    if (!typeRows().empty()) exporting::GridToExcel(DBGType);
  });
  // Declining the question still returns Done, so no message follows and the list is simply
  // re-read.
  entry(QStringLiteral("Удалить"), QStringLiteral("AcTypeDelete"), [this](const TypeRateRow& r) {
    if (base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false))
      rules_.deleteRow(r.key);
    return RowChange::Done;
  });
  // An already closed row gives its message. Cancelling the date picker returns Done and shows
  // nothing. Otherwise closeRates decides the result.
  entry(QStringLiteral("Закрыть"), QStringLiteral("AcTypeClose"), [this](const TypeRateRow& r) {
    if (r.closed()) return RowChange::AlreadyClosed;
    QDate day;
    if (!base::messages().pickDate(day)) return RowChange::Done;
    return rules_.closeRates(r.key, day);
  });
  entry(QStringLiteral("Отменить закрытие"), QStringLiteral("AcTypeReopen"),
        [this](const TypeRateRow& r) { return rules_.reopenRates(r.key); });
  const std::pair<Rate, const char*> fixes[] = {{Rate::StTake, "Станционный сбор изм."},
                                                {Rate::Komission, "Услуги п/п изм."},
                                                {Rate::Baggage, "Багаж изм."}};
  for (const auto& [rate, text] : fixes) {
    // The binding is copied into `r` because structured bindings cannot be captured by a lambda in
    // C++17.
    const Rate r = rate;
    // Each action's object name is "AcTypeFix" followed by the column that fixColumn gives for the
    // rate.
    entry(QString::fromUtf8(text), QStringLiteral("AcTypeFix") + fixColumn(r),
          [this, r](const TypeRateRow& row) {
            rules_.toggleUnit(row.key, r);
            return RowChange::Done;
          });
  }
  DBGType->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGType, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PmType->popup(DBGType->viewport()->mapToGlobal(p)); });
  return page;
}

void TStationPages::readTypes() {
  const int station = currentStation_();
  // With no current station the list is emptied rather than left with another station's rates.
  if (station <= 0) {
    typeModel_->clear();
    return;
  }
  guarded([this, station] { typeModel_->setRows(rules_.typeRows(station)); });
  ui::selectFirstRow(DBGType);
}

void TStationPages::stationChanged() {
  // The rates are re-read only while the view is on, so moving the list cursor with the box off
  // runs no query.
  if (ChView->isChecked()) readTypes();
}

// The rates are added to the current station. Each amount is parsed by ui::readAmount, and the
// start date comes from DtBegin.
void TStationPages::saveRates() {
  const int station = currentStation_();
  if (station <= 0 || !mayEdit(QStringLiteral("ставки автостанции"))) return;
  NewTypeRates n;
  n.type = EdType->text();
  n.stTake = ui::readAmount(EdStTake->text());
  n.komission = ui::readAmount(EdKomission->text());
  n.baggage = ui::readAmount(EdBaggage->text());
  n.retPrice = ui::readAmount(EdRetPrice->text());
  n.begin = DtBegin->date();
  // `r` starts as Done. If addRates throws, guarded has already shown the error, and the code goes
  // on as if the save succeeded.
  NewRatesResult r = NewRatesResult::Done;
  guarded([&] { r = rules_.addRates(station, n); });
  // A refused save shows its reason and keeps the typed values so they can be corrected.
  if (r != NewRatesResult::Done) {
    base::messages().showMessage(newRatesMessage(r));
    return;
  }
  readTypes();
  // On success the five text fields are cleared and EdType gets the focus for the next row.
  // DtBegin keeps its date.
  for (QLineEdit* e : {EdType, EdStTake, EdKomission, EdBaggage, EdRetPrice}) e->clear();
  EdType->setFocus();
}

// ---- "Группы" ----

QWidget* TStationPages::buildGroupsPage() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  EdGroup = edit(QStringLiteral("EdGroup"), page);
  EdGroup->setToolTip(QStringLiteral("Укажите наименование группы и нажмите Enter"));
  BtGroupSave = button(QStringLiteral("Сохранить информацию"), QStringLiteral("BtGroupSave"), page);
  auto* btClear = button(QStringLiteral("Очистить"), QStringLiteral("BtGroupClear"), page);
  BtGroupRefresh = button(QStringLiteral("Обновить"), QStringLiteral("BtGroupRefresh"), page);
  BtGroupDelete = button(QStringLiteral("Удалить"), QStringLiteral("BtGroupDelete"), page);
  groupModel_ = new ui::RowsModelOf<Group>(
      {QStringLiteral("Наименование группы")}, [](const Group& g) { return QStringList{g.name}; },
      this);
  DBGGroup = ui::listView(groupModel_, QStringLiteral("DBGGroup"), page);
  DBGGroup->installEventFilter(this);
  memberModel_ = new ui::RowsModelOf<GroupMember>(
      {QStringLiteral("Пункт назначения")},
      [](const GroupMember& m) { return QStringList{m.name}; }, this);
  DBGGroupSt = ui::listView(memberModel_, QStringLiteral("DBGGroupSt"), page);
  BtMemberAdd = button(QStringLiteral("Добавить"), QStringLiteral("BtMemberAdd"), page);
  BtMemberDelete = button(QStringLiteral("Удалить"), QStringLiteral("BtMemberDelete"), page);
  grid->addWidget(EdGroup, 0, 0);
  grid->addWidget(BtGroupSave, 0, 1);
  grid->addWidget(btClear, 0, 2);
  grid->addWidget(BtGroupRefresh, 0, 3);
  grid->addWidget(BtGroupDelete, 0, 4);
  grid->addWidget(DBGGroup, 1, 0, 1, 5);
  grid->addWidget(BtMemberAdd, 0, 5);
  grid->addWidget(BtMemberDelete, 0, 6);
  grid->addWidget(DBGGroupSt, 1, 5, 1, 2);

  // The same handler serves the button and Enter in EdGroup. A blank or whitespace-only name is
  // ignored before the right is checked.
  auto saveGroup = [this] {
    if (EdGroup->text().trimmed().isEmpty() || !mayEdit(QStringLiteral("группы автостанций")))
      return;
    guarded([this] { rules_.addGroup(EdGroup->text()); });
    readGroups();
  };
  connect(BtGroupSave, &QPushButton::clicked, this, saveGroup);
  connect(EdGroup, &QLineEdit::returnPressed, this, saveGroup);
  connect(btClear, &QPushButton::clicked, EdGroup, &QLineEdit::clear);
  connect(BtGroupRefresh, &QPushButton::clicked, this, [this] { readGroups(); });
  connect(DBGGroup->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { readMembers(); });
  // A reset of the groups does not emit currentRowChanged, so the members are also re-read on
  // reset. Otherwise they would stay those of a vanished group.
  connect(groupModel_, &QAbstractItemModel::modelReset, this, [this] { readMembers(); });
  // A double click on a group ends the directory with that group as its choice.
  connect(DBGGroup, &QTableView::doubleClicked, this, [this] {
    if (const Group* g = groupModel_->row(ui::currentRow(DBGGroup)))
      emit groupChosen(g->key, g->name);
  });
  // Adds the directory's current station to the selected group. Both are needed, and addMember
  // returns false when the station is already a member.
  connect(BtMemberAdd, &QPushButton::clicked, this, [this] {
    const Group* g = groupModel_->row(ui::currentRow(DBGGroup));
    const int station = currentStation_();
    if (!g || station <= 0 || !mayEdit(QStringLiteral("группы автостанций"))) return;
    const int group = g->key;
    guarded([&] {
      if (!rules_.addMember(group, station))
        base::messages().showMessage(QStringLiteral("Данная автостанция присутствует в группе "));
    });
    readMembers();
  });
  connect(BtMemberDelete, &QPushButton::clicked, this, [this] {
    const GroupMember* m = memberModel_->row(ui::currentRow(DBGGroupSt));
    if (!m || !mayEdit(QStringLiteral("группы автостанций"))) return;
    const int key = m->key;
    if (!base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false)) return;
    guarded([&] { rules_.deleteMember(key); });
    readMembers();
  });
  // Unlike the other actions, this one does not use guarded. The database error is written to the
  // log with the current check-out, and the user sees only a general message. The groups are
  // re-read in either case.
  connect(BtGroupDelete, &QPushButton::clicked, this, [this] {
    const Group* g = groupModel_->row(ui::currentRow(DBGGroup));
    if (!g || !mayEdit(QStringLiteral("группы автостанций"))) return;
    const int key = g->key;
    if (!base::messages().askYesNo(QStringLiteral("Информация о группе будет удалена"), false))
      return;
    try {
      rules_.deleteGroup(key);
    } catch (const db::Error& e) {
      dm_.WriteLog(QStringLiteral("Группы автостанций: ") + e.text(), dm_.CurCheckOut);
      base::messages().showMessage(QStringLiteral(" Ошибка при удалении информации "));
    }
    readGroups();
  });
  return page;
}

void TStationPages::readGroups() {
  guarded([this] { groupModel_->setRows(rules_.groups()); });
  ui::selectFirstRow(DBGGroup);
}

// With no selected group the member list is emptied.
void TStationPages::readMembers() {
  const Group* g = groupModel_->row(ui::currentRow(DBGGroup));
  if (!g) {
    memberModel_->clear();
    return;
  }
  const int key = g->key;
  guarded([this, key] { memberModel_->setRows(rules_.members(key)); });
}

// ---- "Удаленная" ----

QWidget* TStationPages::buildRemotePage() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  EdLocation = edit(QStringLiteral("EdLocation"), page);
  ChNoCodes = new QCheckBox(QStringLiteral("Только без кодов"), page);
  ChNoCodes->setObjectName(QStringLiteral("ChNoCodes"));
  BtLoad = button(QStringLiteral("Загрузить с АС"), QStringLiteral("BtLoad"), page);
  BtSend = button(QStringLiteral("На АС"), QStringLiteral("BtSend"), page);
  BtRemoteSelect = button(QStringLiteral("Отбор"), QStringLiteral("BtRemoteSelect"), page);
  BtRemoteDelete = button(QStringLiteral("Удалить"), QStringLiteral("BtRemoteDelete"), page);
  auto* btExcel = button(QStringLiteral("В Excel"), QStringLiteral("BtRemoteExcel"), page);
  remoteModel_ = new ui::RowsModelOf<RemoteRow>(
      {QStringLiteral("Код"), QStringLiteral("Наименование")},
      [](const RemoteRow& r) {
        return QStringList{r.kod, r.name};
      },
      this);
  DBGRemote = ui::listView(remoteModel_, QStringLiteral("DBGRemote"), page);
  DBGRemote->installEventFilter(this);
  grid->addWidget(new QLabel(QStringLiteral("База автостанции"), page), 0, 0);
  grid->addWidget(EdLocation, 0, 1, 1, 3);
  grid->addWidget(ChNoCodes, 1, 0);
  grid->addWidget(BtLoad, 1, 1);
  grid->addWidget(BtSend, 1, 2);
  grid->addWidget(BtRemoteSelect, 1, 3);
  grid->addWidget(BtRemoteDelete, 1, 4);
  grid->addWidget(btExcel, 1, 5);
  grid->addWidget(DBGRemote, 2, 0, 1, 6);
  connect(BtRemoteSelect, &QPushButton::clicked, this, [this] { readRemote(); });
  connect(BtLoad, &QPushButton::clicked, this, [this] { loadFromStation(); });
  connect(BtSend, &QPushButton::clicked, this, [this] { sendToStation(); });
  connect(btExcel, &QPushButton::clicked, this, [this] {
    if (!remoteRows().empty()) exporting::GridToExcel(DBGRemote);
  });
  connect(BtRemoteDelete, &QPushButton::clicked, this, [this] {
    if (!mayEdit(QStringLiteral("список удаленной автостанции"))) return;
    if (!base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false)) return;
    // Clearing and re-reading both work on the home database's copy of the remote list, not on the
    // remote station itself.
    guarded([this] { clearRemoteList(dm_.DbStation); });
    readRemote();
  });
  return page;
}

void TStationPages::readRemote() {
  guarded([this] { remoteModel_->setRows(remoteList(dm_.DbStation)); });
  ui::selectFirstRow(DBGRemote);
}

// Returns the location to exchange with; an empty result means the exchange was cancelled. A
// location typed in EdLocation takes precedence and is confirmed with the first question.
// Otherwise a report station is picked, and a key of 0 or less or an empty location gives the
// empty result. For example, a picker closed without a choice returns kodReport 0, so nothing is
// asked.
QString TStationPages::exchangeLocation(const QString& askLocation, const QString& askStation) {
  const QString typed = EdLocation->text().trimmed();
  if (!typed.isEmpty())
    return base::messages().askYesNo(askLocation + typed, false) ? typed : QString();
  const ChosenReportStation s = chooseStation ? chooseStation() : ChosenReportStation{};
  if (s.kodReport <= 0 || s.location.trimmed().isEmpty()) return {};
  return base::messages().askYesNo(askStation + s.name, false) ? s.location.trimmed() : QString();
}

// A refused MayConnect returns false without a message here. DbCousin is closed before it is
// opened, so a connection left from earlier is dropped. An open that throws db::Error reaches the
// caller's try block.
bool TStationPages::openCousin(const QString& location) {
  if (dm_.LinkedToRemote()) {
    // The second connection holds the home database while another station is linked.
    base::messages().showMessage(QStringLiteral(" Ошибка при подключении к удаленной станции "));
    return false;
  }
  if (!dm_.MayConnect(location)) return false;
  dm_.DbCousin.close();
  dm_.DbCousin.open(location, dm_.credentials);
  return true;
}

// The remote list is loaded into the home database; "Только без кодов" is passed on to the load.
// DbCousin is closed after success and after failure alike, and the list is re-read in both cases.
void TStationPages::loadFromStation() {
  if (!mayEdit(QStringLiteral("список удаленной автостанции"))) return;
  const QString location = exchangeLocation(QStringLiteral("Загрузить с "),
                                            QStringLiteral("Загрузить информацию со ст "));
  if (location.isEmpty()) return;
  try {
    if (openCousin(location)) {
      loadRemoteList(dm_.DbStation, dm_.DbCousin, ChNoCodes->isChecked());
      base::messages().showMessage(QStringLiteral(" Информация получена "));
    }
  } catch (const db::Error& e) {
    dm_.WriteLog(QStringLiteral("Загрузка с ") + location + QStringLiteral(": ") + e.text(),
                 dm_.CurCheckOut);
    base::messages().showMessage(QStringLiteral("Ошибка при получении информации "));
  }
  dm_.DbCousin.close();
  readRemote();
}

// Sends the list shown on the page to the chosen station, so it needs at least one row.
// sendRemoteList fills `failed`, and the error message appends it.
void TStationPages::sendToStation() {
  if (remoteRows().empty() || !mayEdit(QStringLiteral("коды удаленной автостанции"))) return;
  const QString location = exchangeLocation(QStringLiteral("Отправить информацию на "),
                                            QStringLiteral("Отправить информацию на ст "));
  if (location.isEmpty()) return;
  QString failed;
  try {
    if (openCousin(location)) {
      base::messages().showNotice(QStringLiteral(" Подключился "));
      sendRemoteList(dm_.DbCousin, remoteRows(), &failed);
      base::messages().showMessage(QStringLiteral(" Информация перенесена "));
    }
  } catch (const db::Error& e) {
    dm_.WriteLog(QStringLiteral("Перенос на ") + location + QStringLiteral(": ") + e.text(),
                 dm_.CurCheckOut);
    base::messages().showMessage(QStringLiteral("Ошибка при переносе информации ") + failed);
  }
  dm_.DbCousin.close();
}

// F3 on "Удаленная" writes the code of the directory's current station into the selected remote
// row. The list is then re-read, and the cursor moves to the next row for the next F3. For
// example, at row 4 of 5 rows, at + 1 is 5, which is not below 5, so row 4 stays selected.
void TStationPages::copyLocalCode() {
  const RemoteRow* r = remoteModel_->row(ui::currentRow(DBGRemote));
  const int station = currentStation_();
  if (!r || station <= 0 || !mayEdit(QStringLiteral("список удаленной автостанции"))) return;
  // The row index is taken before the reload, because `r` points into rows that the reload
  // replaces.
  const int at = ui::currentRow(DBGRemote);
  const int id = r->id;
  guarded([&] { setRemoteKod(dm_.DbStation, id, dm_.GetStationKod(station)); });
  guarded([this] { remoteModel_->setRows(remoteList(dm_.DbStation)); });
  if (at + 1 < static_cast<int>(remoteRows().size()))
    DBGRemote->selectRow(at + 1);
  else if (at >= 0 && at < static_cast<int>(remoteRows().size()))
    DBGRemote->selectRow(at);
}

// ---- "Группировать" ----

QWidget* TStationPages::buildCodesPage() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  EdCode = edit(QStringLiteral("EdCode"), page);
  BtCodeFind = button(QStringLiteral("Найти"), QStringLiteral("BtCodeFind"), page);
  auto cells = [](const CodeRow& c) { return QStringList{c.kod, c.name}; };
  mainModel_ = new ui::RowsModelOf<CodeRow>({QStringLiteral("Код"), QStringLiteral("Наименование")},
                                            cells, this);
  subModel_ = new ui::RowsModelOf<CodeRow>({QStringLiteral("Код"), QStringLiteral("Наименование")},
                                           cells, this);
  DBGMain = ui::listView(mainModel_, QStringLiteral("DBGMain"), page);
  DBGSub = ui::listView(subModel_, QStringLiteral("DBGSub"), page);
  grid->addWidget(EdCode, 0, 0);
  grid->addWidget(BtCodeFind, 0, 1);
  grid->addWidget(DBGMain, 1, 0, 1, 2);
  grid->addWidget(DBGSub, 1, 2);
  connect(BtCodeFind, &QPushButton::clicked, this, [this] { findCodes(); });
  connect(EdCode, &QLineEdit::returnPressed, this, [this] { findCodes(); });
  // The right-hand list holds the codes grouped under the main row's fkod. It is refilled both
  // when the cursor moves and on a reset, since a reset does not emit currentRowChanged.
  auto readSub = [this] {
    const CodeRow* c = mainModel_->row(ui::currentRow(DBGMain));
    if (!c) {
      subModel_->clear();
      return;
    }
    const int fkod = c->fkod;
    guarded([this, fkod] { subModel_->setRows(rules_.subCodes(fkod)); });
  };
  connect(DBGMain->selectionModel(), &QItemSelectionModel::currentRowChanged, this, readSub);
  connect(mainModel_, &QAbstractItemModel::modelReset, this, readSub);
  return page;
}

void TStationPages::findCodes() {
  // Main codes are searched by the text of EdCode, either with the button or with Enter.
  guarded([this] { mainModel_->setRows(rules_.mainCodes(EdCode->text())); });
  ui::selectFirstRow(DBGMain);
}

// ---- "Информация" ----

QWidget* TStationPages::buildFeesPage() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  EdTrip = edit(QStringLiteral("EdTrip"), page);
  EdTrip->setReadOnly(true);
  BtTrip = button(QStringLiteral("Рейс"), QStringLiteral("BtTrip"), page);
  BtTripClear = button(QStringLiteral("Очистить"), QStringLiteral("BtTripClear"), page);
  DtFees = new QDateEdit(QDate::currentDate(), page);
  DtFees->setObjectName(QStringLiteral("DtFees"));
  DtFees->setDisplayFormat(kDateForm);
  BtFees = button(QStringLiteral("Получить"), QStringLiteral("BtFees"), page);
  EdFees = edit(QStringLiteral("EdFees"), page);
  EdFees->setReadOnly(true);
  grid->addWidget(EdTrip, 0, 0);
  grid->addWidget(BtTrip, 0, 1);
  grid->addWidget(BtTripClear, 0, 2);
  grid->addWidget(DtFees, 1, 0);
  grid->addWidget(BtFees, 1, 1);
  grid->addWidget(EdFees, 2, 0, 1, 3);
  connect(BtTrip, &QPushButton::clicked, this, [this] {
    if (!chooseTrip) return;
    // A key of 0 or less means the picker was closed; the trip chosen before stays.
    const auto [key, nomer] = chooseTrip();
    if (key <= 0) return;
    feeTrip_ = key;
    EdTrip->setText(nomer);
  });
  connect(BtTripClear, &QPushButton::clicked, this, [this] {
    feeTrip_ = 0;
    EdTrip->clear();
  });
  connect(BtFees, &QPushButton::clicked, this, [this] { lookUpFees(); });
  return page;
}

void TStationPages::lookUpFees() {
  // feeTrip_ is 0 until a trip is picked and again after "Очистить".
  if (feeTrip_ <= 0) {
    base::messages().showMessage(QStringLiteral("Не указан рейс "));
    return;
  }
  const int station = currentStation_();
  // The calculated tariff is asked for only when CALC_TARIF is present and equals 1; absence or
  // any other value gives false.
  const bool calc = !dm_.QSetting.isNull(QStringLiteral("CALC_TARIF")) &&
                    dm_.QSetting.toInt(QStringLiteral("CALC_TARIF")) == 1;
  guarded(
      [&] { EdFees->setText(rules_.tripFees(feeTrip_, station, DtFees->date(), calc).text()); });
}

// Filters the two lists that the constructor's pages registered. In "Группы", Enter takes the
// group and Escape leaves the directory with none. In "Удаленная", Enter looks the name up among
// the home stations and F3 copies the code. These keys return true even when there is no current
// row, so the list never sees them.
bool TStationPages::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGGroup) {
    if (isKey(event, Qt::Key_Return) || isKey(event, Qt::Key_Enter)) {
      if (const Group* g = groupModel_->row(ui::currentRow(DBGGroup)))
        emit groupChosen(g->key, g->name);
      return true;
    }
    if (isKey(event, Qt::Key_Escape)) {
      emit groupLeft();
      return true;
    }
  } else if (watched == DBGRemote) {
    if (isKey(event, Qt::Key_Return) || isKey(event, Qt::Key_Enter)) {
      if (const RemoteRow* r = remoteModel_->row(ui::currentRow(DBGRemote)))
        emit findLocalStation(r->name);
      return true;
    }
    if (isKey(event, Qt::Key_F3)) {
      copyLocalCode();
      return true;
    }
  }
  return QTabWidget::eventFilter(watched, event);
}

}  // namespace reference
