// The sale window driven with key events on the offscreen platform, against a real embedded
// demo database and the driver service emulator on a free port of 127.0.0.1 (or the
// automation emulator). The tests stay in one file because they share the desk fixture and the
// key helpers that walk the window field by field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <map>
#include <memory>

#include "app/fm_cashier_place.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "fiscal/emulator/automation_emulator.h"
#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"
#include "money/registration.h"
#include "sale/sale_flow.h"
#include "sale/ui/debug_pane.h"
#include "sale/ui/fm_calculator.h"
#include "sale/ui/fm_mcashier.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/ui/fit_check.h"
#include "tests/ui/ui_test_util.h"
#include "ui/formbase.h"

namespace {

const QDate kToday = QDate::currentDate();

// Typed character by character, Cyrillic letters too.
void typeInto(QWidget* w, const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The lists are views over models: their cells are read through the model.
int rowCount(const QTableView* v) {
  return v->model()->rowCount();
}
QString cell(const QTableView* v, int row, int column) {
  return v->model()->index(row, column).data().toString();
}
int currentRow(const QTableView* v) {
  return v->currentIndex().row();
}

// A desk of the demo station with its register emulator (the driver service's, or with
// service false the automation driver's); the cashier 101 is logged in with an open register
// period unless a test logs in through the login window itself.
class Desk {
 public:
  explicit Desk(int desk = 1, bool loggedIn = true, bool service = true) : desk_(desk) {
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    seed.open(path, testsupport::testCredentials());
    model = std::make_shared<fiscal::RegisterModel>();
    static int n = 0;
    workDir = testsupport::tempDir() + "/saledesk" + QString::number(n++);
    QDir().mkpath(workDir);
    writeFile("station.ini", (path + "\r\n" + QString::number(desk) + "\r\n").toUtf8());
    if (service) {
      emulator = std::make_unique<fiscal::ServiceEmulator>(model);
      EXPECT_NE(emulator->start(0), 0);
      writeFile("station.fp", "COM: 4\r\n");
    }
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    EXPECT_EQ(dm->DataModuleCreate(workDir), desk::TDmSt::StartResult::Ready);
    if (service) {
      dm->Fp.config.servicePort = emulator->port();
      dm->Fp.config.timeoutMs = 3000;
    } else {
      dm->Fp.automationFactory = fiscal::emulatorFactory(model);
      dm->Fp.driver.DriverName = "M301Manager";
    }
    if (loggedIn) {
      EXPECT_TRUE(dm->Fp.ConnectRegister());
      dm->CurCashier = 1;
      dm->CashierNomer = "101";
      dm->CashierName = QStringLiteral("Петренко Олена Іванівна");
      seed.exec("EXECUTE PROCEDURE INS_Z_OTCH(?, ?)", {1, desk});
    }
  }
  void writeFile(const QString& name, const QByteArray& text) {
    QFile f(workDir + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(text);
  }
  int deskCruiseWork() {
    return seed.scalar("SELECT CRUISE_WORK FROM CHECKOUT WHERE CHECKOUT = ?", {desk_}).toInt();
  }
  QList<fiscal::Document> documents(fiscal::DocKind kind) const {
    QList<fiscal::Document> out;
    for (const auto& d : model->journal())
      if (d.kind == kind) out << d;
    return out;
  }
  QList<fiscal::Document> receipts() const { return documents(fiscal::DocKind::Receipt); }

  int desk_;
  QString path;
  db::Database seed{"seed"};
  std::shared_ptr<fiscal::RegisterModel> model;
  std::unique_ptr<fiscal::ServiceEmulator> emulator;
  QString workDir;
  std::unique_ptr<desk::TDmSt> dm;
};

class SaleWindowTest : public ::testing::Test {
 protected:
  // prepare: changes to the demo settings before the window opens.
  void open(int desk = 1, const std::function<void(db::Database&)>& prepare = {}) {
    w.reset();
    d = std::make_unique<Desk>(desk, true, service);
    if (prepare) {
      prepare(d->seed);
      d->dm->QSetting.load(d->dm->DbStation);
    }
    msgs.shown.clear();
    w = std::make_unique<sale::TFmMCashier>(*d->dm, 0);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  void TearDown() override {
    w.reset();
    d.reset();
  }

  QWidget* current() const { return w->form().current(); }
  std::string shown() const { return msgs.shown.join('|').toStdString(); }
  // A key pressed where the focus is, as the cashier presses it.
  void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), mods);
  }
  void typeText(const QString& text) { typeInto(QApplication::focusWidget(), text); }
  // Runs `drive` in the change calculator once F11 has opened it, then closes it with F10 (and
  // for sure, so that a failed check cannot leave the test waiting in it).
  void calculator(const std::function<void(sale::TFmCalculator*)>& drive) {
    uitest::whenModal([drive](QWidget* modal) {
      auto* c = qobject_cast<sale::TFmCalculator*>(modal);
      if (!c) {
        ADD_FAILURE() << "another window is modal";
        modal->close();
        return;
      }
      drive(c);
      uitest::press(Qt::Key_F10);
      if (c->isVisible()) {
        ADD_FAILURE() << "F10 left the calculator open";
        c->reject();
      }
    });
  }
  void enter() { press(Qt::Key_Return); }

  // Destination typed and picked from the station grid.
  void pickDestination(const QString& typed) {
    w->form().focus(w->EdFStation);
    press(Qt::Key_Escape);
    typeText(typed);
    ASSERT_TRUE(w->DBGStation->isVisible());
    enter();
    ASSERT_EQ(current(), w->DBGStation);
    enter();
    ASSERT_EQ(current(), w->DtSelTicket) << shown();
  }
  // Date moved by days with the arrows, time confirmed, the trip list shown.
  void listTrips(int days) {
    ASSERT_EQ(current(), w->DtSelTicket);
    for (int i = 0; i < std::abs(days); ++i) press(days > 0 ? Qt::Key_Up : Qt::Key_Down);
    enter();
    ASSERT_EQ(current(), w->DtHour);
    enter();
  }
  // Moves down the trip grid to the trip with this number and chooses it.
  void chooseTrip(const QString& nomer) {
    ASSERT_EQ(current(), w->DBGRet_Cruise_St) << shown();
    auto* g = w->DBGRet_Cruise_St;
    for (int i = 0; i < rowCount(g) && cell(g, currentRow(g), 0) != nomer; ++i) press(Qt::Key_Down);
    ASSERT_EQ(cell(g, currentRow(g), 0), nomer);
    enter();
    ASSERT_EQ(current(), w->cbDiscount) << shown();
  }
  // Category "Полный", the proposed seat, baggage pieces: the amount due is shown.
  void fullFareProposedSeat(const QString& baggage) {
    enter();
    ASSERT_EQ(current(), w->EdPlace);
    enter();
    ASSERT_EQ(current(), w->EdBg) << shown();
    typeText(baggage);
    enter();
  }
  db::Row ticket(int seat) {
    auto r = d->seed.first(
        "SELECT * FROM TICKET WHERE (CRUISE_WORK = ?) AND (SEAT = ?) "
        "AND ((RET_TICKET = 0) OR (RET_TICKET IS NULL))",
        {w->flow().cruiseWork, seat});
    return r ? *r : db::Row();
  }

  testsupport::ScriptedMessages msgs;
  bool service = true;  // the desk's register behind the driver service, else automation
  std::unique_ptr<Desk> d;
  std::unique_ptr<sale::TFmMCashier> w;
};

}  // namespace

