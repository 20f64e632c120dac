// Every window a desk opens is usable on a 1024×768 screen: shown at that size (the main
// windows) or at its own size within it (the dialogs), no field, label or button is cut or
// outside the window, and no field's hint is cut on the status line. The login window's
// fields also stay where they are when the exit label or the duplication banner shows or
// hides, so the cashier's eye finds them in one place.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <memory>

#include "app/fm_cashier_place.h"
#include "backoffice/ui/fm_proxy.h"
#include "desk/dmst.h"
#include "dispatch/ui/fm_cruise_day.h"
#include "dispatch/ui/fm_trans_plant.h"
#include "money/ui/fm_cashier.h"
#include "money/ui/fm_checkout.h"
#include "money/ui/fm_control_z.h"
#include "money/ui/fm_report_er.h"
#include "payments/ui/fm_cash_order.h"
#include "payments/ui/fm_dues.h"
#include "payments/ui/fm_in_money.h"
#include "payments/ui/fm_rect.h"
#include "payments/ui/fm_sel_bag.h"
#include "reference/ui/fm_bus.h"
#include "reference/ui/fm_carrier.h"
#include "reference/ui/fm_route.h"
#include "returns/ui/fm_ret_ticket.h"
#include "sale/ui/fm_add_ticket.h"
#include "sale/ui/fm_calculator.h"
#include "sale/ui/fm_mcashier.h"
#include "sale/ui/fm_reconcile.h"
#include "sale/ui/fm_sel_ticket.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/ui/fit_check.h"
#include "tests/ui/ui_test_util.h"
#include "trips/ui/fm_cruise_cashier.h"
#include "trips/ui/fm_cruise_day_cashier.h"
#include "ui/formbase.h"
#include "ui/formdialog.h"

