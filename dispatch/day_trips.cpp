// The dispatcher's rules for one statement of the day. They stay in one file because every
// operation reads and writes the same statement row, its journal and its lock, and the order in
// which they take them is easier to check side by side.
#include "dispatch/day_trips.h"

#include <QDebug>
#include <algorithm>

#include "base/messages.h"
#include "base/sumwords.h"
#include "desk/rights.h"
#include "trips/instances.h"
#include "trips/seats.h"

namespace dispatch {

namespace {

// Status codes kept in CRUISE_WORK.STATUS for a disrupted, departed and blocked statement. They
// are compared with the trimmed status.
const QString kDisrupted = QStringLiteral("РС");
const QString kDeparted = QStringLiteral("РО");
const QString kBlocked = QStringLiteral("БЛ");

// (kopecks × percent) / 10000 gives a rouble amount, and moneyKopecks turns such amounts into
// kopecks. So every money column here is read through it and summed in kopecks.
base::Kopecks kop(const db::Row& r, const QString& column) {
  return base::moneyKopecks(r.toDouble(column));
}

// toInt reads NULL as 0, so Statement keeps a null flag beside each such field. These helpers turn
// the flag back into a typed NULL parameter. An empty but non-null QString stays an empty string,
// while a null one becomes NULL.
QVariant intOrNull(bool isNull, int v) {
  return isNull ? db::nullInt() : QVariant(v);
}
QVariant textOrNull(const QString& s) {
  return s.isNull() ? db::nullString() : QVariant(s);
}
QVariant timeOrNull(const QTime& t) {
  // An invalid time is bound as a NULL of the time type.
  return t.isValid() ? QVariant(t) : QVariant(QMetaType(QMetaType::QTime));
}

Statement fromRow(const db::Row& r) {
  Statement s;
  s.key = r.toInt("CRUISE_WORK");
  s.trip = r.toInt("CRUISE");
  s.date = r.toDate("DAT");
  s.markBusNull = r.isNull("MARK_BUS");
  s.markBus = r.toInt("MARK_BUS");
  s.seat = r.toInt("SEAT");
  s.dopSeat = r.toInt("DOP_SEAT");
  s.carrierNull = r.isNull("CARRIER");
  s.carrier = r.toInt("CARRIER");
  s.nomerBus = r.toString("NOMER_BUS");
  s.fioDriver = r.toString("FIO_DRIVER");
  s.bul = r.toString("BUL");
  s.closedNull = r.isNull("CLOSED");
  // CLOSED and TRANSIT are trimmed on reading; STATUS is not, so callers trim it before comparing.
  s.closed = r.toString("CLOSED").trimmed();
  s.status = r.toString("STATUS");
  s.statusReason = r.toString("STATUS_REASON");
  s.timeObr = r.toTime("TIME_OBR");
  s.timeDep = r.toTime("TIME_DEP");
  s.timeArr = r.toTime("TIME_ARR");
  s.timeDepFact = r.toTime("TIME_DEP_FACT");
  s.transit = r.toString("TRANSIT").trimmed();
  return s;
}

// The statement's tickets: condition C of every statement query, with the settings' receipt
// rule. Everything is bound; only the fixed text of the condition is put together here.
QString conditionC(bool checkInf) {
  // One placeholder, the statement key. A ticket counts when it is not returned, or its return has
  // status 1, and when it is not made from a previous ticket, or that kind is 3 or 7.
  QString c = QStringLiteral(
      " WHERE (CRUISE_WORK = ?)"
      " AND ((RET_TICKET = 0) OR (RET_TICKET IS NULL) OR (RET_TICKET_STATUS = 1))"
      " AND ((PREV_TICKET_KOD = 0) OR (PREV_TICKET_KOD IS NULL) OR (PREV_TICKET IN (3,7)))");
  // With the register in use, a ticket must also carry a receipt number, unless its kind is 3 or
  // 7.
  if (checkInf)
    c += QStringLiteral(
        " AND (((CHECK_INF > 0) AND (CHECK_INF IS NOT NULL)) OR (PREV_TICKET IN (3,7)))");
  // Tickets without a seat, or marked blocked, are never counted.
  c += QStringLiteral(" AND (SEAT IS NOT NULL) AND (SEAT <> 0) AND ((BLK IS NULL) OR (BLK = 'F'))");
  return c;
}

bool isTransit(const QString& t) {
  // Any non-blank TRANSIT other than "F" is transit: "T" is, "" and " F" are not. Transit
  // statements keep their seat count when the model or buffer changes.
  return !t.trimmed().isEmpty() && t.trimmed() != QStringLiteral("F");
}

}  // namespace

const std::vector<DisruptionReason>& DisruptionReasons() {
  // The first six codes begin with the Latin C, the last three with the Cyrillic С: the
  // stored values of the network keep both.
  static const std::vector<DisruptionReason> reasons{
      {QStringLiteral("С1 - СРЫВ РЕЙСА"), QStringLiteral("C1")},
      {QStringLiteral("С2 - СРЫВ ПО ТЕХН. НЕИСПР."), QStringLiteral("C2")},
      {QStringLiteral("С3 - ОКОНЧАНИЕ РАЗРЕШЕНИЯ"), QStringLiteral("C3")},
      {QStringLiteral("С4 - СРЫВ ПО БЕЗДОРОЖЬЮ"), QStringLiteral("C4")},
      {QStringLiteral("С5 - ОТМЕНА ПО Т/Ф"), QStringLiteral("C5")},
      {QStringLiteral("С6 - ФОРС-МАЖОР "), QStringLiteral("C6")},
      {QStringLiteral("С7 - СРЫВ ТРАНЗИТНОГО РЕЙСА"), QStringLiteral("С7")},
      {QStringLiteral("С8 - НЕЗАЕЗД"), QStringLiteral("С8")},
      {QStringLiteral("С9 - НЕОПЛАТА АС услуг"), QStringLiteral("С9")},
  };
  return reasons;
}

// Function-local static: one buffer for the whole process, shared by every caller. LoadBuffer
// copies it onto a statement.
JournalBuffer& journalBuffer() {
  static JournalBuffer buffer;
  return buffer;
}

DayTrips::DayTrips(desk::TDmSt& dm) : dm_(dm) {}

std::vector<DayTripRow> DayTrips::Read(const QDate& date, const QString& tripNumber, bool tickets) {
  db::Rows rows;
  // With a trip number, only that number's trips are listed. Otherwise the list holds the trips
  // whose last stop is not this station, in both cases ordered by departure.
  if (!tripNumber.trimmed().isEmpty())
    rows = db().query(QStringLiteral("SELECT * FROM INF_CRUISE_DAT(?) WHERE (NOMER = ?) "
                                     "ORDER BY RTIME_DEP"),
                      {date, tripNumber.trimmed()});
  else
    rows = db().query(QStringLiteral("SELECT * FROM INF_CRUISE_DAT(?) WHERE (RLAST <> ?) "
                                     "ORDER BY RTIME_DEP"),
                      {date, dm_.QSetting.toInt("STATION")});
  std::vector<DayTripRow> out;
  out.reserve(rows.size());
  for (const db::Row& r : rows) {
    DayTripRow t;
    t.trip = r.toInt("CRUISE");
    t.nomer = r.toString("NOMER");
    t.route = r.toString("NAMEROUTE");
    t.vid = r.toString("VID");
    t.transit = r.toString("TRANSIT").trimmed();
    t.infTransit = r.toString("INF_TRANSIT");
    t.departure = r.toTime("RTIME_DEP");
    t.turnaround = r.toTime("TIME_OBR");
    t.status = r.toString("STATUS").trimmed();
    t.actual = r.toTime("TIME_FACT");
    t.seat = r.toInt("SEAT");
    t.first = r.toInt("RFIRST");
    t.last = r.toInt("RLAST");
    t.closed = r.toString("RCLOSED").trimmed();
    t.sold = r.toInt("RKOL_SEL");
    t.cruiseWork = r.toInt("RCRUISE_WORK");
    t.moved = r.toInt("RTRANS");
    t.reverse = r.flag("RREVERSE");
    t.booked = r.toInt("RKOL_BRON");
    t.platform = r.toInt("RPR");
    t.seatsForSale = r.toInt("RSEAT_FOR_SEL");
    // Seat recounting runs one query per row that has a statement, and only when tickets is set.
    // Otherwise infSel and infBron keep their defaults.
    if (tickets && t.cruiseWork > 0) {
      const trips::SeatCounts c = trips::RecountSeats(db(), t.cruiseWork, false);
      t.infSel = c.sold;
      t.infBron = c.booked;
    }
    out.push_back(t);
  }
  return out;
}

int DayTrips::FirstFrom(const std::vector<DayTripRow>& rows, const QTime& at) {
  // rows is expected in departure order, as Read returns it. Rows without a valid time are
  // skipped. The result is the first index departing at or after at, or rows.size() when none
  // does.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].departure.isValid() && rows[i].departure >= at) return int(i);
  return int(rows.size());
}

std::optional<Statement> DayTrips::Find(int trip, const QDate& date) {
  const auto r = db().first(
      QStringLiteral("SELECT * FROM CRUISE_WORK WHERE (CRUISE = ?) AND (DAT = ?)"), {trip, date});
  if (!r) return std::nullopt;
  return fromRow(*r);
}

std::optional<Statement> DayTrips::Load(int key) {
  const auto r =
      db().first(QStringLiteral("SELECT * FROM CRUISE_WORK WHERE CRUISE_WORK = ?"), {key});
  if (!r) return std::nullopt;
  return fromRow(*r);
}

// An existing statement is returned as it is. Otherwise one is created from the trip settings and
// read back. A key of zero or below, or a key that cannot be loaded, throws db::Error.
Statement DayTrips::EnsureInstance(int trip, const QDate& date) {
  if (auto s = Find(trip, date)) return *s;
  const int key = trips::FindOrCreateCruise_Work(db(), trip, date, trips::TripSettings::read(db()));
  if (key <= 0) throw db::Error(QStringLiteral("Ведомость рейса не создана"));
  if (auto s = Load(key)) return *s;
  throw db::Error(QStringLiteral("Ведомость рейса не найдена"));
}

// Text fields are cut to 10, 60 and 7 characters. An empty status or reason is stored as NULL. The
// whole update runs in its own committed transaction.
void DayTrips::Post(const Statement& s) {
  db::Database::Transaction t(db());
  db().exec(
      QStringLiteral(
          "UPDATE CRUISE_WORK SET MARK_BUS = ?, SEAT = ?, DOP_SEAT = ?, CARRIER = ?, "
          "NOMER_BUS = ?, FIO_DRIVER = ?, BUL = ?, CLOSED = ?, STATUS = ?, "
          "STATUS_REASON = ?, TIME_OBR = ?, TIME_DEP = ?, TIME_ARR = ?, TIME_DEP_FACT = ? "
          "WHERE CRUISE_WORK = ?"),
      {intOrNull(s.markBusNull, s.markBus), s.seat, s.dopSeat, intOrNull(s.carrierNull, s.carrier),
       textOrNull(s.nomerBus.left(10)), textOrNull(s.fioDriver.left(60)), textOrNull(s.bul.left(7)),
       s.closedNull ? db::nullString() : QVariant(s.closed),
       s.status.isEmpty() ? db::nullString() : QVariant(s.status),
       s.statusReason.isEmpty() ? db::nullString() : QVariant(s.statusReason),
       timeOrNull(s.timeObr), timeOrNull(s.timeDep), timeOrNull(s.timeArr),
       timeOrNull(s.timeDepFact), s.key});
  t.commit();
}

// Each entry records the current cashier; the text is cut to 100 characters.
void DayTrips::Journal(int cruiseWork, const QString& inf) {
  db::Database::Transaction t(db());
  db().exec(QStringLiteral("INSERT INTO CRUISE_WORK_BOOK (CASHIER, CRUISE_WORK, INF) "
                           "VALUES (?, ?, ?)"),
            {dm_.CurCashier, cruiseWork, inf.left(100)});
  t.commit();
}

std::vector<QString> DayTrips::JournalOf(int cruiseWork) {
  std::vector<QString> out;
  // Entries come back in key order, which is the order they were written.
  for (const db::Row& r : db().query(QStringLiteral("SELECT INF FROM CRUISE_WORK_BOOK WHERE "
                                                    "CRUISE_WORK = ? ORDER BY CRUISE_WORK_BOOK"),
                                     {cruiseWork}))
    out.push_back(r.toString("INF"));
  return out;
}

QString DayTrips::Roll(int cruiseWork) const {
  const QString n = QString::number(cruiseWork).trimmed();
  // The key is padded with zeros to KOL_CHAR: 42 with KOL_CHAR 6 gives "000042". A longer key is
  // kept whole.
  return n.rightJustified(dm_.QSetting.toInt("KOL_CHAR"), QLatin1Char('0'));
}

bool DayTrips::MayChange(const QString& operation) {
  // At home, the ordinary check applies. When linked, the same refusal is logged and shown as in
  // requireRight, but the right is read from the home database.
  if (!dm_.LinkedToRemote()) return desk::requireRight(dm_, desk::Right::Disp, operation);
  // Linked to another station: the cashier's row, and so the right, is the home database's
  // (the other station's row of the same key is somebody else).
  QString why;
  try {
    if (desk::hasRight(dm_.HomeBase(), dm_.CurCashier, desk::Right::Disp)) return true;
  } catch (const db::Error& e) {
    why = QStringLiteral(" (") + e.text() + ')';
  }
  dm_.WriteLog(QStringLiteral("Отказано: %1, кассир %2 без права %3%4")
                   .arg(operation, dm_.CashierNomer, desk::rightColumn(desk::Right::Disp), why),
               dm_.CurCheckOut);
  base::messages().showMessage(desk::noRightMessage());
  return false;
}

std::optional<Statement> DayTrips::OpenJournal(int trip, const QDate& date) {
  // The right is checked before the statement is looked up or created.
  if (!MayChange(QStringLiteral("диспетчерский журнал"))) return std::nullopt;
  Statement s = EnsureInstance(trip, date);
  // A missing model or carrier is filled from the trip's CRUISE row. The statement is posted only
  // when that row exists.
  if (s.markBusNull || s.carrierNull) {
    if (const auto c = db().first(
            QStringLiteral("SELECT MARK_BUS, CARRIER FROM CRUISE WHERE CRUISE = ?"), {trip})) {
      if (s.markBusNull && !c->isNull("MARK_BUS")) {
        s.markBus = c->toInt("MARK_BUS");
        s.markBusNull = false;
      }
      if (s.carrierNull && !c->isNull("CARRIER")) {
        s.carrier = c->toInt("CARRIER");
        s.carrierNull = false;
      }
      Post(s);
    }
  }
  return s;
}

// The caller keeps the returned count as its new remembered value. Nothing is written when the
// count is unchanged.
int DayTrips::SeatsChanged(Statement& s, int remembered) {
  if (s.seat == remembered) return remembered;
  Post(s);
  seatsMoved(s, remembered);
  return s.seat;
}

void DayTrips::seatsMoved(const Statement& s, int before) {
  // Every change is journalled. Only a smaller count moves passengers, to seats within the new
  // count.
  if (s.seat == before) return;
  Journal(s.key, QStringLiteral("Изменение к-во мест с %1 на %2").arg(before).arg(s.seat));
  if (s.seat < before) {
    // The passengers above the new count are moved, never dropped: RelocateOverflow holds
    // their new seats and reports those it could not place.
    trips::RelocateOverflow(db(), s.key, s.seat, true, trips::SeatSettings::read(db()),
                            dm_.CurCashier);
  }
}

void DayTrips::LoadBuffer(Statement& s, const JournalBuffer& b) {
  const int before = s.seat;
  s.markBus = b.markBus;
  // In the buffer, 0 stands for no model and no carrier; these become NULL.
  s.markBusNull = b.markBus == 0;
  // A transit statement keeps its own seat and extra-seat counts.
  if (!isTransit(s.transit)) {
    s.seat = b.seat;
    s.dopSeat = b.dopSeat;
  }
  s.carrier = b.carrier;
  s.carrierNull = b.carrier == 0;
  s.nomerBus = b.nomerBus;
  s.fioDriver = b.fioDriver;
  s.bul = b.bul;
  Post(s);
  seatsMoved(s, before);
}

// Choosing a model reopens the statement for sale and clears any status and reason.
void DayTrips::ModelChosen(Statement& s, int model, const QString& rememberedName) {
  const int before = s.seat;
  s.markBus = model;
  s.markBusNull = false;
  int seats = 0;
  QString name;
  dm_.GetModelInfo(model, seats, name);
  // The seat count follows the model's, unless the statement is transit.
  if (!isTransit(s.transit)) s.seat = seats;
  s.closed = QStringLiteral("F");
  s.closedNull = false;
  s.status.clear();
  s.statusReason.clear();
  Post(s);
  // A change is journalled only when the model has a non-blank name that differs from the
  // remembered one.
  if (!name.trimmed().isEmpty() && name.trimmed() != rememberedName.trimmed())
    Journal(s.key, QStringLiteral("Замена марки машины c ") + rememberedName + " на " + name);
  // A model chosen after the seats were cleared (Del) is a bus found again, not a change.
  if (before > 0) seatsMoved(s, before);
}

// Nothing is journalled and nobody is moved. Because seat is now 0, a later ModelChosen or
// BusChosen skips seatsMoved.
void DayTrips::ClearModel(Statement& s) {
  s.markBus = 0;
  s.markBusNull = true;
  s.seat = 0;
  Post(s);
}

std::vector<RouteBus> DayTrips::Buses(int trip, int carrier, const QString& digits) {
  // Buses are matched on the route's NOMER_MNST, found through the trip.
  const int mnst = db().scalar(QStringLiteral("SELECT R.NOMER_MNST FROM CRUISE C JOIN ROUTE R ON "
                                              "R.ROUTE = C.ROUTE WHERE C.CRUISE = ?"),
                               {trip})
                       .toInt();
  QString sql = QStringLiteral("SELECT * FROM INF_ROUTE_BUS WHERE (RNOMER_MNST = ?)");
  db::Params params{mnst};
  // The carrier narrows the list only through its KOD_REP, and only when that is positive.
  if (carrier > 0) {
    const int rep =
        db().scalar(QStringLiteral("SELECT KOD_REP FROM CARRIER WHERE CARRIER = ?"), {carrier})
            .toInt();
    if (rep > 0) {
      sql += QStringLiteral(" AND (RCARRIER_REP = ?)");
      params << rep;
    }
  }
  if (!digits.trimmed().isEmpty()) {
    sql += QStringLiteral(" AND (RNOMER LIKE ?)");
    // The digits match anywhere in the bus number: "12" becomes "%12%".
    params << QStringLiteral("%") + digits.trimmed() + QStringLiteral("%");
  }
  std::vector<RouteBus> out;
  for (const db::Row& r : db().query(sql + QStringLiteral(" ORDER BY RNOMER"), params))
    out.push_back({r.toString("RNOMER"), r.toInt("RMARK_BUS"), r.toString("RNMARK_BUS"),
                   r.toString("RNCARRIER"), r.toInt("RCARRIER_REP")});
  return out;
}

void DayTrips::BusChosen(Statement& s, const RouteBus& bus) {
  const int before = s.seat;
  s.nomerBus = bus.nomer;
  const QString vid =
      db().scalar(QStringLiteral("SELECT VID FROM CRUISE WHERE CRUISE = ?"), {s.trip})
          .toString()
          .trimmed();
  // Only for these three trip kinds does the bus also set the model. For "ВНР" the seat count
  // stays, and so it does for transit.
  if (vid == QStringLiteral("МЖД") || vid == QStringLiteral("ПРГ") ||
      vid == QStringLiteral("ВНР")) {
    s.markBus = bus.markBus;
    s.markBusNull = false;
    if (vid != QStringLiteral("ВНР") && !isTransit(s.transit))
      s.seat = dm_.GetModelSeats(bus.markBus);
  }
  Post(s);
  if (before > 0) seatsMoved(s, before);
}

bool DayTrips::Disrupt(Statement& s, const QString& code) {
  if (!MayChange(QStringLiteral("срыв рейса"))) return false;
  // Disruption closes the statement, stores the reason's code, and journals it.
  s.status = kDisrupted;
  s.statusReason = code;
  s.closed = QStringLiteral("T");
  s.closedNull = false;
  Post(s);
  Journal(s.key, QStringLiteral("Рейс сорван Статус ") + code);
  return true;
}

// The statement is reopened, with the turnaround stamped now and the scheduled times taken from
// the trip's timetable.
bool DayTrips::WriteJournal(Statement& s) {
  if (!MayChange(QStringLiteral("диспетчерский журнал"))) return false;
  const trips::CruiseTimesResult t =
      trips::CruiseTimes(db(), s.trip, trips::TripSettings::read(db()));
  s.closed = QStringLiteral("F");
  s.closedNull = false;
  s.timeObr = QTime::currentTime();
  s.timeDep = t.departure;
  s.timeArr = t.arrival;
  Post(s);
  return true;
}

bool DayTrips::ToggleBlock(int trip, const QDate& date, const std::function<bool()>& confirm,
                           bool* blocked) {
  Statement s = EnsureInstance(trip, date);
  const QString status = s.status.trimmed();
  // A disrupted or departed statement is left alone, before any rights check, and without logging
  // a refusal.
  if (status == kDisrupted || status == kDeparted) return false;
  if (!MayChange(QStringLiteral("блокировка ведомости"))) return false;
  // confirm is asked only after the right is granted; declining changes nothing.
  if (!confirm()) return false;
  if (status != kBlocked)
    s.status = kBlocked;
  else
    s.status = s.closedNull ? kBlocked : QString();
  Post(s);
  const bool nowBlocked = s.status == kBlocked;
  base::messages().showMessage(nowBlocked ? QStringLiteral(" Заблокировано ")
                                          : QStringLiteral(" Разблокировано "));
  Journal(s.key, nowBlocked ? QStringLiteral("Заблокировано ") : QStringLiteral("Разблокировано "));
  if (blocked) *blocked = nowBlocked;
  return true;
}

bool DayTrips::Reopen(int trip, const QDate& date) {
  if (!MayChange(QStringLiteral("возврат ведомости в продажу"))) return false;
  db::Database::Transaction t(db());
  // The update matches by trip and date, so every statement row of that trip and day is reopened.
  db().exec(QStringLiteral("UPDATE CRUISE_WORK SET CLOSED = 'F' WHERE (CRUISE = ?) AND (DAT = ?)"),
            {trip, date});
  t.commit();
  base::messages().showMessage(QStringLiteral(" Готово "));
  return true;
}

bool DayTrips::ReturnToSale(Statement& s, const QString& typedCode, const QString& tripNomer) {
  // The typed code must equal the padded number exactly, e.g. "000042". This is checked before the
  // rights.
  if (typedCode.trimmed() != Roll(s.key)) {
    base::messages().showMessage(QStringLiteral(" Не верно указан код ведомости "));
    return false;
  }
  if (!MayChange(QStringLiteral("возврат ведомости в продажу"))) return false;
  s.status.clear();
  s.closed = QStringLiteral("F");
  s.closedNull = false;
  // The statement and the baggage statements are written in two separate transactions.
  Post(s);
  // The baggage statements of the trip are opened again in the same step.
  db::Database::Transaction t(db());
  db().exec(QStringLiteral("UPDATE CRUISE_WORK_BG SET DAT_CLOSE = NULL "
                           "WHERE (NOMER = ?) AND (DAT = ?)"),
            {tripNomer.trimmed(), s.date});
  t.commit();
  Journal(s.key, QStringLiteral(" Возврат ведомости в продажу "));
  return true;
}

bool DayTrips::AcceptTransit(Statement& s, int remembered, int n) {
  if (!MayChange(QStringLiteral("прием транзита"))) return false;
  // The new count is the remembered count plus the transit seats taken; the carrier comes from the
  // trip.
  s.seat = remembered + n;
  s.carrier = dm_.GetCruiseCarrier(s.trip);
  s.carrierNull = false;
  Post(s);
  return true;
}

CloseResult DayTrips::Close(int trip, const QString& tripNomer, const QDate& date,
                            const CloseQuestions& q, QTime* actual) {
  auto& msg = base::messages();
  Statement s = EnsureInstance(trip, date);
  // A desk whose CHECKOUT row holds this statement blocks closing; that desk's name is shown.
  if (const auto holder = db().first(QStringLiteral("SELECT CHECKOUT, NAME FROM CHECKOUT "
                                                    "WHERE (CHECKOUT > 0) AND (CRUISE_WORK = ?)"),
                                     {s.key})) {
    msg.showMessage(QStringLiteral(" КТО_ТО ДЕРЖИТ ВЕДОМОСТЬ. ") + holder->toString("NAME"));
    return CloseResult::Refused;
  }
  // Bus number, driver, bulletin and a nonzero carrier are all required. The refusal goes to
  // q.note when it is given.
  if (s.nomerBus.trimmed().isEmpty() || s.fioDriver.trimmed().isEmpty() ||
      s.bul.trimmed().isEmpty() || s.carrierNull || s.carrier == 0) {
    const QString text = QStringLiteral("НЕТ ВСЕХ ДАННЫХ ДЛЯ ЗАКРЫТИЯ ");
    if (q.note)
      q.note(text);
    else
      msg.showMessage(text);
    return CloseResult::Refused;
  }
  if (s.status.trimmed() == kDeparted) {
    msg.showMessage(QStringLiteral(" Ведомость уже закрыта "));
    return CloseResult::Refused;
  }
  if (!MayChange(QStringLiteral("закрытие ведомости"))) return CloseResult::Refused;

  // Closed for sale under the instance's row lock, the lock every sale takes first: a sale
  // still in progress is waited for (and is then on the statement below); one that comes
  // after the commit is refused with INSTANCE_CLOSED.
  const QTime now = QTime::currentTime();
  // Up to five attempts. Only lock conflicts and lock timeouts are retried, immediately. Any other
  // error, or the fifth lock failure, is rethrown to the caller.
  for (int attempt = 1;; ++attempt) {
    try {
      db::Database::Transaction t(db());
      db().exec(QStringLiteral("EXECUTE PROCEDURE CLOSE_CRUISE_WORK(?, ?)"),
                {s.key, QTime(now.hour(), now.minute(), now.second())});
      t.commit();
      break;
    } catch (const db::Error& e) {
      if (attempt >= 5 ||
          (e.kind() != db::ErrorKind::LockConflict && e.kind() != db::ErrorKind::LockTimeout))
        throw;
    }
  }
  // The time passed to the procedure and returned here is cut to whole seconds.
  if (actual) *actual = QTime(now.hour(), now.minute(), now.second());
  // The row is reread so that printing uses what the procedure wrote.
  s = *Load(s.key);

  const StatementPrint print = PrintData(s, dm_.CashierName);
  // An empty statement is printed only when printWithoutTickets agrees.
  if (!print.tickets.empty() || (q.printWithoutTickets && q.printWithoutTickets()))
    if (q.printStatement) q.printStatement(print);

  std::optional<BaggagePrint> baggage = OpenBaggage(tripNomer, date);
  bool baggagePrinted = false;
  if (baggage) {
    // When an open baggage statement exists and its printing is declined, the function stops. The
    // statement is left as the procedure closed it, and neither success nor the reopening below is
    // reached.
    if (!(q.printBaggage && q.printBaggage())) return CloseResult::ClosedForSale;
    if (q.printBaggageStatement) q.printBaggageStatement(*baggage);
    baggagePrinted = true;
  }
  // Confirmed success marks the statement departed. The baggage statement is closed only if it was
  // printed.
  if (q.success && q.success()) {
    s.closed = QStringLiteral("T");
    s.closedNull = false;
    s.status = kDeparted;
    Post(s);
    if (baggagePrinted) {
      db::Database::Transaction t(db());
      db().exec(QStringLiteral("UPDATE CRUISE_WORK_BG SET DAT_CLOSE = ? WHERE CRUISE_WORK_BG = ?"),
                {QDateTime::currentDateTime(), baggage->key});
      t.commit();
    }
    Journal(s.key, QStringLiteral(" Рейс отправлен "));
    return CloseResult::Departed;
  }
  // Without confirmed success, the statement goes back on sale.
  s.closed = QStringLiteral("F");
  s.closedNull = false;
  Post(s);
  return CloseResult::Reopened;
}

std::vector<StatementTicket> DayTrips::Tickets(int cruiseWork) {
  const bool checkInf = dm_.QSetting.flag("CHECK_INF");
  // VAL_KOD 2 enables the doubling below. Tickets boarding elsewhere are told apart by comparison
  // with this station.
  const bool roubles = dm_.QSetting.toInt("VAL_KOD") == 2;
  const int here = dm_.QSetting.toInt("STATION");
  std::vector<StatementTicket> out;
  for (const db::Row& r : db().query(QStringLiteral("SELECT * FROM TICKET") + conditionC(checkInf) +
                                         QStringLiteral(" ORDER BY SEAT"),
                                     {cruiseWork})) {
    StatementTicket t;
    t.ticket = r.toInt("TICKET");
    t.saleDate = r.toDate("CUR_DAT");
    t.seat = r.toInt("SEAT");
    t.receipt = r.toInt("CHECK_INF");
    t.kind = r.toInt("PREV_TICKET");
    t.rawFare = kop(r, "PRICE");
    t.rawBaggage = kop(r, "PRICE_BAG");
    // With VAL_KOD 2, tickets sold before the cutoff date in the code count at twice their stored
    // fare and baggage; rawFare and rawBaggage keep the stored values. Tickets without a sale date
    // are never doubled.
    const bool doubled =
        roubles && r.toDate("CUR_DAT").isValid() && r.toDate("CUR_DAT") < QDate(2015, 9, 1);
    t.fare = doubled ? 2 * t.rawFare : t.rawFare;
    t.baggage = doubled ? 2 * t.rawBaggage : t.rawBaggage;
    // Any kind of 1 or more counts as a booking, but only when PREV_TICKET is not NULL.
    const bool booking = !r.isNull("PREV_TICKET") && t.kind >= 1;
    // A kind-7 ticket without a receipt is labelled as a return booking. A booking names its
    // destination, or for kind 3 or no destination the booked name, prefixed "Бронь " when its
    // fare is zero.
    if (t.kind == 7 && r.toInt("CHECK_INF") == 0) {
      t.destination = QStringLiteral("Обратная бронь ");
    } else if (!booking) {
      t.destination = dm_.GetStationName(r.toInt("TO_ST"));
    } else {
      t.destination = (r.toInt("TO_ST") > 0 && t.kind != 3) ? dm_.GetStationName(r.toInt("TO_ST"))
                                                            : r.toString("PREV_TICKET_FIO");
      if (t.fare == 0) t.destination = QStringLiteral("Бронь ") + t.destination;
    }
    // Extras are summed from TICKET_DOP. Each count, sum and VAT is read through toInt or kop.
    if (const auto e = db().first(
            QStringLiteral("SELECT SUM(KOL) AS KOL, SUM(SUMMA) AS SUMMA, SUM(NDS_BAG) AS NDS "
                           "FROM TICKET_DOP WHERE TICKET = ?"),
            {t.ticket})) {
      t.extrasCount = e->toInt("KOL");
      t.extras = kop(*e, "SUMMA");
      t.extrasVat = kop(*e, "NDS");
    }
    // A negative baggage count reads as 0.
    t.baggagePlaces = std::max(0, r.toInt("BAGGAGE"));
    t.nds = kop(r, "NDS");
    t.ndsBag = kop(r, "NDS_BAG");
    t.discountDoc = r.toString("DOC_DISCOUNT").trimmed();
    if (r.toInt("STATION") >= 1) t.sellingStation = dm_.GetStationName(r.toInt("STATION"));
    // Boarding is named only when it differs from this station; the selling station only for a
    // positive key.
    if (r.toInt("FROM_ST") != here) t.boarding = dm_.GetStationName(r.toInt("FROM_ST"));
    // The passenger text is the name, then birth date, document and document note, joined with
    // spaces, each part only when present. Without a name it stays empty.
    if (!r.toString("FIO").trimmed().isEmpty()) {
      QStringList parts{r.toString("FIO").trimmed()};
      if (r.toDate("BIRTH").isValid()) parts << r.toDate("BIRTH").toString("dd.MM.yyyy");
      if (!r.toString("DOC").trimmed().isEmpty()) parts << r.toString("DOC").trimmed();
      if (!r.toString("INF_DOC").trimmed().isEmpty()) parts << r.toString("INF_DOC").trimmed();
      t.passenger = parts.join(QLatin1Char(' '));
    }
    out.push_back(t);
  }
  return out;
}

StatementPrint DayTrips::PrintData(const Statement& s, const QString& dispatcher) {
  StatementPrint p;
  p.number = Roll(s.key);
  p.date = s.date;
  int route = 0;
  if (const auto c = db().first(
          QStringLiteral("SELECT NOMER, ROUTE, VID, TRANSIT FROM CRUISE WHERE CRUISE = ?"),
          {s.trip})) {
    p.tripNomer = c->toString("NOMER");
    route = c->toInt("ROUTE");
    p.vid = c->toString("VID").trimmed();
    p.transit = c->flag("TRANSIT");
  }
  p.routeName =
      db().scalar(QStringLiteral("SELECT NAME FROM ROUTE WHERE ROUTE = ?"), {route}).toString();
  p.modelName =
      db().scalar(QStringLiteral("SELECT NAME FROM MARK_BUS WHERE MARK_BUS = ?"), {s.markBus})
          .toString();
  if (const auto c = db().first(QStringLiteral("SELECT NAME, KOD FROM CARRIER WHERE CARRIER = ?"),
                                {s.carrier})) {
    p.carrierName = c->toString("NAME");
    p.carrierKod = c->toString("KOD");
  }
  // The statement's own departure is used only when both its times are set; otherwise the
  // timetable's is used.
  if (s.timeDep.isValid() && s.timeArr.isValid()) {
    p.scheduledDeparture = s.timeDep;
  } else {
    p.scheduledDeparture =
        trips::CruiseTimes(db(), s.trip, trips::TripSettings::read(db())).departure;
  }
  p.actualDeparture = s.timeDepFact;
  p.nomerBus = s.nomerBus;
  p.bul = s.bul;
  p.driver = s.fioDriver;
  p.stationName = dm_.QSetting.NStation;
  p.dispatcher = dispatcher;
  p.tickets = Tickets(s.key);

  const auto& st = dm_.QSetting;
  // Fee percentages of the statement; the station's share is rounded once.
  p.feeFares =
      db().scalar(QStringLiteral("SELECT FIRST 1 RRET_PRICE FROM TAKE_PROC_CRUISE_DAT(?, ?, ?)"),
                  {s.trip, st.toInt("STATION"), s.date})
          .toDouble();
  p.feeBaggage = st.isNull("BAG_PROC") ? 0 : st.toDouble("BAG_PROC");
  base::Kopecks bag = 0, fares = 0;
  for (const StatementTicket& t : p.tickets) {
    // Baggage includes the extras, and fares use the doubled amounts. VAT and places sum all three
    // sources.
    bag += t.baggage + t.extras;
    fares += t.fare;
    p.vat += t.nds + t.ndsBag + t.extrasVat;
    p.baggageCount += t.baggagePlaces + t.extrasCount;
  }
  p.total = bag + fares;
  // The station's share is computed once, in roubles, then turned into kopecks. For example,
  // baggage 10000 at 10 % and fares 50000 at 5 % give (100000 + 250000) / 10000 = 35.00, that is
  // 3500 kopecks. The carrier gets the rest.
  p.station =
      base::moneyKopecks((double(bag) * p.feeBaggage + double(fares) * p.feeFares) / 10000.0);
  p.carrierPart = p.total - p.station;
  p.carrierPartWords = base::RETSTRSUM(double(p.carrierPart) / 100.0, 1, st.toInt("VAL_KOD"));

  const bool checkInf = st.flag("CHECK_INF");
  const QString c = conditionC(checkInf);
  // Receipted tickets (INF 1) and unreceipted ones (INF 2) are counted per destination in one
  // UNION. The condition appears twice, so the key is bound twice. The entry's flag is true for
  // unreceipted tickets.
  for (const db::Row& r : db().query(
           QStringLiteral("SELECT TO_ST, COUNT(*) AS KOL, 1 AS INF FROM TICKET") + c +
               QStringLiteral(" AND ((CHECK_INF > 0) AND (CHECK_INF IS NOT NULL)) GROUP BY TO_ST "
                              "UNION SELECT TO_ST, COUNT(*) AS KOL, 2 AS INF FROM TICKET") +
               c + QStringLiteral(" AND ((CHECK_INF = 0) OR (CHECK_INF IS NULL)) GROUP BY TO_ST"),
           {s.key, s.key}))
    p.byDestination.push_back(
        {dm_.GetStationName(r.toInt("TO_ST")), r.toInt("KOL"), r.toInt("INF") == 2});
  // Boarding counts cover receipted tickets only.
  for (const db::Row& r :
       db().query(QStringLiteral("SELECT FROM_ST, COUNT(*) AS KOL FROM TICKET") + c +
                      QStringLiteral(" AND ((CHECK_INF > 0) AND (CHECK_INF IS NOT NULL)) GROUP BY "
                                     "FROM_ST ORDER BY FROM_ST"),
                  {s.key}))
    p.byBoarding.push_back({dm_.GetStationName(r.toInt("FROM_ST")), r.toInt("KOL"), false});
  for (const db::Row& r : db().query(QStringLiteral("SELECT * FROM INF_TRANS_TICKET WHERE "
                                                    "RCRUISE_WORK = ? ORDER BY RSEAT"),
                                     {s.key}))
    p.transfers.push_back(
        {r.toInt("RCHECK_INF"), r.toInt("RSEAT"), r.toInt("RSEAT_OLD"), r.toString("RNOMER_OLD")});
  return p;
}

std::optional<BaggagePrint> DayTrips::OpenBaggage(const QString& tripNomer, const QDate& date) {
  // Only a baggage statement still open (DAT_CLOSE NULL) for the trip number and date is taken;
  // none gives nullopt.
  const auto bg = db().first(QStringLiteral("SELECT * FROM CRUISE_WORK_BG WHERE (NOMER = ?) AND "
                                            "(DAT = ?) AND (DAT_CLOSE IS NULL)"),
                             {tripNomer.trimmed(), date});
  if (!bg) return std::nullopt;
  BaggagePrint p;
  p.key = bg->toInt("CRUISE_WORK_BG");
  p.tripNomer = bg->toString("NOMER");
  p.date = bg->toDate("DAT");
  p.departure = bg->toTime("TIME_DEP");
  p.actualDeparture = bg->toTime("TIME_DEP_FACT");
  p.nomerBus = bg->toString("NOMER_BUS");
  p.bul = bg->toString("BUL");
  p.driver = bg->toString("FIO_DRIVER");
  // The carrier and route come from the first TICKET_DOP line of the statement. Without lines they
  // stay empty.
  if (const auto f = db().first(QStringLiteral("SELECT FIRST 1 CARRIER_ST, NOMER_MNST FROM "
                                               "TICKET_DOP WHERE CRUISE_WORK_BG = ?"),
                                {p.key})) {
    p.carrierName = dm_.GetCarrierNameByReportCode(f->toInt("CARRIER_ST"));
    p.routeName = db().scalar(QStringLiteral("SELECT FIRST 1 NAME FROM ROUTE WHERE NOMER_MNST = ?"),
                              {f->toInt("NOMER_MNST")})
                      .toString();
  }
  // Only baggage lines not attached to a ticket are listed and summed.
  for (const db::Row& r : db().query(QStringLiteral("SELECT * FROM TICKET_DOP WHERE (TICKET IS "
                                                    "NULL) AND (CRUISE_WORK_BG = ?)"),
                                     {p.key})) {
    BaggageLine l;
    l.date = r.toDate("CUR_DAT");
    l.seat = r.toInt("SEAT_R");
    l.ticketReceipt = r.toInt("CHECK_INF_SEL");
    l.receipt = r.toInt("CHECK_INF");
    l.destination = dm_.GetStationNameByKod(r.toString("TO_ST_KOD").toInt());
    l.amount = kop(r, "SUMMA");
    p.total += l.amount;
    p.lines.push_back(l);
  }
  const double stTake = dm_.QSetting.toDouble("ST_TAKE");
  // The station keeps ST_TAKE percent: 25000 kopecks at 10 gives 25000 × 10 / 10000 = 25.00, that
  // is 2500 kopecks, and the carrier 22500.
  p.stationPart = base::moneyKopecks(double(p.total) * stTake / 10000.0);
  p.carrierPart = p.total - p.stationPart;
  p.carrierPartWords =
      base::RETSTRSUM(double(p.carrierPart) / 100.0, 1, dm_.QSetting.toInt("VAL_KOD"));
  return p;
}

ChosenStatement DayTrips::Choose(int trip, const QDate& date) {
  ChosenStatement c;
  const auto s = Find(trip, date);
  // With no statement for the trip and day, an empty choice is returned.
  if (!s) return c;
  c.key = s->key;
  c.text = QStringLiteral("Вед. ") + Roll(s->key) + QStringLiteral(" Водитель ") + s->fioDriver;
  base::Kopecks sum = 0;
  // Raw fares and baggage are summed here, without doubling.
  for (const StatementTicket& t : Tickets(s->key)) sum += t.extras + t.rawBaggage + t.rawFare;
  // The carrier's 90 %, rounded once.
  c.kopecks = base::moneyKopecks(double(sum) * 0.9 / 100.0);
  c.carrier = s->carrier;
  return c;
}

QString DayTrips::SalesLoad(int trip, const QDate& date) {
  const trips::DaySales d =
      trips::CruiseDaySales(db(), trip, date, trips::TripSettings::read(db()));
  return QStringLiteral(" К-во прданных мест ") + QString::number(d.count) +
         QStringLiteral(" на сумму ") + base::moneyField(d.sum, 15);
}

int DayTrips::MovedCount(int cruiseWork) {
  // Counts the TRANSPLAN rows whose L_CRUISE_WORK is this statement.
  return db()
      .scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSPLAN WHERE (L_CRUISE_WORK = ?)"),
              {cruiseWork})
      .toInt();
}

}  // namespace dispatch
