// The menus open the windows of their items: trip information (6 of both menus) and the
// station-service receipts, cash in and out and the baggage ticket (8, 7 and 9 of the first
// menu), on a desk of the demo station.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>

#include "app/fm_cashier_place.h"
#include "desk/dmst.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"
#include "tests/ui/ui_test_util.h"

TEST(MenuWindows, TripInformationAndStationServicesOpenFromTheirItems) {
  testsupport::ScriptedMessages msgs;
  const QString path = testsupport::freshDatabase(db::DbKind::Station, true);
  const QString dir = testsupport::tempDir() + "/menuwindows";
  QDir().mkpath(dir);
  {
    QFile f(dir + "/station.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((path + "\r\n1\r\n").toUtf8());
  }
  desk::TDmSt dm;
  dm.credentials = testsupport::testCredentials();
  ASSERT_EQ(dm.DataModuleCreate(dir), desk::TDmSt::StartResult::Ready);
  // No register in use here: the windows open without one.
  dm.QSetting.set(QStringLiteral("CHECK_INF"), QStringLiteral("F"));
  dm.CurCashier = 1;
  dm.CurCheckOut = 1;
  app::TFmCashier_Place window(dm);

  struct Item {
    bool first;
    int item;
    const char* window;
  };
  for (const Item& it :
       {Item{true, 6, "TFmCruise_Cashier"}, Item{false, 6, "TFmCruise_Cashier"},
        Item{true, 8, "TFmRect"}, Item{true, 7, "TFmIn_Money"}, Item{true, 9, "TFmSelBag"}}) {
    QString opened;
    uitest::whenModal([&](QWidget* w) {
      opened = w->objectName();
      static_cast<QDialog*>(w)->reject();
    });
    if (it.first)
      window.firstMenu(it.item);
    else
      window.secondMenu(it.item);
    EXPECT_EQ(opened, QString::fromLatin1(it.window)) << it.item;
  }
  EXPECT_TRUE(msgs.unexpected.isEmpty());
}
