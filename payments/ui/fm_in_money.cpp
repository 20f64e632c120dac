/*
 * Window for cash moves in and out of the till, and for a cashier's correction receipts. The top
 * part picks a CashMoveKind and an amount, asks for a yes/no confirmation, and runs the move
 * through moves_. The correction group holds one amount per correction line in a grid typed into
 * through eventFilter, keeps a running total, and sends a Correction to moves_. After success it
 * lists the stored corrections. The cashier for corrections is fixed to the current one when the
 * window opens.
 */
#include "payments/ui/fm_in_money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "ui/filters.h"

namespace payments {

namespace {

void tell(const QString& text) {
  base::messages().showMessage(text);
}

// Column of the grid that holds the amounts; column 0 holds the line names.
constexpr int kAmountColumn = 1;

}  // namespace

TFmIn_Money::TFmIn_Money(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Служебный внос/Инкасация"), parent),
      dm_(dm),
      reg_(dm.Fp),
      moves_(dm, reg_) {
  setObjectName(QStringLiteral("TFmIn_Money"));
  // The cashier info must be loaded before buildUi, because buildUi puts corName_ into
  // EdCorCashier. With no current cashier (0 or less) the number and name stay empty.
  corCashier_ = dm_.CurCashier;
  if (corCashier_ > 0) dm_.GetCashierInfo(corCashier_, corNomer_, corName_);
  buildUi();
  declareFields();
  reloadCorrections();
  reset();
}

void TFmIn_Money::buildUi() {
  auto* top = new QGridLayout;
  CbInf = new QComboBox(this);
  CbInf->setObjectName(QStringLiteral("CbInf"));
  // The cast in runMove turns the combo's index into a CashMoveKind, so this item order has to
  // match that enum.
  for (CashMoveKind k :
       {CashMoveKind::In, CashMoveKind::OutForChange, CashMoveKind::OutForCollection})
    CbInf->addItem(cashMoveKindName(k));
  top->addWidget(new QLabel(QStringLiteral("ОПЕРАЦИЯ"), this), 0, 0);
  top->addWidget(CbInf, 0, 1);
  EdSumma = new QLineEdit(this);
  EdSumma->setObjectName(QStringLiteral("EdSumma"));
  ui::setAmountField(EdSumma);
  top->addWidget(new QLabel(QStringLiteral("СУММА"), this), 1, 0);
  top->addWidget(EdSumma, 1, 1);
  LConfirm = new QLabel(this);
  LConfirm->setObjectName(QStringLiteral("LConfirm"));
  btYes = new QPushButton(QStringLiteral("ДА"), this);
  btYes->setObjectName(QStringLiteral("btYes"));
  btNo = new QPushButton(QStringLiteral("НЕТ"), this);
  btNo->setObjectName(QStringLiteral("btNo"));
  auto* confirm = new QHBoxLayout;
  confirm->addWidget(LConfirm);
  confirm->addWidget(btYes);
  confirm->addWidget(btNo);
  top->addLayout(confirm, 2, 1);
  CbCorInf = new QComboBox(this);
  CbCorInf->setObjectName(QStringLiteral("CbCorInf"));
  CbCorInf->addItems({QStringLiteral("Возврат по карточке кассира"),
                      QStringLiteral("Поступление по карточке кассира")});
  top->addWidget(new QLabel(QStringLiteral("КОРРЕКТИРОВКА ОТЧЕТА"), this), 3, 0);
  top->addWidget(CbCorInf, 3, 1);
  body()->addLayout(top);

  GbCor = new QGroupBox(QStringLiteral("Корректировка"), this);
  GbCor->setObjectName(QStringLiteral("GbCor"));
  auto* cor = new QVBoxLayout(GbCor);
  auto* who = new QHBoxLayout;
  EdCorCashier = new QLineEdit(corName_, GbCor);
  EdCorCashier->setObjectName(QStringLiteral("EdCorCashier"));
  EdCorCashier->setReadOnly(true);
  CbBank = new QComboBox(GbCor);
  CbBank->setObjectName(QStringLiteral("CbBank"));
  CbBank->addItems({QStringLiteral("НАЛИЧНЫЕ"), QStringLiteral("БАНК")});
  CbBank->setFocusPolicy(Qt::NoFocus);
  cbCorTicket = new QCheckBox(QStringLiteral("Корректирующий билет !!!"), GbCor);
  cbCorTicket->setObjectName(QStringLiteral("cbCorTicket"));
  cbCorTicket->setToolTip(
      QStringLiteral("При установке данного признака информация в базу записываться не будет"));
  cbCorTicket->setFocusPolicy(Qt::NoFocus);
  who->addWidget(new QLabel(QStringLiteral("Кассир"), GbCor));
  who->addWidget(EdCorCashier);
  who->addWidget(CbBank);
  who->addWidget(cbCorTicket);
  cor->addLayout(who);
  sgCorTicket = new QTableWidget(kCorrectionLines, 2, GbCor);
  sgCorTicket->setObjectName(QStringLiteral("sgCorTicket"));
  sgCorTicket->setHorizontalHeaderLabels({QStringLiteral("Наименовние"), QStringLiteral("Сумма")});
  sgCorTicket->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgCorTicket->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int line = 0; line < kCorrectionLines; ++line) {
    sgCorTicket->setItem(line, 0, new QTableWidgetItem(correctionLineName(line)));
    sgCorTicket->setItem(line, kAmountColumn, new QTableWidgetItem);
  }
  sgCorTicket->horizontalHeader()->setStretchLastSection(true);
  // Typing in the grid goes through eventFilter, which writes straight into the amount cells; the
  // cells themselves are never opened for editing.
  sgCorTicket->installEventFilter(this);
  cor->addWidget(sgCorTicket);
  EdCor_Itog = new QLineEdit(GbCor);
  EdCor_Itog->setObjectName(QStringLiteral("EdCor_Itog"));
  EdCor_Itog->setReadOnly(true);
  EdCor_Itog->setFocusPolicy(Qt::NoFocus);
  cor->addWidget(EdCor_Itog);
  model_ = new ui::RowsModelOf<CorrectionRow>(
      {QStringLiteral("Дата"), QStringLiteral("Кассир"), QStringLiteral("Касса"),
       QStringLiteral("Билет"), QStringLiteral("Усл перев"), QStringLiteral("Автост сбор"),
       QStringLiteral("Удержано %"), QStringLiteral("Багаж"), QStringLiteral("Предв прод"),
       QStringLiteral("НДС"), QStringLiteral("НДС багаж")},
      [](const CorrectionRow& r) {
        return QStringList{r.dat.toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                           r.cashierName,
                           QString::number(r.checkout),
                           QString::number(r.checkInf),
                           base::kopecksText(r.price),
                           base::kopecksText(r.stTake),
                           base::kopecksText(r.profit),
                           base::kopecksText(r.priceBag),
                           base::kopecksText(r.komission),
                           base::kopecksText(r.nds),
                           base::kopecksText(r.ndsBag)};
      },
      this);
  DBGCor_Ticket = ui::listView(model_, QStringLiteral("DBGCor_Ticket"), GbCor);
  DBGCor_Ticket->setFocusPolicy(Qt::NoFocus);
  cor->addWidget(DBGCor_Ticket);
  body()->addWidget(GbCor, 1);
  GbCor->hide();
  resize(900, 650);
}

void TFmIn_Money::declareFields() {
  ui::FormBase& f = form();
  f.field(CbInf, QStringLiteral("Вид операции Enter-Сумма F2-Корректировка F10-Выход"))
      .field(EdSumma, QStringLiteral("Сумма Enter-Подтвердить F9-Сброс F10-Выход"),
             [this] { return confirmAmount(); })
      .field(btYes, QStringLiteral("Enter-Выполнить F9-Сброс"), [this] { runMove(); })
      .field(btNo, QStringLiteral("Enter-Отказ"), [this] { reset(); })
      .field(CbCorInf, QStringLiteral("Вид корректировки Enter-Суммы F2-Назад F10-Выход"),
             [this] {
               // The correction group stays hidden until a correction kind is confirmed with
               // Enter.
               GbCor->show();
               form().focus(sgCorTicket);
               return false;
             })
      .field(EdCorCashier, QStringLiteral("Кассир Enter-Суммы F9-Назад"),
             [this] {
               if (corCashier_ <= 0) {
                 tell(QStringLiteral(" Не указана информация о кассире "));
                 return false;
               }
               form().focus(sgCorTicket);
               return false;
             })
      .field(sgCorTicket,
             QStringLiteral("Enter-Вниз F2-Печать F3-Очистить и к кассиру F4-Очистить "
                            "F5-Сумма F6-Наличные/Банк F10-Выход"),
             [this] {
               const int row = sgCorTicket->currentRow();
               // Enter steps down to the next line's amount and stays on the last line.
               if (row + 1 < kCorrectionLines) sgCorTicket->setCurrentCell(row + 1, kAmountColumn);
               return false;
             });

  f.key(Qt::Key_F10, [this] { reject(); });
  f.key(Qt::Key_F9, [this] { reset(); });
  f.key(
      Qt::Key_F2, [this] { form().focus(CbCorInf); }, CbInf);
  f.key(
      Qt::Key_F2, [this] { form().focus(CbInf); }, CbCorInf);
  f.key(
      Qt::Key_F9,
      [this] {
        GbCor->hide();
        form().focus(CbCorInf);
      },
      EdCorCashier);
  f.key(
      Qt::Key_F2, [this] { printCorrection(); }, sgCorTicket);
  f.key(
      Qt::Key_F3,
      [this] {
        clearAmounts();
        form().focus(EdCorCashier);
      },
      sgCorTicket);
  f.key(
      Qt::Key_F4, [this] { clearAmounts(); }, sgCorTicket);
  f.key(
      Qt::Key_F5, [this] { askAmount(); }, sgCorTicket);
  // F9 in the grid gets an empty action of its own rather than the window-wide reset.
  f.key(
      Qt::Key_F9, [] {}, sgCorTicket);
  // Toggles the correction's cash/bank choice between its two items from any field.
  f.key(Qt::Key_F6, [this] { CbBank->setCurrentIndex(1 - CbBank->currentIndex()); });
  f.key(
      Qt::Key_Right, [this] { form().focus(btNo); }, btYes);
  f.key(
      Qt::Key_Left, [this] { form().focus(btYes); }, btNo);
}

bool TFmIn_Money::eventFilter(QObject* watched, QEvent* event) {
  // The "Сумма" column takes digits, one point and Backspace, as the amount field does.
  if (watched == sgCorTicket && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    const int row = sgCorTicket->currentRow();
    const bool backspace = k->key() == Qt::Key_Backspace;
    // Keys that produce no printable text, such as Enter, arrows and function keys, go on to the
    // form's own handling; only Backspace and printable characters are edited here.
    if (!backspace && (k->text().isEmpty() || !k->text().at(0).isPrint()))
      return ui::FormDialog::eventFilter(watched, event);
    // Without a cashier no amount can be typed, and the key is swallowed.
    if (corCashier_ <= 0) {
      tell(QStringLiteral(" Отсутствует информация о кассире "));
      return true;
    }
    if (row < 0) return true;
    QTableWidgetItem* cell = sgCorTicket->item(row, kAmountColumn);
    QString text = cell->text();
    if (backspace) {
      text.chop(1);
    } else if (const auto c = ui::filterAmountKey(text, int(text.size()), k->text().at(0))) {
      text += *c;
    } else {
      return true;
    }
    cell->setText(text);
    refreshTotal();
    return true;
  }
  return ui::FormDialog::eventFilter(watched, event);
}

void TFmIn_Money::askAmount() {
  const int row = sgCorTicket->currentRow();
  if (row < 0) return;
  QTableWidgetItem* cell = sgCorTicket->item(row, kAmountColumn);
  // An empty or blank answer counts as a cancel. Zero is accepted here, but a negative or
  // unreadable amount is refused with a message.
  const QString answer =
      base::messages().askText(cell->text(), correctionLineName(row), QString(), 0).trimmed();
  if (answer.isEmpty()) return;
  const auto v = ui::readAmount(answer);
  if (!v || *v < 0) {
    tell(QStringLiteral(" Не верно указана сумма "));
    return;
  }
  // The cell is rewritten in the standard money format, not kept as typed.
  cell->setText(base::moneyText(*v));
  refreshTotal();
}

base::Kopecks TFmIn_Money::amountOf(int line) const {
  const QTableWidgetItem* cell = sgCorTicket->item(line, kAmountColumn);
  // A missing cell or text that does not read as an amount counts as 0, so an empty line adds
  // nothing to the total.
  const auto v = cell ? ui::readAmount(cell->text()) : std::nullopt;
  return v ? base::moneyKopecks(*v) : 0;
}

void TFmIn_Money::refreshTotal() {
  base::Kopecks total = 0;
  for (int line = 0; line < kCorrectionLines; ++line) total += amountOf(line);
  EdCor_Itog->setText(base::kopecksText(total));
}

void TFmIn_Money::clearAmounts() {
  for (int line = 0; line < kCorrectionLines; ++line)
    sgCorTicket->item(line, kAmountColumn)->setText(QString());
  // The cursor goes back to the first line's amount cell, ready for new input.
  sgCorTicket->setCurrentCell(0, kAmountColumn);
  refreshTotal();
}

void TFmIn_Money::reloadCorrections() {
  try {
    model_->setRows(moves_.corrections());
  } catch (const db::Error& e) {
    tell(e.text());
  }
}

bool TFmIn_Money::confirmAmount() {
  const auto v = ui::readAmount(EdSumma->text());
  // Unlike the correction amounts, zero is refused here as well as negative or unreadable text.
  if (!v || *v <= 0) {
    tell(QStringLiteral(" Не указана сумма "));
    return false;
  }
  // The question shows the amount with the currency's short name taken from the settings key
  // VAL_SHORT, trimmed and in upper case.
  LConfirm->setText(QStringLiteral("СУММА ") + base::moneyText(*v) +
                    dm_.QSetting.str(QStringLiteral("VAL_SHORT")).trimmed().toUpper() +
                    QStringLiteral(" ВЫ УВЕРЕНЫ ? "));
  LConfirm->show();
  btYes->show();
  btNo->show();
  form().focus(btYes);
  return false;
}

void TFmIn_Money::runMove() {
  const auto v = ui::readAmount(EdSumma->text());
  // The amount is read again from the field. Text that no longer reads as an amount goes as 0. The
  // result is kept in lastMove_.
  lastMove_ =
      moves_.move(static_cast<CashMoveKind>(CbInf->currentIndex()), v ? base::moneyKopecks(*v) : 0);
  if (!lastMove_->ok()) {
    // Any message from the move is shown before the general error. The form is reset whether the
    // move succeeded or not.
    if (!lastMove_->message.isEmpty()) tell(lastMove_->message);
    tell(QStringLiteral(" Ошибка при выполнении операции "));
  }
  reset();
}

void TFmIn_Money::reset() {
  EdSumma->clear();
  LConfirm->hide();
  btYes->hide();
  btNo->hide();
  form().focus(CbInf);
}

void TFmIn_Money::printCorrection() {
  Correction c;
  c.cashier = corCashier_;
  c.cashierNomer = corNomer_;
  c.cashierName = corName_;
  // Index 0 of CbCorInf is the refund and index 1 of CbBank is the bank, matching the order the
  // items were added in buildUi.
  c.refund = CbCorInf->currentIndex() == 0;
  c.pay = CbBank->currentIndex() == 1 ? PayKind::Bank : PayKind::Cash;
  c.printOnly = cbCorTicket->isChecked();
  for (int line = 0; line < kCorrectionLines; ++line) c.amounts[size_t(line)] = amountOf(line);
  QString message;
  const money::Result r = moves_.correct(c, &message);
  // Any message ends here, before the result is checked, so the amounts stay in the grid for
  // another try.
  if (!message.isEmpty()) {
    tell(message);
    return;
  }
  if (!r.registered()) {
    tell(QStringLiteral(" Ошибка печати чека "));
    return;
  }
  // The grid is cleared and the stored corrections reloaded only once the receipt is registered.
  clearAmounts();
  reloadCorrections();
}

}  // namespace payments
