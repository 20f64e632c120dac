/*
 * Builds the two printed forms of a departing trip from values already computed. StatementReport
 * fills a header of named fields, then one row per ticket with an optional detail row, then total
 * and count lines in the same six-column grid. BaggageReport does the same for extra-baggage
 * receipts. Every figure comes from the StatementPrint or BaggagePrint passed in; the only
 * arithmetic here is two sums.
 */
#include "dispatch/ui/statement_report.h"

namespace dispatch {

namespace {

// An invalid or null time prints as an empty field, so an unset actual departure leaves a blank.
QString hm(const QTime& t) {
  return t.isValid() ? t.toString(QStringLiteral("hh:mm")) : QString();
}
QString dmy(const QDate& d) {
  return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

}  // namespace

// The second flag changes only the title; the fields, columns and rows are the same in both
// layouts.
exporting::Report StatementReport(const StatementPrint& p, bool second) {
  exporting::Report r(second ? QStringLiteral("Ведомость рейса") : QStringLiteral("Ведомость"));
  // The names are used verbatim as field keys, including the trailing blank of "Водитель " and the
  // colon of "ЕГРЮЛ :", so editing one changes the key the template receives.
  const std::vector<std::pair<QString, QString>> header{
      {QStringLiteral("Номер ведомости"), p.number},
      {QStringLiteral("Дата"), dmy(p.date)},
      {QStringLiteral("Номер рейса"), p.tripNomer},
      {QStringLiteral("Маршрут"), p.routeName},
      {QStringLiteral("Время отправления по расписанию"), hm(p.scheduledDeparture)},
      {QStringLiteral("Время отправления фактическое"), hm(p.actualDeparture)},
      {QStringLiteral("Перевозчик"), p.carrierName},
      {QStringLiteral("Марка автобуса"), p.modelName},
      {QStringLiteral("Гос номер"), p.nomerBus},
      {QStringLiteral("БУЛ"), p.bul},
      {QStringLiteral("Водитель "), p.driver},
      {QStringLiteral("Автостанция"), p.stationName},
      {QStringLiteral("ЕГРЮЛ :"), p.carrierKod},
  };
  for (const auto& [name, value] : header) {
    r.declareField(name);
    r.setField(name, value);
  }
  r.setColumns({QStringLiteral("Дата"), QStringLiteral("Место"), QStringLiteral("Билет"),
                QStringLiteral("Станция назначения"), QStringLiteral("Усл перев"),
                QStringLiteral("БГЖ$")});
  for (const StatementTicket& t : p.tickets) {
    // The seat is left blank when it is 0, and for every ticket of a transit statement whatever
    // its number.
    const bool showSeat = t.seat != 0 && !p.transit;
    // The fare column is blank for kind 3, and the last column shows baggage plus extras as one
    // amount.
    r.addRow({dmy(t.saleDate), showSeat ? QString::number(t.seat) : QString(),
              QString::number(t.receipt), t.destination,
              t.kind == 3 ? QString() : base::kopecksText(t.fare),
              base::kopecksText(t.baggage + t.extras)});
    // The detail row puts the non-empty parts under the destination column, joined by "; ". For
    // example, a document "A" and a passenger "B" give "A; B"; with all three empty, no row is
    // added.
    QStringList below;
    if (!t.discountDoc.isEmpty()) below << t.discountDoc;
    if (!t.boarding.isEmpty()) below << t.boarding;
    if (!t.passenger.isEmpty()) below << t.passenger;
    if (!below.isEmpty())
      r.addRow({QString(), QString(), QString(), below.join(QStringLiteral("; ")), QString(),
                QString()});
  }
  // Summary lines put their label in the destination column and their value in the fare column, so
  // the amounts line up under the fares.
  auto line = [&r](const QString& a, const QString& b = {}) {
    r.addRow({QString(), QString(), QString(), a, b, QString()});
  };
  // This counts ticket entries, not printed rows, so detail rows are not included.
  line(QStringLiteral("Итого продано билетов ") + QString::number(p.tickets.size()) +
       QStringLiteral(" ,багаж ") + QString::number(p.baggageCount));
  line(QStringLiteral("На сумму"), base::kopecksText(p.total));
  line(QStringLiteral("Перевозчику"), base::kopecksText(p.carrierPart));
  // This line shows station plus VAT, and the next line repeats the VAT alone. For example,
  // station 1000 and vat 200 print 1200, then 200.
  line(QStringLiteral("Автостанции"), base::kopecksText(p.station + p.vat));
  line(QStringLiteral("НДС автостанции"), base::kopecksText(p.vat));
  line(QStringLiteral("Итого к расчетам перевозчику"), base::kopecksText(p.carrierPart));
  line(p.carrierPartWords);
  line(QStringLiteral("Перевозчику ____________"));
  line(QStringLiteral("Диспетчер ____________ ") + p.dispatcher);
  // Each breakdown heading is printed only when its list has entries; booking counts get the "
  // Бронь" suffix.
  if (!p.byDestination.empty()) {
    line(QStringLiteral("По станциям назначения"));
    for (const CountByStation& c : p.byDestination)
      line(c.name + (c.booking ? QStringLiteral(" Бронь") : QString()), QString::number(c.count));
  }
  if (!p.byBoarding.empty()) {
    line(QStringLiteral("По станциям отправления"));
    for (const CountByStation& c : p.byBoarding) line(c.name, QString::number(c.count));
  }
  for (const TransferIn& t : p.transfers)
    line(QStringLiteral("Билет %1 Место %2 Пересажен с рейса %3 с места %4")
             .arg(t.receipt)
             .arg(t.seat)
             .arg(t.oldNomer)
             .arg(t.oldSeat));
  r.setPageFooter(QStringLiteral("Лист [Лист] из [Листов]"));
  return r;
}

// This has the same header-then-grid shape as the statement. Here the statement number is the
// numeric key, and the seat is printed as a number even when it is zero.
exporting::Report BaggageReport(const BaggagePrint& p) {
  exporting::Report r(QStringLiteral("Приложение к ведомости"));
  const std::vector<std::pair<QString, QString>> header{
      {QStringLiteral("Ведомость"), QString::number(p.key)},
      {QStringLiteral("Дата"), dmy(p.date)},
      {QStringLiteral("Номер рейса"), p.tripNomer},
      {QStringLiteral("Маршрут"), p.routeName},
      {QStringLiteral("Время отправления по расписанию"), hm(p.departure)},
      {QStringLiteral("Время отправления фактическое"), hm(p.actualDeparture)},
      {QStringLiteral("Перевозчик"), p.carrierName},
      {QStringLiteral("Гос номер"), p.nomerBus},
      {QStringLiteral("БУЛ"), p.bul},
      {QStringLiteral("Водитель "), p.driver},
  };
  for (const auto& [name, value] : header) {
    r.declareField(name);
    r.setField(name, value);
  }
  r.setColumns({QStringLiteral("Дата"), QStringLiteral("Место"), QStringLiteral("Билет"),
                QStringLiteral("Станция назначения"), QStringLiteral("Багажная квитанция"),
                QStringLiteral("Сумма")});
  for (const BaggageLine& l : p.lines)
    r.addRow({dmy(l.date), QString::number(l.seat), QString::number(l.ticketReceipt), l.destination,
              QString::number(l.receipt), base::kopecksText(l.amount)});
  // Unlike the statement's summary lines, the value goes to the last column, the amount column.
  auto line = [&r](const QString& a, const QString& b = {}) {
    r.addRow({QString(), QString(), QString(), a, QString(), b});
  };
  line(QStringLiteral("Итого продано багажных билетов ") + QString::number(p.lines.size()));
  line(QStringLiteral("На сумму"), base::kopecksText(p.total));
  line(QStringLiteral("Перевозчику"), base::kopecksText(p.carrierPart));
  line(QStringLiteral("Автостанции"), base::kopecksText(p.stationPart));
  line(p.carrierPartWords);
  return r;
}

}  // namespace dispatch
