/*
 * Shows the bookings of one trip on one date, read only. The trip number and date sit in a
 * read-only top bar, and a five-column table lists the BookingInfo rows supplied by the caller.
 * The window runs no query itself; the caller loads the rows and this window only lays them out
 * through a RowsModelOf.
 */
#include "sale/ui/fm_inf_bron.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "ui/formbase.h"

namespace sale {

TFmInfBron::TFmInfBron(const QString& tripNomer, const QDate& date, std::vector<BookingInfo> rows,
                       QWidget* parent)
    : ui::FormDialog(QStringLiteral("Информация по брони"), parent) {
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("РЕЙС  "), this));
  EdCruise = new QLineEdit(tripNomer, this);
  EdCruise->setObjectName("EdCruise");
  EdCruise->setReadOnly(true);
  bar->addWidget(EdCruise);
  bar->addWidget(new QLabel(QStringLiteral(" ДАТА  "), this));
  DtCruise = new QDateEdit(date, this);
  DtCruise->setObjectName("DtCruise");
  DtCruise->setDisplayFormat("dd.MM.yyyy");
  DtCruise->setReadOnly(true);
  bar->addWidget(DtCruise);
  bar->addStretch();
  body()->addLayout(bar);

  // The lambda turns each booking into five cells in the same order as the headers. The time it
  // was made is formatted as dd.MM.yy HH:mm, and seat, code and kind are printed as plain numbers.
  model_ = new ui::RowsModelOf<BookingInfo>(
      {QStringLiteral("Дата"), QStringLiteral("Место"), QStringLiteral("Код брони"),
       QStringLiteral("Вид"), QStringLiteral("Фамилия")},
      [](const BookingInfo& b) {
        return QStringList{b.made.toString(QStringLiteral("dd.MM.yy HH:mm")),
                           QString::number(b.seat), QString::number(b.code),
                           QString::number(b.kind), b.name};
      },
      this);
  // The rows vector is taken by value in the constructor, so the caller can move its list in and
  // it is moved again into the model without a copy.
  model_->setRows(std::move(rows));
  DBGBron = ui::listView(model_, QStringLiteral("DBGBron"), this);
  body()->addWidget(DBGBron);

  form()
      .field(EdCruise, QStringLiteral("Номер рейса"))
      .field(DtCruise, QStringLiteral("Дата рейса"))
      .field(DBGBron);
  form().key(Qt::Key_F10, [this] { reject(); });
  // Esc and F10 both reject, so either one closes the window.
  form().escape([this] { reject(); });
  ui::maximize(this);
}

}  // namespace sale
