#pragma once
// An emulator of the register's driver service: a real HTTP server on 127.0.0.1 that answers
// the requests of the desk (FiscalClient) the way the service does, printing on a
// RegisterModel. It runs inside a test process (start() on a free port, served from threads
// of its own) or as the fiscal-emulator program.
//
// Besides the register's paths it has paths of its own, for tests and for a look at the
// register:
//   POST /_control  {"faults":[fault,...]} or one fault object, {"reset":true} to drop the
//                   faults; {"cash":"100.00"}, {"lastDocNumber":N}, {"keyPosition":K} set the
//                   register. A fault: "path" (empty: any register path), "skip" (matching requests
//                   let through first), "count" (default 1),
//                   "status" (answer it without printing; "body" the page), "delayMs" (answer
//                   late, after printing), "keepDocNumber" (print without moving the document
//                   number), "dropAfterPrint" (print, then close the connection unanswered).
//   GET  /_journal  the journal as JSON; GET /_tape the same as the paper tape;
//   GET  /_state    the register's state; GET /_requests the requests received.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "fiscal/emulator/register_model.h"

namespace fiscal {

class ServiceEmulator {
 public:
  struct Options {
    int cashierNum = 1;   // "/connect" accepts this cashier number ...
    int cashierPass = 1;  // ... with this password (the demo settings' FP_CASHIER/FP_PASSWORD)
    int comPort = 0;      // the register answers only on this COM port; 0: on any
  };

  struct Fault {
    QString path = {};  // empty: any register path
    int skip = 0;       // matching requests let through before the fault starts
    int count = 1;
    int status = 0;
    QByteArray body = {};
    int delayMs = 0;
    bool keepDocNumber = false;
    bool dropAfterPrint = false;
  };

  struct Request {
    QString path;
    QByteArray body;  // as received (cp1251)
    bool hasContentType = false;
  };

  explicit ServiceEmulator(std::shared_ptr<RegisterModel> model, Options options);
  explicit ServiceEmulator(std::shared_ptr<RegisterModel> model);
  ~ServiceEmulator();  // stops
  ServiceEmulator(const ServiceEmulator&) = delete;
  ServiceEmulator& operator=(const ServiceEmulator&) = delete;

  // Listens on 127.0.0.1:port (0: a free port) and serves from a thread of its own; returns
  // the port, 0 when it cannot listen (error() says why).
  int start(int port = 0);
  // Serves on the calling thread until stop() (from another thread or a signal waiter);
  // `listening` is told the port once it listens (port 0 takes a free one).
  bool run(int port, const std::function<void(int)>& listening = {});
  void stop();
  int port() const;
  QString error() const;

  RegisterModel& model();
  void addFault(const Fault& fault);
  void clearFaults();
  QList<Request> requests() const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace fiscal