TEST_F(SaleWindowTest, SellsATicketWithKeysAndProposesTheNextSeat) {
  open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Рабочее место кассира"));
  EXPECT_EQ(w->GbInf->title(), QStringLiteral(" Касса 1"));
  // The demo has a default destination: the window starts on the date.
  EXPECT_EQ(current(), w->DtSelTicket);
  EXPECT_EQ(w->cbDiscount->count(), 4);
  EXPECT_FALSE(w->sbTerminal->isVisible());

  pickDestination(QStringLiteral("жИт"));
  EXPECT_EQ(w->EdFStation->text(), QStringLiteral("Житомир"));
  EXPECT_EQ(w->SbMain->currentMessage(), w->form().hint(w->DtSelTicket));
  listTrips(1);
  EXPECT_EQ(w->LWeek->text(), sale::WeekdayName(kToday.addDays(1)));
  ASSERT_EQ(rowCount(w->DBGRet_Cruise_St), 3);
  EXPECT_EQ(cell(w->DBGRet_Cruise_St, 0, 0), "401");
  EXPECT_EQ(cell(w->DBGRet_Cruise_St, 0, 1), "06:45");
  EXPECT_TRUE(cell(w->DBGRet_Cruise_St, 0, 6).startsWith("   "));
  EXPECT_EQ(w->DtHour->time(), QTime(0, 0));

  chooseTrip("401");
  const int cw = w->flow().cruiseWork;
  ASSERT_GT(cw, 0);
  EXPECT_EQ(d->deskCruiseWork(), cw);
  EXPECT_FALSE(w->DBGRet_Cruise_St->isVisible());
  EXPECT_EQ(w->EdInfTime->text(), QStringLiteral(" Время отправления 06:45"));
  const int seat = w->EdPlace->text().toInt();
  ASSERT_GT(seat, 0);

  fullFareProposedSeat("1");
  ASSERT_EQ(current(), w->BtYes) << shown();
  const QString due = w->EdPrice->text();
  EXPECT_FALSE(due.isEmpty());
  enter();

  const db::Row t = ticket(seat);
  ASSERT_GT(t.toInt("TICKET"), 0) << shown();
  EXPECT_EQ(t.toInt("CHECK_INF"), d->model->lastDocNumber());
  EXPECT_GT(t.toInt("CHECK_INF"), 0);
  EXPECT_EQ(t.toInt("BAGGAGE"), 1);
  EXPECT_EQ(t.toInt("TO_ST"), 5);
  EXPECT_EQ(base::moneyText(t.toDouble("ITOGO")), due);
  const auto receipts = d->receipts();
  ASSERT_EQ(receipts.size(), 1);
  EXPECT_EQ(receipts[0].number, t.toInt("CHECK_INF"));
  EXPECT_EQ(receipts[0].cash, qRound64(t.toDouble("ITOGO") * 100));
  EXPECT_EQ(w->LCount->text(), QStringLiteral("Счетчик 1 на сумму ") + due);
  // The next seat is proposed on the same trip.
  EXPECT_EQ(current(), w->EdPlace);
  EXPECT_NE(w->EdPlace->text().toInt(), seat);
  EXPECT_GT(w->EdPlace->text().toInt(), 0);
  EXPECT_TRUE(w->EdBg->text().isEmpty());
  EXPECT_TRUE(w->BtYes->isVisible());

  // The seat just sold is refused when typed again; a seat above the bus as well.
  w->EdPlace->clear();
  typeText(QString::number(seat));
  enter();
  EXPECT_EQ(msgs.shown.value(msgs.shown.size() - 1),
            QStringLiteral(" Данное место не доступно для продажи "));
  EXPECT_EQ(current(), w->EdPlace);
  w->EdPlace->clear();
  typeText("99");
  enter();
  EXPECT_EQ(msgs.shown.value(msgs.shown.size() - 1),
            QStringLiteral(" Превышение допустимого к-ва мест "));
  EXPECT_EQ(current(), w->EdPlace);

  // The seat map shows the sold seat taken and lets the cashier pick a free one.
  press(Qt::Key_F2);
  ASSERT_TRUE(w->GbSeat->isVisible());
  EXPECT_TRUE(w->CbAllInfo->isChecked());
  EXPECT_EQ(w->sgSeat->item((seat - 1) / 20, (seat - 1) % 20)->text().trimmed(), "");
  press(Qt::Key_Escape);
  EXPECT_FALSE(w->GbSeat->isVisible());
  press(Qt::Key_F5);
  ASSERT_EQ(current(), w->sgSeat);
  w->sgSeat->setCurrentCell(0, 9);
  enter();
  EXPECT_EQ(w->EdPlace->text(), "10");
  EXPECT_EQ(current(), w->EdBg);

  // F4 in the seat field annuls the ticket just sold, and the window starts again.
  press(Qt::Key_F8);
  ASSERT_EQ(current(), w->EdPlace);
  press(Qt::Key_F4);
  EXPECT_GT(
      d->seed.scalar("SELECT RET_TICKET FROM TICKET WHERE TICKET = ?", {t.toInt("TICKET")}).toInt(),
      0)
      << shown();
  EXPECT_EQ(d->model->journal().last().kind, fiscal::DocKind::Return);
  EXPECT_EQ(current(), w->DtSelTicket);
  EXPECT_EQ(d->deskCruiseWork(), 0);
  EXPECT_EQ(w->LCount->text(), QStringLiteral("Счетчик 0 на сумму 0.00"));
}

