/*
 * Destination-station directory: a searchable station list with rename, add, category change and
 * delete, the current station's distances to other stations, and a merge of two stations marked by
 * key. declareFields() ties an Enter handler and keys to each field through form(). Each directory
 * write goes through guarded(), which turns a db::Error into a message and a false result. Writes
 * usually end in goTo() or readDistances(), which reread and put the cursor back. keep_ and gone_
 * hold the two merge keys between the F5/F7 marks and mergeStations(). TFmStation_Rep lists the
 * report base's stations, opening that base when needed and closing it only if it opened it.
 */
#include "reference/ui/fm_station.h"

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
#include "reference/ui/fm_station_cells.h"
#include "reference/ui/fm_station_pages.h"
#include "reference/ui/routes_rate_menu.h"
#include "ui/filters.h"
#include "ui/keyboard.h"

namespace reference {

namespace {

// Status-line hints, one for each field, passed to form().field below.
const QString kFindHint = QStringLiteral(
    "Укажите наименование и нажмите Enter F5-Поиск по фрагменту F7-Сортировка F9-Добавить "
    "F10-ВЫХОД");
const QString kGridHint = QStringLiteral(
    "F3-Изменить наименование F4 - удалить информацию F6 - изменить информацию о категории");
const QString kNameHint =
    QStringLiteral("Укажите наименование и нажмите Enter Esc-Отказ F8-Поиск F9-Добавить F10-ВЫХОД");
const QString kAddHint =
    QStringLiteral("Укажите наименование пункта назначения и нажмите Enter F7-Категория F8-Поиск");
const QString kNoDistanceHint = QStringLiteral(
    "Укажите фрагмент наименования и нажмите Enter F9 - перейти к добавлению F5-поиск по "
    "фрагменту");
const QString kDistanceHint =
    QStringLiteral("Enter - изменить расстояние Del - удалить F4 - удалить все");

}  // namespace

using namespace station_cells;

TFmStation::TFmStation(desk::TDmSt& dm, const QString& seed, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Справочник пунктов назначения"), parent),
      dm_(dm),
      rules_(dm.DbStation) {
  setObjectName(QStringLiteral("TFmStation"));
  buildUi();
  declareFields();
  // The seed goes into the search with the caret after it. A non-blank seed starts a prefix
  // search, and a blank one lists by "contains" on the empty text.
  EdFind->setText(seed);
  EdFind->setCursorPosition(static_cast<int>(seed.size()));
  reload(!seed.trimmed().isEmpty());
}

void TFmStation::declareFields() {
  form()
      .field(EdFind, kFindHint,
             [this] {
               if (stations().empty()) return false;
               form().focus(DBGStation);
               return true;
             })
      .field(DBGStation, kGridHint,
             [this] {
               // Enter on a station takes it as the choice and closes the dialog accepted; with no
               // row it returns false.
               const StationRow* s = current();
               if (!s) return false;
               chosen = ChosenStation{s->key, s->name};
               accept();
               return true;
             })
      .field(EdName, kNameHint,
             [this] {
               // A rename needs a current station, a non-blank name and the right. On success
               // goTo() rereads the list and keeps the renamed station selected, and focus goes
               // back to the list in every case.
               const StationRow* s = current();
               if (s && !EdName->text().trimmed().isEmpty() &&
                   mayEditDirectory(dm_, QStringLiteral("наименование станции"))) {
                 const int key = s->key;
                 const QString name = EdName->text();
                 if (guarded([&] { rules_.rename(key, name); })) goTo(key);
               }
               form().focus(DBGStation);
               return true;
             })
      .field(EdAdd, kAddHint,
             [this] {
               // This always returns false, so Enter never moves on from the add field;
               // addStation() itself moves the cursor.
               addStation();
               return false;
             })
      .field(EdNoDistance, kNoDistanceHint,
             [this] {
               // The distance entry is a chain: the filter field goes to the list of stations
               // without a distance, and that list goes to the length field.
               if (noDistanceModel_->rowCount() == 0) return false;
               form().focus(DBGNoDistance);
               return true;
             })
      .field(DBGNoDistance, {},
             [this] {
               if (!noDistanceModel_->row(ui::currentRow(DBGNoDistance))) return false;
               form().focus(EdLen);
               return true;
             })
      .field(EdLen, {},
             [this] {
               addDistance();
               return false;
             })
      .field(DBGDistance, kDistanceHint,
             [this] {
               const DistanceRow* d = distancesModel_->row(ui::currentRow(DBGDistance));
               if (!d) return false;
               // Enter on a distance row copies its length into the change field for editing.
               EdChangeLen->setText(len(d->len));
               form().focus(EdChangeLen);
               return true;
             })
      .field(EdChangeLen, {},
             [this] {
               const DistanceRow* d = distancesModel_->row(ui::currentRow(DBGDistance));
               if (!d) return false;
               if (EdChangeLen->text().trimmed().isEmpty()) {
                 base::messages().showMessage(QStringLiteral("Отсутствует информация "));
                 return false;
               }
               if (!mayEditDirectory(dm_, QStringLiteral("расстояние")) ||
                   !base::messages().askYesNo(
                       QStringLiteral("Будет изменена информация о расстоянии"), false))
                 return false;
               // The key and row position are copied before the write, because readDistances()
               // replaces the rows that d points into.
               const int key = d->key;
               const int at = ui::currentRow(DBGDistance);
               // Without an ok flag, text that does not parse becomes 0.
               const double value = EdChangeLen->text().trimmed().toDouble();
               if (guarded([&] { rules_.setDistance(key, value); })) {
                 EdChangeLen->clear();
                 readDistances();
                 // The same row position is selected again if the reread list is still long
                 // enough.
                 if (at < static_cast<int>(distances().size())) DBGDistance->selectRow(at);
                 form().focus(DBGDistance);
               }
               return false;
             })
      .field(EdSt1)
      .field(EdSt2)
      // The search field.
      .key(
          Qt::Key_F5,
          [this] {
            // F5 runs a "contains" search and goes to the list when there are rows.
            reload(false);
            if (!stations().empty()) form().focus(DBGStation);
          },
          EdFind)
      .key(
          Qt::Key_F7, [this] { ChSort->setChecked(!ChSort->isChecked()); }, EdFind)
      .key(
          Qt::Key_F9,
          [this] {
            // F9 carries the search text to the add field as the new station's name.
            EdAdd->setText(EdFind->text());
            form().focus(EdAdd);
          },
          EdFind)
      .escape([this] { EdFind->clear(); }, EdFind)
      // The list.
      .key(
          Qt::Key_F3,
          [this] {
            if (const StationRow* s = current()) {
              EdName->setText(s->name);
              form().focus(EdName);
            }
          },
          DBGStation)
      .key(
          Qt::Key_F4, [this] { deleteStation(); }, DBGStation)
      .key(
          Qt::Key_F5,
          [this] {
            if (const StationRow* s = current()) {
              // F5 marks the current station as the one the merge keeps and opens the merge page
              // (index 1).
              keep_ = s->key;
              EdSt1->setText(s->name);
              PgStation->setCurrentIndex(1);
            }
          },
          DBGStation)
      .key(
          Qt::Key_F6,
          [this] {
            const StationRow* s = current();
            if (!s || !mayEditDirectory(dm_, QStringLiteral("категория станции"))) return;
            const int key = s->key;
            // The category is cycled in the database, and goTo() then keeps the cursor on the same
            // station.
            if (guarded([&] { rules_.cycleRank(key); })) goTo(key);
          },
          DBGStation)
      .key(
          Qt::Key_F7,
          [this] {
            if (const StationRow* s = current()) {
              // F7 marks the station for the EdSt2 side of the merge.
              gone_ = s->key;
              EdSt2->setText(s->name);
              PgStation->setCurrentIndex(1);
            }
          },
          DBGStation)
      .key(
          Qt::Key_F8, [this] { form().focus(EdFind); }, DBGStation)
      .key(
          Qt::CTRL | Qt::Key_E, [this] { exporting::GridToExcel(DBGStation); }, DBGStation)
      // The rename field.
      .escape([this] { form().focus(DBGStation); }, EdName)
      .key(
          Qt::Key_F8, [this] { form().focus(EdFind); }, EdName)
      .key(
          Qt::Key_F9, [this] { form().focus(EdAdd); }, EdName)
      // The add field.
      .escape([this] { EdAdd->clear(); }, EdAdd)
      .key(
          Qt::Key_F7, [this] { CbRank->setCurrentIndex((CbRank->currentIndex() + 1) % 3); }, EdAdd)
      .key(
          Qt::Key_F8,
          [this] {
            // F8 carries the add text back to the search field.
            EdFind->setText(EdAdd->text());
            form().focus(EdFind);
          },
          EdAdd)
      // Distances.
      .key(
          Qt::Key_F5,
          [this] {
            const StationRow* s = current();
            if (!s) return;
            const int key = s->key;
            const QString text = EdNoDistance->text();
            // F5 in the filter reads the stations without a distance to the current one whose
            // names contain the text.
            guarded([&] { noDistanceModel_->setRows(rules_.withoutDistance(key, text, false)); });
            ui::selectFirstRow(DBGNoDistance);
          },
          EdNoDistance)
      .key(
          Qt::Key_F9,
          [this] {
            EdAdd->setText(EdNoDistance->text());
            form().focus(EdAdd);
          },
          EdNoDistance)
      .key(
          Qt::Key_Delete,
          [this] {
            // Del removes one distance after the right is checked and the user confirms, then
            // rereads both distance lists.
            const DistanceRow* d = distancesModel_->row(ui::currentRow(DBGDistance));
            if (!d || !mayEditDirectory(dm_, QStringLiteral("расстояние")) ||
                !base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false))
              return;
            const int key = d->key;
            if (guarded([&] { rules_.deleteDistance(key); })) {
              base::messages().showMessage(QStringLiteral("Удалено "));
              readDistances();
            }
          },
          DBGDistance)
      .key(
          Qt::Key_F4,
          [this] {
            // F4 on the distance list removes every distance of the current station.
            const StationRow* s = current();
            if (!s || !mayEditDirectory(dm_, QStringLiteral("расстояния")) ||
                !base::messages().askYesNo(QStringLiteral("Вся информация будет удалена "), false))
              return;
            const int key = s->key;
            if (guarded([&] { rules_.deleteDistancesOf(key); })) {
              base::messages().showMessage(QStringLiteral("Удалено "));
              readDistances();
            }
          },
          DBGDistance)
      // The merge fields.
      .escape(
          [this] {
            // Esc in a merge field clears both its text and its key, so mergeStations() then
            // reports a missing station.
            keep_ = 0;
            EdSt1->clear();
          },
          EdSt1)
      .escape(
          [this] {
            gone_ = 0;
            EdSt2->clear();
          },
          EdSt2)
      .key(Qt::Key_F10, [this] { reject(); })
      .escape([this] {
        // Esc elsewhere drops any choice, so ChooseStation returns the empty default.
        chosen.reset();
        reject();
      });
}

// Runs f and returns true, or shows the database error and returns false; other exceptions pass
// through.
bool TFmStation::guarded(const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return false;
  }
}

