#!/usr/bin/env bash
# The desk package installs into a scratch root and its programs run from there: stationdb
# creates a demo database, cashier (offscreen) reaches its login window with the sample
# working folder pointed at that database, and the emulator package's program answers.
# Skipped (77) when the packages were not built (./test.sh builds them with cpack).
set -euo pipefail
BUILD=$1
shopt -s nullglob
desk=("$BUILD"/packages/bus-station-cashier_*.deb)
emu=("$BUILD"/packages/bus-station-fiscal-emulator_*.deb)
if [ ${#desk[@]} -eq 0 ] || [ ${#emu[@]} -eq 0 ]; then
  echo "no packages in $BUILD/packages (run cpack in the build folder)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg -x "${desk[0]}" "$root"
dpkg -x "${emu[0]}" "$root"

# What the package declares and holds.
dpkg-deb -f "${desk[0]}" Depends | grep -q libfbclient2 || { echo "no libfbclient2 dependency"; exit 1; }
dpkg-deb -f "${desk[0]}" Depends | grep -q libqt6widgets6 || { echo "no Qt Widgets dependency"; exit 1; }
for f in usr/bin/cashier usr/bin/stationdb usr/share/applications/bus-station-cashier.desktop \
         usr/share/bus-station-cashier/sample/station.ini usr/share/doc/bus-station-cashier/README.md \
         usr/share/doc/bus-station-cashier/setup.md \
         usr/bin/fiscal-emulator; do
  [ -e "$root/$f" ] || { echo "missing $f"; exit 1; }
done

# A desk working folder from the sample, its station database made by the packaged tool.
work=$scratch/desk
mkdir -p "$work/BAZA" "$work/LOG"
cp "$root"/usr/share/bus-station-cashier/sample/station.conf "$work/"
"$root/usr/bin/stationdb" create "$work/BAZA/STATION.GDB" --demo >/dev/null
sed -e "1s#.*#$work/BAZA/STATION.GDB\r#" -e "5s#.*#\r#" \
  "$root"/usr/share/bus-station-cashier/sample/station.ini > "$work/station.ini"
out=$(cd "$work" && QT_QPA_PLATFORM=offscreen ST_EXIT_WHEN_SHOWN=1 timeout 60 "$root/usr/bin/cashier" 2>&1) || {
  echo "cashier failed: $out"; exit 1; }
echo "$out" | grep -q "shown after" || { echo "cashier did not show its login window: $out"; exit 1; }

"$root/usr/bin/fiscal-emulator" --help 2>&1 | grep -q "usage: fiscal-emulator" || {
  echo "fiscal-emulator does not run"; exit 1; }
echo "packages install and run"
