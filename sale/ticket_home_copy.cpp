// A sale made while linked to another station: the ticket is that station's, and this station
// keeps a copy of it (the station's code, the ticket's key there) written through the home
// connection when the ticket is recorded, so a desk that stops mid-print leaves something at
// home for its next login to settle.
#include "sale/ticket_home_copy.h"

#include <QDebug>

#include "base/messages.h"
#include "desk/dmst.h"
#include "money/journal.h"
#include "money/zperiod.h"
#include "sale/ticket_issue.h"
#include "sale/ticket_sale.h"
#include "trips/seats.h"

namespace sale {

namespace {

// Shown when the home copy could not be written, at which point the sale is abandoned.
const QString kHomeCopyError =
    QStringLiteral(" Копия билета не записана в базу своей станции. Билет не продан ");

}  // namespace

// The database that the sale skeleton journals into while linked (see RecordSale).
db::Database& TicketIssue::homeDb() {
  return dm_.HomeBase();
}

// Needs DbCousin open and the desk linked to a remote station; otherwise it throws before writing.
// Station keys of the linked database are turned into codes. Each code is then resolved to a home
// key; an empty or unknown code stores NULL in FROM_ST/TO_ST, while the codes themselves still go
// to FROM_ST_KOD/TO_ST_KOD. Returns the new home key.
int WriteHomeCopy(desk::TDmSt& dm, const HomeCopy& c) {
  db::Database& home = dm.DbCousin;
  if (!home.isOpen() || !dm.LinkedToRemote())
    throw db::Error(QStringLiteral("the home database is not open beside the remote one"));
  // Station keys differ between databases: the copy finds its stations by their codes.
  const QString fromKod = dm.GetStationKod(c.departure);
  const QString toKod = dm.GetStationKod(c.destination);
  auto homeStation = [&](const QString& kod) {
    const int key = kod.isEmpty() ? 0 : dm.GetHomeStationByKod(kod);
    return key > 0 ? QVariant(key) : db::nullInt();
  };
  // The trip key belongs to DbStation, so the route number is read there. A NOMER that is not
  // numeric gives 0, which is stored in NOMER_MNST and adds no suffix below.
  int routeNo = 0;
  if (const auto route = dm.DbStation.first(
          "SELECT R.NOMER FROM CRUISE C JOIN ROUTE R ON R.ROUTE = C.ROUTE WHERE C.CRUISE = ?",
          {c.trip}))
    routeNo = route->toString("NOMER").trimmed().toInt();
  // Example: seat "12", route "R", departure "A", destination "B" and route number 5 give
  // "12/R/A-B/5". The value is cut to 200 characters when inserted.
  QString remoteInf = c.seatText.trimmed() + '/' + c.routeName.trimmed() + '/' + c.departureName +
                      '-' + c.destinationText.trimmed();
  if (routeNo >= 1) remoteInf += '/' + QString::number(routeNo);
  // The key is taken from the home TICKET generator before the insert, so the caller learns it
  // without reading the row back.
  const int key = static_cast<int>(home.generator(QStringLiteral("TICKET")));
  // CHECK_INF comes from c.checkInf, which writeHomeCopy leaves at 0. The confirmation later
  // writes the receipt number through s.homeTicket. A missing terminal receipt stores 0; a missing
  // benefit or date stores NULL.
  home.exec(
      "INSERT INTO TICKET(TICKET,PRICE,FROM_ST,TO_ST,BAGGAGE,PRICE_BAG,ST_TAKE,DISCOUNT,"
      "DOC_DISCOUNT,ITOGO,KOMISSION,CASHIER,CHECKOUT,SUM_DISCOUNT,CHECK_INF,STATION,TICKET_ST,"
      "DAT_CW,REMOTE_INF,TIME_DEPT,TIME_ARR,CARRIER_ST,TO_ST_KOD,FROM_ST_KOD,NOMER_MNST,SEAT_R,"
      "NOMER_CRUISE,TERMINAL,INF_DOC,FIO,BIRTH,DOC,NDS,NDS_BAG,INF_DISCOUNT) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {key,
       c.fare.fare,
       homeStation(fromKod),
       homeStation(toKod),
       c.fare.baggage,
       c.fare.priceBag,
       c.fare.stTake,
       c.fare.category,
       c.information.trimmed(),
       c.total,
       c.fare.komission,
       c.cashier,
       c.desk,
       c.fare.discount,
       c.checkInf,
       c.remoteStation,
       c.remoteTicket,
       c.date.isValid() ? QVariant(c.date) : db::nullDate(),
       remoteInf.left(200),
       c.timeDept,
       c.timeArr,
       c.carrierKodRep,
       toKod,
       fromKod,
       routeNo,
       c.seat,
       c.tripNomer.trimmed(),
       c.terminalReceipt > 0 ? QVariant(c.terminalReceipt) : QVariant(0),
       c.documentData.trimmed(),
       c.surname.trimmed(),
       c.birth.isValid() ? QVariant(c.birth) : db::nullDate(),
       c.documentName.trimmed(),
       c.fare.nds,
       c.fare.ndsBag,
       c.benefit > 0 ? QVariant(c.benefit) : db::nullInt()});
  return key;
}

