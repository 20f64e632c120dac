#pragma once
// "Журнал ошибок печати": the REPORT_ER journal, either the records of one ticket's removed
// booking (ShowReportEr) or the rows of a date range, narrowed to a cashier and a desk picked
// from their directories (F2; Esc forgets the pick). Each row shows who, where, what and,
// for a ticket still in doubt, its reconciliation mark. Reads only.

#include <QDate>

#include "money/error_journal.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QDateEdit;
class QLineEdit;
class QTableView;

namespace desk {
class TDmSt;
}

namespace money {

class TFmReport_Er : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmReport_Er(desk::TDmSt& dm, QWidget* parent = nullptr);

  // The records about the removed booking of `ticket`.
  void showTicket(int ticket);
  // The rows of the dates, cashier and desk in the fields.
  void select();
  const std::vector<ErrorJournalRow>& rows() const { return model_->rows(); }
  int cashier() const { return cashier_; }
  int desk() const { return desk_; }

  QDateEdit* DtRep;
  QDateEdit* DtRep1;
  QLineEdit* EdCashier;
  QLineEdit* EdCheckOut;
  QTableView* DBGReport;

 private:
  void pickCashier();
  void pickDesk();
  void showRows(std::vector<ErrorJournalRow> rows);

  desk::TDmSt& dm_;
  int cashier_ = 0;
  int desk_ = 0;
  ui::RowsModelOf<ErrorJournalRow>* model_;
};

// Opens the journal on the records of one ticket, modally.
void ShowReportEr(desk::TDmSt& dm, int ticket, QWidget* parent = nullptr);

}  // namespace money
