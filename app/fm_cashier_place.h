#pragma once
// The login window and main menu, the workstation's main window: closing it ends the run.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "desk/dmst.h"
#include "shift/login.h"
#include "shift/service_menu.h"
#include "ui/formdialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace desk {
class StatusArea;
}
namespace ui {
class FormBase;
}
namespace backoffice {
class DuplicationNotice;
}

namespace app {

// A station chosen in "Удаленные автостанции" (code 0: none).
using RemoteChoice = desk::RemoteStation;

class TFmCashier_Place : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFmCashier_Place(desk::TDmSt& dm, QWidget* parent = nullptr);
  ~TFmCashier_Place() override;

  QLineEdit* EdNomer = nullptr;
  QLineEdit* EdPassword = nullptr;
  QLineEdit* EdPassword1 = nullptr;
  QLineEdit* EdChoice = nullptr;
  QLineEdit* EdChoice1 = nullptr;
  QLabel* LExit = nullptr;
  QWidget* banner = nullptr;
  desk::StatusArea* status_ = nullptr;  // station, desk, cashier, register, date and time

  int RemoteStation = 0;

  // Windows opened by the menus; each is given the remote station code where it uses one.
  // Unset entries do nothing (their windows come with later work).
  std::function<void(int remoteStation)> openSale, openReturn, openBaggage;
  std::function<void()> openFees, openTripInfo, openCashInOut, openStationServices;
  // "Сверка с журналом кассового аппарата" (second menu, 9; the BUH right).
  std::function<void()> openReconcile;
  // The chooser of "Удаленные автостанции"; replaced in tests.
  std::function<RemoteChoice()> chooseRemoteStation;
  // The copy-of-receipt dialog: (last receipt?, number) or nothing when cancelled.
  std::function<bool(bool& last, QString& number)> askCopyReceipt;

  ui::FormBase& form() { return *form_; }
  shift::LoginService& login() { return *login_; }
  shift::ServiceMenu& service() { return *service_; }
  shift::RegisterOps& registerOps() { return *ops_; }
  // Swaps the register the login uses (tests use a stand-in).
  void setRegisterOps(std::unique_ptr<shift::RegisterOps> ops);

  // Menu actions, as the digit keys run them.
  void firstMenu(int item);
  void secondMenu(int item);
  void connectRemoteStation();
  // Register operations and money windows without a remote mode are refused while a link to
  // another station is open; true (and the cashier told) when refused.
  bool refusedWhileLinked();
  // Every menu item that used the link ends it: the station connection goes back home.
  void endRemoteLink();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void declareFields();
  void applyStep(shift::LoginService::Step step);
  void enterMenus();
  void toMenu(QLineEdit* menu);
  bool keyCheck();
  // Duplication into the report database with the notice shown; a failure is journalled.
  void duplicate();

  desk::TDmSt& dm_;
  ui::FormBase* form_ = nullptr;
  backoffice::DuplicationNotice* duplication_ = nullptr;
  std::unique_ptr<shift::RegisterOps> ops_;
  std::unique_ptr<shift::LoginService> login_;
  std::unique_ptr<shift::ServiceMenu> service_;
  bool activated_ = false;
  bool closing_ = false;
};

// "Копия чека": which receipt to copy.
class TFmCopyReceipt : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmCopyReceipt(QWidget* parent = nullptr);
  bool lastReceipt() const;
  QString number() const;

  QComboBox* CbInf;
  QLineEdit* EdCheck;
  QPushButton* bOk;
  QPushButton* bCancel;
};

// The station directory as the windows of the other subsystems pick a station with it (F2 in
// the sale window's destination field, the trip information's destination): the key and the
// name of the chosen station, nothing when left without a choice.
std::optional<std::pair<int, QString>> pickStation(desk::TDmSt& dm, const QString& seed = {});

}  // namespace app
