#pragma once
// A cash desk without windows: the data module, the login rules and the sale window's rules
// (sale::SaleFlow) with ticket issue (sale::TicketIssue), called in the order the login and
// sale windows call them. Nothing of the sale is done here that the windows do not do; this
// class only stands where the cashier's keys would be.

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "base/messages.h"
#include "desk/dmst.h"
#include "sale/sale_flow.h"
#include "sale/ticket_issue.h"

namespace shift {
class LoginService;
class FiscalRegisterOps;
}  // namespace shift

namespace deskdriver {

// Messages of a desk without a screen: each text goes to the output as one "MSG: " line;
// questions get the fixed answer.
class ConsoleMessages : public base::Messages {
 public:
  // out: nullptr keeps the texts in `shown` only.
  explicit ConsoleMessages(std::FILE* out, bool answerYes = false) : out_(out), yes_(answerYes) {}
  void showMessage(const QString& text) override { print(text); }
  void showNotice(const QString& text) override { print(text); }
  void showAttention(const QString& line1, const QString& line2) override {
    print(line1 + ' ' + line2);
  }
  bool askYesNo(const QString& question, bool) override {
    print(question);
    return yes_;
  }
  bool askYesNoList(const QStringList& lines) override {
    print(lines.join('\n'));
    return yes_;
  }
  QString askText(const QString&, const QString& l1, const QString&, int) override {
    print(l1);
    return {};
  }
  bool askAmount(const QString& l1, const QString&, double&) override { return ask(l1); }
  bool askNumber(double&, const QString& prompt) override { return ask(prompt); }
  bool askInteger(int&, const QString& prompt) override { return ask(prompt); }
  bool askTime(QTime&) override { return false; }
  bool askDate(QDate&) override { return false; }
  bool pickDate(QDate&) override { return false; }
  bool askDates(QDate&, QDate&) override { return false; }
  bool askNumbers(int&, int&) override { return false; }

  // Everything shown so far.
  QStringList shown;

 private:
  void print(const QString& text);
  bool ask(const QString& text) {
    print(text);
    return false;
  }
  std::FILE* out_;
  bool yes_;
};

// One sale as the cashier would make it.
struct SalePlan {
  QStringList trips;  // trip numbers (RNOMER) to sell on; one of them is chosen
  int departure = 0;  // 0: this station; else the stop chosen with Ctrl+F2
  int destination = 0;
  QDate date;
  int seat = 0;  // 0: the seat the window proposes; -1: any seat of the bus, at random
};

enum class Result {
  Sold,
  SeatTaken,      // the database refused the seat (another desk sold it first)
  SeatRefused,    // the seat field refused the seat (the window's check)
  NoFreeSeat,     // the instance has no seat left to propose (sold out)
  NoTrip,         // no trip of the list to sell on, or the instance could not be made
  Refused,        // the confirmation refused (message shown)
  NotRegistered,  // the register did not confirm; the ticket was undone
  Unknown,        // receipt outcome unknown: the ticket is kept and marked
};
const char* resultName(Result r);

struct SaleReport {
  Result result = Result::Refused;
  int ticket = 0;
  int checkInf = 0;
  double total = 0;
  int cruiseWork = 0;
  int seat = 0;
  int nextSeat = 0;  // the seat the window proposes after the confirmation
};

// One fee paid at the desk as the fee window pays it, with the carrier's limit checked.
struct FeeReport {
  QString result;  // "PAID", "REFUSED", "NOT_REGISTERED", "UNKNOWN", "NOT_CONFIRMED"
  QString limit;   // the limit check's outcome ("PASSED", "OVER_LIMIT", "LOCKED", ...)
  int dues = 0;
  int checkInf = 0;
};

class Desk {
 public:
  explicit Desk(QString workDir);
  ~Desk();

  // The program's start in the working folder; false when the data module refused.
  bool start();
  // The login window's steps for the personnel number and the password (a cashier without
  // a password sets it, as the window's confirmation field does). After a successful login
  // the program's after-login step runs: unfinished sales settled, tickets to reconcile
  // listed.
  bool login(const QString& nomer, const QString& password);
  // Menu item 1: the sale window's rules as the window creates them.
  void openSale();
  // One sale: prepare, then confirm.
  SaleReport sell(const SalePlan& plan, std::mt19937& rng);
  // The steps up to the confirmation: reset (F9), departure (Ctrl+F2) and destination, date,
  // trip list, trip, seat (proposed, or typed and checked as the seat field checks it), full
  // fare without baggage. False when the window stops before the confirmation (rep.result
  // says why); otherwise fields hold what the confirmation is given.
  bool prepare(const SalePlan& plan, std::mt19937& rng, SaleReport& rep,
               sale::SaleFlow::Fields& fields);
  // Enter on the confirmation: ticket issue, up to the next proposed seat.
  void confirm(const sale::SaleFlow::Fields& fields, SaleReport& rep);
  // The next passenger of the same trip: after a sale the window stays on the instance and
  // proposes a seat (rep.nextSeat of the last sale); the cashier takes it, the full fare is
  // shown and confirmed. No trip list, no trip choice.
  SaleReport sellNext(int seat);
  // Menu item 3: a carrier's cash fee for a service (keys of this station's database), the
  // limit check ticked.
  FeeReport payFee(int carrier, int service, double amount);
  // Takes the carrier's lock in the report database and keeps it: a desk stopped in the
  // middle of a limit check (for tests of a lock left behind). The lock's outcome.
  QString holdCarrierLock(int carrier);
  // The login window closes: in-work flags cleared, register released.
  void close();

  // The stops of a trip in route order.
  std::vector<int> stopsOf(const QString& tripNomer);
  QDate today() const { return QDate::currentDate(); }

  desk::TDmSt dm;

 private:
  // The seat field checked on leaving it and the full fare shown: the end of prepare() and
  // all of sellNext() before the confirmation.
  bool priceSeat(int seat, SaleReport& rep, sale::SaleFlow::Fields& fields);
  // A database error during a sale: what was begun is rolled back, the error shown, the
  // attempt refused.
  void refuse(const db::Error& e, SaleReport& rep);
  QString workDir_;
  std::unique_ptr<shift::FiscalRegisterOps> ops_;
  std::unique_ptr<shift::LoginService> login_;
  std::unique_ptr<sale::SaleFlow> flow_;
  std::unique_ptr<sale::TicketIssue> issue_;
};

}  // namespace deskdriver
