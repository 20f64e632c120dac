#pragma once
// The sale window: destination, date and earliest time, the trip list, category and benefit,
// seat with the seat map, baggage, passenger data where the trip requires it, confirmation.
// The rules live in SaleFlow (sale/sale_flow.h) and TicketIssue (sale/ticket_issue.h); the
// window wires fields and keys to them and shows what they answer.

#include <QDate>
#include <QPointer>
#include <memory>

#include "sale/change.h"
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
class QTableWidget;
class QTimeEdit;
class QTimer;

namespace desk {
class TDmSt;
}

namespace sale {

class TFmMCashier : public ui::FormDialog {
  Q_OBJECT

 public:
  // remoteStation: the code of the linked station, 0 when working on this station.
  TFmMCashier(desk::TDmSt& dm, int remoteStation, QWidget* parent = nullptr);
  ~TFmMCashier() override;

  // The inactivity reset; 200000 ms unless a test sets a shorter one.
  void setInactivityInterval(int ms);
  bool inactivityRunning() const;

  SaleFlow& flow() { return *flow_; }
  TicketIssue& issue() { return *issue_; }
  int remoteStation() const { return remote_; }
  // The desk's date; tests may move it.
  QDate today() const;

  // Fields in focus order.
  QComboBox* cbStation = nullptr;  // "Станция назначения" / "Группа станций"
  QLineEdit* EdFStation = nullptr;
  QTableWidget* DBGStation = nullptr;
  QDateEdit* DtSelTicket = nullptr;
  QTimeEdit* DtHour = nullptr;
  QTableWidget* DBGRet_Cruise_St = nullptr;
  QComboBox* cbDiscount = nullptr;
  QLineEdit* EdFName = nullptr;
  QTableWidget* DBGBenefit = nullptr;
  QLineEdit* EdFName1 = nullptr;
  QTableWidget* DBGFoc = nullptr;
  QLineEdit* EdInf = nullptr;
  QLineEdit* EdKod_Prev = nullptr;
  QLineEdit* EdPlace = nullptr;
  QTableWidget* sgSeat = nullptr;
  QLineEdit* EdBg = nullptr;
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

  // Steps the keys run.
  void ResetWindow();
  void ConfirmSale(int terminalReceipt = 0);

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void declareFields();
  void applySettings();

  // Field actions.
  void stationTyped(const QString& text);
  bool stationEnter();
  void takeStation();
  void toggleGroupMode();
  void shiftDate(int days);
  bool listTrips();
  void chooseTrip();
  void showTripInfo(int row);
  bool categoryEnter();
  void fillCategories(bool foc, bool fragment);
  void takeCategory(bool foc);
  bool informationEnter();
  bool seatEnter();
  void showSeatMap(bool freeView, bool choose);
  void hideSeatMap();
  void takeSeatCell();
  bool baggageEnter();
  bool showAmountDue();
  void annulLastTicket();
  void cardPayment();
  void clearCounter();
  void changeBase();
  void giveChange(bool fromHryvnia);

  // Focus helpers.
  void focusSeatOrCategory();
  void focusSeatOrBaggage();
  void proposeSeat(int seat);
  void updateSeatLabels();
  void updateCaption();
  void setPassengerEnabled(bool on);
  void clearPassenger();
  void setFare(const FareRecord* fare);
  void clearCategory();
  void showDbError(const QString& text);
  void closing();

  desk::TDmSt& dm_;
  int remote_ = 0;
  std::unique_ptr<SaleFlow> flow_;
  std::unique_ptr<TicketIssue> issue_;
  QTimer* TCashier = nullptr;
  ChangeBase change_;
  std::vector<CategoryRow> stations_, categories_;
  bool categoriesFoc_ = false;
  int seatMapMode_ = 1;
  int infCategory_ = 0;  // the category the information field was opened for
  bool activated_ = false;
  bool closed_ = false;
};

}  // namespace sale
