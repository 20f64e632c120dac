/*
 * Provides small modal prompts built on FormDialog: yes/no questions, messages, a delayed
 * attention notice, and entry of text, amounts, numbers, times, dates and number ranges, plus a
 * file-open helper. Each constructor builds its widgets with the local helpers, then declares its
 * fields on form() in Tab order; an Enter callback usually validates and calls accept(). Callers
 * run the dialog and then read the result through the accessors. Most accessors read the widgets
 * directly, so their values mean something only after an accepted run.
 */
#include "ui/dialogs.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "base/evaluator.h"
#include "base/messages.h"
#include "base/money.h"
#include "ui/filters.h"

namespace ui {

namespace {

// The widest a yes/no question grows before it wraps: half of a 1024-pixel screen.
constexpr int kQuestionMaxWidth = 500;

// Word wrap lets long texts grow downward instead of widening the dialog.
QLabel* addLabel(QVBoxLayout* body, const QString& text, const char* name) {
  auto* l = new QLabel(text);
  l->setObjectName(QLatin1String(name));
  l->setWordWrap(true);
  body->addWidget(l);
  return l;
}

QPushButton* makeButton(const QString& text, const char* name) {
  auto* b = new QPushButton(text);
  b->setObjectName(QLatin1String(name));
  // Without auto-default, QDialog does not click the focused button on Enter, which leaves Enter
  // to the form's fields.
  b->setAutoDefault(false);
  return b;
}

QHBoxLayout* buttonRow(QVBoxLayout* body, std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // Stretches on both sides keep the buttons centred at any dialog width.
  row->addStretch();
  for (QPushButton* b : buttons) row->addWidget(b);
  row->addStretch();
  body->addLayout(row);
  return row;
}

QLineEdit* makeEdit(const QString& text, const char* name) {
  auto* e = new QLineEdit(text);
  e->setObjectName(QLatin1String(name));
  return e;
}

QDateEdit* makeDateEdit(const QDate& d, const char* name) {
  auto* e = new QDateEdit(d);
  e->setObjectName(QLatin1String(name));
  e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  return e;
}

// Left and right arrows step between the buttons of a question, as Tab does.
void arrowsBetween(FormBase& form) {
  // The key lambdas keep a pointer to the form and are bound without a widget, so the arrows apply
  // on every field of the form.
  FormBase* f = &form;
  form.key(Qt::Key_Left, [f] { f->previous(); });
  form.key(Qt::Key_Right, [f] { f->next(); });
}

}  // namespace

// ---- TFmYesNo --------------------------------------------------------------------------

TFmYesNo::TFmYesNo(const QString& question, bool preferYes, QWidget* parent)
    : FormDialog(QStringLiteral("???"), parent, false) {
  // The " ?" is added here, so callers pass the question without it. The minimum width set below
  // is the text's advance plus 8 pixels, capped at kQuestionMaxWidth: a 300-pixel question gets
  // 308, and a 700-pixel one gets 500 and wraps.
  lInf = addLabel(body(), question + QStringLiteral(" ?"), "lInf");
  // A question of one line stays on one line: wrapped, its last word or the "?" would stand
  // alone. Only a question wider than a screen's half wraps.
  lInf->setMinimumWidth(
      std::min(lInf->fontMetrics().horizontalAdvance(lInf->text()) + 8, kQuestionMaxWidth));
  BtYes = makeButton(QStringLiteral("Да"), "BtYes");
  BtNo = makeButton(QStringLiteral("Нет"), "BtNo");
  buttonRow(body(), {BtYes, BtNo});
  connect(BtYes, &QPushButton::clicked, this, [this] {
    // yes_ is set only here, before accept(), so Нет, Esc and the close button all leave it false.
    yes_ = true;
    accept();
  });
  connect(BtNo, &QPushButton::clicked, this, &QDialog::reject);
  form().field(BtYes).field(BtNo);
  arrowsBetween(form());
  // preferYes decides which button has focus when the question opens.
  setInitialField(preferYes ? BtYes : BtNo);
}

// ---- TFmYesNo_Memo ---------------------------------------------------------------------

TFmYesNo_Memo::TFmYesNo_Memo(const QStringList& lines, QWidget* parent)
    : FormDialog(QStringLiteral("Что будет"), parent, false) {
  lInf = new QListWidget;
  lInf->setObjectName(QStringLiteral("lInf"));
  // Only the first 100 lines are listed; any further lines are dropped.
  lInf->addItems(lines.mid(0, 100));
  body()->addWidget(lInf);
  BtYes = makeButton(QStringLiteral("Да"), "BtYes");
  BtNo = makeButton(QStringLiteral("Нет"), "BtNo");
  buttonRow(body(), {BtYes, BtNo});
  connect(BtYes, &QPushButton::clicked, this, [this] {
    yes_ = true;
    accept();
  });
  connect(BtNo, &QPushButton::clicked, this, &QDialog::reject);
  form().field(lInf).field(BtYes).field(BtNo);
  // Left is bound only on Нет and Right only on Да. The arrows therefore step between the two
  // buttons without moving into the list, which comes first in Tab order.
  form().key(
      Qt::Key_Left, [this] { form().previous(); }, BtNo);
  form().key(
      Qt::Key_Right, [this] { form().next(); }, BtYes);
  setInitialField(BtNo);
  resize(480, 320);
}

// ---- TFmMyMessege ----------------------------------------------------------------------

TFmMyMessege::TFmMyMessege(const QString& text, QWidget* parent)
    : FormDialog(QStringLiteral("ВНИМАНИЕ"), parent, false) {
  lInf = addLabel(body(), text, "lInf");
  lInf->setAlignment(Qt::AlignCenter);
  BtOk = makeButton(QStringLiteral("ОК"), "BtOk");
  buttonRow(body(), {BtOk});
  connect(BtOk, &QPushButton::clicked, this, &QDialog::accept);
  form().field(BtOk);
}

// ---- TFmAttention ----------------------------------------------------------------------

TFmAttention::TFmAttention(const QString& line1, const QString& line2, QWidget* parent)
    : FormDialog(QStringLiteral("ВНИМАНИЕ"), parent, false), timer_(new QTimer(this)) {
  // An empty line1 or line2 falls back to its built-in text, each one separately.
  L1 = addLabel(body(), line1.isEmpty() ? QStringLiteral("ДАННЫЕ МЕСТА УЖЕ ПРОДАНЫ") : line1, "L1");
  L2 = addLabel(body(), line2.isEmpty() ? QStringLiteral("ПОВТОРИТЕ ПОПЫТКУ") : line2, "L2");
  L1->setAlignment(Qt::AlignCenter);
  L2->setAlignment(Qt::AlignCenter);
  QFont big = L1->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  L1->setFont(big);
  L2->setFont(big);
  BtOk = makeButton(QStringLiteral("OK"), "BtOk");
  // The button starts disabled; only the timer's timeout enables it and moves focus to it.
  BtOk->setEnabled(false);
  buttonRow(body(), {BtOk});
  connect(BtOk, &QPushButton::clicked, this, &QDialog::accept);
  form().field(BtOk);
  // Single-shot, the timer fires once, kDelayMs after it is started.
  timer_->setSingleShot(true);
  timer_->setInterval(kDelayMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    BtOk->setEnabled(true);
    form().focus(BtOk);
  });
}

