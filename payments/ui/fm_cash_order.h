#pragma once
// "Расходный кассовый ордер": the cash orders of the station. The outgoing and incoming pages
// list the orders of the day and edit the current one (F2 new, F3 save, F4 print, F6 switches
// the kind); F7 pays a statement's share to its carrier, under the carrier's daily limit when
// the station checks limits. "Поиск" finds orders by date (of this station, or the network's
// copies), deletes one (the accountant's or the administrator's right), prints the list and
// writes it to the accounting system's DBF table. "Удаленная автостанция" records a payout
// made at another station against the carrier's day.
//
// The directories the window picks from belong to other windows: each is a function the
// program sets (tests set their own). The rules are payments::CashOrders and
// payments::CarrierPayout; the window holds no SQL.

#include <QDate>
#include <functional>
#include <optional>
#include <utility>

#include "payments/cash_order.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace desk {
class TDmSt;
}

namespace exporting {
class Report;
}

namespace payments {

// The fields of the current order on an order page.
struct OrderPane {
  QWidget* page = nullptr;
  QTableView* DBGOrder = nullptr;
  QLineEdit* EdNomer = nullptr;
  QDateEdit* DtOrder = nullptr;
  QLineEdit* EdCorSch = nullptr;
  QLineEdit* EdSumma = nullptr;
  QLineEdit* EdDestination = nullptr;
  QLineEdit* EdCause = nullptr;
  QLineEdit* EdStation = nullptr;
  ui::RowsModelOf<CashOrder>* model = nullptr;
};

class TFmCash_Order : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmCash_Order(desk::TDmSt& dm, QWidget* parent = nullptr);

  // A code and a name, or nothing when the cashier picked nothing.
  using Pick = std::optional<std::pair<int, QString>>;
  std::function<Pick()> chooseCarrier;        // CARRIER of the station
  std::function<Pick()> chooseReportCarrier;  // a carrier's network code
  std::function<Pick()> chooseEmployee;       // CASHIER
  std::function<Pick()> chooseStation;        // STATION of the station's directory
  std::function<Pick()> chooseReportStation;  // a station's network code
  // The power of attorney for the carrier (network code), route (NOMER_MNST) and date: the
  // holder's name (may be empty) when confirmed, nothing when not.
  std::function<std::optional<QString>(int carrier, int nomerMnst, const QDate& day)> chooseProxy;
  // A statement from the day trips: its key, reason text, amount and carrier.
  struct StatementPick {
    int cruiseWork = 0;
    QString text;
    base::Kopecks amount = 0;
    int carrier = 0;
  };
  std::function<std::optional<StatementPick>()> chooseStatement;

  // What the opener does: the statement's orders on the outgoing page, payouts enabled.
  void openOnStatement(int instance);
  // Checks the report database as the window opens; false when the cashier chose not to
  // work without it (the window then closes).
  bool startUp();
  bool standAlone() const { return standAlone_; }
  bool incoming() const;
  OrderPane& pane(bool incoming) { return incoming ? in_ : out_; }
  const std::vector<CashOrder>& found() const { return foundModel_->rows(); }
  const std::vector<DayPayout>& remotePayouts() const { return dayModel_->rows(); }
  // The current order of the chosen kind, read again; nothing when there is none.
  std::optional<CashOrder> currentOrder();
  // The report of an order as F4 prints it.
  exporting::Report orderReport(const CashOrder& o) const;

