#include "dispatch/deletions.h"

#include "desk/rights.h"

namespace dispatch {

int DeleteInstances(desk::TDmSt& dm, const QString& where, const db::Params& params,
                    const trips::DeleteProgress& progress) {
  if (!desk::requireRight(dm, desk::Right::Adm, QStringLiteral("удаление ведомостей"))) return -1;
  return trips::DelCruise_Works(dm.DbStation, where, params, progress);
}

int DeleteTrips(desk::TDmSt& dm, const QString& where, const db::Params& params,
                const trips::DeleteProgress& progress) {
  if (!desk::requireRight(dm, desk::Right::Adm, QStringLiteral("удаление рейсов"))) return -1;
  return trips::DelCruises(dm.DbStation, where, params, progress);
}

}  // namespace dispatch
