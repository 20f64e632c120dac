/*
 * Lists the tickets and refunds whose receipt outcome is still open and records what the user
 * found in the register's journal for each. The constructor builds the list, the journal text and
 * the receipt-number field. It sends Enter in that field to registered() and F8 to notPrinted().
 * Both end in decide(), which passes the ticket and a ReconcileDecision to
 * sale::RecordReconciliation, recounts the instance's seats and calls reload(). current() maps the
 * list's row straight into tickets_, so the list items and tickets_ must always be rebuilt
 * together, in the same order.
 */
#include "sale/ui/fm_reconcile.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "sale/unfinished_sales.h"
#include "trips/seats.h"
#include "ui/filters.h"

namespace sale {

TFmReconcile::TFmReconcile(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Сверка с журналом кассового аппарата"), parent), dm_(dm) {
  lbTickets = new QListWidget(this);
  lbTickets->setObjectName(QStringLiteral("lbTickets"));
  LJournal = new QLabel(this);
  LJournal->setObjectName(QStringLiteral("LJournal"));
  LJournal->setWordWrap(true);
  EdCheck = new QLineEdit(this);
  EdCheck->setObjectName(QStringLiteral("EdCheck"));
  ui::setDigitField(EdCheck);
  body()->addWidget(lbTickets);
  body()->addWidget(LJournal);
  body()->addWidget(new QLabel(QStringLiteral("Номер чека в журнале кассового аппарата"), this));
  body()->addWidget(EdCheck);
  resize(900, 500);

  // registered() returns false on every path, so Enter never moves focus on by itself; after a
  // decision, decide() puts focus back on the list.
  form()
      .field(lbTickets, QStringLiteral("Выберите билет Enter-Номер чека F8-Чек не напечатан "
                                       "Esc-Выход"))
      .field(EdCheck,
             QStringLiteral("Укажите номер чека из журнала и нажмите Enter "
                            "F8-Чек не напечатан Esc-Выход"),
             [this] { return registered(); })
      .key(Qt::Key_F8, [this] { notPrinted(); });
  connect(lbTickets, &QListWidget::currentRowChanged, this, [this] { showCurrent(); });
  reload();
}

void TFmReconcile::reload() {
  // The row is read before the list is cleared, so the selection stays near its old position. For
  // example, row 4 in a list that shrank to 3 entries becomes row 2, and -1 (nothing selected)
  // becomes 0.
  const int row = lbTickets->currentRow();
  try {
    // On a database error the list is emptied rather than left stale, and showCurrent() then shows
    // that there is nothing to reconcile.
    tickets_ = money::TicketsToReconcile(dm_.DbStation, 0);
  } catch (const db::Error& e) {
    tickets_.clear();
    base::messages().showMessage(e.text());
  }
  lbTickets->clear();
  for (const money::ReconcileTicket& t : tickets_) lbTickets->addItem(money::ReconcileLine(t));
  if (!tickets_.empty())
    lbTickets->setCurrentRow(qBound(0, row, static_cast<int>(tickets_.size()) - 1));
  showCurrent();
}

const money::ReconcileTicket* TFmReconcile::current() const {
  const int row = lbTickets->currentRow();
  // Covers -1 (an empty list or no selection) and any row beyond tickets_.
  if (row < 0 || row >= static_cast<int>(tickets_.size())) return nullptr;
  return &tickets_[static_cast<size_t>(row)];
}

void TFmReconcile::showCurrent() {
  const money::ReconcileTicket* t = current();
  if (!t) {
    LJournal->setText(QStringLiteral("Нет билетов для сверки"));
    return;
  }
  QStringList lines;
  // A refund and a pending return are both shown as a return and name the receipt of the original
  // sale.
  if (t->refund || t->pendingReturn)
    lines << QStringLiteral("Возврат по чеку продажи %1").arg(t->saleReceipt);
  lines << (t->journal.isEmpty() ? QStringList{QStringLiteral("В журнале ошибок записей нет")}
                                 : t->journal);
  LJournal->setText(lines.join('\n'));
}

bool TFmReconcile::registered() {
  const money::ReconcileTicket* t = current();
  if (!t) return false;
  // Text that does not parse gives 0, so it is rejected like an empty field.
  const int number = EdCheck->text().trimmed().toInt();
  if (number <= 0) {
    base::messages().showMessage(QStringLiteral(" Не указан номер чека "));
    return false;
  }
  const QString what = (t->refund || t->pendingReturn)
                           ? QStringLiteral("Возврат билета %1").arg(t->ticket)
                           : QStringLiteral("Билет %1").arg(t->ticket);
  if (!base::messages().askYesNo(
          QStringLiteral("%1 зарегистрирован чеком %2 ?").arg(what).arg(number), false))
    return false;
  decide(*t, {true, number, false});
  // Still false after a decision, because decide() has already reloaded the list and moved focus.
  return false;
}

void TFmReconcile::notPrinted() {
  const money::ReconcileTicket* t = current();
  if (!t) return;
  auto& msg = base::messages();
  // A return has no seat question: declining the receipt leaves the ticket sold.
  if (t->refund || t->pendingReturn) {
    if (!msg.askYesNo(QStringLiteral("Возврат билета %1 не напечатан? Билет останется проданным ")
                          .arg(t->ticket),
                      false))
      return;
    decide(*t, {false, 0, false});
    return;
  }
  if (!msg.askYesNo(QStringLiteral("Чек билета %1 не напечатан ?").arg(t->ticket), false)) return;
  // The seat goes free only when the user says so, in a question of its own.
  const bool remove = msg.askYesNo(
      QStringLiteral("Удалить билет %1 и освободить место %2 ?").arg(t->ticket).arg(t->seat),
      false);
  // When the user answers no to the removal, the ticket stays on its seat and only the missing
  // receipt is recorded.
  decide(*t, {false, 0, remove});
}

void TFmReconcile::decide(const money::ReconcileTicket& t, const money::ReconcileDecision& d) {
  const int cruiseWork = t.cruiseWork;
  try {
    const QString done = sale::RecordReconciliation(dm_, t, d);
    base::messages().showMessage(done);
  } catch (const db::Error& e) {
    // Rolls back only when the failure left a transaction open on the station database.
    if (dm_.DbStation.inTransaction()) dm_.DbStation.rollback();
    base::messages().showMessage(e.text());
  }
  // A removed ticket or a recorded refund frees a seat; the count follows.
  if (cruiseWork > 0) trips::RecountSeatsRetried(dm_.DbStation, cruiseWork);
  EdCheck->clear();
  reload();
  form().focus(lbTickets);
}

}  // namespace sale