bool TFmStation::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The code column takes digits only; a letter typed in the list goes on in the search.
    if (watched == DBGStation) {
      const QString text = key->text();
      // A single character above code 96 (from 'a' on, Cyrillic letters included) with no Ctrl or
      // Alt is appended to the search. Digits and capital Latin letters stay in the list. For
      // example, "Мос" plus a typed "к" becomes "Моск", and textEdited is emitted so the search
      // reacts as if the user had typed there. The key is consumed.
      if (text.size() == 1 && text.at(0).unicode() > 96 &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        EdFind->setFocus();
        EdFind->setText(EdFind->text() + text);
        EdFind->setCursorPosition(static_cast<int>(EdFind->text().size()));
        emit EdFind->textEdited(EdFind->text());
        return true;
      }
    }
  }
  // Entering the add field switches the keyboard to the Russian layout.
  if (event->type() == QEvent::FocusIn && watched == EdAdd) ui::SwitchToRussianLayout();
  return ui::FormDialog::eventFilter(watched, event);
}

const StationRow* TFmStation::current() const {
  return stationsModel_->row(ui::currentRow(DBGStation));
}

void TFmStation::reload(bool prefix) {
  // Combobox index 1 searches by code; any other index searches by name.
  const StationSearch kind = CbF->currentIndex() == 1 ? StationSearch::Kod : StationSearch::Name;
  // On a database error the list is emptied before the first-row selection.
  if (!guarded([&] {
        stationsModel_->setRows(rules_.list(EdFind->text(), kind, prefix, ChSort->isChecked()));
      }))
    stationsModel_->clear();
  ui::selectFirstRow(DBGStation);
}