namespace {

// The desk's screen size. Main windows are resized to it, and dialogs are only capped by it.
constexpr QSize kScreen(1024, 768);

// Each test gets a fresh station database opened through a real data module, so the windows built
// here load their data as they would on a desk.
class ScreenFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString path = testsupport::freshDatabase(db::DbKind::Station, true);
    // The counter is static, so every SetUp in this process writes its station.ini into a
    // directory of its own.
    static int n = 0;
    const QString dir = testsupport::tempDir() + "/screenfit" + QString::number(n++);
    QDir().mkpath(dir);
    QFile f(dir + "/station.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds the database path on its first line and 1 on the second, each line ending in
    // CRLF.
    f.write((path + "\r\n1\r\n").toUtf8());
    f.close();
    dm = std::make_unique<desk::TDmSt>();
    dm->credentials = testsupport::testCredentials();
    // If the data module does not come up Ready, the test stops here before any window is built.
    ASSERT_EQ(dm->DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
    // The setting is changed before any window exists, so every window built later sees the new
    // value.
    dm->QSetting.set(QStringLiteral("CHECK_INF"), QStringLiteral("F"));
    // Cashier 1 and desk 1 are made current before the windows are built.
    dm->CurCashier = 1;
    dm->CurCheckOut = 1;
  }
  // Windows are destroyed inside each test body, so the data module they were built over is
  // released only after them.
  void TearDown() override { dm.reset(); }

  // What does not fit in w as it is shown now, and each of its fields' hints on its status
  // line.
  static QStringList problems(QWidget* w, ui::FormBase* form) {
    // The list starts with every child that whatIsCut reports as cut or outside w at w's current
    // size.
    QStringList out = uitest::whatIsCut(w);
    // A window can still be larger than the screen after resize() if its minimum size does not
    // allow shrinking. For example, with a minimum width of 1100 it stays 1100 wide, and the
    // message gives the size it needs.
    if (w->width() > kScreen.width() || w->height() > kScreen.height())
      out << QStringLiteral("window %1×%2 larger than the screen (needs %3×%4)")
                 .arg(w->width())
                 .arg(w->height())
                 .arg(w->minimumSizeHint().width())
                 .arg(w->minimumSizeHint().height());
    // A window that is not a FormDialog has no form, so only its layout and size are checked.
    if (!form) return out;
    QStatusBar* bar = w->findChild<QStatusBar*>();
    // Without a status bar there is nowhere to show hints, so they are not checked.
    if (!bar) return out;
    for (QWidget* field : form->fields()) {
      const QString hint = form->hint(field);
      // Fields with no hint are skipped; every other hint must fit on the bar in full.
      if (!hint.isEmpty() && !uitest::messageFits(bar, hint))
        out << QStringLiteral("hint of %1 cut: \"%2\"").arg(field->objectName(), hint);
    }
    return out;
  }

  // Declared before dm, so it is destroyed after the data module even if TearDown is not reached.
  testsupport::ScriptedMessages msgs;
  std::unique_ptr<desk::TDmSt> dm;
};

TEST_F(ScreenFitTest, EveryWindowFitsTheDesksScreen) {
  struct Window {
    const char* name;
    std::function<QWidget*()> make;
  };
  desk::TDmSt& d = *dm;
  // Built once for the whole test and declared before the list, so it outlives the manual ticket
  // window that takes it by reference.
  sale::StatementBook book(d);
  // Each entry builds its window only when called, so one window exists at a time and each is
  // measured alone.
  const std::vector<Window> windows = {
      {"sale", [&] { return new sale::TFmMCashier(d, 0); }},
      {"return", [&] { return new returns::TFmRetTicket(d, 0); }},
      {"fees", [&] { return new payments::TFmDues(d); }},
      {"baggage", [&] { return new payments::TFmSelBag(d, 0); }},
      {"station services", [&] { return new payments::TFmRect(d); }},
      {"cash in and out", [&] { return new payments::TFmIn_Money(d); }},
      {"reconciliation", [&] { return new sale::TFmReconcile(d); }},
      {"calculator", [&] { return new sale::TFmCalculator(123.45); }},
      {"trip information", [&] { return new trips::TFmCruise_Cashier(d.DbStation); }},
      {"day trips", [&] { return new trips::TFmCruise_Day_Cashier(d.DbStation, 1); }},
      {"register periods", [&] { return new money::TFmControlZ(d); }},
      {"employees", [&] { return new money::TFmCashier(d); }},
      {"desks", [&] { return new money::TFmChackOut(d); }},
      {"error journal", [&] { return new money::TFmReport_Er(d); }},
      {"routes", [&] { return new reference::TFmRoute(d); }},
      {"carriers", [&] { return new reference::TFmCarrier(d); }},
      {"buses", [&] { return new reference::TFmBus(d); }},
      {"bus models", [&] { return new reference::TFmMark_Bus(d); }},
      {"proxies", [&] { return new backoffice::TFmProxy(d, 1, 1, QDate::currentDate()); }},
      {"dispatcher's day", [&] { return new dispatch::TFmCruise_Day(d); }},
      {"transfers", [&] { return new dispatch::TFmTransPlant(d); }},
      {"transfer information", [&] { return new dispatch::TFmAllTrans(d); }},
      {"cash orders", [&] { return new payments::TFmCash_Order(d); }},
      {"statements", [&] { return new sale::TFmSelTicket(d, 0); }},
      {"manual ticket", [&] { return new sale::TfmAdd_Ticket(d, book, 0); }},
  };
  for (const Window& it : windows) {
    // The unique_ptr owns the top-level window, which is deleted at the end of each pass.
    std::unique_ptr<QWidget> w(it.make());
    w->show();
    // A maximised window is looked at in the desk's screen size, whatever size the test
    // platform's screen has.
    w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
    // boundedTo caps each side separately. A 1280×900 window becomes 1024×768, while a 600×400
    // dialog keeps its own size.
    w->resize(w->size().boundedTo(kScreen));
    // Lets the show, the state change and the resize take effect before anything is measured.
    QApplication::processEvents();
    // qobject_cast returns null for windows that are not FormDialogs, and problems() then skips
    // their hints.
    auto* fd = qobject_cast<ui::FormDialog*>(w.get());
    const QStringList cut = problems(w.get(), fd ? &fd->form() : nullptr);
    // On failure the message names the window and puts each problem on its own indented line.
    EXPECT_TRUE(cut.isEmpty()) << it.name << ":\n  " << cut.join("\n  ").toStdString();
    w->close();
  }
}

TEST_F(ScreenFitTest, TheLoginWindowFitsAndItsFieldsStayInPlace) {
  app::TFmCashier_Place window(*dm);
  // The login window is a main window, so it is measured at the full desk screen size.
  window.resize(kScreen);
  uitest::showActive(&window);
  QApplication::processEvents();
  // The login window's form is passed as well, so its field hints are checked against its status
  // bar.
  const QStringList cut = problems(&window, &window.form());
  EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();

  // Where the cashier is: the station, and no register in use on this desk.
  auto* status = window.findChild<QLabel*>(QStringLiteral("StatusArea"));
  // The checks below read this label, so the test stops if the window has none by that name.
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().startsWith(QStringLiteral("Хмельницький  |  Касса 1  |  ")))
      << status->text().toStdString();
  EXPECT_TRUE(status->text().contains(QStringLiteral("Режим отладки")));

  // Collects the rectangle of every line edit in findChildren order. Comparing two such lists
  // catches a field that moved, appeared or vanished.
  auto geometry = [&] {
    QList<QRect> out;
    for (QWidget* w : window.findChildren<QLineEdit*>()) out << w->geometry();
    return out;
  };
  const QList<QRect> before = geometry();
  // Each show is followed by processEvents so the layout is redone before positions are compared.
  window.LExit->show();
  QApplication::processEvents();
  EXPECT_EQ(geometry(), before) << "the exit label moved the fields";
  // The banner is shown while the exit label is still visible, so the two are tested together.
  window.banner->show();
  QApplication::processEvents();
  EXPECT_EQ(geometry(), before) << "the banner moved the fields";
  window.banner->hide();
  window.LExit->hide();
  QApplication::processEvents();
  // With both hidden again, the fields must be back where they started.
  EXPECT_EQ(geometry(), before);
}

}  // namespace
