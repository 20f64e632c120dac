#include "ui/hintbar.h"

#include <QPainter>

namespace ui {

HintBar::HintBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setFixedHeight(fontMetrics().lineSpacing() * kLines + 6);
  setProperty("wrapsMessage", true);
  // The base class repaints only its own idea of the message's place, which starts to the right
  // of ours: the first letter of the previous hint was left on the bar.
  connect(this, &QStatusBar::messageChanged, this, [this] { update(); });
}

QRect HintBar::messageRect() const {
  return rect().adjusted(4, 1, -4, -1);
}

void HintBar::paintEvent(QPaintEvent* e) {
  // Only the message is drawn here: the bar carries no widgets of its own.
  Q_UNUSED(e);
  QPainter p(this);
  p.setPen(palette().windowText().color());
  p.drawText(messageRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, currentMessage());
}

}  // namespace ui
