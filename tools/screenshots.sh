#!/usr/bin/env bash
# Takes the README's pictures: starts the demo desk under a virtual display (Xvfb, 1024×768),
# logs the demo cashier in and takes a ticket to the amount due with keys as a cashier would
# (xdotool), and saves the screen at each step into docs/screenshots/. Run it after changing what the windows show.
# Builds first unless SKIP_BUILD=1; works on a scratch copy of the demo, never on ./demo.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
EXTRA_PACKAGES="xvfb xdotool x11-apps netpbm" ./scripts/deps.sh
[ "${SKIP_BUILD:-0}" = 1 ] || ./scripts/build.sh
BIN="$ROOT/${BUILD_DIR:-build}/bin"
OUT="$ROOT/docs/screenshots"
WORK=$(mktemp -d)
DISPLAY_NO=${SCREENSHOT_DISPLAY:-97}
PORT=${SCREENSHOT_PORT:-5597}
mkdir -p "$OUT"

PIDS=()
cleanup() {
  # The workstation first, while its display is still there. The embedded database client
  # turns SIGTERM into its own shutdown and the program runs on: it is killed outright.
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill -KILL "${PIDS[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

BIN="$BIN" ./scripts/demo.sh "$WORK/demo" >/dev/null
export ST_FP_SERVICE_PORT="$PORT"
"$BIN/fiscal-emulator" --port "$PORT" --state "$WORK/fiscal-state.json" >"$WORK/emulator.log" 2>&1 &
PIDS+=($!)
Xvfb ":$DISPLAY_NO" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY=":$DISPLAY_NO"
for _ in $(seq 50); do xwd -root -silent >/dev/null 2>&1 && break; sleep 0.2; done

(cd "$WORK/demo" && exec "$BIN/cashier") >"$WORK/cashier.log" 2>&1 &
PIDS+=($!)

shot() {  # name: the whole screen, as the cashier sees it
  sleep "${2:-1.5}"
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/$1.png"
  echo "saved docs/screenshots/$1.png"
}
keys() { xdotool key --delay 150 "$@"; }
type_text() { xdotool type --delay 120 "$1"; }
# The workstation's windows (its X class name is the program's); notices come on top of the
# windows expected (1: the login window, 2: with the sale window) and wait for Enter.
visible() { xdotool search --onlyvisible --classname cashier 2>/dev/null | wc -l; }
dismiss_notices() {
  for _ in 1 2 3 4 5; do
    sleep 1.5
    [ "$(visible)" -gt "$1" ] || return 0
    keys Return
  done
}

# Without a window manager the keys go to the window under the pointer: every window of the
# workstation is centred or maximised.
xdotool mousemove 512 384
# The start-up notice ("Система готова к работе") comes before the login window and waits
# for a key; the login window fills the screen.
for _ in $(seq 60); do
  sleep 1
  full=0
  for w in $(xdotool search --onlyvisible --classname cashier 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -ge 1000 ] && full=1
  done
  if [ "$full" = 1 ] && [ "$(visible)" -eq 1 ]; then break; fi
  [ "$(visible)" -ge 1 ] && keys Return
done
shot login 0.5
type_text 101
keys Return
type_text 1111
keys Return
dismiss_notices 1
shot menu 0.5
# Menu item 1: the sale window, on the demo's default destination and today.
keys 1
dismiss_notices 2
shot sale-start 0.5
keys Return Return
shot sale-trips
# The first trip, the full fare, the proposed seat, no baggage: the amount due.
keys Return Return Return Return
shot sale-amount-due
# Back to the seat (F8 twice) and its map (F2): the map opens over the fields below the seat.
keys F8 F8 F2
shot sale-seat-map
echo "screenshots in $OUT"
