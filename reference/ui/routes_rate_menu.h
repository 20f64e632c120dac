#pragma once
// What the directory windows share: the right to edit a directory (the administrator's), the
// context menu that changes a row's fee rates ("Ст.сбор", "Усл. п/п", "Багаж", "Уд с пер",
// each with "Изменить", "Удалить" and, where the rate has a unit, the unit switch), and the
// list look of rate rows, and the loop over other stations' databases. A change is checked
// against the right, asked for, written and committed at once; a database error is shown and
// changes nothing.

#include <QString>
#include <functional>

#include "db/database.h"
#include "desk/dmst.h"
#include "reference/routes_rates.h"

class QMenu;
class QWidget;

namespace reference {

// True when the logged-in cashier may edit the directories; otherwise the refusal is shown
// and logged. Never throws.
bool mayEditDirectory(desk::TDmSt& dm, const QString& operation);

enum class RateAction { Change, Clear, ToggleUnit };

// Adds the rate submenus to `menu`; each entry calls act(rate, action). Entries are named
// "Ac<Rate><Action>" (AcStTakeChange, AcBaggageToggleUnit, ...) for tests.
void addRateEntries(QMenu* menu, const std::function<void(Rate, RateAction)>& act);

// Runs one rate entry on a row of `t` whose current rates are `current`: the right, the
// value asked with `prompt(rate)`, the write. Returns true when the row changed. Never throws.
bool applyRateAction(desk::TDmSt& dm, const RateTable& t, int key, const Rates& current, Rate rate,
                     RateAction action, bool carrierPrompts = false);

// A rate row's unit flag switched from its context menu.
bool toggleRowUnit(desk::TDmSt& dm, const RateTable& t, int key, Rate rate);

// The cells of a rate row: [kind,] the rates with their units, deduction, first and last day.
QStringList rateRowCells(const RateRow& r, bool withKind);
QStringList rateRowCaptions(bool withKind);

// Runs `work` in another station's database on the second connection: the one at
// `location`, or (empty) every working station of the report database but this one. Returns
// the result word, or for every station "<code> = <word>" and then ",<code>=<word>", each
// followed by a line feed and a carriage return; empty when nothing ran (the reason shown).
// Refused while another station is linked, since the second connection then holds the home
// database. Never throws.
QString atStations(desk::TDmSt& dm, const QString& location,
                   const std::function<QString(db::Database&)>& work);

// Shows a database error of an edit.
void showEditError(const QString& text);

}  // namespace reference