void TicketIssue::writeHomeCopy(Sale& s) {
  const SaleRequest& r = s.r;
  HomeCopy c;
  c.remoteStation = r.remoteStation;
  c.remoteTicket = s.ticket;
  c.departure = s.departure;
  c.destination = r.destination;
  c.trip = r.trip.trip;
  c.tripNomer = r.tripNomer;
  c.routeName = r.routeName;
  c.departureName = s.departureName;
  c.destinationText = r.destinationText;
  c.seatText = r.seatText;
  c.seat = s.seat;
  c.date = r.date;
  c.timeDept = r.timeDept;
  c.timeArr = r.timeArr;
  c.fare = s.fare;
  c.total = s.total;
  c.cashier = dm_.CurCashier;
  c.desk = dm_.CurCheckOut;
  c.carrierKodRep = s.carrier.kodRep;
  c.terminalReceipt = r.terminalReceipt;
  c.information = r.information;
  c.documentData = r.documentData;
  c.surname = r.surname;
  c.documentName = r.documentName;
  c.birth = r.birth;
  c.benefit = r.benefit;
  s.homeTicket = WriteHomeCopy(dm_, c);
}

// Tries writeHomeCopy up to money::kWriteAttempts times on DbCousin. On failure it logs the reason
// and deletes the linked station's ticket, but only while that ticket has no receipt number and no
// reconcile mark. It recounts seats only if the row went. It then shows the message, with a note
// when the ticket stayed, and clears both keys. Returning false makes recordTicket report the sale
// as not recorded.
bool TicketIssue::recordHomeCopy(Sale& s, SaleOutcome& out) {
  QString error;
  if (money::retried(
          dm_.DbCousin, [&] { writeHomeCopy(s); }, money::kWriteAttempts, &error))
    return true;
  dm_.WriteLog(QStringLiteral("Копия билета %1 не записана: ").arg(s.ticket) + error,
               dm_.CurCheckOut);
  db::Database& db = dm_.DbStation;
  const bool removed = money::retried(db, [&] {
    db.exec(
        "DELETE FROM TICKET WHERE (TICKET = ?) AND (CHECK_INF = 0) AND "
        "(RECONCILE IS NULL)",
        {s.ticket});
  });
  // The recount follows only a real delete, since only that frees the seat.
  if (removed) trips::RecountSeatsRetried(db, s.r.cruiseWork);
  show(out, removed ? kHomeCopyError
                    : kHomeCopyError +
                          QStringLiteral("Билет %1 удаленной станции не удален ").arg(s.ticket));
  s.ticket = 0;
  s.homeTicket = 0;
  return false;
}

}  // namespace sale
