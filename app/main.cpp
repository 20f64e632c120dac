// The cashier's workstation: the login window is the main window; closing it ends the run.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "app/fm_cashier_place.h"
#include "app/wiring.h"
#include "desk/dmst.h"
#include "money/staff.h"
#include "payments/unfinished_payments.h"
#include "reference/ui/fm_cruise.h"
#include "sale/ui/fm_mcashier.h"
#include "sale/unfinished_sales.h"
#include "shift/password.h"
#include "ui/formbase.h"
#include "ui/qtmessages.h"

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Кассир"));
  // The start-up benchmark (ST_EXIT_WHEN_SHOWN=1): notices go to the console instead of
  // waiting for a key, and the run ends as soon as the login window is shown.
  const bool exitWhenShown = qEnvironmentVariable("ST_EXIT_WHEN_SHOWN") == QLatin1String("1");
  static ui::QtMessages qtMessages;
  if (!exitWhenShown) base::setMessages(&qtMessages);

  // The employee directory sets passwords as the login stores them.
  money::setPasswordHasher([](const QString& typed) { return shift::hashPassword(typed); });
  desk::TDmSt dm;
  app::TFmCashier_Place window(dm);
  window.login().afterLogin = [&] {
    sale::AfterLogin(dm);
    payments::AfterLogin(dm);
  };
  app::wireWindows(dm);
  window.openSale = [&](int remote) {
    sale::TFmMCashier w(dm, remote);
    w.chooseStation = [&] { return app::pickStation(dm); };
    w.openTripCard = [&](int trip) { reference::ShowCruiseDirectory(dm, trip, &w); };
    ui::maximize(&w);
    w.exec();
  };
  switch (dm.DataModuleCreate(QStringLiteral("."))) {
    case desk::TDmSt::StartResult::Ready:
      break;
    case desk::TDmSt::StartResult::Aborted:
    case desk::TDmSt::StartResult::Terminate:
      return 1;
  }
  ui::maximize(&window);
  window.show();
  if (exitWhenShown) {
    QTimer::singleShot(0, &window, [&] {
      std::printf("login window shown after %.1f ms\n", sinceStart.nsecsElapsed() / 1e6);
      std::fflush(stdout);
      QApplication::quit();
    });
  }
  return QApplication::exec();
}
