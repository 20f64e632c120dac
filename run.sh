#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo desk in ./demo and opens the workstation.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
./scripts/deps.sh
./scripts/build.sh
BIN="$ROOT/${BUILD_DIR:-build}/bin"

DEMO="$ROOT/demo"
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

EMU_PID=""
if [ -x "$BIN/fiscal-emulator" ]; then
  if ! (exec 3<>/dev/tcp/127.0.0.1/5557) 2>/dev/null; then
    "$BIN/fiscal-emulator" --port 5557 --state "$DEMO/fiscal-state.json" >"$DEMO/LOG/fiscal-emulator.log" 2>&1 &
    EMU_PID=$!
    trap '[ -n "$EMU_PID" ] && kill "$EMU_PID" 2>/dev/null || true' EXIT
    sleep 0.5
  fi
fi

cd "$DEMO"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: set DISPLAY (or run under xvfb-run) to see the workstation's windows." >&2
fi
"$BIN/cashier"
