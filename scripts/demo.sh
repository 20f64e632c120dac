#!/usr/bin/env bash
# Prepares a demo desk in the folder given (default ./demo): the station, a second station of
# the demo network and the report database, station.ini and station.fp for the fiscal driver
# service on 127.0.0.1:5557. Databases already there are kept. BIN: where the built programs are.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${BIN:-"$ROOT/${BUILD_DIR:-build}/bin"}
DEMO=$(mkdir -p "${1:-$ROOT/demo}" && cd "${1:-$ROOT/demo}" && pwd)

mkdir -p "$DEMO/BAZA" "$DEMO/LOG"
if [ ! -f "$DEMO/BAZA/STATION.GDB" ]; then
  "$BIN/stationdb" create "$DEMO/BAZA/STATION.GDB" --demo
fi
# A second station of the demo network (Кам'янець-Подільський), for working for another
# station with menu item 4: each database holds its own code and where the other one lives.
if [ ! -f "$DEMO/BAZA/STATION2.GDB" ]; then
  "$BIN/stationdb" create "$DEMO/BAZA/STATION2.GDB" --demo
fi
"$BIN/stationdb" network "$DEMO/BAZA/STATION.GDB" --own 6810100 \
  --peer 6810400="$DEMO/BAZA/STATION2.GDB" >/dev/null
"$BIN/stationdb" network "$DEMO/BAZA/STATION2.GDB" --own 6810400 \
  --peer 6810100="$DEMO/BAZA/STATION.GDB" >/dev/null
if [ ! -f "$DEMO/BAZA/REPORT.GDB" ]; then
  "$BIN/stationdb" create "$DEMO/BAZA/REPORT.GDB" --report --demo
fi
if [ ! -f "$DEMO/station.ini" ]; then
  # Lines: station database, desk, driver argument, driver name, report database.
  printf '%s\r\n' "$DEMO/BAZA/STATION.GDB" "1" "0" "" "$DEMO/BAZA/REPORT.GDB" > "$DEMO/station.ini"
fi
if [ ! -f "$DEMO/station.fp" ]; then
  # Its presence makes the desk use the fiscal driver service (here: the emulator on
  # 127.0.0.1:5557); the register hangs on COM3.
  printf 'COM: 3\r\n' > "$DEMO/station.fp"
fi
