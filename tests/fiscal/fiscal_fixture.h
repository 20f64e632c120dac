#pragma once
// A desk's fiscal client against an emulated register: the driver service emulator on a free
// port of 127.0.0.1 (or the automation emulator), a folder of its own for station.fp, the
// scripted cashier and the daily log lines.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "base/money.h"
#include "fiscal/client.h"
#include "fiscal/emulator/automation_emulator.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "fiscal/register.h"
#include "fiscal/wire.h"
#include "money/registration.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"

namespace fiscaltest {

// The demo settings row's fiscal columns.
inline fiscal::RegisterSettings demoSettings() {
  fiscal::RegisterSettings s;
  s.FP_SPEED = 19200;
  s.FP_NAME = QStringLiteral("MARS-80");
  s.FP_CASHIER = 1;
  s.FP_PASSWORD = 1;
  s.FP_SN = QStringLiteral("ПБ4101");
  return s;
}

class FiscalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = QDir(testsupport::tempDir())
                 .filePath(QStringLiteral("%1_%2").arg(info->test_suite_name(), info->name()));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    model = std::make_shared<fiscal::RegisterModel>();
  }

  // Starts the driver service emulator; the client speaks to it.
  void startService(fiscal::ServiceEmulator::Options o = {}) {
    service = std::make_unique<fiscal::ServiceEmulator>(model, o);
    ASSERT_NE(service->start(0), 0) << service->error().toStdString();
  }

  fiscal::FiscalClient& makeClient(int timeoutMs = 5000) {
    fiscal::ClientConfig cfg;
    cfg.folder = folder;
    cfg.servicePort = service ? service->port() : 1;
    cfg.timeoutMs = timeoutMs;
    cfg.machineName = QStringLiteral("DESK7");
    client = std::make_unique<fiscal::FiscalClient>(cfg);
    client->settings = demoSettings();
    client->writeLog = [this](const QString& line) { logLines << line; };
    client->cashierNomer = [] { return QStringLiteral("1017"); };
    client->automationFactory = fiscal::emulatorFactory(model);
    return *client;
  }

  void writeStationFp(const QByteArray& text) {
    QFile f(QDir(folder).filePath(QStringLiteral("station.fp")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // A client connected through station.fp ("COM:4").
  fiscal::FiscalClient& connectedClient(int timeoutMs = 5000) {
    writeStationFp("COM:4\n");
    auto& c = makeClient(timeoutMs);
    EXPECT_TRUE(c.ConnectRegister());
    messages.shown.clear();
    service->clearRequests();
    return c;
  }

  QList<QByteArray> bodies(const QString& path = {}) const {
    QList<QByteArray> out;
    for (const auto& r : service->requests())
      if (path.isEmpty() || r.path == path) out << r.body;
    return out;
  }

  QStringList journalKinds() const {
    QStringList out;
    for (const auto& d : model->journal())
      out << QStringLiteral("%1:%2").arg(fiscal::docKindName(d.kind)).arg(d.number);
    return out;
  }

  testsupport::ScriptedMessages messages;
  QString folder;
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> service;
  std::unique_ptr<fiscal::FiscalClient> client;
  QStringList logLines;
  // The money log writer of an operation: collects the lines in logLines; failLog makes it
  // report a line that could not be written.
  bool failLog = false;
  std::function<bool(const QString&)> moneyLog = [this](const QString& line) {
    if (failLog) return false;
    logLines << line;
    return true;
  };
};

// Expected request bodies are written here as text and compared as the bytes on the wire.
inline QByteArray wire(const QString& text) {
  return fiscal::toCp1251(text);
}

}  // namespace fiscaltest
