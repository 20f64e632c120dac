/*
 * Runs the cash order window: two panes hold the day's outgoing and incoming orders, and
 * loadCurrent copies each pane's selected row into the fields below it. Edits reach the database
 * through postCurrent. It merges the fields into a freshly read copy of the order, saves it
 * through orders_ and puts the re-read row back into the model. Printing and every picker call
 * postCurrent first, so typed changes are stored before anything else is written. F7 reads a
 * statement, may ask for a power of attorney, then either writes the payout directly or runs a
 * CarrierPayout against the report database, which guards the carrier's daily limit with a lock.
 * ShowCashOrder builds the window, applies the wiring set at start-up, checks the report database
 * and opens the window modally on one statement.
 */
#include "payments/ui/fm_cash_order.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "base/messages.h"
#include "base/sumwords.h"
#include "desk/dmst.h"
#include "export/dbase.h"
#include "export/gridexport.h"
#include "export/report.h"
#include "payments/ui/fm_cash_order_parts.h"
#include "ui/filters.h"

namespace payments {

using namespace cash_order_ui;

namespace {

// The wiring lives in a function-local static, so it is created on first use whichever of the two
// callers comes first; an empty function means the window gets no pickers.
std::function<void(TFmCash_Order&)>& wiring() {
  static std::function<void(TFmCash_Order&)> w;
  return w;
}

}  // namespace

// Replaces any earlier wiring. ShowCashOrder reads it each time it builds a window, so a window
// that is already open keeps the pickers it was given.
void setCashOrderWiring(std::function<void(TFmCash_Order&)> wire) {
  wiring() = std::move(wire);
}

// Order matters here: buildUi creates the widgets that declareFields registers, and setKind(false)
// needs the combo box, the panes and their models to exist before it loads today's outgoing
// orders.
TFmCash_Order::TFmCash_Order(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Расходный кассовый ордер"), parent),
      dm_(dm),
      orders_(dm.DbStation, CashOrderSettings::of(dm)) {
  setObjectName(QStringLiteral("TFmCash_Order"));
  buildUi();
  declareFields();
  setKind(false);
}

CashOrderSettings TFmCash_Order::settings() const {
  return orders_.settings();
}

// Index 1 of cbPrRs is the incoming item, so the combo box, not the visible tab, decides the kind;
// setKind keeps the two in step.
bool TFmCash_Order::incoming() const {
  return cbPrRs->currentIndex() == 1;
}

// Switches the combo box and the first two tabs together, and enables only the new kind's account
// field. F7 is enabled only for outgoing orders outside stand-alone mode. It ends by reloading
// today's orders of that kind, so field edits that were not posted are replaced by the reloaded
// row.
void TFmCash_Order::setKind(bool in) {
  cbPrRs->setCurrentIndex(in ? 1 : 0);
  PcOrder->setCurrentIndex(in ? 1 : 0);
  EdCor_Sch->setEnabled(!in);
  EdCor_Sch_Pr->setEnabled(in);
  BtCruiseWork->setEnabled(!in && !standAlone_);
  // The tool bar turns yellow while incoming orders are chosen.
  const QString style = in ? QStringLiteral("background-color: #ffff80;") : QString();
  // The explicit initializer_list type is needed because the widgets are of different classes.
  for (QWidget* w : std::initializer_list<QWidget*>{cbPrRs, BtNew, BtSave, BtPrint, BtKind})
    w->setStyleSheet(style);
  showToday(in);
}

// Loads the orders written today for one kind into that kind's pane only. On a database error the
// pane is emptied after the message, so its fields show blanks and today's date.
void TFmCash_Order::showToday(bool in) {
  OrderPane& p = pane(in);
  try {
    p.model->setRows(orders_.writtenOn(in ? kOrderIn : kOrderOut, QDate::currentDate()));
  } catch (const db::Error& e) {
    tell(e.text());
    p.model->clear();
  }
  // loadCurrent is called explicitly because selecting a row does not refresh the fields when the
  // list is empty or the current row stays the same.
  if (p.model->rowCount() > 0) p.DBGOrder->selectRow(0);
  loadCurrent();
}

// setKind(false) first loads today's outgoing orders, and then the statement's orders replace that
// list. On a database error the list keeps today's orders.
void TFmCash_Order::openOnStatement(int instance) {
  EdCruise_Work->setText(QString::number(instance));
  setKind(false);
  try {
    out_.model->setRows(orders_.ofStatement(instance));
  } catch (const db::Error& e) {
    tell(e.text());
  }
  if (out_.model->rowCount() > 0) out_.DBGOrder->selectRow(0);
  loadCurrent();
  BtCruiseWork->setEnabled(!standAlone_);
}

// Only a station that checks limits needs the report database; if it does not check limits, or the
// database opens, the window works normally. Otherwise the window turns stand-alone: F7 stays
// disabled for the rest of the session, and the cashier's answer decides whether the window stays
// open.
bool TFmCash_Order::startUp() {
  if (!settings().controlSum || dm_.OpenReportBase()) return true;
  tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
  standAlone_ = true;
  BtCruiseWork->setEnabled(false);
  return ask(QStringLiteral("Продолжить работу в автономном режиме "));
}

// Reads the order again by key instead of returning the model's copy, so callers see what is
// stored, including fields that another action has just saved.
std::optional<CashOrder> TFmCash_Order::currentOrder() {
  OrderPane& p = pane(incoming());
  const CashOrder* o = p.model->row(ui::currentRow(p.DBGOrder));
  if (!o) return std::nullopt;
  try {
    return orders_.order(o->key);
  } catch (const db::Error& e) {
    tell(e.text());
    return std::nullopt;
  }
}

// Refreshes both panes, not only the visible one, each from its own current row. A pane with no
// row gets empty fields and today's date, and so does an order whose date is invalid. The proxy
// list is cleared on every call, so the carrier's powers of attorney disappear as soon as either
// pane reloads.
void TFmCash_Order::loadCurrent() {
  for (OrderPane* p : {&out_, &in_}) {
    const CashOrder* o = p->model->row(ui::currentRow(p->DBGOrder));
    p->EdNomer->setText(o ? o->nomer : QString());
    p->DtOrder->setDate(o && o->datOrder.isValid() ? o->datOrder : QDate::currentDate());
    p->EdCorSch->setText(o ? o->corSch : QString());
    p->EdSumma->setText(o && o->summa ? money(*o->summa) : QString());
    p->EdDestination->setText(o ? o->destination : QString());
    p->EdCause->setText(o ? o->cause : QString());
    p->EdStation->setText(o ? o->nstation : QString());
    if (p == &out_) LbProxy->clear();
  }
}

// Returns false when the visible pane has no current row, when the stored order cannot be read, or
// when saving fails. On success the model row is replaced by the re-read order.
bool TFmCash_Order::postCurrent() {
  OrderPane& p = pane(incoming());
  const CashOrder* shown = p.model->row(ui::currentRow(p.DBGOrder));
  if (!shown) return false;
  std::optional<CashOrder> stored;
  try {
    stored = orders_.order(shown->key);
  } catch (const db::Error& e) {
    tell(e.text());
    return false;
  }
  if (!stored) return false;
  // What the picker keys wrote stays; the fields give the rest.
  CashOrder o = *stored;
  o.nomer = p.EdNomer->text().trimmed();
  // A blank number keeps nomerNull only if the stored order already had it null. Blanking a number
  // that was stored gives an empty, non-null number.
  o.nomerNull = o.nomer.isEmpty() && stored->nomerNull;
  o.datOrder = p.DtOrder->date();
  o.corSch = p.EdCorSch->text().trimmed();
  const auto amount = ui::readAmount(p.EdSumma->text());
  // An empty or unreadable amount clears the sum instead of keeping the old one.
  o.summa = amount ? std::optional(base::moneyKopecks(*amount)) : std::nullopt;
  o.destination = p.EdDestination->text().trimmed();
  o.cause = p.EdCause->text().trimmed();
  o.nstation = p.EdStation->text().trimmed();
  try {
    orders_.saveOrder(o);
    // The row is replaced in a copy of the model's rows, and then selected again so the current
    // row stays on the saved order after setRows.
    const int row = ui::currentRow(p.DBGOrder);
    std::vector<CashOrder> rows = p.model->rows();
    if (auto fresh = orders_.order(o.key)) rows[static_cast<size_t>(row)] = *fresh;
    p.model->setRows(std::move(rows));
    p.DBGOrder->selectRow(row);
    return true;
  } catch (const db::Error& e) {
    tell(QStringLiteral(" Ошибка при записе информации "));
    qWarning("cash order %d not saved: %s", o.key, qPrintable(e.text()));
    return false;
  }
}

// Asks first, then adds an order of the visible kind dated from DtNew. ChAuto (labelled
// auto-numbering) is passed on as it stands.
void TFmCash_Order::newOrder() {
  const bool in = incoming();
  if (!ask(in ? QStringLiteral("Добавить Приходный ордер ")
              : QStringLiteral("Добавить Расходный ордер ")))
    return;
  try {
    // Each kind has its own account field (only the chosen kind's is enabled).
    orders_.addOrder(in ? kOrderIn : kOrderOut, DtNew->date(), ChAuto->isChecked(),
                     (in ? EdCor_Sch_Pr : EdCor_Sch)->text());
  } catch (const db::Error& e) {
    tell(QStringLiteral(" Ошибка при записе информации "));
    qWarning("new cash order not written: %s", qPrintable(e.text()));
    return;
  }
  // Reloads today's list so that the new order shows, then moves focus to that kind's number
  // field.
  showToday(in);
  form().focus(pane(in).EdNomer);
}

// The field names also serve as the printed captions; an incoming order adds the receipt fields.
// The sum in words comes from RETSTRSUM on the kopeck text read back as a double, so an order
// without a sum prints a blank sum and words built from 0.0.
exporting::Report TFmCash_Order::orderReport(const CashOrder& o) const {
  const bool in = o.incoming();
  exporting::Report r(in ? QStringLiteral("Приходный кассовый ордер")
                         : QStringLiteral("Расходный кассовый ордер"));
  const QString form =
      in ? QStringLiteral("Типовая форма КО-1") : QStringLiteral("Типовая форма КО-2");
  const QString day = QString::number(o.datOrder.day());
  const QString month = genitiveMonth(o.datOrder.month());
  const QString year = QString::number(o.datOrder.year());
  const double amount = o.summa ? base::kopecksText(*o.summa).toDouble() : 0.0;
  const QStringList names = {
      QStringLiteral("Форма"),
      QStringLiteral("Номер документа"),
      QStringLiteral("Дата составления"),
      in ? QStringLiteral("Кредит, кор. счет") : QStringLiteral("Дебет, кор. счет"),
      QStringLiteral("Сумма, грн"),
      in ? QStringLiteral("Принято от") : QStringLiteral("Выдать"),
      QStringLiteral("Основание"),
      QStringLiteral("Сумма прописью"),
      QStringLiteral("Автостанция")};
  for (const QString& n : names) r.declareField(n);
  r.setField(names[0], form);
  r.setField(names[1], o.nomer);
  r.setField(names[2], day + ' ' + month + ' ' + year + QStringLiteral(" г."));
  r.setField(names[3], o.corSch);
  r.setField(names[4], o.summa ? money(*o.summa) : QString());
  r.setField(names[5], o.destination);
  r.setField(names[6], o.cause);
  r.setField(names[7], base::RETSTRSUM(amount, 1, settings().valKod));
  r.setField(names[8], o.nstation);
  if (in) {
    // The receipt part, torn off and handed to whoever paid.
    const QString receipt = QStringLiteral("Квитанция к приходному кассовому ордеру №");
    r.declareField(receipt);
    r.declareField(QStringLiteral("от"));
    r.setField(receipt, o.nomer);
    r.setField(QStringLiteral("от"), day + ' ' + month + ' ' + year + QStringLiteral(" г."));
  }
  r.declareField(QStringLiteral("Главный бухгалтер"));
  r.declareField(QStringLiteral("Кассир"));
  r.setField(QStringLiteral("Главный бухгалтер"), QStringLiteral("________________"));
  r.setField(QStringLiteral("Кассир"), QStringLiteral("________________ ") + dm_.CashierName);
  // The day, month and year also go out as separate fields under short names.
  r.setField(QStringLiteral("MD"), day);
  r.setField(QStringLiteral("MM"), month);
  r.setField(QStringLiteral("YY"), year);
  r.setField(QStringLiteral("YY1"), year);
  return r;
}

// Saves the fields first, so the order that prints is the stored one; a failed save stops
// printing. printRefusal can stop it with a message.
void TFmCash_Order::print() {
  if (!postCurrent()) return;
  const auto o = currentOrder();
  if (!o) return;
  const QString refusal = printRefusal(*o);
  if (!refusal.isEmpty()) {
    tell(refusal);
    return;
  }
  exporting::showReport(orderReport(*o), this);
}

void TFmCash_Order::payStatement() {
  // Payouts exist only for outgoing orders, and only when the report database was reached at
  // start-up.
  if (incoming() || standAlone_) return;
  const QString typed = base::messages()
                            .askText(QString(), QStringLiteral("Номер ведомости "), QString(), 2)
                            .trimmed();
  if (typed.isEmpty()) return;
  bool ok = false;
  // A non-numeric entry leaves ok false, so no lookup is made and the cashier is told the
  // statement is missing.
  const int instance = typed.toInt(&ok);
  const CashOrderSettings s = settings();
  std::optional<PayoutStatement> st;
  try {
    if (ok) st = orders_.statement(instance);
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  if (!st) {
    tell(QStringLiteral(" Отсутствует ведомость "));
    return;
  }
  if (st->paidBefore && !ask(QStringLiteral(" По данной ведомости деньги выдавались. Продолжить ")))
    return;
  QString holder;
  // When proxies are required, an unset or cancelled picker ends the payout. A confirmed holder
  // with an empty name is allowed and adds nothing to the recipient.
  if (s.proxy) {
    const auto h = chooseProxy ? chooseProxy(st->carrierRep, st->nomerMnst, QDate::currentDate())
                               : std::nullopt;
    if (!h) return;
    holder = h->trimmed();
  }
  // A station without limit checks writes the payment directly with the outgoing account field and
  // never touches the report database.
  if (!s.controlSum) {
    try {
      orders_.payUnchecked(*st, EdCor_Sch->text());
    } catch (const db::Error& e) {
      tell(QStringLiteral(" Ошибка при записе информации "));
      qWarning("payout of statement %d not written: %s", instance, qPrintable(e.text()));
      return;
    }
    showToday(false);
    form().focus(out_.EdNomer);
    return;
  }
  // The report database may have closed since start-up, so it is reopened here if needed.
  if (!dm_.DbReport.isOpen() && !dm_.OpenReportBase()) {
    tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
    return;
  }
  // start checks today's limit of the statement's carrier and takes its lock; ChDues makes the
  // check count dues too. Every refusal returns before any amount is asked.
  CarrierPayout payout(dm_.DbReport, s);
  const QDate today = QDate::currentDate();
  switch (payout.start(st->carrierRep, ChDues->isChecked(), today)) {
    case CarrierPayout::Start::Ready:
      break;
    case CarrierPayout::Start::Locked:
      tell(QStringLiteral(
          " Информация о перевозчике временно заблокирована. Попробуйте через 1 мин "));
      return;
    case CarrierPayout::Start::NoLimit:
    case CarrierPayout::Start::Exhausted:
      tell(QStringLiteral(" Сумма лимита исчерпана. Выдача наличности не возможна "));
      return;
    case CarrierPayout::Start::ExhaustedWithDues:
      tell(
          QStringLiteral(" Сумма лимита исчерпана c учетом услуг. Выдача наличности не возможна "));
      return;
    case CarrierPayout::Start::NoCarrier:
    case CarrierPayout::Start::Failed:
      tell(QStringLiteral(" Ошибка при записе информации "));
      return;
  }
  // Logged under the current checkout when start took over a lock that had run past its time.
  if (payout.tookOverLock())
    dm_.WriteLog(
        QStringLiteral("Перевозчик %1: блокировка снята по истечении срока").arg(st->carrierRep),
        dm_.CurCheckOut);
  const base::Kopecks remaining = payout.remaining();
  // The statement's share is offered as the default answer, and the prompt shows the limit that
  // remains.
  const QString answer =
      base::messages()
          .askText(money(st->share),
                   QStringLiteral("Вы можете выдать наличными не более : ") + money(remaining),
                   QString(), 1)
          .trimmed();
  if (answer.isEmpty()) return;  // the payout's end releases the lock
  const auto value = base::parseMoney(answer);
  if (!value) {
    tell(QStringLiteral("Не верно указана сумма "));
    return;
  }
  base::Kopecks amount = base::moneyKopecks(*value);
  // Example: with 1500.00 remaining and 2000.00 typed, a confirmed answer pays 1500.00, and
  // declining pays nothing.
  if (amount > remaining) {
    if (!ask(QStringLiteral(" Имеется ограничение по выдаче наличных. Вы можете выдать ") +
             money(remaining) + QStringLiteral(" руб. Вы уверены ")))
      return;
    // Paid at the limit; the lock stays until the payout is written.
    amount = remaining;
  }
  PayoutOrder o;
  o.datOrder = today;
  o.corSch = EdCor_Sch->text();
  // The recipient code is the statement's carrier. A proxy holder is added only to the recipient's
  // name, after " ч/з ".
  o.kodDestination = st->carrier;
  o.destination =
      st->carrierName + (holder.isEmpty() ? QString() : QStringLiteral(" ч/з ") + holder);
  o.cause = st->cause();
  o.kodCause = instance;
  // pay can still refuse after start. OverLimit reports the remaining limit, and a negative value
  // is shown as zero.
  const CarrierPayout::Result r = payout.pay(amount, s.kodReport, instance, &dm_.DbStation, &o);
  switch (r.outcome) {
    case CarrierPayout::Outcome::Paid:
      showToday(false);
      form().focus(out_.EdNomer);
      return;
    case CarrierPayout::Outcome::OverLimit:
      tell(QStringLiteral(" Имеется ограничение по выдаче наличных. Вы можете выдать ") +
           money(std::max<base::Kopecks>(r.remaining, 0)) + QStringLiteral(" руб. "));
      return;
    case CarrierPayout::Outcome::LockLost:
      tell(QStringLiteral(
          " Информация о перевозчике временно заблокирована. Попробуйте через 1 мин "));
      return;
    case CarrierPayout::Outcome::Failed:
      tell(QStringLiteral(" Ошибка при записе информации "));
      qWarning("payout of statement %d failed: %s", instance, qPrintable(r.error));
      return;
  }
}

// F5 (carrier) or F8 (employee) on the outgoing recipient field. The name goes into the field
// first so that postCurrent saves it; then the order is re-read and the code stored, negated for
// employees so that both kinds share one field. Example: employee 12 is stored as -12, carrier 12
// as 12. For a carrier, the proxies found in the report database are listed under the pane.
void TFmCash_Order::pickDestination(bool employee) {
  OrderPane& p = out_;
  const CashOrder* shown = p.model->row(ui::currentRow(p.DBGOrder));
  if (!shown) return;
  const Pick pick = employee ? (chooseEmployee ? chooseEmployee() : Pick())
                             : (chooseCarrier ? chooseCarrier() : Pick());
  if (!pick) return;
  CashOrder o = *shown;
  p.EdDestination->setText(pick->second);
  LbProxy->clear();
  try {
    if (!postCurrent()) return;
    o = *orders_.order(o.key);
    o.kodDestination = employee ? -pick->first : pick->first;
    orders_.saveOrder(o);
    if (!employee && dm_.OpenReportBase()) {
      const int rep = orders_.carrierKodRep(pick->first);
      for (const CarrierProxy& px : carrierProxies(dm_.DbReport, rep))
        LbProxy->addItem(px.name + QStringLiteral("  до ") +
                         px.until.toString(QStringLiteral("dd.MM.yyyy")));
    }
  } catch (const db::Error& e) {
    tell(e.text());
  }
}

// Saves the field edits first, then stores the statement's text (cut to 100 characters, the
// field's length) and its key on the re-read order.
void TFmCash_Order::pickCause() {
  const auto pick = chooseStatement ? chooseStatement() : std::nullopt;
  if (!pick || !postCurrent()) return;
  auto o = currentOrder();
  if (!o) return;
  o->cause = pick->text.left(100);
  o->kodCause = pick->cruiseWork;
  try {
    orders_.saveOrder(*o);
  } catch (const db::Error& e) {
    tell(e.text());
  }
  out_.EdCause->setText(o->cause);
}

// Like pickCause, but also takes the statement's amount and carrier, and uses the carrier's name
// as the recipient. loadCurrent reads the model row from before this save, so the fields are set
// after it to show the picked values.
void TFmCash_Order::pickStatementIntoOrder() {
  const auto pick = chooseStatement ? chooseStatement() : std::nullopt;
  if (!pick || !postCurrent()) return;
  auto o = currentOrder();
  if (!o) return;
  o->cause = pick->text.left(100);
  o->kodCause = pick->cruiseWork;
  o->summa = pick->amount;
  o->kodDestination = pick->carrier;
  try {
    o->destination = dm_.GetCarrierName(pick->carrier).trimmed();
    orders_.saveOrder(*o);
  } catch (const db::Error& e) {
    tell(e.text());
  }
  loadCurrent();
  out_.EdCause->setText(o->cause);
  out_.EdSumma->setText(o->summa ? money(*o->summa) : QString());
  out_.EdDestination->setText(o->destination);
  form().focus(out_.EdCorSch);
}

// Works for either pane. The station name is cut to 50 characters, the length its field has in
// buildPane.
void TFmCash_Order::pickStation() {
  const Pick pick = chooseStation ? chooseStation() : Pick();
  if (!pick || !postCurrent()) return;
  auto o = currentOrder();
  if (!o) return;
  o->station = pick->first;
  o->nstation = pick->second.left(50);
  try {
    orders_.saveOrder(*o);
  } catch (const db::Error& e) {
    tell(e.text());
  }
  pane(incoming()).EdStation->setText(o->nstation);
}

// The index comes from Ctrl+1..3 or from the reason list. Any index out of range does nothing,
// including -1 from a list with no current row.
void TFmCash_Order::setReason(int index) {
  const auto& reasons = incomingReasons();
  if (index < 0 || index >= static_cast<int>(reasons.size())) return;
  if (!postCurrent()) return;
  auto o = currentOrder();
  if (!o) return;
  o->cause = reasons[static_cast<size_t>(index)].text;
  o->kodCause = reasons[static_cast<size_t>(index)].code;
  try {
    orders_.saveOrder(*o);
  } catch (const db::Error& e) {
    tell(e.text());
  }
  in_.EdCause->setText(o->cause);
}

// Wiring runs before startUp so that the pickers are set. openOnStatement runs even when the
// cashier declined; the reject is queued with a zero timer because the dialog's event loop starts
// only inside exec, so the window closes as soon as it opens.
void ShowCashOrder(desk::TDmSt& dm, int instance, QWidget* parent) {
  TFmCash_Order w(dm, parent);
  if (wiring()) wiring()(w);
  const bool go = w.startUp();
  w.openOnStatement(instance);
  if (!go) {
    // The cashier chose not to work without the report database: the window closes at once.
    QTimer::singleShot(0, &w, &QDialog::reject);
  }
  w.exec();
}

}  // namespace payments
