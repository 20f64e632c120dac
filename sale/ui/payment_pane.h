#pragma once
// The sale window's payment pane: the amounts of the ticket and the amount due, the
// confirmation (ДА / НЕТ, F6: paid by card on the terminal), the change from the amount
// received (F7: the amount to take change from, F12: received in hryvnia, F11: the change
// calculator in two currencies), and the desk's counter with the register's emergency restart
// and its cash test. The sale itself is the window's: the pane asks for it.

#include "sale/change.h"
#include "sale/ui/sale_pane.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace desk {
class TDmSt;
}

namespace sale {

class PaymentPane : public SalePane {
  Q_OBJECT

 public:
  PaymentPane(ui::FormBase& form, SaleFlow& flow, TicketIssue& issue, desk::TDmSt& dm,
              QWidget* parent);

  void declare() override;

  void reset();
  // The amounts of a ticket (null: none) and the amount due.
  void showFare(const FareRecord* fare);
  void showAmountDue(const FareRecord& fare);
  QString amountDueText() const;
  // A confirmation ended and the next seat is proposed: the amount due is cleared and the
  // amounts of the ticket just sold greyed, so that nothing of it reads as owed for the next
  // seat. The change is still counted from the amount paid (sold: true).
  void saleFinished(bool sold);
  // While a receipt prints or a ticket is annulled: `what` is shown (an empty text ends it)
  // and, while the receipt prints, the confirmation is put away.
  void showBusy(const QString& what, bool confirmationAway = false);
  // The counter of the desk, from TicketIssue.
  void showCounter();
  void focusConfirm();

  QLabel* LPrice = nullptr;
  QLabel* LStTake = nullptr;
  QLabel* LKomis = nullptr;
  QLabel* LBaggage = nullptr;
  QLineEdit* EdPrice = nullptr;
  QLabel* LInf = nullptr;
  QPushButton* BtYes = nullptr;
  QPushButton* BtNo = nullptr;
  QLineEdit* EdCalcSum = nullptr;  // the change base in two currencies (F7)
  QLineEdit* EdPay = nullptr;      // the amount received
  QLineEdit* EdRet = nullptr;      // the change
  QGroupBox* GbInf = nullptr;      // " Касса " + desk
  QLabel* LCount = nullptr;
  QPushButton* BtReset = nullptr;  // "Del-Сброс"
  QLabel* sbTerminal = nullptr;    // shown on a desk with a card terminal
  QPushButton* BtReinit = nullptr;  // "Срочная перезагрузка кассового аппарата"
  QPushButton* BtTest = nullptr;  // "Тест": the cash in the register on paper

 signals:
  // terminalReceipt: the card terminal's receipt number; 0: paid in cash.
  void confirmRequested(int terminalReceipt);
  void resetRequested();
  // F8 on the confirmation: back to the last field before it.
  void backRequested();
  void counterClearRequested();
  void cashTestRequested();

 private:
  void cardPayment();
  void changeBase();
  void giveChange(bool fromHryvnia);
  void openCalculator();
  ChangeBase::Sources changeSources() const;

  TicketIssue& issue_;
  desk::TDmSt& dm_;
  ChangeBase change_;
  QString lastDue_;  // the amount due of the sale just confirmed
};

}  // namespace sale