// What the cashier reads beside the fields: each value of the chosen trip under a caption (the
// caption is the value's buddy), the trip by the number its receipt prints rather than by its
// key, no booking row for a trip without bookings, and nothing of a finished sale left as owed
// while the next seat is proposed.
TEST_F(SaleWindowTest, TripValuesAreCaptionedAndAFinishedSaleLeavesNoAmountDue) {
  open();
  // The destination kind is switched with F6 and does not look disabled.
  EXPECT_TRUE(w->cbStation->isEnabled());
  auto captionOf = [this](const QLabel* value) {
    for (const QLabel* l : w->findChildren<QLabel*>())
      if (l->buddy() == value && l->isVisible()) return l->text();
    return QString();
  };
  // Nothing is chosen yet: no caption stands over an empty value, no bare "0" beside the seat.
  for (const QLabel* l : {w->LCruiseWork, w->LCruise, w->LBron, w->LDopKol}) {
    EXPECT_FALSE(l->isVisible()) << l->toolTip().toStdString();
    EXPECT_TRUE(captionOf(l).isEmpty()) << l->toolTip().toStdString();
  }

  pickDestination(QStringLiteral("жИт"));
  listTrips(1);
  ASSERT_EQ(cell(w->DBGRet_Cruise_St, 0, 0), "401");
  // The demo's trips carry no bookings: the booking row would read three zeros.
  for (const QLabel* l : {w->LBron, w->LBronFrom, w->LBronTo}) {
    EXPECT_FALSE(l->isVisible()) << l->toolTip().toStdString();
    EXPECT_TRUE(captionOf(l).isEmpty()) << l->toolTip().toStdString();
  }
  EXPECT_EQ(captionOf(w->LTimeArr), QStringLiteral("Прибытие"));
  EXPECT_FALSE(w->LTimeArr->text().isEmpty());

  chooseTrip("401");
  ASSERT_TRUE(w->flow().trip);
  // The trip is named by its number; its key (12 in the demo) opens the trip card only.
  EXPECT_EQ(w->LCruise->text(), "401");
  EXPECT_NE(w->LCruise->text(), QString::number(w->flow().trip->cruise));
  EXPECT_EQ(w->LCruiseWork->text(), w->flow().Roll());
  struct Captioned {
    const QLabel* value;
    QString caption;
  };
  for (const Captioned& c : {Captioned{w->LCruiseWork, QStringLiteral("Ведомость")},
                             Captioned{w->LCruise, QStringLiteral("Рейс")},
                             Captioned{w->LTimeArr, QStringLiteral("Прибытие")},
                             Captioned{w->LRoute, QStringLiteral("Маршрут")},
                             Captioned{w->LDopSeat, QStringLiteral("Доп мест")},
                             Captioned{w->LDopKol, QStringLiteral("Доп мест свободно")}}) {
    SCOPED_TRACE(c.caption.toStdString());
    EXPECT_TRUE(c.value->isVisible());
    EXPECT_FALSE(c.value->text().isEmpty());
    EXPECT_EQ(captionOf(c.value), c.caption);
  }
  EXPECT_FALSE(w->LBron->isVisible());
  // The captions take room of their own and nothing is cut for them.
  QApplication::processEvents();
  EXPECT_EQ(uitest::whatIsCut(w.get()), QStringList{});

  fullFareProposedSeat("");
  ASSERT_EQ(current(), w->BtYes) << shown();
  const QString due = w->EdPrice->text();
  ASSERT_FALSE(due.isEmpty());
  EXPECT_TRUE(w->LPrice->isEnabled());
  enter();
  ASSERT_EQ(d->receipts().size(), 1) << shown();
  // The next seat is proposed with no amount due; the sold ticket's amounts are greyed.
  ASSERT_EQ(current(), w->EdPlace);
  EXPECT_GT(w->EdPlace->text().toInt(), 0);
  EXPECT_TRUE(w->EdPrice->text().isEmpty());
  for (const QLabel* l : {w->LPrice, w->LStTake, w->LKomis, w->LBaggage})
    EXPECT_FALSE(l->isEnabled()) << l->text().toStdString();
  QApplication::processEvents();
  EXPECT_EQ(uitest::whatIsCut(w.get()), QStringList{});
  // The change is still counted from the sale just paid: F7 gives the counter, then its amount.
  press(Qt::Key_F7);
  ASSERT_EQ(current(), w->EdPay);
  EXPECT_TRUE(w->EdCalcSum->text().startsWith(due + "/"));
  press(Qt::Key_F7);
  EXPECT_TRUE(w->EdCalcSum->text().startsWith(due + "/"));
  // The next seat's amount due is shown, not greyed.
  w->form().focus(w->EdPlace);
  enter();
  ASSERT_EQ(current(), w->EdBg) << shown();
  enter();
  ASSERT_EQ(current(), w->BtYes) << shown();
  EXPECT_EQ(w->EdPrice->text(), due);
  EXPECT_TRUE(w->LPrice->isEnabled());
}

TEST_F(SaleWindowTest, GroupModeListsTripsToAnyDestinationAndTheTripGivesIt) {
  open();
  press(Qt::Key_F6);
  EXPECT_EQ(w->cbStation->currentText(), QStringLiteral("Группа станций"));
  EXPECT_EQ(w->EdFStation->text(), QStringLiteral("Москва"));
  EXPECT_EQ(w->flow().destination, 0);
  ASSERT_EQ(current(), w->DtSelTicket);
  listTrips(1);
  EXPECT_GT(rowCount(w->DBGRet_Cruise_St), 20) << shown();
  chooseTrip("401");
  EXPECT_EQ(w->flow().destination, 5);
  EXPECT_EQ(w->EdFStation->text(), QStringLiteral("Житомир"));
  press(Qt::Key_F9);
  EXPECT_EQ(w->cbStation->currentIndex(), 0);
  w->form().focus(w->EdFStation);
  press(Qt::Key_F6);
  press(Qt::Key_F6);
  EXPECT_TRUE(w->EdFStation->text().isEmpty());
  EXPECT_FALSE(w->EdFStation->isReadOnly());
}

TEST_F(SaleWindowTest, TransitTripProposesAFreePlaceThatCannotBeTyped) {
  open();
  pickDestination(QStringLiteral("вінн"));
  listTrips(1);
  chooseTrip("777");
  EXPECT_TRUE(w->flow().transit);
  const QString proposed = w->EdPlace->text();
  EXPECT_LT(proposed.toInt(), 0) << shown();
  enter();
  ASSERT_EQ(current(), w->EdPlace);
  typeText("5");
  EXPECT_EQ(w->EdPlace->text(), proposed);
  enter();
  ASSERT_EQ(current(), w->EdBg) << shown();
  enter();
  ASSERT_EQ(current(), w->BtYes) << shown();
  enter();
  EXPECT_EQ(d->receipts().size(), 1) << shown();
  EXPECT_EQ(d->seed
                .scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND CHECK_INF > 0",
                        {w->flow().cruiseWork})
                .toInt(),
            1);
}

TEST_F(SaleWindowTest, UnconfirmedReceiptLeavesNoLiveTicketAndProposesTheSeatAgain) {
  open();
  pickDestination(QStringLiteral("жит"));
  listTrips(2);
  chooseTrip("403");
  const int seat = w->EdPlace->text().toInt();
  fullFareProposedSeat("");
  ASSERT_EQ(current(), w->BtYes) << shown();
  fiscal::ServiceEmulator::Fault f;
  f.path = "/freceipt";
  f.keepDocNumber = true;
  d->emulator->addFault(f);
  enter();

  EXPECT_EQ(ticket(seat).toInt("TICKET"), 0) << shown();
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Ошибка при печати чека "))) << shown();
  EXPECT_GE(d->seed.scalar("SELECT COUNT(*) FROM REPORT_ER").toInt(), 1);
  EXPECT_EQ(w->EdPlace->text().toInt(), seat);
  EXPECT_EQ(current(), w->EdPlace);
  EXPECT_TRUE(w->BtYes->isVisible());
  EXPECT_EQ(w->LCount->text(), QStringLiteral("Счетчик 0 на сумму 0.00"));
}

TEST_F(SaleWindowTest, CardSaleWithABenefitOnTheTerminalDesk) {
  open(2);
  EXPECT_TRUE(w->sbTerminal->isVisible());
  pickDestination(QStringLiteral("Жито"));
  listTrips(1);
  chooseTrip("405");
  const int seat = w->EdPlace->text().toInt();
  // A reduced fare with its benefit category and the document's number.
  w->cbDiscount->setCurrentIndex(1);
  enter();
  ASSERT_EQ(current(), w->EdFName);
  ASSERT_TRUE(w->GbBenefit->isVisible());
  // F5 finds a fragment anywhere in the name; F8 in the grid goes back to the filter.
  typeText(QStringLiteral("часник"));
  press(Qt::Key_F5);
  ASSERT_EQ(current(), w->DBGBenefit);
  EXPECT_EQ(rowCount(w->DBGBenefit), 1);
  press(Qt::Key_F8);
  ASSERT_EQ(current(), w->EdFName);
  w->EdFName->clear();
  typeText(QStringLiteral("учас"));
  ASSERT_EQ(rowCount(w->DBGBenefit), 1);
  enter();
  ASSERT_EQ(current(), w->DBGBenefit);
  enter();
  ASSERT_EQ(current(), w->EdInf);
  EXPECT_FALSE(w->GbBenefit->isVisible());
  EXPECT_EQ(w->LDiscount->text(), QStringLiteral("УБД"));
  typeText("12345");
  enter();
  EXPECT_EQ(w->EdInf->text(), QStringLiteral("УБД 12345"));
  ASSERT_EQ(current(), w->EdPlace);
  enter();
  ASSERT_EQ(current(), w->EdBg);
  enter();
  ASSERT_EQ(current(), w->BtYes) << shown();
  msgs.answer(QStringLiteral("4711"));
  press(Qt::Key_F6);

  EXPECT_TRUE(msgs.asked.contains(QStringLiteral("Укажите номер чека c терминала |")))
      << msgs.asked.join('|').toStdString();
  const db::Row t = ticket(seat);
  ASSERT_GT(t.toInt("TICKET"), 0) << shown();
  EXPECT_EQ(t.toInt("TERMINAL"), 4711);
  EXPECT_EQ(t.toInt("CHECKOUT"), 2);
  EXPECT_EQ(t.toInt("DISCOUNT"), 1);
  EXPECT_EQ(t.toInt("INF_DISCOUNT"), 1);
  EXPECT_EQ(t.toString("DOC_DISCOUNT"), QStringLiteral("УБД 12345"));
  const auto receipts = d->receipts();
  ASSERT_EQ(receipts.size(), 1);
  EXPECT_EQ(receipts[0].cash, 0);
  EXPECT_EQ(receipts[0].cashless, qRound64(t.toDouble("ITOGO") * 100));
}

