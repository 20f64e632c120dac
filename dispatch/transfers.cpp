/*
 * Moves sold tickets from one trip statement (a CRUISE_WORK row) to another for the transfer
 * window, and takes such moves back. The reading methods gather candidate statements, a
 * statement's tickets by destination, earlier moves and onward trips. The writing ones build the
 * target's seat table from the settings read once in the constructor, then call TRANSFER_TICKET or
 * UNDO_TRANSFER for each ticket inside one transaction, recount the seats of every statement
 * touched and commit. Database exceptions are told apart by name (SEAT_TAKEN, INSTANCE_CLOSED and
 * others), shown through base::messages(), logged through log when it is set, and reported as
 * false or 0.
 */
#include "dispatch/transfers.h"

#include <algorithm>

#include "base/messages.h"
#include "base/money.h"
#include "trips/instances.h"

namespace dispatch {

namespace {

// True only for a user exception raised by the database whose name matches exactly; any other
// error kind gives false even when the name matches.
bool isException(const db::Error& e, const char* name) {
  return e.kind() == db::ErrorKind::UserException && e.exceptionName() == QLatin1String(name);
}

// Free_Seat: the seats the trip opens for sale (IN_SEAT..OUT_SEAT when either is set, else
// the instance's capacity) less those sold.
int freeSeatsOf(int seats, int sold, int inSeat, int outSeat) {
  // Example: 45 seats with 12 sold and no range gives 33; with IN_SEAT 5 and OUT_SEAT 20 the range
  // holds 16 seats, so 16 - 12 = 4.
  if (inSeat == 0 && outSeat == 0) return seats - sold;
  return outSeat - inSeat + 1 - sold;
}

// movedFrom (RL_CRUISE_WORK) is what TargetTickets tests: it looks up a move row only when this
// value is positive.
TransferTicket ticketOf(const db::Row& r) {
  TransferTicket t;
  t.ticket = r.toInt("RTICKET");
  t.seat = r.toInt("RSEAT");
  t.checkInf = r.toInt("RCHECK_INF");
  t.toStation = r.toInt("RTO_ST");
  t.toName = r.toString("RNST");
  t.soldBy = r.toString("RNSTATION");
  t.price = r.toDouble("RPRICE");
  t.baggage = r.toDouble("RBAG");
  t.movedFrom = r.toInt("RL_CRUISE_WORK");
  return t;
}

// Joins in the vector's order with no spaces: {3, 7, 12} gives "3,7,12", and an empty vector gives
// an empty string.
QString joined(const std::vector<int>& seats) {
  QStringList parts;
  for (int s : seats) parts << QString::number(s);
  return parts.join(',');
}

}  // namespace

// The seat settings are read only here and reused by every seat table built later, so a change to
// them is seen only by a new object; station_ also feeds OnwardTrips.
Transfers::Transfers(db::Database& db) : db_(db) {
  seatSettings_ = trips::SeatSettings::read(db_);
  station_ = seatSettings_.station;
}

std::vector<TransferStatement> Transfers::Statements(const QString& nomer, const QDate& date) {
  std::vector<TransferStatement> out;
  const QString n = nomer.trimmed();
  // A blank or all-space number returns an empty list without querying.
  if (n.isEmpty()) return out;
  // NOMER is compared after trimming, so padded numbers still match. The carrier is the
  // statement's own when set, else the trip's, and the LEFT JOIN keeps a statement without a
  // carrier, leaving its name empty. Equal departure times are ordered by statement key.
  for (const db::Row& r :
       db_.query("SELECT D.RCRUISE_WORK, D.CRUISE, D.NOMER, D.NAMEROUTE, D.NAMEMARK_BUS, D.SEAT, "
                 "D.RKOL_SEL, D.RTIME_DEP, D.RIN_SEAT, D.ROUT_SEAT, CR.NAME AS NCARRIER "
                 "FROM INF_CRUISE_DAT(?) D "
                 "JOIN CRUISE_WORK W ON W.CRUISE_WORK = D.RCRUISE_WORK "
                 "JOIN CRUISE C ON C.CRUISE = D.CRUISE "
                 "LEFT JOIN CARRIER CR ON CR.CARRIER = COALESCE(W.CARRIER, C.CARRIER) "
                 "WHERE TRIM(D.NOMER) = ? ORDER BY D.RTIME_DEP, D.RCRUISE_WORK",
                 {date, n})) {
    TransferStatement s;
    s.cruiseWork = r.toInt("RCRUISE_WORK");
    s.cruise = r.toInt("CRUISE");
    s.nomer = r.toString("NOMER").trimmed();
    s.date = date;
    s.departure = r.toTime("RTIME_DEP");
    s.route = r.toString("NAMEROUTE");
    s.carrier = r.toString("NCARRIER");
    s.markBus = r.toString("NAMEMARK_BUS");
    s.seats = r.toInt("SEAT");
    s.sold = r.toInt("RKOL_SEL");
    s.freeSeats = freeSeatsOf(s.seats, s.sold, r.toInt("RIN_SEAT"), r.toInt("ROUT_SEAT"));
    out.push_back(s);
  }
  return out;
}

// One entry per destination code, with its ticket count; MAX(RNST) picks a single name for each
// group, and the groups come ordered by code.
std::vector<DestinationGroup> Transfers::Destinations(int cruiseWork) {
  std::vector<DestinationGroup> out;
  for (const db::Row& r :
       db_.query("SELECT RTO_ST, COUNT(*) AS KOL, MAX(RNST) AS NAMEST FROM INF_TICKET(?) "
                 "GROUP BY RTO_ST ORDER BY RTO_ST",
                 {cruiseWork}))
    out.push_back({r.toInt("RTO_ST"), r.toInt("KOL"), r.toString("NAMEST")});
  return out;
}

// A destination of 0 means every destination; either way the tickets come by seat, then by ticket.
std::vector<TransferTicket> Transfers::Tickets(int cruiseWork, int destination) {
  std::vector<TransferTicket> out;
  const db::Rows rows =
      destination != 0
          ? db_.query("SELECT * FROM INF_TICKET(?) WHERE (RTO_ST = ?) ORDER BY RSEAT, RTICKET",
                      {cruiseWork, destination})
          : db_.query("SELECT * FROM INF_TICKET(?) ORDER BY RSEAT, RTICKET", {cruiseWork});
  for (const db::Row& r : rows) out.push_back(ticketOf(r));
  return out;
}

std::vector<TransferTicket> Transfers::TargetTickets(int cruiseWork) {
  std::vector<TransferTicket> out = Tickets(cruiseWork);
  for (TransferTicket& t : out) {
    // Only tickets that arrived by an earlier move get a lookup; for the others transferInfo stays
    // as it was set.
    if (t.movedFrom <= 0) continue;
    // Of several moves of the ticket onto this statement, the highest RTRANSPLAN is taken. The
    // text is the old date as dd.MM.yyyy, the old trip number and the old seat, joined by slashes;
    // with no move row a fixed text is used instead.
    const auto r = db_.first(
        "SELECT FIRST 1 RDAT_OLD, RNOMER_OLD, RSEAT_OLD FROM INF_TRANS_TICKET "
        "WHERE (RTICKET = ?) AND (RCRUISE_WORK = ?) ORDER BY RTRANSPLAN DESC",
        {t.ticket, cruiseWork});
    // The fourth letter of "меcто" is a Latin c: the text is kept letter for letter.
    t.transferInfo = r ? QStringLiteral("С ") + r->toDate("RDAT_OLD").toString("dd.MM.yyyy") + "/" +
                             r->toString("RNOMER_OLD").trimmed() + QStringLiteral("/меcто ") +
                             QString::number(r->toInt("RSEAT_OLD"))
                       : QStringLiteral("Отсутствует информация ");
  }
  return out;
}

// Moves whose source is this statement (RL_CRUISE_WORK), in RTRANSPLAN order. The departure is the
// trip's first departure, and it is looked up only when the trip key is positive.
std::vector<MovedTicket> Transfers::MovedOut(int cruiseWork) {
  std::vector<MovedTicket> out;
  for (const db::Row& r :
       db_.query("SELECT * FROM INF_TRANS_TICKET WHERE (RL_CRUISE_WORK = ?) ORDER BY RTRANSPLAN",
                 {cruiseWork})) {
    MovedTicket m;
    m.transplan = r.toInt("RTRANSPLAN");
    m.ticket = r.toInt("RTICKET");
    m.cruiseWork = r.toInt("RCRUISE_WORK");
    m.source = r.toInt("RL_CRUISE_WORK");
    m.seat = r.toInt("RSEAT");
    m.oldSeat = r.toInt("RSEAT_OLD");
    m.nomer = r.toString("RNOMER").trimmed();
    m.oldNomer = r.toString("RNOMER_OLD").trimmed();
    m.date = r.toDate("RDAT");
    m.oldDate = r.toDate("RDAT_OLD");
    m.cruise = r.toInt("RCRUISE");
    m.checkInf = r.toInt("RCHECK_INF");
    m.toStation = r.toInt("RTO_ST");
    m.toName = r.toString("RNTO_ST");
    if (m.cruise > 0) m.departure = trips::CruiseFirstDeparture(db_, m.cruise);
    out.push_back(m);
  }
  return out;
}

// Same rows as MovedOut, but the departure set there is cleared and replaced by the trip's
// RTIME_DEP on the move's date. It stays invalid when the date is invalid or the trip has no row
// on that date.
std::vector<MovedTicket> Transfers::TransferInfo(int cruiseWork) {
  std::vector<MovedTicket> out = MovedOut(cruiseWork);
  for (MovedTicket& m : out) {
    m.departure = QTime();
    if (!m.date.isValid()) continue;
    const QVariant t =
        db_.scalar("SELECT RTIME_DEP FROM INF_CRUISE_DAT(?) WHERE CRUISE = ?", {m.date, m.cruise});
    if (!t.isNull()) m.departure = t.toTime();
  }
  return out;
}

std::vector<OnwardTrip> Transfers::OnwardTrips(int destination, const QDate& today,
                                               const QTime& after) {
  std::vector<OnwardTrip> out;
  // An invalid time becomes midnight, and the filter is strict (>), so a trip leaving at exactly
  // 00:00 never appears.
  const QTime from = after.isValid() ? after : QTime(0, 0);
  for (const db::Row& r :
       db_.query("SELECT * FROM RET_CRUISE_ST(?, ?, ?) WHERE (RTIME_DEPT > ?) ORDER BY RTIME_DEPT",
                 {destination, today, station_, from})) {
    const int cruise = r.toInt("RCRUISE");
    // A trip is kept when it already has a sold ticket, or when CruiseRunsOn returns exactly 1 for
    // today.
    if (r.toInt("RSEL_TICKET") < 1 && trips::CruiseRunsOn(db_, cruise, today) != 1) continue;
    OnwardTrip t;
    t.cruise = cruise;
    t.nomer = r.toString("RNOMER").trimmed();
    t.departure = r.toTime("RTIME_DEPT");
    t.markBus = r.toString("RNMARK_BUS");
    t.route = r.toString("RNROUTE");
    t.seats = r.toInt("RSEAT");
    t.freeSeats = r.toInt("RFREE_SEAT");
    // RPRICE is divided by 1.1 before conversion: an RPRICE of 110.00 gives 100.00, that is 10000
    // kopecks.
    t.priceKopecks = base::moneyKopecks(r.toDouble("RPRICE") / 1.1);
    out.push_back(t);
  }
  return out;
}

// Returns the existing statement's key or creates one. On a database error an open transaction is
// rolled back, the text is logged and a message is shown, and 0 is returned to mean no statement.
int Transfers::EnsureInstance(int cruise, const QDate& today) {
  try {
    const int found = trips::FindCruise_Work(db_, cruise, today);
    if (found > 0) return found;
    return trips::CreateCruise_Work(db_, cruise, today, trips::TripSettings::read(db_));
  } catch (const db::Error& e) {
    if (db_.inTransaction()) db_.rollback();
    if (log) log(QStringLiteral("Ошибка при создании ведомости: ") + e.text());
    base::messages().showMessage(QStringLiteral(" Ошибка при создании ведомости "));
    return 0;
  }
}

SeatMap Transfers::BuildSeatMap(const TransferStatement& s) {
  SeatMap m;
  m.table = trips::BuildTransferSeatTable(db_, s.cruiseWork, seatSettings_);
  // One cell text per seat from 1 to the statement's seat count. The sold and free counts and
  // lists come from the seat table, not from s.sold or s.freeSeats.
  for (int seat = 1; seat <= s.seats; ++seat) m.cells << m.table.cellText(seat);
  std::vector<int> taken;
  for (const auto& e : m.table.entries) taken.push_back(e.seat);
  m.soldCount = int(taken.size());
  m.soldSeats = joined(taken);
  m.freeCount = int(m.table.freeSeats.size());
  m.freeSeats = joined(m.table.freeSeats);
  return m;
}

bool Transfers::serves(int cruise, int station) {
  return trips::IsCruiseStop(db_, cruise, station);
}

// The checks run in order (tickets, target, free count), and only the first one that fails shows
// its message.
bool Transfers::CheckRun(bool haveTickets, const TransferStatement* target) {
  auto& msg = base::messages();
  if (!haveTickets) {
    msg.showMessage(transfer_text::kNoTickets);
    return false;
  }
  if (!target) {
    msg.showMessage(transfer_text::kNoTarget);
    return false;
  }
  if (target->freeSeats <= 0) {
    msg.showMessage(transfer_text::kNoSeats);
    return false;
  }
  return true;
}

// A seat of 0 means the lowest free seat that still works; a source of 0 or less skips the source
// recount. The cheap checks run before any query, and the typed seat is checked before the
// station.
bool Transfers::MoveOne(int source, const TransferTicket* ticket, const TransferStatement* target,
                        int seat) {
  auto& msg = base::messages();
  if (!ticket) {
    msg.showMessage(QStringLiteral("Отсутствует информация о билетах "));
    return false;
  }
  if (!target) {
    msg.showMessage(QStringLiteral("Отсутствует информация о ведомости для пересадки "));
    return false;
  }
  if (target->cruiseWork == source) {
    msg.showMessage(transfer_text::kSameStatement);
    return false;
  }
  // A negative count (only one of IN_SEAT and OUT_SEAT set, or more sold than the bus
  // holds) refuses as 0 does.
  if (target->freeSeats <= 0) {
    msg.showMessage(QStringLiteral("Отсутствуют свободные места"));
    return false;
  }
  try {
    const trips::SeatTable table =
        trips::BuildTransferSeatTable(db_, target->cruiseWork, seatSettings_);
    std::vector<int> candidates;
    // A typed seat must be in the table's free list as it was just read.
    if (seat != 0) {
      if (std::find(table.freeSeats.begin(), table.freeSeats.end(), seat) ==
          table.freeSeats.end()) {
        msg.showMessage(QStringLiteral(" Данное место не доступно для пересадки "));
        return false;
      }
      candidates.push_back(seat);
    } else {
      // The counts say there is room but the seat table has none to give.
      if (table.freeSeats.empty()) {
        msg.showMessage(QStringLiteral("Отсутствуют свободные места"));
        return false;
      }
      candidates = table.freeSeats;
    }
    // The ticket's destination must be a stop of the target trip; otherwise nothing is written.
    if (!serves(target->cruise, ticket->toStation)) {
      msg.showMessage(QStringLiteral(" Данная станция отсутствует в рейсе "));
      return false;
    }
    db::Database::Transaction tx(db_);
    bool moved = false;
    for (int s : candidates) {
      try {
        db_.first("EXECUTE PROCEDURE TRANSFER_TICKET(?, ?, ?)",
                  {ticket->ticket, target->cruiseWork, s});
        moved = true;
        break;
      } catch (const db::Error& e) {
        // Sold at another desk since the seat table was read: the lowest free seat moves on
        // to the next one; a seat the cashier typed is refused.
        if (!isException(e, "SEAT_TAKEN") || seat != 0) throw;
      }
    }
    // Reached only when every candidate failed with SEAT_TAKEN, since a typed seat rethrows.
    if (!moved) {
      msg.showMessage(seat != 0 ? QStringLiteral(" Данное место продано ")
                                : QStringLiteral("Отсутствуют свободные места"));
      return false;
    }
    // The recounts run inside the same transaction, so the seat counts commit together with the
    // move.
    trips::RecountSeats(db_, target->cruiseWork, true);
    if (source > 0) trips::RecountSeats(db_, source, true);
    tx.commit();
  } catch (const db::Error& e) {
    if (log) log(QStringLiteral("Ошибка при переносе информации: ") + e.text());
    if (isException(e, "SEAT_TAKEN")) {
      msg.showMessage(QStringLiteral(" Данное место продано "));
    } else if (isException(e, "INSTANCE_CLOSED")) {
      msg.showMessage(QStringLiteral(" Ведомость уже закрыта "));
    } else if (isException(e, "TRANSFER_SAME_INSTANCE")) {
      msg.showMessage(transfer_text::kSameStatement);
    } else {
      msg.showMessage(QStringLiteral(" Ошибка при переносе информации "));
    }
    return false;
  }
  msg.showMessage(transfer_text::kDone);
  return true;
}

// A null marks moves every ticket; otherwise only tickets whose seat number as text is in marks.
// Returns how many moved.
int Transfers::MoveMany(int source, const std::vector<TransferTicket>& tickets,
                        const TransferStatement* target, const QStringList* marks) {
  auto& msg = base::messages();
  if (!CheckRun(!tickets.empty(), target)) return 0;
  // Moving a statement onto itself would only shuffle its seats.
  if (target->cruiseWork == source) {
    msg.showMessage(transfer_text::kSameStatement);
    return 0;
  }
  int k = 0;
  try {
    const trips::SeatTable table =
        trips::BuildTransferSeatTable(db_, target->cruiseWork, seatSettings_);
    // The question is asked only after the seat table is built, so a database error there is
    // reported before the cashier is asked anything.
    if (!msg.askYesNo(transfer_text::kAsk, false)) return 0;
    const std::vector<int>& free = table.freeSeats;
    // With no free seats it returns 0 silently, without a transaction or a message.
    if (free.empty()) return 0;
    db::Database::Transaction tx(db_);
    // next is shared by all tickets, so each free seat is tried at most once. Example: with free
    // seats {4, 5, 6} and seat 4 sold meanwhile, the first ticket gets 5, the second 6, and the
    // third stops at the size check.
    size_t next = 0;
    for (const TransferTicket& t : tickets) {
      if (next >= free.size()) break;
      // A ticket to a station the trip does not serve is skipped without using up a seat, and the
      // message repeats for each such ticket.
      if (!serves(target->cruise, t.toStation)) {
        msg.showMessage(QStringLiteral("Станция отсутствует в указанном рейсе "));
        continue;
      }
      if (marks && !marks->contains(QString::number(t.seat))) continue;
      while (next < free.size()) {
        const int s = free[next++];
        try {
          db_.first("EXECUTE PROCEDURE TRANSFER_TICKET(?, ?, ?)",
                    {t.ticket, target->cruiseWork, s});
          ++k;
          break;
        } catch (const db::Error& e) {
          // Sold at another desk after the seat table was read: the ticket takes the next
          // free seat; the failed statement left nothing behind.
          if (!isException(e, "SEAT_TAKEN")) throw;
        }
      }
    }
    // The recount and commit run even when nothing moved.
    trips::RecountSeats(db_, target->cruiseWork, true);
    if (source > 0) trips::RecountSeats(db_, source, true);
    tx.commit();
  } catch (const db::Error& e) {
    if (log) log(QStringLiteral("Ошибка при пересадке: ") + e.text());
    msg.showMessage(isException(e, "INSTANCE_CLOSED") ? QStringLiteral(" Ведомость уже закрыта ")
                                                      : QStringLiteral(" Ошибка при пересадке "));
    return 0;
  }
  if (k > 0) msg.showMessage(transfer_text::kDone);
  return k;
}

// Taken by value, so the sort does not reorder the caller's list.
int Transfers::Undo(std::vector<MovedTicket> moves) {
  auto& msg = base::messages();
  if (moves.empty()) {
    msg.showMessage(QStringLiteral("Отсутствует информация "));
    return 0;
  }
  if (!msg.askYesNo(transfer_text::kAskUndo, false)) return 0;
  // The latest moves first, so that a ticket moved out twice comes back in order.
  std::sort(moves.begin(), moves.end(),
            [](const MovedTicket& a, const MovedTicket& b) { return a.transplan > b.transplan; });
  int undone = 0;
  try {
    db::Database::Transaction tx(db_);
    std::vector<int> recount;
    for (const MovedTicket& m : moves) {
      // Each known refusal shows its message and the loop goes on to the next move; undone counts
      // only moves the procedure accepted.
      try {
        const auto r = db_.first("EXECUTE PROCEDURE UNDO_TRANSFER(?)", {m.transplan});
        if (r) {
          recount.push_back(r->toInt("RCRUISE_WORK"));
          recount.push_back(r->toInt("RL_CRUISE_WORK"));
        }
        ++undone;
      } catch (const db::Error& e) {
        if (isException(e, "SEAT_TAKEN")) {
          msg.showMessage(QStringLiteral(" Место %1 уже занято: пересадка билета %2 не отменена ")
                              .arg(m.oldSeat)
                              .arg(m.checkInf));
        } else if (isException(e, "TRANSFER_NOT_LATEST")) {
          msg.showMessage(
              QStringLiteral(" Билет %1 пересажен повторно: сначала отмените его последнюю "
                             "пересадку ")
                  .arg(m.checkInf));
        } else if (isException(e, "INSTANCE_CLOSED")) {
          msg.showMessage(QStringLiteral(" Ведомость уже закрыта: пересадка билета %1 не отменена ")
                              .arg(m.checkInf));
        } else if (!isException(e, "TRANSFER_MISSING")) {
          // Any other error leaves the loop before the commit, and 0 is returned even when earlier
          // moves had succeeded.
          throw;
        }
        // A move undone at another desk meanwhile is simply gone.
      }
    }
    // Every statement named by a result row, source and target alike, is recounted once, and keys
    // of 0 or less are skipped.
    std::sort(recount.begin(), recount.end());
    recount.erase(std::unique(recount.begin(), recount.end()), recount.end());
    for (int cw : recount)
      if (cw > 0) trips::RecountSeats(db_, cw, true);
    tx.commit();
  } catch (const db::Error& e) {
    if (log) log(QStringLiteral("Ошибка при отмене пересадки: ") + e.text());
    msg.showMessage(QStringLiteral("Ошибка при отмене пересадки "));
    return 0;
  }
  if (undone > 0) msg.showMessage(transfer_text::kDone);
  return undone;
}

}  // namespace dispatch