// Rereads with a "contains" search and selects the row with this key. If it is gone (or the key is
// 0), the old row position is selected again when it is still in range.
void TFmStation::goTo(int key) {
  const int at = ui::currentRow(DBGStation);
  reload(false);
  const auto& rows = stations();
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    if (rows[i].key == key) {
      DBGStation->selectRow(i);
      return;
    }
  if (at >= 0 && at < static_cast<int>(rows.size())) DBGStation->selectRow(at);
}

// The list holds only this station, or nothing when it is not found or the read fails.
void TFmStation::showOnly(int key) {
  std::optional<StationRow> row;
  guarded([&] { row = rules_.byKey(key); });
  stationsModel_->setRows(row ? std::vector<StationRow>{*row} : std::vector<StationRow>{});
  ui::selectFirstRow(DBGStation);
}

void TFmStation::currentChanged() {
  const StationRow* s = current();
  EdName->setText(s ? s->name : QString());
  readDistances();
  // pages is notified only when it exists.
  if (pages) pages->stationChanged();
}

void TFmStation::readDistances() {
  const StationRow* s = current();
  if (!s) {
    distancesModel_->clear();
    noDistanceModel_->clear();
    return;
  }
  const int key = s->key;
  const QString filter = EdNoDistance->text();
  // Both reads share one guard: if the first throws, the second is skipped and the message is
  // shown once.
  guarded([&] {
    distancesModel_->setRows(rules_.distances(key, {}, false));
    noDistanceModel_->setRows(rules_.withoutDistance(key, filter, false));
  });
  ui::selectFirstRow(DBGDistance);
  ui::selectFirstRow(DBGNoDistance);
}

