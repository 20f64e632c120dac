/*
 * Runs the baggage place sale window. The cashier enters a seat or check number, the trip date and
 * number and the count of places, and at a desk with a card terminal also the payment kind and the
 * terminal check. findTrip resolves the trip number, priceAndAsk prices the sale and shows the
 * amount with ДА/НЕТ, and sell hands the offer and payment kind to the baggage service. trip_ and
 * offer_ carry the state between these steps, and reset clears both together with the fields.
 */
#include "payments/ui/fm_sel_bag.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/messages.h"
#include "desk/dmst.h"
#include "ui/filters.h"

namespace payments {

namespace {

const QString kCash = QStringLiteral("Наличные");
const QString kTerminal = QStringLiteral("Терминал");

QLineEdit* digits(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  ui::setDigitField(e);
  return e;
}

void tell(const QString& text) {
  base::messages().showMessage(text);
}

}  // namespace

TFmSelBag::TFmSelBag(desk::TDmSt& dm, int remoteCode, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Покупка багажного места"), parent),
      dm_(dm),
      reg_(dm.Fp),
      baggage_(dm, reg_, remoteCode) {
  setObjectName(QStringLiteral("TFmSelBag"));
  buildUi();
  declareFields();
  reset();
}

void TFmSelBag::buildUi() {
  auto* grid = new QGridLayout;
  int row = 0;
  auto add = [&](const QString& caption, QWidget* w) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(w, row++, 1);
  };
  add(QStringLiteral("НОМЕР МЕСТА"), EdTicket = digits(QStringLiteral("EdTicket"), this));
  add(QStringLiteral("НОМЕР ЧЕКА"), EdCheck_Inf = digits(QStringLiteral("EdCheck_Inf"), this));
  DtRet = new QDateEdit(QDate::currentDate(), this);
  DtRet->setObjectName(QStringLiteral("DtRet"));
  DtRet->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  add(QStringLiteral("ДАТА"), DtRet);
  EdNomer = new QLineEdit(this);
  EdNomer->setObjectName(QStringLiteral("EdNomer"));
  add(QStringLiteral("РЕЙС №"), EdNomer);
  LCruise = new QLabel(this);
  LCruise->setObjectName(QStringLiteral("LCruise"));
  grid->addWidget(LCruise, row++, 1);
  add(QStringLiteral("К-ВО БАГАЖА"), EdKol = digits(QStringLiteral("EdKol"), this));

  // Index 0 is cash and index 1 is terminal; byCard and togglePay rely on this order.
  CbInfPay = new QComboBox(this);
  CbInfPay->setObjectName(QStringLiteral("CbInfPay"));
  CbInfPay->addItems({kCash, kTerminal});
  EdTerm = digits(QStringLiteral("EdTerm"), this);
  btPay = new QPushButton(QStringLiteral("F2"), this);
  btPay->setObjectName(QStringLiteral("btPay"));
  btPay->setFocusPolicy(Qt::NoFocus);
  auto* pay = new QHBoxLayout;
  pay->addWidget(CbInfPay);
  pay->addWidget(EdTerm);
  pay->addWidget(btPay);
  grid->addLayout(pay, row++, 1);
  // Only a desk with a card terminal can take a card.
  for (QWidget* w : {static_cast<QWidget*>(CbInfPay), static_cast<QWidget*>(EdTerm),
                     static_cast<QWidget*>(btPay)})
    w->setVisible(dm_.HasTerminal);

  LInfSum = new QLabel(this);
  LInfSum->setObjectName(QStringLiteral("LInfSum"));
  grid->addWidget(LInfSum, row++, 1);
  btYes = new QPushButton(QStringLiteral("ДА"), this);
  btYes->setObjectName(QStringLiteral("btYes"));
  btNo = new QPushButton(QStringLiteral("НЕТ"), this);
  btNo->setObjectName(QStringLiteral("btNo"));
  auto* answer = new QHBoxLayout;
  answer->addWidget(btYes);
  answer->addWidget(btNo);
  grid->addLayout(answer, row++, 1);
  body()->addLayout(grid);
  connect(btPay, &QPushButton::clicked, this, [this] { togglePay(); });
}

void TFmSelBag::declareFields() {
  ui::FormBase& f = form();
  f.field(EdTicket, QStringLiteral("Номер места F9-Сброс F10-Выход"))
      .field(EdCheck_Inf, QStringLiteral("Номер чека F9-Сброс F10-Выход"),
             [this] {
               // With neither number given, focus returns to the seat. A seat without a check
               // number is still refused, so the check number is always required to move on.
               const bool seat = !EdTicket->text().trimmed().isEmpty();
               const bool check = !EdCheck_Inf->text().trimmed().isEmpty();
               if (!seat && !check) {
                 tell(QStringLiteral("Необходимо указать номер места или номер чека "));
                 form().focus(EdTicket);
                 return false;
               }
               if (!check) {
                 tell(QStringLiteral("Отсутствует номер чека "));
                 return false;
               }
               return true;
             })
      .field(DtRet, QStringLiteral("Дата рейса F9-Сброс F10-Выход"))
      .field(EdNomer, QStringLiteral("Номер рейса F9-Сброс F10-Выход"),
             [this] { return findTrip(); })
      .field(EdKol, QStringLiteral("Количество багажа F2-Наличные/Терминал F9-Сброс F10-Выход"),
             [this] {
               if (EdKol->text().trimmed().isEmpty()) {
                 tell(QStringLiteral(" Не указано к-во багажа "));
                 return false;
               }
               // A card sale asks for the terminal check before pricing, and a cash sale prices at
               // once. The handler returns false either way because focus is placed here.
               if (byCard()) {
                 form().focus(EdTerm);
                 return false;
               }
               priceAndAsk();
               return false;
             })
      .field(EdTerm, QStringLiteral("Номер чека терминала F2-Наличные/Терминал F9-Сброс"),
             [this] {
               // For cash, the terminal check is not needed and Enter prices directly.
               if (byCard() && EdTerm->text().trimmed().isEmpty()) {
                 tell(QStringLiteral("Отсутствует информация о чеке терминала "));
                 return false;
               }
               priceAndAsk();
               return false;
             })
      .field(btYes, QStringLiteral("Enter-Продать F9-Сброс"), [this] { sell(); })
      .field(btNo, QStringLiteral("Enter-Отказ"), [this] { reset(); });

  f.key(Qt::Key_F10, [this] { reject(); });
  f.key(Qt::Key_F9, [this] { reset(); });
  f.key(Qt::Key_F2, [this] { togglePay(); });
  f.key(
      Qt::Key_Right, [this] { form().focus(btNo); }, btYes);
  f.key(
      Qt::Key_Left, [this] { form().focus(btYes); }, btNo);
}

bool TFmSelBag::byCard() const {
  // Index 1 counts only at a desk with a terminal, so a desk without one always sells for cash.
  return dm_.HasTerminal && CbInfPay->currentIndex() == 1;
}

void TFmSelBag::togglePay() {
  if (dm_.HasTerminal) CbInfPay->setCurrentIndex(1 - CbInfPay->currentIndex());
}

bool TFmSelBag::findTrip() {
  QString message;
  // trip_ is overwritten even on failure, so a failed lookup also forgets an earlier trip; the
  // message comes from the service.
  trip_ = baggage_.findTrip(EdNomer->text(), &message);
  if (!trip_) {
    tell(message);
    return false;
  }
  LCruise->setText(trip_->routeName);
  LCruise->show();
  return true;
}

bool TFmSelBag::priceAndAsk() {
  // Looks the trip up again if no trip is held, for example after the date was changed and the
  // trip field skipped. Non-numeric counts read as 0 through toInt.
  if (!trip_ && !findTrip()) return false;
  BaggageQuery q;
  q.seat = EdTicket->text();
  q.checkInf = EdCheck_Inf->text();
  q.date = DtRet->date();
  q.places = EdKol->text().trimmed().toInt();
  QString message;
  offer_ = baggage_.price(*trip_, q, &message);
  if (!offer_) {
    tell(message);
    return false;
  }
  LInfSum->setText(amountDueText(*offer_));
  LInfSum->show();
  btYes->show();
  btNo->show();
  form().focus(btYes);
  return true;
}

void TFmSelBag::sell() {
  if (!offer_) return;
  // A card sale without a terminal check shows both messages and resets, and nothing is sold.
  if (byCard() && EdTerm->text().trimmed().isEmpty()) {
    tell(QStringLiteral("Отсутствует номер чека с терминала "));
    tell(QStringLiteral(" Ошибка при печати "));
    reset();
    return;
  }
  last_ = baggage_.sell(*offer_, byCard() ? PayKind::Bank : PayKind::Cash,
                        EdTerm->text().trimmed().toInt());
  // A message from the service takes precedence over the print error. The entry is reset after
  // every attempt.
  if (!last_->message.isEmpty())
    tell(last_->message);
  else if (!last_->registered())
    tell(QStringLiteral(" Ошибка при печати "));
  reset();
}

void TFmSelBag::reset() {
  // The date and the payment kind are not reset, so they carry over to the next sale.
  for (QLineEdit* e : {EdTicket, EdCheck_Inf, EdNomer, EdKol, EdTerm}) e->clear();
  for (QWidget* w : {static_cast<QWidget*>(LInfSum), static_cast<QWidget*>(btYes),
                     static_cast<QWidget*>(btNo), static_cast<QWidget*>(LCruise)})
    w->hide();
  trip_.reset();
  offer_.reset();
  form().focus(EdTicket);
}

// Shows the window modally; it is destroyed when exec returns.
void OpenBaggageWindow(desk::TDmSt& dm, int remoteCode, QWidget* parent) {
  TFmSelBag w(dm, remoteCode, parent);
  w.exec();
}

}  // namespace payments
