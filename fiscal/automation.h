#pragma once
// The register's automation driver: the calls the workstation makes on it, with the
// arguments and results the desk relies on. On the desks of old this was an automation
// server created by program name; here any implementation of this interface can stand in,
// and AutomationEmulator (automation_emulator.h) drives the register model in-process.

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace fiscal {

class AutomationDriver {
 public:
  virtual ~AutomationDriver() = default;

  // 1 when the driver accepted the desk: driver argument, the cashier's personnel number
  // (empty when none), the installation's ten-digit access code, 0, the program file name,
  // and "\\" followed by the machine name.
  virtual int InitEx(int driverArg, const QString& cashierNomer, const QString& accessCode,
                     int reserved, const QString& programFile, const QString& machine) = 0;
  virtual int LockPrinter(int timeoutMs) = 0;  // 1 when the printer is ours
  virtual void UnlockPrinter() = 0;
  virtual void SetShowErrorMessages(int value) = 0;  // the ShowErrorMessages property

  virtual int GetPrinterKeyPosition() = 0;  // 1 registration ("Р"), 2 X, 3 Z
  // Characters 1-10: the last document's number; 11-20: the last text document's number.
  virtual QString GetDocumentsInfo() = 0;
  // Characters 56-66: cash in the register in kopecks; 67-77 and 78-88: two further amounts.
  virtual QString GetCashInfo() = 0;
  virtual QString LastErrorMessage() = 0;
  virtual void AbortCheck() = 0;

  virtual void SetTaxesCalcMode(int mode) = 0;
  virtual void SetTableMode(int mode) = 0;
  virtual void SetCheckMessagesMode(int mode) = 0;
  virtual void SetCurrentCheckDirection(int direction) = 0;  // 1: the next lines refund
  virtual void SetCheckBottomLine(const QString& text) = 0;

  virtual int OpenCheck(int desk) = 0;        // 1 when open
  virtual int OpenReturnCheck(int desk) = 0;  // 1 when open
  virtual void SetReturnCheckNumber(int number) = 0;
  virtual int FreeTextLine(int kind, int flag1, int flag2, const QString& text) = 0;  // 0: failed
  // Returns the line's amount in kopecks; 0 is a failure.
  virtual qint64 FiscalLine(const QString& text, int quantity, qint64 kopecks, int reserved,
                            int mode1, int mode2, int code) = 0;
  virtual int SetCheckBottomLineEx(int index, int flag1, int flag2, const QString& text) = 0;
  virtual int CloseCheck() = 0;  // paid in cash; 0: failed
  // Paid by card: the amount in kopecks goes in the second argument; 0: failed.
  virtual int CloseCheckEx(int reserved1, qint64 kopecks, int reserved2, int reserved3,
                           int reserved4) = 0;

  virtual int OpenTextDocument() = 0;  // 1 when open
  virtual int CloseTextDocument(int reserved) = 0;
  virtual void PutToDisplay(const QString& line1, const QString& line2 = {}) = 0;
  // direction 1 cash in, 0 cash out; non-zero on success.
  virtual int MoveCash(int direction, qint64 kopecks) = 0;
  virtual int NullCheck() = 0;
  virtual int XReport() = 0;
  virtual int ZReport() = 0;
  virtual int PeriodicalFiscalReport(int first, int last) = 0;
  virtual int PeriodicalFiscalReportDate(const QDate& from, const QDate& to) = 0;
};

// Creates the driver registered under a program name ("M301Manager.Application"); nothing
// when no such driver exists on this machine.
using AutomationFactory =
    std::function<std::unique_ptr<AutomationDriver>(const QString& programName)>;

}  // namespace fiscal
