#pragma once
// Driving windows on the offscreen platform: show a window, make it the active one, and send
// keys to whatever has the focus, as a cashier's keyboard would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace uitest {

inline void showActive(QWidget* w) {
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

inline QWidget* focused() {
  return QApplication::focusWidget();
}

inline void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  ASSERT_NE(focused(), nullptr);
  QTest::keyClick(focused(), key, mods);
}

inline void type(const QString& text) {
  ASSERT_NE(focused(), nullptr);
  QTest::keyClicks(focused(), text);
}

// Runs `drive` once a modal window is up and active (for calls that block in exec()).
inline void whenModal(std::function<void(QWidget*)> drive) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, drive] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isActiveWindow()) return;
    timer->stop();
    timer->deleteLater();
    drive(w);
  });
  timer->start();
}

}  // namespace uitest
