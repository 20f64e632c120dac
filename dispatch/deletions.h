#pragma once
// The dispatcher's deletions of instances and trips, as the windows will call them: the
// administrator's right is checked first (desk::requireRight), then trips:: does the work.
// The database refuses the same deletions to a desk's role (ST_DESK has no DELETE on
// CRUISE_WORK, CRUISE or their companions), so this check is what the cashier sees first,
// not the only line.

#include "desk/dmst.h"
#include "trips/instances.h"

namespace dispatch {

// -1 without the right (the message shown and logged) or on error; else as
// trips::DelCruise_Works / trips::DelCruises.
int DeleteInstances(desk::TDmSt& dm, const trips::InstanceRange& range,
                    const trips::DeleteProgress& progress = {});
int DeleteTrips(desk::TDmSt& dm, const std::vector<int>& tripKeys,
                const trips::DeleteProgress& progress = {});

}  // namespace dispatch
