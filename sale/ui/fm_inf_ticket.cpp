// "Вся информация о билете": one ticket with its instance, cashier and selling station, opened
// from the sale statement.
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QVBoxLayout>

#include "base/messages.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "sale/ui/fm_sel_ticket.h"

namespace sale {

// dm_ is kept as a reference, so the data module must outlive this window.
TFmInf_Ticket::TFmInf_Ticket(desk::TDmSt& dm, int ticket, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Вся информация о билете"), parent), dm_(dm) {
  setObjectName(QStringLiteral("TFmInf_Ticket"));
  EdTicket = new QLineEdit(this);
  EdTicket->setObjectName(QStringLiteral("EdTicket"));
  // The validator accepts empty text and up to nine digits, which keeps toInt() within an int.
  // Empty text converts to 0.
  EdTicket->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
  body()->addWidget(EdTicket);
  LInf = new QLabel(this);
  LInf->setObjectName(QStringLiteral("LInf"));
  LInf->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body()->addWidget(LInf, 1);
  // Pressing Enter in the number field looks up whatever number is typed there.
  form().field(EdTicket, QStringLiteral("Уникальный номер записи Укажите и нажмите Enter"), [this] {
    showTicket(EdTicket->text().toInt());
    return false;
  });
  form().key(Qt::Key_F10, [this] { reject(); });
  resize(600, 420);
  // A positive number from the caller is shown at once. Zero or less opens the window empty,
  // waiting for a number to be typed.
  if (ticket > 0) {
    EdTicket->setText(QString::number(ticket));
    showTicket(ticket);
  }
}

void TFmInf_Ticket::showTicket(int ticket) {
  // A new StatementBook on dm_ is built for each lookup, so every Enter reads the database afresh.
  StatementBook book(dm_);
  try {
    const std::optional<StatementTicket> t = book.ticket(ticket);
    if (!t) {
      LInf->setText(QStringLiteral(" Билет не найден "));
      return;
    }
    // The statement number is read straight from TICKET and is then used to find the instance.
    // When no instance is found, the trip line is left out.
    const int cw =
        book.db().scalar("SELECT CRUISE_WORK FROM TICKET WHERE TICKET = ?", {ticket}).toInt();
    const std::optional<StatementInstance> i = book.instance(cw);
    // STATION holds the selling station's network code, not a key of STATION.
    const QString station = t->station == 0
                                ? QString()
                                : book.db()
                                      .scalar("SELECT FIRST 1 NAME FROM STATION WHERE KOD = ?",
                                              {desk::StationKodText(t->station)})
                                      .toString()
                                      .trimmed();
    QStringList lines;
    lines << QStringLiteral("Билет %1  Ведомость %2").arg(t->ticket).arg(cw);
    if (i)
      lines << QStringLiteral("Рейс %1  %2  %3  Дата %4")
                   .arg(i->nomer, i->route, i->carrier,
                        i->date.toString(QStringLiteral("dd.MM.yyyy")));
    // std::abs prints the check number without its sign.
    lines << QStringLiteral("Продан %1  Место %2  Чек %3  Касса %4")
                 .arg(t->dat.toString(QStringLiteral("dd.MM.yyyy HH:mm")), t->seatView(false))
                 .arg(std::abs(t->checkInf))
                 .arg(t->checkout);
    lines << QStringLiteral("%1 - %2").arg(t->fromName, t->toName);
    // Money amounts are in kopecks and are formatted by kopecksText. The baggage count is printed
    // as it is stored.
    lines << QStringLiteral("Стоимость билета %1  Багаж %2 на %3  Итого %4")
                 .arg(base::kopecksText(t->ticketPrice()))
                 .arg(t->baggage)
                 .arg(base::kopecksText(t->priceBag), base::kopecksText(t->itogo));
    lines << QStringLiteral("Кассир %1").arg(t->cashierName);
    // A station code of 0 leaves the name empty, so the "sold through" line is omitted.
    if (!station.isEmpty()) lines << QStringLiteral("Продан через %1").arg(station);
    if (t->prevTicketKod > 0) lines << QStringLiteral("Бронь");
    if (t->returned()) lines << QStringLiteral("Возвращен");
    LInf->setText(lines.join('\n'));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

}  // namespace sale
