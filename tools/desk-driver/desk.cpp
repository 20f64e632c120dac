/*
 * Runs a cash desk with no windows by calling the data module, login service, sale flow and ticket
 * issue in the order the windows would. Calls go start, login, openSale (or a lazy open in
 * prepare), then sell and sellNext, then close. A sale is prepare followed by confirm; prepare and
 * sellNext share the private priceSeat step. Each of these shares the flow_ and issue_ objects
 * that openSale creates together. Database errors met while selling become a Refused report
 * through refuse, which rolls back an open transaction; messages go through the base messages
 * service.
 */
#include "tools/desk-driver/desk.h"

#include <algorithm>

#include "fiscal/register.h"
#include "money/operation.h"
#include "payments/fee.h"
#include "payments/unfinished_payments.h"
#include "sale/fare.h"
#include "sale/unfinished_sales.h"
#include "shift/login.h"

namespace deskdriver {

// Every text is recorded in shown even when there is no output stream.
void ConsoleMessages::print(const QString& text) {
  shown << text;
  if (!out_) return;
  QString line = text;
  // Newlines become " | " so that each message stays on one "MSG: " line.
  line.replace('\n', QStringLiteral(" | "));
  std::fprintf(out_, "MSG: %s\n", line.toUtf8().constData());
  // Flushed at once so a process reading the output sees each message as it happens.
  std::fflush(out_);
}

const char* resultName(Result r) {
  switch (r) {
    case Result::Sold:
      return "Sold";
    case Result::SeatTaken:
      return "SeatTaken";
    case Result::SeatRefused:
      return "SeatRefused";
    case Result::NoFreeSeat:
      return "NoFreeSeat";
    case Result::NoTrip:
      return "NoTrip";
    case Result::Refused:
      return "Refused";
    case Result::NotRegistered:
      return "NotRegistered";
    case Result::Unknown:
      return "Unknown";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

Desk::Desk(QString workDir) : workDir_(std::move(workDir)) {}

// issue_ is destroyed before flow_, and both go before login_, ops_ and dm.
Desk::~Desk() {
  issue_.reset();
  flow_.reset();
}

bool Desk::start() {
  // True only when the data module reports Ready; any other start result counts as failure.
  return dm.DataModuleCreate(workDir_) == desk::TDmSt::StartResult::Ready;
}

bool Desk::login(const QString& nomer, const QString& password) {
  using Step = shift::LoginService::Step;
  // Each login builds a fresh register wrapper and login service; the service is given *ops_,
  // which is kept in a member alongside it.
  ops_ = std::make_unique<shift::FiscalRegisterOps>(dm.Fp);
  login_ = std::make_unique<shift::LoginService>(dm, *ops_);
  // What the cashier program runs after a login (app/main.cpp).
  login_->afterLogin = [this] {
    sale::AfterLogin(dm);
    payments::AfterLogin(dm);
  };
  // Any step other than AskPassword after the number, such as an unknown number, ends the login.
  if (login_->checkNomer(nomer) != Step::AskPassword) return false;
  Step step = login_->checkPassword(password);
  // A cashier who must confirm a new password gets the same text for both entries.
  if (step == Step::ConfirmNew) step = login_->setNewPassword(password, password);
  return step == Step::Menu;
}

// flow_ and issue_ are created as a pair; prepare, sellNext and confirm all use both.
void Desk::openSale() {
  flow_ = std::make_unique<sale::SaleFlow>(
      dm.DbStation, sale::SaleWindowSettings::from(dm.QSetting), dm.CurCheckOut, dm.CurCashier);
  issue_ = std::make_unique<sale::TicketIssue>(dm);
  flow_->Reset(today());
}

// Looks up the service among those offered, fills a fee entry for the carrier and pays it with the
// limit check on. The payment outcome and the limit outcome are then turned into report strings.
FeeReport Desk::payFee(int carrier, int service, double amount) {
  using Check = payments::CarrierLimits::Check;
  fiscal::DeskRegister reg(dm.Fp);
  payments::Fees fees(money::deskOf(dm, reg), payments::feeLimitsOf(dm));
  payments::FeeEntry e;
  for (const payments::FeeService& s : fees.services({}, true))
    if (s.service == service) e.service = s;
  e.carrier = carrier;
  e.fio = dm.GetCarrierName(carrier);
  e.inf = QStringLiteral("Сбор перевозчика");
  // The amount is converted to kopecks here, so callers pass whole currency units, for example
  // 12.5.
  e.amount = base::moneyKopecks(amount);
  const payments::Fees::Payment p = fees.pay(e, true);
  FeeReport rep;
  rep.dues = p.dues;
  rep.checkInf = p.result.newCheckNo;
  // The order matters: a refusal outranks everything, then a payment, then the register's outcome.
  // Anything left is reported as NOT_CONFIRMED.
  if (p.refused)
    rep.result = QStringLiteral("REFUSED");
  else if (p.paid())
    rep.result = QStringLiteral("PAID");
  else if (p.result.outcome == money::Outcome::NotRegistered)
    rep.result = QStringLiteral("NOT_REGISTERED");
  else if (p.result.outcome == money::Outcome::Unknown)
    rep.result = QStringLiteral("UNKNOWN");
  else
    rep.result = QStringLiteral("NOT_CONFIRMED");
  switch (p.limit) {
    case Check::Passed:
      rep.limit = QStringLiteral("PASSED");
      break;
    case Check::OverLimit:
      rep.limit = QStringLiteral("OVER_LIMIT");
      break;
    case Check::NoLimit:
      rep.limit = QStringLiteral("NO_LIMIT");
      break;
    case Check::Locked:
      rep.limit = QStringLiteral("LOCKED");
      break;
    case Check::NoCarrier:
      rep.limit = QStringLiteral("NO_CARRIER");
      break;
    case Check::Failed:
      rep.limit = QStringLiteral("FAILED");
      break;
  }
  return rep;
}

QString Desk::holdCarrierLock(int carrier) {
  // The lock lives in the report database, so nothing can be taken when that database will not
  // open.
  if (!dm.OpenReportBase()) return QStringLiteral("NO_REPORT_BASE");
  const payments::FeeLimits limits = payments::feeLimitsOf(dm);
  // The lock owner is "station/checkout", for example "12/3" for station 12 and checkout 3.
  payments::CarrierLimits held(dm.DbReport, limits.leaseMinutes,
                               QStringLiteral("%1/%2").arg(limits.station).arg(dm.CurCheckOut));
  const int code =
      dm.DbStation.scalar("SELECT KOD_REP FROM CARRIER WHERE CARRIER = ?", {carrier}).toInt();
  switch (held.lock(code)) {
    case payments::CarrierLimits::Lock::Taken:
      return QStringLiteral("TAKEN");
    case payments::CarrierLimits::Lock::TakenOver:
      return QStringLiteral("TAKEN_OVER");
    case payments::CarrierLimits::Lock::Locked:
      return QStringLiteral("LOCKED");
    case payments::CarrierLimits::Lock::NoCarrier:
      return QStringLiteral("NO_CARRIER");
  }
  // Reached only for a lock value outside the listed enumerators.
  return {};
}

void Desk::close() {
  flow_.reset();
  issue_.reset();
  // Without a login there is nothing to close on the login side.
  if (login_) login_->closeSequence();
}

// Returns an empty vector when no trip has that number.
std::vector<int> Desk::stopsOf(const QString& tripNomer) {
  std::vector<int> stops;
  for (const db::Row& r :
       dm.DbStation.query("SELECT S.STATION FROM STAY S JOIN CRUISE C ON C.CRUISE = S.CRUISE "
                          "WHERE C.NOMER = ? ORDER BY S.ORD",
                          {tripNomer}))
    stops.push_back(r.toInt("STATION"));
  return stops;
}

SaleReport Desk::sell(const SalePlan& plan, std::mt19937& rng) {
  SaleReport rep;
  sale::SaleFlow::Fields fields;
  // confirm runs only when prepare gets as far as the confirmation; otherwise rep already holds
  // the reason.
  if (prepare(plan, rng, rep, fields)) confirm(fields, rep);
  return rep;
}

bool Desk::prepare(const SalePlan& plan, std::mt19937& rng, SaleReport& rep,
                   sale::SaleFlow::Fields& fields) {
  // A sale without an earlier openSale opens the window's rules here.
  if (!flow_) openSale();
  sale::SaleFlow& f = *flow_;
  const QDate day = today();
  try {
    // F9, then the departure (a stop picked and Ctrl+F2), the destination, the date.
    f.Reset(day);
    // A departure of 0 keeps the station that Reset set.
    if (plan.departure > 0) f.departure = plan.departure;
    f.destination = plan.destination;
    f.destinationText = f.StationName(plan.destination);
    f.date = plan.date;
    const QString refusal = f.ListTrips(day, QTime(0, 0));
    if (!refusal.isEmpty()) {
      base::messages().showMessage(refusal);
      rep.result = Result::NoTrip;
      return false;
    }
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(f.tripList.size()); ++i)
      if (plan.trips.isEmpty() || plan.trips.contains(f.tripList[size_t(i)].nomer))
        rows.push_back(i);
    if (rows.empty()) {
      rep.result = Result::NoTrip;
      return false;
    }
    // Picks uniformly among the accepted rows; for rows {0,2,5} one of the three indices is drawn.
    const int row = rows[std::uniform_int_distribution<size_t>(0, rows.size() - 1)(rng)];
    const auto choice = f.ChooseTrip(
        row, day, [this](int cw) { issue_->DeleteUnregistered(cw); }, false);
    if (!choice.ok) {
      if (!choice.refusal.isEmpty()) base::messages().showMessage(choice.refusal);
      rep.result = Result::NoTrip;
      return false;
    }
    rep.cruiseWork = f.cruiseWork;

    // The seat field: the proposal, or a seat typed over it and checked on leaving the field.
    int seat = choice.seat;
    // A positive plan.seat is typed as given; -1 draws from 1..capacity; with zero capacity, or
    // with 0, the proposed seat stays.
    if (plan.seat > 0)
      seat = plan.seat;
    else if (plan.seat < 0 && f.capacity > 0)
      seat = std::uniform_int_distribution<int>(1, f.capacity)(rng);
    return priceSeat(seat, rep, fields);
  } catch (const db::Error& e) {
    refuse(e, rep);
    return false;
  }
}

bool Desk::priceSeat(int seat, SaleReport& rep, sale::SaleFlow::Fields& fields) {
  // Needs flow_ to exist and a trip chosen, since f.trip and the seat list belong to that choice.
  sale::SaleFlow& f = *flow_;
  const QDate day = today();
  rep.seat = seat;
  const QString seatText = seat != 0 ? QString::number(seat) : QString();
  // Seat 0 means nothing was proposed, so the sale stops as sold out before any check.
  if (seatText.isEmpty()) {
    rep.result = Result::NoFreeSeat;  // nothing free to propose: the window resets
    return false;
  }
  // Transit sales skip the seat field's check.
  if (!f.transit) {
    const QString seatRefusal =
        sale::SeatRefusal(seatText, f.capacity, f.seats, f.trip->freeDopSeat, false);
    if (!seatRefusal.isEmpty()) {
      base::messages().showMessage(seatRefusal);
      rep.result = Result::SeatRefused;
      return false;
    }
  }

  // Baggage left blank: the amount due is shown, then confirmed.
  sale::FareRecord fare;
  const sale::FareInput in = f.BuildFareInput(QString(), sale::Full, day);
  if (!sale::CalcFare(f.db(), in, f.settings().fare, fare)) {
    rep.result = Result::Refused;
    return false;
  }
  // fields is cleared first so that no value from an earlier sale reaches the confirmation.
  fields = {};
  fields.seatText = seatText;
  fields.amountText = base::moneyText(fare.total());
  return true;
}

SaleReport Desk::sellNext(int seat) {
  SaleReport rep;
  // Uses the instance left by the last sale, so a prior sell or openSale with a chosen trip is
  // required.
  rep.cruiseWork = flow_->cruiseWork;
  sale::SaleFlow::Fields fields;
  try {
    if (!priceSeat(seat, rep, fields)) return rep;
  } catch (const db::Error& e) {
    refuse(e, rep);
    return rep;
  }
  // Outside the try because confirm catches database errors itself.
  confirm(fields, rep);
  return rep;
}

void Desk::confirm(const sale::SaleFlow::Fields& fields, SaleReport& rep) {
  try {
    // The ticket, check, total and next seat are copied whatever the status, so a SeatTaken report
    // still carries nextSeat.
    const sale::SaleOutcome out = issue_->ConfirmSale(flow_->BuildRequest(fields, today()));
    rep.ticket = out.ticket;
    rep.checkInf = out.checkInf;
    rep.total = out.total;
    rep.nextSeat = out.nextSeat;
    switch (out.status) {
      case sale::SaleStatus::Sold:
        rep.result = Result::Sold;
        break;
      case sale::SaleStatus::SeatTaken:
        rep.result = Result::SeatTaken;
        break;
      case sale::SaleStatus::Refused:
        rep.result = Result::Refused;
        break;
      case sale::SaleStatus::NotRegistered:
        rep.result = Result::NotRegistered;
        break;
      case sale::SaleStatus::Unknown:
        rep.result = Result::Unknown;
        break;
    }
  } catch (const db::Error& e) {
    refuse(e, rep);
  }
}

void Desk::refuse(const db::Error& e, SaleReport& rep) {
  // As the sale window shows a database error and stays open.
  if (dm.DbStation.inTransaction()) dm.DbStation.rollback();
  base::messages().showMessage(e.text());
  rep.result = Result::Refused;
}

}  // namespace deskdriver
