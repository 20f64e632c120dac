#pragma once
// Whether a window is usable on the desk's screen: at the size it is shown, every visible
// field, label and button lies inside the window, and every text a label, button or status
// line shows can be read whole. What a cashier reads cut ("…F9 - Сбро") is a fault even when
// every key still works.

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>

namespace uitest {

inline QString describe(const QWidget* w) {
  QString name = w->objectName();
  if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
  if (auto* l = qobject_cast<const QLabel*>(w)) name += " \"" + l->text() + "\"";
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) name += " \"" + b->text() + "\"";
  return name;
}

// The room a single line of text needs in w's font, without elision.
inline int textWidth(const QWidget* w, const QString& text) {
  return w->fontMetrics().horizontalAdvance(text);
}

// Whether a status line shows the message whole: on one line, or within its height where the
// bar wraps its message (ui::HintBar).
inline bool messageFits(const QStatusBar* bar, const QString& message) {
  const int width = bar->width() - 8;
  if (!bar->property("wrapsMessage").toBool()) return textWidth(bar, message) <= width;
  const QRect need =
      bar->fontMetrics().boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, message);
  return need.width() <= width && need.height() <= bar->height() - 2;
}

// What is cut or outside the window, one line each; empty when everything fits.
inline QStringList whatIsCut(QWidget* window) {
  QStringList out;
  const QRect inside = window->rect();
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->window() != window) continue;
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!inside.contains(r))
      out << QStringLiteral("%1 outside the window (%2,%3 %4×%5 in %6×%7)")
                 .arg(describe(w))
                 .arg(r.x())
                 .arg(r.y())
                 .arg(r.width())
                 .arg(r.height())
                 .arg(inside.width())
                 .arg(inside.height());
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->text().isEmpty() || l->textFormat() == Qt::RichText || !l->pixmap().isNull()) continue;
      const QRect room =
          l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
      if (l->wordWrap()) {
        if (l->heightForWidth(l->width()) > l->height())
          out << QStringLiteral("%1 wraps beyond its height").arg(describe(l));
      } else {
        for (const QString& line : l->text().split('\n'))
          if (textWidth(l, line) > room.width() - std::max(0, l->indent())) {
            out << QStringLiteral("%1 cut (%2 of %3 px)")
                       .arg(describe(l))
                       .arg(room.width())
                       .arg(textWidth(l, line));
            break;
          }
      }
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (!b->text().isEmpty() && b->sizeHint().width() > b->width())
        out << QStringLiteral("%1 cut (%2 of %3 px)")
                   .arg(describe(b))
                   .arg(b->width())
                   .arg(b->sizeHint().width());
    } else if (auto* bar = qobject_cast<QStatusBar*>(w)) {
      const QString message = bar->currentMessage();
      if (!message.isEmpty() && !messageFits(bar, message))
        out << QStringLiteral("status line \"%1\" cut").arg(message);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (!g->title().isEmpty() && textWidth(g, g->title()) + 16 > g->width())
        out << QStringLiteral("%1 title cut").arg(describe(g));
    }
  }
  return out;
}

}  // namespace uitest
