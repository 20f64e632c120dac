#pragma once
// Baggage places bought for a ticket sold earlier ("Покупка багажного места"): the ticket is
// found by its trip number, date, sale receipt number and seat, the places are priced, a sale
// receipt "Билет багажный к чеку N" is registered and the places are recorded as an extra of
// the ticket (TICKET_DOP of kind 1).
//
// The places a ticket may carry are limited (SETTING.KOL_BAGGAGE, 2 when not set) and the
// limit counts the ticket's own places and every extra bought for it earlier, not only the
// places asked for now; the database checks it once more under a lock of the ticket row
// when the extra is written (INS_BAGGAGE_EXTRA), so two desks never sell past it.
//
// A sale is a money operation on the one skeleton (money/operation.h), record first: the
// extra is written with receipt number 0 before the receipt, confirmed with the register's
// number, removed when the register refused it, and kept and marked (RECONCILE) when its
// answer is not known. While the desk is linked to another station the ticket and its extra
// are that station's (cashier and desk 0, our network code in STATION) and a copy of the
// extra with the money goes into the home database, pending and decided with it; an instance
// closed there is served by the home database's supplementary baggage document.
//
// Nothing here throws: database errors become the message of the step that failed.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

#include "base/money.h"
#include "fiscal/receipt.h"
#include "fiscal/register.h"
#include "money/operation.h"
#include "payments/station_service.h"

namespace desk {
class TDmSt;
}

namespace payments {

// The daily log's code of a baggage ticket.
inline constexpr int kBaggageLogCode = 2;
// Places per ticket when SETTING.KOL_BAGGAGE is not set.
inline constexpr int kDefaultBaggageLimit = 2;
// TICKET_DOP.KOD of baggage places.
inline constexpr int kBaggageExtraKind = 1;

// The trip a trip number names.
struct BaggageTrip {
  int trip = 0;   // CRUISE
  QString nomer;  // as typed, trimmed
  QString kind;   // CRUISE.VID
  int taxNumber = 3;
  QString routeName;
};

// What the cashier typed to find the ticket and the places.
struct BaggageQuery {
  QString seat;      // blank: any seat of the receipt
  QString checkInf;  // the ticket's sale receipt number
  QDate date;        // the trip's date
  int places = 0;
};

// The places priced for one ticket: what the receipt, the record and the home copy need.
struct BaggageOffer {
  BaggageTrip trip;
  int cruiseWork = 0;
  QDate instanceDate;
  bool closed = false;  // closed instance served by the supplementary document (linked only)
  int document = 0;     // CRUISE_WORK_BG of the home database
  int ticket = 0;
  int ticketCheckInf = 0;
  int ticketSeat = 0;
  QString seatText;  // the seat as the receipt shows it
  QTime timeDept;
  int places = 0;
  base::Kopecks sum = 0;  // the places' price
  base::Kopecks vat = 0;  // VAT of a "ВНР" trip's baggage
  base::Kopecks total() const { return sum + vat; }
};

// The receipt of a baggage ticket.
fiscal::Receipt baggageReceipt(const BaggageOffer& o, PayKind kind, int desk);

// "Сумма к оплате" and the amount, 15 places wide, as the window shows it.
QString amountDueText(const BaggageOffer& o);

struct BaggageSale {
  money::Result result;
  int extra = 0;     // TICKET_DOP written (the station connection's database)
  int homeCopy = 0;  // its copy at home while linked
  QString message;   // why nothing was recorded, when it was refused before the receipt
  bool registered() const { return result.registered(); }
};

class Baggage {
 public:
  // remoteCode: the code of the linked station, 0 at home.
  Baggage(desk::TDmSt& dm, fiscal::Register& reg, int remoteCode);

  // The trip of a trip number; nothing and the message when there is none.
  std::optional<BaggageTrip> findTrip(const QString& nomer, QString* message);
  // Finds the ticket and prices the places; nothing and the message on a refusal.
  std::optional<BaggageOffer> price(const BaggageTrip& trip, const BaggageQuery& q,
                                    QString* message);
  // Registers the receipt and records the extra (the skeleton's protocol). terminal: the
  // card terminal's receipt number when paid by card.
  BaggageSale sell(const BaggageOffer& offer, PayKind kind, int terminal);

  int limit() const;

 private:
  class SaleOperation;
  desk::TDmSt& dm_;
  fiscal::Register& reg_;
  int remoteCode_;
};

}  // namespace payments