TEST_F(SaleWindowTest, PassengerDataOfATripThatRequiresItKeepsTheApostrophe) {
  open();
  pickDestination(QStringLiteral("льв"));
  listTrips(1);
  chooseTrip("901");
  EXPECT_TRUE(w->flow().passengerRequired);
  EXPECT_TRUE(w->EdFIO->isEnabled());
  const int seat = w->EdPlace->text().toInt();
  fullFareProposedSeat("");
  ASSERT_EQ(current(), w->EdFIO) << shown();
  enter();
  EXPECT_TRUE(msgs.contains(QStringLiteral("Фамилию необходимо указать ")));
  EXPECT_EQ(current(), w->EdFIO);
  typeText(QStringLiteral("Кам'янська"));
  enter();
  ASSERT_EQ(current(), w->DtBirth);
  enter();
  ASSERT_EQ(current(), w->cbDoc);
  enter();
  ASSERT_EQ(current(), w->EdAnyDoc);
  enter();
  ASSERT_EQ(current(), w->EdInfDoc);
  enter();
  EXPECT_TRUE(msgs.contains(QStringLiteral("Необходимо указать информацию о документе")));
  typeText(QStringLiteral("НВ 12'3456"));
  enter();
  ASSERT_EQ(current(), w->BtYes) << shown();
  // F8 walks back field by field to the baggage; Enter forward keeps what was typed.
  for (QWidget* back : std::initializer_list<QWidget*>{w->EdInfDoc, w->EdAnyDoc, w->cbDoc,
                                                       w->DtBirth, w->EdFIO, w->EdBg}) {
    press(Qt::Key_F8);
    ASSERT_EQ(current(), back) << back->objectName().toStdString();
  }
  for (int i = 0; i < 6; ++i) enter();
  ASSERT_EQ(current(), w->BtYes) << shown();
  enter();

  const db::Row t = ticket(seat);
  ASSERT_GT(t.toInt("TICKET"), 0) << shown();
  EXPECT_GT(t.toInt("CHECK_INF"), 0);
  EXPECT_EQ(t.toString("FIO"), QStringLiteral("Кам'янська"));
  EXPECT_EQ(t.toString("INF_DOC"), QStringLiteral("НВ 12'3456"));
  EXPECT_EQ(t.toString("DOC"), QStringLiteral("Паспорт"));
  // The next passenger starts with empty fields.
  EXPECT_TRUE(w->EdFIO->text().isEmpty());
}

