// The records and receipts of a return on a real embedded station database and the register
// emulator: the pending record confirmed after its receipt, the retention receipt and its
// cancellation record, the outcomes of the refund receipt, a second return refused, the
// extras, and the ticket's copy at the selling station.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "base/money.h"
#include "desk/dmst.h"
#include "fiscal/emulator/automation_emulator.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "fiscal/register.h"
#include "money/reconcile.h"
#include "returns/ticket_return.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "trips/instances.h"

using returns::ReturnResult;

namespace {

// Journal documents of one kind, in the order printed.
QList<fiscal::Document> documents(const fiscal::RegisterModel& m, fiscal::DocKind kind) {
  QList<fiscal::Document> out;
  for (const auto& d : m.journal())
    if (d.kind == kind) out << d;
  return out;
}

// Cashier 101 at desk 1 of the demo station, an open register period, the register behind the
// driver service emulator holding 1000.00; a ticket of trip 101 for today at 23:00 sold the
// day before with receipt 41: fare 100.00, station fee 5.00, commission 3.00, total 108.00.
class TicketReturnTest : public ::testing::Test {
 protected:
  // Every test starts on the service emulator; the automation test tears down and calls
  // open(false).
  void SetUp() override { open(true); }

  // service: the register behind the driver service emulator, else the automation emulator.
  void open(bool service) {
    // A fresh station database on each open, so a repeated open starts with no return records.
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    seed.open(path, testsupport::testCredentials());
    model = std::make_shared<fiscal::RegisterModel>();
    // With last document 50, the refund is 51 and a retention receipt 52.
    model->setLastDocNumber(50);
    model->setCashKopecks(100000);
    // The static counter keeps each open's working directory apart, including repeated opens in
    // one test.
    static int n = 0;
    workDir = testsupport::tempDir() + "/returndesk" + QString::number(n++);
    QDir().mkpath(workDir);
    writeFile("station.ini", (path + "\r\n1\r\n").toUtf8());
    // station.fp is written only on the service path; the automation path configures the driver on
    // dm->Fp instead.
    if (service) {
      emulator = std::make_unique<fiscal::ServiceEmulator>(model);
      ASSERT_NE(emulator->start(0), 0);
      writeFile("station.fp", "COM: 4\r\n");
    }
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    ASSERT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    if (service) {
      dm->Fp.config.servicePort = emulator->port();
      dm->Fp.config.timeoutMs = 3000;
    } else {
      // The automation driver is built through a factory over the same RegisterModel, so journal
      // checks read the same for both drivers.
      dm->Fp.automationFactory = fiscal::emulatorFactory(model);
      dm->Fp.driver.DriverName = "M301Manager";
    }
    dm->CurCashier = 1;
    dm->CurCheckOut = 1;
    ASSERT_TRUE(dm->Fp.ConnectRegister());
    // Opens the register period for cashier 1 at desk 1.
    seed.first("EXECUTE PROCEDURE INS_Z_OTCH(1, 1)");
    // reg and ret are built on dm->Fp and *dm; TearDown releases them before the data module.
    reg = std::make_unique<fiscal::DeskRegister>(dm->Fp);
    ret = std::make_unique<returns::TicketReturn>(*dm, *reg);
    const int trip = seed.scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = '101'").toInt();
    cw = trips::FindOrCreateCruise_Work(dm->DbStation, trip, today,
                                        trips::TripSettings::read(dm->DbStation));
    // The fixture ticket with receipt 41; messages shown during setup are dropped so tests start
    // with none.
    ticket = sell(5, 41);
    msgs.shown.clear();
  }

  void TearDown() override {
    // Released in reverse order of building, and the seed connection closed, so open() can run
    // again on a new database.
    ret.reset();
    reg.reset();
    dm.reset();
    emulator.reset();
    seed.close();
  }

  void writeFile(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
  }

