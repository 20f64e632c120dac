#pragma once
// How much of a ticket handed back is refunded and how much the station keeps: the regime, the
// time rules, the cash checks and the confirmation text, as one pure function of plain inputs.
// Every amount is computed here once, in kopecks, and the records and receipts of the return
// take them from the Decision as they are; nothing downstream rounds again.
//
// Two rounding rules meet here and stay apart (base/money.h): the kept share of the fare is
// profit-rounded (base::profitRound), every other amount is kopeck-rounded.
//
// Rules beyond the letter of the desk's old behaviour, kept on purpose:
//  - the text shown for confirmation keeps exactly what the receipts and the record keep (the
//    kept share is the profit-rounded one in both places);
//  - a refund receipt pays the whole total out of the drawer before the retention receipt
//    takes the kept part back in, so a cash refund also needs the whole total in the drawer;
//  - a refund going back to the card needs no cash in the drawer;
//  - a percentage other than 10, 20 or 30, a trip day already gone and a late passenger past
//    the rule are refused with a message rather than left without an answer.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

#include "base/money.h"

namespace returns {

using base::Kopecks;

// The ticket's money as it was sold (TICKET.PRICE, ST_TAKE, KOMISSION, PRICE_BAG, NDS,
// NDS_BAG, ITOGO), in kopecks.
struct TicketMoney {
  Kopecks price = 0, stTake = 0, komission = 0, priceBag = 0, nds = 0, ndsBag = 0, itogo = 0;
};

// The trip as the ticket search found it.
struct TripFacts {
  std::optional<QString> closed;  // RCLOSED: not null and not "F" means the statement is closed
  int sellingStation = 0;         // RSTATION
  int fromStation = 0;            // RFROM_ST: the boarding stop
  QDate date;                     // RDAT_OUT
  QTime departure;                // RTIME_DEP
  QTime actualDeparture;          // RTIME_DEP_FACT (null: not departed)
  QString status;                 // RSTATUS: "РС" disrupted, "РО" departed
  int seat = 0, busSeats = 0, firstAllotted = 0, lastAllotted = 0;  // RSEAT .. ROUT_SEAT
};

struct DecisionInput {
  TicketMoney money;
  QDateTime soldAt;  // TICKET.DAT
  bool paidByCard = false;
  TripFacts trip;
  QDate typedDate;                     // the trip date the cashier typed
  QDateTime now;                       // the desk's clock
  int homeStation = 0;                 // SETTING.STATION
  bool basisGiven = false;             // a return without deductions with a basis (F8)
  bool remote = false;                 // the window works in another station's database
  std::optional<int> percentOverride;  // the test panel's percent
  std::optional<int> timeRetTicket;    // SETTING.TIME_RET_TICKET (minutes)
  Kopecks registerCash = 0;            // the cash the register holds
  Kopecks keepInRegister = 0;          // the float never paid out (not when remote)
  // The cashless money the register can pay back (automation driver only; unknown: no check).
  std::optional<Kopecks> cardAvailable;
  // The cashier answered "yes" to paying a card sale's refund in cash.
  bool cashInstead = false;
};

enum class Regime {
  Refused,      // nothing is done; `message` or `info` says why
  ZeroFare,     // nothing to refund: the zero-fare record
  NoDeduction,  // everything back, carried out at once
  FeesKept,     // mode 1
  Percent,      // modes 2 to 5
};

// What INS_RET_TICKET receives and what the copies at other stations carry.
struct ReturnRecord {
  Kopecks summa = 0;       // ISUMMA
  Kopecks price = 0;       // IPRICE
  Kopecks stTake = 0;      // IST_TAKE
  Kopecks komission = 0;   // IKOMISSION
  Kopecks priceBag = 0;    // ISUM_BAG
  Kopecks profit = 0;      // IPROFIT: the kept share of the fare
  Kopecks nds = 0;         // INDS
  Kopecks ndsBag = 0;      // INDS_BAG
  bool disrupted = false;  // ISTATUS 'PC'
  // ReturnAmounts.ITOGO: the refund as the copies carry it.
  Kopecks copyItogo = 0;
};

struct Decision {
  Regime regime = Regime::Refused;
  int mode = 0;           // 0 none, 1 fees kept, 2/3/4 10/20/30 %, 5 30 % late
  int percent = 0;        // p
  bool withhold = false;  // the fare share is really kept (k < 1)
  bool late = false;
  bool cardRefund = false;  // the refund goes back to the card
  // The cashless money does not cover the refund: the window asks "Недостаточно бн денег.
  // Выдать наличными "; yes decides again with cashInstead, no stops.
  bool askCashInstead = false;
  QString message;        // shown in a message box
  QString info;           // the information line
  Kopecks available = 0;  // the cash shown beside the desk number
  bool closed = false;
  bool extraSeat = false;

  // Amounts (all kopecks).
  Kopecks keptShare = 0;  // s: the kept share of the fare (profit-rounded)
  Kopecks keptVat = 0;    // the kept part of the VAT
  Kopecks kept = 0;       // everything the station keeps: fees, share, VAT
  Kopecks refund = 0;     // what the passenger gets back in the end
  Kopecks payout = 0;     // what the return receipt pays out
  ReturnRecord record;
};

// The whole decision. Never throws, reads nothing.
Decision decideReturn(const DecisionInput& in);

// Whole minutes from `from` to `to`, truncated toward zero as the desk has always counted.
qint64 wholeMinutes(const QDateTime& from, const QDateTime& to);

// The mode number of a percentage regime: 2, 3, 4 for 10, 20, 30; 5 for 30 late; 0 otherwise.
int modeOf(int percent, bool late);
// The percent of a mode 2 to 5 (0 for the others).
int percentOf(int mode);

}  // namespace returns
