// The cash in / cash out window driven with key events against a real embedded demo database
// and the driver service emulator: cash put in and collected with the register's cash moving,
// the float kept in the register, a register that refuses or never answers, the correction
// receipts; and the register's cash agreeing with the period's figures after sales, baggage
// and cash moves.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "money/control_tape.h"
#include "money/zperiod.h"
#include "payments/baggage.h"
#include "payments/fee.h"
#include "payments/ui/fm_in_money.h"
#include "payments/unfinished_payments.h"
#include "tests/payments/payments_desk.h"
#include "tests/ui/ui_test_util.h"

namespace {

using paytest::press;
using paytest::type;

class CashMovesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<paytest::Desk>("cashdesk");
    w = std::make_unique<payments::TFmIn_Money>(*desk->dm);
    uitest::showActive(w.get());
    msgs.shown.clear();
  }
  void TearDown() override {
    w.reset();
    desk.reset();
  }
  // One cash move through the window: the kind, the amount, "ДА".
  void move(int kind, const QString& amount) {
    w->form().focus(w->CbInf);
    w->CbInf->setCurrentIndex(0);
    for (int i = 0; i < kind; ++i) press(Qt::Key_Down);
    ASSERT_EQ(w->CbInf->currentIndex(), kind);
    press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w->EdSumma);
    type(amount);
    press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w->btYes) << shown();
    press(Qt::Key_Return);
  }
  qint64 cash() const { return desk->model->cashKopecks(); }
  int rows(const char* table) {
    return desk->seed.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
  }
  std::string shown() const { return msgs.shown.join('|').toStdString(); }

  testsupport::ScriptedMessages msgs;
  std::unique_ptr<paytest::Desk> desk;
  std::unique_ptr<payments::TFmIn_Money> w;
};

}  // namespace

TEST_F(CashMovesWindowTest, CashInAndCollectionMoveTheRegistersCashAndKeepTheFloat) {
  const qint64 start = cash();
  w->form().focus(w->CbInf);
  press(Qt::Key_Return);
  press(Qt::Key_Return);  // no amount
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Не указана сумма ")));
  type("500");
  press(Qt::Key_Return);
  EXPECT_EQ(w->LConfirm->text(), QStringLiteral("СУММА 500.00ГРН ВЫ УВЕРЕНЫ ? "));
  press(Qt::Key_Return);
  EXPECT_EQ(cash(), start + 50000) << shown();
  auto in = desk->seed.first("SELECT * FROM IN_MONEY ORDER BY IN_MONEY DESC");
  ASSERT_TRUE(in);
  EXPECT_DOUBLE_EQ(in->toDouble("SUMMA"), 500.0);
  EXPECT_EQ(in->toInt("CHECK_INF"), 1);
  EXPECT_EQ(in->toInt("CASHIER"), 1);
  EXPECT_EQ(in->toInt("CHECKOUT"), 1);
  EXPECT_GT(in->toInt("Z_OTCH"), 0);
  EXPECT_EQ(QApplication::focusWidget(), w->CbInf);
  EXPECT_TRUE(w->EdSumma->text().isEmpty());
  EXPECT_TRUE(desk->logLines().last().contains(QStringLiteral(">Внос:500.00")));
  EXPECT_TRUE(desk->logLines().last().endsWith(QStringLiteral(">Код:14")));

  move(2, "300");
  EXPECT_EQ(cash(), start + 20000) << shown();
  auto out = desk->seed.first("SELECT * FROM IN_MONEY ORDER BY IN_MONEY DESC");
  ASSERT_TRUE(out);
  EXPECT_DOUBLE_EQ(out->toDouble("SUMMA"), -300.0);
  EXPECT_EQ(out->toInt("CHECK_INF"), 1);
  EXPECT_TRUE(desk->logLines().last().endsWith(QStringLiteral(">Код:15")));

  // The float stays in the register: with 100.00 of float, 100.01 of the 200.00 is refused.
  desk->dm->QSetting.set("REST_CHECKBOX", 100.0);
  struct Case {
    const char* amount;
    bool taken;
  };
  for (const Case& c : {Case{"100.01", false}, Case{"100", true}}) {
    SCOPED_TRACE(c.amount);
    msgs.shown.clear();
    const int before = rows("IN_MONEY");
    const qint64 had = cash();
    move(1, c.amount);
    if (c.taken) {
      EXPECT_EQ(cash(), had - 10000);
      EXPECT_EQ(rows("IN_MONEY"), before + 1);
    } else {
      EXPECT_TRUE(msgs.contains(QStringLiteral(" В кассе отсутствует указанная сумма ")))
          << shown();
      EXPECT_EQ(cash(), had);
      EXPECT_EQ(rows("IN_MONEY"), before);
    }
  }
}

