#pragma once
// The dispatcher's desk of the demo station for the day-trips tests: a fresh demo database
// (embedded, or on the test Firebird server with the desk's role ST_DESK), the data module
// logged in as the dispatcher Мельник (cashier 3, CASHIER.DISP "T"), and tickets of trip 105
// written as a sale leaves them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "desk/dmst.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/server_db.h"
#include "tests/support/test_db.h"

namespace daytest {

constexpr int kHome = 1;
constexpr int kChernivtsi = 8;
constexpr int kTrip105 = 3;  // carrier 2, model 2 (31 seats)
constexpr int kDispatcher = 3;
constexpr int kCashierOnly = 1;

struct DayDesk {
  explicit DayDesk(bool server = false) {
    db::Credentials deskCredentials = testsupport::testCredentials();
    if (server) {
      const testsupport::TestServer s = *testsupport::testServer();
      path = testsupport::serverDatabase(db::DbKind::Station, true);
      seed.open(path, s.credentials);
      deskCredentials = s.deskCredentials;
    } else {
      path = testsupport::freshDatabase(db::DbKind::Station, true);
      seed.open(path, testsupport::testCredentials());
    }
    static int n = 0;
    workDir = testsupport::tempDir() + "/daydesk" + QString::number(n++);
    QDir().mkpath(workDir);
    QFile ini(workDir + "/station.ini");
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write((path + "\r\n1\r\n").toUtf8());
    ini.close();
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = deskCredentials;
    EXPECT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    dm->CurCashier = kDispatcher;
    dm->CurCheckOut = 1;
    dm->CashierName = QStringLiteral("Мельник Тарас Богданович");
  }

  // A registered sale of seat `seat` to Чернівці (receipt `receipt`, desk 1).
  int sell(int cruiseWork, int seat, double price, double bag = 0, int receipt = 0) {
    static int next = 500;
    const int r = receipt > 0 ? receipt : next++;
    return seed
        .scalar(
            "INSERT INTO TICKET (CRUISE_WORK, SEAT, PRICE, PRICE_BAG, FROM_ST, TO_ST, "
            "CHECK_INF, CHECKOUT, CASHIER, ITOGO, NDS, DAT_CW, TIME_DEPT) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, ?, 0, ?, ?) RETURNING TICKET",
            {cruiseWork, seat, price, bag, kHome, kChernivtsi, r, price + bag, QDate::currentDate(),
             QTime(13, 15)})
        .toInt();
  }
  QVariant column(int cruiseWork, const QString& col) {
    return seed.scalar(QStringLiteral("SELECT %1 FROM CRUISE_WORK WHERE CRUISE_WORK = ?").arg(col),
                       {cruiseWork});
  }
  QStringList journal(int cruiseWork) {
    QStringList out;
    for (const auto& r : seed.query("SELECT INF, CASHIER FROM CRUISE_WORK_BOOK WHERE "
                                    "CRUISE_WORK = ? ORDER BY CRUISE_WORK_BOOK",
                                    {cruiseWork})) {
      EXPECT_EQ(r.toInt("CASHIER"), kDispatcher);
      out << r.toString("INF");
    }
    return out;
  }
  // The statement ready for departure: bus, driver, way bill and carrier.
  void ready(int cruiseWork) {
    seed.exec(
        "UPDATE CRUISE_WORK SET NOMER_BUS = 'ВХ1234АА', FIO_DRIVER = ?, BUL = '77', "
        "CARRIER = 2, MARK_BUS = 2 WHERE CRUISE_WORK = ?",
        {QStringLiteral("Іваненко Петро"), cruiseWork});
  }

  QString path, workDir;
  db::Database seed{"seed"};
  std::unique_ptr<desk::TDmSt> dm;
};

}  // namespace daytest