TEST_F(SaleWindowTest, TripListRefusals) {
  open();
  struct Case {
    bool clearDestination;
    int days;
    QString message;
  };
  const Case cases[] = {
      {true, 1, QStringLiteral(" Не указана станция назначения ")},
      {false, -1, QStringLiteral(" Дата меньше текущей даты ")},
      {false, 15, QStringLiteral(" Превышает 15 дней")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    press(Qt::Key_F9);
    if (c.clearDestination) {
      w->form().focus(w->EdFStation);
      press(Qt::Key_Escape);
      enter();
      w->form().focus(w->DtSelTicket);
    }
    msgs.shown.clear();
    listTrips(c.days);
    EXPECT_EQ(msgs.shown, QStringList{c.message});
    EXPECT_FALSE(w->DBGRet_Cruise_St->isVisible());
    EXPECT_EQ(current(),
              c.clearDestination ? static_cast<QWidget*>(w->EdFStation) : w->DtSelTicket);
  }
  // The last day on sale is listed.
  press(Qt::Key_F9);
  msgs.shown.clear();
  listTrips(14);
  EXPECT_TRUE(msgs.shown.isEmpty()) << shown();
  EXPECT_EQ(current(), w->DBGRet_Cruise_St);
}

TEST_F(SaleWindowTest, ResetAndCloseClearTheDesksInstanceAndInactivityResets) {
  open();
  w->setInactivityInterval(50);
  listTrips(1);  // the default destination
  ASSERT_GT(rowCount(w->DBGRet_Cruise_St), 0);
  enter();
  ASSERT_EQ(current(), w->cbDiscount) << shown();
  EXPECT_GT(d->deskCruiseWork(), 0);
  press(Qt::Key_F9);
  EXPECT_EQ(d->deskCruiseWork(), 0);
  EXPECT_EQ(current(), w->DtSelTicket);
  EXPECT_EQ(w->flow().cruiseWork, 0);
  EXPECT_TRUE(w->EdPlace->text().isEmpty());

  // Untouched after entering the seat field, the window resets itself.
  listTrips(0);
  enter();
  ASSERT_EQ(current(), w->cbDiscount);
  enter();
  ASSERT_EQ(current(), w->EdPlace);
  EXPECT_TRUE(w->inactivityRunning());
  QTRY_COMPARE(w->flow().cruiseWork, 0);
  EXPECT_EQ(d->deskCruiseWork(), 0);
  EXPECT_EQ(current(), w->DtSelTicket);

  listTrips(0);
  enter();
  ASSERT_GT(d->deskCruiseWork(), 0);
  press(Qt::Key_F10);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(d->deskCruiseWork(), 0);
}

// The desk's instance is written when it changes: a reset of a window that holds no trip,
// or the same trip chosen again, writes nothing.
TEST_F(SaleWindowTest, TheDesksInstanceIsWrittenOnlyWhenItChanges) {
  open();
  int writes = 0;
  db::Database::tracer = [&](const db::Database&, db::Database::TraceStep step, const QString& sql,
                             const db::Params&) {
    if (step == db::Database::TraceStep::Statement &&
        sql.startsWith("UPDATE CHECKOUT SET CRUISE_WORK"))
      ++writes;
  };
  press(Qt::Key_F9);
  press(Qt::Key_F9);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(d->deskCruiseWork(), 0);

  listTrips(1);
  enter();
  ASSERT_EQ(current(), w->cbDiscount) << shown();
  const int cw = w->flow().cruiseWork;
  ASSERT_GT(cw, 0);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(d->deskCruiseWork(), cw);
  // The same trip once more without a reset.
  int row = 0;
  for (size_t i = 0; i < w->flow().tripList.size(); ++i)
    if (w->flow().tripList[i].cruise == w->flow().trip->cruise) row = static_cast<int>(i);
  ASSERT_TRUE(w->flow().ChooseTrip(row, QDate::currentDate(), {}).ok);
  EXPECT_EQ(w->flow().cruiseWork, cw);
  EXPECT_EQ(writes, 1);

  press(Qt::Key_F9);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(d->deskCruiseWork(), 0);
  press(Qt::Key_F9);
  EXPECT_EQ(writes, 2);
  db::Database::tracer = nullptr;
  EXPECT_EQ(d->deskCruiseWork(), 0);
}

TEST_F(SaleWindowTest, ChoosingATripRemovesTheDesksUnregisteredTicketsWithDelZero) {
  open(1, [](db::Database& db) { db.exec("UPDATE SETTING SET DEL_ZERO = 'T'"); });
  listTrips(2);
  enter();
  const int cw = w->flow().cruiseWork;
  ASSERT_GT(cw, 0);
  auto leftover = [&](int desk) {
    d->seed.exec(
        "INSERT INTO TICKET (CRUISE_WORK, SEAT, ITOGO, BAGGAGE, CHECK_INF, CHECKOUT, CASHIER) "
        "VALUES (?, ?, 10, 0, 0, ?, 1)",
        {cw, 20 + desk, desk});
  };
  leftover(1);
  leftover(2);
  // The desk's own leftover is named by its last money line, and the register is still at
  // the number before it: its receipt never printed.
  const int own =
      d->seed.scalar("SELECT TICKET FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = 21", {cw}).toInt();
  const fiscal::DocInfo reg = d->dm->Fp.FpDocInfo();
  ASSERT_TRUE(reg.ok);
  ASSERT_TRUE(d->dm->WriteMoneyLog(
      money::registrationLogLine(QStringLiteral(">Ведомость:%1>Место:21").arg(cw), reg.lastNumber,
                                 1, own),
      1));
  press(Qt::Key_F9);
  listTrips(2);
  enter();
  EXPECT_EQ(d->seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = 21", {cw})
                .toInt(),
            0);
  EXPECT_EQ(d->seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND SEAT = 22", {cw})
                .toInt(),
            1);
}

TEST_F(SaleWindowTest, SettingsShapeTheWindowAndASaleWithoutTheRegister) {
  open(1, [](db::Database& db) {
    db.exec("UPDATE SETTING SET HIDE_SEAT = 'T', KOMISSION = 0, ST_DEST = NULL, CHECK_INF = 'F'");
  });
  EXPECT_TRUE(
      msgs.contains(QStringLiteral(" Работа в режиме отладки. Кассовый аппарат не подключен ")));
  EXPECT_EQ(current(), w->EdFStation);
  ASSERT_EQ(w->cbDiscount->count(), 2);
  EXPECT_EQ(w->cbDiscount->itemText(1), QStringLiteral("Льготный - 50%"));
  EXPECT_FALSE(w->EdPlace->isEnabled());

  typeText(QStringLiteral("Жит"));
  enter();
  enter();
  listTrips(1);
  chooseTrip("401");
  enter();  // the category leads to the baggage
  ASSERT_EQ(current(), w->EdBg) << shown();
  enter();
  ASSERT_EQ(current(), w->BtYes) << shown();
  enter();
  EXPECT_EQ(d->seed
                .scalar("SELECT COUNT(*) FROM TICKET WHERE CRUISE_WORK = ? AND CHECKOUT = 1",
                        {w->flow().cruiseWork})
                .toInt(),
            1)
      << shown();
  EXPECT_TRUE(d->receipts().isEmpty());
  EXPECT_TRUE(w->LCount->text().startsWith(QStringLiteral("Счетчик 1 на сумму ")));
  EXPECT_EQ(current(), w->cbDiscount);

  // F7 takes the counter's amount as the change base; the amount received gives the change.
  const double sold = d->seed.scalar("SELECT SUM(ITOGO) FROM TICKET WHERE CHECKOUT = 1").toDouble();
  press(Qt::Key_F7);
  ASSERT_EQ(current(), w->EdPay);
  EXPECT_TRUE(w->EdCalcSum->text().startsWith(base::moneyText(sold) + "/"));
  typeText("1000");
  enter();
  EXPECT_EQ(w->EdRet->text(), base::moneyText(1000 - sold));
  EXPECT_TRUE(w->EdCalcSum->text().isEmpty());
  EXPECT_EQ(current(), w->EdFStation);
}

// F5 in the destination field tells the cash in the register as the service menu does; "Тест"
// prints it as a text document with the automation driver and, the driver service having no
// text document, shows the same text. In debug mode neither reaches a register.
TEST_F(SaleWindowTest, CashInTheRegisterToldAndTestedWithEitherDriver) {
  struct Case {
    bool service;
    QString told;
  };
  const QString test = QStringLiteral(" Сумма денег в кассе 1234.56");
  for (const Case& c : {Case{true, QStringLiteral(" Остаток в кассе Mars")},
                        Case{false, QStringLiteral(" Остаток ")}}) {
    SCOPED_TRACE(c.service ? "driver service" : "automation driver");
    service = c.service;
    open();
    d->model->setCashKopecks(123456);
    w->form().focus(w->EdFStation);
    press(Qt::Key_F5);
    EXPECT_EQ(msgs.shown, QStringList{c.told + base::moneyField(1234.56)});
    msgs.shown.clear();
    w->BtTest->click();
    const auto texts = d->documents(fiscal::DocKind::Text);
    if (c.service) {
      EXPECT_EQ(msgs.shown, QStringList{test});
      EXPECT_TRUE(texts.isEmpty());
    } else {
      EXPECT_TRUE(msgs.shown.isEmpty()) << shown();
      ASSERT_EQ(texts.size(), 1);
      EXPECT_EQ(texts[0].text, QStringList{test});
      EXPECT_EQ(d->model->cashKopecks(), 123456);
    }
    EXPECT_EQ(current(), w->EdFStation);
  }

  open(1, [](db::Database& db) { db.exec("UPDATE SETTING SET CHECK_INF = 'F'"); });
  msgs.shown.clear();
  w->form().focus(w->EdFStation);
  press(Qt::Key_F5);
  w->BtTest->click();
  const QString debugMode =
      QStringLiteral(" Работа в режиме отладки. Кассовый аппарат не подключен ");
  EXPECT_EQ(msgs.shown, (QStringList{debugMode, debugMode}));
  EXPECT_TRUE(d->model->journal().isEmpty());
}

// F7 takes the amount due as the change base and moves to the money received; Enter gives the
// change (red when the money falls short), F12 takes the money received in hryvnia first.
TEST_F(SaleWindowTest, ChangeFromTheAmountDueInEitherCurrency) {
  struct Case {
    QString received;
    Qt::Key key;
    double factor;  // what the amount received counts in the accounting currency
    bool red;
  };
  open();
  const QColor normal = w->EdRet->palette().color(QPalette::Base);
  for (const Case& c : {Case{"500", Qt::Key_Return, 1, false}, Case{"200", Qt::Key_F12, 2.5, false},
                        Case{"1", Qt::Key_Return, 1, true}}) {
    SCOPED_TRACE(c.received.toStdString());
    listTrips(1);
    chooseTrip("101");
    fullFareProposedSeat("");
    ASSERT_EQ(current(), w->BtYes) << shown();
    const double due = base::parseMoney(w->EdPrice->text()).value();
    ASSERT_LT(due, 500);
    press(Qt::Key_F7);
    ASSERT_EQ(current(), w->EdPay);
    EXPECT_EQ(w->EdCalcSum->text(), base::moneyText(due) + "/" + base::moneyText(due / 2.5));
    typeText(c.received);
    press(c.key);
    EXPECT_EQ(w->EdRet->text(), base::moneyText(c.received.toDouble() * c.factor - due));
    EXPECT_EQ(w->EdRet->palette().color(QPalette::Base), c.red ? QColor(Qt::red) : normal);
    // The change stays on view; the rest of the window starts again.
    EXPECT_TRUE(w->EdPay->text().isEmpty());
    EXPECT_TRUE(w->EdCalcSum->text().isEmpty());
    EXPECT_TRUE(w->EdPrice->text().isEmpty());
    EXPECT_EQ(current(), w->DtSelTicket);
  }
  EXPECT_TRUE(d->receipts().isEmpty());
}

// F11 opens "Калькулятор" with the amount due; its keys walk the money paid and the change in
// either currency, and F10 brings the cashier back to the sale.
TEST_F(SaleWindowTest, ChangeCalculatorInTwoCurrencies) {
  open();
  listTrips(1);
  chooseTrip("101");
  fullFareProposedSeat("");
  ASSERT_EQ(current(), w->BtYes) << shown();
  const base::Kopecks due = base::moneyKopecks(base::parseMoney(w->EdPrice->text()).value());
  ASSERT_GT(due, 100);
  ASSERT_LT(due, 50000);

  bool driven = false;
  calculator([&](sale::TFmCalculator* c) {
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Калькулятор"));
    EXPECT_EQ(c->EdDebt_Grn->text(), base::kopecksText(due));
    EXPECT_EQ(c->EdDebt_Rub->text(), base::kopecksText(due * 2));
    EXPECT_EQ(c->EdCurs_Grn->text(), "1");
    EXPECT_EQ(c->EdCurs_Rub->text(), "2");
    ASSERT_EQ(c->form().current(), c->EdPay_Grn);
    uitest::type("1");
    EXPECT_EQ(c->LInf->text(), QStringLiteral("Недостаточно денег для оплаты "));
    EXPECT_TRUE(c->EdOdd_Grn->text().isEmpty());
    uitest::press(Qt::Key_Return);
    ASSERT_EQ(c->form().current(), c->EdPay_Rub);
    uitest::type("1000");  // 500 hryvnia
    const base::Kopecks change = 50100 - due;
    EXPECT_EQ(c->EdOdd_Grn->text(), base::kopecksText(change));
    EXPECT_TRUE(c->LInf->text().isEmpty());
    uitest::press(Qt::Key_F9);
    EXPECT_EQ(c->CbOdd->currentText(), QStringLiteral("РУБЛИ"));
    EXPECT_EQ(c->EdOdd_Rub->text(), base::kopecksText(change * 2));
    EXPECT_TRUE(c->EdOdd_Grn->text().isEmpty());
    uitest::press(Qt::Key_Return);
    ASSERT_EQ(c->form().current(), c->EdOdd_Grn);
    uitest::type("1");  // one hryvnia given back: the rest in rubles
    EXPECT_EQ(c->EdOdd_Rub->text(), base::kopecksText((change - 100) * 2));
    uitest::press(Qt::Key_Return);
    EXPECT_EQ(c->form().current(), c->EdOdd_Rub);
    uitest::press(Qt::Key_Return);
    EXPECT_EQ(c->form().current(), c->EdOdd_Rub);
    const std::pair<Qt::Key, QLineEdit*> keys[] = {{Qt::Key_F1, c->EdDebt_Grn},
                                                   {Qt::Key_F2, c->EdPay_Grn},
                                                   {Qt::Key_F3, c->EdPay_Rub},
                                                   {Qt::Key_F4, c->EdOdd_Grn},
                                                   {Qt::Key_F5, c->EdOdd_Rub}};
    for (const auto& [key, field] : keys) {
      uitest::press(key);
      EXPECT_EQ(c->form().current(), field) << key;
    }
    driven = true;
  });
  press(Qt::Key_F11);
  EXPECT_TRUE(driven);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  EXPECT_TRUE(msgs.shown.isEmpty()) << shown();
  EXPECT_EQ(current(), w->BtYes);
  EXPECT_EQ(w->EdPrice->text(), base::kopecksText(due));

  // Nothing to pay yet: the calculator opens at 0 on the amount due; a payment without an
  // amount due and change without a payment are refused.
  w->ResetWindow();
  driven = false;
  calculator([&](sale::TFmCalculator* c) {
    EXPECT_EQ(c->EdDebt_Grn->text(), "0.00");
    ASSERT_EQ(c->form().current(), c->EdDebt_Grn);
    uitest::press(Qt::Key_F4);
    uitest::type("5");
    EXPECT_TRUE(c->EdOdd_Grn->text().isEmpty());
    uitest::press(Qt::Key_F1);
    uitest::press(Qt::Key_Backspace);
    EXPECT_TRUE(c->EdDebt_Grn->text().isEmpty());
    EXPECT_TRUE(c->EdDebt_Rub->text().isEmpty());
    uitest::press(Qt::Key_F2);
    uitest::type("7");
    EXPECT_TRUE(c->EdPay_Grn->text().isEmpty());
    driven = true;
  });
  press(Qt::Key_F11);
  EXPECT_TRUE(driven);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  EXPECT_EQ(current(), w->DtSelTicket);
  EXPECT_EQ(msgs.shown, (QStringList{" Не указана сумма оплаты ", " Не указана сумма к оплате "}));
}

// Ctrl+D shows the box "Информация": the pages of the seat state filled and cleared on request,
// the log of the seat-state builds, and the instance's ticket segments on a typed seat.
TEST_F(SaleWindowTest, DebugViewListsTheSeatStateAndTheSoldSeat) {
  open();
  listTrips(1);
  chooseTrip("101");
  const QString seat = w->EdPlace->text();
  fullFareProposedSeat("");
  ASSERT_EQ(current(), w->BtYes) << shown();
  enter();
  ASSERT_GT(ticket(seat.toInt()).toInt("TICKET"), 0) << shown();

  sale::DebugPane* view = w->debugView();
  EXPECT_FALSE(view->isVisible());
  press(Qt::Key_D, Qt::ControlModifier);
  ASSERT_TRUE(view->isVisible());
  const trips::SeatState& s = w->flow().seats;
  ASSERT_GT(s.depOrd, 0);
  EXPECT_EQ(view->GbInformation->title(),
            QStringLiteral("Информация от %1 до %2").arg(s.depOrd).arg(s.destOrd));
  ASSERT_EQ(view->PcInformation->count(), 15);
  EXPECT_EQ(view->PcInformation->tabText(0), QStringLiteral("Продано - Код брони (SelMas)"));
  EXPECT_EQ(view->PcInformation->tabText(13), QStringLiteral("Лог"));
  EXPECT_EQ(view->PcInformation->tabText(14), QStringLiteral("Проданное место"));
  // A trip chosen and a sale: two builds of the seat state logged.
  EXPECT_EQ(view->MemoLog->toPlainText().split('\n').size(), 2);

  // One page at a time, then every page.
  const auto& pages = view->setPages();
  QListWidget* sold = pages[0].lists[0];
  QListWidget* free = pages[1].lists[0];
  EXPECT_EQ(sold->count(), 0);
  pages[0].fill->click();
  EXPECT_FALSE(sold->findItems(seat + " - 0", Qt::MatchExactly).isEmpty());
  EXPECT_EQ(free->count(), 0);
  pages[0].clear->click();
  EXPECT_EQ(sold->count(), 0);
  view->BtFillAll->click();
  EXPECT_EQ(free->count(), int(s.FreeMas.size()));
  EXPECT_GT(sold->count(), 0);
  view->BtClearAll->click();
  EXPECT_EQ(sold->count() + free->count(), 0);

  // "Проданное место": the seat just sold, from here to the destination.
  w->form().focus(view->EdSelSeat);
  typeText(seat);
  enter();
  EXPECT_EQ(current(), view->EdSelSeat);
  const QAbstractItemModel* grid = view->DBGSelSeat->model();
  ASSERT_EQ(grid->rowCount(), 1) << shown();
  QStringList captions;
  for (int c = 0; c < grid->columnCount(); ++c)
    captions << grid->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(captions, (QStringList{"Место", "Откуда", "Куда", "От", "До"}));
  EXPECT_EQ(cell(view->DBGSelSeat, 0, 0), seat);
  EXPECT_EQ(cell(view->DBGSelSeat, 0, 1), w->LDepStation->text());
  EXPECT_EQ(cell(view->DBGSelSeat, 0, 2), w->EdFStation->text());
  EXPECT_EQ(cell(view->DBGSelSeat, 0, 3), QString::number(s.depOrd));
  EXPECT_EQ(cell(view->DBGSelSeat, 0, 4), QString::number(s.destOrd));
  press(Qt::Key_Escape);
  EXPECT_EQ(grid->rowCount(), 0);
  EXPECT_TRUE(view->EdSelSeat->text().isEmpty());
  // A blank seat lists every seat of the instance.
  enter();
  EXPECT_GE(grid->rowCount(), 1);

  press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_FALSE(view->isVisible());
}

TEST(SaleFlowRules, SeatBaggageAndPassengerChecks) {
  trips::SeatState state;
  trips::SeatInputs in;
  in.capacity = 10;
  in.trip.rseat = 10;
  in.tickets = {{4, 0, 0, 1}};
  state.build(in);
  EXPECT_EQ(sale::SeatRefusal("", 10, state, 0, false), "");
  EXPECT_EQ(sale::SeatRefusal("3", 10, state, 0, false), "");
  EXPECT_EQ(sale::SeatRefusal("11", 10, state, 0, false), " Превышение допустимого к-ва мест ");
  EXPECT_EQ(sale::SeatRefusal("4", 10, state, 0, false), " Данное место не доступно для продажи ");
  EXPECT_EQ(sale::SeatRefusal("4", 10, state, 0, true), "");   // a booking being bought out
  EXPECT_EQ(sale::SeatRefusal("0", 10, state, 0, false), "");  // left to the confirmation
  EXPECT_EQ(sale::BaggageRefusal("2", 2), "");
  EXPECT_EQ(sale::BaggageRefusal("3", 2), " Максиммально мест 2");
  EXPECT_EQ(sale::BaggageRefusal("3", 0), " Максиммально мест 2");
  sale::PassengerData p{"", {}, "Паспорт", "", "АА1"};
  EXPECT_EQ(sale::PassengerRefusal(p), "Не указана фамилия пассажира ");
  p.surname = "О'Нілл";
  p.documentData = " ";
  EXPECT_EQ(sale::PassengerRefusal(p), "Не указана информация о документе ");
  p.otherDocument = "Посвідчення";
  EXPECT_EQ(p.documentName(), "Посвідчення");
  EXPECT_EQ(sale::TripListRefusal(0, true, kToday, kToday, 15), "");
  EXPECT_EQ(sale::TripListRefusal(5, false, kToday.addDays(14), kToday, 15), "");
}

// The README's flow: the cashier logs in, opens item 1 and sells a ticket.
TEST(SaleFromTheMenu, LoginItemOneSellsAndTheRegisterPrints) {
  testsupport::ScriptedMessages msgs;
  Desk d(1, false);
  app::TFmCashier_Place place(*d.dm);
  std::unique_ptr<sale::TFmMCashier> sale;
  place.openSale = [&](int remote) {
    // As main.cpp opens it, but without waiting, so that the test can drive it.
    sale = std::make_unique<sale::TFmMCashier>(*d.dm, remote);
    sale->show();
  };
  place.show();
  place.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&place));
  QTest::keyClicks(place.EdNomer, "101");
  QTest::keyClick(place.EdNomer, Qt::Key_Return);
  QTest::keyClicks(place.EdPassword, "1111");
  QTest::keyClick(place.EdPassword, Qt::Key_Return);
  ASSERT_EQ(place.form().current(), place.EdChoice) << msgs.shown.join('|').toStdString();
  QTest::keyClick(place.EdChoice, Qt::Key_1);
  ASSERT_TRUE(sale);
  sale->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sale.get()));

  auto key = [&](int k) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k)); };
  ASSERT_EQ(sale->form().current(), sale->DtSelTicket);
  key(Qt::Key_Up);
  key(Qt::Key_Return);
  key(Qt::Key_Return);  // the trips of tomorrow to the default destination
  ASSERT_EQ(sale->form().current(), sale->DBGRet_Cruise_St) << msgs.shown.join('|').toStdString();
  key(Qt::Key_Return);
  ASSERT_EQ(sale->form().current(), sale->cbDiscount) << msgs.shown.join('|').toStdString();
  for (int i = 0; i < 3; ++i) key(Qt::Key_Return);  // category, seat, baggage
  ASSERT_EQ(sale->form().current(), sale->BtYes) << msgs.shown.join('|').toStdString();
  key(Qt::Key_Return);

  ASSERT_EQ(d.receipts().size(), 1) << msgs.shown.join('|').toStdString();
  const int number = d.receipts()[0].number;
  EXPECT_EQ(
      d.seed.scalar("SELECT COUNT(*) FROM TICKET WHERE CHECK_INF = ? AND CASHIER = 1", {number})
          .toInt(),
      1);
  EXPECT_TRUE(sale->LCount->text().startsWith(QStringLiteral("Счетчик 1 на сумму ")));
  key(Qt::Key_F10);
  EXPECT_FALSE(sale->isVisible());
}

