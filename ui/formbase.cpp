/*
 * Implements FormBase, the keyboard layer of a window. One event filter is installed on the
 * window, on each declared field and on the inner widgets each field has when it is added. It
 * turns Enter, Escape and registered key combinations into field moves and actions, paints the
 * focused field and mirrors its hint into the status line. Fields stay in fields_ in declaration
 * order; start, next and previous walk that order, skipping fields that are disabled, hidden or
 * unfocusable. Each key is handled twice: on ShortcutOverride it is only claimed, so menu
 * shortcuts cannot take it, and on KeyPress its action runs.
 */
#include "ui/formbase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QWidget>

namespace ui {

namespace {

QKeyCombination normalised(const QKeyEvent* e) {
  // Drops the keypad flag, so keypad Enter and keypad digits match the same combinations as the
  // main keyboard.
  return QKeyCombination(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(e->key()));
}

bool isEnterKey(QKeyCombination c) {
  // Only a plain Enter confirms a field; Ctrl+Enter and similar combinations go on to the
  // registered keys.
  return (c.key() == Qt::Key_Return || c.key() == Qt::Key_Enter) &&
         c.keyboardModifiers() == Qt::NoModifier;
}

bool isEscapeKey(QKeyCombination c) {
  return c.key() == Qt::Key_Escape && c.keyboardModifiers() == Qt::NoModifier;
}

}  // namespace

FormBase::FormBase(QWidget* window) : QObject(window), window_(window) {
  // The filter on the window catches keys no field consumed; these then run window-wide actions or
  // Escape.
  window_->installEventFilter(this);
}

FormBase::~FormBase() = default;

void FormBase::setStatusLine(QStatusBar* bar) {
  // Showing the current status again fills the new target at once.
  bar_ = bar;
  label_ = nullptr;
  showStatus(status_);
}

void FormBase::setStatusLine(QLabel* label) {
  label_ = label;
  bar_ = nullptr;
  showStatus(status_);
}

FormBase& FormBase::addField(QWidget* w, const QString& hint, EnterAction onEnter) {
  Q_ASSERT(w);
  // A widget added twice keeps its first place in the order; only its hint and Enter action are
  // replaced.
  if (Field* existing = fieldOf(w); existing && existing->widget == w) {
    existing->hint = hint;
    existing->onEnter = std::move(onEnter);
    return *this;
  }
  auto f = std::make_unique<Field>();
  f->widget = w;
  f->hint = hint;
  f->onEnter = std::move(onEnter);
  fields_.push_back(std::move(f));
  watch(w);
  return *this;
}

void FormBase::watch(QWidget* w) {
  w->installEventFilter(this);
  // Composite fields (date edits, editable combo boxes) hand the keys to inner widgets.
  for (QWidget* child : w->findChildren<QWidget*>()) {
    // Only inner widgets existing at this moment are watched, and child windows such as popups are
    // skipped.
    if (!child->isWindow()) child->installEventFilter(this);
  }
}

FormBase& FormBase::key(QKeyCombination combo, Action action, QWidget* onlyIn) {
  // Registrations are kept in order, and findKey takes the earliest window-wide match, so a later
  // duplicate window-wide combination is never reached.
  keys_.append(KeyAction{combo, onlyIn, std::move(action)});
  return *this;
}

FormBase& FormBase::escape(Action action, QWidget* onlyIn) {
  return key(QKeyCombination(Qt::Key_Escape), std::move(action), onlyIn);
}

void FormBase::setHint(QWidget* field, const QString& hint) {
  Field* f = fieldOf(field);
  if (!f) return;
  f->hint = hint;
  // The status line changes only when the field is the one holding the focus.
  if (current() == f->widget) showStatus(hint);
}

QString FormBase::hint(QWidget* field) const {
  const int i = indexOf(field);
  return i < 0 ? QString() : fields_[i]->hint;
}

QList<QWidget*> FormBase::fields() const {
  QList<QWidget*> out;
  for (const auto& f : fields_)
    if (f->widget) out << f->widget;
  return out;
}

QWidget* FormBase::current() const {
  QWidget* fw = QApplication::focusWidget();
  if (!fw) return nullptr;
  for (const auto& f : fields_) {
    // A composite field counts as current when one of its inner widgets has the focus.
    if (f->widget && (f->widget == fw || f->widget->isAncestorOf(fw))) return f->widget;
  }
  return nullptr;
}

int FormBase::indexOf(const QWidget* w) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i]->widget == w) return int(i);
  return -1;
}