void TFmAttention::showEvent(QShowEvent* e) {
  FormDialog::showEvent(e);
  // The delay is counted from when the notice is shown. The checks keep a second show from
  // restarting the timer while it runs or after the button is already enabled.
  if (!BtOk->isEnabled() && !timer_->isActive()) timer_->start();
}

void TFmAttention::reject() {
  // Neither Esc nor the window's close button dismisses it before the button is enabled.
  if (BtOk->isEnabled()) FormDialog::reject();
}

// ---- TFmStrInf -------------------------------------------------------------------------

TFmStrInf::TFmStrInf(const QString& initial, const QString& label1, const QString& label2, int mode,
                     QWidget* parent)
    : FormDialog(QStringLiteral("Укажите необходимую информацию"), parent), mode_(mode) {
  LInf1 = addLabel(body(), label1, "LInf1");
  LInf2 = addLabel(body(), label2, "LInf2");
  EdInf = makeEdit(initial, "EdInf");
  body()->addWidget(EdInf);
  // Mode 1 makes an amount field and mode 2 a digit field; any other mode leaves plain text.
  if (mode == 1) setAmountField(EdInf);
  if (mode == 2) setDigitField(EdInf);
  BtOk = makeButton(QStringLiteral("Подтвердить"), "BtOk");
  BtCancel = makeButton(QStringLiteral("Отказаться"), "BtCancel");
  buttonRow(body(), {BtOk, BtCancel});
  connect(BtOk, &QPushButton::clicked, this, [this] { confirm(); });
  connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);

  const QString hint = QStringLiteral("Укажите информацию Enter-подтвердить Esc - Отказаться");
  form()
      .field(EdInf, hint,
             [this] {
               confirm();
               return false;
             })
      .field(BtOk, hint)
      .field(BtCancel, hint)
      .key(Qt::Key_F2, [this] {
        // F2 appends a point to the edit and puts the caret at its end.
        EdInf->setText(EdInf->text() + QLatin1Char('.'));
        EdInf->setCursorPosition(int(EdInf->text().size()));
      });
  resize(420, sizeHint().height());
}

