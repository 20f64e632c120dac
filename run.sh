#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo desk in ./demo and opens the workstation.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
./scripts/deps.sh
./scripts/build.sh
BIN="$ROOT/${BUILD_DIR:-build}/bin"

DEMO="$ROOT/demo"
BIN="$BIN" ./scripts/demo.sh "$DEMO"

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