bool FormBase::canFocus(const QWidget* w) const {
  // isVisibleTo(window_) judges visibility relative to the window, so start can pick a field
  // before the window is shown.
  return w && w->isEnabled() && w->isVisibleTo(window_) && w->focusPolicy() != Qt::NoFocus;
}

void FormBase::start() {
  for (const auto& f : fields_) {
    if (canFocus(f->widget)) {
      focus(f->widget);
      return;
    }
  }
}

void FormBase::focus(QWidget* field) {
  if (!field) return;
  // Entering a field from the keyboard selects its text, so typing replaces the proposal.
  field->setFocus(Qt::TabFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
  // The status line follows at once, also while the window is not active yet.
  if (const int i = indexOf(field); i >= 0) showStatus(fields_[i]->hint);
}

bool FormBase::next(QWidget* from) {
  if (!from) from = current();
  int i = indexOf(from);
  // When `from` is not found, indexOf gives -1 and the search begins at the first field; nothing
  // wraps around after the last field.
  for (int j = i + 1; j < int(fields_.size()); ++j) {
    if (canFocus(fields_[j]->widget)) {
      focus(fields_[j]->widget);
      return true;
    }
  }
  return false;
}

bool FormBase::previous(QWidget* from) {
  if (!from) from = current();
  int i = indexOf(from);
  // Likewise, a start that is not found searches back from the last field.
  if (i < 0) i = int(fields_.size());
  for (int j = i - 1; j >= 0; --j) {
    if (canFocus(fields_[j]->widget)) {
      focus(fields_[j]->widget);
      return true;
    }
  }
  return false;
}

void FormBase::enter(QWidget* field) {
  const int i = indexOf(field);
  if (i < 0) return;
  // The QPointer notices when the action deletes the field, and the check below then stops before
  // moving on.
  QPointer<QWidget> w = fields_[i]->widget;
  EnterAction action = fields_[i]->onEnter;  // the action may change the field list
  QPointer<QWidget> before = QApplication::focusWidget();
  bool moveOn = true;
  if (action) {
    moveOn = action();
  } else if (auto* button = qobject_cast<QAbstractButton*>(w.data())) {
    button->click();
    // A button's click is its whole confirmation, so the focus stays on it.
    moveOn = false;
  }
  if (!moveOn || !w || !window_->isVisible()) return;
  if (QApplication::focusWidget() != before) return;  // the action chose the next stop itself
  next(w);
}

void FormBase::escapePressed(QWidget* field) {
  if (const KeyAction* k = findKey(field, QKeyCombination(Qt::Key_Escape))) {
    // The action is copied before it runs, so it stays valid even if it registers further keys.
    Action a = k->action;
    a();
    return;
  }
  if (auto* dialog = qobject_cast<QDialog*>(window_)) {
    dialog->reject();
  } else {
    window_->window()->close();
  }
}

const FormBase::KeyAction* FormBase::findKey(QWidget* field, QKeyCombination combo) const {
  const KeyAction* general = nullptr;
  for (const KeyAction& k : keys_) {
    if (k.combo != combo) continue;
    if (k.onlyIn) {
      // A field-specific registration returns at once, so it wins over any window-wide one
      // whatever the registration order.
      if (field && k.onlyIn == field) return &k;
    } else if (!general) {
      general = &k;
    }
  }
  return general;
}

FormBase::Field* FormBase::fieldOf(QObject* o) {
  for (QObject* x = o; x; x = x->parent()) {
    for (const auto& f : fields_)
      if (f->widget == x) return f.get();
    // The walk stops at the form's window or at another top-level widget, so keys in a field's
    // popup list are not treated as the field's own.
    if (x == window_) return nullptr;
    if (x->isWidgetType() && static_cast<QWidget*>(x)->isWindow()) return nullptr;  // a popup
  }
  return nullptr;
}

bool FormBase::handleKey(Field* f, QKeyEvent* e, bool overrideOnly) {
  const QKeyCombination combo = normalised(e);
  QWidget* field = f ? f->widget.data() : nullptr;
  // Enter, then registered keys, then Escape are tried in that order. With overrideOnly the
  // function only reports whether it would handle the key and runs nothing.
  if (field && isEnterKey(combo)) {
    if (!overrideOnly) enter(field);
    return true;
  }
  if (const KeyAction* k = findKey(field, combo)) {
    if (!overrideOnly) {
      Action a = k->action;
      a();
    }
    return true;
  }
  // On ShortcutOverride Escape is claimed only inside a field; outside one it waits for the
  // KeyPress that reaches the window.
  if (isEscapeKey(combo) && (field || !overrideOnly)) {
    if (!overrideOnly) escapePressed(field);
    return true;
  }
  return false;
}

bool FormBase::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // Our keys win over shortcuts of menus and actions while a field has the focus.
      Field* f = fieldOf(watched);
      if (f && handleKey(f, static_cast<QKeyEvent*>(event), true)) {
        event->accept();
        return true;
      }
      break;
    }
    case QEvent::KeyPress: {
      Field* f = fieldOf(watched);
      if (!f && watched != window_) break;  // an inner widget of a field: wait for the field
      if (handleKey(f, static_cast<QKeyEvent*>(event), false)) {
        event->accept();
        return true;
      }
      break;
    }
    case QEvent::FocusIn: {
      if (Field* f = fieldOf(watched)) {
        // FocusIn also arrives through a field's inner widgets; paint saves the palette only the
        // first time.
        paint(*f);
        showStatus(f->hint);
      }
      break;
    }
    case QEvent::FocusOut: {
      Field* f = fieldOf(watched);
      if (!f || !f->widget) break;
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::PopupFocusReason) break;  // the field's own drop-down list
      QWidget* now = QApplication::focusWidget();
      // Focus passing to an inner widget of the same field keeps the colour.
      if (now && (now == f->widget || f->widget->isAncestorOf(now))) break;
      unpaint(*f);
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

