#pragma once
// The rules of the cashier's login, kept out of the login window: checks of the personnel
// number and password, the in-work flags of cashier and desk, the register period and the
// automatic cash float, and the close sequence.

#include <QString>
#include <functional>

#include "desk/dmst.h"
#include "fiscal/client.h"

namespace shift {

// What the login needs from the fiscal register, whichever driver the desk uses.
class RegisterOps {
 public:
  virtual ~RegisterOps() = default;
  virtual bool ConnectRegister() = 0;
  // True once the driver service answered; false while the automation driver is used.
  virtual bool FpConnected() const = 0;
  virtual bool FpServiceCash(bool out, double amount) = 0;
  // After FpServiceCash failed: true when the register gave no answer (it may have taken the
  // cash), false when it refused.
  virtual bool LastCashUnanswered() const { return false; }
  virtual bool ReinitRegister() = 0;
  virtual void ReleaseRegister() = 0;
  // Position of the register's key (automation driver only): 1 "Р", 2 X, 3 Z.
  virtual int GetPrinterKeyPosition() = 0;
};

// The login's view of the fiscal client.
class FiscalRegisterOps : public RegisterOps {
 public:
  explicit FiscalRegisterOps(fiscal::FiscalClient& fp) : fp_(fp) {}
  bool ConnectRegister() override { return fp_.ConnectRegister(); }
  bool FpConnected() const override { return fp_.FpConnected; }
  bool FpServiceCash(bool out, double amount) override { return fp_.FpServiceCash(out, amount); }
  bool LastCashUnanswered() const override {
    return fp_.lastPost() == fiscal::PostResult::NoAnswer;
  }
  bool ReinitRegister() override { return fp_.ReinitRegister(); }
  void ReleaseRegister() override { fp_.ReleaseRegister(); }
  int GetPrinterKeyPosition() override {
    return fp_.OleDriver() ? fp_.OleDriver()->GetPrinterKeyPosition() : 0;
  }

 private:
  fiscal::FiscalClient& fp_;
};

class LoginService {
 public:
  LoginService(desk::TDmSt& dm, RegisterOps& reg) : dm_(dm), reg_(reg) {}

  enum class Step {
    StayOnNomer,     // refused: the focus goes back to the personnel number
    AskPassword,     // the number is known: the password comes next
    ConfirmNew,      // no password yet: the confirmation field comes next
    StayOnPassword,  // wrong or blank password
    Menu,            // logged in: the first menu
    CloseWindow,     // a fatal refusal: the window closes (close sequence)
  };

  // Leaving the personnel number: the refusals that need no password (unknown, no KASSA
  // right or fired, in work, locked out after wrong passwords), each written to the log.
  Step checkNomer(const QString& nomer);
  // Enter in the password field. Five wrong passwords in a row for one number lock it for a
  // minute on every desk; a clear-text value is replaced by its hash at the first login.
  Step checkPassword(const QString& typed);
  // Enter in the confirmation field; on a mismatch both fields are cleared by the window.
  Step setNewPassword(const QString& password, const QString& confirmation);
  // F3 in a menu: once confirmed, the password and its confirmation are asked for (the
  // password field takes the new one, checkPassword moves on to the confirmation) and
  // setNewPassword stores the new hash; the cashier stays logged in throughout.
  Step changePassword();
  bool changingPassword() const { return changing_; }
  // F5 in the personnel number field.
  void releaseCashier(const QString& nomer);
  // Ctrl+C.
  void reinitRegister();
  // Menu items 1, 2, 3 and 8 with the automation driver: wait for the key in "Р".
  bool waitForKey(int position, const QString& message, int maxTries = 1000);
  // The window closes.
  void closeSequence();

  // Runs once a cashier is logged in, before the menu is used (the program settles the
  // desk's unfinished sales and lists the tickets to reconcile there).
  std::function<void()> afterLogin;

  int cashier() const { return cashier_; }
  bool registerInUse() const { return dm_.QSetting.flag("CHECK_INF"); }

 private:
  // The steps that mark the cashier and the desk in work, open the register period and put
  // the float in. They run only once the password has been verified.
  Step completeLogin();
  // Writes a refused login to the daily log (the number and the reason, no password).
  void refuse(const QString& nomer, const QString& why);
  // Reads the stored password of cashier_ into storedPsw_; returns the seconds the number
  // stays locked (0: not locked, storedPsw_ then holds the value). Throws db::Error.
  int readStoredPassword();
  Step loggedIn(Step step);
  // The float of a register period, guarded by the period's float record (money/zperiod.h):
  // recorded as pending, then the register, then the IN_MONEY row with the record "put in".
  enum class FloatResult {
    PutIn,    // in the register and recorded
    Refused,  // the register refused it: nothing stands, the float may be put in again
    Unknown,  // the register may have taken it: kept pending, journalled and shown
    Skipped,  // already put in or pending (shown), or another login is putting it in
  };
  FloatResult putFloat(int period);
  QString floatPendingText(int period) const;

  desk::TDmSt& dm_;
  RegisterOps& reg_;
  int cashier_ = 0;
  QString storedPsw_;
  QString nomer_, name_;
  bool closed_ = false;
  bool changing_ = false;  // F3: a new password is being typed
  bool deskFlagSet_ = false;
};

}  // namespace shift
