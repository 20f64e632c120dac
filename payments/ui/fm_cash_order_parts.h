/*
 * Shared helpers for the cash order window: shortcuts for showing messages and asking yes/no
 * questions, formatting of money, builders for date fields, line edits and buttons, and the order
 * list's model. OrderRows turns each CashOrder into the text cells of kOrderColumns and colours
 * each row by whom it is for.
 */
#pragma once
// What the cash order window's files share: its small widget makers, the message shortcuts and
// the order list's model. Included by the window's own files only.

#include <QColor>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "base/messages.h"
#include "payments/ui/fm_cash_order.h"

namespace payments::cash_order_ui {

inline void tell(const QString& text) {
  base::messages().showMessage(text);
}

inline bool ask(const QString& question) {
  return base::messages().askYesNo(question, false);
}

inline QString money(base::Kopecks k) {
  return base::kopecksText(k);
}

// Cells follow kOrderColumns one to one, so adding a column means changing both lists in the same
// order; an order with no summa gets an empty amount cell.
inline QStringList orderCells(const CashOrder& o) {
  return {o.nomer,
          o.datOrder.toString(QStringLiteral("dd.MM.yyyy")),
          o.summa ? money(*o.summa) : QString(),
          o.destination,
          o.cause,
          o.corSch,
          o.nstation};
}

inline const QStringList kOrderColumns = {
    QStringLiteral("Номер"),        QStringLiteral("Дата"),      QStringLiteral("Сумма"),
    QStringLiteral("Кому/от кого"), QStringLiteral("Основание"), QStringLiteral("КорСчет"),
    QStringLiteral("Автостанция")};

inline QDateEdit* dateEdit(const QString& name, QWidget* parent) {
  auto* d = new QDateEdit(QDate::currentDate(), parent);
  d->setObjectName(name);
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  d->setCalendarPopup(true);
  return d;
}

// A maxLength of 0 or less leaves Qt's own length limit in place.
inline QLineEdit* lineEdit(const QString& name, QWidget* parent, int maxLength = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

inline QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Orders to carriers in blue, to employees and from anyone in red.
class OrderRows : public ui::RowsModelOf<CashOrder> {
 public:
  explicit OrderRows(QObject* parent) : RowsModelOf(kOrderColumns, orderCells, parent) {}
  // Only the text colour is handled here: kodDestination above 0 gives blue, 0 or below gives red.
  // Other roles, and an index with no row, go to the base model.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::ForegroundRole)
      if (const CashOrder* o = row(index.row()))
        return QColor(o->kodDestination > 0 ? Qt::blue : Qt::red);
    return RowsModelOf::data(index, role);
  }
};

}  // namespace payments::cash_order_ui
