// A sale statement's ticket reads and corrections. Every list (the statement, the period's
// sales, the receipt search) and every correction reads its tickets through the one row reader
// at the top of this file, and each correction re-reads and locks the rows the reads describe
// and journals itself, so they stay in one file (some 900 lines, the ticket entered by hand
// while linked to another station the largest piece) rather than share the reader through a
// header of its own; the instance-level pieces are in statement_instances.cpp, the further
// pages in statement_pages.cpp, the printed reports in sale/ui/statement_reports.cpp.
#include "sale/statement.h"

#include <algorithm>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/rights.h"
#include "money/journal.h"
#include "sale/ticket_home_copy.h"
#include "trips/instances.h"
#include "trips/seats.h"

namespace sale {

namespace {

// Shown by deleteTicket, setReceiptNumber and moveTicket when the key reads no ticket row;
// releaseHold returns false without a message in that case.
const QString kNoTicket = QStringLiteral(" Билет не найден ");
// Shown by deleteTicket both before deleting and when its guarded DELETE removes nothing, by
// deleteHomeCopy when this station's copy carries a receipt or a reconcile mark, and by
// releaseHold.
const QString kHasReceipt = QStringLiteral(
    " Билет с номером чека удалять нельзя: чек мог быть напечатан. Исправьте номер чека или "
    "оформите возврат ");
// Shown when deleteTicket is called without anyTicket on a ticket whose cancelledBooking() is
// true; only the anyTicket path deletes such rows.
const QString kNotDeletable = QStringLiteral(" Этот билет удаляется только через Ctrl+F2 ");

// The columns every ticket read takes, with the names the lists show.
const QString kTicketSelect = QStringLiteral(
    "SELECT T.TICKET, T.DAT, T.SEAT, T.CHECK_INF, T.RECONCILE, T.CHECKOUT, T.CASHIER, "
    "C.NAME AS NCASHIER, T.FROM_ST, T.TO_ST, F.NAME AS NFROM, D.NAME AS NTO, T.PRICE, "
    "T.ST_TAKE, T.KOMISSION, T.PRICE_BAG, T.ITOGO, T.BAGGAGE, T.DISCOUNT, T.DOC_DISCOUNT, "
    "T.PREV_TICKET, T.PREV_TICKET_KOD, T.BLK, T.RET_TICKET, T.RET_TICKET_STATUS, "
    "T.INF_TICKET, T.TERMINAL, T.DISP, P.NAME AS NDISP, T.STATION, T.NDS, T.NDS_BAG, "
    "T.Z_OTCH, T.DOP_SEAT, T.PREV_TICKET_FIO, T.INF_DOC, T.DOC, T.FIO, T.BIRTH, "
    "RT.DAT AS RET_DAT, RT.CHECK_INF AS RET_CHECK, RC.NAME AS NRET_CASHIER, "
    // STATION holds the selling station's network code; this station's own code names nothing.
    "(SELECT FIRST 1 S.NAME FROM STATION S "
    "WHERE S.KOD = LPAD(CAST(T.STATION AS VARCHAR(11)), 7, '0') AND T.STATION <> "
    "COALESCE((SELECT FIRST 1 G.KOD_REPORT FROM SETTING G), 0)) AS NSOLD_THROUGH, "
    "CASE WHEN T.FROM_ST <> COALESCE((SELECT FIRST 1 G.STATION FROM SETTING G), 0) "
    "THEN F.NAME END AS NVED "
    "FROM TICKET T "
    "LEFT JOIN CASHIER C ON C.CASHIER = T.CASHIER "
    "LEFT JOIN CASHIER P ON P.CASHIER = T.DISP "
    "LEFT JOIN RET_TICKET RT ON RT.RET_TICKET = T.RET_TICKET AND T.RET_TICKET > 0 "
    "LEFT JOIN CASHIER RC ON RC.CASHIER = RT.CASHIER "
    "LEFT JOIN STATION F ON F.STATION = T.FROM_ST "
    "LEFT JOIN STATION D ON D.STATION = T.TO_ST ");

// Money columns come back as decimal amounts; every sum in StatementTicket goes through
// base::moneyKopecks, so the totals add whole kopecks rather than doubles.
base::Kopecks kopecks(const db::Row& r, const QString& column) {
  return base::moneyKopecks(r.toDouble(column));
}

// Maps one row of kTicketSelect onto a StatementTicket, so every query fed to it must select each
// column and alias named here (NCASHIER, NSOLD_THROUGH, NVED, RET_DAT and the rest). A field added
// here needs its column in kTicketSelect as well.
StatementTicket ticketOf(const db::Row& r) {
  StatementTicket t;
  t.ticket = r.toInt("TICKET");
  t.dat = r.toDateTime("DAT");
  // A null SEAT and seat 0 are kept apart: seatView shows nothing for a null seat, and
  // StatementTotalsOf counts only seated rows whose seat is nonzero.
  t.hasSeat = !r.isNull("SEAT");
  t.seat = r.toInt("SEAT");
  t.checkInf = r.toInt("CHECK_INF");
  // Only whether RECONCILE is set is kept; the guarded deletes below test RECONCILE IS NULL in the
  // same way.
  t.reconcile = !r.isNull("RECONCILE");
  t.checkout = r.toInt("CHECKOUT");
  t.cashier = r.toInt("CASHIER");
  t.cashierName = r.toString("NCASHIER");
  t.from = r.toInt("FROM_ST");
  t.to = r.toInt("TO_ST");
  t.fromName = r.toString("NFROM");
  t.toName = r.toString("NTO");
  t.price = kopecks(r, "PRICE");
  t.stTake = kopecks(r, "ST_TAKE");
  t.komission = kopecks(r, "KOMISSION");
  t.priceBag = kopecks(r, "PRICE_BAG");
  t.itogo = kopecks(r, "ITOGO");
  t.baggage = r.toInt("BAGGAGE");
  t.discount = r.toInt("DISCOUNT");
  t.docDiscount = r.toString("DOC_DISCOUNT");
  t.prevTicket = r.toInt("PREV_TICKET");
  t.prevTicketKod = r.toInt("PREV_TICKET_KOD");
  // Text fields are trimmed once here, so every reader of the struct sees them without surrounding
  // spaces.
  t.blk = r.toString("BLK").trimmed();
  t.retTicket = r.toInt("RET_TICKET");
  t.retStatus = r.toInt("RET_TICKET_STATUS");
  t.infTicket = r.toInt("INF_TICKET");
  t.terminal = r.toInt("TERMINAL");
  t.disp = r.toInt("DISP");
  t.dispName = r.toString("NDISP");
  t.station = r.toInt("STATION");
  // The name is non-empty only when STATION holds a code other than this database's KOD_REPORT, as
  // the subselect in kTicketSelect requires.
  t.soldThrough = r.toString("NSOLD_THROUGH");
  // NVED is the departure station's name only when FROM_ST differs from the SETTING station;
  // otherwise it is empty.
  t.fromElsewhere = r.toString("NVED");
  t.nds = kopecks(r, "NDS");
  t.ndsBag = kopecks(r, "NDS_BAG");
  t.zOtch = r.toInt("Z_OTCH");
  t.dopSeat = r.toInt("DOP_SEAT");
  t.prevTicketFio = r.toString("PREV_TICKET_FIO").trimmed();
  t.infDoc = r.toString("INF_DOC").trimmed();
  t.doc = r.toString("DOC").trimmed();
  t.fio = r.toString("FIO").trimmed();
  t.birth = r.toDate("BIRTH");
  // The return fields come from LEFT JOINs on RET_TICKET, so a ticket that was never returned
  // reads them as empty text, zero and an invalid date.
  t.retCashierName = r.toString("NRET_CASHIER");
  t.retCheckInf = r.toInt("RET_CHECK");
  t.retDat = r.toDateTime("RET_DAT");
  return t;
}

// Keeps the query's row order, which each caller sets with its ORDER BY.
std::vector<StatementTicket> ticketsOf(const db::Rows& rows) {
  std::vector<StatementTicket> out;
  out.reserve(rows.size());
  for (const db::Row& r : rows) out.push_back(ticketOf(r));
  return out;
}

// Matches only procedure exceptions raised by name; any other error kind never matches, even when
// its text is the same.
bool isException(const db::Error& e, const char* name) {
  return e.kind() == db::ErrorKind::UserException && e.exceptionName() == QLatin1String(name);
}

// The seat procedures' refusals a user can act on, with the text for a seat already taken;
// empty for any other error.
QString seatRefusal(const db::Error& e, const QString& seatTaken) {
  // The caller supplies the wording for a taken seat, because a manual ticket and a move describe
  // that refusal differently.
  if (isException(e, "SEAT_TAKEN")) return seatTaken;
  if (isException(e, "SEAT_OUTSIDE_BUS"))
    return QStringLiteral(" Превышение допустимого к-ва мест ");
  if (isException(e, "INSTANCE_CLOSED")) return QStringLiteral(" Ведомость уже закрыта ");
  if (isException(e, "DOP_SEAT_FULL")) return QStringLiteral("Все билеты проданы ");
  return {};
}

// Converts kopecks back to the decimal amount the columns and procedures take, keeping the sign:
// 12345 gives 123.45 and -500 gives -5.0.
double money(base::Kopecks k) {
  return double(k) / 100.0;
}

}  // namespace

// Builds the seat picture row by row, with kStatementGridColumns cells in each row. Seat n lands
// at row (n-1)/columns and column (n-1)%columns. A taken seat shows "XX", a free seat shows its
// number, and cells past the last seat keep " X ". A nonpositive seat count falls back to
// kStatementDefaultSeats, and any count is capped at kStatementMaxSeats.
std::vector<QStringList> StatementSeatGrid(int seats, const std::vector<int>& takenSeats) {
  if (seats <= 0) seats = kStatementDefaultSeats;
  seats = std::min(seats, kStatementMaxSeats);
  // Ceiling division with a floor of seven rows, so small buses still fill a grid of the same
  // minimum height.
  const int rows = std::max(7, (seats + kStatementGridColumns - 1) / kStatementGridColumns);
  std::vector<QStringList> grid(size_t(rows),
                                QStringList(kStatementGridColumns, QStringLiteral(" X ")));
  for (int seat = 1; seat <= seats; ++seat) {
    // A linear search for each seat: takenSeats need not be sorted, duplicates do no harm, and
    // numbers outside 1..seats are never looked up.
    const bool taken = std::find(takenSeats.begin(), takenSeats.end(), seat) != takenSeats.end();
    grid[size_t((seat - 1) / kStatementGridColumns)][(seat - 1) % kStatementGridColumns] =
        taken ? QStringLiteral("XX") : QString::number(seat);
  }
  return grid;
}

QString StatementInstance::roll(int width) const {
  // Zero-pads the instance number, so 42 at width 6 gives "000042"; a number longer than width is
  // not cut, since rightJustified truncates only when asked.
  return QString::number(cruiseWork).rightJustified(width, QLatin1Char('0'));
}

// Seats below -500 show the removal text even when hasSeat is set. For a transit instance the
// stored number is shown negated, so seat -3 reads "3".
QString StatementTicket::seatView(bool transit) const {
  if (seat < -500) return QStringLiteral("Снято");
  if (!hasSeat) return {};
  return QString::number(transit ? -seat : seat);
}

// Only rows with PREV_TICKET_KOD of 1 or more carry booking text. Kinds 1 to 4 get a label; any
// other kind leaves the label empty, so the result is a space followed by the dispatcher's name.
QString StatementTicket::bookingInfo() const {
  if (prevTicketKod < 1) return {};
  QString kind;
  switch (prevTicket) {
    case 1:
      kind = QStringLiteral("Снять за 1 час ");
      break;
    case 2:
      kind = QStringLiteral("Снять за 15 мин ");
      break;
    case 3:
      kind = QStringLiteral("Не снимать бронь ");
      break;
    case 4:
      kind = QStringLiteral("Снять за 24 часа ");
      break;
    default:
      break;
  }
  return kind + QLatin1Char(' ') + dispName;
}

// Built from the joined return row: the returning cashier, the return receipt and the return time
// to the minute.
QString StatementTicket::returnInfo() const {
  if (!returned()) return {};
  return retCashierName + QStringLiteral(" Чек ") + QString::number(retCheckInf) +
         QStringLiteral(" от ") + retDat.toString(QStringLiteral("dd.MM.yy HH:mm "));
}

// Discount codes 0 to 3 have names; any other code is shown as its number.
QString StatementTicket::discountName() const {
  switch (discount) {
    case 0:
      return QStringLiteral("Полный");
    case 1:
      return QStringLiteral("Льготный");
    case 2:
      return QStringLiteral("Бесплатный");
    case 3:
      return QStringLiteral("Бесплатный (инв войны)");
    default:
      return QString::number(discount);
  }
}

// Money is summed over every row. The ticket count skips seatless rows, such as the sums addSum
// inserts, and seat-0 rows, so a statement's count and its money can cover different rows.
StatementTotals StatementTotalsOf(const std::vector<StatementTicket>& rows) {
  StatementTotals s;
  for (const StatementTicket& t : rows) {
    if (t.hasSeat && t.seat != 0) ++s.tickets;
    s.baggage += t.baggage;
    s.price += t.price;
    s.stTake += t.stTake;
    s.komission += t.komission;
    s.priceBag += t.priceBag;
    s.itogo += t.itogo;
  }
  return s;
}

// Keeps a reference to the desk data module, so the book must not outlive it.
StatementBook::StatementBook(desk::TDmSt& dm) : dm_(dm) {}

// Every read and correction in this file goes to DbStation. While linked this is the other
// station's database: addManualTicketLinked calls it remote and writes this station's copy to
// DbCousin, and hasAnyRight reads rights from HomeBase.
db::Database& StatementBook::db() {
  return dm_.DbStation;
}

// Reads the instance in one query. SEL_TICKET is counted live from tickets that have a receipt,
// are not returned and have a positive seat. The carrier and the bus model prefer the instance's
// own over the trip's through COALESCE. Returns nullopt when no row exists; database errors reach
// the caller.
std::optional<StatementInstance> StatementBook::instance(int cruiseWork) {
  auto r = db().first(
      "SELECT W.CRUISE_WORK, W.CRUISE, W.DAT, W.SEAT, W.TIME_DEP, W.TIME_ARR, W.CLOSED, "
      "W.TICKET_SEL, W.TICKET_BRON, W.NOMER_BUS, W.FIO_DRIVER, W.STATUS, W.TIME_DEP_FACT, "
      "W.SEAT_ST, W.DOP_SEAT, W.SEL_DOP_SEAT, C.NOMER, C.TRANSIT, R.NAME AS NROUTE, "
      "K.NAME AS NCARRIER, M.NAME AS NMARK, "
      "(SELECT COUNT(*) FROM TICKET T WHERE T.CRUISE_WORK = W.CRUISE_WORK AND T.CHECK_INF > 0 "
      "AND (T.RET_TICKET = 0 OR T.RET_TICKET IS NULL) AND T.SEAT > 0) AS SEL_TICKET "
      "FROM CRUISE_WORK W LEFT JOIN CRUISE C ON C.CRUISE = W.CRUISE "
      "LEFT JOIN ROUTE R ON R.ROUTE = C.ROUTE "
      "LEFT JOIN CARRIER K ON K.CARRIER = COALESCE(W.CARRIER, C.CARRIER) "
      "LEFT JOIN MARK_BUS M ON M.MARK_BUS = COALESCE(W.MARK_BUS, C.MARK_BUS) "
      "WHERE W.CRUISE_WORK = ?",
      {cruiseWork});
  if (!r) return std::nullopt;
  StatementInstance i;
  i.cruiseWork = r->toInt("CRUISE_WORK");
  i.trip = r->toInt("CRUISE");
  i.date = r->toDate("DAT");
  i.seats = r->toInt("SEAT");
  i.departure = r->toTime("TIME_DEP");
  i.arrival = r->toTime("TIME_ARR");
  i.closed = r->flag("CLOSED");
  i.soldStored = r->toInt("TICKET_SEL");
  i.bookedStored = r->toInt("TICKET_BRON");
  i.nomerBus = r->toString("NOMER_BUS").trimmed();
  i.driver = r->toString("FIO_DRIVER").trimmed();
  i.status = r->toString("STATUS").trimmed();
  i.departureFact = r->toTime("TIME_DEP_FACT");
  i.standing = r->toInt("SEAT_ST");
  i.extraSeats = r->toInt("DOP_SEAT");
  i.extraSold = r->toInt("SEL_DOP_SEAT");
  i.selTicket = r->toInt("SEL_TICKET");
  i.nomer = r->toString("NOMER");
  i.transit = r->flag("TRANSIT");
  i.route = r->toString("NROUTE");
  i.carrier = r->toString("NCARRIER");
  i.busModel = r->toString("NMARK");
  // The schedule is computed only when a time is missing, and then it fills only the time that is
  // null, leaving a stored time untouched.
  if (r->isNull("TIME_DEP") || r->isNull("TIME_ARR")) {
    const trips::CruiseTimesResult times =
        trips::CruiseTimes(db(), i.trip, trips::TripSettings::read(db()));
    if (r->isNull("TIME_DEP")) i.departure = times.departure;
    if (r->isNull("TIME_ARR")) i.arrival = times.arrival;
  }
  return i;
}

// Returns 0 when no trip has the trimmed number; otherwise it returns what FindCruise_Work gives
// for that date, and moveTicket treats 0 from either source as no instance.
int StatementBook::findInstance(const QString& nomer, const QDate& date) {
  const QVariant trip = db().scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = ?", {nomer.trimmed()});
  if (trip.isNull()) return 0;
  return trips::FindCruise_Work(db(), trip.toInt(), date);
}

// Every ticket of the instance, including returns, holds and sum rows, ordered by seat and then
// key; the baggage extras (KOD 1) are merged in afterwards.
std::vector<StatementTicket> StatementBook::tickets(int cruiseWork) {
  std::vector<StatementTicket> rows = ticketsOf(db().query(
      kTicketSelect + "WHERE T.CRUISE_WORK = ? ORDER BY T.SEAT, T.TICKET", {cruiseWork}));
  // The baggage extras of the whole instance at once, not a read per ticket.
  const db::Rows extras = db().query(
      "SELECT D.TICKET, COUNT(*) AS KOL_DOP, SUM(D.SUMMA) AS SUM_DOP FROM TICKET_DOP D "
      "JOIN TICKET T ON T.TICKET = D.TICKET WHERE T.CRUISE_WORK = ? AND D.KOD = 1 "
      "GROUP BY D.TICKET",
      {cruiseWork});
  // Each extras row is matched to its ticket by key. Tickets without extras keep the struct's
  // defaults, and the cost grows as extras times tickets.
  for (const db::Row& e : extras)
    for (StatementTicket& t : rows)
      if (t.ticket == e.toInt("TICKET")) {
        t.extras = e.toInt("KOL_DOP");
        t.extrasSum = kopecks(e, "SUM_DOP");
      }
  return rows;
}

// Only the rows a statement prints: not returned, or returned with status 1; not a booking, except
// paid kinds; seated with a nonzero seat; and not held.
std::vector<StatementTicket> StatementBook::statementRows(int cruiseWork) {
  // Bookings of kinds 3 and 7 stand for sold seats on the statement, receipt or not.
  QString where = QStringLiteral(
      "WHERE T.CRUISE_WORK = ? "
      "AND (T.RET_TICKET = 0 OR T.RET_TICKET IS NULL OR T.RET_TICKET_STATUS = 1) "
      "AND (T.PREV_TICKET_KOD = 0 OR T.PREV_TICKET_KOD IS NULL OR T.PREV_TICKET IN (3, 7)) ");
  // With the receipt setting on, a ticket also needs a receipt number, unless it is a paid
  // booking.
  if (dm_.QSetting.typed().checkInf)
    where += QStringLiteral("AND (T.CHECK_INF > 0 OR T.PREV_TICKET IN (3, 7)) ");
  where += QStringLiteral(
      "AND T.SEAT IS NOT NULL AND T.SEAT <> 0 AND (T.BLK IS NULL OR T.BLK = 'F') "
      "ORDER BY T.SEAT, T.TICKET");
  return ticketsOf(db().query(kTicketSelect + where, {cruiseWork}));
}

// A sale of the period, with or without a register: seated, not a hold, not a booking still
// unpaid (kinds 3 and 7 are paid).
const QString kSoldRow = QStringLiteral(
    "AND T.SEAT > 0 AND (T.BLK IS NULL OR T.BLK = 'F') "
    "AND (COALESCE(T.PREV_TICKET_KOD, 0) = 0 OR T.PREV_TICKET IN (3, 7)) ");

// Lists the sales of the period with their instance, trip number and departure date. A zero or
// false filter means the filter is not applied. Tickets with no instance still appear, because the
// instance and trip are LEFT JOINs.
std::vector<SoldTicket> StatementBook::soldInPeriod(const SoldFilter& f) {
  QString sql = kTicketSelect +
                QStringLiteral(
                    "LEFT JOIN CRUISE_WORK W ON W.CRUISE_WORK = T.CRUISE_WORK "
                    "LEFT JOIN CRUISE K ON K.CRUISE = W.CRUISE "
                    "WHERE T.DAT >= ? AND T.DAT < ? ") +
                kSoldRow;
  // The end date is inclusive: the upper bound is midnight of the day after, so from == to covers
  // exactly that one day.
  db::Params params{QDateTime(f.from, QTime(0, 0)), QDateTime(f.to.addDays(1), QTime(0, 0))};
  if (f.checkInf > 0) {
    sql += QStringLiteral("AND T.CHECK_INF = ? ");
    params << f.checkInf;
  }
  if (f.cashier > 0) {
    sql += QStringLiteral("AND T.CASHIER = ? ");
    params << f.cashier;
  }
  if (f.manual) sql += QStringLiteral("AND T.INF_TICKET = 1 ");
  if (f.terminal) sql += QStringLiteral("AND T.TERMINAL > 0 ");
  // Inserts the extra columns before the main FROM. Every subselect in kTicketSelect reads from
  // STATION or SETTING, so the text "FROM TICKET T " occurs only once.
  sql.replace(QStringLiteral("FROM TICKET T "),
              QStringLiteral(", W.CRUISE_WORK AS CW, W.DAT AS DAT_OUT, K.NOMER FROM TICKET T "));
  sql += QStringLiteral("ORDER BY T.DAT, T.TICKET");
  std::vector<SoldTicket> out;
  for (const db::Row& r : db().query(sql, params)) {
    SoldTicket s;
    s.ticket = ticketOf(r);
    s.cruiseWork = r.toInt("CW");
    s.nomer = r.toString("NOMER");
    s.departureDate = r.toDate("DAT_OUT");
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<SoldByCashier> StatementBook::soldByCashier(const QDate& from, const QDate& to) {
  // The cashiers of the whole period; the counts are of its first date only.
  std::vector<SoldByCashier> out;
  // Same inclusive-days bounds as soldInPeriod, over the whole period.
  const db::Params period{QDateTime(from, QTime(0, 0)), QDateTime(to.addDays(1), QTime(0, 0))};
  for (const db::Row& r :
       db().query("SELECT DISTINCT T.CASHIER FROM TICKET T WHERE T.DAT >= ? AND T.DAT < ? " +
                      kSoldRow + "AND T.CASHIER IS NOT NULL ORDER BY T.CASHIER",
                  period)) {
    SoldByCashier c;
    c.cashier = r.toInt("CASHIER");
    // An aggregate without GROUP BY yields one row even when no CASHIER row matches, with a null
    // name and null counts. TD counts tickets whose instance departs on the first date, and FT
    // counts those departing later. The parameters bind in order: the date twice, then that day's
    // two timestamp bounds, then the cashier.
    auto n = db().first(
        "SELECT MAX(C.NAME) AS NAME, "
        "SUM(IIF(W.DAT = ?, 1, 0)) AS TD, SUM(IIF(W.DAT > ?, 1, 0)) AS FT "
        "FROM CASHIER C LEFT JOIN TICKET T ON T.CASHIER = C.CASHIER AND T.DAT >= ? AND "
        "T.DAT < ? " +
            kSoldRow +
            "LEFT JOIN CRUISE_WORK W ON W.CRUISE_WORK = T.CRUISE_WORK WHERE C.CASHIER = ?",
        {from, from, QDateTime(from, QTime(0, 0)), QDateTime(from.addDays(1), QTime(0, 0)),
         c.cashier});
    if (n) {
      c.name = n->toString("NAME").trimmed();
      c.today = n->toInt("TD");
      c.advance = n->toInt("FT");
    }
    out.push_back(std::move(c));
  }
  return out;
}

// The receipt number must match exactly; the date range and the desks narrow the search only when
// given.
std::vector<StatementTicket> StatementBook::findByReceipt(const ReceiptSearch& f) {
  QString sql = kTicketSelect + QStringLiteral("WHERE T.CHECK_INF = ? ");
  db::Params params{f.checkInf};
  if (f.interval) {
    // Whole days at both ends: DAT is a timestamp.
    sql += QStringLiteral("AND T.DAT >= ? AND T.DAT < ? ");
    params << QDateTime(f.from, QTime(0, 0)) << QDateTime(f.to.addDays(1), QTime(0, 0));
  }
  if (!f.desks.isEmpty()) {
    QStringList marks;
    // One placeholder per desk, bound after the receipt number and any dates in the same order.
    // Desks {2, 5} add "AND T.CHECKOUT IN (?,?)", with 2 and 5 last in params.
    for (int d : f.desks) {
      marks << QStringLiteral("?");
      params << d;
    }
    sql += QStringLiteral("AND T.CHECKOUT IN (%1) ").arg(marks.join(','));
  }
  return ticketsOf(db().query(sql + QStringLiteral("ORDER BY T.DAT, T.TICKET"), params));
}

// Returns nullopt when the key has no row. Database errors reach the caller, and every correction
// below catches them itself.
std::optional<StatementTicket> StatementBook::ticket(int ticket) {
  auto r = db().first(kTicketSelect + "WHERE T.TICKET = ?", {ticket});
  if (!r) return std::nullopt;
  return ticketOf(*r);
}

// A correction needs the Buh or the Adm right.
bool StatementBook::mayCorrect(const QString& operation) {
  return hasAnyRight(operation, {desk::Right::Buh, desk::Right::Adm});
}

bool StatementBook::mayAdminister(const QString& operation) {
  return hasAnyRight(operation, {desk::Right::Adm});
}

// Grants at the first right found at home. If no right is found, or the home read throws, the
// refusal is logged with the operation, the cashier's number, the right columns joined with " или
// " and any error text, and the user is shown the no-right message. A database error therefore
// counts as a refusal.
bool StatementBook::hasAnyRight(const QString& operation,
                                std::initializer_list<desk::Right> rights) {
  QString why;
  QStringList columns;
  for (desk::Right r : rights) columns << desk::rightColumn(r);
  try {
    // While linked, the cashier is this station's: the rights are read at home.
    db::Database& home = dm_.HomeBase();
    for (desk::Right r : rights)
      if (desk::hasRight(home, dm_.CurCashier, r)) return true;
  } catch (const db::Error& e) {
    why = QStringLiteral(" (") + e.text() + ')';
  }
  dm_.WriteLog(QStringLiteral("Отказано: %1, кассир %2 без права %3%4")
                   .arg(operation, dm_.CashierNomer, columns.join(QStringLiteral(" или ")), why),
               dm_.CurCheckOut);
  base::messages().showMessage(desk::noRightMessage());
  return false;
}

void StatementBook::journal(int ticket, int checkInf, const QString& text) {
  // Writes to db() with the logged-in cashier and desk. Each caller calls it inside its open
  // transaction, so the journal line commits or fails together with the change it records.
  money::journal(db(), dm_.CurCashier, dm_.CurCheckOut, {checkInf, ticket, text, 0});
}

void StatementBook::recountAfter(int cruiseWork) {
  // The counts follow on the next recount when another desk holds the instance row now.
  if (cruiseWork > 0) trips::RecountSeatsRetried(db(), cruiseWork);
}

void StatementBook::showDbError(const QString& message, const db::Error& e) {
  // The log gets the database text, while the user sees only the message.
  dm_.WriteLog(message + QStringLiteral(": ") + e.text(), dm_.CurCheckOut);
  base::messages().showMessage(message);
}

// What the seat procedure's refusals of a ticket entered by hand mean to the user, here or on
// a linked station.
void StatementBook::manualTicketRefused(const db::Error& e) {
  // A refusal the user can act on is shown as is; any other error is logged and reported as a
  // failure to add the ticket.
  if (const QString refusal = seatRefusal(e, QStringLiteral("Дублирование места "));
      !refusal.isEmpty()) {
    base::messages().showMessage(refusal);
  } else {
    showDbError(QStringLiteral("Ошибка при добавлении билета "), e);
  }
}

// The steps run in order: read the ticket, refuse a possibly printed receipt, refuse cancelled
// bookings unless anyTicket is set, check rights only for corrections, confirm, remove this
// station's copy first when linked, then delete and journal in one transaction and recount after
// it. Returns true only when the row was deleted.
bool StatementBook::deleteTicket(int ticketKey, bool anyTicket) {
  auto& msg = base::messages();
  std::optional<StatementTicket> t;
  try {
    t = ticket(ticketKey);
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при удалении билета "), e);
    return false;
  }
  if (!t) {
    msg.showMessage(kNoTicket);
    return false;
  }
  if (t->receiptMayHavePrinted()) {
    msg.showMessage(kHasReceipt);
    return false;
  }
  if (!anyTicket && t->cancelledBooking()) {
    msg.showMessage(kNotDeletable);
    return false;
  }
  // A sum on the statement is money; anything Ctrl+F2 reaches beyond an unfinished sale too.
  const bool correction = anyTicket || t->sumRow();
  // Rights are asked only for corrections, so an unfinished sale without a sum can be deleted by
  // any cashier.
  if (correction && !mayCorrect(QStringLiteral("удаление билета %1").arg(ticketKey))) return false;
  if (!msg.askYesNo(QStringLiteral(" Информация о билете будет удалена "), false)) return false;
  // deleteHomeCopy shows its own message on refusal or error, so this returns without another one.
  if (dm_.LinkedToRemote() && !deleteHomeCopy(ticketKey)) return false;
  int cruiseWork = 0;
  try {
    db::Database::Transaction tx(db());
    // The instance is read inside the transaction, before the row goes, for the journal line and
    // the recount.
    cruiseWork =
        db().scalar("SELECT CRUISE_WORK FROM TICKET WHERE TICKET = ?", {ticketKey}).toInt();
    // The row is tested again as it is deleted: another desk may have registered it meanwhile.
    const int n = db().exec(
        "DELETE FROM TICKET WHERE TICKET = ? AND COALESCE(CHECK_INF, 0) = 0 AND RECONCILE IS NULL",
        {ticketKey});
    // Zero rows means the row no longer qualified, or was already gone, at the moment of the
    // DELETE; both cases show the receipt message.
    if (n == 0) {
      msg.showMessage(kHasReceipt);
      return false;
    }
    // Only corrections are journaled; the line records the instance, the seat and the ticket's
    // total from the earlier read.
    if (correction)
      journal(0, 0,
              QStringLiteral("Удален билет %1 ведомости %2 место %3 сумма %4")
                  .arg(ticketKey)
                  .arg(cruiseWork)
                  .arg(t->seat)
                  .arg(base::kopecksText(t->itogo)));
    tx.commit();
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при удалении билета "), e);
    return false;
  }
  recountAfter(cruiseWork);
  return true;
}

// Copies at home are found by an empty CRUISE_WORK, STATION equal to the linked station's
// KOD_REPORT (read from db()), and TICKET_ST equal to that station's key, which is the same triple
// addManualTicketLinked writes.
bool StatementBook::deleteHomeCopy(int ticketKey) {
  // This station's copy goes first: a copy left behind would stand for a sale the other
  // station no longer has, while a ticket left there can be deleted again.
  db::Database& home = dm_.HomeBase();
  try {
    const QVariant code = db().scalar("SELECT FIRST 1 KOD_REPORT FROM SETTING");
    db::Database::Transaction tx(home);
    // The check and the delete share one home transaction, so a copy with a receipt or a reconcile
    // mark refuses the whole deletion.
    if (!home.query("SELECT TICKET FROM TICKET WHERE CRUISE_WORK IS NULL AND STATION = ? "
                    "AND TICKET_ST = ? AND (COALESCE(CHECK_INF, 0) <> 0 OR RECONCILE IS NOT NULL)",
                    {code, ticketKey})
             .empty()) {
      base::messages().showMessage(kHasReceipt);
      return false;
    }
    // Deletes every matching copy; when none matches nothing is deleted and the result is still
    // true.
    home.exec("DELETE FROM TICKET WHERE CRUISE_WORK IS NULL AND STATION = ? AND TICKET_ST = ?",
              {code, ticketKey});
    tx.commit();
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка удаления с удаленной автостанции "), e);
    return false;
  }
  return true;
}

// The number must be positive, and no ticket of the same desk may already hold it. The ticket
// itself counts, so setting its current number again is refused: desk 3, receipt 17, set 17 finds
// a row and refuses. The update and its journal line share a transaction, and the recount follows
// the commit.
bool StatementBook::setReceiptNumber(int ticketKey, int number) {
  auto& msg = base::messages();
  if (number <= 0) return false;
  try {
    auto t = ticket(ticketKey);
    if (!t) {
      msg.showMessage(kNoTicket);
      return false;
    }
    if (!db().query("SELECT TICKET FROM TICKET WHERE CHECKOUT = ? AND CHECK_INF = ?",
                    {t->checkout, number})
             .empty()) {
      msg.showMessage(QStringLiteral(" Данный чек присутствует "));
      return false;
    }
    if (!mayCorrect(QStringLiteral("номер чека билета %1").arg(ticketKey))) return false;
    db::Database::Transaction tx(db());
    db().exec("UPDATE TICKET SET CHECK_INF = ? WHERE TICKET = ?", {number, ticketKey});
    journal(ticketKey, number,
            QStringLiteral("Номер чека билета %1: %2 вместо %3")
                .arg(ticketKey)
                .arg(number)
                .arg(t->checkInf));
    tx.commit();
    recountAfter(
        db().scalar("SELECT CRUISE_WORK FROM TICKET WHERE TICKET = ?", {ticketKey}).toInt());
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при записи номера чека "), e);
    return false;
  }
  return true;
}

// Checks the trip number, reads the ticket and the target instance, confirms, requires an instance
// and rights, then lets MOVE_TICKET move it inside a transaction with a journal line. Both
// instances are recounted after the commit.
bool StatementBook::moveTicket(int ticketKey, const QString& nomer, const QDate& date) {
  auto& msg = base::messages();
  if (nomer.trimmed().isEmpty()) {
    msg.showMessage(QStringLiteral(" Не указан номер рейса "));
    return false;
  }
  int target = 0;
  std::optional<StatementTicket> t;
  try {
    t = ticket(ticketKey);
    target = findInstance(nomer, date);
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при переносе билета "), e);
    return false;
  }
  if (!t) {
    msg.showMessage(kNoTicket);
    return false;
  }
  // The question is asked before the missing-target check, so a user can confirm and then be told
  // there is no information.
  if (!msg.askYesNo(QStringLiteral(" Производить перенос билета "), false)) return false;
  if (target == 0) {
    msg.showMessage(QStringLiteral(" Отсутствует информация "));
    return false;
  }
  if (!mayCorrect(QStringLiteral("перенос билета %1").arg(ticketKey))) return false;
  int source = 0;
  try {
    db::Database::Transaction tx(db());
    // The source instance is read inside the transaction, before the procedure changes it.
    source = db().scalar("SELECT CRUISE_WORK FROM TICKET WHERE TICKET = ?", {ticketKey}).toInt();
    db().exec("EXECUTE PROCEDURE MOVE_TICKET(?, ?)", {ticketKey, target});
    journal(ticketKey, t->checkInf,
            QStringLiteral("Перенос билета %1 место %2 из ведомости %3 в ведомость %4")
                .arg(ticketKey)
                .arg(t->seat)
                .arg(source)
                .arg(target));
    tx.commit();
  } catch (const db::Error& e) {
    if (const QString refusal = seatRefusal(e, QStringLiteral(" Данное место продано "));
        !refusal.isEmpty()) {
      msg.showMessage(refusal);
    } else if (e.kind() == db::ErrorKind::LockConflict || e.kind() == db::ErrorKind::LockTimeout) {
      msg.showMessage(QStringLiteral(" Место продается другой кассой. Повторите попытку "));
    } else {
      showDbError(QStringLiteral("Ошибка при переносе билета "), e);
    }
    return false;
  }
  recountAfter(source);
  recountAfter(target);
  msg.showMessage(QStringLiteral(" Готово "));
  return true;
}

// Adds a seatless TICKET row that carries only a sum, dated by the instance's date in CUR_DAT.
// takeOff negates every part: price 10000 with baggageSum 2000 stores PRICE -100.00, PRICE_BAG
// -20.00 and ITOGO -120.00.
bool StatementBook::addSum(int cruiseWork, bool takeOff, base::Kopecks price, int baggage,
                           base::Kopecks baggageSum, const QString& note) {
  auto& msg = base::messages();
  if (cruiseWork <= 0) {
    msg.showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
    return false;
  }
  const base::Kopecks total = price + baggageSum;
  // The zero test is on the combined sum, so price 500 with baggageSum -500 is refused as having
  // no sum.
  if (total == 0) {
    msg.showMessage(QStringLiteral(" Отсутствует сумма "));
    return false;
  }
  if (!mayCorrect(takeOff ? QStringLiteral("снять сумму") : QStringLiteral("добавить сумму")))
    return false;
  const int sign = takeOff ? -1 : 1;
  try {
    const QDate date =
        db().scalar("SELECT DAT FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cruiseWork}).toDate();
    db::Database::Transaction tx(db());
    // The key is drawn from the TICKET generator first, so the insert and the journal line can
    // both name it.
    const int key = int(db().generator(QStringLiteral("TICKET")));
    db().exec(
        "INSERT INTO TICKET (TICKET, CRUISE_WORK, PRICE, BAGGAGE, PRICE_BAG, DOC_DISCOUNT, ITOGO, "
        "CUR_DAT, CASHIER, CHECKOUT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {key, cruiseWork, money(sign * price), baggage, money(sign * baggageSum), note.trimmed(),
         money(sign * total), date, dm_.CurCashier, dm_.CurCheckOut});
    journal(key, 0,
            QStringLiteral("%1 по ведомости %2: %3")
                .arg(takeOff ? QStringLiteral("Снята сумма") : QStringLiteral("Добавлена сумма"))
                .arg(cruiseWork)
                .arg(base::kopecksText(sign * total)));
    tx.commit();
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при записи суммы "), e);
    return false;
  }
  return true;
}

// Deletes only held rows: a missing or unheld ticket returns false without a message, and a row
// that may have a printed receipt is refused.
bool StatementBook::releaseHold(int ticketKey) {
  auto& msg = base::messages();
  std::optional<StatementTicket> t;
  try {
    t = ticket(ticketKey);
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при снятии блокировки "), e);
    return false;
  }
  if (!t || !t->held()) return false;
  if (t->receiptMayHavePrinted()) {
    msg.showMessage(kHasReceipt);
    return false;
  }
  if (!msg.askYesNo(QStringLiteral(" Снять блокировку с места "), false)) return false;
  int cruiseWork = 0;
  try {
    db::Database::Transaction tx(db());
    cruiseWork =
        db().scalar("SELECT CRUISE_WORK FROM TICKET WHERE TICKET = ?", {ticketKey}).toInt();
    // The conditions are repeated in the DELETE, so a row that was registered, or stopped being
    // held, after the read stays in place.
    db().exec(
        "DELETE FROM TICKET WHERE TICKET = ? AND BLK IS NOT NULL AND BLK <> 'F' "
        "AND COALESCE(CHECK_INF, 0) = 0 AND RECONCILE IS NULL",
        {ticketKey});
    tx.commit();
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при снятии блокировки "), e);
    return false;
  }
  recountAfter(cruiseWork);
  return true;
}

// When linked, the ticket belongs to the other station and addManualTicketLinked handles it.
// Otherwise the desk, the cashier and the receipt are required. A receipt already on that desk
// needs the user's consent. The seat is taken by INS_TICKET, the remaining columns are filled in,
// and it is journaled in one transaction. Returns the new key, or 0 after showing why.
int StatementBook::addManualTicket(const ManualTicket& t) {
  auto& msg = base::messages();
  // While linked the ticket is the other station's, sold by none of our desks: the desk, the
  // cashier and the receipt are ours to give only when there are any.
  if (dm_.LinkedToRemote()) {
    if (!mayCorrect(QStringLiteral("билет в ручном режиме"))) return 0;
    return addManualTicketLinked(t);
  }
  if (t.checkout <= 0) {
    msg.showMessage(QStringLiteral("Не указан номер кассы "));
    return 0;
  }
  if (t.cashier <= 0) {
    msg.showMessage(QStringLiteral(" Не указан кассир "));
    return 0;
  }
  if (t.checkInf <= 0) {
    msg.showMessage(QStringLiteral("Не указан номер чека "));
    return 0;
  }
  if (!mayCorrect(QStringLiteral("билет в ручном режиме"))) return 0;
  int key = 0;
  try {
    if (!db().query("SELECT TICKET FROM TICKET WHERE CHECKOUT = ? AND CHECK_INF = ?",
                    {t.checkout, t.checkInf})
             .empty() &&
        !msg.askYesNo(QStringLiteral("Билет %1 на кассе %2 присутствует . Продолжить")
                          .arg(t.checkInf)
                          .arg(t.checkout),
                      false))
      return 0;
    // A given register period wins; otherwise the current one for the cashier and the desk comes
    // from RET_Z_OTCH. It is read before the transaction, and a null result is stored as null.
    const QVariant period = t.zPeriod > 0 ? QVariant(t.zPeriod)
                                          : db().scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(?, ?)",
                                                        {t.cashier, t.checkout});
    db::Database::Transaction tx(db());
    // The seat is taken under the instance's lock: a live ticket on it refuses, a returned
    // one does not.
    auto row = db().first(
        "EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {t.cruiseWork, t.seat, money(t.price), money(t.stTake), money(t.komission), t.baggage,
         money(t.priceBag), t.discount, t.docDiscount, 0.0, money(t.total()), t.to, t.cashier,
         t.checkout,
         t.departure.isValid() ? QVariant(t.departure) : QVariant(QMetaType(QMetaType::QTime)),
         QVariant(QMetaType(QMetaType::QTime)), t.checkInf, t.from});
    key = row ? row->toInt("RTICKET") : 0;
    // A missing key is raised as an error, so the catch below reports it like any database failure
    // and the transaction is never committed.
    if (key == 0) throw db::Error(QStringLiteral("INS_TICKET returned no ticket"));
    // Fills what INS_TICKET does not take. The sold time defaults to now, CUR_DAT is its date, and
    // INF_TICKET = 1 marks the manual entry that soldInPeriod's manual filter selects. Zero or
    // empty optional fields are stored as typed nulls.
    db().exec(
        "UPDATE TICKET SET DAT = ?, CUR_DAT = ?, Z_OTCH = ?, PREV_TICKET = ?, PREV_TICKET_KOD = ?, "
        "PREV_TICKET_FIO = ?, INF_TICKET = 1, TERMINAL = ?, NDS = ?, NDS_BAG = ?, STATION = ? "
        "WHERE TICKET = ?",
        {t.sold.isValid() ? QVariant(t.sold) : QVariant(QDateTime::currentDateTime()),
         (t.sold.isValid() ? t.sold.date() : QDate::currentDate()),
         period.isNull() ? db::nullInt() : period,
         t.prevTicket > 0 ? QVariant(t.prevTicket) : db::nullInt(),
         t.prevTicketKod > 0 ? QVariant(t.prevTicketKod) : db::nullInt(),
         t.prevTicketFio.trimmed().isEmpty() ? db::nullString()
                                             : QVariant(t.prevTicketFio.trimmed()),
         t.terminal > 0 ? QVariant(t.terminal) : db::nullInt(), money(t.nds), money(t.ndsBag),
         t.soldThrough > 0 ? QVariant(t.soldThrough) : db::nullInt(), key});
    journal(key, t.checkInf,
            QStringLiteral("Билет в ручном режиме %1 ведомость %2 место %3 касса %4 сумма %5")
                .arg(key)
                .arg(t.cruiseWork)
                .arg(t.seat)
                .arg(t.checkout)
                .arg(base::kopecksText(t.total())));
    tx.commit();
  } catch (const db::Error& e) {
    manualTicketRefused(e);
    return 0;
  }
  // The recount runs after the commit. Its failure only shows a message: the ticket stays and its
  // key is still returned.
  if (!trips::RecountSeatsRetried(db(), t.cruiseWork))
    msg.showMessage(QStringLiteral("Ошибка при пересчете проданных билетов "));
  return key;
}

// Works across two databases. The other station's row is written in a remote transaction, and this
// station's copy and journal line in a home transaction. Home commits first, then remote; if the
// remote commit fails, the copy is deleted with retries, a failure is logged, and the error is
// rethrown to the outer catch. Returns the remote key, or 0.
int StatementBook::addManualTicketLinked(const ManualTicket& t) {
  auto& msg = base::messages();
  db::Database& remote = db();
  db::Database& home = dm_.DbCousin;
  int key = 0;
  int copy = 0;
  // The copy is this station's sale: without a desk or cashier given, the logged-in ones.
  const int desk = t.checkout > 0 ? t.checkout : dm_.CurCheckOut;
  const int cashier = t.cashier > 0 ? t.cashier : dm_.CurCashier;
  // The receipt is optional here: without one it is stored as null and the duplicate check is
  // skipped.
  const QVariant checkInf = t.checkInf > 0 ? QVariant(t.checkInf) : db::nullInt();
  try {
    // The receipt numbers are this station's desk's: they are looked up at home.
    if (t.checkInf > 0 &&
        !home.query("SELECT TICKET FROM TICKET WHERE CHECKOUT = ? AND CHECK_INF = ?",
                    {desk, t.checkInf})
             .empty() &&
        !msg.askYesNo(QStringLiteral("Билет %1 на кассе %2 присутствует . Продолжить")
                          .arg(t.checkInf)
                          .arg(desk),
                      false))
      return 0;
    const auto instanceRow = remote.first(
        "SELECT W.CRUISE, W.DAT, C.NOMER, R.NAME AS NROUTE, K.KOD_REP FROM CRUISE_WORK W "
        "LEFT JOIN CRUISE C ON C.CRUISE = W.CRUISE LEFT JOIN ROUTE R ON R.ROUTE = C.ROUTE "
        "LEFT JOIN CARRIER K ON K.CARRIER = W.CARRIER WHERE W.CRUISE_WORK = ?",
        {t.cruiseWork});
    if (!instanceRow) {
      msg.showMessage(QStringLiteral(" Отсутствует информация о ведомости "));
      return 0;
    }
    // The register period is this station's, so it is read at home for the resolved cashier and
    // desk.
    const QVariant period =
        t.zPeriod > 0 ? QVariant(t.zPeriod)
                      : home.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(?, ?)", {cashier, desk});
    const QDateTime sold = t.sold.isValid() ? t.sold : QDateTime::currentDateTime();
    const QVariant departure =
        t.departure.isValid() ? QVariant(t.departure) : QVariant(QMetaType(QMetaType::QTime));

    // The other station's row: none of its desks or cashiers, our code in STATION; the seat
    // is taken under that instance's lock.
    db::Database::Transaction remoteTx(remote);
    auto row = remote.first(
        "EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {t.cruiseWork, t.seat, money(t.price), money(t.stTake), money(t.komission), t.baggage,
         money(t.priceBag), t.discount, t.docDiscount, 0.0, money(t.total()), t.to, 0, 0, departure,
         QVariant(QMetaType(QMetaType::QTime)), checkInf, t.from});
    key = row ? row->toInt("RTICKET") : 0;
    if (key == 0) throw db::Error(QStringLiteral("INS_TICKET returned no ticket"));
    // STATION carries dm_.ReportCode, so the other station's lists name this station in
    // NSOLD_THROUGH for the row.
    remote.exec(
        "UPDATE TICKET SET DAT = ?, CUR_DAT = ?, STATION = ?, PREV_TICKET = ?, "
        "PREV_TICKET_KOD = ?, PREV_TICKET_FIO = ?, INF_TICKET = 1, TERMINAL = ?, NDS = ?, "
        "NDS_BAG = ? WHERE TICKET = ?",
        {sold, sold.date(), dm_.ReportCode,
         t.prevTicket > 0 ? QVariant(t.prevTicket) : db::nullInt(),
         t.prevTicketKod > 0 ? QVariant(t.prevTicketKod) : db::nullInt(),
         t.prevTicketFio.trimmed().isEmpty() ? db::nullString()
                                             : QVariant(t.prevTicketFio.trimmed()),
         t.terminal > 0 ? QVariant(t.terminal) : db::nullInt(), money(t.nds), money(t.ndsBag),
         key});

    // This station's copy, with the cashier, the desk and the register period, as a sale made
    // while linked leaves it.
    HomeCopy c;
    // The other station's KOD_REPORT and key, stored as STATION and TICKET_ST, are what
    // deleteHomeCopy and the rollback below use to find this copy.
    c.remoteStation = remote.scalar("SELECT KOD_REPORT FROM SETTING").toInt();
    c.remoteTicket = key;
    c.departure = t.from;
    c.destination = t.to;
    c.trip = instanceRow->toInt("CRUISE");
    c.tripNomer = instanceRow->toString("NOMER");
    c.routeName = instanceRow->toString("NROUTE");
    c.departureName = dm_.GetStationName(t.from).trimmed();
    c.destinationText = dm_.GetStationName(t.to);
    c.seatText = QString::number(t.seat);
    c.seat = t.seat;
    c.date = instanceRow->toDate("DAT");
    c.timeDept = t.departure;
    c.fare.fare = money(t.price);
    c.fare.stTake = money(t.stTake);
    c.fare.komission = money(t.komission);
    c.fare.baggage = t.baggage;
    c.fare.priceBag = money(t.priceBag);
    c.fare.nds = money(t.nds);
    c.fare.ndsBag = money(t.ndsBag);
    c.fare.category = t.discount;
    c.total = money(t.total());
    c.cashier = cashier;
    c.desk = desk;
    c.checkInf = t.checkInf;
    c.carrierKodRep = instanceRow->toInt("KOD_REP");
    c.terminalReceipt = t.terminal;
    c.information = t.docDiscount;
    db::Database::Transaction homeTx(home);
    // WriteHomeCopy returns the copy's key at home; the update then gives it the sold time, the
    // register period and the manual-entry mark.
    copy = WriteHomeCopy(dm_, c);
    home.exec("UPDATE TICKET SET DAT = ?, CUR_DAT = ?, Z_OTCH = ?, INF_TICKET = 1 WHERE TICKET = ?",
              {sold, sold.date(), period.isNull() ? db::nullInt() : period, copy});
    // Journaled in the home database through money::journal directly, since journal() writes to
    // db(), which here is the other station's.
    money::journal(home, dm_.CurCashier, dm_.CurCheckOut,
                   {t.checkInf, copy,
                    QStringLiteral("Билет в ручном режиме %1 станции %2 ведомость %3 место %4 "
                                   "касса %5 сумма %6")
                        .arg(copy)
                        .arg(c.remoteStation)
                        .arg(t.cruiseWork)
                        .arg(t.seat)
                        .arg(desk)
                        .arg(base::kopecksText(t.total())),
                    0});
    // Home commits before remote, so a remote commit failure can leave a copy with no ticket
    // behind it, which the catch below removes.
    homeTx.commit();
    try {
      remoteTx.commit();
    } catch (const db::Error&) {
      // The copy must not stand for a ticket the other station does not have.
      const bool removed = money::retried(home, [&] {
        home.exec("DELETE FROM TICKET WHERE TICKET = ? AND TICKET_ST = ?", {copy, key});
      });
      if (!removed)
        dm_.WriteLog(QStringLiteral("Копия %1 билета в ручном режиме не удалена").arg(copy),
                     dm_.CurCheckOut);
      throw;
    }
  } catch (const db::Error& e) {
    manualTicketRefused(e);
    return 0;
  }
  // The seat counts belong to the other station's instance, so the recount runs there.
  if (!trips::RecountSeatsRetried(remote, t.cruiseWork))
    msg.showMessage(QStringLiteral("Ошибка при пересчете проданных билетов "));
  return key;
}

