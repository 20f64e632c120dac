/*
 * Checks FormBase on a window put together the way other windows are. Enter moves the focus
 * through the registered fields in the order they were added, skipping disabled and hidden ones,
 * and the status label shows each field's hint. An Enter action can block the move by returning
 * false, keys can be bound to the window or to one field, and the focused field gets the tooltip
 * background. The last test shows FormDialog giving the same behaviour to a dialog, where Escape
 * rejects it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tests/ui/ui_test_util.h"
#include "ui/formbase.h"
#include "ui/formdialog.h"

using namespace ui;
using uitest::focused;
using uitest::press;
using uitest::type;

namespace {

// A window as later windows build theirs: fields, hints, Enter actions and keys.
struct Window {
  // The widgets below are created without a parent and adopted by w when the layout adds them, so
  // w deletes them. form is declared after w, so it is built on a constructed widget and destroyed
  // before it.
  QWidget w;
  QLineEdit* a = new QLineEdit;
  QLineEdit* b = new QLineEdit;
  QLineEdit* c = new QLineEdit;
  QPushButton* ok = new QPushButton(QStringLiteral("Ok"));
  QLabel* status = new QLabel;
  FormBase form{&w};
  QStringList log;
  // Returned by b's Enter action; a test sets it false to make that action refuse the move.
  bool acceptB = true;

  Window() {
    auto* l = new QVBoxLayout(&w);
    for (QWidget* x : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c),
                       static_cast<QWidget*>(ok), static_cast<QWidget*>(status)})
      l->addWidget(x);
    QObject::connect(ok, &QPushButton::clicked, [this] { log << "ok"; });
    form.setStatusLine(status);
    // b's action returns bool, and false keeps the focus on b; c's action returns nothing, and the
    // focus moves on after it runs. F2 is bound twice, the second time only for b, and while b has
    // the focus only that binding runs.
    form.field(a, QStringLiteral("Hint A F2-Act"))
        .field(b, QStringLiteral("Hint B"), [this] { return acceptB; })
        .field(c, QStringLiteral("Hint C"), [this] { log << "c:" + c->text(); })
        .field(ok, QStringLiteral("Hint Ok"))
        .key(Qt::Key_F2, [this] { log << "F2 window"; })
        .key(
            Qt::Key_F2, [this] { log << "F2 in b"; }, b)
        .key(Qt::CTRL | Qt::Key_F2, [this] { log << "Ctrl+F2"; })
        .escape([this] { log << "esc"; });
  }
};

}  // namespace

TEST(FormBase, EnterMovesThroughTheFieldsInOrder) {
  Window win;
  uitest::showActive(&win.w);
  // start() focuses the first field and shows its hint.
  win.form.start();
  EXPECT_EQ(focused(), win.a);
  EXPECT_EQ(win.status->text(), QStringLiteral("Hint A F2-Act"));
  type(QStringLiteral("x"));
  press(Qt::Key_Return);
  EXPECT_EQ(focused(), win.b);
  EXPECT_EQ(win.status->text(), QStringLiteral("Hint B"));
  // An Enter action that refuses keeps the focus.
  win.acceptB = false;
  // The keypad Enter is handled like Return.
  press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(focused(), win.b);
  win.acceptB = true;
  press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(focused(), win.c);
  type(QStringLiteral("42"));
  press(Qt::Key_Return);
  EXPECT_EQ(win.log, QStringList{QStringLiteral("c:42")});
  EXPECT_EQ(focused(), win.ok);
  EXPECT_EQ(win.form.statusText(), QStringLiteral("Hint Ok"));
  // Enter on a button presses it and stays.
  press(Qt::Key_Return);
  EXPECT_EQ(win.log.last(), QStringLiteral("ok"));
  EXPECT_EQ(focused(), win.ok);
}

TEST(FormBase, DisabledAndHiddenFieldsAreSkipped) {
  Window win;
  win.b->setEnabled(false);
  win.c->hide();
  uitest::showActive(&win.w);
  win.form.start();
  press(Qt::Key_Return);
  EXPECT_EQ(focused(), win.ok);
  // previous() returns true when it moved, and it steps back over the disabled and hidden fields
  // just as Enter steps forward over them.
  EXPECT_TRUE(win.form.previous());
  EXPECT_EQ(focused(), win.a);
}

TEST(FormBase, KeysPerWindowAndPerField) {
  Window win;
  uitest::showActive(&win.w);
  win.form.start();
  press(Qt::Key_F2);
  press(Qt::Key_F2, Qt::ControlModifier);
  win.form.focus(win.b);
  press(Qt::Key_F2);
  press(Qt::Key_Escape);
  EXPECT_EQ(win.log, (QStringList{QStringLiteral("F2 window"), QStringLiteral("Ctrl+F2"),
                                  QStringLiteral("F2 in b"), QStringLiteral("esc")}));
  // The escape handler replaces the default close, so the window stays visible.
  EXPECT_TRUE(win.w.isVisible());
}

TEST(FormBase, FocusedFieldIsPaintedAndRestored) {
  Window win;
  QPalette custom = win.b->palette();
  custom.setColor(QPalette::Base, Qt::green);
  win.b->setPalette(custom);
  const QColor aBase = win.a->palette().color(QPalette::Base);
  uitest::showActive(&win.w);
  win.form.start();
  // The focus colour is the application's tooltip background. The previous Base colour, including
  // b's custom green, is put back when the field loses focus.
  const QColor tip = QApplication::palette().color(QPalette::ToolTipBase);
  ASSERT_NE(tip, aBase);  // the test means something only if the colours differ
  EXPECT_EQ(win.a->palette().color(QPalette::Base), tip);
  press(Qt::Key_Return);
  EXPECT_EQ(win.a->palette().color(QPalette::Base), aBase);
  EXPECT_EQ(win.b->palette().color(QPalette::Base), tip);
  press(Qt::Key_Return);
  EXPECT_EQ(win.b->palette().color(QPalette::Base), QColor(Qt::green));
  EXPECT_EQ(win.c->palette().color(QPalette::Base), tip);
}

TEST(FormBase, DialogEscapeRejectsByDefault) {
  FormDialog d(QStringLiteral("Окно"));
  auto* e = new QLineEdit;
  d.body()->addWidget(e);
  d.form().field(e, QStringLiteral("Подсказка"));
  // Showing the dialog is enough to focus its first field and show its hint; no start() call is
  // made.
  uitest::showActive(&d);
  EXPECT_EQ(focused(), e);
  EXPECT_EQ(d.form().statusText(), QStringLiteral("Подсказка"));
  press(Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
}