// The keys of the field table not driven by the sale tests above, each pressed where it
// belongs: what opens another window is counted through the window's hooks (or closed when
// it is the window's own), what shows, hides or moves the focus is looked at.
TEST_F(SaleWindowTest, EveryKeyOfTheFieldTableDoesWhatItSays) {
  open();
  int stationPicks = 0, remotePicks = 0;
  w->chooseStation = [&]() -> std::optional<std::pair<int, QString>> {
    ++stationPicks;
    return std::nullopt;
  };
  w->chooseRemoteStation = [&] {
    ++remotePicks;
    return desk::RemoteStation{};
  };

  // Destination field and station grid.
  const QString home = w->LDepStation->text();
  w->form().focus(w->EdFStation);
  press(Qt::Key_F2);
  EXPECT_EQ(stationPicks, 1);
  EXPECT_EQ(w->LDepStation->text(), home);
  press(Qt::Key_F3);
  EXPECT_EQ(remotePicks, 1);
  press(Qt::Key_F4);
  EXPECT_EQ(w->remoteStation(), 0);
  press(Qt::Key_F6);
  EXPECT_EQ(w->cbStation->currentText(), QStringLiteral("Группа станций"));
  EXPECT_EQ(current(), w->DtSelTicket);
  press(Qt::Key_F6);
  EXPECT_EQ(w->cbStation->currentText(), QStringLiteral("Станция назначения"));
  w->form().focus(w->EdFStation);
  press(Qt::Key_Escape);
  EXPECT_TRUE(w->EdFStation->text().isEmpty());
  typeText(QStringLiteral("Жит"));
  enter();
  ASSERT_EQ(current(), w->DBGStation);
  press(Qt::Key_F9);
  EXPECT_EQ(current(), w->EdFStation);
  enter();
  enter();
  ASSERT_EQ(current(), w->DtSelTicket) << shown();
  w->form().focus(w->EdFStation);
  press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(w->LDepStation->text(), QStringLiteral("Житомир"));
  // F9 in the date starts again: the departure is this station's once more.
  w->form().focus(w->DtSelTicket);
  press(Qt::Key_F9);
  EXPECT_EQ(w->LDepStation->text(), home);

  // Date and time.
  pickDestination(QStringLiteral("Жит"));
  const QDate day = w->DtSelTicket->date();
  press(Qt::Key_Up);
  EXPECT_EQ(w->DtSelTicket->date(), day.addDays(1));
  EXPECT_EQ(w->LWeek->text(), sale::WeekdayName(day.addDays(1)));
  enter();
  ASSERT_EQ(current(), w->DtHour);
  press(Qt::Key_F8);
  EXPECT_EQ(current(), w->DtSelTicket);
  enter();
  enter();
  ASSERT_EQ(current(), w->DBGRet_Cruise_St) << shown();

  // Trip grid: F6 the bookings of the trip (the window's own, closed here), F5 a buy-out.
  QString modalClass;
  uitest::whenModal([&](QWidget* modal) {
    modalClass = QString::fromLatin1(modal->metaObject()->className());
    modal->close();
  });
  press(Qt::Key_F6);
  EXPECT_EQ(modalClass, QStringLiteral("sale::TFmInfBron"));
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  ASSERT_EQ(current(), w->DBGRet_Cruise_St);
  press(Qt::Key_F5);
  EXPECT_EQ(current(), w->EdKod_Prev) << shown();
  press(Qt::Key_F8);
  EXPECT_EQ(current(), w->DtSelTicket);
  enter();
  enter();
  ASSERT_EQ(current(), w->DBGRet_Cruise_St) << shown();
  chooseTrip("401");

  // Category: F2 the information field, F8 the date, Del the counter.
  press(Qt::Key_F2);
  EXPECT_TRUE(w->EdInf->isVisible());
  w->form().focus(w->cbDiscount);
  press(Qt::Key_Delete);
  EXPECT_TRUE(w->LCount->text().startsWith(QStringLiteral("Счетчик 0 ")))
      << w->LCount->text().toStdString();
  press(Qt::Key_F8);
  EXPECT_EQ(current(), w->DtSelTicket);
  enter();
  enter();
  chooseTrip("401");

  // Seat field and map.
  enter();
  ASSERT_EQ(current(), w->EdPlace);
  press(Qt::Key_F2);
  EXPECT_TRUE(w->GbSeat->isVisible());
  EXPECT_TRUE(w->CbAllInfo->isChecked());
  press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_FALSE(w->CbAllInfo->isChecked());
  press(Qt::Key_F3);
  EXPECT_FALSE(w->GbSeat->isVisible());
  press(Qt::Key_F2);
  press(Qt::Key_Escape);
  EXPECT_FALSE(w->GbSeat->isVisible());
  press(Qt::Key_F4);
  EXPECT_TRUE(msgs.contains(QStringLiteral(" Продажи билета не было "))) << shown();
  press(Qt::Key_F5);
  ASSERT_EQ(current(), w->sgSeat);
  press(Qt::Key_Escape);
  EXPECT_EQ(current(), w->EdPlace);
  press(Qt::Key_F6);
  EXPECT_EQ(current(), w->EdKolSeat);
  press(Qt::Key_F8);
  EXPECT_EQ(current(), w->EdPlace);
  press(Qt::Key_F8);
  EXPECT_EQ(current(), w->cbDiscount);
  enter();
  enter();
  ASSERT_EQ(current(), w->EdBg) << shown();
  press(Qt::Key_F8);
  EXPECT_EQ(current(), w->EdPlace);
  enter();
  enter();
  ASSERT_EQ(current(), w->BtYes) << shown();

  // ДА and НЕТ.
  press(Qt::Key_Right);
  EXPECT_EQ(current(), w->BtNo);
  press(Qt::Key_Left);
  EXPECT_EQ(current(), w->BtYes);
  press(Qt::Key_F8);
  EXPECT_EQ(current(), w->EdBg);
  enter();
  ASSERT_EQ(current(), w->BtYes);
  press(Qt::Key_Right);
  enter();  // НЕТ starts again, nothing sold
  EXPECT_EQ(d->receipts().size(), 0);
  EXPECT_NE(current(), w->BtNo);

  // The window's own keys: the debug view, the register's reinitialisation.
  press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(w->debugView()->GbInformation->isVisible());
  press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_FALSE(w->debugView()->GbInformation->isVisible());
  msgs.shown.clear();
  // Ctrl+C starts the automation driver afresh; this desk works through the driver service,
  // which has no such driver, and is told so.
  press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(msgs.shown, QStringList{QStringLiteral(" Ошибка при инициализации кассы  ")});
}