TEST_F(CashMovesWindowTest, ARegisterThatRefusesOrDoesNotAnswer) {
  struct Case {
    const char* name;
    fiscal::ServiceEmulator::Fault fault;
    bool moved;  // the register took the cash all the same
    bool kept;   // the record stays, marked
  };
  fiscal::ServiceEmulator::Fault refuse;
  refuse.path = QStringLiteral("/sinput");
  refuse.status = 500;
  refuse.body = "{\"error\":\"refused\"}";
  fiscal::ServiceEmulator::Fault silent;
  silent.path = QStringLiteral("/sinput");
  silent.dropAfterPrint = true;
  for (const Case& c :
       {Case{"refused", refuse, false, false}, Case{"no answer", silent, true, true}}) {
    SCOPED_TRACE(c.name);
    msgs.shown.clear();
    desk->emulator->clearFaults();
    desk->emulator->addFault(c.fault);
    const qint64 had = cash();
    const int journal = rows("REPORT_ER");
    const int before = rows("IN_MONEY");
    move(0, "70");
    EXPECT_TRUE(msgs.contains(QStringLiteral(" Ошибка при выполнении операции "))) << shown();
    EXPECT_EQ(cash(), had + (c.moved ? 7000 : 0));
    if (!c.kept) {
      EXPECT_EQ(rows("IN_MONEY"), before);
      continue;
    }
    auto row = desk->seed.first("SELECT * FROM IN_MONEY ORDER BY IN_MONEY DESC");
    ASSERT_TRUE(row);
    EXPECT_EQ(rows("IN_MONEY"), before + 1);
    EXPECT_EQ(row->toInt("CHECK_INF"), 0);
    EXPECT_EQ(row->toString("RECONCILE").trimmed(), QStringLiteral("T"));
    EXPECT_DOUBLE_EQ(row->toDouble("SUMMA"), 70.0);
    EXPECT_GT(rows("REPORT_ER"), journal);
  }
  desk->emulator->clearFaults();
}

