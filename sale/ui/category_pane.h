#pragma once
// The sale window's category pane: the ticket category, the benefit (reduced fare) or
// free-travel category looked up by the start of its name (F5: anywhere in the name), and the
// information field that keeps the document of the benefit after the category's short name.
// Once the category is settled the pane tells the window, which moves on to the seat.

#include "sale/ui/sale_pane.h"
#include "ui/rowsmodel.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QTableView;

namespace sale {

class CategoryPane : public SalePane {
  Q_OBJECT

 public:
  CategoryPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent);

  void declare() override;
  // The categories of this station (with or without the commission's category).
  void setItems(const QStringList& items);

  // "Полный", nothing chosen, no information.
  void clear();
  // As clear(), and the count of seats sold with a benefit forgotten (no trip chosen).
  void reset();
  // The information field emptied (a receipt the register did not confirm).
  void clearInformation();
  void focus();
  // The number of seats sold with a benefit, from the rules' seat state.
  void showDiscountSeats();

  int category() const;
  QString information() const;

  QComboBox* cbDiscount = nullptr;
  QLabel* LDiscount = nullptr;
  QLabel* LDiscountSeat = nullptr;
  QGroupBox* GbBenefit = nullptr;
  QLineEdit* EdFName = nullptr;
  QTableView* DBGBenefit = nullptr;
  QGroupBox* GbFoc = nullptr;
  QLineEdit* EdFName1 = nullptr;
  QTableView* DBGFoc = nullptr;
  QLineEdit* EdInf = nullptr;

 signals:
  // The category (and its information) is settled.
  void settled();
  void annulRequested();
  void dateRequested();
  void counterClearRequested();

 private:
  // One of the two category lists: benefit (foc false) or free travel (foc true).
  struct List {
    QGroupBox* box = nullptr;
    QLineEdit* filter = nullptr;
    QTableView* view = nullptr;
    ui::RowsModelOf<CategoryRow>* rows = nullptr;
  };
  List& list(bool foc) { return foc ? foc_ : benefit_; }
  QGroupBox* makeList(List& l, bool foc, const QString& title, const char* filterName,
                      const char* viewName);

  bool categoryEnter();
  void fill(bool foc, bool fragment);
  void take(bool foc);
  void openInformation();
  bool informationEnter();

  List benefit_, foc_;
  int infCategory_ = 0;  // the category the information field was opened for
};

}  // namespace sale
