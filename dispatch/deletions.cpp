/*
 * Checks the administrator's right before handing the deletion to trips::, returning -1 without
 * it; otherwise the caller gets whatever trips:: returns, so both paths share one error value.
 */
#include "dispatch/deletions.h"

#include "desk/rights.h"

namespace dispatch {

int DeleteInstances(desk::TDmSt& dm, const trips::InstanceRange& range,
                    const trips::DeleteProgress& progress) {
  if (!desk::requireRight(dm, desk::Right::Adm, QStringLiteral("удаление ведомостей"))) return -1;
  return trips::DelCruise_Works(dm.DbStation, range, progress);
}

int DeleteTrips(desk::TDmSt& dm, const std::vector<int>& tripKeys,
                const trips::DeleteProgress& progress) {
  if (!desk::requireRight(dm, desk::Right::Adm, QStringLiteral("удаление рейсов"))) return -1;
  return trips::DelCruises(dm.DbStation, tripKeys, progress);
}

}  // namespace dispatch
