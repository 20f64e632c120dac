#pragma once
// "Сотрудники": the employee directory, opened modally by the windows that need an employee
// (Enter or a double click returns the row, Esc returns nothing) and keeping the table:
// adding, editing, dismissing, deleting, renumbering, forgetting where an employee works and
// setting a password. Every change needs the administrator right; the password is typed
// twice into hidden fields and stored only as the login's hash (money/staff.h) — the window
// shows whether one is set, never what it is.

#include <optional>
#include <utility>

#include "money/staff.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace desk {
class TDmSt;
}

namespace money {

class TFmCashier : public ui::FormDialog {
  Q_OBJECT

 public:
  // allowAdding: whether Enter in the add field adds an employee.
  TFmCashier(desk::TDmSt& dm, bool allowAdding = true, QWidget* parent = nullptr);

  // The employee chosen with Enter or a double click; nothing after Esc or F10.
  std::optional<std::pair<int, QString>> chosen() const { return chosen_; }
  const std::vector<EmployeeRow>& rows() const { return model_->rows(); }
  const EmployeeRow* current() const;
  void reload();

  QLineEdit* EdFind;
  QComboBox* CbStatus;  // "Работают", "Уволены", "Все"
  QLineEdit* EdAdd;
  QTableView* DBGCashier;
  // The current employee's fields.
  QLineEdit* EdName;
  QLineEdit* EdNomer;
  QLineEdit* EdKod;
  QLineEdit* EdKodSt;
  QCheckBox* ChKassa;
  QCheckBox* ChDisp;
  QCheckBox* ChAdm;
  QCheckBox* ChBuh;
  QCheckBox* ChManager;
  QLabel* LbWork;
  QLabel* LbPassword;
  QPushButton* btPost;
  QPushButton* btClearWork;
  QLineEdit* EdPassword;
  QLineEdit* EdPassword1;
  QPushButton* btSetPassword;

 private:
  void buildUi();
  void declareFields();
  void showCurrent();
  void choose();
  void add();
  void post();
  void remove();
  void toggleFired();
  void renumber();
  void clearWork();
  void setPassword();
  // The administrator right for `operation`; refusals are shown and logged.
  bool mayChange(const QString& operation);
  void reloadAt(int cashier);

  desk::TDmSt& dm_;
  bool allowAdding_;
  std::optional<std::pair<int, QString>> chosen_;
  ui::RowsModelOf<EmployeeRow>* model_;
};

// Opens the directory for choosing: the employee's key and name; 0 and an empty name when
// left without a choice.
std::pair<int, QString> ChooseEmployee(desk::TDmSt& dm, bool allowAdding = true,
                                       QWidget* parent = nullptr);

}  // namespace money
