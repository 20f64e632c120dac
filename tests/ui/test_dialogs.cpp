/*
 * Drives the real dialogs with key events and checks their captions, status hints, focus moves and
 * results. Dialogs built directly are shown with showActive. Those opened by QtMessages are
 * handled in a whenModal callback, which reads the modal window and presses keys in it.
 * ScriptedMessages takes the place of the shown messages where a test only checks their text or
 * scripts an answer.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimeEdit>

#include "tests/support/scripted_messages.h"
#include "tests/ui/ui_test_util.h"
#include "ui/dialogs.h"
#include "ui/name_chooser.h"
#include "ui/qtmessages.h"

using namespace ui;
using uitest::focused;
using uitest::press;
using uitest::showActive;
using uitest::type;

// ---- questions through the real dialogs (exec driven by key events) ---------------------

class YesNoEnterOnly : public ::testing::TestWithParam<bool> {};

TEST_P(YesNoEnterOnly, AnswersThePreferredButton) {
  const bool preferYes = GetParam();
  QtMessages qt;
  QString caption, label;
  uitest::whenModal([&](QWidget* w) {
    caption = w->windowTitle();
    label = w->findChild<QLabel*>(QStringLiteral("lInf"))->text();
    press(Qt::Key_Return);
  });
  EXPECT_EQ(qt.askYesNo(QStringLiteral("Продать билет"), preferYes), preferYes);
  EXPECT_EQ(caption, QStringLiteral("???"));
  EXPECT_EQ(label, QStringLiteral("Продать билет ?"));
}

// Bool() runs the test with preferYes false and true.
INSTANTIATE_TEST_SUITE_P(PreferYesOrNo, YesNoEnterOnly, ::testing::Bool());

// Left moves focus from No to Yes. Escape still answers no and hides the dialog.
TEST(Dialogs, YesNoArrowsAndEscape) {
  TFmYesNo d(QStringLiteral("Q"), false);
  showActive(&d);
  EXPECT_EQ(focused(), d.BtNo);
  press(Qt::Key_Left);
  EXPECT_EQ(focused(), d.BtYes);
  press(Qt::Key_Escape);
  EXPECT_FALSE(d.yes());
  EXPECT_FALSE(d.isVisible());
}

// A question to connect to another station keeps its "?" on the question's line.
TEST(Dialogs, YesNoQuestionIsNotWrappedAwayFromItsMark) {
  // " ?" is appended even after a trailing space, so the first question ends in two spaces before
  // the mark. Fewer than two line spacings of height means a single line.
  for (const QString& q : {QStringLiteral("Подключиться к удаленной станции "),
                           QStringLiteral("Подключиться к удаленной автостанции")}) {
    SCOPED_TRACE(q.toStdString());
    TFmYesNo d(q, false);
    showActive(&d);
    EXPECT_EQ(d.lInf->text(), q + QStringLiteral(" ?"));
    // One line at the label's width: nothing is wrapped onto a second one.
    EXPECT_LT(d.lInf->heightForWidth(d.lInf->width()), 2 * d.lInf->fontMetrics().lineSpacing());
    EXPECT_GE(d.lInf->width(), d.lInf->fontMetrics().horizontalAdvance(d.lInf->text()));
    // Each dialog is closed before the next iteration builds another.
    d.reject();
  }
}

// Of 150 lines the list holds only 100. Focus starts on No, so Left then Enter answers yes.
TEST(Dialogs, YesNoListStartsOnNo) {
  QStringList lines;
  for (int i = 0; i < 150; ++i) lines << QString::number(i);
  TFmYesNo_Memo d(lines);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Что будет"));
  EXPECT_EQ(d.lInf->count(), 100);
  showActive(&d);
  EXPECT_EQ(focused(), d.BtNo);
  press(Qt::Key_Left);
  press(Qt::Key_Return);
  EXPECT_TRUE(d.yes());
}

// The focused button's text is read inside the callback, before Enter closes the notice.
TEST(Dialogs, NoticeClosesWithOk) {
  QtMessages qt;
  QString caption, text, button;
  uitest::whenModal([&](QWidget* w) {
    caption = w->windowTitle();
    text = w->findChild<QLabel*>(QStringLiteral("lInf"))->text();
    button = qobject_cast<QPushButton*>(focused())->text();
    press(Qt::Key_Return);
  });
  qt.showNotice(QStringLiteral("Касса закрыта"));
  EXPECT_EQ(caption, QStringLiteral("ВНИМАНИЕ"));
  EXPECT_EQ(text, QStringLiteral("Касса закрыта"));
  EXPECT_EQ(button, QStringLiteral("ОК"));
}

// While the button is disabled, Return, Escape and close() are all ignored and the window stays
// visible. The keys go to the dialog itself when nothing has focus. The wait allows up to 5000 ms
// for the button to be enabled.
TEST(Dialogs, AttentionIgnoresKeysForTwoSeconds) {
  TFmAttention d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("ВНИМАНИЕ"));
  EXPECT_EQ(d.L1->text(), QStringLiteral("ДАННЫЕ МЕСТА УЖЕ ПРОДАНЫ"));
  EXPECT_EQ(d.L2->text(), QStringLiteral("ПОВТОРИТЕ ПОПЫТКУ"));
  showActive(&d);
  EXPECT_FALSE(d.BtOk->isEnabled());
  QWidget* target = focused() ? focused() : &d;
  QTest::keyClick(target, Qt::Key_Return);
  QTest::keyClick(target, Qt::Key_Escape);
  d.close();
  EXPECT_TRUE(d.isVisible());
  // The button comes alive after the delay, with the focus, and Enter closes the window.
  EXPECT_TRUE(QTest::qWaitFor([&] { return d.BtOk->isEnabled(); }, 5000));
  EXPECT_EQ(focused(), d.BtOk);
  press(Qt::Key_Return);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

// A given line replaces only the first line; the second keeps its default.
TEST(Dialogs, AttentionTakesGivenLines) {
  TFmAttention d(QStringLiteral("Место занято"));
  EXPECT_EQ(d.L1->text(), QStringLiteral("Место занято"));
  EXPECT_EQ(d.L2->text(), QStringLiteral("ПОВТОРИТЕ ПОПЫТКУ"));
}

// ---- text and amounts -------------------------------------------------------------------

TEST(Dialogs, AskTextConfirmsCancelsAndAppendsPoint) {
  {
    // In mode 0, F2 at the end of the text appends a point, so "abc" plus F2 plus "d" gives
    // "abc.d".
    TFmStrInf d(QStringLiteral("abc"), QStringLiteral("L1"), QStringLiteral("L2"), 0);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Укажите необходимую информацию"));
    showActive(&d);
    EXPECT_EQ(d.statusBar()->currentMessage(),
              QStringLiteral("Укажите информацию Enter-подтвердить Esc - Отказаться"));
    press(Qt::Key_End);
    press(Qt::Key_F2);
    type(QStringLiteral("d"));
    press(Qt::Key_Return);
    EXPECT_EQ(d.text(), QStringLiteral("abc.d"));
  }
  {
    // Escape yields an empty text, not the initial "abc".
    TFmStrInf d(QStringLiteral("abc"), {}, {}, 0);
    showActive(&d);
    press(Qt::Key_Escape);
    EXPECT_EQ(d.text(), QString());
  }
  {
    // In mode 2, Enter on a blank field closes the dialog and the text stays empty.
    TFmStrInf d(QString(), {}, {}, 2);
    showActive(&d);
    press(Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.text(), QString());
  }
}

TEST(Dialogs, AskTextAmountModeRefusesALoneMinus) {
  // Amount mode refuses "-" and "-." and keeps the dialog open; "-.5" is accepted and closes it.
  TFmStrInf d(QString(), {}, {}, 1);
  showActive(&d);
  type(QStringLiteral("-"));
  press(Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  type(QStringLiteral("."));
  press(Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  type(QStringLiteral("5"));
  press(Qt::Key_Return);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.text(), QStringLiteral("-.5"));
}

TEST(Dialogs, AskAmountProposesAndReadsTheValue) {
  // The proposal 12.5 is shown with two decimals, padded to 15 characters. Here a comma is read as
  // the decimal point, so "7,25" gives 7.25.
  TFmInf d(QStringLiteral("Сумма"), QString(), 12.5);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Укажите информацию"));
  EXPECT_EQ(d.EdInf->text(), QStringLiteral("          12.50"));
  showActive(&d);
  EXPECT_EQ(d.form().statusText(),
            QStringLiteral("Укажите информацию и нажмите Enter. Escape-Отказаться"));
  type(QStringLiteral("7,25"));  // the proposal is selected: typing replaces it
  press(Qt::Key_Return);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(d.value(), 7.25);

  // Esc still reads the number; callers look at the flag.
  QtMessages qt;
  // Escape makes askAmount return false, yet v still receives 8.
  double v = 3;
  uitest::whenModal([](QWidget*) {
    type(QStringLiteral("8"));
    press(Qt::Key_Escape);
  });
  EXPECT_FALSE(qt.askAmount(QStringLiteral("Сумма"), QString(), v));
  EXPECT_DOUBLE_EQ(v, 8);
}

// ---- the number dialog ------------------------------------------------------------------

TEST(NumberDialog, CalculatorPathWithF2) {
  testsupport::ScriptedMessages cashier;
  // F2 copies the formatted number into the calculator field. Enter evaluates 2+3*4 as 14, so
  // multiplication binds first. Escape clears only the calculator field. F2 evaluates 100/8 and
  // carries "12.50" unpadded into the number field, closing the dialog with ok set.
  TFmNumber d(TFmNumber::Amount, 12.5, QStringLiteral("Сумма"));
  EXPECT_EQ(d.EdNumber->text(), QStringLiteral("          12.50"));
  showActive(&d);
  EXPECT_EQ(focused(), d.EdNumber);
  EXPECT_EQ(d.form().statusText(),
            QStringLiteral("Укажите информацию и нажмите Enter Esc - Выход F2-Калькулятор"));
  EXPECT_EQ(d.EdNumber->palette().color(QPalette::Base), FormBase::focusColour());
  press(Qt::Key_F2);
  EXPECT_EQ(focused(), d.EdCalc);
  EXPECT_EQ(d.EdCalc->text(), QStringLiteral("          12.50"));
  EXPECT_EQ(d.form().statusText(), QStringLiteral("Калькулятор F2-Подтвердить"));
  type(QStringLiteral("2+3*4"));
  press(Qt::Key_Return);
  EXPECT_EQ(d.EdCalc->text(), QStringLiteral("          14.00"));
  press(Qt::Key_Escape);
  EXPECT_EQ(d.EdCalc->text(), QString());
  EXPECT_TRUE(d.isVisible());
  type(QStringLiteral("100/8"));
  press(Qt::Key_F2);
  EXPECT_EQ(d.EdNumber->text(), QStringLiteral("12.50"));
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(d.ok());
  EXPECT_DOUBLE_EQ(d.value(), 12.5);
  EXPECT_TRUE(cashier.shown.isEmpty());
}

TEST(NumberDialog, FailedCalculationKeepsTheExpression) {
  testsupport::ScriptedMessages cashier;
  // After the failure the cursor is at 2, the index of the comma in "12,5". F2 then leaves the
  // number at its padded 0.00 and the dialog stays open.
  TFmNumber d(TFmNumber::Amount, 0, QStringLiteral("Сумма"));
  showActive(&d);
  press(Qt::Key_F2);
  type(QStringLiteral("12,5"));
  press(Qt::Key_Return);
  EXPECT_EQ(d.EdCalc->text(), QStringLiteral("12,5"));
  ASSERT_EQ(cashier.shown.size(), 1);
  EXPECT_TRUE(cashier.shown[0].contains(QStringLiteral("Error:  expression followed by garbage")));
  EXPECT_TRUE(cashier.shown[0].contains(QStringLiteral("3")));
  EXPECT_EQ(d.EdCalc->cursorPosition(), 2);
  // F2 does not carry a failed expression into the number either.
  press(Qt::Key_F2);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.EdNumber->text(), QStringLiteral("           0.00"));
}

TEST(NumberDialog, ConversionFailureSaysSo) {
  testsupport::ScriptedMessages cashier;
  // Unlike TFmStrInf's amount mode, a lone "-" closes this dialog, with ok false and one message.
  TFmNumber d(TFmNumber::Amount, 0, QStringLiteral("Сумма"));
  showActive(&d);
  type(QStringLiteral("-"));
  press(Qt::Key_Return);
  EXPECT_EQ(cashier.shown, QStringList{QStringLiteral("Не верно указана информация ")});
  EXPECT_FALSE(d.ok());
  EXPECT_FALSE(d.isVisible());
}

TEST(NumberDialog, IntegerModeAndBlankEnter) {
  testsupport::ScriptedMessages cashier;
  {
    TFmNumber d(TFmNumber::Integer, 5, QStringLiteral("Мест"));
    EXPECT_EQ(d.EdNumber->text(), QStringLiteral("5"));
    showActive(&d);
    press(Qt::Key_Backspace);
    press(Qt::Key_Return);  // blank: nothing happens
    EXPECT_TRUE(d.isVisible());
    type(QStringLiteral("012"));
    press(Qt::Key_Return);
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(d.intValue(), 12);
  }
  {
    // A calculated fraction is no integer.
    TFmNumber d(TFmNumber::Integer, 0, QStringLiteral("Мест"));
    showActive(&d);
    // The calculator gives 2.5 for 5/2, and F2 refuses it as an integer.
    press(Qt::Key_F2);
    type(QStringLiteral("5/2"));
    press(Qt::Key_F2);
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(cashier.shown, QStringList{QStringLiteral("Не верно указана информация ")});
  }
}

TEST(NumberDialog, ThroughMessages) {
  QtMessages qt;
  int n = 0;
  // A negative integer is read through askInteger.
  uitest::whenModal([](QWidget*) {
    type(QStringLiteral("-7"));
    press(Qt::Key_Return);
  });
  EXPECT_TRUE(qt.askInteger(n, QStringLiteral("Число")));
  EXPECT_EQ(n, -7);
}

// ---- dates, times, intervals ------------------------------------------------------------

TEST(Dialogs, AskTimeStartsAtMidnight) {
  // The time starts at 00:00, so Up on the hours gives 01:00.
  TFmTime d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Укажите время"));
  EXPECT_EQ(d.DtTime->displayFormat(), QStringLiteral("HH:mm"));
  showActive(&d);
  EXPECT_EQ(d.form().statusText(),
            QStringLiteral("Укажите время и нажмите Enter Esc - отказаться"));
  press(Qt::Key_Up);  // hours up
  press(Qt::Key_Return);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.time(), QTime(1, 0));
}

TEST(Dialogs, AskDateConfirmsOrGivesTheZeroDate) {
  const QDate day(2024, 5, 17);
  {
    // The calendar is disabled and only shows the given day, which Enter returns.
    TFmRetDat d(day);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Укажите дату"));
    EXPECT_FALSE(d.MtInf->isEnabled());
    EXPECT_EQ(d.MtInf->selectedDate(), day);
    showActive(&d);
    EXPECT_EQ(d.form().statusText(), QStringLiteral("Укажите дату и нажмите Enter Esc-Отказаться"));
    press(Qt::Key_Return);
    EXPECT_EQ(d.date(), day);
  }
  QtMessages qt;
  QDate date = day;
  // Through QtMessages, Escape makes askDate return false and leaves the date invalid.
  uitest::whenModal([](QWidget*) { press(Qt::Key_Escape); });
  EXPECT_FALSE(qt.askDate(date));
  EXPECT_FALSE(date.isValid());
}

TEST(Dialogs, PickDateProposesToday) {
  QtMessages qt;
  QDate date;
  QString caption;
  // pickDate fills in today although the date passed in is invalid. TFmCalendar's Escape gives an
  // invalid date.
  uitest::whenModal([&](QWidget* w) {
    caption = w->windowTitle();
    press(Qt::Key_Return);
  });
  EXPECT_TRUE(qt.pickDate(date));
  EXPECT_EQ(caption, QStringLiteral("Календарь"));
  EXPECT_EQ(date, QDate::currentDate());
  TFmCalendar d;
  showActive(&d);
  press(Qt::Key_Escape);
  EXPECT_FALSE(d.date().isValid());
}

TEST(Dialogs, DateInterval) {
  TFmDates d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Укажите интервал дат"));
  showActive(&d);
  // Enter on Dt1 moves focus to Dt2, and Enter there accepts. Both fields start on the same date,
  // so from equals to.
  EXPECT_EQ(focused(), d.Dt1);
  EXPECT_EQ(d.form().statusText(), QStringLiteral("Укажите дату Esc- Отказаться"));
  press(Qt::Key_Return);
  EXPECT_EQ(focused(), d.Dt2);
  press(Qt::Key_Return);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.from(), QDate(2015, 3, 2));
  EXPECT_EQ(d.to(), QDate(2015, 3, 2));
}

TEST(Dialogs, NumberInterval) {
  QtMessages qt;
  int from = -1, to = -1;
  QString caption, hint;
  // "010" reads as 10.
  uitest::whenModal([&](QWidget* w) {
    caption = w->windowTitle();
    hint = w->findChild<QStatusBar*>()->currentMessage();
    type(QStringLiteral("010"));
    press(Qt::Key_Return);
    type(QStringLiteral("25"));
    press(Qt::Key_Return);
  });
  EXPECT_TRUE(qt.askNumbers(from, to));
  EXPECT_EQ(caption, QStringLiteral("Интервал номеров"));
  EXPECT_EQ(hint, QStringLiteral("Esc-отказаться Enter - выбор"));
  EXPECT_EQ(from, 10);
  EXPECT_EQ(to, 25);

  // Enter on the blank first field and then Escape make askNumbers return false and set both
  // numbers to 0.
  uitest::whenModal([](QWidget*) {
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
  });
  EXPECT_FALSE(qt.askNumbers(from, to));
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 0);
}

TEST(Dialogs, WorkstationNamesGoThroughTheInstalledMessages) {
  // The free functions go through the installed ScriptedMessages: answer(true) scripts the reply,
  // and the attention's two lines arrive joined by "|".
  testsupport::ScriptedMessages cashier;
  cashier.answer(true);
  EXPECT_TRUE(AskYesNo(QStringLiteral("Продать"), false));
  ShowAttention();
  EXPECT_EQ(cashier.shown,
            QStringList{QStringLiteral("ДАННЫЕ МЕСТА УЖЕ ПРОДАНЫ|ПОВТОРИТЕ ПОПЫТКУ")});
}

// The search-and-pick dialog of the directories: the search text goes to the caller's search
// (start of the name; with fragments, F5 asks for names holding it), Enter in the search
// field goes to the list when it has rows, Enter in the list takes the row.
TEST(Dialogs, NameChooserSearchesThroughTheCallerAndTakesTheRow) {
  // Shown with "ка", the prefix search finds only Кам'янець, so Enter moves to the list. "ів"
  // starts no name, so Enter stays in the search field. F5 asks for names holding "ів", which
  // finds Київ and Чернівці. Down then selects the second row, whose id is 3.
  const std::vector<ui::NameChooser::Row> names{{1, "Київ"}, {2, "Кам'янець"}, {3, "Чернівці"}};
  std::vector<std::pair<QString, bool>> asked;
  auto search = [&](const QString& text, bool fragment) {
    asked.emplace_back(text, fragment);
    std::vector<ui::NameChooser::Row> rows;
    for (const auto& n : names)
      if (fragment ? n.second.toLower().contains(text) : n.second.toLower().startsWith(text))
        rows.push_back(n);
    return rows;
  };
  ui::NameChooser d({"Станции", "DBGStation", "Поиск", "Выбор", true}, search, "ка", nullptr);
  showActive(&d);
  ASSERT_EQ(asked.back(), std::make_pair(QString("ка"), false));
  press(Qt::Key_Return);
  ASSERT_EQ(uitest::focused(), d.list);
  press(Qt::Key_F8);
  ASSERT_EQ(uitest::focused(), d.EdFind);
  d.EdFind->setText("ів");
  EXPECT_EQ(d.list->model()->rowCount(), 0);
  press(Qt::Key_Return);  // nothing to go to
  EXPECT_EQ(uitest::focused(), d.EdFind);
  press(Qt::Key_F5);
  EXPECT_EQ(asked.back(), std::make_pair(QString("ів"), true));
  ASSERT_EQ(uitest::focused(), d.list);
  press(Qt::Key_Down);
  press(Qt::Key_Return);
  ASSERT_TRUE(d.chosen);
  EXPECT_EQ(d.chosen->first, 3);
}
