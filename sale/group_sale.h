#pragma once
// Selling a group several seats of one trip at once: seats next to each other are picked from
// the free list, held at once by placeholder tickets (BAGGAGE -1, total 0) so that no other
// desk can take them, then sold one after the other by the ordinary confirmation, which fills
// the placeholder of the last seat of the queue instead of writing a new row.
//
// Every placeholder is written by INS_TICKET, so each seat passes the instance's lock and the
// stretch test like a sale. A hold that fails leaves nothing of the group behind: what this
// hold wrote is rolled back and the placeholders held before are deleted. Deleting touches
// placeholders only (BAGGAGE -1, no receipt number), never a ticket sold from the group.

#include <QString>
#include <QTime>
#include <vector>

#include "db/database.h"

namespace sale {

// The seats a group request takes from the free list (ascending): the first run of n
// consecutive seats from the first free seat at least `start` on (start 0: from the first
// free seat); without one, the longest run found — between runs of equal length the earlier
// one, except that the last run of the list wins a tie with the one remembered. Empty when no
// free seat is found from start on.
std::vector<int> PickGroupSeats(const std::vector<int>& freeSeats, int n, int start);

// One held seat of the group and its placeholder ticket.
struct GroupEntry {
  int seat = 0;
  int ticket = 0;
};

// What a placeholder is written with.
struct GroupHoldRequest {
  int cruiseWork = 0;
  int departure = 0;
  int destination = 0;
  int cashier = 0;
  int checkout = 0;
};

class GroupSale {
 public:
  // At most this many seats are held at once.
  static constexpr int kMaxSeats = 80;

  explicit GroupSale(db::Database& db) : db_(db) {}

  const std::vector<GroupEntry>& queue() const { return queue_; }
  bool empty() const { return queue_.empty(); }
  int count() const { return static_cast<int>(queue_.size()); }
  // The entry being sold: the last one.
  const GroupEntry* current() const { return queue_.empty() ? nullptr : &queue_.back(); }

  // Picks and holds seats (PickGroupSeats); the queue becomes them. Returns how many are held:
  // 0 when none was free (noFree set) or the hold failed (nothing of the group is left).
  int Pick(const std::vector<int>& freeSeats, int n, int start, const GroupHoldRequest& r,
           bool* noFree = nullptr);
  // Appends one seat to the queue and holds it; false when it could not be held (the whole
  // group is cancelled then).
  bool Add(int seat, const GroupHoldRequest& r);
  // The entry just sold leaves the queue (its ticket is a sale now and stays).
  void Sold();
  // Deletes the placeholders still held and empties the queue; committed. Never throws.
  void Cancel();

 private:
  // Holds entries from `first` on in one transaction; on any failure rolls it back, cancels
  // the rest of the group and returns false.
  bool hold(size_t first, const GroupHoldRequest& r);

  db::Database& db_;
  std::vector<GroupEntry> queue_;
};

}  // namespace sale
