/*
 * Reads the station's share and counting rules from the first SETTING row. It then sums the
 * carrier's part over one trip instance's tickets, adding each ticket's TICKET_DOP rows of KOD 1
 * through one extra query per ticket.
 */
#include "trips/carrier_share.h"

#include <QDate>

namespace trips {

CarrierShareSettings CarrierShareSettings::read(db::Database& db) {
  CarrierShareSettings s;
  auto row = db.first("SELECT ST_TAKE, CHECK_INF, VAL_KOD FROM SETTING ORDER BY SETTING");
  // With no SETTING row the defaults stand: no share is kept, every ticket counts, and VAL_KOD is
  // 1.
  if (!row) return s;
  s.stTake = row->toDouble("ST_TAKE");
  s.checkInf = row->flag("CHECK_INF");
  s.valKod = row->toInt("VAL_KOD");
  return s;
}

double CarrierShare(db::Database& db, int cruiseWork, const CarrierShareSettings& s) {
  QString sql =
      "SELECT TICKET, PRICE, PRICE_BAG, CUR_DAT FROM TICKET WHERE (CRUISE_WORK = ?) "
      "AND ((RET_TICKET = 0) OR (RET_TICKET IS NULL) OR (RET_TICKET_STATUS = 1)) "
      "AND ((PREV_TICKET_KOD = 0) OR (PREV_TICKET_KOD IS NULL))";
  if (s.checkInf) sql += " AND (CHECK_INF > 0) AND (CHECK_INF IS NOT NULL)";
  sql += " AND (SEAT IS NOT NULL)";
  const QDate hryvniaDay(2015, 9, 1);
  double sum = 0;
  for (const db::Row& t : db.query(sql, {cruiseWork})) {
    double price = t.toDouble("PRICE");
    double priceBag = t.toDouble("PRICE_BAG");
    // With VAL_KOD 2, price and baggage are doubled for a ticket dated before hryvniaDay; a ticket
    // with a null CUR_DAT is never doubled.
    if (s.valKod == 2 && !t.isNull("CUR_DAT") && t.toDate("CUR_DAT") < hryvniaDay) {
      price *= 2;
      priceBag *= 2;
    }
    const double extra =
        db.scalar("SELECT SUM(SUMMA) AS SUMMA FROM TICKET_DOP WHERE (TICKET = ?) AND (KOD = 1)",
                  {t.toInt("TICKET")})
            .toDouble();
    // Worked case: ST_TAKE 10, price 100, baggage 20 and extra 5 give 0.9 × 125 = 112.5.
    sum += (1 - s.stTake / 100) * (extra + priceBag + price);
  }
  return sum;
}

}  // namespace trips
