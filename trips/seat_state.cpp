/*
 * SeatState::build turns plain rows into seat sets seen from the departure and destination stop
 * orders, and the query methods (IsTaken, IsOtherBooked, SeatLabel, suggest, freeView) only read
 * those sets. build empties the sets first and keeps its inputs. Inside build the order matters:
 * FreeMasFirst needs SelMas complete and BronOther filled, and FreeMas goes through IsTaken, which
 * reads CruiseSeat, allotted and SelMas.
 */
#include "trips/seat_state.h"

#include <algorithm>
#include <unordered_set>

namespace trips {

// A linear scan; the query methods use it, while build uses hash indexes for its repeated tests.
bool contains(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

namespace {

// Membership tests over the sets, made once per build so that a long bus with thousands of
// tickets does not turn every lookup into a scan.
struct Index {
  std::unordered_set<int> s;
  Index() = default;
  explicit Index(const std::vector<int>& v) : s(v.begin(), v.end()) {}
  bool has(int x) const { return s.count(x) != 0; }
  void add(int x) { s.insert(x); }
};

}  // namespace

// ownStation and the kept inputs survive, so forget is the way to drop everything.
void SeatState::clear() {
  for (auto* v : {&SelMas, &SelVid, &FreeMas, &FreeMasFirst, &CruiseSeat, &OtherAll, &OtherBefore,
                  &OtherAfter, &InDep, &InAr, &DepAr, &DepOut, &ArOut, &AnyBetween, &BefoAfte})
    v->clear();
  BronOther.clear();
  depOrd = destOrd = 0;
  discountCount = 0;
  allotted = false;
  capacity = 0;
}

void SeatState::forget() {
  clear();
  inputs_ = SeatInputs();
}

void SeatState::build(const SeatInputs& in) {
  clear();
  inputs_ = in;
  depOrd = in.depOrd;
  destOrd = in.destOrd;
  ownStation = in.ownStation;
  capacity = in.capacity;
  const int d = depOrd;
  const int a = destOrd;
  // No range read from the database reaches beyond the bus.
  const int top = std::max({in.capacity, in.trip.rseat, 0});

  // Each segment is classed against d and a. With d=2, a=5, a segment 1..3 lands in InAr and
  // AnyBetween (it crosses d), but not in InDep, DepAr or BefoAfte.
  for (const SeatSegment& g : in.segments) {
    const int f = g.ordFrom, t = g.ordTo, s = g.seat;
    if (t <= d) InDep.push_back(s);
    if (t <= a) InAr.push_back(s);
    if (f >= d && t <= a) DepAr.push_back(s);
    if (f >= d) DepOut.push_back(s);
    if (f >= a) ArOut.push_back(s);
    if ((f < d && d < t) || (f < a && a < t)) AnyBetween.push_back(s);
    if (f < d && a < t) BefoAfte.push_back(s);
  }

  OtherBefore = in.otherBefore;
  OtherAfter = in.otherAfter;
  for (const OtherBooking& b : in.otherAll) {
    OtherAll.push_back(b.seat);
    BronOther.push_back(b);
  }

  {
    Index befo(BefoAfte);
    for (const SeatSegment& g : in.segments)
      if (g.ordFrom < d && g.ordTo > a && !befo.has(g.seat)) {
        BefoAfte.push_back(g.seat);
        befo.add(g.seat);
      }
  }

  // A single-seat allotment outside 1..top still marks the trip allotted. A reversed range
  // (outSeat below inSeat) is skipped without marking it. For example, range 38..50 with top 45
  // allots 38..45.
  for (const SeatAllotment& r : in.allotments) {
    if (!r.outSeat) {
      allotted = true;
      if (r.inSeat >= 1 && r.inSeat <= top) CruiseSeat.push_back(r.inSeat);
      continue;
    }
    if (*r.outSeat < r.inSeat) continue;
    allotted = true;
    const int from = std::max(r.inSeat, 1);
    const int to = std::min(*r.outSeat, top);
    for (int s = from; s <= to; ++s) CruiseSeat.push_back(s);
  }

  const int distanceSeat = in.distanceSeat.value_or(0);
  // Seat 3 is held when the distance setting (null as 0) is shorter than the trip's distance.
  if (distanceSeat < in.trip.rdistance) {
    SelMas.push_back(3);
    SelVid.push_back(0);
  }
  if (in.trip.rinSeat > 1) {
    const int to = std::min(in.trip.rinSeat - 1, top);
    for (int s = 1; s <= to; ++s) {
      SelMas.push_back(s);
      SelVid.push_back(0);
    }
  }
  if (in.trip.routSeat > 0) {
    for (int s = std::max(in.trip.routSeat + 1, 1); s <= in.trip.rseat; ++s) {
      SelMas.push_back(s);
      SelVid.push_back(0);
    }
  }

  // Tickets keep their booking kind in SelVid, so SeatLabel can tell sales and holds (kind 0 or
  // less) from bookings.
  for (const LiveTicket& t : in.tickets) {
    SelMas.push_back(t.seat);
    SelVid.push_back(t.prevTicket);
    if (t.discount >= 1) ++discountCount;
  }
  {
    // A seat reserved by another station before the destination is added once, as kind 0, unless a
    // ticket already lists it.
    Index sel(SelMas);
    for (int s : OtherBefore)
      if (!sel.has(s)) {
        SelMas.push_back(s);
        SelVid.push_back(0);
        sel.add(s);
      }
  }

  // FreeMasFirst.
  const Index sel(SelMas), depAr(DepAr), anyBetween(AnyBetween), befoAfte(BefoAfte), inAr(InAr),
      depOut(DepOut), inDep(InDep);
  // Seats sold from the departure station itself are never offered again.
  std::unordered_set<int> soldFromDeparture;
  for (const LiveTicket& t : in.tickets)
    if (t.fromSt == in.departureStation) soldFromDeparture.insert(t.seat);
  auto m = [&](int s) { return soldFromDeparture.count(s) == 0; };
  auto resellable = [&](int s) {
    return !IsOtherBooked(s) && !depAr.has(s) && m(s) && !anyBetween.has(s) && !befoAfte.has(s);
  };
  for (int s : OtherAfter)
    if (!IsOtherBooked(s) && !sel.has(s)) FreeMasFirst.push_back(s);
  for (int s : InDep)
    if (resellable(s)) FreeMasFirst.push_back(s);
  // An ArOut seat is resold only when it is absent from InAr and from either DepOut or InDep.
  for (int s : ArOut)
    if (resellable(s) && ((!inAr.has(s) && !depOut.has(s)) || (!inDep.has(s) && !inAr.has(s))))
      FreeMasFirst.push_back(s);

  for (int s = 1; s <= in.capacity; ++s)
    if (!IsTaken(s, in.trip.rfreedopSeat)) FreeMas.push_back(s);
  // ArOut seats that are not in DepOut are appended even when the loop above already listed them.
  for (int s : ArOut)
    if (!depOut.has(s)) FreeMas.push_back(s);
}

bool SeatState::IsTaken(int seat, int freeDop) const {
  // With free additional places, seat 0 counts as free. Otherwise, on an allotted trip, any seat
  // outside CruiseSeat is taken.
  if (seat == 0 && freeDop > 0) return false;
  if (allotted && !contains(CruiseSeat, seat)) return true;
  return contains(SelMas, seat);
}

bool SeatState::IsOtherBooked(int seat) const {
  for (const OtherBooking& b : BronOther)
    if (b.seat == seat && b.station != ownStation && (b.ord <= depOrd || b.ord < destOrd))
      return true;
  return false;
}

bool SeatState::IsFirstFree(int seat) const {
  return contains(FreeMasFirst, seat) && !IsOtherBooked(seat);
}

QString SeatState::SeatLabel(int seat) const {
  const QString number = QString::number(seat);
  // The checks run in this order, so "#" for an unallotted seat wins over every other label.
  if (allotted && !contains(CruiseSeat, seat)) return QStringLiteral("#");
  if (contains(FreeMasFirst, seat)) return number;
  if (contains(ArOut, seat) && !contains(DepOut, seat)) return number;
  auto it = std::find(SelMas.begin(), SelMas.end(), seat);
  if (it != SelMas.end()) {
    const int kind = SelVid[static_cast<size_t>(it - SelMas.begin())];
    if (kind <= 0) return QStringLiteral("  ");
    return IsFirstFree(seat) ? number : QStringLiteral("*");
  }
  return number;
}

int SeatState::suggest(int rseat, int freeDop, bool transit) const {
  if (!FreeMasFirst.empty()) return FreeMasFirst.front();
  for (int s = 1; s <= rseat; ++s)
    if (!IsTaken(s, freeDop)) return transit ? -s : s;
  return 0;
}

std::vector<int> SeatState::freeView() const {
  // The first FreeMas element is never shown; one element or fewer gives an empty view.
  if (FreeMas.size() <= 1) return {};
  return std::vector<int>(FreeMas.begin() + 1, FreeMas.end());
}

}  // namespace trips
