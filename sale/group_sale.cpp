/*
 * Picks a run of consecutive free seats for a group and holds each one with a placeholder ticket
 * written by INS_TICKET, while the seats are sold one at a time. The queue is used from the back:
 * current() is the last entry and Sold removes it. Pick first cancels any group already held, and
 * Add holds one more seat. hold writes a range of entries in one transaction and cancels the whole
 * group when it fails. Cancel deletes only rows that are still placeholders and then empties the
 * queue.
 */
#include "sale/group_sale.h"

#include <QDebug>
#include <algorithm>

namespace sale {

std::vector<int> PickGroupSeats(const std::vector<int>& freeSeats, int n, int start) {
  // An empty list or a count of 0 or less picks nothing.
  if (freeSeats.empty() || n <= 0) return {};
  size_t i = 0;
  if (start > 0) {
    while (i < freeSeats.size() && freeSeats[i] < start) ++i;
    // No free seat at or after start gives nothing.
    if (i == freeSeats.size()) return {};
  }
  std::vector<int> run{freeSeats[i]};
  if (n == 1) return run;
  std::vector<int> longest;
  for (++i; i < freeSeats.size(); ++i) {
    const int s = freeSeats[i];
    // Free seats 3,4,7,8,9 with n 3: the run 3,4 breaks at 7 and is remembered, then 7,8,9 reaches
    // 3 seats and is returned.
    if (s == run.back() + 1) {
      run.push_back(s);
      if (static_cast<int>(run.size()) == n) return run;
      continue;
    }
    // Only a strictly longer run replaces the remembered one, so among earlier runs of equal
    // length the first one stays.
    if (run.size() > longest.size()) longest = run;
    run = {s};
  }
  // The final run is compared only here and wins a tie: 1,2,5,6 with n 3 gives 5,6.
  if (longest.size() > run.size()) return longest;
  return run;
}

int GroupSale::Pick(const std::vector<int>& freeSeats, int n, int start, const GroupHoldRequest& r,
                    bool* noFree) {
  Cancel();
  // The request is capped at kMaxSeats, and the cancel above empties the queue before the picked
  // seats are added.
  std::vector<int> seats = PickGroupSeats(freeSeats, std::min(n, kMaxSeats), start);
  if (noFree) *noFree = seats.empty();
  if (seats.empty()) return 0;
  for (int s : seats) queue_.push_back({s, 0});
  // Holds the whole queue from index 0. A failed hold has already cancelled the group, so 0 comes
  // back with an empty queue.
  return hold(0, r) ? count() : 0;
}

bool GroupSale::Add(int seat, const GroupHoldRequest& r) {
  // At the cap the seat is refused without changing the queue. A seat already queued counts as
  // held and is not written again.
  if (count() >= kMaxSeats) return false;
  for (const GroupEntry& e : queue_)
    if (e.seat == seat) return true;
  queue_.push_back({seat, 0});
  // Only the new entry is written; a failure cancels the whole group.
  return hold(queue_.size() - 1, r);
}

void GroupSale::Sold() {
  // The entry removed is the last one, the same entry current() returns.
  if (!queue_.empty()) queue_.pop_back();
}

bool GroupSale::hold(size_t first, const GroupHoldRequest& r) {
  try {
    // The hold sees what other desks committed up to now.
    if (db_.inTransaction()) db_.commit();
    db::Database::Transaction t(db_);
    for (size_t i = first; i < queue_.size(); ++i) {
      // The one gate of every seat (INS_TICKET takes it through TAKE_SEAT under the
      // instance's lock, over the stretch of the group's destination).
      const auto row =
          db_.first("EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    {r.cruiseWork, queue_[i].seat, 0, 0, 0, -1, 0, db::nullInt(), db::nullString(),
                     0, 0, r.destination, r.cashier, r.checkout, QTime(0, 0), QTime(0, 0),
                     db::nullInt(), r.departure});
      queue_[i].ticket = row ? row->toInt("RTICKET") : 0;
      // A missing or non-positive RTICKET is turned into a db::Error, so it fails the same way a
      // database error does.
      if (queue_[i].ticket <= 0) throw db::Error(QStringLiteral("INS_TICKET returned no ticket"));
    }
    t.commit();
    return true;
  } catch (const db::Error& e) {
    qWarning() << "group seats not held:" << e.text();
  }
  // Nothing of this hold was committed; what was held before goes too.
  for (size_t i = first; i < queue_.size(); ++i) queue_[i].ticket = 0;
  // Entries held by earlier calls still carry tickets, so Cancel deletes their placeholders.
  Cancel();
  return false;
}

void GroupSale::Cancel() {
  try {
    // Open work is committed so each delete runs in its own transaction. A failure here is logged,
    // and the deletes still go ahead.
    if (db_.inTransaction()) db_.commit();
  } catch (const db::Error& e) {
    qWarning() << "work left open before the group's cancel:" << e.text();
  }
  for (const GroupEntry& e : queue_) {
    // Entries that were never held have ticket 0 and are skipped.
    if (e.ticket <= 0) continue;
    try {
      // Each delete has its own transaction, so one failed delete does not undo the others.
      db::Database::Transaction t(db_);
      // A placeholder only: a seat of the group sold meanwhile is a ticket and stays.
      db_.exec(
          "DELETE FROM TICKET WHERE (TICKET = ?) AND (BAGGAGE = -1) AND "
          "(COALESCE(CHECK_INF, 0) = 0) AND (RECONCILE IS NULL)",
          {e.ticket});
      t.commit();
    } catch (const db::Error& err) {
      qWarning() << "group placeholder" << e.ticket << "not deleted:" << err.text();
    }
  }
  // The queue is emptied whatever the deletes' outcome.
  queue_.clear();
}

}  // namespace sale