QColor FormBase::focusColour() {
  return QApplication::palette().color(QPalette::ToolTipBase);
}

void FormBase::paint(Field& f) {
  if (f.painted || !f.widget) return;
  // The painted flag guards the saved palette: without it, a second paint would save the painted
  // colours as the original ones.
  f.saved = f.widget->palette();
  QPalette p = f.saved;
  // Base colours edit backgrounds and Button colours buttons and combo boxes, so both roles are
  // set.
  p.setColor(QPalette::Base, focusColour());
  p.setColor(QPalette::Button, focusColour());
  f.widget->setPalette(p);
  f.painted = true;
}

void FormBase::unpaint(Field& f) {
  if (!f.painted || !f.widget) return;
  f.widget->setPalette(f.saved);
  f.painted = false;
}

void FormBase::showStatus(const QString& text) {
  const bool changed = status_ != text;
  status_ = text;
  if (bar_) bar_->showMessage(text);
  if (label_) label_->setText(text);
  // The bar and the label are written every time, but statusChanged fires only when the text
  // differs.
  if (changed) emit statusChanged(text);
}

void maximize(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  // The geometry is set to the screen's available area before the maximised flag, so a window that
  // no window manager maximises still fills the screen.
  if (screen) window->setGeometry(screen->availableGeometry());
  window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void keepRoomWhenHidden(QWidget* w) {
  QSizePolicy p = w->sizePolicy();
  // With retainSizeWhenHidden the layout keeps the widget's space while it is hidden.
  p.setRetainSizeWhenHidden(true);
  w->setSizePolicy(p);
}

}  // namespace ui