// Empty text passes in every mode. In modes 1 and 2, non-empty text the field's validator does not
// accept keeps the dialog open.
void TFmStrInf::confirm() {
  // The filters hold for the confirmed text too: a lone "-" is no amount.
  if ((mode_ == 1 || mode_ == 2) && !EdInf->text().isEmpty() && !EdInf->hasAcceptableInput())
    return;
  accept();
}

QString TFmStrInf::text() const {
  // After Esc or Отказаться the result is an empty string, whatever was typed.
  return result() == Accepted ? EdInf->text() : QString();
}

// ---- TFmInf ----------------------------------------------------------------------------

TFmInf::TFmInf(const QString& label1, const QString& label2, double value, QWidget* parent)
    : FormDialog(QStringLiteral("Укажите информацию"), parent) {
  LInf1 = addLabel(body(), label1, "LInf1");
  LInf2 = addLabel(body(), label2, "LInf2");
  // The edit starts with the value as formatted by base::formatAmount.
  EdInf = makeEdit(base::formatAmount(value), "EdInf");
  EdInf->setAlignment(Qt::AlignRight);
  setAmountField(EdInf);
  body()->addWidget(EdInf);
  form().field(EdInf, QStringLiteral("Укажите информацию и нажмите Enter. Escape-Отказаться"),
               [this] {
                 confirm();
                 return false;
               });
  resize(360, sizeHint().height());
}

void TFmInf::confirm() {
  // Blank or whitespace-only text is accepted; value() then reads 0.
  if (!EdInf->text().trimmed().isEmpty() && !EdInf->hasAcceptableInput()) return;
  accept();
}

double TFmInf::value() const {
  // Text that readAmount cannot read, blank included, gives 0.
  return readAmount(EdInf->text()).value_or(0);
}

// ---- TFmNumber -------------------------------------------------------------------------

