/*
 * Shows the data module's linkable stations in the station chooser and returns the one picked. A
 * default RemoteStation is returned when the list cannot be read or nothing is picked.
 */
#include "desk/ui/remote_station.h"

#include "base/messages.h"
#include "ui/station_chooser.h"

namespace desk {

RemoteStation ChooseRemoteStation(TDmSt& dm) {
  std::vector<desk::RemoteStation> stations;
  try {
    stations = dm.RemoteStations();
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return {};
  }
  std::vector<ui::StationRow> rows;
  rows.reserve(stations.size());
  for (const desk::RemoteStation& s : stations)
    rows.push_back({desk::StationKodText(s.code), s.name, s.location});
  const int i = ui::ChooseStationRow(rows);
  // The chooser's index refers to rows, which were built in the same order as stations.
  return i >= 0 ? stations[static_cast<size_t>(i)] : desk::RemoteStation{};
}

}  // namespace desk
