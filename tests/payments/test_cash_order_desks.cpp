// Two desks of two stations paying one carrier at the same time on the test Firebird server,
// each on connections of its own as a user of the desk role (ST_DESK): the carrier's day never
// goes over its limit, every payout has its order, and no order number is issued twice, also
// while orders are written by hand meanwhile.
#include <gtest/gtest.h>

#include <QDate>
#include <QSet>
#include <algorithm>
#include <thread>

#include "payments/cash_order.h"
#include "tests/support/server_db.h"

namespace {

using payments::CarrierPayout;

constexpr int kCarrier = 101;  // one limit
constexpr base::Kopecks kLimit = 100000;
constexpr base::Kopecks kStep = 7000;

struct DeskRun {
  base::Kopecks paid = 0;
  int payouts = 0;
  int refusedAsLocked = 0;
  QStringList numbers;  // of payouts and of orders by hand
  QStringList errors;
};

void runDesk(int desk, const QString& stationPath, const QString& reportPath,
             const db::Credentials& creds, DeskRun& out) {
  db::Database station(QStringLiteral("station%1").arg(desk));
  db::Database report(QStringLiteral("report%1").arg(desk));
  try {
    station.open(stationPath, creds);
    report.open(reportPath, creds);
  } catch (const db::Error& e) {
    out.errors << e.text();
    return;
  }
  payments::CashOrderSettings s;
  s.controlSum = true;
  s.sumLimit = kLimit;
  s.kodReport = desk;
  s.station = 1;
  s.holder = QStringLiteral("%1/1").arg(desk);
  payments::CashOrders orders(station, s);
  const QDate today = QDate::currentDate();
  bool spent = false;
  for (int attempt = 0; attempt < 2000 && !spent; ++attempt) {
    // An order by hand now and then, numbered like the payouts.
    if (attempt % 5 == 0) {
      try {
        const int key = orders.addOrder(payments::kOrderOut, today, true, QString());
        out.numbers << orders.order(key)->nomer;
      } catch (const db::Error& e) {
        out.errors << e.text();
      }
    }
    CarrierPayout payout(report, s);
    switch (payout.start(kCarrier, false, today)) {
      case CarrierPayout::Start::Ready:
        break;
      case CarrierPayout::Start::Locked:
        ++out.refusedAsLocked;
        std::this_thread::yield();
        continue;
      case CarrierPayout::Start::Exhausted:
        spent = true;
        continue;
      default:
        out.errors << QStringLiteral("start: ") + payout.error();
        continue;
    }
    const base::Kopecks amount = std::min(kStep, payout.remaining());
    payments::PayoutOrder o;
    o.datOrder = today;
    o.corSch = QStringLiteral("6311");
    o.kodDestination = 1;
    o.destination = QStringLiteral("ТОВ \"Поділля-Авто\"");
    o.cause = QStringLiteral("Вед. %1").arg(desk * 1000 + attempt);
    o.kodCause = desk * 1000 + attempt;
    const auto r = payout.pay(amount, desk, o.kodCause, &station, &o);
    if (r.outcome == CarrierPayout::Outcome::Paid) {
      out.paid += amount;
      ++out.payouts;
      out.numbers << r.nomer;
    } else if (r.outcome == CarrierPayout::Outcome::Failed) {
      out.errors << r.error;
    }
  }
}

}  // namespace

TEST(CashOrderDesks, TwoDesksPayingOneCarrierStayWithinItsLimitAndNumberApart) {
  ST_REQUIRE_TEST_SERVER();
  const testsupport::TestServer server = *testsupport::testServer();
  const QString stationPath = testsupport::serverDatabase(db::DbKind::Station, true);
  const QString reportPath = testsupport::serverDatabase(db::DbKind::Report, true);
  db::Database owner(QStringLiteral("owner"));
  owner.open(stationPath, server.credentials);
  // The numbering goes on from the last order.
  owner.exec("INSERT INTO CASH_ORDER (CASH_ORDER, VID, NOMER) VALUES (-1, '-', '100/7')");

  DeskRun a, b;
  std::thread first(runDesk, 1, stationPath, reportPath, server.deskCredentials, std::ref(a));
  std::thread second(runDesk, 2, stationPath, reportPath, server.deskCredentials, std::ref(b));
  first.join();
  second.join();
  EXPECT_TRUE(a.errors.isEmpty()) << a.errors.join('\n').toStdString();
  EXPECT_TRUE(b.errors.isEmpty()) << b.errors.join('\n').toStdString();

  db::Database rep(QStringLiteral("ownerreport"));
  rep.open(reportPath, server.credentials);
  const base::Kopecks recorded = base::moneyKopecks(
      rep.scalar("SELECT COALESCE(SUM(SUMMA), 0) FROM DAY_LIMIT WHERE CARRIER = ?", {kCarrier})
          .toDouble());
  EXPECT_EQ(recorded, a.paid + b.paid);
  EXPECT_EQ(recorded, kLimit) << "paid up to the limit and not beyond";
  // How the payouts fall between the desks is the scheduler's affair.
  EXPECT_GT(a.payouts + b.payouts, 0);
  EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM CASH_ORDER WHERE DAY_LIMIT IS NOT NULL").toInt(),
            a.payouts + b.payouts)
      << "every payout has its order";
  EXPECT_EQ(
      rep.scalar("SELECT LOCK FROM CARRIER_ALL WHERE CARRIER = ?", {kCarrier}).toString().trimmed(),
      "F");

  QStringList all = a.numbers + b.numbers;
  for (const db::Row& r : owner.query("SELECT NOMER FROM CASH_ORDER WHERE CASH_ORDER > 0"))
    EXPECT_TRUE(all.contains(r.toString("NOMER").trimmed()));
  const QSet<QString> distinct(all.begin(), all.end());
  EXPECT_EQ(distinct.size(), all.size()) << all.join(' ').toStdString();
  EXPECT_FALSE(all.contains(QString())) << "every order numbered";
  all.sort();
  EXPECT_TRUE(distinct.contains(QStringLiteral("101/7")));
  EXPECT_TRUE(distinct.contains(QStringLiteral("%1/7").arg(100 + all.size())))
      << "numbers without gaps: " << all.join(' ').toStdString();
}
