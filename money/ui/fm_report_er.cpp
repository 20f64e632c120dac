/*
 * Shows the print-error journal either for one ticket, through showTicket, or for a date range
 * narrowed by a cashier and a desk. The cashier and desk keys live in cashier_ and desk_, set only
 * by the F2 pickers and reset by Esc, while the read-only fields show the picked names. Both
 * queries pass their rows to showRows, and a database error empties the grid.
 */
#include "money/ui/fm_report_er.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "money/ui/fm_cashier.h"
#include "money/ui/fm_checkout.h"

namespace money {

namespace {

template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A key or number of 0 or less shows as an empty cell.
QString numberOrBlank(int n) {
  return n > 0 ? QString::number(n) : QString();
}

}  // namespace

TFmReport_Er::TFmReport_Er(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Журнал ошибок печати"), parent), dm_(dm) {
  setObjectName(QStringLiteral("TFmReport_Er"));
  auto* grid = new QGridLayout();
  DtRep = named(new QDateEdit(QDate::currentDate(), this), "DtRep");
  DtRep1 = named(new QDateEdit(QDate::currentDate(), this), "DtRep1");
  for (QDateEdit* d : {DtRep, DtRep1}) d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  // The fields show the picked names; the codes are kept apart, so nothing typed is a code.
  EdCashier = named(new QLineEdit(this), "EdCashier");
  EdCheckOut = named(new QLineEdit(this), "EdCheckOut");
  EdCashier->setReadOnly(true);
  EdCheckOut->setReadOnly(true);
  grid->addWidget(new QLabel(QStringLiteral("С"), this), 0, 0);
  grid->addWidget(DtRep, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("по"), this), 0, 2);
  grid->addWidget(DtRep1, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Кассир"), this), 1, 0);
  grid->addWidget(EdCashier, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Касса"), this), 1, 2);
  grid->addWidget(EdCheckOut, 1, 3);
  body()->addLayout(grid);
  model_ = new ui::RowsModelOf<ErrorJournalRow>(
      {QStringLiteral("Дата"), QStringLiteral("Кассир"), QStringLiteral("Касса"),
       QStringLiteral("Информация"), QStringLiteral("Чек"), QStringLiteral("Билет"),
       QStringLiteral("Сверка")},
      [](const ErrorJournalRow& r) {
        return QStringList{r.dat.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                           r.cashierName,
                           numberOrBlank(r.desk),
                           r.inf,
                           numberOrBlank(r.checkInf),
                           numberOrBlank(r.ticket),
                           r.reconcile};
      },
      this);
  DBGReport = ui::listView(model_, QStringLiteral("DBGReport"), this);
  body()->addWidget(DBGReport, 1);

  ui::FormBase& f = form();
  // The range query runs only on Enter in the desk field; the other fields just carry hints.
  f.field(DtRep, QStringLiteral("Укажите дату начала отчета"))
      .field(DtRep1, QStringLiteral("Укажите дату окончания отчета"))
      .field(EdCashier, QStringLiteral("Информация о кассире F2-выбор Esc - очистить"))
      .field(EdCheckOut, QStringLiteral("Enter - Отбор F2-Выбор кассы Esc - очистить"),
             [this] { select(); })
      .field(DBGReport, QStringLiteral("F10-ВЫХОД"));
  f.key(
      Qt::Key_F2, [this] { pickCashier(); }, EdCashier);
  f.key(
      Qt::Key_F2, [this] { pickDesk(); }, EdCheckOut);
  // Esc resets the key along with the shown name, so the next query no longer narrows by the
  // cashier.
  f.escape(
      [this] {
        cashier_ = 0;
        EdCashier->clear();
      },
      EdCashier);
  f.escape(
      [this] {
        desk_ = 0;
        EdCheckOut->clear();
      },
      EdCheckOut);
  f.key(Qt::Key_F10, [this] { reject(); });
  resize(1000, 550);
}

// A key of 0 or less means nothing was picked, and the previous pick stays. After a pick, focus
// moves to the desk field.
void TFmReport_Er::pickCashier() {
  const auto [key, name] = ChooseEmployee(dm_, true, this);
  if (key <= 0) return;
  cashier_ = key;
  EdCashier->setText(name);
  form().focus(EdCheckOut);
}

// Unlike pickCashier, focus stays on the desk field, so a following Enter runs the query.
void TFmReport_Er::pickDesk() {
  const auto [key, name] = ChooseDesk(dm_, this);
  if (key <= 0) return;
  desk_ = key;
  EdCheckOut->setText(name);
}

void TFmReport_Er::showRows(std::vector<ErrorJournalRow> rows) {
  model_->setRows(std::move(rows));
  ui::selectFirstRow(DBGReport);
}

// On a database error the grid is emptied, so rows from an earlier query are not mistaken for this
// ticket's records.
void TFmReport_Er::showTicket(int ticket) {
  try {
    showRows(ErrorJournalOfTicket(dm_.DbStation, ticket));
  } catch (const db::Error& e) {
    model_->clear();
    base::messages().showMessage(e.text());
  }
}

void TFmReport_Er::select() {
  try {
    showRows(ErrorJournal(dm_.DbStation, {DtRep->date(), DtRep1->date(), cashier_, desk_}));
  } catch (const db::Error& e) {
    model_->clear();
    base::messages().showMessage(e.text());
  }
}

// Without a parent the dialog hangs off ui::dialogParent(). The ticket's rows are loaded before
// exec, so the window opens already filled.
void ShowReportEr(desk::TDmSt& dm, int ticket, QWidget* parent) {
  TFmReport_Er w(dm, parent ? parent : ui::dialogParent());
  w.showTicket(ticket);
  w.exec();
}

}  // namespace money