TEST_F(CashMovesWindowTest, CorrectionsRecordWhatTheReceiptMoved) {
  move(0, "1000");
  const int receipts = desk->receipts().size();
  // A return correction of the fare and the station fee.
  w->form().focus(w->CbInf);
  press(Qt::Key_F2);
  ASSERT_EQ(QApplication::focusWidget(), w->CbCorInf);
  press(Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), w->sgCorTicket);
  EXPECT_TRUE(w->GbCor->isVisible());
  w->sgCorTicket->setCurrentCell(0, 1);
  type("100");
  press(Qt::Key_Return);
  // F5 asks the row's amount: a wrong one is refused, a right one taken.
  msgs.answer(QStringLiteral("5x"));
  press(Qt::Key_F5);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Не верно указана сумма ")));
  msgs.answer(QStringLiteral("5"));
  press(Qt::Key_F5);
  EXPECT_EQ(w->EdCor_Itog->text(), QStringLiteral("105.00"));
  press(Qt::Key_F2);
  ASSERT_EQ(desk->receipts().size(), receipts + 1) << shown();
  const fiscal::Document back = desk->receipts().last();
  EXPECT_EQ(back.kind, fiscal::DocKind::Return);
  EXPECT_EQ(back.cash, 10500);
  auto cor = desk->seed.first("SELECT * FROM COR_TICKET");
  ASSERT_TRUE(cor);
  EXPECT_DOUBLE_EQ(cor->toDouble("PRICE"), -100.0);
  EXPECT_DOUBLE_EQ(cor->toDouble("ST_TAKE"), -5.0);
  EXPECT_DOUBLE_EQ(cor->toDouble("ITOGO"), -105.0);
  EXPECT_EQ(cor->toInt("CHECK_INF"), back.number);
  EXPECT_EQ(w->corrections().size(), 1u);
  EXPECT_TRUE(w->EdCor_Itog->text() == QStringLiteral("0.00"));
  EXPECT_TRUE(desk->logLines().last().endsWith(QStringLiteral(">Код:13")));

  // Takings of station services only: a RECT row and no ticket correction.
  w->form().focus(w->CbInf);
  press(Qt::Key_F2);
  w->CbCorInf->setCurrentIndex(1);
  press(Qt::Key_Return);
  w->sgCorTicket->setCurrentCell(payments::Services, 1);
  type("40");
  press(Qt::Key_F2);
  ASSERT_EQ(desk->receipts().size(), receipts + 2) << shown();
  EXPECT_EQ(desk->receipts().last().kind, fiscal::DocKind::Receipt);
  EXPECT_EQ(rows("COR_TICKET"), 1);
  auto rect = desk->seed.first("SELECT * FROM RECT");
  ASSERT_TRUE(rect);
  EXPECT_DOUBLE_EQ(rect->toDouble("SUMMA"), 40.0);
  EXPECT_EQ(rect->toInt("CHECK_INF"), desk->receipts().last().number);

  // "Корректирующий билет !!!": printed, nothing recorded.
  w->cbCorTicket->setChecked(true);
  w->sgCorTicket->setCurrentCell(0, 1);
  type("10");
  press(Qt::Key_F2);
  EXPECT_EQ(desk->receipts().size(), receipts + 3) << shown();
  EXPECT_EQ(rows("COR_TICKET"), 1);
  EXPECT_EQ(rows("RECT"), 1);
}

// The register's cash and the period's cash figures agree after a shift of sales, baggage
// tickets, cash put in and taken out and a correction.
TEST_F(CashMovesWindowTest, RegisterAndPeriodAgreeAfterAShift) {
  const QDate date = QDate::currentDate().addDays(2);
  const sale::SaleOutcome a = desk->sell("105", 3, date);
  const sale::SaleOutcome b = desk->sell("105", 6, date);
  ASSERT_TRUE(a.sold() && b.sold());
  fiscal::DeskRegister reg(desk->dm->Fp);
  payments::Baggage baggage(*desk->dm, reg, 0);
  QString message;
  const auto trip = baggage.findTrip("105", &message);
  ASSERT_TRUE(trip);
  // The second trip's baggage carries VAT, which its receipt takes with the price.
  payments::BaggageTrip vatTrip = *trip;
  vatTrip.kind = QStringLiteral("ВНР");
  for (const auto& [seat, sold] : {std::pair{3, a}, std::pair{6, b}}) {
    const auto offer =
        baggage.price(seat == 3 ? *trip : vatTrip,
                      {QString::number(seat), QString::number(sold.checkInf), date, 1}, &message);
    ASSERT_TRUE(offer) << message.toStdString();
    EXPECT_EQ(offer->vat > 0, seat == 6);
    ASSERT_TRUE(baggage.sell(*offer, payments::PayKind::Cash, 0).registered());
  }
  // A person's fee paid and part of it given back on the same register.
  payments::Fees fees(money::deskOf(*desk->dm, reg), payments::feeLimitsOf(*desk->dm));
  const auto service = fees.services(QStringLiteral("дисп"), false);
  ASSERT_FALSE(service.empty());
  payments::FeeEntry fee{service.front(), 0, QStringLiteral("Петренко"),
                         QStringLiteral("за "
                                        "стоянку"),
                         4550};
  ASSERT_TRUE(fees.pay(fee, false).paid());
  fee.amount = -1225;
  ASSERT_TRUE(fees.pay(fee, false).paid());
  move(0, "250");
  move(2, "120.50");
  w->form().focus(w->CbInf);
  press(Qt::Key_F2);
  press(Qt::Key_Return);
  w->sgCorTicket->setCurrentCell(0, 1);
  type("12.30");
  press(Qt::Key_F2);
  ASSERT_EQ(rows("COR_TICKET"), 1) << shown();

  db::Database& db = desk->dm->DbStation;
  const double figures = money::ZPeriodCash(db, 1, 1);
  EXPECT_EQ(base::moneyKopecks(figures), cash());
  // The same figure summed row by row, as a database without the server's sum does.
  const int period = money::ZPeriodOf(db, 1, 1).period;
  const double byRows = money::ZPeriodSums(db, 1, 1, money::TerminalFilter::Cash, period).revenue +
                        money::ZInMoneySum(db, 1, 1, period);
  EXPECT_EQ(base::moneyKopecks(byRows), cash());

  // The day's control tape finds every operation it can look up, and no receipt number is
  // missing between its lines: the cash moves write their lines too.
  const QDate today = QDate::currentDate();
  const money::ControlTape tape =
      money::ReadControlTape(db, desk->dm->logFileName(1, today), 1, today);
  ASSERT_EQ(tape.status, money::ControlTape::Status::Ok);
  EXPECT_TRUE(tape.missingInBase().empty());
  EXPECT_TRUE(money::MissingReceipts(tape).empty());
}