void TFmStation::addStation() {
  if (EdAdd->text().trimmed().isEmpty()) {
    base::messages().showMessage(QStringLiteral("Не указана информация о наименовании "));
    return;
  }
  if (!mayEditDirectory(dm_, QStringLiteral("новая станция"))) return;
  // The combobox index is cast directly, so its item order must follow StationRank's values.
  const auto rank = static_cast<StationRank>(CbRank->currentIndex());
  const QString name = EdAdd->text();
  if (!guarded([&] { rules_.add(name, rank); })) return;
  EdAdd->clear();
  // After an add, the category, sort and search are reset. The full unsorted list is reread and
  // the cursor goes to its last row.
  CbRank->setCurrentIndex(0);
  ChSort->setChecked(false);
  EdFind->clear();
  reload(false);
  if (!stations().empty()) DBGStation->selectRow(static_cast<int>(stations().size()) - 1);
}

void TFmStation::deleteStation() {
  const StationRow* s = current();
  if (!s) return;
  // The station set as this site's own in the settings can never be deleted here.
  if (s->key == dm_.QSetting.typed().station) {
    base::messages().showMessage(stationChangeMessage(StationChange::OwnStation));
    return;
  }
  if (!mayEditDirectory(dm_, QStringLiteral("удаление станции"))) return;
  if (!base::messages().askYesNo(
          QStringLiteral("Информация о станции ") + s->name + QStringLiteral(" будет удалена"),
          false))
    return;
  const int key = s->key;
  const int at = ui::currentRow(DBGStation);
  // The next row's key is saved before the delete so the cursor can move on to that station. When
  // the deleted station is the last row, the key is 0 and goTo() falls back to the old position.
  const StationRow* next = stationsModel_->row(at + 1);
  const int nextKey = next ? next->key : 0;
  StationChange result = StationChange::Done;
  try {
    result = rules_.remove(dm_.CurCashier, key);
  } catch (const db::Error& e) {
    // The user sees a generic message, while the log gets the station key and the database text.
    base::messages().showMessage(QStringLiteral(" Ошибка при удалении "));
    dm_.WriteLog(QStringLiteral("Удаление станции ") + QString::number(key) + ": " + e.text(),
                 dm_.CurCheckOut);
    return;
  }
  if (result != StationChange::Done) {
    base::messages().showMessage(stationChangeMessage(result));
    return;
  }
  base::messages().showMessage(QStringLiteral(" Удалено "));
  goTo(nextKey);
}

void TFmStation::addDistance() {
  const StationRow* s = current();
  const auto* other = noDistanceModel_->row(ui::currentRow(DBGNoDistance));
  if (EdLen->text().trimmed().isEmpty()) {
    base::messages().showMessage(QStringLiteral("Не указано расстояние "));
    return;
  }
  if (!s || !other) {
    base::messages().showMessage(QStringLiteral("Отсутствует информация о станциях назначения "));
    return;
  }
  if (!mayEditDirectory(dm_, QStringLiteral("расстояние"))) return;
  // The other side of the distance is the selected row's first field.
  const int a = s->key, b = other->first;
  const double value = EdLen->text().trimmed().toDouble();
  DistanceAdd result = DistanceAdd::Added;
  if (!guarded([&] { result = rules_.addDistance(a, b, value); })) return;
  if (result != DistanceAdd::Added) {
    base::messages().showMessage(distanceAddMessage(result));
    return;
  }
  EdLen->clear();
  readDistances();
  form().focus(EdNoDistance);
}

