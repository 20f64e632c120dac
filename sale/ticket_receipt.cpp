// The receipt of a sold ticket, described once for whichever register the desk uses.

#include "base/money.h"
#include "desk/dmst.h"
#include "sale/ticket_sale.h"

namespace sale {

namespace {

// The information field is printed in pieces of this many characters.
constexpr int kInfoWidth = 30;

// Cuts text into consecutive pieces of width characters, the last one possibly shorter: 70
// characters at width 30 give pieces of 30, 30 and 10. Whitespace-only text gives no pieces, so
// the receipt gets no empty information line.
QStringList pieces(const QString& text, int width) {
  QStringList out;
  if (text.trimmed().isEmpty()) return out;
  for (qsizetype i = 0; i < text.size(); i += width) out << text.mid(i, width);
  return out;
}

}  // namespace

// The category word on the receipt. It is "ПОЛНЫЙ" whenever no information was typed, even for a
// reduced or free category. Otherwise a positive fare gives "ЛЬГОТНЫЙ" and a fare of 0 or less
// gives "БЕСПЛАТНЫЙ".
QString TicketIssue::Sale::kind() const {
  if (r.information.trimmed().isEmpty() || r.fareInput.category == Full)
    return QStringLiteral("ПОЛНЫЙ");
  return fare.fare > 0 ? QStringLiteral("ЛЬГОТНЫЙ") : QStringLiteral("БЕСПЛАТНЫЙ");
}

// Date with a two-digit year, then the departure time; gap is two spaces on the ordinary receipt,
// one on a buy-out and three on the free slip.
QString TicketIssue::Sale::departureText(const QString& gap) const {
  return r.date.toString(QStringLiteral("dd.MM.yy")) + gap +
         r.timeDept.toString(QStringLiteral("HH:mm"));
}

// Passenger lines exist only when a surname was given; the birth date line always follows it, and
// the document name and data are each added only when not blank.
QStringList TicketIssue::Sale::passengerLines() const {
  QStringList l;
  if (r.surname.trimmed().isEmpty()) return l;
  l << r.surname.trimmed()
    << QStringLiteral("Дата рождения ") + r.birth.toString(QStringLiteral("dd.MM.yyyy"));
  if (!r.documentName.trimmed().isEmpty()) l << r.documentName.trimmed();
  if (!r.documentData.trimmed().isEmpty()) l << r.documentData.trimmed();
  return l;
}

// One fiscal::Receipt carries several sets of lines for the same ticket (header and footer,
// display, lines and bottom, textLines), each filled here. A bought-out booking overrides several
// of them and returns early. A free non-booking ticket also gets textLines.
fiscal::Receipt TicketIssue::saleReceipt(const Sale& s) const {
  const SaleRequest& r = s.r;
  const QStringList info = pieces(r.information.trimmed(), kInfoWidth);
  const QStringList passenger = s.passengerLines();
  // The total is converted to kopecks once for the payment, while each item converts its own
  // amount through the item lambda.
  const base::Kopecks total = base::moneyKopecks(s.total);
  // Every item has a quantity of 1; the short name is empty for the station fee, commission and
  // both VAT lines.
  auto item = [](const QString& name, double amount, int tax, const QString& shortName) {
    return fiscal::ReceiptItem{name, base::moneyKopecks(amount), tax, 1, shortName, 0};
  };
  const int tax = s.fare.taxNumber;

  fiscal::Receipt rc;
  rc.desk = dm_.CurCheckOut;
  // The six items all use the fare's tax number, except the two VAT lines, which always use tax 2.
  // The whole total then goes to the card amount when a terminal receipt number is set, and to
  // cash otherwise.
  rc.items = {
      item(QStringLiteral("Усл. перевозчика"), s.fare.fare, tax, QStringLiteral("Усл перевозчика")),
      item(QStringLiteral("Багаж x ") + QString::number(s.fare.baggage), s.fare.priceBag, tax,
           QStringLiteral("Багаж")),
      item(QStringLiteral("Автостанц сбор"), s.fare.stTake, tax, {}),
      item(QStringLiteral("Усл пред прод"), s.fare.komission, tax, {}),
      item(QStringLiteral("НДС"), s.fare.nds, 2, {}),
      item(QStringLiteral("НДС багаж"), s.fare.ndsBag, 2, {}),
  };
  (s.card() ? rc.card : rc.cash) = total;

  // The information pieces and passenger lines are spliced in as lists, so when they are empty
  // they add no lines. The carrier's address and phone follow only when present.
  rc.header << QStringLiteral("Кассир : ") + dm_.CashierName.trimmed() + QStringLiteral("  ") +
                   dm_.CheckOutName.trimmed()
            << QStringLiteral("Рейс ") + r.tripNomer.trimmed() << r.routeName.trimmed() << s.kind()
            << info << passenger << QStringLiteral("Место ") + s.seatText << s.departureName
            << r.destinationText.trimmed()
            << QStringLiteral("Отправление:") + s.departureText(QStringLiteral("  "))
            << s.carrier.name;
  if (!s.carrier.address.isEmpty()) rc.header << s.carrier.address;
  if (!s.carrier.phone.isEmpty()) rc.header << QStringLiteral("Тел ") + s.carrier.phone;
  rc.footer << QStringLiteral("--------------") << QStringLiteral("доп. инф. на сайте :")
            << QStringLiteral("   ") + webSite << QStringLiteral("--------------");
  rc.cashFirst = true;

  rc.display << QStringLiteral("СУМА") << base::moneyText(s.total);
  // Unlike the header, this set adds the carrier's address and phone line unconditionally, so an
  // empty address gives a blank line and an empty phone leaves the label alone.
  rc.lines << QStringLiteral("Касир ") + dm_.CashierName.trimmed()
           << QStringLiteral("          Рейс ") + r.tripNomer.trimmed() << r.routeName.trimmed()
           << s.kind() << info << passenger << QStringLiteral("Место ") + s.seatText
           << s.departureName << r.destinationText.trimmed() << QStringLiteral("Отправление")
           << s.departureText(QStringLiteral("  ")) << QString() << s.carrier.name
           << s.carrier.address << QStringLiteral("Tел ") + s.carrier.phone << QString();
  rc.bottom << QStringLiteral("--------------") << QStringLiteral("Доп. инф. на сайте :")
            << QStringLiteral("   ") + webSite << QStringLiteral("--------------");
  // Buy-out receipt. The header label gains a space, the footer's second line is capitalised and
  // the display is emptied. The lines are rebuilt with the station name from the settings instead
  // of departureName, and with the seat as typed instead of s.seatText. The bottom is dropped.
  // textLines are filled only for a zero total.
  if (s.booking > 0) {
    // A bought-out booking's receipt: the same items, its own wording and lines.
    const QString dep = s.departureText(QStringLiteral(" "));
    rc.header.replaceInStrings(QStringLiteral("Отправление:"), QStringLiteral("Отправление :"));
    // Index 1 is the "доп. инф." line added second in the footer at 316, so this depends on that
    // order.
    rc.footer[1] = QStringLiteral("Доп. инф. на сайте :");
    rc.display.clear();
    rc.lines = QStringList{QStringLiteral("Касир ") + dm_.CashierName.trimmed(),
                           QStringLiteral("          Рейс ") + r.tripNomer.trimmed(),
                           r.routeName.trimmed()}
               << info << passenger
               << QStringList{QStringLiteral("Место ") + r.seatText.trimmed(),
                              QStringLiteral(" ") + dm_.QSetting.NStation.trimmed(),
                              QStringLiteral("    ") + r.destinationText.trimmed(),
                              QStringLiteral("Отправление"),
                              dep,
                              s.carrier.name};
    if (!s.carrier.address.isEmpty()) rc.lines << s.carrier.address;
    if (!s.carrier.phone.isEmpty()) rc.lines << QStringLiteral("Tел ") + s.carrier.phone;
    rc.lines << QString();
    rc.bottom.clear();
    if (s.total <= 0)
      rc.textLines = QStringList{QStringLiteral("          Рейс ") + r.tripNomer.trimmed(),
                                 r.routeName.trimmed()}
                     << info
                     << QStringList{QStringLiteral("Место ") + r.seatText.trimmed(),
                                    QStringLiteral(" ") + dm_.QSetting.NStation.trimmed(),
                                    QStringLiteral("    ") + r.destinationText.trimmed(),
                                    QStringLiteral("Отправление"),
                                    dep,
                                    QString()};
    // Returning here keeps the free-ticket slip below from being added to a buy-out receipt.
    return rc;
  }
  // A free ticket outside a buy-out gets a full text slip ending with a zero sum line; for any
  // positive total, textLines stays empty.
  if (s.total <= 0) {
    rc.textLines << QStringLiteral("          Рейс ") + r.tripNomer.trimmed()
                 << r.routeName.trimmed() << QStringLiteral("БЕСПЛАТНЫЙ") << info
                 << QStringLiteral("Место ") + s.seatText
                 << QStringLiteral(" ") + dm_.QSetting.NStation.trimmed()
                 << QStringLiteral("    ") + r.destinationText.trimmed()
                 << QStringLiteral("Отправление") << s.departureText(QStringLiteral("   "))
                 << QString() << s.carrier.name << s.carrier.address
                 << QStringLiteral("Tел ") + s.carrier.phone << QString()
                 << QStringLiteral("  СУММА  0,00 РУБ") << QString();
  }
  return rc;
}

}  // namespace sale
