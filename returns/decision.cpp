#include "returns/decision.h"

namespace returns {

namespace {

const QString kDisrupted = QStringLiteral("РС");
const QString kDeparted = QStringLiteral("РО");

const QString kPastDate = QStringLiteral(
    "Дата допустима только при срыве рейса  \n\rи наличии ведомости на станции возврата билета ");
const QString kNoCash = QStringLiteral(" Недостаточно денег в кассе ");
const QString kDepartedClosed = QStringLiteral(" РЕЙС ОТПРАВЛЕН И ВЕДОМОСТЬ УЖЕ ЗАКРЫТА ");
const QString kBusGone = QStringLiteral("Автобус уже отправлен \n\r Прием билетов прекращен ");
const QString kThreeHours = QStringLiteral(" Прошло больше 3 часов ");
const QString kDateGone = QStringLiteral(" Текущая дата больше даты отправления ");
const QString kClosedNotDeparted = QStringLiteral(" Ведомость рейса закрыта ");
const QString kBadPercent = QStringLiteral(" Недопустимый процент удержания ");

// A sale paid by card is refunded to the card within this many whole minutes.
constexpr qint64 kCardMinutes = 3;
// Departure this far ahead keeps 10 %, closer 20 %, closer still 30 %.
constexpr qint64 kTenPercentMinutes = 120;
constexpr qint64 kTwentyPercentMinutes = 10;
// A late passenger is taken back this long after departure.
constexpr qint64 kLateMinutes = 180;

QString amountText(Kopecks k) {
  return base::kopecksText(k);
}

Decision refused(Decision d, const QString& message, bool onInfoLine = false) {
  d.regime = Regime::Refused;
  d.mode = 0;
  (onInfoLine ? d.info : d.message) = message;
  return d;
}

// The drawer must hold what the receipts pay out (the whole total first, a retention receipt
// takes the kept part back afterwards) and what is left beyond the float; a card refund takes
// nothing from the drawer. The card's own limit is asked about.
bool moneyChecks(const DecisionInput& in, Decision& d) {
  if (!d.cardRefund) {
    if (d.refund > d.available || d.payout > in.registerCash) {
      d = refused(d, kNoCash, true);
      return false;
    }
    return true;
  }
  if (in.cardAvailable && d.refund > *in.cardAvailable) {
    d.askCashInstead = true;
    d.regime = Regime::Refused;
    d.mode = 0;
    return false;
  }
  return true;
}

Decision confirmDeduction(const DecisionInput& in, Decision d, int percent, bool late) {
  const TicketMoney& t = in.money;
  d.percent = percent;
  d.late = late;
  d.mode = modeOf(percent, late);
  if (d.mode == 0) return refused(d, kBadPercent);
  // With TIME_RET_TICKET set nothing of the fare is kept; the fees still are.
  d.withhold = !in.timeRetTicket.has_value();
  d.keptShare =
      d.withhold ? base::moneyKopecks(base::profitRound(t.price / 100.0 * percent / 100.0)) : 0;
  d.keptVat = d.withhold ? base::moneyKopecks(t.nds / 100.0 * percent / 100.0) : 0;
  d.kept = t.stTake + t.komission + d.keptShare + d.keptVat;
  d.refund = t.itogo - d.kept;
  d.payout = t.itogo;
  if (!moneyChecks(in, d)) return d;
  d.regime = Regime::Percent;
  d.info = d.withhold ? QStringLiteral("УДЕРЖИВАЮТСЯ ") + QString::number(percent) +
                            QStringLiteral("% И СБОРЫ .") +
                            (late ? QStringLiteral("РЕЕСТР ОПОЗДАВШИХ ") : QString()) +
                            QStringLiteral(" УДЕРЖАНО ") + amountText(d.kept)
                      : QStringLiteral("ПРИЕМ БЕЗ УДЕРЖАНИЙ");
  ReturnRecord& r = d.record;
  r.summa = t.price - d.keptShare + t.priceBag;
  r.price = t.price;
  r.priceBag = t.priceBag;
  r.profit = d.keptShare;
  r.nds = t.nds - d.keptVat;
  r.ndsBag = t.ndsBag;
  r.copyItogo = r.summa;
  return d;
}

Decision noDeduction(const DecisionInput& in, Decision d) {
  const TicketMoney& t = in.money;
  const bool disrupted = in.trip.status == kDisrupted;
  if (in.basisGiven && in.trip.status == kDeparted && !in.remote)
    return refused(d, kDepartedClosed);
  // A ticket without a fare on a trip that ran keeps its commission: the refund receipt pays
  // out only the rest, and the record says so.
  const Kopecks keptCommission = (t.price == 0 && !disrupted) ? t.komission : 0;
  d.kept = keptCommission;
  d.refund = t.itogo - keptCommission;
  d.payout = d.refund;
  if (!moneyChecks(in, d)) return d;
  d.regime = Regime::NoDeduction;
  d.info = (t.price == 0 && t.komission > 0) ? QStringLiteral("УДЕРЖИВАЮТСЯ ТОЛЬКО СБОРЫ ")
                                             : QStringLiteral("ПРИЕМ БЕЗ УДЕРЖАНИЙ ");
  ReturnRecord& r = d.record;
  r.summa = d.refund;
  r.price = t.price;
  r.stTake = t.stTake;
  r.komission = t.komission - keptCommission;
  r.priceBag = t.priceBag;
  r.nds = t.nds;
  r.ndsBag = t.ndsBag;
  r.copyItogo = d.refund;
  return d;
}

Decision feesKept(const DecisionInput& in, Decision d) {
  const TicketMoney& t = in.money;
  d.kept = t.stTake + t.komission;
  d.refund = t.itogo - d.kept;
  d.payout = t.itogo;
  if (!moneyChecks(in, d)) return d;
  d.regime = Regime::FeesKept;
  d.mode = 1;
  d.info = QStringLiteral("УДЕРЖИВАЮТСЯ ТОЛЬКО СБОРЫ  УДЕРЖАНО ") + amountText(d.kept);
  ReturnRecord& r = d.record;
  r.summa = t.price + t.priceBag + t.nds + t.ndsBag;
  r.price = t.price;
  r.priceBag = t.priceBag;
  r.nds = t.nds;
  r.ndsBag = t.ndsBag;
  r.copyItogo = t.price + t.priceBag;
  return d;
}

// The bus left: a passenger who missed it is taken back for a while after the actual departure.
Decision latePassenger(const DecisionInput& in, Decision d) {
  if (in.trip.status != kDeparted || !in.trip.actualDeparture.isValid())
    return refused(d, kClosedNotDeparted);
  const qint64 f = wholeMinutes(QDateTime(in.now.date(), in.trip.actualDeparture), in.now);
  if (f >= kLateMinutes) return refused(d, kThreeHours);
  if (in.timeRetTicket) return refused(d, kBusGone);
  return confirmDeduction(in, d, 30, true);
}

Decision tripDay(const DecisionInput& in, Decision d) {
  const QDateTime departure(in.now.date(), in.trip.departure);
  if (in.now <= departure) {
    const qint64 ahead = wholeMinutes(in.now, departure);
    if (in.timeRetTicket && ahead < *in.timeRetTicket)
      return refused(d, QStringLiteral("Время до отправления автобуса меньше ") +
                            QString::number(*in.timeRetTicket) + QStringLiteral(" минут") +
                            QStringLiteral("\n\r") + QStringLiteral(" Прием билетов прекращен "));
    const int p = ahead >= kTenPercentMinutes ? 10 : ahead >= kTwentyPercentMinutes ? 20 : 30;
    return confirmDeduction(in, d, p, false);
  }
  if (in.timeRetTicket) return refused(d, kBusGone);
  if (wholeMinutes(departure, in.now) < kLateMinutes) return confirmDeduction(in, d, 30, true);
  return refused(d, kThreeHours);
}

}  // namespace

qint64 wholeMinutes(const QDateTime& from, const QDateTime& to) {
  return from.secsTo(to) / 60;
}

int modeOf(int percent, bool late) {
  switch (percent) {
    case 10:
      return late ? 0 : 2;
    case 20:
      return late ? 0 : 3;
    case 30:
      return late ? 5 : 4;
    default:
      return 0;
  }
}

int percentOf(int mode) {
  switch (mode) {
    case 2:
      return 10;
    case 3:
      return 20;
    case 4:
    case 5:
      return 30;
    default:
      return 0;
  }
}

Decision decideReturn(const DecisionInput& input) {
  DecisionInput in = input;
  in.trip.status = in.trip.status.trimmed();
  Decision d;
  const TicketMoney& t = in.money;
  const TripFacts& trip = in.trip;
  const QDate today = in.now.date();
  const bool disrupted = trip.status == kDisrupted;
  d.record.disrupted = disrupted;

  d.closed = trip.closed.has_value() && trip.closed->trimmed() != QStringLiteral("F");
  // A ticket sold elsewhere for a stop other than ours: our closing of the statement is not
  // its trip's.
  if (trip.sellingStation >= 1 && trip.fromStation != in.homeStation) d.closed = false;

  if (today > trip.date && (!disrupted || in.remote)) return refused(d, kPastDate);

  d.extraSeat = trip.seat > trip.busSeats && trip.firstAllotted == 0 && trip.lastAllotted == 0;

  if (t.price == 0 && t.priceBag == 0 && !disrupted) {
    d.regime = Regime::ZeroFare;
    d.kept = t.itogo;
    return d;
  }

  d.available = in.registerCash - (in.remote ? 0 : in.keepInRegister);
  const qint64 sinceSale = wholeMinutes(in.soldAt, in.now);
  d.cardRefund = in.paidByCard && !in.cashInstead && sinceSale <= kCardMinutes;

  if (in.percentOverride) return confirmDeduction(in, d, *in.percentOverride, false);

  if (t.price == 0 || disrupted || (sinceSale <= kCardMinutes && !d.closed) || in.basisGiven ||
      d.extraSeat)
    return noDeduction(in, d);

  if (!trip.status.isEmpty() && d.closed) return latePassenger(in, d);

  if (today < in.typedDate) return feesKept(in, d);
  if (today == in.typedDate) return tripDay(in, d);
  return refused(d, kDateGone);
}

}  // namespace returns
