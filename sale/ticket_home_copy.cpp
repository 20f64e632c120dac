// A sale made while linked to another station: the ticket is that station's, and this station
// keeps a copy of it (the station's code, the ticket's key there) written through the home
// connection when the ticket is recorded, so a desk that stops mid-print leaves something at
// home for its next login to settle.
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

const QString kHomeCopyError =
    QStringLiteral(" Копия билета не записана в базу своей станции. Билет не продан ");

}  // namespace

db::Database& TicketIssue::homeDb() {
  return dm_.HomeBase();
}

void TicketIssue::writeHomeCopy(Sale& s) {
  const SaleRequest& r = s.r;
  db::Database& home = dm_.DbCousin;
  if (!home.isOpen() || !dm_.LinkedToRemote())
    throw db::Error(QStringLiteral("the home database is not open beside the remote one"));
  // Station keys differ between databases: the copy finds its stations by their codes.
  const QString fromKod = dm_.GetStationKod(s.departure);
  const QString toKod = dm_.GetStationKod(r.destination);
  auto homeStation = [&](const QString& kod) {
    const int key = kod.isEmpty() ? 0 : dm_.GetHomeStationByKod(kod);
    return key > 0 ? QVariant(key) : db::nullInt();
  };
  int routeNo = 0;
  if (const auto route = dm_.DbStation.first(
          "SELECT R.NOMER FROM CRUISE C JOIN ROUTE R ON R.ROUTE = C.ROUTE WHERE C.CRUISE = ?",
          {r.trip.trip}))
    routeNo = route->toString("NOMER").trimmed().toInt();
  QString remoteInf = r.seatText.trimmed() + '/' + r.routeName.trimmed() + '/' + s.departureName +
                      '-' + r.destinationText.trimmed();
  if (routeNo >= 1) remoteInf += '/' + QString::number(routeNo);
  const int key = static_cast<int>(home.generator(QStringLiteral("TICKET")));
  home.exec(
      "INSERT INTO TICKET(TICKET,PRICE,FROM_ST,TO_ST,BAGGAGE,PRICE_BAG,ST_TAKE,DISCOUNT,"
      "DOC_DISCOUNT,ITOGO,KOMISSION,CASHIER,CHECKOUT,SUM_DISCOUNT,CHECK_INF,STATION,TICKET_ST,"
      "DAT_CW,REMOTE_INF,TIME_DEPT,TIME_ARR,CARRIER_ST,TO_ST_KOD,FROM_ST_KOD,NOMER_MNST,SEAT_R,"
      "NOMER_CRUISE,TERMINAL,INF_DOC,FIO,BIRTH,DOC,NDS,NDS_BAG,INF_DISCOUNT) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {key,
       s.fare.fare,
       homeStation(fromKod),
       homeStation(toKod),
       s.fare.baggage,
       s.fare.priceBag,
       s.fare.stTake,
       s.fare.category,
       r.information.trimmed(),
       s.total,
       s.fare.komission,
       dm_.CurCashier,
       dm_.CurCheckOut,
       s.fare.discount,
       r.remoteStation,
       s.ticket,
       r.date.isValid() ? QVariant(r.date) : db::nullDate(),
       remoteInf.left(200),
       r.timeDept,
       r.timeArr,
       s.carrier.kodRep,
       toKod,
       fromKod,
       routeNo,
       s.seat,
       r.tripNomer.trimmed(),
       r.terminalReceipt > 0 ? QVariant(r.terminalReceipt) : QVariant(0),
       r.documentData.trimmed(),
       r.surname.trimmed(),
       r.birth.isValid() ? QVariant(r.birth) : db::nullDate(),
       r.documentName.trimmed(),
       s.fare.nds,
       s.fare.ndsBag,
       r.benefit > 0 ? QVariant(r.benefit) : db::nullInt()});
  s.homeTicket = key;
}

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
  if (removed) trips::RecountSeatsRetried(db, s.r.cruiseWork);
  show(out, removed ? kHomeCopyError
                    : kHomeCopyError +
                          QStringLiteral("Билет %1 удаленной станции не удален ").arg(s.ticket));
  s.ticket = 0;
  s.homeTicket = 0;
  return false;
}

}  // namespace sale
