/*
 * Holds the state of one sale in the sale window and the checks on its fields. SaleFlow keeps the
 * date, departure, destination, trip list, chosen trip, its instance (cruiseWork) and the seat
 * state. Reset restores the defaults, and ListTrips fills tripList. ChooseTrip or StartBuyOut take
 * a row of that list and fill the instance fields, which the seat, fare and request builders read
 * afterwards. The free functions turn field texts into refusal messages, empty when a field is
 * acceptable. Unless the flow is linked, the desk's CHECKOUT row is updated to point at the
 * current instance.
 */
#include "sale/sale_flow.h"

#include <cstdlib>

#include "trips/instances.h"

namespace sale {

QString WeekdayName(const QDate& date) {
  static const char* const names[] = {"Понедельник", "Вторник", "Среда",      "Четверг",
                                      "Пятница",     "Суббота", "Воскресенье"};
  const int d = date.dayOfWeek();
  // dayOfWeek runs from 1 for Monday to 7. An invalid date gives 0 and an empty name.
  return d >= 1 && d <= 7 ? QString::fromUtf8(names[d - 1]) : QString();
}

SaleWindowSettings SaleWindowSettings::from(const desk::Settings& row) {
  SaleWindowSettings s;
  s.station = row.toInt("STATION");
  s.stDest = row.toInt("ST_DEST");
  s.stDestName = row.NSt_Dest.trimmed();
  s.hideSeat = row.flag("HIDE_SEAT");
  // A null DAY_ROLL keeps the default.
  if (!row.isNull("DAY_ROLL")) s.dayRoll = row.toInt("DAY_ROLL");
  s.hasKomission = row.toDouble("KOMISSION") > 0;
  s.checkInf = row.flag("CHECK_INF");
  s.delZero = row.flag("DEL_ZERO");
  // Only a positive KOL_BAGGAGE replaces the default limit.
  if (row.toInt("KOL_BAGGAGE") > 0) s.baggageLimit = row.toInt("KOL_BAGGAGE");
  s.kolChar = row.toInt("KOL_CHAR");
  // The seat, trip and fare settings come from the typed row without another query.
  s.seat = SeatSettingsOf(row.typed());
  s.trip = TripSettingsOf(row.typed());
  s.fare = FareSettings::from(row.typed());
  return s;
}

trips::SeatSettings SeatSettingsOf(const desk::StationSettings& s) {
  trips::SeatSettings out;
  out.station = s.station;
  out.distanceSeat = s.distanceSeat;
  out.contrSeat = s.contrSeat;
  return out;
}

trips::TripSettings TripSettingsOf(const desk::StationSettings& s) {
  trips::TripSettings out;
  out.station = s.station;
  out.checkInf = s.checkInf;
  out.valKod = s.valKod;
  out.dayRoll = s.dayRoll;
  return out;
}

TripRow TripRow::from(const db::Row& r) {
  TripRow t;
  // Text columns are trimmed. The carrier name is not part of this row; ListTrips sets it.
  t.nomer = r.toString("RNOMER").trimmed();
  t.timeDept = r.toTime("RTIME_DEPT");
  t.timeArr = r.toTime("RTIME_ARR");
  t.markBus = r.toString("RNMARK_BUS").trimmed();
  t.seat = r.toInt("RSEAT");
  t.freeSeat = r.toInt("RFREE_SEAT");
  t.price = r.toDouble("RPRICE");
  t.komis = r.toDouble("RKOMIS");
  t.cruise = r.toInt("RCRUISE");
  t.inSeat = r.toInt("RIN_SEAT");
  t.outSeat = r.toInt("ROUT_SEAT");
  t.distance = r.toDouble("RDISTANCE");
  t.freeDopSeat = r.toInt("RFREEDOP_SEAT");
  t.bron = r.toInt("VBRON");
  t.inBronSt = r.toInt("RIN_BRON_ST");
  t.outBronSt = r.toInt("ROUT_BRON_ST");
  t.routeName = r.toString("RNROUTE").trimmed();
  t.stayName = r.toString("RNSTAY").trimmed();
  t.st = r.toInt("RST");
  t.vid = r.toString("RVID").trimmed();
  return t;
}

trips::TripChoice TripRow::choice() const {
  trips::TripChoice c;
  c.trip = cruise;
  c.rseat = seat;
  c.rinSeat = inSeat;
  c.routSeat = outSeat;
  c.rdistance = distance;
  c.rfreedopSeat = freeDopSeat;
  return c;
}

QString BeyondDayRollText(int dayRoll) {
  return QStringLiteral(" Превышает ") + QString::number(dayRoll) + QStringLiteral(" дней");
}

QString BaggageLimitText(int limit) {
  return QStringLiteral(" Максиммально мест ") + QString::number(limit);
}

QString TripListRefusal(int destination, bool groupMode, const QDate& date, const QDate& today,
                        int dayRoll) {
  // Group mode lists trips to every destination, so it needs none.
  if (destination <= 0 && !groupMode) return texts::kNoDestination;
  if (date < today) return texts::kPastDate;
  // Dates from today to today + dayRoll − 1 pass: with dayRoll 10, nine days ahead passes and ten
  // days ahead is refused.
  if (today.daysTo(date) > dayRoll - 1) return BeyondDayRollText(dayRoll);
  return {};
}

QString SeatRefusal(const QString& seatText, int capacity, const trips::SeatState& state,
                    int freeDop, bool bookingCode) {
  const QString t = seatText.trimmed();
  // A blank seat is not checked here.
  if (t.isEmpty()) return {};
  bool ok = false;
  const int seat = t.toInt(&ok);
  if (!ok) return texts::kSeatNotForSale;
  // Seat 0 passes only when freeDop is not positive; otherwise it goes on to the capacity and
  // taken checks.
  if (seat == 0 && freeDop <= 0) return {};
  if (seat > capacity) return texts::kSeatAboveCapacity;
  // A booking code skips the taken test. Without one, the first free seat always passes, and any
  // other seat is refused when IsTaken reports it taken.
  if (!bookingCode && !state.IsFirstFree(seat) && state.IsTaken(seat, freeDop))
    return texts::kSeatNotForSale;
  return {};
}

QString BaggageRefusal(const QString& piecesText, int limit) {
  // A limit of 0 or less falls back to 2, as FareSettings::baggageLimit does.
  if (limit <= 0) limit = 2;
  const QString t = piecesText.trimmed();
  if (t.isEmpty()) return {};
  // toInt gives 0 for text that is not a number, so such text passes here; ComputeFare refuses it
  // later.
  if (t.toInt() > limit) return BaggageLimitText(limit);
  return {};
}

QString PassengerData::documentName() const {
  // A typed other document overrides the chosen document kind.
  return otherDocument.trimmed().isEmpty() ? documentKind : otherDocument.trimmed();
}

QString PassengerRefusal(const PassengerData& p) {
  if (p.surname.trimmed().isEmpty()) return texts::kNoSurname;
  if (p.documentData.trimmed().isEmpty()) return texts::kNoDocument;
  return {};
}

int SeatOfMapCell(const QString& cell) {
  const QString t = cell.trimmed();
  bool ok = false;
  const int seat = t.toInt(&ok);
  // A cell that is not a positive number maps to 0, meaning no seat.
  return ok && seat > 0 ? seat : 0;
}

QString InformationWithPrefix(const QString& shortName, const QString& typed) {
  const QString prefix = shortName.trimmed();
  // The prefix is not added twice: text that already starts with the prefix and a space is kept as
  // typed.
  if (prefix.isEmpty() || typed.startsWith(prefix + " ")) return typed;
  return prefix + " " + typed;
}

int TerminalReceiptNumber(const QString& typed) {
  bool ok = false;
  const int n = typed.trimmed().toInt(&ok);
  // Text that is not a number, or is not positive, gives 0.
  return ok && n > 0 ? n : 0;
}

SaleFlow::SaleFlow(db::Database& db, SaleWindowSettings settings, int desk, int cashier)
    : db_(db), settings_(settings), desk_(desk), cashier_(cashier) {
  departure = settings_.station;
}

std::vector<CategoryRow> SaleFlow::StationsByPrefix(const QString& typed) {
  std::vector<CategoryRow> out;
  const auto rows =
      db_.query("SELECT STATION, NAME FROM STATION WHERE (LOWER(NAME) LIKE ?) ORDER BY NAME",
                {typed.toLower() + "%"});
  for (const db::Row& r : rows)
    out.push_back({r.toInt("STATION"), r.toString("NAME").trimmed(), QString()});
  return out;
}

QString SaleFlow::StationName(int station) {
  return db_.scalar("SELECT NAME FROM STATION WHERE STATION = ?", {station}).toString().trimmed();
}

std::vector<CategoryRow> SaleFlow::Categories(bool foc, const QString& typed, bool fragment) {
  // The table name is one of two fixed literals; the typed text is only bound as a parameter.
  const QString table = foc ? QStringLiteral("FOC") : QStringLiteral("BENEFIT");
  // fragment adds a leading wildcard, so the text matches anywhere in the name rather than only at
  // the start.
  const QString pattern =
      (fragment ? QStringLiteral("%") : QString()) + typed.trimmed().toLower() + "%";
  // Rows with a null or empty short name are left out.
  const auto rows = db_.query(QStringLiteral("SELECT %1 AS ID, NAME, SHORT_NAME FROM %1 "
                                             "WHERE (LOWER(NAME) LIKE ?) "
                                             "AND (SHORT_NAME IS NOT NULL) AND (SHORT_NAME <> '') "
                                             "ORDER BY NAME")
                                  .arg(table),
                              {pattern});
  std::vector<CategoryRow> out;
  for (const db::Row& r : rows)
    out.push_back(
        {r.toInt("ID"), r.toString("NAME").trimmed(), r.toString("SHORT_NAME").trimmed()});
  return out;
}

void SaleFlow::Reset(const QDate& today) {
  destination = settings_.stDest;
  // The default destination's name comes with the settings (read once when they are).
  destinationText = destination <= 0                  ? QString()
                    : !settings_.stDestName.isEmpty() ? settings_.stDestName
                                                      : StationName(destination);
  departure = settings_.station;
  groupMode = false;
  date = today;
  tripList.clear();
  trip.reset();
  cruiseWork = 0;
  passengerRequired = false;
  transit = false;
  capacity = 0;
  routeName.clear();
  benefit = 0;
  seats.forget();
  // Writes 0 to the desk row unless the flow is linked or 0 was already written.
  SetDeskCruiseWork(0);
}

QString SaleFlow::ListTrips(const QDate& today, const QTime& earliest) {
  const QString refusal = TripListRefusal(destination, groupMode, date, today, settings_.dayRoll);
  if (!refusal.isEmpty()) return refusal;
  tripList.clear();
  // Group mode asks for destination 0.
  const int dest = groupMode ? 0 : destination;
  const auto rows = db_.query(
      "SELECT T.*, (SELECT CR.NAME FROM CRUISE C JOIN CARRIER CR ON CR.CARRIER = C.CARRIER "
      "WHERE C.CRUISE = T.RCRUISE) AS CARRIER_NAME "
      "FROM RET_CRUISE_ST(?, ?, ?) T WHERE T.RTIME_DEPT >= ? ORDER BY T.RTIME_DEPT, T.RNOMER",
      {dest, date, departure, earliest});
  for (const db::Row& r : rows) {
    TripRow t = TripRow::from(r);
    t.carrierName = r.toString("CARRIER_NAME").trimmed();
    tripList.push_back(t);
  }
  return {};
}

SaleFlow::Choice SaleFlow::ChooseTrip(int row, const QDate& today,
                                      const std::function<void(int)>& cleanUp, bool groupPending) {
  Choice c;
  // A row out of range gives a Choice with ok false and no refusal.
  if (row < 0 || row >= static_cast<int>(tripList.size())) return c;
  const TripRow& t = tripList[static_cast<size_t>(row)];
  // The list row carries the trip's kind (CRUISE.VID) and route name already.
  const bool mgd = t.vid == QStringLiteral("МЖД");

  int cw = trips::FindCruise_Work(db_, t.cruise, date);
  if (cw != 0) {
    const int days = static_cast<int>(today.daysTo(date));
    // days of 1 or less covers tomorrow, today and any earlier date.
    if (days <= 1) trips::ReleaseBookings(db_, cw, days, settings_.seat, cashier_);
    // Cleanup runs only with both flags set, a callback given, and no group pending.
    if (settings_.delZero && !groupPending && settings_.checkInf && cleanUp) cleanUp(cw);
  } else {
    // When no instance exists one is created. 0 means it could not be created, and the earlier
    // trip stays chosen.
    cw = trips::FindOrCreateCruise_Work(db_, t.cruise, date, settings_.trip);
    if (cw == 0) {
      c.refusal = texts::kInstanceNotMade;
      return c;
    }
  }

  // The flow's state changes only once an instance exists.
  trip = t;
  passengerRequired = mgd;
  cruiseWork = cw;
  routeName = t.routeName;
  SetDeskCruiseWork(cw);
  if (groupMode) {
    destination = t.st;
    destinationText = t.stayName;
  }
  c.ok = true;
  // A new choice reads the whole seat state; the rest of the step reads only the tickets.
  seats.forget();
  c.seat = SuggestSeat(today);
  // The seat state read the instance's bus and transit flag; without a state (the
  // advance-sale limit stopped the proposal) they are read here.
  if (seats.inputs().cruiseWork == cw) {
    capacity = seats.inputs().capacity;
    transit = seats.inputs().transit;
  } else {
    auto inst = db_.first("SELECT SEAT, TRANSIT FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw});
    capacity = inst ? inst->toInt("SEAT") : 0;
    transit = inst && inst->flag("TRANSIT");
  }
  return c;
}

// Unlike ChooseTrip, this never creates an instance, releases bookings or writes the desk row.
// With no instance it still succeeds, with capacity 0 and no seat state.
bool SaleFlow::StartBuyOut(int row) {
  if (row < 0 || row >= static_cast<int>(tripList.size())) return false;
  const TripRow& t = tripList[static_cast<size_t>(row)];
  const int cw = trips::FindCruise_Work(db_, t.cruise, date);
  trip = t;
  passengerRequired = t.vid == QStringLiteral("МЖД");
  cruiseWork = cw;
  routeName = t.routeName;
  if (groupMode) {
    destination = t.st;
    destinationText = t.stayName;
  }
  seats.forget();
  capacity = 0;
  transit = false;
  if (cw == 0) return true;
  auto inst = db_.first("SELECT SEAT, TRANSIT FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw});
  capacity = inst ? inst->toInt("SEAT") : 0;
  transit = inst && inst->flag("TRANSIT");
  trips::RefreshSeatState(db_, seats, cw, departure, destination, t.choice(), settings_.seat);
  return true;
}

SaleFlow::Booking SaleFlow::FindBooking(const QString& codeText) {
  Booking b;
  const QString code = codeText.trimmed();
  // A blank code is refused before any query.
  if (code.isEmpty()) {
    b.refusal = texts::kNoBookingCode;
    return b;
  }
  // A booking held by a workstation (BLK set and not "F") is not found; a cancelled one has
  // a seat below 0.
  const auto row = db_.first(
      "SELECT FIRST 1 TICKET, SEAT FROM TICKET WHERE (CRUISE_WORK = ?) AND (SEAT > 0) AND "
      "(PREV_TICKET_KOD = ?) AND ((BLK IS NULL) OR (BLK = 'F')) ORDER BY SEAT",
      {cruiseWork, code.toInt()});
  if (!row) {
    b.refusal = texts::kNoBooking;
    return b;
  }
  // When several seats share the code, the lowest seat is taken.
  b.ticket = row->toInt("TICKET");
  b.seat = row->toInt("SEAT");
  return b;
}

std::vector<BookingInfo> SaleFlow::BookingsOf(int row) {
  std::vector<BookingInfo> out;
  if (row < 0 || row >= static_cast<int>(tripList.size())) return out;
  const int cw = trips::FindCruise_Work(db_, tripList[static_cast<size_t>(row)].cruise, date);
  if (cw == 0) return out;
  // Rows with a positive PREV_TICKET and a zero or null RET_TICKET, ordered by seat.
  for (const db::Row& r :
       db_.query("SELECT DAT, SEAT, PREV_TICKET_KOD, PREV_TICKET, PREV_TICKET_FIO FROM TICKET "
                 "WHERE (CRUISE_WORK = ?) AND (SEAT > 0) AND (PREV_TICKET > 0) AND "
                 "((RET_TICKET = 0) OR (RET_TICKET IS NULL)) ORDER BY SEAT",
                 {cw}))
    out.push_back({r.value("DAT").toDateTime(), r.toInt("SEAT"), r.toInt("PREV_TICKET_KOD"),
                   r.toInt("PREV_TICKET"), r.toString("PREV_TICKET_FIO").trimmed()});
  return out;
}

void SaleFlow::RebuildSeats() {
  // Needs both a trip and an instance, otherwise the seat state is left as it is.
  if (!trip || cruiseWork == 0) return;
  trips::RefreshSeatState(db_, seats, cruiseWork, departure, destination, trip->choice(),
                          settings_.seat);
}

int SaleFlow::SuggestSeat(const QDate& today) {
  // 0 means no seat is proposed.
  if (!trip || cruiseWork == 0) return 0;
  trips::SuggestRequest r;
  r.cruiseWork = cruiseWork;
  r.departure = departure;
  r.destination = destination;
  r.trip = trip->choice();
  r.date = date;
  r.today = today;
  return trips::SuggestSeat(db_, seats, r, settings_.seat);
}

QStringList SaleFlow::SeatMap(bool freeView, QString* refusal) {
  auto refuse = [&](const QString& text) {
    if (refusal) *refusal = text;
    return QStringList();
  };
  // A refusal is written only when the caller passes a pointer for it.
  if (cruiseWork == 0 || !trip) return refuse(texts::kNoInstance);
  auto inst = db_.first("SELECT SEAT FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cruiseWork});
  if (!inst || inst->toInt("SEAT") <= 0) return refuse(texts::kNoCapacity);
  // Capacity is read again here, so the map follows the instance's current bus.
  capacity = inst->toInt("SEAT");
  RebuildSeats();
  QStringList cells;
  if (freeView) {
    for (int s : seats.freeView()) cells << QString::number(s);
  } else {
    // The full map has one label for each seat from 1 to capacity.
    for (int s = 1; s <= capacity; ++s) cells << seats.SeatLabel(s);
  }
  return cells;
}

void SaleFlow::Relink(const SaleWindowSettings& settings, bool linked) {
  settings_ = settings;
  linked_ = linked;
  // -1 ensures the next unlinked SetDeskCruiseWork writes whatever it is given, 0 included.
  deskWritten_ = -1;
}

void SaleFlow::SetDeskCruiseWork(int cw) {
  // Skips the write when linked, or when this flow last wrote the same instance.
  if (linked_ || cw == deskWritten_) return;
  db::Database::Transaction t(db_);
  db_.exec("UPDATE CHECKOUT SET CRUISE_WORK = ? WHERE CHECKOUT = ?", {cw, desk_});
  t.commit();
  deskWritten_ = cw;
}

QString SaleFlow::Roll() const {
  // Pads the instance number with zeros to kolChar digits: 42 with kolChar 6 gives 000042. Longer
  // numbers are not cut.
  return QString::number(cruiseWork).rightJustified(settings_.kolChar, '0');
}

FareInput SaleFlow::BuildFareInput(const QString& baggageText, int category,
                                   const QDate& today) const {
  FareInput in;
  // Without a trip the input has trip 0, price 0 and an empty kind.
  if (trip) {
    in.trip = trip->cruise;
    in.rprice = trip->price;
    in.tripKind = trip->vid;
  }
  in.departure = departure;
  in.date = date;
  in.today = today;
  in.baggageText = baggageText;
  in.category = category;
  return in;
}

std::optional<FareRecord> SaleFlow::AmountDue(const QString& baggageText, int category,
                                              const QDate& today) {
  // No trip gives nothing. A baggage refusal was already shown by CalcFare.
  if (!trip) return std::nullopt;
  FareRecord rec;
  if (!CalcFare(db_, BuildFareInput(baggageText, category, today), settings_.fare, rec))
    return std::nullopt;
  return rec;
}

double SaleFlow::ListPrice(const TripRow& row, const QDate& today) const {
  return TripListPrice(row.price, row.komis, date, today);
}

QString SaleFlow::SeatCheck(const QString& seatText, bool bookingCode) const {
  // Transit instances skip the seat check.
  if (transit) return {};
  return SeatRefusal(seatText, capacity, seats, trip ? trip->freeDopSeat : 0, bookingCode);
}

QString SaleFlow::BaggageCheck(const QString& piecesText) const {
  return BaggageRefusal(piecesText, settings_.baggageLimit);
}

SaleRequest SaleFlow::BuildRequest(const Fields& f, const QDate& today) {
  SaleRequest r;
  r.cruiseWork = cruiseWork;
  if (trip) {
    r.trip = trip->choice();
    r.tripNomer = trip->nomer;
    r.timeDept = trip->timeDept;
    r.timeArr = trip->timeArr;
  }
  r.routeName = routeName;
  r.date = date;
  r.today = today;
  r.departure = departure;
  r.destination = destination;
  r.destinationText = destinationText;
  r.seatText = f.seatText.trimmed();
  r.amountText = f.amountText.trimmed();
  r.transit = transit;
  r.fareInput = BuildFareInput(f.baggageText, f.category, today);
  // A benefit is recorded only for a category other than full.
  r.benefit = f.category == 0 ? 0 : benefit;
  r.information = f.information;
  // Passenger fields are filled only when the trip requires a passenger, and stay blank otherwise.
  if (passengerRequired) {
    r.surname = f.passenger.surname.trimmed();
    r.birth = f.passenger.birth;
    r.documentName = f.passenger.documentName();
    r.documentData = f.passenger.documentData.trimmed();
  }
  r.terminalReceipt = f.terminalReceipt;
  r.remoteStation = f.remoteStation;
  // A code that is not a number gives 0.
  r.bookingCode = f.bookingCode.trimmed().toInt();
  r.placeholder = f.placeholder;
  // The request points at this flow's seat state, so it is valid only while the flow exists.
  r.seatState = &seats;
  return r;
}

}  // namespace sale
