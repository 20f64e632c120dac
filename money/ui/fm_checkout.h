#pragma once
// "Кассы": the cash-desk directory, opened modally by the windows that need a desk (Enter or
// a double click returns the row, Esc returns nothing) and keeping the table: a desk added
// by name, a desk's name and information edited. Both need the administrator right.

#include <optional>
#include <utility>

#include "money/staff.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace desk {
class TDmSt;
}

namespace money {

class TFmChackOut : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmChackOut(desk::TDmSt& dm, QWidget* parent = nullptr);

  std::optional<std::pair<int, QString>> chosen() const { return chosen_; }
  const std::vector<DeskRow>& rows() const { return model_->rows(); }
  void reload();

  QLineEdit* EdFind;
  QLineEdit* EdAdd;
  QTableView* DBGCheckOut;
  QLineEdit* EdName;
  QLineEdit* EdInf;
  QPushButton* btPost;

 private:
  void showCurrent();
  void choose();
  void add();
  void post();
  void reloadAt(int desk, bool last = false);

  desk::TDmSt& dm_;
  std::optional<std::pair<int, QString>> chosen_;
  ui::RowsModelOf<DeskRow>* model_;
};

// Opens the directory for choosing: the desk's key and name; 0 and an empty name when left
// without a choice.
std::pair<int, QString> ChooseDesk(desk::TDmSt& dm, QWidget* parent = nullptr);

}  // namespace money
