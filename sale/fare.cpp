/*
 * Computes the parts of one ticket's price from the trip's rates and the station settings, and
 * names the fare categories. ComputeFare uses neither the database nor messages. It splits the
 * list price into fare and station fee, adds commission for an advance sale, checks and prices the
 * baggage, applies the category, rounds each positive part, and adds value-added tax for one kind
 * of trip. CalcFare reads the trip's rates and shows the refusal, and FareTotal sums the record.
 * FareSettings comes either from the SETTING row or from the typed station settings.
 */
#include "sale/fare.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/messages.h"

namespace sale {

int TaxNumber(const QString& tripKind) {
  // The kind is trimmed, so padding around it still matches.
  return tripKind.trimmed() == QStringLiteral("ВНР") ? 1 : 3;
}

QString DiscountCategoryText(int index) {
  switch (index) {
    case Full:
      return QStringLiteral("Полный");
    case Reduced50:
      return QStringLiteral("Льготный - 50%");
    case FreeTravel:
      return QStringLiteral("Бесплатный");
    case Reduced75:
      return QStringLiteral("Льготный - 75%");
  }
  // An index outside the four categories gives an empty text.
  return {};
}

QStringList DiscountCategoryItems(bool stationHasKomission) {
  QStringList items{DiscountCategoryText(Full), DiscountCategoryText(Reduced50)};
  // The box index is the category index, so the two extra items must follow in enum order, 2 then
  // 3.
  if (stationHasKomission)
    items << DiscountCategoryText(FreeTravel) << DiscountCategoryText(Reduced75);
  return items;
}

FareSettings FareSettings::read(db::Database& db) {
  FareSettings s;
  auto row = db.first(
      "SELECT SUM_BG, KOL_BAGGAGE, YES_ST_TAKE, YES_KOMISSION, DOP_ST_TAKE, NDS, BAG_PROC "
      "FROM SETTING ORDER BY SETTING");
  // Without a settings row every field keeps its default: tax is 0 and the baggage limit is 2.
  if (!row) return s;
  // A null SUM_BG leaves sumBg empty, so baggage is priced from the trip's rate.
  if (!row->isNull("SUM_BG")) s.sumBg = row->toDouble("SUM_BG");
  s.kolBaggage = row->toInt("KOL_BAGGAGE");
  s.yesStTake = row->flag("YES_ST_TAKE");
  s.yesKomission = row->flag("YES_KOMISSION");
  s.dopStTake = row->toDouble("DOP_ST_TAKE");
  s.nds = row->toDouble("NDS");
  s.bagProc = row->toDouble("BAG_PROC");
  return s;
}

FareSettings FareSettings::from(const desk::StationSettings& t) {
  FareSettings s;
  s.sumBg = t.sumBg;
  s.kolBaggage = t.kolBaggage;
  s.yesStTake = t.yesStTake;
  s.yesKomission = t.yesKomission;
  s.dopStTake = t.dopStTake;
  s.nds = t.nds;
  s.bagProc = t.bagProc;
  return s;
}

FareOutcome ComputeFare(const FareInput& in, const FareRates& rates, const FareSettings& s) {
  FareOutcome out;
  FareRecord& f = out.fare;
  f.category = in.category;

  // rprice includes the station fee as a percent of the fare, so the fare is rprice / (1 +
  // stTake/100). A price of 110 with a 10% fee gives fare 100 and fee 10.
  f.fare = in.rprice / (rates.stTake / 100 + 1);
  f.stTake = rates.stTake / 100 * f.fare;
  // Commission applies only when the chosen date is after the desk's date.
  f.komission = in.today >= in.date ? 0.0 : rates.komission / 100 * f.fare;

  // The field takes digits only; anything it cannot hold as a number is over the limit.
  const QString bg = in.baggageText.trimmed();
  qlonglong pieces = 0;
  bool numberOk = true;
  // Blank means 0 pieces. Any other text that is not an integer clears numberOk.
  if (!bg.isEmpty()) pieces = bg.toLongLong(&numberOk);
  const int limit = s.baggageLimit();
  // A negative count is refused as well. The early return leaves ok false and the record only
  // partly filled.
  if (!numberOk || pieces < 0 || pieces > limit) {
    out.refusal = QStringLiteral(" Максимально мест ") + QString::number(limit);
    return out;
  }
  f.baggage = static_cast<int>(pieces);

  // The pieces are priced by the first rule that applies: a positive per-piece price from
  // settings, then a fixed per-piece rate from the trip, then the rate as a percent of the
  // undiscounted fare per piece. For example, 2 pieces at 5% of a fare of 100 cost 10.
  if (s.sumBg && *s.sumBg > 0)
    f.priceBag = f.baggage * *s.sumBg;
  else if (rates.baggageFix)
    f.priceBag = f.baggage * rates.baggage;
  else
    f.priceBag = rates.baggage / 100 * f.baggage * f.fare;

  // discount keeps the fare before the category. At 50%, a fare of 100 becomes 50, and the fee of
  // 10 becomes 5 with yesStTake or 0 without it. Commission stays only with yesKomission.
  switch (in.category) {
    case Reduced50:
      f.discount = f.fare;
      f.fare = f.fare / 2;
      f.stTake = s.yesStTake ? f.stTake / 2 : 0.0;
      if (!s.yesKomission) f.komission = 0;
      break;
    case FreeTravel:
      f.discount = f.fare;
      f.fare = 0;
      f.stTake = 0;
      if (!s.yesKomission) f.komission = 0;
      break;
    case Reduced75:
      f.discount = f.fare;
      // Keeps three quarters: a fare of 100 becomes 75, and the fee of 10 becomes 7.5 with
      // yesStTake.
      f.fare = f.fare * 0.75;
      f.stTake = s.yesStTake ? f.stTake * 0.75 : 0.0;
      if (!s.yesKomission) f.komission = 0;
      break;
    default:
      f.discount = 0;
      break;
  }

  // Rounding follows the category, so each part is rounded once after all scaling.
  if (f.fare > 0) f.fare = base::moneyRounded(f.fare);
  if (f.stTake > 0) f.stTake = base::moneyRounded(f.stTake);
  if (f.komission > 0) f.komission = base::moneyRounded(f.komission);
  if (f.priceBag > 0) f.priceBag = base::moneyRounded(f.priceBag);

  f.taxNumber = TaxNumber(in.tripKind);
  if (f.taxNumber == 1) {
    // Tax is nds% of dopStTake% of the rounded fare: nds 20 and dopStTake 10 on a fare of 100 give
    // 2. Baggage tax is computed the same way with bagProc.
    f.nds = s.nds / 100 * (s.dopStTake / 100 * f.fare);
    f.ndsBag = s.nds / 100 * (s.bagProc / 100 * f.priceBag);
  } else {
    f.nds = 0;
    f.ndsBag = 0;
  }
  if (f.nds > 0) f.nds = base::moneyRounded(f.nds);
  if (f.ndsBag > 0) f.ndsBag = base::moneyRounded(f.ndsBag);
  f.ndsText = base::moneyText(f.nds);
  f.ndsBagText = base::moneyText(f.ndsBag);
  out.ok = true;
  return out;
}

bool CalcFare(db::Database& db, const FareInput& in, const FareSettings& s, FareRecord& out) {
  // Database errors from reading the rates propagate. out is written only when the computation
  // succeeds.
  const FareRates rates = trips::TripRates(db, in.trip, in.departure, in.date);
  FareOutcome r = ComputeFare(in, rates, s);
  if (!r.ok) {
    base::messages().showMessage(r.refusal);
    return false;
  }
  out = r.fare;
  return true;
}

std::optional<double> FareTotal(db::Database& db, const FareInput& in, const FareSettings& s) {
  FareRecord f;
  if (!CalcFare(db, in, s, f)) return std::nullopt;
  return f.total();
}

double TripListPrice(double rprice, double rkomis, const QDate& date, const QDate& today) {
  // Commission is added only for a date after today.
  return date <= today ? rprice : rprice + rkomis;
}

}  // namespace sale