// A desk that stopped between writing a baggage place or a cash move and writing the
// register's answer leaves the row with receipt number 0: the next login marks it, journals it
// and tells the cashier once; rows of another desk, rows with a number and rows already marked
// stay as they are, and without the register in use nothing is marked.
TEST_F(CashMovesWindowTest, RowsAStoppedDeskLeftAreMarkedAtTheNextLogin) {
  const QDate date = QDate::currentDate().addDays(2);
  const sale::SaleOutcome sold = desk->sell("105", 4, date);
  ASSERT_TRUE(sold.sold());
  db::Database& db = desk->seed;
  // What the baggage and cash steps write before asking the register, for desks 1 and 2.
  auto extra = [&](int checkout) {
    const auto row = db.first("EXECUTE PROCEDURE INS_BAGGAGE_EXTRA(?, 1, 9, 20, 0, 1, ?, 0, 0, 0)",
                              {sold.ticket, checkout});
    return row ? row->toInt("RTICKET_DOP") : 0;
  };
  auto cashMove = [&](int checkout, int checkInf) {
    const int key = static_cast<int>(db.generator("IN_MONEY"));
    db.exec(
        "INSERT INTO IN_MONEY (IN_MONEY, CASHIER, CHECKOUT, SUMMA, INF, CHECK_INF) "
        "VALUES (?, 1, ?, 75, 'СЛ.ВНОС', ?)",
        {key, checkout, checkInf});
    return key;
  };
  const int ourExtra = extra(1), theirExtra = extra(2);
  const int ourMove = cashMove(1, 0), theirMove = cashMove(2, 0), numbered = cashMove(1, 1);
  auto mark = [&](const char* table, int key) {
    return db
        .scalar(QStringLiteral("SELECT COALESCE(RECONCILE, '-') FROM %1 WHERE %1 = ?").arg(table),
                {key})
        .toString();
  };
  const int journalBefore = db.scalar("SELECT COUNT(*) FROM REPORT_ER").toInt();

  // Debug mode: a row with number 0 is how every operation ends there.
  desk->dm->QSetting.set(QStringLiteral("CHECK_INF"), QStringLiteral("F"));
  EXPECT_TRUE(payments::MarkUnfinishedPayments(*desk->dm).isEmpty());
  EXPECT_EQ(mark("IN_MONEY", ourMove), "-");
  desk->dm->QSetting.set(QStringLiteral("CHECK_INF"), QStringLiteral("T"));

  msgs.shown.clear();
  payments::AfterLogin(*desk->dm);
  ASSERT_EQ(msgs.shown.size(), 1) << shown();
  EXPECT_TRUE(msgs.shown[0].contains(QStringLiteral("Сверить багаж %1").arg(ourExtra))) << shown();
  EXPECT_TRUE(msgs.shown[0].contains(QStringLiteral("(запись %1)").arg(ourMove))) << shown();
  EXPECT_EQ(mark("TICKET_DOP", ourExtra), "T");
  EXPECT_EQ(mark("IN_MONEY", ourMove), "T");
  for (auto [table, key] : {std::pair{"TICKET_DOP", theirExtra}, std::pair{"IN_MONEY", theirMove},
                            std::pair{"IN_MONEY", numbered}})
    EXPECT_EQ(mark(table, key), "-") << table << key;
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM REPORT_ER").toInt(), journalBefore + 2);
  // Marked rows are guarded: the desk's clean-up can no longer take them away.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TICKET_DOP WHERE TICKET_DOP = ?", {ourExtra}).toInt(),
            1);

  // Told once: the next login finds nothing new.
  msgs.shown.clear();
  payments::AfterLogin(*desk->dm);
  EXPECT_TRUE(msgs.shown.isEmpty()) << shown();
}

