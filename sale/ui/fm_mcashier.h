#pragma once
// The sale window: destination, date and earliest time, the trip list, category and benefit,
// seat with the seat map, baggage, passenger data where the trip requires it, confirmation and
// change, and the debug view of the seat state. Each part is a pane of its own (sale/ui/*_pane.h)
// that owns its fields, hints and keys; the window puts them one under the other, declares them on
// its form in that order, and keeps what crosses panes: which field comes after a pane is done, the
// resets, choosing the trip, the amount due and the confirmation. The rules live in SaleFlow
// (sale/sale_flow.h) and TicketIssue (sale/ticket_issue.h); the window holds no SQL and no
// arithmetic.

#include <QDate>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "desk/dmst.h"
#include "fiscal/register.h"
#include "sale/sale_flow.h"
#include "sale/ticket_issue.h"
#include "ui/formdialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QTableWidget;
class QTimeEdit;
class QTimer;

namespace sale {

class CategoryPane;
class DebugPane;
class DestinationPane;
class GroupPane;
class GroupSale;
class PassengerPane;
class PaymentPane;
class SeatPane;
class TripsPane;

class TFmMCashier : public ui::FormDialog {
  Q_OBJECT

 public:
  // remoteStation: the code of the linked station, 0 when working on this station.
  TFmMCashier(desk::TDmSt& dm, int remoteStation, QWidget* parent = nullptr);
  ~TFmMCashier() override;

  // The inactivity reset; 200000 ms unless a test sets a shorter one.
  void setInactivityInterval(int ms);
  bool inactivityRunning() const;

  // The chooser of "Удаленные автостанции" (F3); replaced in tests.
  std::function<desk::RemoteStation()> chooseRemoteStation;
  // The statement of the current instance (Ctrl+F1, a double click on its number); replaced
  // in tests.
  std::function<void(int cruiseWork)> openStatementWindow;
  // The trip card (a double click on the trip's number): set by the program, since the trip
  // directory is a window of the reference data; unset, the double click does nothing.
  std::function<void(int trip)> openTripCard;
  // Today's trips from this station (F1 in the destination field); replaced in tests.
  std::function<void()> openDayTrips;
  // The station directory opened by F2 in the destination field to choose another departure
  // station: the station's key and name, or nothing. Set by the program (the directory is a
  // window of the reference data); unset, F2 does nothing.
  std::function<std::optional<std::pair<int, QString>>()> chooseStation;

  SaleFlow& flow() { return *flow_; }
  TicketIssue& issue() { return *issue_; }
  int remoteStation() const { return remote_; }
  // The desk's date.
  QDate today() const;

  // The panes' widgets, reached by the tests and named as the panes name them. Fields in
  // focus order:
  QComboBox* cbStation = nullptr;  // "Станция назначения" / "Группа станций"
  QLineEdit* EdFStation = nullptr;
  QTableView* DBGStation = nullptr;
  QDateEdit* DtSelTicket = nullptr;
  QTimeEdit* DtHour = nullptr;
  QTableView* DBGRet_Cruise_St = nullptr;
  QComboBox* cbDiscount = nullptr;
  QLineEdit* EdFName = nullptr;
  QTableView* DBGBenefit = nullptr;
  QLineEdit* EdFName1 = nullptr;
  QTableView* DBGFoc = nullptr;
  QLineEdit* EdInf = nullptr;
  QLineEdit* EdKod_Prev = nullptr;
  QLineEdit* EdPlace = nullptr;
  QTableWidget* sgSeat = nullptr;
  QLineEdit* EdBg = nullptr;
  QLineEdit* EdKolSeat = nullptr;  // the group: how many seats
  QLineEdit* EdYes = nullptr;
  QLineEdit* EdNo = nullptr;
  QLineEdit* EdFIO = nullptr;
  QDateEdit* DtBirth = nullptr;
  QComboBox* cbDoc = nullptr;
  QLineEdit* EdAnyDoc = nullptr;
  QLineEdit* EdInfDoc = nullptr;
  QPushButton* BtYes = nullptr;
  QPushButton* BtNo = nullptr;
  QLineEdit* EdPay = nullptr;  // the amount received

