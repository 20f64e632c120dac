#pragma once
// The fiscal register's service operations of the second menu: zero receipt, fiscal reports
// by dates and by numbers, the cash in the register, the Z report with its register-period
// bookkeeping, the X report and the copy of a receipt. The Z report's cash and report steps
// are register-first money steps (money/operation.h): the register, then the database.

#include <QDate>
#include <QString>

#include "desk/dmst.h"
#include "fiscal/client.h"
#include "fiscal/register.h"

namespace shift {

// The key of the automation driver's register (fiscal/register.h).
using fiscal::waitForKeyPosition;

class ServiceMenu {
 public:
  ServiceMenu(desk::TDmSt& dm, fiscal::FiscalClient& fp) : dm_(dm), fp_(fp), reg_(fp) {}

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
  fiscal::DeskRegister reg_;
};

}  // namespace shift
