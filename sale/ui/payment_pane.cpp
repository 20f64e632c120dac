/*
 * Lays out the ticket's amounts, the amount due, the ДА / НЕТ confirmation, the received amount
 * with its change and change base, and a box with the desk's counter and the register's buttons.
 * Confirmation leaves through confirmRequested, with 0 for cash or the terminal's receipt number
 * after F6. НЕТ, Esc in the received amount and every change given emit resetRequested. The change
 * is worked by ChangeBase: F7 presses through the sources (the amount due, or after saleFinished
 * the amount last paid, the group sum and the counter sum), and Enter in the received amount takes
 * the change from what F7 left. reset clears all of this, lastDue_ and the ChangeBase state
 * included.
 */
#include "sale/ui/payment_pane.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "base/messages.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "sale/ui/fm_calculator.h"
#include "ui/filters.h"
#include "ui/formbase.h"

namespace sale {

namespace {

const QString kYesHint =
    QStringLiteral("Enter - Подтвердить продажу F6-Терминал F8-Назад F9 - Сброс F10 - ВЫХОД");
const QString kNoHint = QStringLiteral("Enter - Отказаться от продажи F10 - ВЫХОД");
const QString kPayHint = QStringLiteral(
    "Укажите полученную сумму Enter - Сдача F7-Сумма F12-Сумма в гривнах Esc - Сброс "
    "F10 - ВЫХОД");

}  // namespace

PaymentPane::PaymentPane(ui::FormBase& form, SaleFlow& flow, TicketIssue& issue, desk::TDmSt& dm,
                         QWidget* parent)
    : SalePane(form, flow, parent), issue_(issue), dm_(dm) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnMinimumWidth(0, kCaptionWidth);
  int row = 0;