  // Always dated yesterday at 09:00; a station above zero fills STATION, as for a ticket sold for
  // another station.
  int sell(int seat, int checkInf, int terminal = 0, int station = 0) {
    const int key = static_cast<int>(seed.generator(QStringLiteral("TICKET")));
    seed.exec(
        "INSERT INTO TICKET (TICKET, CRUISE_WORK, DAT, SEAT, PRICE, ST_TAKE, KOMISSION, PRICE_BAG, "
        "BAGGAGE, NDS, NDS_BAG, ITOGO, FROM_ST, TO_ST, CASHIER, CHECKOUT, CHECK_INF, TIME_DEPT, "
        "TERMINAL, STATION) VALUES (?,?,?,?,100,5,3,0,0,0,0,108,1,8,1,1,?,'23:00',?,?)",
        {key, cw, QDateTime(today.addDays(-1), QTime(9, 0)), seat, checkInf,
         terminal > 0 ? QVariant(terminal) : db::nullInt(),
         station > 0 ? QVariant(station) : db::nullInt()});
    return key;
  }

  // Search by receipt, desk 1, today, trip 101 and selling station, 0 meaning this station.
  std::optional<returns::FoundTicket> find(int checkInf = 41, int station = 0) {
    return ret->find({checkInf, 1, today, QStringLiteral("101"), station});
  }

  // Decides at `now` and carries the return out.
  ReturnResult returnAt(const QDateTime& now, returns::Decision* out = nullptr,
                        const QString& saleStationBase = {}, bool basis = false) {
    // A missing ticket or input fails the test and returns Failed, so the caller's expectation
    // fails too instead of dereferencing an empty optional.
    const auto t = find();
    EXPECT_TRUE(t);
    if (!t) return ReturnResult::Failed;
    // decideReturn alone chooses the mode from this input; execute then carries out exactly that
    // decision.
    const auto in = ret->inputFor(*t, today, now, basis, std::nullopt);
    EXPECT_TRUE(in);
    const returns::Decision d = returns::decideReturn(*in);
    if (out) *out = d;
    returns::TicketReturn::Context c;
    // The receipt context is receipt 41 of trip 101 for today, with the ticket's tax number and
    // baggage.
    c.receipt = {41, QStringLiteral("101"), today, t->taxNumber(), t->baggage, 1, {}};
    // Empty unless a selling station's database path is given, which only the copy test does.
    c.saleStationBase = saleStationBase;
    return ret->execute(*t, d, c);
  }

  int count(const QString& sql, const db::Params& p = {}) { return seed.scalar(sql, p).toInt(); }

