#pragma once
// The fiscal register's service operations of the second menu: zero receipt, fiscal reports
// by dates and by numbers, the cash in the register, the Z report with its register-period
// bookkeeping, the X report and the copy of a receipt.

#include <QDate>
#include <QString>

#include "desk/dmst.h"
#include "fiscal/client.h"

namespace shift {

// Polls the automation driver's key until it stands in `position`, showing `message` after
// each other answer; the cashier may give up there. True when the key is in place.
bool waitForKeyPosition(fiscal::AutomationDriver& driver, int position, const QString& message,
                        int maxTries = 1000);

class ServiceMenu {
 public:
  ServiceMenu(desk::TDmSt& dm, fiscal::FiscalClient& fp) : dm_(dm), fp_(fp) {}

  void zeroReceipt();
  void reportByDates();
  void reportByNumbers();
  void cashInRegister();
  void xReport();
  // The copy of a receipt: the last one, or the one numbered `number` (blank: refused).
  // Only with the driver service.
  bool copyAllowed() const;
  void copyReceipt(bool last, const QString& number);

  enum class ZResult { Stopped, Done, DoneCloseWorkstation };
  ZResult ZReportRun();

 private:
  // In debug mode (no register in use) nothing is sent to any driver.
  bool registerReady();
  fiscal::AutomationDriver* automation() const;

  desk::TDmSt& dm_;
  fiscal::FiscalClient& fp_;
};

}  // namespace shift
