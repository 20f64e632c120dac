#include "ui/keyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ui {

namespace {

class KeySwallower : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

void FlushKeyboard() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::removePostedEvents(nullptr, QEvent::KeyPress);
  QCoreApplication::removePostedEvents(nullptr, QEvent::KeyRelease);
  // Keys still queued by the window system are delivered now, into a filter that drops them.
  KeySwallower swallower;
  QCoreApplication::instance()->installEventFilter(&swallower);
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  QCoreApplication::instance()->removeEventFilter(&swallower);
}

namespace {

bool activateLayout(const wchar_t* id) {
#ifdef Q_OS_WIN
  HKL layout = LoadKeyboardLayoutW(id, KLF_ACTIVATE);
  return layout && ActivateKeyboardLayout(layout, 0);
#else
  // Other display servers keep the layout with the user's session; nothing to do here.
  Q_UNUSED(id);
  return false;
#endif
}

}  // namespace

bool SwitchToRussianLayout() {
  return activateLayout(L"00000419");
}
bool SwitchToEnglishLayout() {
  return activateLayout(L"00000409");
}

}  // namespace ui
