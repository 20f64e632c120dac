#include "ui/float_below.h"

#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <algorithm>

namespace ui {

namespace {

// Places the panel again whenever its window, its anchor or its edges change, and each time
// it is shown (a hidden panel is not kept up to date).
class FloatBelow : public QObject {
 public:
  FloatBelow(QWidget* panel, QWidget* anchor, QWidget* left, QWidget* right, int height)
      : QObject(panel),
        panel_(panel),
        anchor_(anchor),
        left_(left),
        right_(right),
        height_(height) {
    for (QWidget* w : {panel, anchor, left, right, panel->parentWidget()})
      w->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (watched == panel_) place();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::LayoutRequest:
        if (watched != panel_ && panel_->isVisible()) place();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void place() {
    if (!anchor_ || !left_ || !right_) return;
    QWidget* top = panel_->parentWidget();
    constexpr int kGap = 1;
    const int y = anchor_->mapTo(top, QPoint(0, anchor_->height())).y() + kGap;
    const int x = left_->mapTo(top, QPoint(0, 0)).x();
    const int r = right_->mapTo(top, QPoint(right_->width(), 0)).x();
    const int wanted = height_ > 0 ? height_ : panel_->sizeHint().height();
    const int h = std::max(0, std::min(wanted, top->height() - y - kGap));
    panel_->setGeometry(x, y, std::max(0, r - x), h);
    panel_->raise();
  }

  QWidget* panel_;
  QPointer<QWidget> anchor_;
  QPointer<QWidget> left_;
  QPointer<QWidget> right_;
  int height_;
};

}  // namespace

void floatBelow(QWidget* panel, QWidget* anchor, QWidget* left, QWidget* right, int height) {
  const bool hidden = panel->isHidden();
  // A child of the window itself, so that nothing between clips it and it lies above the
  // fields it covers.
  panel->setParent(anchor->window());
  panel->setAutoFillBackground(true);
  panel->setVisible(!hidden);
  new FloatBelow(panel, anchor, left, right, height);
}

int listHeight(const QTableView* view, int rows) {
  const int header =
      view->horizontalHeader()->isHidden() ? 0 : view->horizontalHeader()->sizeHint().height();
  return header + rows * view->verticalHeader()->defaultSectionSize() + 2 * view->frameWidth();
}

}  // namespace ui
