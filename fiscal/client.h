#pragma once
// The desk's client of the fiscal register. It speaks to one of two drivers: the driver
// service on the local machine (HTTP POST with JSON bodies; chosen when station.fp exists)
// or the automation driver (AutomationDriver; chosen otherwise). The data module owns one
// FiscalClient for the whole run and feeds it the settings row, station.ini's driver lines,
// the cashier's personnel number and its daily log.
//
// Every failure is shown to the cashier once through base::messages() and reported as false;
// nothing is retried.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "fiscal/automation.h"
#include "fiscal/wire.h"

namespace httplib {
class Client;
}

namespace fiscal {

// The fiscal defaults of the settings row.
struct RegisterSettings {
  int FP_SPEED = 0;
  QString FP_NAME;
  int FP_CASHIER = 0;
  int FP_PASSWORD = 0;
  QString FP_SN;
  QString PORTS;  // "5,7": COM ports tried when station.fp names none

  // Reads the columns through `column` (for example the settings row's value()).
  static RegisterSettings read(const std::function<QVariant(const QString&)>& column);
};

// The automation driver's lines of station.ini.
struct DriverSettings {
  QString DriverName = QStringLiteral("M301Manager");  // the object is DriverName + ".Application"
  int DriverMode = 3;
  int DriverArg = 0;
};

// What this platform decides that the desks of old had fixed.
struct ClientConfig {
  QString folder = QStringLiteral(".");  // where station.fp is looked for
  QString host = QStringLiteral("127.0.0.1");
  int servicePort = 5557;
  int timeoutMs = 10000;  // connect, read and write time-out of each request
  QString accessCode;     // InitEx's ten-digit access code, a value of the installation
  QString programFile = QStringLiteral("tkdesk.exe");
  QString machineName;  // empty: this machine's host name

  // The values given, overridden by ST_FP_TIMEOUT_MS, ST_FP_SERVICE_PORT and
  // ST_FP_ACCESS_CODE when those are set.
  ClientConfig withEnvironment() const;
};

struct CycleState {
  double cash = 0;     // "nal": cash in the register
  int lastNumDoc = 0;  // the last document's number
  bool ok = false;
};

struct DocInfo {
  int lastNumber = 0;
  double cash = 0;
  bool ok = false;
};

// How the last request to the driver service ended.
enum class PostResult {
  Ok,        // status 200
  Refused,   // the service answered with another status
  NoAnswer,  // no connection, time-out, connection dropped
};

// The two member orders of the receipt object the callers use.
enum class ReceiptOrder { ItemsFirst, CashFirst };

class FiscalClient {
 public:
  explicit FiscalClient(ClientConfig config = ClientConfig().withEnvironment());
  ~FiscalClient();
  FiscalClient(const FiscalClient&) = delete;
  FiscalClient& operator=(const FiscalClient&) = delete;

  ClientConfig config;
  RegisterSettings settings;
  DriverSettings driver;
  // The daily log; the data module binds it to WriteLog with the desk number.
  std::function<void(const QString&)> writeLog;
  // The personnel number (CASHIER.NOMER) of the cashier logged in; empty when none.
  std::function<QString()> cashierNomer;
  // How automation drivers are created by program name.
  AutomationFactory automationFactory;

  // Client state of the driver service.
  int FpPort = 0;
  int FpSpeed = 0;
  QString FpModel;
  int FpCashierNum = 0;
  int FpCashierPass = 0;
  QString FpSerial;
  QString FpUrl;
  bool FpConnected = false;  // also selects the driver service for every later operation
  bool FpEmulator = false;   // the driver service that answered is our emulator
  QList<int> FpPorts;

  // The automation driver, null when not created.
  AutomationDriver* OleDriver() const { return ole_.get(); }

  QString stationFpPath() const;
  bool stationFpExists() const;
  bool usesService() const { return FpConnected; }

  // Login.
  bool ConnectRegister();
  bool ReinitRegister();
  void ReleaseRegister();
  // ReinitRegister with the answer the windows show on Ctrl+C: " Готово " or
  // " Ошибка при инициализации кассы  ".
  bool ReinitRegisterAndReport();

  // Driver service.
  bool FpReadConfig();
  int FpFindPort();
  bool FpConnect();
  bool FpPost(const Json& object, const QString& path);
  CycleState FpCycleState();
  bool FpServiceCash(bool out, double amount);
  bool FpXReport();
  bool FpZReport();
  bool FpReportByNumber(int first, int last);
  bool FpReportByDate(const QDate& from, const QDate& to);
  bool FpCopyDoc(int number);
  bool FpZeroReceipt();
  bool FpSendReceipt(const QStringList& header, const Json& receipt,
                     const QStringList& footer = {});
  PostResult lastPost() const { return lastPost_; }

  // Either driver.
  DocInfo FpDocInfo();

  // Automation driver.
  void ShowDriverError();
  // A step of an automation receipt: a 0 result shows the driver's error, abandons the
  // receipt and gives false.
  bool DriverStep(qint64 result);

  // Request bodies.
  static Json FpItem(const QString& text, int taxNumber, double quantity, double unitPrice);
  static Json FpReceipt(const Json& items, bool isReturn, double cash, double cashfree,
                        ReceiptOrder order = ReceiptOrder::ItemsFirst);
  // The body of "/freceipt" that FpSendReceipt posts (callers that use FpPost build it here).
  Json receiptRequest(const QStringList& header, const Json& receipt,
                      const QStringList& footer = {}) const;
  static Json zeroReceipt();

  static double ParseCashInfo(const QString& text, bool withExtras);
  // The automation driver's documents information: the last document's number (characters
  // 1-10) and the last text document's (11-20). False when the answer has not that layout
  // (fewer than 20 characters, or a field that is not digits and blanks with a digit in it):
  // such an answer says nothing about what printed.
  static bool ParseDocumentsInfo(const QString& text, int* lastNumber, int* lastTextNumber);
  static QString StripLeadingZeros(const QString& text);
  static QString FpErrorText(const QByteArray& body);
  // "nal" and "lastNumDoc" of a "/cyclestate" answer; ok false when the answer is no such
  // object or a value is no number.
  static CycleState parseCycleState(const QByteArray& body);

 private:
  void newHttpClient();
  PostResult post(const Json& object, const QString& path, QByteArray* answer, bool silent);
  bool createDriver(const QString& programName);
  Json head(bool trimmed) const;  // "url", "serial", "model" of the simple requests

  std::unique_ptr<httplib::Client> http_;
  std::unique_ptr<AutomationDriver> ole_;
  PostResult lastPost_ = PostResult::Ok;
};

}  // namespace fiscal
