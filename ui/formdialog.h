#pragma once
// A modal window of the workstation: caption, content, status line and the keyboard
// conventions of FormBase. Subclasses put their controls into body(), declare their fields
// and keys on form(), and read their result after exec() (or after driving them in tests).

#include <QDialog>
#include <QPointer>

#include "ui/formbase.h"

class QStatusBar;
class QVBoxLayout;

namespace ui {

class FormDialog : public QDialog {
  Q_OBJECT

 public:
  // statusLine: whether the window has a status bar for the hints.
  explicit FormDialog(const QString& caption, QWidget* parent = nullptr, bool statusLine = true);

  FormBase& form() { return *form_; }
  QVBoxLayout* body() const { return body_; }
  QStatusBar* statusBar() const { return bar_; }

  // The field that gets the focus when the window opens (default: the first field).
  void setInitialField(QWidget* field) { initial_ = field; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  FormBase* form_;
  QVBoxLayout* body_;
  QStatusBar* bar_ = nullptr;
  QPointer<QWidget> initial_;
};

// The window a modal dialog should be centred on: the active window, if any.
QWidget* dialogParent();

}  // namespace ui
