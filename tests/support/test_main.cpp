// Tests of rules run with a QCoreApplication only: they must not need a window system. Tests
// of windows (built with ST_TEST_GUI) get a QApplication on the offscreen platform, so windows
// and dialogs can be driven with key events without a display.
#include <gtest/gtest.h>

#ifdef ST_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
