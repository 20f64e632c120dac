#pragma once
// "Служебный внос/Инкасация" (first menu, item 7): cash put into the register or taken out of
// it for change or for collection, and the receipts that correct a cashier's takings, through
// payments::CashMoves. The kind (Up/Down), the amount and "ДА"/"НЕТ" make a cash move; F2
// moves to the correction kind, whose group holds the correction cashier, the payment kind
// (F6), "Корректирующий билет !!!", the eight amounts (typed into the "Сумма" column, Enter
// moves down, F5 asks the row's amount, F2 prints, F3/F4 clear) and the list of corrections.
// The window holds no SQL and no arithmetic of its own.

#include <QObject>
#include <optional>
#include <vector>

#include "fiscal/register.h"
#include "payments/cash_moves.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace desk {
class TDmSt;
}

namespace payments {

class TFmIn_Money : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmIn_Money(desk::TDmSt& dm, QWidget* parent = nullptr);

  const std::optional<CashMove>& lastMove() const { return lastMove_; }
  const std::vector<CorrectionRow>& corrections() const { return model_->rows(); }
  // The amount of a correction row as typed (kopecks; blank or malformed reads as 0).
  base::Kopecks amountOf(int line) const;

  QComboBox* CbInf;
  QLineEdit* EdSumma;
  QLabel* LConfirm;
  QPushButton* btYes;
  QPushButton* btNo;
  QComboBox* CbCorInf;
  QGroupBox* GbCor;
  QLineEdit* EdCorCashier;
  QComboBox* CbBank;
  QCheckBox* cbCorTicket;
  QTableWidget* sgCorTicket;
  QLineEdit* EdCor_Itog;
  QTableView* DBGCor_Ticket;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void declareFields();
  bool confirmAmount();
  void runMove();
  void reset();
  void printCorrection();
  void clearAmounts();
  // F5: the current row's amount asked in a dialog.
  void askAmount();
  void refreshTotal();
  void reloadCorrections();

  desk::TDmSt& dm_;
  fiscal::DeskRegister reg_;
  CashMoves moves_;
  int corCashier_ = 0;
  QString corNomer_, corName_;
  std::optional<CashMove> lastMove_;
  ui::RowsModelOf<CorrectionRow>* model_;
};

}  // namespace payments
