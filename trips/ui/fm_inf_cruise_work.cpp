/*
 * Shows one trip instance's statement as two read-only lists: passengers by seat, and passenger
 * counts by destination. Both lists are filled once in the constructor under the same setting, and
 * Enter swaps focus between them.
 */
#include "trips/ui/fm_inf_cruise_work.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "base/messages.h"
#include "trips/instances.h"

namespace trips {

TFmInfCruise_Work::TFmInfCruise_Work(db::Database& db, int cruiseWork, const QString& caption,
                                     QWidget* parent)
    : ui::FormDialog(QStringLiteral("Информация по ведомости"), parent) {
  setObjectName(QStringLiteral("TFmInfCruise_Work"));
  LbCaption = new QLabel(caption, this);
  LbCaption->setObjectName(QStringLiteral("LbCaption"));
  body()->addWidget(LbCaption);

  auto* lists = new QHBoxLayout;
  auto* bySeat = new QGroupBox(QStringLiteral("По местам"), this);
  auto* sv = new QVBoxLayout(bySeat);
  seatsModel_ = new ui::RowsModelOf<StatementSeat>(
      {QStringLiteral("Место"), QStringLiteral("Станция назначения"), QStringLiteral("Пересажено")},
      [](const StatementSeat& s) {
        // A seat that was moved shows the number in movedTo; a movedTo of zero or below leaves the
        // cell blank.
        return QStringList{QString::number(s.seat), s.destinationName,
                           s.movedTo > 0 ? QString::number(s.movedTo) : QString()};
      },
      this);
  DBGSeat = ui::listView(seatsModel_, QStringLiteral("DBGSeat"), bySeat);
  sv->addWidget(DBGSeat);
  auto* byStation = new QGroupBox(QStringLiteral("По станциям"), this);
  auto* dv = new QVBoxLayout(byStation);
  destModel_ = new ui::RowsModelOf<StatementDestination>(
      {QStringLiteral("Станция назначения"), QStringLiteral("К-во")},
      [](const StatementDestination& d) {
        return QStringList{d.destinationName, QString::number(d.count)};
      },
      this);
  DBGStation = ui::listView(destModel_, QStringLiteral("DBGStation"), byStation);
  dv->addWidget(DBGStation);
  // The seat list takes three parts of the width and the destination list two.
  lists->addWidget(bySeat, 3);
  lists->addWidget(byStation, 2);
  body()->addLayout(lists, 1);

  // Read once as the window opens: a statement is looked at, not watched.
  try {
    // The same checkInf value goes to both queries, so the two lists count the same passengers.
    const bool checkInf = TripSettings::read(db).checkInf;
    seatsModel_->setRows(StatementBySeat(db, cruiseWork, checkInf));
    destModel_->setRows(StatementByDestination(db, cruiseWork, checkInf));
  } catch (const db::Error& e) {
    // If the second query fails, the seat list stays filled and the destination list stays empty.
    // Either way the window still opens with the message shown.
    base::messages().showMessage(e.text());
  }
  ui::selectFirstRow(DBGSeat);
  // Both lists get a current row to start from, even though only one has focus.
  ui::selectFirstRow(DBGStation);

  // Enter never closes the window; it only moves focus from one list to the other.
  form()
      .field(DBGSeat, QStringLiteral("F10-ВЫХОД"), [this] { form().focus(DBGStation); })
      .field(DBGStation, QStringLiteral("F10-ВЫХОД"), [this] { form().focus(DBGSeat); });
  form().key(Qt::Key_F10, [this] { reject(); });
  resize(700, 500);
}

}  // namespace trips
