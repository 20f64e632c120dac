#pragma once
// Taking a ticket back: finding it, deciding (decision.h), recording and printing the return,
// the baggage extras handed in with it, and the copies at the other stations concerned.
//
// The money rules of every return, whichever regime:
//  - the RET_TICKET row is written pending (receipt number 0, the ticket marked for
//    reconciliation meanwhile) and committed before its refund receipt prints, and gets the
//    number once the register confirmed it (money/operation.h);
//    a refund the register did not print takes the pending row back, and a refund whose
//    outcome is unknown is kept and its ticket marked for reconciliation (money/reconcile.h);
//  - a ticket is returned at most once: INS_RET_TICKET locks the ticket row and refuses a
//    ticket returned already, also by a return still printing at another desk;
//  - the copies at home (working for another station) and at the selling station are written
//    only after the refund is confirmed; a copy at another station is found by its key there
//    and the station it copies, never by the key alone;
//  - the extras are processed only when the ticket's own return stands.
// Messages go through base::messages(); nothing here throws.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "fiscal/register.h"
#include "money/registration.h"
#include "returns/decision.h"
#include "returns/return_receipts.h"

namespace desk {
class TDmSt;
}

namespace returns {

// How the cashier names the ticket.
struct SearchKey {
  int saleReceipt = 0;
  int desk = 0;
  QDate tripDate;
  QString tripNomer;
  int station = 0;  // the selling station's network code (0: this station)
};

// A baggage extra of the ticket.
struct Extra {
  int key = 0;
  ExtraMoney money;
  int terminal = 0;
  int station = 0;  // TICKET_DOP.STATION
  QDate tripDate;
  int returnedBy = -1;    // CHECK_INF_RET: -1 NULL; > 0 returned already with that receipt
  bool handedIn = false;  // the passenger handed the baggage ticket in
  bool alreadyReturned() const { return returnedBy > 0; }
};

struct FoundTicket {
  int ticket = 0;
  int cruiseWork = 0;
  int station = 0;  // TICKET.STATION
  int terminal = 0;
  int checkInf = 0;
  int baggage = 0;
  QDateTime soldAt;
  TicketMoney money;
  TripFacts trip;
  QString vid;
  bool returned = false;  // returned already
  int taxNumber() const { return vid.trimmed() == QStringLiteral("ВНР") ? 1 : 3; }
};

enum class ReturnResult {
  Done,         // refunded and recorded
  Failed,       // nothing stands (the message was shown)
  Unknown,      // the refund may have printed: kept and marked for reconciliation
  AlreadyDone,  // another desk returned the ticket first
};

class TicketReturn {
 public:
  TicketReturn(desk::TDmSt& dm, fiscal::Register& reg);

  // The ticket for the cashier's key; nothing (after " Отсутствует информация ") when none.
  std::optional<FoundTicket> find(const SearchKey& key);
  std::vector<Extra> extras(int ticket);

  // The decision's inputs for a found ticket, the register asked for its cash; nothing when the
  // register cannot be asked (it said why).
  std::optional<DecisionInput> inputFor(const FoundTicket& t, const QDate& typedDate,
                                        const QDateTime& now, bool basis,
                                        std::optional<int> percentOverride);

  // Marks the desk as working on the ticket's trip instance (CHECKOUT.CRUISE_WORK), or clears
  // it with 0.
  void setDeskInstance(int cruiseWork);

  struct Context {
    ReceiptContext receipt;
    int remoteCode = 0;       // working for another station
    QString saleStationBase;  // the selling station's database, when chosen
    QString basis;
    int homeReportCode = 0;  // filled by execute
  };
  // Records and prints the decided return, then the retention receipt (repeated on the
  // cashier's request) and the copies elsewhere. Only for the regimes that return money.
  ReturnResult execute(const FoundTicket& t, const Decision& d, const Context& c);

  // The extras of a returned ticket: refunds for those handed in, fees for the others.
  // Returns how many were processed.
  int processExtras(const FoundTicket& t, std::vector<Extra>& extras, bool card, int remoteCode,
                    const QDate& today);

  // Recounts the seats of the instance; false when it could not (shown).
  bool recount(int cruiseWork);

  int retTicket() const { return retTicket_; }
  int newCheckNo() const { return newCheckNo_; }
  Kopecks lastRefund() const { return lastRefund_; }

 private:
  class Refund;
  class Retention;
  class ExtraRefund;
  void writeHomeCopy(const FoundTicket& t, const Decision& d, const Context& c);
  void updateSellingStation(const FoundTicket& t, const Decision& d, const Context& c,
                            int ticketStation);
  bool keepExtraAsFee(const Extra& e, bool card, int reportCode, int remoteCode);
  void completeExtraReturn(const Extra& e, int number, bool card, int remoteCode);

  desk::TDmSt& dm_;
  fiscal::Register& reg_;
  int retTicket_ = 0;
  int newCheckNo_ = 0;
  Kopecks lastRefund_ = 0;
};

}  // namespace returns