// Returns -1 when the instance or the seat settings cannot be read. It returns 0 when there is
// nothing to do: no instance, a nonpositive count, or a count that is no reduction of a known size
// (40 seats asked to become 45 changes nothing). Otherwise it returns what RelocateOverflow
// leaves. An instance with no stored size takes any positive count.
int StatementBook::reduceSeats(int cruiseWork, int seats) {
  std::optional<StatementInstance> i;
  try {
    i = instance(cruiseWork);
  } catch (const db::Error& e) {
    showDbError(QStringLiteral(" Ошибка при блокировке мест "), e);
    return -1;
  }
  if (!i || seats <= 0 || (i->seats > 0 && seats >= i->seats)) return 0;
  trips::SeatSettings s;
  try {
    s = trips::SeatSettings::read(db());
  } catch (const db::Error& e) {
    showDbError(QStringLiteral(" Ошибка при блокировке мест "), e);
    return -1;
  }
  // The first pass runs with true; the second, with false, runs only when the first left tickets
  // over. The recount follows either way.
  int left = trips::RelocateOverflow(db(), cruiseWork, seats, true, s, dm_.CurCashier);
  if (left > 0) left = trips::RelocateOverflow(db(), cruiseWork, seats, false, s, dm_.CurCashier);
  recountAfter(cruiseWork);
  return left;
}

// A nonpositive instance returns false without a message; a failed recount shows one.
bool StatementBook::recount(int cruiseWork) {
  if (cruiseWork <= 0) return false;
  if (trips::RecountSeatsRetried(db(), cruiseWork)) return true;
  base::messages().showMessage(QStringLiteral("Ошибка при пересчете "));
  return false;
}

}  // namespace sale
