#pragma once
// The fiscal register as the desk's money operations see it, whichever driver the desk uses.
// Two implementations render the same Receipt: ServiceRegister as the driver service's
// requests, AutomationRegister as the automation driver's calls; DeskRegister forwards to the
// one the FiscalClient has connected. Driver quirks (a free ticket printed as a text document
// with its own numbers, the return receipt's number, bottom lines, card payment closing with
// CloseCheckEx, the key of the register) stay inside these classes.
//
// Failures are shown to the cashier once through base::messages(), as FiscalClient does;
// nothing here throws and nothing is retried.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "fiscal/client.h"
#include "fiscal/receipt.h"

namespace fiscal {

// The numbers that decide whether a receipt registered, read before and after it.
struct ReceiptNumbers {
  bool ok = false;
  int last = 0;  // the register's last document number (the daily log's ">Последний чек:")
  int counter = 0;  // the number of the counter this receipt advances
};

// How sending a receipt ended.
enum class PrintResult {
  NotSent,   // it never went out (no connection): nothing can have printed
  Refused,   // the driver refused it
  Printed,   // accepted
  NoAnswer,  // it went out and no answer came: it may have printed
};

// A line of a text document; bold lines are printed in double width.
struct TextLine {
  QString text;
  bool bold = false;
};

class Register {
 public:
  virtual ~Register() = default;

  // The last document's number and the cash in the register.
  virtual DocInfo docInfo() = 0;
  // The numbers that decide the registration of r.
  virtual ReceiptNumbers numbers(const Receipt& r) = 0;
  virtual PrintResult print(const Receipt& r) = 0;
  // The cash the register holds, for the cash figures written with a ticket; nothing when it
  // cannot be read.
  virtual std::optional<double> drawerCash() = 0;

  virtual bool xReport() = 0;
  virtual bool zReport() = 0;
  // The period's summary after the Z report (the driver service prints its own: nothing).
  virtual void printSummary(const std::vector<TextLine>& lines) = 0;
  // Cash taken out of (out) or put into the register.
  virtual bool moveCash(bool out, base::Kopecks kopecks) = 0;
  // The cash in the register as the cashier is told it on asking (the service menu, F5 of
  // the sale window); nothing when it cannot be read (the failure has been shown).
  virtual std::optional<QString> cashInfoText() = 0;
  // A text document of these lines, outside any receipt. The driver service prints none: there
  // the lines are shown to the cashier as one message instead. True when printed or shown.
  virtual bool textDocument(const QStringList& lines) = 0;
};

// The register behind the driver service.
class ServiceRegister : public Register {
 public:
  explicit ServiceRegister(FiscalClient& client) : c_(client) {}
  DocInfo docInfo() override;
  ReceiptNumbers numbers(const Receipt& r) override;
  PrintResult print(const Receipt& r) override;
  std::optional<double> drawerCash() override;
  bool xReport() override;
  bool zReport() override;
  void printSummary(const std::vector<TextLine>&) override {}
  bool moveCash(bool out, base::Kopecks kopecks) override;
  std::optional<QString> cashInfoText() override;
  bool textDocument(const QStringList& lines) override;

  // The "/freceipt" request of r (the body FiscalClient::FpSendReceipt posts).
  Json request(const Receipt& r) const;

 private:
  FiscalClient& c_;
};

// The register behind the automation driver.
class AutomationRegister : public Register {
 public:
  explicit AutomationRegister(FiscalClient& client) : c_(client) {}
  DocInfo docInfo() override;
  ReceiptNumbers numbers(const Receipt& r) override;
  PrintResult print(const Receipt& r) override;
  std::optional<double> drawerCash() override;
  bool xReport() override;
  bool zReport() override;
  void printSummary(const std::vector<TextLine>& lines) override;
  bool moveCash(bool out, base::Kopecks kopecks) override;
  std::optional<QString> cashInfoText() override;
  bool textDocument(const QStringList& lines) override;

 private:
  // A receipt of no money with text lines is a text document.
  static bool isTextDocument(const Receipt& r);
  bool printReceipt(AutomationDriver& d, const Receipt& r);
  bool printText(AutomationDriver& d, const Receipt& r);
  bool printTextLines(AutomationDriver& d, const QStringList& lines);
  FiscalClient& c_;
};

// The register the desk uses: the driver service once the client connected it, else the
// automation driver.
class DeskRegister : public Register {
 public:
  explicit DeskRegister(FiscalClient& client) : c_(client), service_(client), automation_(client) {}
  DocInfo docInfo() override { return current().docInfo(); }
  ReceiptNumbers numbers(const Receipt& r) override { return current().numbers(r); }
  PrintResult print(const Receipt& r) override { return current().print(r); }
  std::optional<double> drawerCash() override { return current().drawerCash(); }
  bool xReport() override { return current().xReport(); }
  bool zReport() override { return current().zReport(); }
  void printSummary(const std::vector<TextLine>& l) override { current().printSummary(l); }
  bool moveCash(bool out, base::Kopecks k) override { return current().moveCash(out, k); }
  std::optional<QString> cashInfoText() override { return current().cashInfoText(); }
  bool textDocument(const QStringList& l) override { return current().textDocument(l); }

 private:
  Register& current() { return c_.usesService() ? static_cast<Register&>(service_) : automation_; }
  FiscalClient& c_;
  ServiceRegister service_;
  AutomationRegister automation_;
};

// Polls the automation driver's key until it stands in `position`, showing `message` after
// each other answer; the cashier may give up there. True when the key is in place.
bool waitForKeyPosition(AutomationDriver& driver, int position, const QString& message,
                        int maxTries = 1000);

}  // namespace fiscal