  // Shown beside the fields.
  QStatusBar* SbMain = nullptr;
  QGroupBox* GbMain = nullptr;  // its title: the status caption
  QGroupBox* GbInf = nullptr;   // " Касса " + desk
  QGroupBox* GbBenefit = nullptr;
  QGroupBox* GbFoc = nullptr;
  QGroupBox* GbReserve = nullptr;  // "Места для резерва " + count
  QTableWidget* sgReserve = nullptr;
  QGroupBox* GbSeat = nullptr;     // "Салон"
  QCheckBox* CbAllInfo = nullptr;  // "Вся информация"
  QLabel* LDepStation = nullptr;
  QLabel* LWeek = nullptr;
  QLabel* LDiscount = nullptr;
  QLabel* LDiscountSeat = nullptr;
  QLabel* LDopKol = nullptr;
  QLabel* LInf = nullptr;
  QLabel* EdInfTime = nullptr;
  QLabel* LCount = nullptr;
  QLabel* sbTerminal = nullptr;
  QLabel* sbPrev = nullptr;
  QLineEdit* EdPrice = nullptr;
  QLineEdit* EdCalcSum = nullptr;  // the change base in two currencies (F7)
  QLineEdit* EdRet = nullptr;      // the change
  QLabel* LPrice = nullptr;
  QLabel* LStTake = nullptr;
  QLabel* LKomis = nullptr;
  QLabel* LBaggage = nullptr;
  // Trip information (from the selected trip row and the instance).
  QLabel* LRoute = nullptr;
  QLabel* LTimeArr = nullptr;
  QLabel* LDopSeat = nullptr;
  QLabel* LBron = nullptr;
  QLabel* LBronFrom = nullptr;
  QLabel* LBronTo = nullptr;
  QLabel* LCruiseWork = nullptr;
  QLabel* LCruise = nullptr;
  QPushButton* BtReset = nullptr;  // "Del-Сброс"
  QPushButton* BtReinit = nullptr;  // "Срочная перезагрузка кассового аппарата"
  QPushButton* BtTest = nullptr;  // "Тест"
  // The debug view (Ctrl+D): the box "Информация" with its pages.
  DebugPane* debugView() const { return debug_; }

  // Steps the keys run.
  void ResetWindow();
  void openStatement();
  void ConfirmSale(int terminalReceipt = 0);

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildPanes();
  void exposeWidgets();
  void connectPanes();

  // Steps that cross panes.
  void listTrips();
  void chooseTrip(int row);
  // The buy-out of a booking: F5 in the trip list, Enter in the booking code.
  void startBuyOut(int row);
  void findBooking();
  void showBookingInfo(int row);
  // The group: its seats held, then sold (all: every seat with the same values).
  void groupHeld(bool freshSum);
  void sellGroup(bool all);
  // After a confirmation of a group seat; true when the window was taken care of.
  bool groupConfirmed(const SaleOutcome& out, int terminalReceipt);
  void categorySettled();
  void baggageConfirmed();
  bool showAmountDue();
  void annulLastTicket();
  void clearCounter();
  void focusSeatOrCategory();
  void focusSeatOrBaggage();
  void proposeSeat(int seat);
  void updateCaption();
  void closing();
  void linkRemoteStation();
  void unlinkRemoteStation();
  void relinked();
  // F5 in the destination field and the button "Тест": the cash in the register, told and
  // printed. Not in debug mode, where no register is used.
  bool registerInUse();
  void showCashInfo();
  void printCashTest();

  desk::TDmSt& dm_;
  int remote_ = 0;
  std::unique_ptr<SaleFlow> flow_;
  std::unique_ptr<TicketIssue> issue_;
  QTimer* TCashier = nullptr;
  DestinationPane* destination_ = nullptr;
  TripsPane* trips_ = nullptr;
  CategoryPane* category_ = nullptr;
  SeatPane* seat_ = nullptr;
  PassengerPane* passenger_ = nullptr;
  PaymentPane* payment_ = nullptr;
  DebugPane* debug_ = nullptr;
  GroupPane* group_ = nullptr;
  std::unique_ptr<GroupSale> groupSale_;
  bool groupAll_ = false;
  std::unique_ptr<fiscal::DeskRegister> register_;
  bool activated_ = false;
  bool closed_ = false;
};

}  // namespace sale
