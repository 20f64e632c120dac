// The statement's printed reports: the statement of an instance with its totals in words, and
// the tickets sold in a period. The window that prints them is fm_sel_ticket.cpp.
#include <QStringList>

#include "base/money.h"
#include "base/sumwords.h"
#include "desk/dmst.h"
#include "export/report.h"
#include "sale/ui/fm_sel_ticket.h"
#include "trips/statement_info.h"

namespace sale {

exporting::Report StatementReport(StatementBook& book, desk::TDmSt& dm, int cruiseWork) {
  exporting::Report r(QStringLiteral("Ведомость"));
  const QStringList head{QStringLiteral("Ведомость №"),
                         QStringLiteral("Рейс"),
                         QStringLiteral("Маршрут"),
                         QStringLiteral("Перевозчик"),
                         QStringLiteral("Дата"),
                         QStringLiteral("Отправление"),
                         QStringLiteral("Автобус"),
                         QStringLiteral("Продано билетов"),
                         QStringLiteral("Сумма"),
                         QStringLiteral("Сумма прописью"),
                         QStringLiteral("По станциям назначения"),
                         QStringLiteral("По станциям отправления"),
                         QStringLiteral("Пересадки")};
  // Every field is declared before the instance is looked up, so a report for an unknown
  // cruiseWork still carries all thirteen header fields, just empty.
  for (const QString& f : head) r.declareField(f);
  const std::optional<StatementInstance> i = book.instance(cruiseWork);
  // With no instance the report stops here: no columns, no rows and no page footer are set.
  if (!i) return r;
  // The roll is formatted with the kolChar setting clamped to at least 1, so a setting of 0 or -3
  // passes 1.
  r.setField(QStringLiteral("Ведомость №"), i->roll(std::max(1, dm.QSetting.typed().kolChar)));
  r.setField(QStringLiteral("Рейс"), i->nomer);
  r.setField(QStringLiteral("Маршрут"), i->route);
  r.setField(QStringLiteral("Перевозчик"), i->carrier);
  r.setField(QStringLiteral("Дата"), i->date.toString(QStringLiteral("dd.MM.yyyy")));
  r.setField(QStringLiteral("Отправление"), i->departure.toString(QStringLiteral("HH:mm")));
  r.setField(QStringLiteral("Автобус"), i->busModel);

  // The rows are read once and serve both the table and the totals below, so the totals row always
  // adds up exactly the tickets listed.
  const std::vector<StatementTicket> rows = book.statementRows(cruiseWork);
  r.setColumns(
      {QStringLiteral("Место"), QStringLiteral("Чек"), QStringLiteral("Станция назначения"),
       QStringLiteral("Категория"), QStringLiteral("Стоимость билета"), QStringLiteral("Багаж"),
       QStringLiteral("Стоим багажа"), QStringLiteral("Итого"), QStringLiteral("Кем продано")});
  for (const StatementTicket& t : rows) {
    // The receipt column shows the magnitude of checkInf, so a stored -57 prints as 57.
    r.addRow({t.seatView(i->transit), QString::number(std::abs(t.checkInf)), t.toName,
              t.discountName(), base::kopecksText(t.ticketPrice()), QString::number(t.baggage),
              base::kopecksText(t.priceBag), base::kopecksText(t.itogo), t.cashierName});
  }
  // The totals come from the same vector as the printed rows; an empty statement gives a totals
  // row of zeros.
  const StatementTotals s = StatementTotalsOf(rows);
  // The empty cells keep this totals row at the nine columns set above. The ticket-cost total is
  // price plus stTake, so 150000 and 5000 kopecks show as 155000 kopecks.
  r.addRow({QStringLiteral("Итого"),
            {},
            {},
            {},
            base::kopecksText(s.price + s.stTake),
            QString::number(s.baggage),
            base::kopecksText(s.priceBag),
            base::kopecksText(s.itogo),
            {}});
  r.setField(QStringLiteral("Продано билетов"), QString::number(s.tickets));
  r.setField(QStringLiteral("Сумма"), base::kopecksText(s.itogo));
  // RETSTRSUM takes whole currency units as a double, so itogo in kopecks is divided by 100:
  // 123456 kopecks are passed as 1234.56.
  r.setField(QStringLiteral("Сумма прописью"),
             base::RETSTRSUM(double(s.itogo) / 100.0, 1, dm.QSetting.typed().valKod));
  QStringList byDestination;
  // Destination counts come from a separate query on the database, filtered by the checkInf
  // setting, and are joined as "name - count" pairs separated by "; ".
  for (const trips::StatementDestination& d :
       trips::StatementByDestination(book.db(), cruiseWork, dm.QSetting.typed().checkInf))
    byDestination << QStringLiteral("%1 - %2").arg(d.destinationName).arg(d.count);
  r.setField(QStringLiteral("По станциям назначения"), byDestination.join(QStringLiteral("; ")));
  // The same pages the window shows: the passengers per departure station, and who was
  // transferred to or from this bus.
  QStringList byDeparture;
  for (const StationCount& c : book.information(cruiseWork).byDeparture)
    byDeparture << QStringLiteral("%1 - %2").arg(c.name.trimmed()).arg(c.count);
  r.setField(QStringLiteral("По станциям отправления"), byDeparture.join(QStringLiteral("; ")));
  QStringList transfers;
  const QString d = QStringLiteral("dd.MM.yyyy");
  // Each transfer becomes one sentence giving the new ticket and seat, then the old trip number,
  // date and seat, and the destination. The old trip number and destination are trimmed, and the
  // date uses the same dd.MM.yyyy format as the header.
  for (const TransferRow& t : book.transfers(cruiseWork))
    transfers << QStringLiteral("Билет %1 место %2 (рейс %3 %4, место %5) до %6")
                     .arg(t.ticket)
                     .arg(t.seat)
                     .arg(t.nomerOld.trimmed(), t.datOld.toString(d))
                     .arg(t.seatOld)
                     .arg(t.toName.trimmed());
  r.setField(QStringLiteral("Пересадки"), transfers.join(QStringLiteral("; ")));
  r.setPageFooter(QStringLiteral("Лист [Лист] из [Листов]   Рейс [Рейс]"));
  return r;
}

// The caller supplies the rows already filtered. The filter is used here only to print its from–to
// period in the header.
exporting::Report SoldReport(const std::vector<SoldTicket>& rows, const SoldFilter& filter) {
  exporting::Report r(QStringLiteral("Информация о проданных билетах"));
  r.declareField(QStringLiteral("Период"));
  r.declareField(QStringLiteral("Продано билетов"));
  r.declareField(QStringLiteral("Сумма"));
  r.setField(QStringLiteral("Период"),
             QStringLiteral("%1 - %2").arg(filter.from.toString(QStringLiteral("dd.MM.yyyy")),
                                           filter.to.toString(QStringLiteral("dd.MM.yyyy"))));
  r.setColumns({QStringLiteral("Продано"), QStringLiteral("Рейс"), QStringLiteral("Отправление"),
                QStringLiteral("Место"), QStringLiteral("Чек"),
                QStringLiteral("Станция назначения"), QStringLiteral("Итого"),
                QStringLiteral("Кассир")});
  // The sum is kept as an integer in kopecks and formatted once at the end, so no rounding builds
  // up across rows. An empty list prints 0.
  base::Kopecks total = 0;
  for (const SoldTicket& s : rows) {
    r.addRow({s.ticket.dat.toString(QStringLiteral("dd.MM.yy HH:mm")), s.nomer,
              s.departureDate.toString(QStringLiteral("dd.MM.yy")), s.ticket.seatView(false),
              QString::number(std::abs(s.ticket.checkInf)), s.ticket.toName,
              base::kopecksText(s.ticket.itogo), s.ticket.cashierName});
    total += s.ticket.itogo;
  }
  // The count is simply the number of rows passed in, one per ticket.
  r.setField(QStringLiteral("Продано билетов"), QString::number(rows.size()));
  r.setField(QStringLiteral("Сумма"), base::kopecksText(total));
  return r;
}
}  // namespace sale

