#pragma once
// A desk of the demo station for the baggage and cash windows' tests: a fresh embedded demo
// database, the driver service emulator over HTTP, the data module logged in as cashier 1 at
// desk 1 with an open register period, and real sales of trip 105 to sell baggage for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "base/money.h"
#include "desk/dmst.h"
#include "fiscal/emulator/automation_emulator.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "sale/fare.h"
#include "sale/ticket_issue.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"
#include "trips/instances.h"

namespace paytest {

constexpr int kHome = 1;
constexpr int kChernivtsi = 8;

// The driver the desk's register is reached through.
enum class Driver { Service, Automation };

// Where the desk's database lives: an embedded file, or the test Firebird server with the
// desk connecting as a user of the desk role (ST_DESK).
enum class Base { Embedded, Server };

// One station's desk on its own database and register.
struct Desk {
  explicit Desk(const QString& tag, Driver driver = Driver::Service, Base base = Base::Embedded) {
    db::Credentials deskCredentials = testsupport::testCredentials();
    if (base == Base::Server) {
      const testsupport::TestServer server = *testsupport::testServer();
      path = testsupport::serverDatabase(db::DbKind::Station, true);
      seed.open(path, server.credentials);
      deskCredentials = server.deskCredentials;
    } else {
      path = testsupport::freshDatabase(db::DbKind::Station, true);
      seed.open(path, testsupport::testCredentials());
    }
    model = std::make_shared<fiscal::RegisterModel>();
    emulator = std::make_unique<fiscal::ServiceEmulator>(model);
    EXPECT_NE(emulator->start(0), 0);
    static int n = 0;
    workDir = testsupport::tempDir() + "/" + tag + QString::number(n++);
    QDir().mkpath(workDir);
    write("station.ini", (path + "\r\n1\r\n").toUtf8());
    // Without station.fp the desk drives the automation driver.
    if (driver == Driver::Service) write("station.fp", "COM: 4\r\n");
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = deskCredentials;
    EXPECT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    dm->Fp.config.servicePort = emulator->port();
    dm->Fp.config.timeoutMs = 3000;
    dm->Fp.automationFactory = fiscal::emulatorFactory(model);
    EXPECT_TRUE(dm->Fp.ConnectRegister());
    dm->CurCashier = 1;
    dm->CurCheckOut = 1;
    dm->HasTerminal = false;
    seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(?, ?)", {1, 1});
  }
  void write(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QStringList logLines() const {
    QFile f(dm->logFileName(1, QDate::currentDate()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  QList<fiscal::Document> receipts() const {
    QList<fiscal::Document> out;
    for (const auto& d : model->journal())
      if (d.kind == fiscal::DocKind::Receipt || d.kind == fiscal::DocKind::Return) out << d;
    return out;
  }
  // A ticket of trip `nomer` to Чернівці on `date`, sold and registered as the sale window
  // does it.
  sale::SaleOutcome sell(const QString& nomer, int seat, const QDate& date) {
    db::Database& d = dm->DbStation;
    const auto row = d.first("SELECT * FROM RET_CRUISE_ST(?, ?, ?) WHERE RNOMER = ?",
                             {kChernivtsi, date, 0, nomer});
    EXPECT_TRUE(row) << nomer.toStdString();
    if (!row) return {};
    sale::SaleRequest r;
    r.trip = {row->toInt("RCRUISE"),   row->toInt("RSEAT"),        row->toInt("RIN_SEAT"),
              row->toInt("ROUT_SEAT"), row->toDouble("RDISTANCE"), row->toInt("RFREEDOP_SEAT")};
    r.cruiseWork =
        trips::FindOrCreateCruise_Work(d, r.trip.trip, date, trips::TripSettings::read(d));
    r.tripNomer = nomer;
    r.routeName = row->toString("RNROUTE");
    r.date = date;
    r.today = QDate::currentDate();
    r.departure = kHome;
    r.destination = kChernivtsi;
    r.destinationText = dm->GetStationName(kChernivtsi);
    r.timeDept = row->toTime("RTIME_DEPT");
    r.timeArr = row->toTime("RTIME_ARR");
    r.fareInput = {r.trip.trip,           kHome,     date,      r.today, row->toDouble("RPRICE"),
                   row->toString("RVID"), QString(), sale::Full};
    r.seatText = QString::number(seat);
    const auto total = sale::FareTotal(d, r.fareInput, sale::FareSettings::read(d));
    EXPECT_TRUE(total);
    r.amountText = base::moneyText(total.value_or(0));
    sale::TicketIssue issue(*dm);
    const sale::SaleOutcome out = issue.ConfirmSale(r);
    EXPECT_EQ(out.status, sale::SaleStatus::Sold);
    return out;
  }

  QString path, workDir;
  db::Database seed{"seed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  std::unique_ptr<desk::TDmSt> dm;
};

inline void press(Qt::Key key) {
  QWidget* w = QApplication::focusWidget();
  ASSERT_NE(w, nullptr);
  QTest::keyClick(w, key);
}

inline void type(const QString& text) {
  QWidget* w = QApplication::focusWidget();
  ASSERT_NE(w, nullptr);
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace paytest
