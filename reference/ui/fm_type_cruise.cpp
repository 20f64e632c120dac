/*
 * A window that lists one station's trip types and lets the administrator add and delete them. The
 * constructor builds the name and short-name fields and a list backed by a rows model, wires the
 * buttons and form keys, then calls reload to fill the list from StationRates. save checks the
 * fields, adds a type and reloads. deleteCurrent removes the row under the cursor and reloads.
 * ShowTripTypes opens the window on its own, and it frees itself when closed.
 */
#include "reference/ui/fm_type_cruise.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "base/messages.h"
#include "export/gridexport.h"
#include "reference/ui/routes_rate_menu.h"
#include "ui/keyboard.h"

namespace reference {

// The station key is fixed for the window's whole life; every read, add and delete uses it.
TFmTypeCruise::TFmTypeCruise(desk::TDmSt& dm, int station, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Типы рейсов"), parent),
      dm_(dm),
      rules_(dm.DbStation),
      station_(station) {
  setObjectName(QStringLiteral("TFmTypeCruise"));
  auto* top = new QHBoxLayout;
  EdStation = new QLineEdit(this);
  EdStation->setObjectName(QStringLiteral("EdStation"));
  EdStation->setReadOnly(true);
  EdStation->setText(dm_.GetStationName(station_).trimmed());
  EdName = new QLineEdit(this);
  EdName->setObjectName(QStringLiteral("EdName"));
  EdShort = new QLineEdit(this);
  EdShort->setObjectName(QStringLiteral("EdShort"));
  // Three characters at most, the same limit the prompt states.
  EdShort->setMaxLength(3);
  BtSave = new QPushButton(QStringLiteral("Сохранить"), this);
  BtSave->setObjectName(QStringLiteral("BtSave"));
  BtDelete = new QPushButton(QStringLiteral("Удалить"), this);
  BtDelete->setObjectName(QStringLiteral("BtDelete"));
  top->addWidget(new QLabel(QStringLiteral("Автостанция"), this));
  top->addWidget(EdStation);
  top->addWidget(new QLabel(QStringLiteral("Наименование"), this));
  top->addWidget(EdName, 1);
  top->addWidget(new QLabel(QStringLiteral("Кратко"), this));
  top->addWidget(EdShort);
  top->addWidget(BtSave);
  top->addWidget(BtDelete);
  body()->addLayout(top);
  model_ = new ui::RowsModelOf<TypeRateRow>(
      {QStringLiteral("Наименование"), QStringLiteral("Кратко")},
      [](const TypeRateRow& r) {
        return QStringList{r.name, r.shortName};
      },
      this);
  DBGType = ui::listView(model_, QStringLiteral("DBGType"), this);
  body()->addWidget(DBGType, 1);

  connect(BtSave, &QPushButton::clicked, this, [this] { save(); });
  connect(BtDelete, &QPushButton::clicked, this, [this] { deleteCurrent(); });
  // EdShort's action saves and returns false, and the list's action returns false. Ctrl+E exports
  // the list to Excel only when it has rows, and Esc in the list closes the window.
  form()
      .field(EdName, QStringLiteral("Укажите полное наименование"))
      .field(EdShort, QStringLiteral("Укажите краткое наименование (не более 3 символов)"),
             [this] {
               save();
               return false;
             })
      .field(DBGType, QStringLiteral("Ctrl+E-Excel Esc-Выход"), [] { return false; })
      .key(
          Qt::CTRL | Qt::Key_E,
          [this] {
            if (!rows().empty()) exporting::GridToExcel(DBGType);
          },
          DBGType)
      .escape([this] { close(); }, DBGType);
  // Focus entering either name field switches the keyboard to the Russian layout (see
  // eventFilter).
  EdName->installEventFilter(this);
  EdShort->installEventFilter(this);
  reload();
}

bool TFmTypeCruise::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == EdName || watched == EdShort))
    ui::SwitchToRussianLayout();
  return ui::FormDialog::eventFilter(watched, event);
}

void TFmTypeCruise::reload() {
  try {
    // On a database error the message is shown and the model keeps its previous rows, because
    // setRows is never reached.
    model_->setRows(rules_.typeRows(station_, true));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  ui::selectFirstRow(DBGType);
}

void TFmTypeCruise::save() {
  // The checks run in order: a station key that is not positive, then an empty trimmed name, then
  // an empty trimmed short name. The first failure decides the message, so a station of 0 reports
  // NoStation even when both fields are filled.
  const NewTypeResult check = station_ <= 0                         ? NewTypeResult::NoStation
                              : EdName->text().trimmed().isEmpty()  ? NewTypeResult::NoName
                              : EdShort->text().trimmed().isEmpty() ? NewTypeResult::NoShort
                                                                    : NewTypeResult::Done;
  if (check != NewTypeResult::Done) {
    base::messages().showMessage(newTypeMessage(check));
    return;
  }
  // Rights are checked only after the fields pass. addType receives the text as typed, not
  // trimmed.
  if (!mayEditDirectory(dm_, QStringLiteral("типы рейсов"))) return;
  try {
    rules_.addType(station_, EdName->text(), EdShort->text());
  } catch (const db::Error& e) {
    showEditError(e.text());
    return;
  }
  // The fields are cleared only after a successful add; after an error they keep their text so it
  // can be corrected.
  EdName->clear();
  EdShort->clear();
  reload();
  form().focus(DBGType);
}

void TFmTypeCruise::deleteCurrent() {
  // With no current row the pointer is null and nothing happens. The key is read before the
  // question is asked.
  const TypeRateRow* r = model_->row(ui::currentRow(DBGType));
  if (!r || !mayEditDirectory(dm_, QStringLiteral("типы рейсов"))) return;
  const int key = r->key;
  if (!base::messages().askYesNo(QStringLiteral("Информация будет удалена "), false)) return;
  // A failed delete shows its error, and the list is still reloaded afterwards.
  try {
    rules_.deleteRow(key);
  } catch (const db::Error& e) {
    showEditError(e.text());
  }
  reload();
}

void ShowTripTypes(desk::TDmSt& dm, int station, QWidget* parent) {
  // Falls back to ui::dialogParent when no parent is given. WA_DeleteOnClose frees the window when
  // it closes, and show returns at once without waiting.
  auto* w = new TFmTypeCruise(dm, station, parent ? parent : ui::dialogParent());
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
}

}  // namespace reference