namespace sale {

// One row per instance passed in. kolChar is handed to roll as it is, with no clamping, unlike the
// statement report.
exporting::Report DispatcherJournalReport(const std::vector<StatementInstance>& rows,
                                          const QDate& date, int kolChar) {
  exporting::Report r(QStringLiteral("Журнал диспетчера"));
  r.declareField(QStringLiteral("Дата"));
  r.declareField(QStringLiteral("К-во ведомостей"));
  r.setField(QStringLiteral("Дата"), date.toString(QStringLiteral("dd.MM.yyyy")));
  // The statement count is the number of rows passed in.
  r.setField(QStringLiteral("К-во ведомостей"), QString::number(rows.size()));
  // Eight columns: what the dispatcher fills in per bus keeps to a column, so that a plate
  // number or a driver's name is not broken over lines on a portrait page.
  r.setColumns({QStringLiteral("Ведомость"), QStringLiteral("Рейс, маршрут"),
                QStringLiteral("Отпр / факт"), QStringLiteral("Перевозчик"),
                QStringLiteral("Автобус"), QStringLiteral("Водитель"),
                QStringLiteral("Мест / продано / бронь"), QStringLiteral("Статус")});
  const QString hm = QStringLiteral("HH:mm");
  for (const StatementInstance& i : rows)
    r.addRow({i.roll(kolChar), QStringLiteral("%1 %2").arg(i.nomer, i.route).trimmed(),
              QStringLiteral("%1 / %2").arg(i.departure.toString(hm), i.departureFact.toString(hm)),
              i.carrier, QStringLiteral("%1 %2").arg(i.busModel, i.nomerBus).trimmed(), i.driver,
              QStringLiteral("%1 / %2 / %3").arg(i.seats).arg(i.soldStored).arg(i.bookedStored),
              i.status});
  r.setPageFooter(QStringLiteral("Лист [Лист] из [Листов]   Дата [Дата]"));
  return r;
}

}  // namespace sale
