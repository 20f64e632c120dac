#pragma once
// Which seats of a trip instance are taken, free or sellable again, seen from a departure
// and a destination stop. The state is computed from plain rows so that it can be tested
// and measured without a database; trips/seats.h reads those rows from the station database.
//
// Every set is an ordered list of seat numbers kept in insertion order (duplicates where the
// rules allow them); nothing is limited in size, a bigger bus simply gives longer lists.

#include <QString>
#include <optional>
#include <vector>

namespace trips {

// One live ticket segment of the instance (a row of TICKET_SEAT_CW).
struct SeatSegment {
  int ticket = 0;
  int seat = 0;
  int ordFrom = 0;  // stop order of its departure
  int ordTo = 0;    // stop order of its destination
};

// A seat booked for another station (a row of CRUISE_TIME_BRON_ALL).
struct OtherBooking {
  int seat = 0;
  int ord = 0;      // stop order where the booking applies
  int station = 0;  // holding station
};

// A seat allotment of the trip (a row of CRUISE_SEAT); no outSeat allots inSeat alone.
struct SeatAllotment {
  int inSeat = 0;
  std::optional<int> outSeat;
};

// A live ticket, booking or hold of this station on the instance (TICKET with SEAT <> 0).
struct LiveTicket {
  int seat = 0;
  int prevTicket = 0;  // booking kind; 0 for a sale
  int discount = 0;
  int fromSt = 0;
};

// The chosen trip row of the trip list.
struct TripChoice {
  int trip = 0;
  int rseat = 0;  // seats of the trip row
  int rinSeat = 0;
  int routSeat = 0;
  double rdistance = 0;
  int rfreedopSeat = 0;  // free additional places
};

// A stop of the trip: its station and its order.
struct TripStop {
  int station = 0;
  int ord = 0;
};

// Everything the computation needs.
struct SeatInputs {
  // Where the rows came from: a later build for the same instance and stretch reads only the
  // tickets again (trips/seats.h, RefreshSeatState).
  int cruiseWork = 0;
  int destination = 0;
  bool transit = false;         // CRUISE_WORK.TRANSIT
  std::vector<TripStop> stops;  // the trip's stops in order
  int depOrd = 0;               // stop order of the departure (0 when not a stop)
  int destOrd = 0;              // stop order of the destination
  int departureStation = 0;
  int ownStation = 0;               // SETTING.STATION
  std::optional<int> distanceSeat;  // SETTING.DISTANCE_SEAT; null counts as 0
  int capacity = 0;                 // CRUISE_WORK.SEAT
  TripChoice trip;
  std::vector<SeatSegment> segments;
  std::vector<int> otherBefore;  // CRUISE_TIME_BRON_SEAT(trip, destOrd - 1)
  std::vector<int> otherAfter;   // CRUISE_TIME_BRON_SEAT_AFTER(trip, destOrd)
  std::vector<OtherBooking> otherAll;
  std::vector<SeatAllotment> allotments;
  std::vector<LiveTicket> tickets;  // in seat order
};

class SeatState {
 public:
  // Sets of the state; names as the debug view of the sale window lists them.
  std::vector<int> SelMas;  // not for sale
  std::vector<int> SelVid;  // booking kind of each SelMas entry
  std::vector<int> FreeMas;
  std::vector<int> FreeMasFirst;  // sold only on parts of the route that do not overlap
  std::vector<int> CruiseSeat;    // seats allotted by CRUISE_SEAT
  std::vector<int> OtherAll;
  std::vector<int> OtherBefore;
  std::vector<int> OtherAfter;
  std::vector<OtherBooking> BronOther;
  std::vector<int> InDep, InAr, DepAr, DepOut, ArOut, AnyBetween, BefoAfte;

  int depOrd = 0;
  int destOrd = 0;
  int ownStation = 0;
  int capacity = 0;
  int discountCount = 0;  // live tickets with DISCOUNT >= 1 ("Льготных - ")
  // True when the trip has seat allotments at all. Ranges are clamped to the bus, so an
  // allotment that lies wholly beyond it leaves CruiseSeat empty but still allots nothing
  // of this bus.
  bool allotted = false;

  // Rebuilds everything from in, and keeps in (inputs()).
  void build(const SeatInputs& in);
  // Empties the sets; the inputs of the last build stay.
  void clear();
  // Empties the sets and drops the inputs of the last build: the next build reads everything.
  void forget();
  const SeatInputs& inputs() const { return inputs_; }

  bool IsTaken(int seat, int freeDop) const;
  bool IsOtherBooked(int seat) const;
  bool IsFirstFree(int seat) const;
  // Text of a seat-map cell: "#", "  ", "*" or the number.
  QString SeatLabel(int seat) const;
  // The first free seat as the sale proposes it (without the advance-sale limit, which
  // needs the database): first of FreeMasFirst, else the first seat 1..rseat not taken;
  // negative on a transit instance; 0 for none.
  int suggest(int rseat, int freeDop, bool transit) const;

  // Cells of the free-seat view: blank cells, then FreeMas from its second element on.
  std::vector<int> freeView() const;

 private:
  SeatInputs inputs_;
};

bool contains(const std::vector<int>& v, int x);

}  // namespace trips
