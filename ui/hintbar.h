#pragma once
// The hint line at the bottom edge of a window: a status bar whose message wraps onto a second
// line instead of being cut at the window's edge, and whose height does not change with the
// message, so the fields above it never move.

#include <QStatusBar>

namespace ui {

class HintBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit HintBar(QWidget* parent = nullptr);

  // Lines of text the bar keeps room for.
  static constexpr int kLines = 2;
  // The room the message is drawn in.
  QRect messageRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace ui
