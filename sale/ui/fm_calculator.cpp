/*
 * Counts change for a payment split between hryvnia and rubles, using a CurrencyCalculator (calc_)
 * as the only holder of amounts, hints and the change currency; the widgets only display it. Each
 * of the five editable fields sends its typed text to edited(), which hands it to the matching
 * calculator setter and then calls showTexts() to copy the calculator's texts into every other
 * field, the change-currency combo and the message label. F9 switches the calculator's change
 * currency and refreshes every widget. The amount due passed to the constructor seeds calc_, and
 * the final showTexts() call in the constructor fills the widgets from it.
 */
#include "sale/ui/fm_calculator.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "ui/filters.h"

namespace sale {

namespace {

const QString kDebtHint = QStringLiteral("Укажите сумму к оплате в гривнах F10 - ВЫХОД");
const QString kPayGrnHint = QStringLiteral(
    "Укажите полученную сумму в гривнах F1-К оплате F3-Рубли F9-Валюта сдачи F10 - ВЫХОД");
const QString kPayRubHint = QStringLiteral(
    "Укажите полученную сумму в рублях F1-К оплате F2-Гривны F9-Валюта сдачи F10 - ВЫХОД");
const QString kOddGrnHint =
    QStringLiteral("Укажите сдачу в гривнах F5-Сдача в рублях F9-Валюта сдачи F10 - ВЫХОД");
const QString kOddRubHint =
    QStringLiteral("Укажите сдачу в рублях F4-Сдача в гривнах F9-Валюта сдачи F10 - ВЫХОД");

// Typed fields go through ui::setAmountField. The other fields show computed values only, so they
// are read-only and take no keyboard focus, which keeps the cursor from stopping on them.
QLineEdit* amountField(QWidget* parent, const char* name, bool typed) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (typed) {
    ui::setAmountField(e);
  } else {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  return e;
}

}  // namespace

// calc_ is initialised from amountDue before any widget exists, so the first showTexts() call at
// the end of the constructor can fill every field from it.
TFmCalculator::TFmCalculator(double amountDue, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Калькулятор"), parent), calc_(amountDue) {
  auto* grid = new QGridLayout;
  body()->addLayout(grid);
  EdDebt_Grn = amountField(this, "EdDebt_Grn", true);
  // The ruble amount due is derived from the hryvnia amount due and is never typed, so it is built
  // read-only.
  EdDebt_Rub = amountField(this, "EdDebt_Rub", false);
  EdPay_Grn = amountField(this, "EdPay_Grn", true);
  EdPay_Rub = amountField(this, "EdPay_Rub", true);
  EdOdd_Grn = amountField(this, "EdOdd_Grn", true);
  EdOdd_Rub = amountField(this, "EdOdd_Rub", true);
  // The rate is read once, when the window opens: the fields show it.
  EdCurs_Grn = amountField(this, "EdCurs_Grn", false);
  EdCurs_Rub = amountField(this, "EdCurs_Rub", false);
  EdCurs_Grn->setText(QStringLiteral("1"));
  EdCurs_Rub->setText(QStringLiteral("2"));
  // The combo cannot be focused or clicked. The change currency changes only through F9 on calc_,
  // and the combo's index just mirrors calc_.oddCurrency().
  CbOdd = new QComboBox(this);
  CbOdd->setObjectName(QStringLiteral("CbOdd"));
  CbOdd->addItems({QStringLiteral("ГРИВНА"), QStringLiteral("РУБЛИ")});
  CbOdd->setFocusPolicy(Qt::NoFocus);
  CbOdd->setEnabled(false);
  LInf = new QLabel(this);
  LInf->setObjectName(QStringLiteral("LInf"));

  // Column 0 holds the row captions and columns 1 and 2 hold hryvnia and rubles. The row++ on each
  // row's last widget moves to the next row. The message label spans all three columns.
  int row = 0;
  grid->addWidget(new QLabel(QStringLiteral("Гривны"), this), row, 1);
  grid->addWidget(new QLabel(QStringLiteral("Рубли"), this), row++, 2);
  grid->addWidget(new QLabel(QStringLiteral("Курс"), this), row, 0);
  grid->addWidget(EdCurs_Grn, row, 1);
  grid->addWidget(EdCurs_Rub, row++, 2);
  grid->addWidget(new QLabel(QStringLiteral("F1 К оплате"), this), row, 0);
  grid->addWidget(EdDebt_Grn, row, 1);
  grid->addWidget(EdDebt_Rub, row++, 2);
  grid->addWidget(new QLabel(QStringLiteral("F2/F3 Оплачено"), this), row, 0);
  grid->addWidget(EdPay_Grn, row, 1);
  grid->addWidget(EdPay_Rub, row++, 2);
  grid->addWidget(new QLabel(QStringLiteral("F4/F5 Сдача"), this), row, 0);
  grid->addWidget(EdOdd_Grn, row, 1);
  grid->addWidget(EdOdd_Rub, row++, 2);
  grid->addWidget(new QLabel(QStringLiteral("F9 Сдача в"), this), row, 0);
  grid->addWidget(CbOdd, row++, 1);
  grid->addWidget(LInf, row++, 0, 1, 3);

  // textEdited fires only on user input, not on setText, so showTexts() and edited() rewriting
  // fields do not loop back into edited(). The lambda captures the field so edited() can tell the
  // five fields apart.
  for (QLineEdit* e : {EdDebt_Grn, EdPay_Grn, EdPay_Rub, EdOdd_Grn, EdOdd_Rub})
    connect(e, &QLineEdit::textEdited, this, [this, e](const QString& t) { edited(e, t); });

  // Enter walks the money paid and the change; the amount due leads to the money paid.
  form()
      .field(EdDebt_Grn, kDebtHint)
      .field(EdPay_Grn, kPayGrnHint)
      .field(EdPay_Rub, kPayRubHint)
      .field(EdOdd_Grn, kOddGrnHint)
      .field(EdOdd_Rub, kOddRubHint, [] { return false; })
      .key(Qt::Key_F1, [this] { form().focus(EdDebt_Grn); })
      .key(Qt::Key_F2, [this] { form().focus(EdPay_Grn); })
      .key(Qt::Key_F3, [this] { form().focus(EdPay_Rub); })
      .key(Qt::Key_F4, [this] { form().focus(EdOdd_Grn); })
      .key(Qt::Key_F5, [this] { form().focus(EdOdd_Rub); })
      .key(Qt::Key_F9,
           [this] {
             // switchCurrency() changes the amounts as well as the currency, so showTexts() is
             // called with no exception to refresh every field, the combo and the label.
             calc_.switchCurrency();
             showTexts();
           })
      .key(Qt::Key_F10, [this] { reject(); });
  // With an amount due from the sale window, the cursor starts at the hryvnia payment. With 0 (or
  // less), the cashier first types the amount due into EdDebt_Grn.
  setInitialField(amountDue > 0 ? EdPay_Grn : EdDebt_Grn);
  showTexts();
}

// Only five fields are connected at construction, so the final else branch is always EdOdd_Rub.
void TFmCalculator::edited(QLineEdit* field, const QString& text) {
  if (field == EdDebt_Grn) {
    calc_.setDebtGrn(text);
  } else if (field == EdPay_Grn) {
    calc_.setPayGrn(text);
  } else if (field == EdPay_Rub) {
    calc_.setPayRub(text);
  } else if (field == EdOdd_Grn) {
    calc_.setOddGrn(text);
  } else {
    calc_.setOddRub(text);
  }
  // The field being typed in is skipped so that rewriting it does not disturb the user's text and
  // cursor. Every dependent field is still brought up to date.
  showTexts(field);
  // A refused text (no amount due, no payment yet) does not stay in the field.
  const QString kept = field == EdDebt_Grn  ? calc_.debtGrn
                       : field == EdPay_Grn ? calc_.payGrn
                       : field == EdPay_Rub ? calc_.payRub
                       : field == EdOdd_Grn ? calc_.oddGrn
                                            : calc_.oddRub;
  // The field is rewritten only when the calculator stored something other than what was typed.
  // For example, if the setter rejected the text, the field shows the calculator's stored text
  // instead.
  if (kept != text) field->setText(kept);
}

void TFmCalculator::showTexts(const QLineEdit* except) {
  // The second element of each pair points into calc_, so the loop reads the calculator's current
  // texts after the setter has run.
  const std::pair<QLineEdit*, const QString*> fields[] = {
      {EdDebt_Grn, &calc_.debtGrn}, {EdDebt_Rub, &calc_.debtRub}, {EdPay_Grn, &calc_.payGrn},
      {EdPay_Rub, &calc_.payRub},   {EdOdd_Grn, &calc_.oddGrn},   {EdOdd_Rub, &calc_.oddRub}};
  // Each field is compared before setText, so unchanged fields keep their cursor and selection.
  for (const auto& [edit, text] : fields)
    if (edit != except && edit->text() != *text) edit->setText(*text);
  // The combo index is taken as-is from oddCurrency(), so the item order added above must match
  // the values that method returns.
  CbOdd->setCurrentIndex(calc_.oddCurrency());
  LInf->setText(calc_.label);
}

}  // namespace sale
