#pragma once
// The copy of a ticket sold while linked to another station, kept in this station's database:
// the ticket is the other station's row, and the copy (the station's code in STATION, the
// ticket's key there in TICKET_ST) carries this desk's cashier, desk and money so that this
// station's cash and reports see the sale. The sale window's tickets and the statement's
// tickets entered by hand both write it here.

#include <QDate>
#include <QString>
#include <QTime>

#include "sale/fare.h"

namespace desk {
class TDmSt;
}

namespace sale {

struct HomeCopy {
  int remoteStation = 0;  // the linked station's network code
  int remoteTicket = 0;   // the ticket's key in the linked station's database
  // Keys of the linked station's database: the stations are found at home by their codes.
  int departure = 0;
  int destination = 0;
  int trip = 0;  // its route's number goes with the copy
  QString tripNomer;
  QString routeName;
  QString departureName;
  QString destinationText;
  QString seatText;  // as the cashier typed it
  int seat = 0;      // the value stored in TICKET.SEAT
  QDate date;        // the instance's date
  QTime timeDept, timeArr;
  FareRecord fare;
  double total = 0;
  int cashier = 0;
  int desk = 0;
  int checkInf = 0;  // 0 while the receipt has not been registered
  int carrierKodRep = 0;
  int terminalReceipt = 0;
  QString information;
  QString documentData, surname, documentName;
  QDate birth;
  int benefit = 0;
};

// Writes the copy through the home connection (DbCousin) in the caller's transaction there and
// returns its key. Throws db::Error, also when the workstation is not linked.
int WriteHomeCopy(desk::TDmSt& dm, const HomeCopy& c);

}  // namespace sale
