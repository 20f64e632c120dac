// The cashier's workstation: the login window is the main window; closing it ends the run.
#include <QApplication>

#include "app/dmst.h"
#include "app/fm_cashier_place.h"
#include "sale/fm_mcashier.h"
#include "ui/common/qtmessages.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Кассир"));
  static ui::QtMessages qtMessages;
  ui::setMessages(&qtMessages);

  app::TDmSt dm;
  app::TFmCashier_Place window(dm);
  window.openSale = [&](int remote) {
    sale::TFmMCashier w(dm, remote);
    w.exec();
  };
  switch (dm.DataModuleCreate(QStringLiteral("."))) {
    case app::TDmSt::StartResult::Ready:
      break;
    case app::TDmSt::StartResult::Aborted:
    case app::TDmSt::StartResult::Terminate:
      return 1;
  }
  window.showMaximized();
  return QApplication::exec();
}