// A desk on the automation driver registers the same operations: the baggage receipt with its
// line code, cash put in and collected, a return correction with its VAT line, and the
// period's figures still agree with the register.
TEST(CashMovesAutomation, TheAutomationDriverRegistersBaggageAndCashMovesAlike) {
  testsupport::ScriptedMessages msgs;
  paytest::Desk desk("autodesk", paytest::Driver::Automation);
  ASSERT_FALSE(desk.dm->Fp.usesService());
  const QDate date = QDate::currentDate().addDays(2);
  const sale::SaleOutcome sold = desk.sell("105", 8, date);
  ASSERT_TRUE(sold.sold()) << msgs.shown.join('|').toStdString();
  fiscal::DeskRegister reg(desk.dm->Fp);
  payments::Baggage baggage(*desk.dm, reg, 0);
  QString message;
  const auto trip = baggage.findTrip("105", &message);
  ASSERT_TRUE(trip);
  const auto offer = baggage.price(
      *trip, {QStringLiteral("8"), QString::number(sold.checkInf), date, 2}, &message);
  ASSERT_TRUE(offer) << message.toStdString();
  ASSERT_TRUE(baggage.sell(*offer, payments::PayKind::Cash, 0).registered())
      << msgs.shown.join('|').toStdString();
  const fiscal::Document bag = desk.model->journal().last();
  EXPECT_EQ(bag.source, QStringLiteral("automation"));
  ASSERT_FALSE(bag.lines.isEmpty());
  EXPECT_EQ(bag.lines[0].code, 736 + 2);
  EXPECT_EQ(bag.cash, offer->total());

  payments::CashMoves moves(*desk.dm, reg);
  const qint64 had = desk.model->cashKopecks();
  EXPECT_TRUE(moves.move(payments::CashMoveKind::In, 10000).ok());
  EXPECT_TRUE(moves.move(payments::CashMoveKind::OutForCollection, 2550).ok());
  EXPECT_EQ(desk.model->cashKopecks(), had + 10000 - 2550);
  // A return correction of the fare and its VAT: both lines printed, both recorded.
  payments::Correction c;
  c.cashier = 1;
  c.amounts[payments::Fare] = 1000;
  c.amounts[payments::Vat] = 200;
  QString refused;
  ASSERT_TRUE(moves.correct(c, &refused).registered()) << refused.toStdString();
  EXPECT_EQ(desk.model->journal().last().lines.size(), 2);
  EXPECT_EQ(desk.model->cashKopecks(), had + 10000 - 2550 - 1200);
  EXPECT_EQ(base::moneyKopecks(money::ZPeriodCash(desk.dm->DbStation, 1, 1)),
            desk.model->cashKopecks());
}
