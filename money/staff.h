#pragma once
// The employees (CASHIER) and cash desks (CHECKOUT) of the station: the lists the pickers
// show and the few changes the directories make. Every change runs in one transaction of its
// own; the caller checks the administrator right first (desk::requireRight), the database's
// roles refuse the same line again.
//
// Rules kept here:
//  - a password is never read back nor stored in clear: setPassword() writes only the
//    salted hash the login writes, and a row shows only whether a password is set;
//  - a new key (an added row, a renumbered employee) is the generator's next value that no
//    row holds yet, so an employee never takes another's number, also with two desks at once
//    (the primary key refuses whatever slips past);
//  - renumbering moves the employee and every record that names it in one transaction, by
//    the old key, never through a guessed placeholder; an employee at work is neither
//    renumbered nor deleted.
//
// Functions throw db::Error (the database's refusals) and StaffRefusal (a rule's).

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "db/database.h"

namespace money {

// A change refused by a rule; text() is what the cashier is shown.
class StaffRefusal : public std::runtime_error {
 public:
  explicit StaffRefusal(const QString& text)
      : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

struct EmployeeRow {
  int cashier = 0;
  QString name;
  QString nomer;  // personnel number, typed at the login
  QString kod;
  QString kodSt;  // station code
  bool kassa = false, disp = false, adm = false, buh = false, manager = false;
  bool inWork = false;
  int desk = 0;  // where the employee works while inWork
  QString deskName;
  bool fired = false;
  bool hasPassword = false;  // the only thing ever told about the password
  // "Работает на кассе <desk>" or "Не работает".
  QString infWork() const;
};

enum class EmployeeFilter { Working, Fired, All };

// Employees whose name holds `search` (trimmed, any case), by key.
std::vector<EmployeeRow> Employees(db::Database& db, const QString& search, EmployeeFilter filter);
std::optional<EmployeeRow> Employee(db::Database& db, int cashier);

// A new employee named `name` (trimmed; a blank name is refused); returns its key.
int AddEmployee(db::Database& db, const QString& name);
// Writes the editable columns of `row` (name, numbers, station code, the five rights) by its
// key. A blank name is refused, and so is a personnel number another employee has.
void SaveEmployee(db::Database& db, const EmployeeRow& row);
// Deletes an employee who is not at work.
void DeleteEmployee(db::Database& db, int cashier);
// Dismisses a working employee or takes a dismissed one back; returns the new state.
bool ToggleFired(db::Database& db, int cashier);
// Forgets where the employee works (IN_WORK 'F', no desk).
void ClearWork(db::Database& db, int cashier);
// Gives the employee the generator's next free key and moves every record naming the old key
// to it, in one transaction; returns the new key. Refused while the employee is at work or
// when it is gone (another desk renumbered or deleted it meanwhile).
int RenumberEmployee(db::Database& db, int cashier);
// The same inside the caller's transaction (begin() .. commit()).
int RenumberEmployeeIn(db::Database& db, int cashier);
// The tables whose CASHIER column a renumbering moves.
const QStringList& EmployeeRecordTables();

// How a typed password becomes what CASHIER.PSW receives: the login's salted hash. The
// program sets it once at start; without it setPassword() refuses rather than store clear
// text.
using PasswordHasher = std::function<QString(const QString& typed)>;
void setPasswordHasher(PasswordHasher hasher);
bool hasPasswordHasher();
// Sets the employee's password: `typed` and `again` must agree and not be blank.
void SetEmployeePassword(db::Database& db, int cashier, const QString& typed, const QString& again);

struct DeskRow {
  int desk = 0;
  QString name;
  QString inf;
};

// Desks whose name holds `search` (trimmed, any case), by key.
std::vector<DeskRow> Desks(db::Database& db, const QString& search);
// A new desk named `name` (trimmed; blank refused); returns its key.
int AddDesk(db::Database& db, const QString& name);
// Writes a desk's name and information by its key (a blank name refused).
void SaveDesk(db::Database& db, const DeskRow& row);

// The messages of the refusals.
QString noEmployeeNameMessage();  // " Не указано имя сотрудника "
QString noDeskNameMessage();      // " Не указано наименование "
QString employeeAtWorkMessage();  // "Сотрудник на рабочем месте "

}  // namespace money
