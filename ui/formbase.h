#pragma once
// The keyboard conventions every window of the workstation follows, written once:
//  - the window declares its fields in a fixed order, each with the hint shown in the status
//    line while it has the focus and an optional action for Enter;
//  - Enter confirms a field and moves on to the next enabled, visible field;
//  - F-keys (and their Ctrl/Shift variants) are actions registered for the whole window or
//    for one field, the field's own registration taking precedence;
//  - Esc steps back: by default it rejects a dialog or closes a window;
//  - the focused field is painted in the info-tip background colour and gets its own colours
//    back when it loses the focus.
//
// A window keeps a FormBase (usually through FormDialog) and only declares:
//
//   form.field(EdNumber, "Укажите информацию ...", [this] { return check(); })
//       .field(EdName, "Фамилия ...")
//       .key(Qt::Key_F2, [this] { openCalculator(); }, EdNumber)
//       .key(Qt::CTRL | Qt::Key_F5, [this] { refresh(); });
//   form.start();
//
// Keys go through an event filter on the fields and the window, so they work the same with
// real keyboards and with QTest::keyClick.

#include <QKeyCombination>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class QKeyEvent;

namespace ui {

class FormBase : public QObject {
  Q_OBJECT

 public:
  using Action = std::function<void()>;
  // Returns true when the field is confirmed and the focus should move on.
  using EnterAction = std::function<bool()>;

  // window: the top-level widget the fields belong to (a QDialog, a QMainWindow, ...).
  explicit FormBase(QWidget* window);
  ~FormBase() override;

  QWidget* window() const { return window_; }

  // Where hints go; either a status bar or a label (the last one set wins).
  void setStatusLine(QStatusBar* bar);
  void setStatusLine(QLabel* label);

  // Appends a field to the fixed order. Without an Enter action, Enter moves on (a button is
  // pressed instead). With one returning bool, false keeps the focus on the field; an action
  // returning void always moves on. When the action moves the focus itself or closes the
  // window, the form does not move it again.
  FormBase& field(QWidget* w, const QString& hint = {}) { return addField(w, hint, {}); }
  template <class F>
  FormBase& field(QWidget* w, const QString& hint, F&& onEnter) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      return addField(w, hint, [f = std::forward<F>(onEnter)]() mutable {
        f();
        return true;
      });
    } else {
      return addField(w, hint, EnterAction(std::forward<F>(onEnter)));
    }
  }

  // A key action for the whole window, or only while `onlyIn` has the focus.
  // Examples: key(Qt::Key_F2, ...), key(Qt::CTRL | Qt::Key_F5, ...).
  FormBase& key(QKeyCombination combo, Action action, QWidget* onlyIn = nullptr);
  // Replaces what Esc does in the whole window (default: reject a dialog, close a window)
  // or only in one field.
  FormBase& escape(Action action, QWidget* onlyIn = nullptr);

  void setHint(QWidget* field, const QString& hint);
  QString hint(QWidget* field) const;
  // What the status line shows now.
  QString statusText() const { return status_; }

  QList<QWidget*> fields() const;
  // The field that holds the focus (or contains the focus widget), null when none does.
  QWidget* current() const;
  // Focuses the first field that can take the focus.
  void start();
  // Focuses a field (selecting the text of an edit, as entering a field by keyboard does).
  void focus(QWidget* field);
  // Moves to the field after `from` (default: the current one); false when none follows.
  bool next(QWidget* from = nullptr);
  bool previous(QWidget* from = nullptr);
  // Runs Enter on a field as if the key had been pressed there.
  void enter(QWidget* field);
  // Runs Esc as if the key had been pressed in `field` (or the window).
  void escapePressed(QWidget* field = nullptr);

  // The colour of the focused field.
  static QColor focusColour();

 signals:
  void statusChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Field {
    QPointer<QWidget> widget;
    QString hint;
    EnterAction onEnter;
    bool painted = false;
    QPalette saved;
  };
  struct KeyAction {
    QKeyCombination combo;
    QPointer<QWidget> onlyIn;
    Action action;
  };

  FormBase& addField(QWidget* w, const QString& hint, EnterAction onEnter);
  void watch(QWidget* w);
  Field* fieldOf(QObject* o);
  int indexOf(const QWidget* w) const;
  bool canFocus(const QWidget* w) const;
  bool handleKey(Field* f, QKeyEvent* e, bool overrideOnly);
  const KeyAction* findKey(QWidget* field, QKeyCombination combo) const;
  void showStatus(const QString& text);
  void paint(Field& f);
  void unpaint(Field& f);

  QWidget* window_;
  QPointer<QStatusBar> bar_;
  QPointer<QLabel> label_;
  QString status_;
  std::vector<std::unique_ptr<Field>> fields_;
  QList<KeyAction> keys_;
};

// Opens a window over the whole screen: maximised where a window manager takes the hint, and
// with the screen's size anyway where none runs (a kiosk desk, a virtual display).
void maximize(QWidget* window);
// A widget that shows and hides while the window is in use keeps its room when hidden, so that
// nothing around it moves under the cashier's eye.
void keepRoomWhenHidden(QWidget* w);

}  // namespace ui
