// The statement's further reads and the instance list's own corrections: the pages
// "Информация" (passengers per destination and per departure station) and "Билеты" (every
// ticket of the instance with its transfers), the seat counts read without storing them, the
// seat table's booking records, and the carrier of an instance changed by the administrator.
#include <map>
#include <tuple>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/named_rows.h"
#include "money/journal.h"
#include "sale/statement.h"
#include "trips/seats.h"

namespace sale {

namespace {

// Reads the column as a double and turns it into whole kopecks through base::moneyKopecks, so
// every money field of the pages is held in kopecks.
base::Kopecks kopecksOf(const db::Row& r, const char* column) {
  return base::moneyKopecks(r.toDouble(column));
}

}  // namespace

// Builds both tallies from statementRows, the rows the printed statement lists. Destinations are
// keyed by untrimmed name, station key and the inf flag; departures are keyed by name and key. The
// maps' ordering fixes the order of the output. Example: three rows to station 7, two with
// checkInf 5 and one with 0, give two destination entries, count 2 with inf 1 and count 1 with inf
// 2, and one departure entry per origin.
StatementInformation StatementBook::information(int cruiseWork) {
  // Counted from the rows the printed statement lists, so the page and the paper agree.
  std::map<std::tuple<QString, int, int>, StationCount> to;
  std::map<std::pair<QString, int>, StationCount> from;
  for (const StatementTicket& t : statementRows(cruiseWork)) {
    // Rows with a receipt number written (checkInf > 0) are counted apart from rows without one.
    const int inf = t.checkInf > 0 ? 1 : 2;
    StationCount& d = to[{t.toName, t.to, inf}];
    d.station = t.to;
    // The key keeps the untrimmed name, so two names that differ only in spaces count as separate
    // entries, even though both show the same trimmed name.
    d.name = t.toName.trimmed();
    d.inf = inf;
    ++d.count;
    StationCount& f = from[{t.fromName, t.from}];
    f.station = t.from;
    f.name = t.fromName.trimmed();
    ++f.count;
  }
  StatementInformation out;
  for (auto& [key, c] : to) out.byDestination.push_back(c);
  for (auto& [key, c] : from) out.byDeparture.push_back(c);
  return out;
}

// One InstanceTicketRow per row of the CRUISE_WORK_TICKET procedure, sorted by seat and then
// ticket. Money columns become kopecks and text columns are trimmed.
std::vector<InstanceTicketRow> StatementBook::allTickets(int cruiseWork) {
  std::vector<InstanceTicketRow> out;
  for (const db::Row& r :
       db().query("SELECT * FROM CRUISE_WORK_TICKET(?) ORDER BY RSEAT, RTICKET", {cruiseWork})) {
    InstanceTicketRow t;
    t.ticket = r.toInt("RTICKET");
    t.dat = r.toDateTime("RDAT");
    t.seat = r.toInt("RSEAT");
    t.toName = r.toString("RNTO_ST").trimmed();
    t.price = kopecksOf(r, "RPRICE");
    t.stTake = kopecksOf(r, "RST_TAKE");
    t.komission = kopecksOf(r, "RKOMISSION");
    t.priceBag = kopecksOf(r, "RPRICE_BAG");
    t.baggage = r.toInt("RBAG");
    t.prevTicketKod = r.toInt("RPREV_TICKET_KOD");
    t.dispName = r.toString("RNDISP").trimmed();
    t.cashierName = r.toString("RNCASHIER").trimmed();
    t.infPrev = r.toString("RINFPREV").trimmed();
    t.docDiscount = r.toString("RDOC_DISCOUNT").trimmed();
    t.z = r.toInt("RZ");
    t.checkout = r.toInt("RCHECKOUT");
    t.vid = r.toInt("RVID");
    t.checkInf = r.toInt("RCHECK_INF");
    t.infTrans = r.toString("RINF_TRANS").trimmed();
    t.stationName = r.toString("RNSTATION").trimmed();
    out.push_back(std::move(t));
  }
  return out;
}

// Transfer rows of the instance from INF_TRANS_TICKET, sorted by seat and then ticket. Each row
// holds the new and the old seat, number and date side by side.
std::vector<TransferRow> StatementBook::transfers(int cruiseWork) {
  std::vector<TransferRow> out;
  for (const db::Row& r :
       db().query("SELECT * FROM INF_TRANS_TICKET WHERE RCRUISE_WORK = ? ORDER BY RSEAT, RTICKET",
                  {cruiseWork})) {
    TransferRow t;
    t.ticket = r.toInt("RTICKET");
    t.seat = r.toInt("RSEAT");
    t.seatOld = r.toInt("RSEAT_OLD");
    t.nomer = r.toString("RNOMER").trimmed();
    t.nomerOld = r.toString("RNOMER_OLD").trimmed();
    t.dat = r.toDate("RDAT");
    t.datOld = r.toDate("RDAT_OLD");
    t.checkInf = r.toInt("RCHECK_INF");
    t.toName = r.toString("RNTO_ST").trimmed();
    out.push_back(std::move(t));
  }
  return out;
}

// Gives (sold, booked) from RecountSeats, called with false where the sale's confirmation passes
// true. A non-positive key gives nullopt without a query, and a database error is shown and also
// gives nullopt.
std::optional<std::pair<int, int>> StatementBook::countSeats(int cruiseWork) {
  if (cruiseWork <= 0) return std::nullopt;
  try {
    const trips::SeatCounts c = trips::RecountSeats(db(), cruiseWork, false);
    return std::make_pair(c.sold, c.booked);
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при пересчете "), e);
    return std::nullopt;
  }
}

// One text line per booking of the seat table: seat, kind and priority, separated by two spaces. A
// bad key gives an empty list; so does an error, after its text is shown.
QStringList StatementBook::seatTableLines(int cruiseWork) {
  QStringList out;
  if (cruiseWork <= 0) return out;
  try {
    const trips::SeatTable t =
        trips::BuildSeatTable(db(), cruiseWork, 0, trips::SeatSettings::read(db()));
    for (const trips::SeatTable::Booking& b : t.bookings)
      out << QStringLiteral("%1  %2  %3").arg(b.seat).arg(b.kind).arg(b.priority);
  } catch (const db::Error& e) {
    showDbError(e.text(), e);
  }
  return out;
}

// Carrier lookup by name through desk::RowsNamed. The fragment flag is passed through unchanged.
std::vector<std::pair<int, QString>> StatementBook::carriersNamed(const QString& text,
                                                                  bool fragment) {
  return desk::RowsNamed(db(), desk::NamedDirectory::Carrier, text, fragment);
}

// Refuses non-positive keys, then asks mayAdminister. Inside one transaction it locks the instance
// row, reads the old carrier, updates it and writes the journal line. The journal line names both
// carriers and is committed only together with the update. Any database error shows its text and
// returns false.
bool StatementBook::changeCarrier(int cruiseWork, int carrier) {
  if (cruiseWork <= 0 || carrier <= 0) return false;
  if (!mayAdminister(QStringLiteral("перевозчик ведомости %1").arg(cruiseWork))) return false;
  try {
    db::Database::Transaction tx(db());
    // The instance row is locked as the seat procedures lock it.
    const auto row =
        db().first("SELECT CARRIER FROM CRUISE_WORK WHERE CRUISE_WORK = ? WITH LOCK", {cruiseWork});
    if (!row) {
      base::messages().showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
      return false;
    }
    const int before = row->toInt("CARRIER");
    // The names are read in the same transaction as the update, so the journal line shows what
    // that transaction saw.
    auto nameOf = [&](int key) {
      return db().scalar("SELECT NAME FROM CARRIER WHERE CARRIER = ?", {key}).toString().trimmed();
    };
    const QString name = nameOf(carrier);
    db().exec("UPDATE CRUISE_WORK SET CARRIER = ? WHERE CRUISE_WORK = ?", {carrier, cruiseWork});
    journal(0, 0,
            QStringLiteral("Перевозчик ведомости %1: %2 (%3) вместо %4 (%5)")
                .arg(cruiseWork)
                .arg(name)
                .arg(carrier)
                .arg(nameOf(before))
                .arg(before));
    tx.commit();
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при изменении перевозчика "), e);
    return false;
  }
  return true;
}

}  // namespace sale
