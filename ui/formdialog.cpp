/*
 * Builds the common modal window: a margin-free column holding the padded body and, when asked, a
 * hint bar handed to the form; focus is set on every show.
 */
#include "ui/formdialog.h"

#include <QApplication>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ui/hintbar.h"

namespace ui {

FormDialog::FormDialog(const QString& caption, QWidget* parent, bool statusLine)
    : QDialog(parent), form_(new FormBase(this)) {
  setWindowTitle(caption);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(12, 12, 12, 12);
  outer->addLayout(body_);
  if (statusLine) {
    bar_ = new HintBar(this);
    outer->addWidget(bar_);
    form_->setStatusLine(bar_);
  }
}

void FormDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // QPointer turns null if that field was destroyed, so start() is used then.
  if (initial_) {
    form_->focus(initial_);
  } else {
    form_->start();
  }
}

QWidget* dialogParent() {
  return QApplication::activeWindow();
}

}  // namespace ui
