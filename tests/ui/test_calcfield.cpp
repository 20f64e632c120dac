/*
 * Tests the CentAdjust helper and the calculator field wired into a form. Enter evaluates the
 * expression, formatted with the decimals field and right-aligned to 15 characters. F6 recalls the
 * previous expression and F5 adjusts the cents. A failed expression is reported through the
 * messages, and Escape clears the field.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tests/support/scripted_messages.h"
#include "tests/ui/ui_test_util.h"
#include "ui/calcfield.h"
#include "ui/formbase.h"

using namespace ui;
using uitest::press;
using uitest::type;

// In these cases the two digits after the cents decide the result: 50 and 56 take 0.01 off, while
// 57, 05 and 00 leave the value as it is.
TEST(CentAdjust, TakesACentOffBelow57) {
  EXPECT_DOUBLE_EQ(CentAdjust(12.345), 12.345 - 0.01);    // ...50: below 57
  EXPECT_DOUBLE_EQ(CentAdjust(12.3456), 12.3456 - 0.01);  // ...56
  EXPECT_DOUBLE_EQ(CentAdjust(12.3457), 12.3457);         // ...57 stays
  EXPECT_DOUBLE_EQ(CentAdjust(12.3405), 12.3405);         // ...05 starts with 0
  EXPECT_DOUBLE_EQ(CentAdjust(12.34), 12.34);             // ...00
}

// The statement window's calculator: decimals field, previous expression, Enter/F5/F6/Esc.
TEST(CalculatorField, KeysOfTheStatementWindow) {
  // Collects the messages the field shows in `shown`, so the error text can be checked without a
  // dialog.
  testsupport::ScriptedMessages cashier;
  QWidget w;
  auto* layout = new QVBoxLayout(&w);
  auto* edit = new QLineEdit;
  auto* decimals = new QLineEdit(QStringLiteral("3"));
  auto* previous = new QLabel;
  layout->addWidget(edit);
  layout->addWidget(decimals);
  layout->addWidget(previous);
  FormBase form(&w);
  CalculatorField calc(edit, decimals, previous);
  calc.attach(form, QStringLiteral("Калькулятор"));
  uitest::showActive(&w);
  form.focus(edit);

  // With 3 decimals, 1/3 gives "0.333", padded with 10 spaces to 15 characters. The label keeps
  // the expression for F6.
  type(QStringLiteral("1/3"));
  press(Qt::Key_Return);
  EXPECT_EQ(edit->text(), QStringLiteral("          0.333"));
  EXPECT_EQ(previous->text(), QStringLiteral("1/3"));
  press(Qt::Key_F6);
  EXPECT_EQ(edit->text(), QStringLiteral("1/3"));
  edit->setText(QStringLiteral("12.345"));
  // 12.345 has digits 50 after the cents, below 57, so it becomes 12.335.
  press(Qt::Key_F5);
  EXPECT_EQ(edit->text(), QStringLiteral("         12.335"));
  // A blank decimals field rounds to whole numbers: 2.6 gives 3.
  decimals->clear();  // blank: no decimals
  edit->setText(QStringLiteral("2.6"));
  press(Qt::Key_Return);
  EXPECT_EQ(edit->text(), QStringLiteral("              3"));

  // A failed expression stays as typed and the previous one is kept.
  edit->setText(QStringLiteral("12,5"));
  // The comma is not accepted, so the text stays as typed, the label keeps "2.6", and exactly one
  // message is shown.
  press(Qt::Key_Return);
  EXPECT_EQ(edit->text(), QStringLiteral("12,5"));
  EXPECT_EQ(previous->text(), QStringLiteral("2.6"));
  ASSERT_EQ(cashier.shown.size(), 1);
  EXPECT_TRUE(
      cashier.shown[0].startsWith(QStringLiteral("Error:  expression followed by garbage")));

  // Escape clears both the field and the label but leaves the window open.
  press(Qt::Key_Escape);
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_TRUE(previous->text().isEmpty());
  EXPECT_TRUE(w.isVisible());
}