TFmNumber::TFmNumber(Mode mode, double value, const QString& prompt, QWidget* parent)
    : FormDialog(QStringLiteral("Укажите информацию"), parent), mode_(mode) {
  LInf = addLabel(body(), prompt, "LInf");
  // Amount mode shows the value formatted as money. Integer mode truncates it through qint64, so
  // 12.9 shows as "12".
  EdNumber = makeEdit(mode == Amount ? base::formatAmount(value) : QString::number(qint64(value)),
                      "EdNumber");
  if (mode == Amount) {
    EdNumber->setAlignment(Qt::AlignRight);
    setAmountField(EdNumber);
  } else {
    setDigitField(EdNumber, true);
  }
  body()->addWidget(EdNumber);
  auto* calcRow = new QHBoxLayout;
  calcRow->addWidget(new QLabel(QStringLiteral("Калькулятор")));
  EdCalc = makeEdit(QString(), "EdCalc");
  calcRow->addWidget(EdCalc, 1);
  body()->addLayout(calcRow);
  BtOk = makeButton(QStringLiteral("Подтвердить"), "BtOk");
  BtCancel = makeButton(QStringLiteral("Отказаться"), "BtCancel");
  buttonRow(body(), {BtOk, BtCancel});
  connect(BtOk, &QPushButton::clicked, this, [this] { confirm(); });
  connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);

  form()
      .field(EdNumber,
             QStringLiteral("Укажите информацию и нажмите Enter Esc - Выход F2-Калькулятор"),
             [this] {
               confirm();
               return false;
             })
      .field(EdCalc, QStringLiteral("Калькулятор F2-Подтвердить"),
             [this] {
               calculate();
               return false;
             })
      .key(
          Qt::Key_F2,
          [this] {
            // F2 on the number copies it into the calculator, so it can be extended as an
            // expression.
            EdCalc->setText(EdNumber->text());
            form().focus(EdCalc);
          },
          EdNumber)
      .key(
          Qt::Key_F2,
          [this] {
            // An empty calculator or a failed evaluation leaves both fields as they are. Otherwise
            // the result replaces the number and is confirmed at once.
            if (EdCalc->text().trimmed().isEmpty() || !calculate()) return;
            EdNumber->setText(EdCalc->text().trimmed());
            confirm();
          },
          EdCalc)
      .escape([this] { EdCalc->clear(); }, EdCalc);
  setInitialField(EdNumber);
  resize(380, sizeHint().height());
}

bool TFmNumber::calculate() {
  const base::Evaluation e = base::EvaluateExpression(EdCalc->text());
  if (!e.ok()) {
    // The expression stays for correction, the caret on the fault.
    base::messages().showMessage(base::evaluationErrorText(e));
    EdCalc->setFocus();
    EdCalc->setCursorPosition(qMax(0, e.errorPos - 1));
    return false;
  }
  // A good result replaces the expression with its formatted value, so the calculator line then
  // holds a plain amount.
  EdCalc->setText(base::formatAmount(e.value));
  return true;
}

void TFmNumber::confirm() {
  const QString t = EdNumber->text().trimmed();
  // Blank input is ignored and the dialog stays open.
  if (t.isEmpty()) return;
  bool good = false;
  if (mode_ == Amount) {
    // The text must pass isAmountText as well as readAmount before it counts as good.
    const auto v = isAmountText(t) ? readAmount(t) : std::nullopt;
    good = v.has_value();
    if (good) value_ = *v;
  } else {
    // In integer mode value_ mirrors intValue_, so both hold the number.
    intValue_ = t.toInt(&good);
    value_ = intValue_;
  }
  if (!good) {
    base::messages().showMessage(QString::fromUtf16(kWrongInput));
    ok_ = false;
    // Unreadable input shows the message and then closes the dialog as rejected with ok_ false; it
    // cannot be corrected here.
    reject();
    return;
  }
  ok_ = true;
  accept();
}

// ---- TFmTime ---------------------------------------------------------------------------

TFmTime::TFmTime(QWidget* parent) : FormDialog(QStringLiteral("Укажите время"), parent) {
  // The time starts at 00:00, not at the current time.
  DtTime = new QTimeEdit(QTime(0, 0));
  DtTime->setObjectName(QStringLiteral("DtTime"));
  DtTime->setDisplayFormat(QStringLiteral("HH:mm"));
  body()->addWidget(DtTime);
  form().field(DtTime, QStringLiteral("Укажите время и нажмите Enter Esc - отказаться"), [this] {
    accept();
    return false;
  });
}

QTime TFmTime::time() const {
  return DtTime->time();
}

// ---- TFmRetDat -------------------------------------------------------------------------

TFmRetDat::TFmRetDat(const QDate& date, QWidget* parent)
    : FormDialog(QStringLiteral("Укажите дату"), parent) {
  DtInf = makeDateEdit(date, "DtInf");
  MtInf = new QCalendarWidget;
  MtInf->setObjectName(QStringLiteral("MtInf"));
  MtInf->setSelectedDate(date);
  // Because it is disabled, the calendar only displays; dates are typed in the picker.
  MtInf->setEnabled(false);
  body()->addWidget(DtInf);
  body()->addWidget(MtInf);
  // The calendar follows the picker, so the cashier sees the day of the week.
  connect(DtInf, &QDateEdit::dateChanged, MtInf, &QCalendarWidget::setSelectedDate);
  const QString hint = QStringLiteral("Укажите дату и нажмите Enter Esc-Отказаться");
  form()
      .field(DtInf, hint,
             [this] {
               // date_ is copied only on Enter, from the field in which Enter was pressed.
               date_ = DtInf->date();
               accept();
               return false;
             })
      .field(MtInf, hint, [this] {
        date_ = MtInf->selectedDate();
        accept();
        return false;
      });
}

