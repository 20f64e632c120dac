#pragma once
// Registering one money operation on the register, the same for every operation of the
// desk: read the last document number, write the daily log line, print the receipt, read
// the number again. The receipt counts as registered only when the number read after is
// above 0 and differs from the one read before.
//
// A request that got no answer after the receipt went out is not a refusal: the receipt may
// have printed. The number is read again and decides; when it cannot be read either, the
// outcome is Unknown and the caller must keep the operation (with receipt number 0) rather
// than delete it, so a printed receipt is never lost.

#include <QString>
#include <QStringList>
#include <functional>

#include "fiscal/client.h"

namespace fiscal {

// The "/freceipt" request of one receipt, less the members the client adds.
struct ServiceReceipt {
  QStringList header;  // "headerTextF"
  Json receipt;        // "receipt": FiscalClient::FpReceipt(...)
  QStringList footer;  // "footerText"
};

// What an operation prints; each operation (sale, return, fee ...) builds its own.
class ReceiptBuilder {
 public:
  virtual ~ReceiptBuilder() = default;
  // The receipt for the driver service.
  virtual ServiceReceipt serviceReceipt() = 0;
  // The method sequence on the automation driver. A failing step calls
  // client.ShowDriverError() (FiscalClient::DriverStep does) and gives false.
  virtual bool printAutomation(AutomationDriver& driver, FiscalClient& client) = 0;
};

// A builder made of two functions.
class FunctionReceipt : public ReceiptBuilder {
 public:
  FunctionReceipt(std::function<ServiceReceipt()> service,
                  std::function<bool(AutomationDriver&, FiscalClient&)> automation)
      : service_(std::move(service)), automation_(std::move(automation)) {}
  ServiceReceipt serviceReceipt() override { return service_ ? service_() : ServiceReceipt{}; }
  bool printAutomation(AutomationDriver& d, FiscalClient& c) override {
    return automation_ && automation_(d, c);
  }

 private:
  std::function<ServiceReceipt()> service_;
  std::function<bool(AutomationDriver&, FiscalClient&)> automation_;
};

enum class Outcome {
  Registered,     // NewCheckNo is the receipt's number: record it
  NotRegistered,  // the register did not register it: the operation may be undone
  Unknown,        // the receipt went out and the number could not be read after
};

struct Registration {
  Outcome outcome = Outcome::NotRegistered;
  int LastCheckNo = 0;  // the last document number before the receipt
  int NewCheckNo = 0;   // after it (0 when it could not be read)
  bool sent = false;    // the receipt reached the driver (the request was sent)
  bool registered() const { return outcome == Outcome::Registered; }
};

// The log line of an operation: its own pieces, then ">Последний чек:" and the number
// before, then ">Код:" and its code.
QString registrationLogLine(const QString& logText, int lastCheckNo, int logCode);

}  // namespace fiscal