  // The tool bar.
  QComboBox* cbPrRs;
  QPushButton* BtNew;
  QPushButton* BtSave;
  QPushButton* BtPrint;
  QPushButton* BtKind;
  QPushButton* BtCruiseWork;
  QLineEdit* EdCruise_Work;
  QLineEdit* EdCor_Sch;
  QLineEdit* EdCor_Sch_Pr;
  QCheckBox* ChDues;
  QCheckBox* ChAuto;
  QDateEdit* DtNew;
  QCheckBox* ChPrinter;
  QCheckBox* ChPreview;
  QTabWidget* PcOrder;
  QListWidget* LbProxy;
  QListWidget* LbReason;
  // "Поиск".
  QDateEdit* DtFrom;
  QDateEdit* DtTo;
  QComboBox* CbF;
  QCheckBox* ChAll;
  QPushButton* BtFind;
  QPushButton* BtFindStation;
  QTableView* DBGFind;
  QLabel* LFindSum;
  QPushButton* BtDelete;
  QPushButton* BtDbf;
  QCheckBox* ChDelDbf;
  QPushButton* BtRegistry;
  // "Удаленная автостанция".
  QLineEdit* EdRemStation;
  QLineEdit* EdRemCarrier;
  QLineEdit* EdRemCruise;
  QLineEdit* EdRemSumma;
  QLabel* LAvailable;
  QGroupBox* GbDayLimit;
  QTableView* DBGDayLimit;
  QPushButton* BtRemClear;
  // "Удалить ордера".
  QCheckBox* ChBefore;
  QDateEdit* DtBefore;
  QCheckBox* ChPurgeCarrier;
  QLineEdit* EdPurgeCarrier;
  QComboBox* CbPurgeKind;
  QComboBox* CbPurgeBase;
  QComboBox* CbPurgeStations;
  QLineEdit* EdPurgeStation;
  QPushButton* BtPurgeSelect;
  QPushButton* BtPurgeDelete;
  QTableView* DBGPurge;
  // "Ведомость".
  QDateEdit* DtCwFrom;
  QDateEdit* DtCwTo;
  QPushButton* BtCwSelect;
  QTableView* DBGCruiseWork;
  QLabel* LCwSum;
  // Shows a statement (double click in the list of closed statements).
  std::function<void(int cruiseWork)> showStatement;
  const std::vector<ClosedStatement>& statements() const { return cwModel_->rows(); }
  // "Синхронизация выплат".
  QDateEdit* DtSync;
  QLineEdit* EdSyncSch;
  QPushButton* BtSyncSelect;
  QGroupBox* GbSyncCarriers;
  QTableView* DBGSyncCarriers;
  QGroupBox* GbSyncOrders;
  QTableView* DBGSyncOrders;
  QGroupBox* GbSyncPayouts;
  QTableView* DBGSyncPayouts;
  QPushButton* BtSync;
  QPushButton* BtSyncDelete;

  const std::vector<CashOrder>& purgeRows() const { return purgeModel_->rows(); }
  const std::vector<CarrierTotal>& syncCarriers() const { return syncCarrierModel_->rows(); }
  const std::vector<CashOrder>& syncOrders() const { return syncOrderModel_->rows(); }
  const std::vector<DayPayout>& syncPayouts() const { return syncPayoutModel_->rows(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void buildPane(OrderPane& p, bool incoming);
  void declareFields();
  void setKind(bool incoming);
  void showToday(bool incoming);
  void loadCurrent();
  bool postCurrent();
  void newOrder();
  void print();
  void payStatement();
  void pickDestination(bool employee);
  void pickCause();
  void pickStatementIntoOrder();
  void pickStation();
  void setReason(int index);
  void find();
  void showFound(std::vector<CashOrder> rows);
  void filterFound(bool byStation);
  void deleteFound();
  void exportDbf();
  void printRegistry();
  void pickRemoteStation();
  void pickRemoteCarrier();
  void clearRemoteStation();
  void clearRemoteCarrier();
  void readRemoteDay();
  bool remoteStatementLeft();
  bool recordRemote();
  void clearRemote(bool ask);
  CashOrderSettings settings() const;
  void buildPurgePage();
  void buildSyncPage();
  void buildStatementsPage();
  void selectStatements();
  OrderPurge purgeCondition() const;
  bool purgeReport();
  void purgeSelect();
  void purgeDelete();
  void syncSelect();
  void syncCarrierChosen();
  void syncOrder();
  void syncRemovePayout();

  desk::TDmSt& dm_;
  CashOrders orders_;
  OrderPane out_, in_;
  ui::RowsModelOf<CashOrder>* foundModel_;
  ui::RowsModelOf<DayPayout>* dayModel_;
  ui::RowsModelOf<CashOrder>* purgeModel_;
  ui::RowsModelOf<ClosedStatement>* cwModel_;
  ui::RowsModelOf<CarrierTotal>* syncCarrierModel_;
  ui::RowsModelOf<CashOrder>* syncOrderModel_;
  ui::RowsModelOf<DayPayout>* syncPayoutModel_;
  int findStationRep_ = 0;
  int purgeCarrier_ = 0;
  int purgeStation_ = 0;
  bool standAlone_ = false;
  bool foundInReport_ = false;
  std::vector<CashOrder> foundAll_;
  int remStation_ = 0;
  int remCarrier_ = 0;
};

// Opens the window on a statement's orders, modally.
void ShowCashOrder(desk::TDmSt& dm, int instance, QWidget* parent = nullptr);
// What the program does to every window ShowCashOrder opens before it is shown: it sets the
// directories the window picks from (the pickers of the reference windows, which this module
// may not reach). Set once at start-up.
void setCashOrderWiring(std::function<void(TFmCash_Order&)> wire);

}  // namespace payments
