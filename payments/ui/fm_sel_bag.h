#pragma once
// "Покупка багажного места" (first menu, item 9): baggage places for a ticket sold earlier.
// The cashier gives the seat, the sale receipt's number, the trip date and number and the
// places (and, with a card terminal, the payment kind and the terminal's receipt number);
// the window shows the route and the amount due and sells on "ДА" through
// payments::Baggage. It works on the station connection as it finds it: linked to another
// station when the login window passes that station's code. The window holds no SQL and no
// arithmetic of its own.

#include <optional>

#include "fiscal/register.h"
#include "payments/baggage.h"
#include "ui/formdialog.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace desk {
class TDmSt;
}

namespace payments {

class TFmSelBag : public ui::FormDialog {
  Q_OBJECT

 public:
  // remoteCode: the linked station's code, 0 at home.
  TFmSelBag(desk::TDmSt& dm, int remoteCode, QWidget* parent = nullptr);

  // The last sale's outcome (tests and the caller's status).
  const std::optional<BaggageSale>& lastSale() const { return last_; }

  QLineEdit* EdTicket;
  QLineEdit* EdCheck_Inf;
  QDateEdit* DtRet;
  QLineEdit* EdNomer;
  QLineEdit* EdKol;
  QComboBox* CbInfPay;
  QLineEdit* EdTerm;
  QPushButton* btPay;
  QPushButton* btYes;
  QPushButton* btNo;
  QLabel* LCruise;
  QLabel* LInfSum;

 private:
  void buildUi();
  void declareFields();
  bool findTrip();
  bool priceAndAsk();
  void sell();
  void reset();
  void togglePay();
  bool byCard() const;

  desk::TDmSt& dm_;
  fiscal::DeskRegister reg_;
  Baggage baggage_;
  std::optional<BaggageTrip> trip_;
  std::optional<BaggageOffer> offer_;
  std::optional<BaggageSale> last_;
};

// Opens the window modally for the login window's menu.
void OpenBaggageWindow(desk::TDmSt& dm, int remoteCode, QWidget* parent);

}  // namespace payments
