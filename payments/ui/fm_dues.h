#pragma once
// "Квитанции разных сборов" (first menu, item 3; shown without waiting, so the menu stays
// usable): the payment of a fee for one of the station's services, by a person or by a
// carrier (F5 in the payer), a negative amount being a refund; below, the fees of a date range
// by service, with marking of services (Space), deletion of a fee without a receipt (Delete),
// moving a fee to another service (F4 in the services list), and printing of the list. The rules
// are payments::Fees; the window holds no SQL of its own but the carrier chooser's search.

#include <QDate>
#include <QList>
#include <functional>
#include <optional>
#include <utility>

#include "fiscal/register.h"
#include "payments/fee.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace desk {
class TDmSt;
}

namespace payments {

class TFmDues : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmDues(desk::TDmSt& dm, QWidget* parent = nullptr);

  // The carrier chooser: the chosen CARRIER and NAME, or nothing; seed is the payer's text.
  std::function<std::optional<std::pair<int, QString>>(const QString& seed)> chooseCarrier;

  int feeService() const { return service_.service; }
  int feeCarrier() const { return carrier_; }
  const QList<int>& markedServices() const { return marked_; }
  const std::vector<FeeRow>& listedFees() const { return feesModel_->rows(); }
  const std::vector<FeeService>& listedServices() const { return reportModel_->rows(); }
  // The report's two lists again (all services of the range, or the chosen one).
  void selectFeeServices(bool all);

  QGroupBox* GbPay;
  QLineEdit* EdFName;
  QTableView* DBGService;
  QCheckBox* ChLimit;
  QLabel* LService;
  QLineEdit* EdSumma;
  QComboBox* cbInfPay;
  QPushButton* BtBank;
  QLineEdit* EdTerm;
  QLineEdit* EdFIO;
  QLineEdit* EdInf;
  QPushButton* BtYes;
  QLabel* LReport;
  QPushButton* BtForget;
  QDateEdit* Dt1;
  QDateEdit* Dt2;
  QPushButton* BtSelect;
  QPushButton* BtUnmark;
  QPushButton* BtShowMarked;
  QPushButton* BtPrint;
  QComboBox* cbPrint;
  QTableView* DBGOtch_Service;
  QTableView* DBGDues;

 private:
  void buildUi();
  void declareFields();
  void reloadServices(bool fragment);
  void chooseService(bool forReport);
  void forgetReportService();
  FeeEntry entry() const;
  bool amountConfirmed();
  void confirm();
  void reset();
  void pickCarrier();
  void forgetCarrier();
  void switchPayKind();
  void loadServiceFees();
  void toggleMark();
  void deleteFee();
  void moveFeeToService();
  void print();
  template <class F>
  bool guarded(F&& f);

  desk::TDmSt& dm_;
  fiscal::DeskRegister reg_;
  Fees fees_;
  FeeService service_;
  int carrier_ = 0;
  QList<int> marked_;
  ui::RowsModelOf<FeeService>* servicesModel_;
  ui::RowsModelOf<FeeService>* reportModel_;
  ui::RowsModelOf<FeeRow>* feesModel_;
};

}  // namespace payments