// ---- TFmCalendar -----------------------------------------------------------------------

TFmCalendar::TFmCalendar(QWidget* parent) : FormDialog(QStringLiteral("Календарь"), parent) {
  auto* bar = new QToolBar;
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  AcOk = bar->addAction(QStringLiteral("Подтвердить"));
  AcCancel = bar->addAction(QStringLiteral("Отказаться"));
  AcOk->setObjectName(QStringLiteral("AcOk"));
  AcCancel->setObjectName(QStringLiteral("AcCancel"));
  body()->addWidget(bar);
  DtDat = makeDateEdit(QDate::currentDate(), "DtDat");
  body()->addWidget(DtDat);
  // Both the toolbar action and Enter in the picker go through AcOk, so date_ is stored in one
  // place; Esc goes through AcCancel the same way.
  connect(AcOk, &QAction::triggered, this, [this] {
    date_ = DtDat->date();
    accept();
  });
  connect(AcCancel, &QAction::triggered, this, &QDialog::reject);
  form()
      .field(DtDat, QStringLiteral("Укажите дату и нажмите Enter Esc-Отказаться"),
             [this] {
               AcOk->trigger();
               return false;
             })
      .escape([this] { AcCancel->trigger(); });
}

// ---- TFmDates --------------------------------------------------------------------------

TFmDates::TFmDates(const QDate& from, const QDate& to, QWidget* parent)
    : FormDialog(QStringLiteral("Укажите интервал дат"), parent) {
  const QDate proposal(2015, 3, 2);
  // An invalid from or to is replaced by the fixed proposal date, each one separately.
  Dt1 = makeDateEdit(from.isValid() ? from : proposal, "Dt1");
  Dt2 = makeDateEdit(to.isValid() ? to : proposal, "Dt2");
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("с")));
  row->addWidget(Dt1);
  row->addWidget(new QLabel(QStringLiteral("по")));
  row->addWidget(Dt2);
  body()->addLayout(row);
  const QString hint = QStringLiteral("Укажите дату Esc- Отказаться");
  // Only the second date has an Enter callback, and that callback accepts.
  form().field(Dt1, hint).field(Dt2, hint, [this] {
    accept();
    return false;
  });
}

QDate TFmDates::from() const {
  return Dt1->date();
}
QDate TFmDates::to() const {
  return Dt2->date();
}

// ---- TFmNumbers ------------------------------------------------------------------------

TFmNumbers::TFmNumbers(QWidget* parent) : FormDialog(QStringLiteral("Интервал номеров"), parent) {
  EdMin = makeEdit(QString(), "EdMin");
  EdMax = makeEdit(QString(), "EdMax");
  for (QLineEdit* e : {EdMin, EdMax}) {
    setDigitField(e);
    e->setMaxLength(9);  // always fits an integer
  }
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("с")));
  row->addWidget(EdMin);
  row->addWidget(new QLabel(QStringLiteral("по")));
  row->addWidget(EdMax);
  body()->addLayout(row);
  const QString hint = QStringLiteral("Esc-отказаться Enter - выбор");
  form().field(EdMin, hint).field(EdMax, hint, [this] {
    accept();
    return false;
  });
}

int TFmNumbers::from() const {
  // Empty text reads as 0, as QString::toInt gives 0 for text it cannot read.
  return EdMin->text().toInt();
}
int TFmNumbers::to() const {
  return EdMax->text().toInt();
}

QString FindFileDialog(const QString& mask) {
  QString dir, filter = mask;
  if (mask != "*.*") {
    const QFileInfo fi(mask);
    dir = fi.path();
    filter = fi.fileName();
  }
  // If the dialog is cancelled, QFileDialog returns an empty string.
  return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Найдите "), dir, filter);
}

}  // namespace ui
