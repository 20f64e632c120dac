#pragma once
// The status area of a main window: the desk's status line (desk/status.h), kept current by a
// clock and refreshed at once when the window asks (after a login, a link, a register change).

#include <QLabel>

class QTimer;

namespace desk {

class TDmSt;

class StatusArea : public QLabel {
  Q_OBJECT

 public:
  explicit StatusArea(const TDmSt& dm, QWidget* parent = nullptr);
  void refresh();

 private:
  const TDmSt& dm_;
  QTimer* clock_;
};

}  // namespace desk
