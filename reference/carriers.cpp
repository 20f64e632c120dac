/*
 * Reads the carrier directory from the station database: carriers through one shared row reader,
 * and for one carrier its trips and buses, all with trimmed text. The trip query starts from the
 * carrier condition and appends the running-today conditions and their parameters only when asked,
 * before its order.
 */
#include "reference/carriers.h"

namespace reference {

// Shared by list and byReportCode, which select every CARRIER column.
std::vector<CarrierRow> Carriers::read(const QString& sql, const db::Params& p) {
  std::vector<CarrierRow> out;
  for (const db::Row& r : db_.query(sql, p)) {
    CarrierRow c;
    c.key = r.toInt(QStringLiteral("CARRIER"));
    c.kodRep = r.toInt(QStringLiteral("KOD_REP"));
    c.kod = r.toString(QStringLiteral("KOD")).trimmed();
    c.name = r.toString(QStringLiteral("NAME")).trimmed();
    c.adres = r.toString(QStringLiteral("ADRES")).trimmed();
    c.phone = r.toString(QStringLiteral("PHONE")).trimmed();
    c.director = r.toString(QStringLiteral("DIRECTOR")).trimmed();
    out.push_back(c);
  }
  return out;
}

std::vector<CarrierRow> Carriers::list(const QString& text, bool prefix) {
  const QString t = text.trimmed().toLower();
  if (t.isEmpty()) return read(QStringLiteral("SELECT * FROM CARRIER ORDER BY NAME"), {});
  // Here prefix gives "t%" and otherwise "%t%"; example: " Avto" without prefix gives "%avto%".
  return read(QStringLiteral("SELECT * FROM CARRIER WHERE LOWER(NAME) LIKE ? ORDER BY NAME"),
              {(prefix ? QString() : QStringLiteral("%")) + t + QStringLiteral("%")});
}

std::vector<CarrierRow> Carriers::byReportCode() {
  return read(QStringLiteral("SELECT * FROM CARRIER ORDER BY KOD_REP"), {});
}

std::vector<CarrierTrip> Carriers::trips(int carrier, bool all, const QDate& today, int station) {
  QString sql = QStringLiteral(
      "SELECT C.CRUISE, C.NOMER, C.VID_PERIOD, R.NAME FROM CRUISE C JOIN ROUTE R "
      "ON C.ROUTE = R.ROUTE WHERE C.CARRIER = ?");
  db::Params p{carrier};
  if (!all) {
    // A trip runs today when it has begun (INDAT on or before today) and has not ended
    // (OUTDAT on or after today).
    sql += QStringLiteral(
        " AND C.VID_PERIOD IS NOT NULL AND (C.OUTDAT IS NULL OR C.OUTDAT >= ?)"
        " AND (C.INDAT IS NULL OR C.INDAT <= ?) AND (R.OUT_ST <> ?)");
    // today is bound twice, for OUTDAT and for INDAT, then the station. A route whose OUT_ST is
    // NULL fails the <> test and is left out.
    p << today << today << station;
  }
  sql += QStringLiteral(" ORDER BY C.NOMER, C.CRUISE");
  std::vector<CarrierTrip> out;
  // cancelled is true exactly when VID_PERIOD is NULL, which only shows with `all` set, since the
  // other branch excludes such trips.
  for (const db::Row& r : db_.query(sql, p))
    out.push_back({r.toInt(QStringLiteral("CRUISE")), r.toString(QStringLiteral("NOMER")).trimmed(),
                   r.toString(QStringLiteral("NAME")).trimmed(),
                   r.isNull(QStringLiteral("VID_PERIOD"))});
  return out;
}

std::vector<CarrierBus> Carriers::buses(int carrier) {
  std::vector<CarrierBus> out;
  // The model is the directory's name when the bus's model exists, otherwise the name kept with
  // the bus.
  for (const db::Row& r : db_.query(
           "SELECT B.BUS, B.NOMER, COALESCE(M.NAME, B.NMARK_BUS) AS MODEL FROM BUS B "
           "LEFT JOIN MARK_BUS M ON M.MARK_BUS = B.MARK_BUS WHERE B.CARRIER = ? ORDER BY B.NOMER",
           {carrier}))
    out.push_back({r.toInt(QStringLiteral("BUS")), r.toString(QStringLiteral("NOMER")).trimmed(),
                   r.toString(QStringLiteral("MODEL")).trimmed()});
  return out;
}

}  // namespace reference
