#pragma once
// "Новый билет": a ticket sold by hand or outside the register, entered into a statement.
// F5 saves through sale::StatementBook::addManualTicket (the seat is taken under the
// instance's lock, the entry is journalled and needs the accountant's or administrator's
// right); Esc or F10 closes. F2 picks the desk, the cashier or the destination from their
// directories; the departure station is this station until "Изменить" picks another.
// While the statement is linked to another station the ticket goes there and its copy home.
// The register period is the cashier's open one at the desk, or ("Указанный Z-отчет") one
// chosen for the receipt date; F2 in "Продан через станцию" names the station the ticket was
// sold through.

#include <QDate>
#include <functional>
#include <optional>
#include <utility>

#include "sale/statement.h"
#include "ui/formdialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace desk {
class TDmSt;
}

namespace sale {

class TfmAdd_Ticket : public ui::FormDialog {
  Q_OBJECT

 public:
  TfmAdd_Ticket(desk::TDmSt& dm, StatementBook& book, int cruiseWork, QWidget* parent = nullptr);

  // The key of the last ticket saved, 0 when none was.
  int saved() const { return saved_; }
  // F5.
  bool save();

  QLineEdit* EdCheckOut = nullptr;
  QLineEdit* EdCashier = nullptr;
  QLineEdit* EdCheck = nullptr;
  QLineEdit* EdSeat = nullptr;
  QLineEdit* EdStation = nullptr;  // the destination's key
  QDateEdit* DtCheck = nullptr;
  QTimeEdit* TmCheck = nullptr;
  QTimeEdit* TmDept = nullptr;
  QLineEdit* EdPrice = nullptr;
  QLineEdit* EdSt_Take = nullptr;
  QLineEdit* EdBaggage = nullptr;
  QLineEdit* EdPrice_Bag = nullptr;
  QLineEdit* EdKomission = nullptr;
  QComboBox* CbDiscount = nullptr;
  QLineEdit* EdDoc_Discount = nullptr;
  QLineEdit* EdPrev_Ticket = nullptr;
  QLineEdit* EdPrev_Ticket_Kod = nullptr;
  QLineEdit* EdPrev_Ticket_FIO = nullptr;
  QLineEdit* EdTerminal = nullptr;
  QLineEdit* EdNds = nullptr;
  QLineEdit* EdNdsBag = nullptr;
  QComboBox* CbZ = nullptr;  // "Последний Z - отчет" or "Указанный Z-отчет"
  QLabel* LZ = nullptr;      // the period chosen
  QLineEdit* EdRemote_St = nullptr;  // the station the ticket was sold through (F2, Esc clears)
  QCheckBox* ChExit = nullptr;       // "Выйти после сохранения"
  QLabel* LStation = nullptr;        // the destination's name
  QLabel* LFrom_St = nullptr;        // "Станция отправления"
  QPushButton* BtFrom_St = nullptr;  // "Изменить"
  int departure() const { return from_; }

  // F2 pickers: a key and a name, nothing when none was chosen. The desk and the cashier
  // come from their directories, the stations from a search by name.
  using Pick = std::optional<std::pair<int, QString>>;
  std::function<Pick()> chooseDesk;
  std::function<Pick()> chooseCashier;
  std::function<Pick(const QString& seed)> chooseStation;
  // The register period of a receipt date ("Указанный Z-отчет"); nothing when none was chosen.
  std::function<std::optional<int>(const QDate& date)> chooseZPeriod;
  // Another station of the network: its code and name, code 0 when none was chosen.
  std::function<Pick()> chooseRemoteStation;
  int soldThrough() const { return soldThrough_; }

 private:
  void pickStation(QLineEdit* field);
  void showStationName();
  desk::TDmSt& dm_;
  StatementBook& book_;
  int cruiseWork_;
  int saved_ = 0;
  int from_ = 0;
  int zPeriod_ = 0;
  int soldThrough_ = 0;
};

}  // namespace sale