// The cashier's eye finds each field in one place: on a 1024×768 screen no field or caption
// moves while the station, trip, benefit and seat lists open and close or the chosen trip's
// values appear, and nothing shown along the way is cut.
TEST_F(SaleWindowTest, FieldsStayInPlaceWhileListsOpenAndClose) {
  open(2);
  w->setGeometry(QRect(QPoint(0, 0), QSize(1024, 768)));
  QApplication::processEvents();
  using Places = std::map<QWidget*, QRect>;
  auto places = [&] {
    QApplication::processEvents();
    Places out;
    QList<QWidget*> watched = w->form().fields();
    for (QLabel* l : w->findChildren<QLabel*>()) watched << l;
    for (QWidget* f : watched)
      if (f->isVisibleTo(w.get()) && f->window() == w.get())
        out[f] = QRect(f->mapTo(w.get(), QPoint(0, 0)), f->size());
    return out;
  };
  const Places start = places();
  auto same = [&](const char* step) {
    auto text = [](const QRect& r) {
      return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QStringList moved;
    for (const auto& [f, r] : places()) {
      const auto was = start.find(f);
      if (was != start.end() && was->second != r)
        moved << uitest::describe(f) + ": " + text(was->second) + " → " + text(r);
    }
    EXPECT_TRUE(moved.isEmpty()) << step << ":\n  " << moved.join("\n  ").toStdString();
    const QStringList cut = uitest::whatIsCut(w.get());
    EXPECT_TRUE(cut.isEmpty()) << step << ":\n  " << cut.join("\n  ").toStdString();
  };

  w->form().focus(w->EdFStation);
  press(Qt::Key_Escape);
  typeText(QStringLiteral("Жито"));
  ASSERT_TRUE(w->DBGStation->isVisible());
  same("station list open");
  enter();
  enter();
  ASSERT_EQ(current(), w->DtSelTicket);
  same("station chosen");
  listTrips(1);
  ASSERT_TRUE(w->DBGRet_Cruise_St->isVisible());
  same("trip list open");
  chooseTrip("405");
  same("trip chosen");
  w->cbDiscount->setCurrentIndex(1);
  enter();
  ASSERT_TRUE(w->GbBenefit->isVisible());
  same("benefit list open");
  typeText(QStringLiteral("учас"));
  enter();
  enter();
  ASSERT_EQ(current(), w->EdInf);
  same("benefit chosen");
  enter();
  ASSERT_EQ(current(), w->EdPlace);
  press(Qt::Key_F2);
  ASSERT_TRUE(w->GbSeat->isVisible());
  same("seat map open");
  press(Qt::Key_Escape);
  enter();
  enter();
  ASSERT_EQ(current(), w->BtYes) << shown();
  same("amount due");

  // A group held: its count and its seats with the question appear in the room kept for them.
  press(Qt::Key_F8);
  press(Qt::Key_F8);
  ASSERT_EQ(current(), w->EdPlace) << shown();
  press(Qt::Key_F6);
  ASSERT_EQ(current(), w->EdKolSeat) << shown();
  same("group count asked");
  typeText("2");
  enter();
  ASSERT_EQ(current(), w->EdYes) << shown();
  ASSERT_TRUE(w->GbReserve->isVisible());
  same("group held");
  press(Qt::Key_Escape);
  EXPECT_FALSE(w->GbReserve->isVisible());
  same("group cancelled");
}
