#pragma once
// "Квитанции" (first menu, item 8): receipts for the station's services to carriers. The
// entry (time, route, passengers, carrier, bus model, registration, driver, amount, then
// "ДА"/"НЕТ") pays through payments::StationServices; F7 in the amount enters a receipt
// printed earlier by its number; the list below shows the receipts of a date range, Enter
// copies a row into the entry (a refund is the copy with a minus amount), F4 and F5 correct
// the row's carrier and route. The window holds no SQL and no arithmetic of its own.

#include <QDate>
#include <functional>
#include <optional>
#include <utility>

#include "fiscal/register.h"
#include "payments/station_service.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimeEdit;

namespace desk {
class TDmSt;
}

namespace payments {

class TFmRect : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmRect(desk::TDmSt& dm, QWidget* parent = nullptr);

  // The directories the entry picks from.
  enum class Directory { Route, Carrier, Model };
  // The chosen row's key and NAME, or nothing; seed is the text typed so far.
  using Chooser =
      std::function<std::optional<std::pair<int, QString>>(Directory, const QString& seed)>;
  Chooser choose;
  // The register period of a manual entry for a date (the control tape's chooser).
  std::function<std::optional<ManualPeriod>(const QDate&)> choosePeriod;

  const std::vector<ServiceReceipt>& receipts() const { return model_->rows(); }
  void reload();

  QTimeEdit* DtRect;
  QLineEdit* EdNRoute;
  QLineEdit* EdNomer;
  QLineEdit* EdNCarrier;
  QLineEdit* EdNMark_Bus;
  QLineEdit* EdGos_Nomer;
  QLineEdit* EdFIO;
  QLineEdit* EdSumma;
  QComboBox* CbBank;
  QLabel* LConfirm;
  QPushButton* btYes;
  QPushButton* btNo;
  QGroupBox* GbCheck;
  QLineEdit* EdCheck_Inf;
  QDateEdit* DtCur_Dat;
  QLineEdit* EdInfZ;
  QLineEdit* EdCheck;
  QLineEdit* EdCheckOut;
  QDateEdit* DtIn;
  QDateEdit* DtOut;
  QPushButton* btSelect;
  QTableView* DBGRect;

 private:
  void buildUi();
  void declareFields();
  ServiceEntry entry() const;
  bool amountEntered();
  void pay();
  bool recordManual();
  void reset();
  void pick(Directory d, const QString& seed);
  void copyRow();
  void correctRow(Directory d);
  template <class F>
  bool guarded(F&& f);

  desk::TDmSt& dm_;
  fiscal::DeskRegister reg_;
  StationServices services_;
  int route_ = 0, carrier_ = 0, modelKey_ = 0;
  QString modelName_;
  bool routePrefill_ = true;
  std::optional<ManualPeriod> period_;
  ui::RowsModelOf<ServiceReceipt>* model_;
};

}  // namespace payments