void TFmStation::mergeStations() {
  // Both merge keys must be set and different before the right is checked and the user is asked.
  if (keep_ <= 0 || gone_ <= 0) {
    base::messages().showMessage(stationChangeMessage(StationChange::Missing));
    return;
  }
  if (keep_ == gone_) {
    base::messages().showMessage(stationChangeMessage(StationChange::SameStation));
    return;
  }
  if (!mayEditDirectory(dm_, QStringLiteral("корректировка станций"))) return;
  if (!base::messages().askYesNo(QStringLiteral(" Производить корректировку "), false)) return;
  StationChange result = StationChange::Done;
  try {
    // The checkbox state is passed to the merge as its last argument.
    result = rules_.merge(dm_.CurCashier, keep_, gone_, ChDelete->isChecked());
  } catch (const db::Error& e) {
    base::messages().showMessage(QStringLiteral(" Ошибка при корректировке информации "));
    // The log line reads "gone>keep" with the two keys.
    dm_.WriteLog(QStringLiteral("Корректировка станций ") + QString::number(gone_) + ">" +
                     QString::number(keep_) + ": " + e.text(),
                 dm_.CurCheckOut);
    return;
  }
  if (result != StationChange::Done) {
    base::messages().showMessage(stationChangeMessage(result));
    return;
  }
  base::messages().showMessage(QStringLiteral(" Готово "));
  // The kept key is copied before the markers are reset, because goTo() needs it afterwards.
  const int keep = keep_;
  keep_ = gone_ = 0;
  EdSt1->clear();
  EdSt2->clear();
  goTo(keep);
}

ChosenStation ChooseStation(desk::TDmSt& dm, const QString& seed, QWidget* parent) {
  TFmStation w(dm, seed, parent ? parent : ui::dialogParent());
  w.exec();
  // Its callers want a destination: a group taken on "Группы" is no station.
  if (!w.chosen || w.chosen->group) return {};
  return *w.chosen;
}

void ShowStation(desk::TDmSt& dm, int station, QWidget* parent) {
  TFmStation w(dm, {}, parent ? parent : ui::dialogParent());
  // showOnly() replaces the list that the constructor read for the empty seed.
  w.showOnly(station);
  w.exec();
}

TFmStation_Rep::TFmStation_Rep(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Автостанция для отчета"), parent), dm_(dm) {
  setObjectName(QStringLiteral("TFmStation_Rep"));
  model_ = new ui::RowsModelOf<ReportStation>(
      {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("База")},
      [](const ReportStation& r) {
        return QStringList{QString::number(r.kodReport), r.name, r.location};
      },
      this);
  DBGStation = ui::listView(model_, QStringLiteral("DBGStation"), this);
  body()->addWidget(DBGStation);
  // The double click and Enter share this; with no current row it returns false and the dialog
  // stays open.
  auto take = [this] {
    const ReportStation* r = model_->row(ui::currentRow(DBGStation));
    if (!r) return false;
    chosen = *r;
    accept();
    return true;
  };
  connect(DBGStation, &QTableView::doubleClicked, this, [take] { take(); });
  form().field(DBGStation, QStringLiteral("Enter - Выбор Esc - Выход"), take).escape([this] {
    chosen.reset();
    reject();
  });
  // opened_ records whether this dialog opened the report base. If the base is still closed after
  // the attempt, the list stays empty.
  if (!dm_.DbReport.isOpen()) opened_ = dm_.OpenReportBase();
  if (!dm_.DbReport.isOpen()) return;
  try {
    model_->setRows(reportStations(dm_.DbReport));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  ui::selectFirstRow(DBGStation);
}

TFmStation_Rep::~TFmStation_Rep() {
  // Closes the report base only if this dialog opened it, so a base that was already open stays
  // open.
  if (opened_) dm_.CloseReportBase();
}

ChosenReportStation ChooseReportStation(desk::TDmSt& dm, QWidget* parent) {
  TFmStation_Rep w(dm, parent ? parent : ui::dialogParent());
  w.exec();
  // Nothing chosen gives the ChosenReportStation defaults.
  if (!w.chosen) return {};
  return {w.chosen->kodReport, w.chosen->name, w.chosen->location};
}

}  // namespace reference