  // The four amount labels stand side by side on the top row, across all four columns; showFare
  // fills them and saleFinished greys them.
  LPrice = paneLabel(this);
  LStTake = paneLabel(this);
  LKomis = paneLabel(this);
  LBaggage = paneLabel(this);
  auto* fare = new QHBoxLayout;
  for (QLabel* l : {LPrice, LStTake, LKomis, LBaggage}) fare->addWidget(l);
  grid->addLayout(fare, row++, 0, 1, 4);
  // Read-only and without focus: only showAmountDue writes it, and the form never stops on it.
  EdPrice = new QLineEdit(this);
  EdPrice->setObjectName("EdPrice");
  EdPrice->setReadOnly(true);
  EdPrice->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(paneLabel(this, QStringLiteral("К оплате")), row, 0);
  grid->addWidget(EdPrice, row++, 1);
  LInf = paneLabel(this);
  BtYes = new QPushButton(QStringLiteral("ДА"), this);
  BtYes->setObjectName("BtYes");
  BtNo = new QPushButton(QStringLiteral("НЕТ"), this);
  BtNo->setObjectName("BtNo");
  // With autoDefault off, neither button turns into the default one that Enter presses on its own;
  // Enter reaches them through the field actions in declare.
  for (QPushButton* b : {BtYes, BtNo}) b->setAutoDefault(false);
  // showBusy hides ДА while a receipt prints; its place is kept, so НЕТ and the other widgets stay
  // where they are.
  ui::keepRoomWhenHidden(BtYes);
  grid->addWidget(LInf, row, 0);
  grid->addWidget(BtYes, row, 1);
  grid->addWidget(BtNo, row++, 2);
  EdCalcSum = new QLineEdit(this);
  EdCalcSum->setObjectName("EdCalcSum");
  EdPay = new QLineEdit(this);
  EdPay->setObjectName("EdPay");
  ui::setAmountField(EdPay);
  EdRet = new QLineEdit(this);
  EdRet->setObjectName("EdRet");
  for (QLineEdit* e : {EdCalcSum, EdRet}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  // The change: the amount received, the change given and the amount it is counted from (F7).
  grid->addWidget(paneLabel(this, QStringLiteral("Получено")), row, 0);
  grid->addWidget(EdPay, row, 1);
  auto* change = new QHBoxLayout;
  change->addWidget(paneLabel(this, QStringLiteral("Сдача")));
  change->addWidget(EdRet);
  change->addWidget(paneLabel(this, QStringLiteral("Сумма F7")));
  change->addWidget(EdCalcSum);
  grid->addLayout(change, row++, 2, 1, 2);

  GbInf = new QGroupBox(this);
  // The desk's number is read once, when the pane is built.
  GbInf->setTitle(QStringLiteral(" Касса ") + QString::number(dm_.CurCheckOut));
  auto* il = new QHBoxLayout(GbInf);
  LCount = paneLabel(GbInf);
  LCount->setObjectName("LCount");
  BtReset = new QPushButton(QStringLiteral("Del-Сброс"), GbInf);
  sbTerminal = paneLabel(GbInf, QStringLiteral("F6-Терминал"));
  // The F6 caption shows only where the desk has a terminal; cardPayment checks the same flag
  // before it asks for anything.
  sbTerminal->setVisible(dm_.HasTerminal);
  BtReinit = new QPushButton(QStringLiteral("Срочная перезагрузка кассового аппарата"), GbInf);
  BtTest = new QPushButton(QStringLiteral("Тест"), GbInf);
  BtTest->setObjectName("BtTest");
  for (QPushButton* b : {BtReset, BtReinit, BtTest}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
  }
  il->addWidget(LCount);
  il->addWidget(BtReset);
  il->addWidget(sbTerminal);
  il->addWidget(BtReinit);
  il->addWidget(BtTest);
  grid->addWidget(GbInf, row++, 0, 1, 4);

  connect(BtReset, &QPushButton::clicked, this, &PaymentPane::counterClearRequested);
  connect(BtTest, &QPushButton::clicked, this, &PaymentPane::cashTestRequested);
  // The restart goes straight to the register through the data module, not through the window;
  // Ctrl+C in declare does the same.
  connect(BtReinit, &QPushButton::clicked, this, [this] { dm_.Fp.ReinitRegisterAndReport(); });
  // A click on ДА is a cash confirmation, the same as Enter on it.
  connect(BtYes, &QPushButton::clicked, this, [this] { emit confirmRequested(0); });
  connect(BtNo, &QPushButton::clicked, this, &PaymentPane::resetRequested);
}

void PaymentPane::declare() {
  // Focus order: ДА, НЕТ, then the received amount.
  form_
      .field(BtYes, kYesHint,
             [this] {
               emit confirmRequested(0);
               return false;
             })
      .field(BtNo, kNoHint,
             [this] {
               emit resetRequested();
               return false;
             })
      .field(EdPay, kPayHint, [this] {
        giveChange(false);
        return false;
      });

  // The change and the register's restart work from every field.
  form_.key(Qt::Key_F7, [this] { changeBase(); });
  // F11 opens the calculator from any field, like F7.
  form_.key(Qt::Key_F11, [this] { openCalculator(); });
  form_.key(Qt::CTRL | Qt::Key_C, [this] { dm_.Fp.ReinitRegisterAndReport(); });

  // The arrow keys move between ДА and НЕТ only in the direction of the other button.
  keyIn(BtYes, Qt::Key_Right, [this] { form_.focus(BtNo); });
  keyIn(BtNo, Qt::Key_Left, [this] { form_.focus(BtYes); });
  keyIn(BtYes, Qt::Key_F6, [this] { cardPayment(); });
  keyIn(BtYes, Qt::Key_F8, [this] { emit backRequested(); });
  keyIn(BtYes, Qt::Key_Delete, [this] { emit counterClearRequested(); });
  keyIn(BtNo, Qt::Key_Delete, [this] { emit counterClearRequested(); });
  keyIn(EdPay, Qt::Key_F12, [this] { giveChange(true); });
  // Esc drops the amount typed and starts the window over, without giving change.
  escIn(EdPay, [this] {
    EdPay->clear();
    emit resetRequested();
  });
}

void PaymentPane::reset() {
  EdPrice->clear();
  // lastDue_ goes too, so after a reset F7 has no paid amount to fall back on.
  lastDue_.clear();
  showFare(nullptr);
  LInf->clear();
  BtYes->show();
  change_.reset();
  EdCalcSum->clear();
  EdPay->clear();
}

void PaymentPane::showFare(const FareRecord* fare) {
  // The labels are switched on again first, because saleFinished may have greyed them.
  for (QLabel* l : {LPrice, LStTake, LKomis, LBaggage}) l->setEnabled(true);
  if (!fare) {
    for (QLabel* l : {LPrice, LStTake, LKomis, LBaggage}) l->clear();
    return;
  }
  LPrice->setText(QStringLiteral("Усл.пер ") + base::moneyText(fare->fare));
  LStTake->setText(QStringLiteral("Ст.сбор ") + base::moneyText(fare->stTake));
  LKomis->setText(QStringLiteral("Комис ") + base::moneyText(fare->komission));
  LBaggage->setText(QStringLiteral("Багаж ") + base::moneyText(fare->priceBag));
}

void PaymentPane::showAmountDue(const FareRecord& fare) {
  // The amount due is the FareRecord's total; the labels show its parts.
  EdPrice->setText(base::moneyText(fare.total()));
  showFare(&fare);
}

QString PaymentPane::amountDueText() const {
  return EdPrice->text();
}

void PaymentPane::saleFinished(bool sold) {
  // The change is still counted from what was just paid; nothing was, when the sale failed.
  lastDue_ = sold ? EdPrice->text() : QString();
  EdPrice->clear();
  for (QLabel* l : {LPrice, LStTake, LKomis, LBaggage}) l->setEnabled(false);
}

void PaymentPane::showBusy(const QString& what, bool confirmationAway) {
  LInf->setText(what);
  // ДА disappears only when confirmationAway is set; any later call without it shows the button
  // again.
  BtYes->setVisible(!confirmationAway);
}

void PaymentPane::showCounter() {
  LCount->setText(issue_.CounterText());
}

void PaymentPane::focusConfirm() {
  form_.focus(BtYes);
}

void PaymentPane::cardPayment() {
  // Without a terminal F6 does nothing.
  if (!dm_.HasTerminal) return;
  // Only a receipt number above 0 confirms; any other answer leaves the sale unconfirmed, and 0
  // stays the mark of cash.
  const int receipt = TerminalReceiptNumber(
      base::messages().askText(QString(), texts::kTerminalReceipt, QString(), 2));
  if (receipt > 0) emit confirmRequested(receipt);
}

ChangeBase::Sources PaymentPane::changeSources() const {
  // After saleFinished the amount due is empty, so the change falls back to the amount last paid:
  // a sale of 125.00 leaves F7 counting from 125.00 until the next showAmountDue.
  const QString due = EdPrice->text().trimmed();
  return {due.isEmpty() ? lastDue_ : due, issue_.groupSum, issue_.counterSum()};
}

void PaymentPane::changeBase() {
  // When press declines, nothing is shown; otherwise the base is shown and ChangeBase decides
  // whether the received amount takes the focus.
  if (!change_.press(changeSources())) return;
  EdCalcSum->setText(change_.calcSumText());
  if (change_.focusPay()) form_.focus(EdPay);
}

void PaymentPane::openCalculator() {
  // The focused field is remembered before the modal calculator runs; the calculator starts from
  // the first amount of the sources, or 0 when there is none.
  QWidget* back = form_.current();
  TFmCalculator calculator(ChangeBase::firstAmount(changeSources()).value_or(0), window());
  calculator.exec();
  // The cashier goes on where F11 was pressed.
  window()->activateWindow();
  if (back) form_.focus(back);
}

void PaymentPane::giveChange(bool fromHryvnia) {
  // An empty or unreadable received amount does nothing, and the field keeps its text.
  const auto received = ui::readAmount(EdPay->text());
  if (!received) return;
  double amount = *received;
  // F12: the amount typed is in hryvnia. The field is rewritten in the accounting currency and
  // read again, so the change is taken from the converted amount on screen, or from 0 if that text
  // cannot be read.
  if (fromHryvnia) {
    EdPay->setText(ChangeBase::receivedInAccountingCurrency(amount));
    amount = ui::readAmount(EdPay->text()).value_or(0);
  }
  const ChangeBase::Change c = change_.change(amount);
  EdRet->setText(c.text);
  QPalette p = EdRet->palette();
  // A negative change is shown red; otherwise the pane's own base colour is set, which undoes an
  // earlier red.
  p.setColor(QPalette::Base, c.negative ? QColor(Qt::red) : palette().color(QPalette::Base));
  EdRet->setPalette(p);
  // Each change given empties the received amount and starts the window over.
  EdPay->clear();
  emit resetRequested();
}

}  // namespace sale
