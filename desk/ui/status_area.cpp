#include "desk/ui/status_area.h"

#include <QTimer>

#include "desk/status.h"

namespace desk {

StatusArea::StatusArea(const TDmSt& dm, QWidget* parent) : QLabel(parent), dm_(dm) {
  setObjectName(QStringLiteral("StatusArea"));
  setFrameShape(QFrame::StyledPanel);
  setMargin(2);
  // One line at the top, whatever room the window has to spare.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  clock_ = new QTimer(this);
  // The clock shows minutes: a refresh every few seconds keeps it right without busy work.
  clock_->setInterval(5000);
  connect(clock_, &QTimer::timeout, this, &StatusArea::refresh);
  clock_->start();
  refresh();
}

void StatusArea::refresh() {
  setText(statusLine(dm_));
}

}  // namespace desk
