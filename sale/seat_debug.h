#pragma once
// What the sale window's debug view ("Информация", Ctrl+D) shows: the sets of the seat state
// as lists of text lines, one page per set (the other stations' bookings share a page), and
// the live ticket segments of the instance on one seat as TICKET_SEAT_CW gives them.
// Plain functions over the state; only SoldSeatSegments reads the database (errors propagate).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "db/database.h"
#include "trips/seat_state.h"

namespace sale {

// One list of a page, with its caption (empty on a page of one list).
struct SeatStateList {
  QString caption;
  QStringList lines;
};

struct SeatStatePage {
  QString caption;
  std::vector<SeatStateList> lists;
};

// The pages in the order the view shows them. Lines of the sold seats read
// "seat - booking kind"; those of the other stations' bookings "seat - stop order - station".
std::vector<SeatStatePage> SeatStatePages(const trips::SeatState& s);

// "Информация от " + departure order + " до " + destination order.
QString SeatStateCaption(const trips::SeatState& s);

// A row of the grid "Проданное место".
struct SoldSeatSegment {
  int seat = 0;
  QString from;  // departure station's name
  QString to;
  int ordFrom = 0;
  int ordTo = 0;
};

// The instance's live ticket segments on `seat` (every seat when none), by seat and stop.
std::vector<SoldSeatSegment> SoldSeatSegments(db::Database& db, int cruiseWork,
                                              std::optional<int> seat);

}  // namespace sale
