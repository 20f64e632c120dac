#!/usr/bin/env bash
# The station set-up guide (docs/setup.md) run as written: every ```sh block but the machine
# set-up ones (```sh setup), in order, each in a shell of its own, with the packaged programs
# of a scratch root (dpkg -x) and a Firebird server of this test's own whose administrator
# it holds (scripts/fbserver.sh --sysdba). Only the variables a block assigns on its own lines
# at the top change: the server and its data folder, the folders of the administrator and
# of the desk, the driver service's port. Then what the guide made is checked apart from the
# guide's own checks: the desk's user reads a trip with ST_DESK and cannot change the
# settings row, the administrator's can, and the packaged workstation reaches its login
# window on the server database with the desk's credentials file and the emulator as its
# driver service. Skipped (77) when the packages were not built (./test.sh builds them).
set -euo pipefail
BUILD=$1
SOURCE=$2
GUIDE=$SOURCE/docs/setup.md
shopt -s nullglob
desk=("$BUILD"/packages/bus-station-cashier_*.deb)
emu=("$BUILD"/packages/bus-station-fiscal-emulator_*.deb)
if [ ${#desk[@]} -eq 0 ] || [ ${#emu[@]} -eq 0 ]; then
  echo "no packages in $BUILD/packages (run cpack in the build folder)"
  exit 77
fi

scratch=$(mktemp -d)
fb=$scratch/fb
keys=$scratch/keys
home=$scratch/kasa
cleanup() {
  # The emulator the guide started, only when the pid is still that program.
  local pid
  pid=$(cat "$home/fiscal-emulator.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null || true)" = "$root/usr/bin/fiscal-emulator" ]; then
    kill -KILL "$pid" 2>/dev/null || true
  fi
  "$SOURCE/scripts/fbserver.sh" stop "$fb" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
root=$scratch/root
trap cleanup EXIT
dpkg -x "${desk[0]}" "$root"
dpkg -x "${emu[0]}" "$root"
mkdir -p "$keys" "$home" "$scratch/run"

"$SOURCE/scripts/fbserver.sh" start "$fb" --sysdba
server=$(sed -n 's/^export ST_FB_SERVER=//p' "$fb/env")
fp_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The values this run gives the guide's variables.
declare -A value=(
  [SERVER]=$server
  [DATA]=$fb/data
  [SYSDBA_FILE]=$fb/SYSDBA.password
  [KEYS]=$keys
  [DESK]=$home
  [DESK_USER]=$(id -un)
  [CREDENTIALS]=$scratch/kasa1.credentials
  [SAMPLE]=$root/usr/share/bus-station-cashier/sample
  [FP_PORT]=$fp_port
  [OTHER_SERVERS]="192.0.2.11, 192.0.2.12/3051"
)

# The blocks: N.sh for the runnable ones; the set-up ones are only counted, and the expected
# output (text) is read by people. Any other kind of block would be commands nobody runs.
awk -v dir="$scratch/run" '
  open && /^```$/ { open = 0; run = 0; next }
  !open && /^```/ {
    open = 1
    if ($0 == "```sh") { n++; file = sprintf("%s/%02d.sh", dir, n); run = 1 }
    else if ($0 == "```sh setup") setup++
    else if ($0 != "```text") { print "a block the test neither runs nor knows: " $0; bad = 1 }
    next
  }
  run { print > file }
  END {
    printf "%d runnable, %d set-up blocks\n", n, setup
    exit bad
  }
' "$GUIDE"
blocks=("$scratch"/run/*.sh)
[ ${#blocks[@]} -ge 6 ] || { echo "the guide has ${#blocks[@]} runnable blocks"; exit 1; }

# A block's own variables at its top get this run's values; nothing else is changed.
for b in "${blocks[@]}"; do
  while IFS= read -r line; do
    if [[ $line =~ ^([A-Z_]+)=(.*)$ ]] && [ -n "${value[${BASH_REMATCH[1]}]+x}" ]; then
      printf '%s=%q\n' "${BASH_REMATCH[1]}" "${value[${BASH_REMATCH[1]}]}"
    else
      printf '%s\n' "$line"
    fi
  done <"$b" >"$b.run"
done

# Each block as an administrator runs it: a fresh shell that stops at the first failing
# command, the packaged programs first on the PATH, nothing of the tests' own credentials.
for b in "${blocks[@]}"; do
  # The machine set-up's copy of the desk's credentials file from the server.
  if grep -q '^CREDENTIALS=' "$b"; then install -m 600 "$keys/kasa1.credentials" "$scratch/"; fi
  if ! (cd "$scratch/run" &&
    env -u ISC_USER -u ISC_PASSWORD -u ST_CREDENTIALS -u ST_DB_ROLE -u ST_FP_SERVICE_PORT \
      -u FIREBIRD -u FIREBIRD_LOCK PATH="$root/usr/bin:$PATH" \
      timeout -s KILL 120 bash -euo pipefail "$b.run" </dev/null >"$b.out" 2>&1); then
    echo "guide block $(basename "$b" .sh) failed:"
    sed 's/^/  | /' "$b"
    echo "its output:"
    sed 's/^/  > /' "$b.out"
    exit 1
  fi
done
all=$(cat "$scratch"/run/*.out)
expect() {
  grep -qF -- "$1" <<<"$all" || {
    echo "the guide's blocks did not say: $1"
    printf '%s\n' "$all"
    exit 1
  }
}
expect "as KASA1, role ST_DESK"
expect "as ADMIN1, role ST_ADMIN"
expect "settings: may not be changed (no permission for UPDATE access to TABLE SETTING"
expect "settings: may be changed"
expect "login window shown after"
# The workstation's block is the desk's: its check connected with the desk's own file.
grep -l "login window shown after" "$scratch"/run/*.out | xargs grep -q "as KASA1, role ST_DESK" || {
  echo "the workstation's block did not connect as the desk's user"; exit 1; }

# Apart from the guide's own checks: what the server lets each user do, through isql.
as_user() {
  local file=$1 database=$2
  ISC_USER=$(sed -n 's/^user=//p' "$file") ISC_PASSWORD=$(sed -n 's/^password=//p' "$file") \
    isql-fb -q -bail -role "$(sed -n 's/^role=//p' "$file")" "$server:$database" 2>&1
}
station=$fb/data/STATION.FDB
report=$fb/data/REPORT.FDB
out=$(as_user "$keys/kasa1.credentials" "$station" <<<"SELECT FIRST 1 'TRIP READ' FROM CRUISE;") &&
  grep -q "TRIP READ" <<<"$out" || { echo "the desk's user cannot read a trip: $out"; exit 1; }
out=$(as_user "$keys/kasa1.credentials" "$station" <<<"UPDATE SETTING SET STATION = STATION; ROLLBACK;") && {
  echo "the desk's user may change the settings row"; exit 1; }
grep -q "no permission for UPDATE access to TABLE SETTING" <<<"$out" || {
  echo "the desk's user was refused otherwise: $out"; exit 1; }
out=$(as_user "$keys/kasa1.credentials" "$report" <<<"SELECT COUNT(*) FROM CARRIER_ALL;") || {
  echo "the desk's user cannot read the report database: $out"; exit 1; }
out=$(as_user "$keys/admin1.credentials" "$station" <<<"UPDATE SETTING SET STATION = STATION; ROLLBACK;") || {
  echo "the administrator's user cannot change the settings row: $out"; exit 1; }

# The desk's folder as the guide leaves it: the server database on line 1, the credentials
# file its owner's only, the driver service selected and answering on the port of station.conf.
[ "$(head -n 1 "$home/station.ini" | tr -d '\r')" = "$server:$station" ] || {
  echo "station.ini line 1 is not the server database"; exit 1; }
[ "$(stat -c %a "$home/station.credentials")" = 600 ] || {
  echo "station.credentials is not mode 600"; exit 1; }
[ ! -e "$scratch/kasa1.credentials" ] || { echo "the copy from the server is still there"; exit 1; }
[ -f "$home/station.fp" ] || { echo "no station.fp"; exit 1; }
grep -qx "service_port=$fp_port" "$home/station.conf" || { echo "no service_port in station.conf"; exit 1; }
grep -qx "allowed_hosts=192.0.2.11, 192.0.2.12/3051" "$home/station.conf" || {
  echo "no allowed_hosts in station.conf"; exit 1; }
state=""
for _ in $(seq 1 100); do
  state=$( (exec 3<>"/dev/tcp/127.0.0.1/$fp_port" &&
    printf 'GET /_state HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3 && cat <&3) 2>/dev/null || true)
  [ -n "$state" ] && break
  sleep 0.1
done
grep -q "^HTTP/1.[01] 200" <<<"$state" || { echo "the emulator does not answer on $fp_port"; exit 1; }
echo "the guide's ${#blocks[@]} blocks ran and did what it says"