  const QDate today = QDate::currentDate();
  // 22:00 today, one hour before the 23:00 departure; with the sale the day before this gives mode
  // 3 unless a basis is passed.
  const QDateTime hourBefore = QDateTime(today, QTime(22, 0));
  testsupport::ScriptedMessages msgs;
  QString path;
  db::Database seed{"return-seed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  QString workDir;
  std::unique_ptr<desk::TDmSt> dm;
  std::unique_ptr<fiscal::DeskRegister> reg;
  std::unique_ptr<returns::TicketReturn> ret;
  int cw = 0;
  int ticket = 0;
};

}  // namespace

TEST_F(TicketReturnTest, TwentyPercentReturnRecordsRefundRetentionAndCancellation) {
  returns::Decision d;
  ASSERT_EQ(returnAt(hourBefore, &d), ReturnResult::Done) << msgs.shown.join('|').toStdString();
  EXPECT_EQ(d.mode, 3);

  // The refund pays the whole ticket out; the retention receipt takes the 28.00 kept back in.
  const auto refunds = documents(*model, fiscal::DocKind::Return);
  const auto sales = documents(*model, fiscal::DocKind::Receipt);
  ASSERT_EQ(refunds.size(), 1);
  ASSERT_EQ(sales.size(), 1);
  // Refund first as 51, then the retention receipt as 52.
  EXPECT_EQ(refunds[0].number, 51);
  EXPECT_EQ(refunds[0].total(), 10800);
  EXPECT_TRUE(refunds[0].header.contains(QStringLiteral("   ВОЗВРАТ 80.00")));
  EXPECT_TRUE(refunds[0].header.contains(QStringLiteral("   УДЕРЖАНО 28.00")));
  EXPECT_EQ(sales[0].number, 52);
  EXPECT_EQ(sales[0].total(), 2800);
  // Cash falls by 80.00: 108.00 paid out, 28.00 taken back in.
  EXPECT_EQ(model->cashKopecks(), 100000 - 8000);
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('|').toStdString();

  const auto r = seed.first("SELECT * FROM RET_TICKET WHERE TICKET = ?", {ticket});
  ASSERT_TRUE(r);
  // The return record keeps the refund's number, 80.00 paid and 20.00 profit, which is 20 % of the
  // 100.00 fare; fee and commission are zero on it.
  EXPECT_EQ(r->toInt("CHECK_INF"), 51);
  EXPECT_DOUBLE_EQ(r->toDouble("ITOGO"), 80.0);
  EXPECT_DOUBLE_EQ(r->toDouble("PROFIT"), 20.0);
  EXPECT_DOUBLE_EQ(r->toDouble("ST_TAKE"), 0.0);
  EXPECT_DOUBLE_EQ(r->toDouble("KOMISSION"), 0.0);
  EXPECT_EQ(r->toInt("CASHIER"), 1);
  // The sold ticket points back to the refund receipt.
  EXPECT_EQ(seed.scalar("SELECT CHECK_INF_RET FROM TICKET WHERE TICKET = ?", {ticket}).toInt(), 51);
  const auto s = seed.first("SELECT * FROM STORN");
  ASSERT_TRUE(s);
  // STORN ties retention receipt 52 to sale receipt 41 with the 28.00 retained.
  EXPECT_EQ(s->toInt("CHECK_INF"), 52);
  EXPECT_EQ(s->toInt("RET_CHECK"), 41);
  EXPECT_DOUBLE_EQ(s->toDouble("SUMMA"), 28.0);
}

TEST_F(TicketReturnTest, RefundReceiptOutcomesKeepUndoOrMarkThePendingRecord) {
  struct Case {
    const char* name;
    std::vector<fiscal::ServiceEmulator::Fault> faults;
    ReturnResult result;
    int retTickets;  // RET_TICKET rows of the ticket afterwards
    int checkInf;    // their receipt number
    QString mark;    // the ticket's reconciliation mark
  };
  const std::vector<Case> cases = {
      {"registered", {}, ReturnResult::Done, 1, 51, QString()},
      {"not registered: the pending row is taken back",
       {{.path = "/freceipt", .keepDocNumber = true}},
       ReturnResult::Failed,
       0,
       0,
       QString()},
      {"unknown: kept pending and marked",
       {{.path = "/freceipt", .dropAfterPrint = true},
        {.path = "/cyclestate", .skip = 3, .count = 4, .status = 503}},
       ReturnResult::Unknown,
       1,
       0,
       money::kMarkReturnPending},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Later cases start from a new fixture, the previous one having been torn down at the end of
    // its iteration.
    if (&c != &cases.front()) SetUp();
    // Failures are queued before the return so they hit its own requests.
    for (const auto& f : c.faults) emulator->addFault(f);
    // Full refund: a basis given, so no retention receipt follows.
    EXPECT_EQ(returnAt(hourBefore, nullptr, {}, true), c.result);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RET_TICKET WHERE TICKET = ?", {ticket}), c.retTickets);
    if (c.retTickets > 0) {
      EXPECT_EQ(count("SELECT CHECK_INF FROM RET_TICKET WHERE TICKET = ?", {ticket}), c.checkInf);
    }
    const auto t =
        seed.first("SELECT RET_TICKET, RECONCILE FROM TICKET WHERE TICKET = ?", {ticket});
    ASSERT_TRUE(t);
    // Compared trimmed, so padding in the stored mark does not matter.
    EXPECT_EQ(t->toString("RECONCILE").trimmed(), c.mark);
    // The ticket's RET_TICKET link is set exactly when a return row remains.
    EXPECT_EQ(t->toInt("RET_TICKET") != 0, c.retTickets > 0);
    if (!c.mark.isEmpty()) {
      // The reconciliation lists it, and the number found there completes the return.
      const auto listed = money::TicketsToReconcile(seed, 0);
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_TRUE(listed[0].pendingReturn);
      // Recording receipt 51 as found fills in the pending row's number, after which the ticket no
      // longer needs reconciling.
      money::RecordReconciliation(seed, 1, 1, listed[0], {true, 51, false});
      EXPECT_EQ(count("SELECT CHECK_INF FROM RET_TICKET WHERE TICKET = ?", {ticket}), 51);
      EXPECT_TRUE(money::TicketsToReconcile(seed, 0).empty());
    }
    // The last case is left to the framework's TearDown, which would otherwise run twice on it.
    if (&c != &cases.back()) TearDown();
  }
}

TEST_F(TicketReturnTest, SecondReturnIsRefusedAndPrintsNothing) {
  ASSERT_EQ(returnAt(hourBefore), ReturnResult::Done);
  // Journal size after the first return, to show the refusal adds nothing.
  const int printed = model->journal().size();
  const auto again = find();
  ASSERT_TRUE(again);
  // The search still finds the ticket but flags it as returned.
  EXPECT_TRUE(again->returned);
  msgs.shown.clear();
  // Refused before anything is printed or recorded.
  EXPECT_EQ(returnAt(hourBefore), ReturnResult::AlreadyDone);
  EXPECT_TRUE(msgs.shown.contains(QStringLiteral(" Билет уже возвращен ")))
      << msgs.shown.join('|').toStdString();
  EXPECT_EQ(model->journal().size(), printed);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RET_TICKET WHERE TICKET = ?", {ticket}), 1);
}

TEST_F(TicketReturnTest, ExtrasHandedInAreRefundedOthersBecomeFees) {
  // Adds an extra to the fixture ticket with its sum and receipt and returns the key reported as
  // RTICKET_DOP.
  auto extra = [&](int checkInf, double summa) {
    return seed
        .first("EXECUTE PROCEDURE INS_TICKET_DOP (?, 1, ?, 1, ?, 1, 1, 0)",
               {ticket, summa, checkInf})
        ->toInt("RTICKET_DOP");
  };
  const int handed = extra(42, 15.0);
  const int kept = extra(43, 10.0);
  const int before = extra(44, 7.0);
  // The third extra already has refund receipt 60, so it counts as returned before.
  seed.exec("UPDATE TICKET_DOP SET CHECK_INF_RET = 60 WHERE TICKET_DOP = ?", {before});

  ASSERT_EQ(returnAt(hourBefore), ReturnResult::Done);
  auto extras = ret->extras(ticket);
  ASSERT_EQ(extras.size(), 3u);
  // Only the first extra is marked handed in; the others are not.
  for (auto& e : extras) e.handedIn = e.key == handed;
  // 2 matches the two extras without a refund number; the one returned before is left as it was,
  // as checked at the end.
  EXPECT_EQ(ret->processExtras(*find(), extras, false, 0, today), 2);

  // One refund of its own for the extra handed in; the other's money becomes a fee of code 22.
  const auto refunds = documents(*model, fiscal::DocKind::Return);
  ASSERT_EQ(refunds.size(), 2);
  // 15.00, the handed-in extra, printed as a refund of its own after the ticket's.
  EXPECT_EQ(refunds[1].total(), 1500);
  const int number = refunds[1].number;
  EXPECT_EQ(count("SELECT CHECK_INF_RET FROM TICKET_DOP WHERE TICKET_DOP = ?", {handed}), number);
  EXPECT_EQ(count("SELECT CHECK_INF FROM RET_TICKET WHERE TICKET_DOP = ?", {handed}), number);
  // The extra not handed in gets its own receipt 43, the number the fee also carries.
  EXPECT_EQ(count("SELECT CHECK_INF_RET FROM TICKET_DOP WHERE TICKET_DOP = ?", {kept}), 43);
  const auto fee = seed.first(
      "SELECT D.*, S.KOD_REP FROM DUES D LEFT JOIN SERVICE S ON "
      "S.SERVICE = D.SERVICE");
  ASSERT_TRUE(fee);
  EXPECT_DOUBLE_EQ(fee->toDouble("SUMMA"), 10.0);
  EXPECT_EQ(fee->toInt("CHECK_INF"), 43);
  // The fee's text names the missing receipt 43.
  EXPECT_EQ(fee->toString("INF_SERVICE"), QStringLiteral("Отсутствует чек 43"));
  // The extra returned before is left alone.
  EXPECT_EQ(count("SELECT COUNT(*) FROM RET_TICKET WHERE TICKET_DOP = ?", {before}), 0);
  EXPECT_EQ(count("SELECT CHECK_INF_RET FROM TICKET_DOP WHERE TICKET_DOP = ?", {before}), 60);
}

TEST_F(TicketReturnTest, SellingStationCopyIsFoundByKeyAndStation) {
  // The ticket was sold here by the desk of station 2002 linked to us; its copy there names
  // our key and our station. Another station's copy with the same key must stay untouched.
  dm->ReportCode = 2001;
  // Receipt 45, sold for station 2002.
  const int sold = sell(6, 45, 0, 2002);
  const QString far = testsupport::freshDatabase(db::DbKind::Station, false);
  db::Database farDb("return-far");
  farDb.open(far, testsupport::testCredentials());
  // Two copies naming our ticket in TICKET_ST: one for station 2001, one for 2003.
  farDb.exec("INSERT INTO TICKET (TICKET, TICKET_ST, STATION, ITOGO) VALUES (1, ?, 2001, 108)",
             {sold});
  farDb.exec("INSERT INTO TICKET (TICKET, TICKET_ST, STATION, ITOGO) VALUES (2, ?, 2003, 55)",
             {sold});

  const auto t = ret->find({45, 1, today, QStringLiteral("101"), 2002});
  ASSERT_TRUE(t) << msgs.shown.join('|').toStdString();
  const auto in = ret->inputFor(*t, today, hourBefore, false, std::nullopt);
  ASSERT_TRUE(in);
  const returns::Decision d = returns::decideReturn(*in);
  returns::TicketReturn::Context c;
  c.receipt = {45, QStringLiteral("101"), today, 3, 0, 1, {}};
  // The selling station's database is reached through this path during execute.
  c.saleStationBase = far;
  ASSERT_EQ(ret->execute(*t, d, c), ReturnResult::Done) << msgs.shown.join('|').toStdString();

  const auto mine = farDb.first("SELECT * FROM TICKET WHERE TICKET = 1");
  const auto other = farDb.first("SELECT * FROM TICKET WHERE TICKET = 2");
  // Our copy gets the return key, the returning station and the new receipt number, with the same
  // 20.00 profit as here.
  EXPECT_EQ(mine->toInt("RET_TICKET"), ret->retTicket());
  EXPECT_EQ(mine->toInt("STATION_RET"), 2001);
  EXPECT_EQ(mine->toInt("CHECK_INF_RET"), ret->newCheckNo());
  EXPECT_DOUBLE_EQ(mine->toDouble("PROFIT"), 20.0);
  // The 2003 copy, with the same TICKET_ST, is not touched.
  EXPECT_TRUE(other->isNull("RET_TICKET"));
  // The local return record keeps the selling station 2002.
  EXPECT_EQ(seed.scalar("SELECT TICKET_SEL_ST FROM RET_TICKET WHERE TICKET = ?", {sold}).toInt(),
            2002);
}

TEST_F(TicketReturnTest, AutomationDriverPrintsTheSameReturnWithItsLineCodes) {
  // Drops the service fixture and reopens with the automation driver on a new database.
  TearDown();
  open(false);
  ASSERT_EQ(returnAt(hourBefore), ReturnResult::Done) << msgs.shown.join('|').toStdString();
  const auto refunds = documents(*model, fiscal::DocKind::Return);
  const auto sales = documents(*model, fiscal::DocKind::Receipt);
  ASSERT_EQ(refunds.size(), 1);
  ASSERT_EQ(sales.size(), 1);
  EXPECT_EQ(refunds[0].total(), 10800);
  EXPECT_EQ(sales[0].total(), 2800);
  QList<int> codes;
  for (const auto& l : refunds[0].lines) codes << l.code;
  // The refund prints four lines and the retention receipt three, each with its own line code.
  EXPECT_EQ(codes, (QList<int>{520, 517, 521, 524}));
  codes.clear();
  for (const auto& l : sales[0].lines) codes << l.code;
  EXPECT_EQ(codes, (QList<int>{963, 973, 974}));
  // The return record takes the number the driver gave the refund.
  EXPECT_EQ(count("SELECT CHECK_INF FROM RET_TICKET WHERE TICKET = ?", {ticket}),
            refunds[0].number);
  EXPECT_DOUBLE_EQ(seed.scalar("SELECT SUMMA FROM STORN").toDouble(), 28.0);
}
