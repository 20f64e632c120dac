#pragma once
// The return window "Возврат билета": the cashier names the ticket handed back (sale receipt
// number, desk, trip date, trip number, the station where it was sold), marks the baggage
// tickets handed in with it, sees the deduction decided, answers "ДА" or "НЕТ", and the return
// is recorded and printed. The rules live in returns/decision.h and returns/ticket_return.h;
// the window wires fields and keys to them and holds no SQL and no arithmetic.

#include <QDate>
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desk/dmst.h"
#include "fiscal/register.h"
#include "returns/ticket_return.h"
#include "ui/formdialog.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace returns {

class TFmRetTicket : public ui::FormDialog {
  Q_OBJECT

 public:
  // remoteCode: the linked station's code, 0 when working on this station. The window ends
  // the link when it closes.
  TFmRetTicket(desk::TDmSt& dm, int remoteCode, QWidget* parent = nullptr);
  ~TFmRetTicket() override;

  // The chooser of "Удаленные автостанции" (F2 in the trip field); replaced in tests.
  std::function<desk::RemoteStation()> chooseRemoteStation;
  // The desk's clock; replaced in tests.
  std::function<QDateTime()> clock;

  int returnMode() const { return mode_; }
  int saleStationCode() const { return saleStationCode_; }
  TicketReturn& rules() { return *ret_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void build();
  void declare();
  bool ticketEntered();
  bool dateEntered();
  void chooseStation();
  void clearStation();
  void showBasis();
  bool stationEntered();
  bool basisEntered();
  void search();
  void decide();
  void confirmYes();
  void declineYes();
  void finish(bool ticketReturned);
  void reset();
  void fillExtras();
  void markAll(bool handedIn);
  void toggleExtra();
  void showAnswer(bool visible);
  void toggleTestPanel();
  QDate today() const { return clock().date(); }
  void closeDown();

  QLineEdit* EdTicket = nullptr;
  QLineEdit* EdCheckOut = nullptr;
  QLineEdit* EdSumCheckOut = nullptr;
  QLineEdit* EdRetInf = nullptr;
  QDateEdit* DtRet = nullptr;
  QLineEdit* EdNomer = nullptr;
  QLineEdit* EdStation = nullptr;
  QGroupBox* GbInf = nullptr;
  QLineEdit* EdInf = nullptr;
  QLabel* LInf = nullptr;
  QLineEdit* BtYes = nullptr;
  QLineEdit* BtNo = nullptr;
  QGroupBox* GbDopBg = nullptr;
  QTableWidget* DBGDopBg = nullptr;
  QGroupBox* GbTest = nullptr;
  QLineEdit* EdTestSum = nullptr;
  QLineEdit* EdTestProc = nullptr;
  QLineEdit* EdRetProc = nullptr;
  QListWidget* LbTest = nullptr;

  desk::TDmSt& dm_;
  int remote_ = 0;
  fiscal::DeskRegister reg_;
  std::unique_ptr<TicketReturn> ret_;

  int saleStationCode_ = 0;
  QString saleStationBase_;
  bool basis_ = false;
  int mode_ = 0;
  std::optional<FoundTicket> ticket_;
  std::vector<Extra> extras_;
  bool cardExtras_ = false;
  Decision decision_;
  int cruiseWork_ = 0;
  bool closed_ = false;
};

}  // namespace returns
