#!/usr/bin/env bash
# A Firebird 3 server of the tests' own, beside (never instead of) a system service:
#   scripts/fbserver.sh start DIR   starts it with its state in DIR and writes DIR/env (mode
#                                  0600): the environment the tests read (ST_FB_SERVER,
#                                  ST_FB_USER, ST_FB_PASSWORD, ST_FB_DIR) for ". DIR/env"
#   scripts/fbserver.sh start DIR --sysdba
#                                  the same, and the server's administrator SYSDBA gets a
#                                  password too, kept in DIR/SYSDBA.password (mode 0600) the
#                                  way Debian's firebird3.0-server keeps its own (ISC_USER=,
#                                  ISC_PASSWORD= lines for the shell), for tests that do what
#                                  only the administrator may (making users, granting roles)
#   scripts/fbserver.sh stop DIR    stops the server started with DIR
# It listens on 127.0.0.1 only, on the first free port from ST_FB_PORT (3055), with its own
# configuration, lock folder and security database; databases may live only in DIR/data.
# Its user STATION_TEST is no administrator: it may create databases and owns those it
# creates. A second user, STATION_DESK, is what a cash desk connects as: it owns nothing and
# works through the role ST_DESK that the tests grant it in each database (ST_FB_DESK_USER,
# ST_FB_DESK_PASSWORD). Passwords are made at each start and kept in DIR/password and
# DIR/desk_password (mode 0600).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
sysdba=""
case "${3:-}" in
  "") ;;
  --sysdba) sysdba=yes ;;
  *)
    echo "unknown option: $3" >&2
    exit 2
    ;;
esac
[ -n "$cmd" ] && [ -n "$dir" ] || {
  echo "usage: $0 start DIR [--sysdba] | stop DIR" >&2
  exit 2
}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

FBSERVER=$(command -v firebird || true)
[ -n "$FBSERVER" ] || FBSERVER=/usr/sbin/firebird
FBSERVER=$(readlink -f "$FBSERVER")

server_pid() {
  local pid
  pid=$(cat "$dir/pid" 2>/dev/null || true)
  [ -n "$pid" ] || return 1
  # Only a firebird process started with this folder counts; a reused pid is left alone.
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null || true)" = "$FBSERVER" ] || return 1
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "FIREBIRD=$dir/root" || return 1
  echo "$pid"
}

stop_server() {
  local pid
  if pid=$(server_pid); then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid"
}

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

write_conf() {
  cat >"$dir/root/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $dir/security3.fdb
DatabaseAccess = Restrict $dir/data
AuthServer = Srp
UserManager = Srp
UdfAccess = None
ExternalFileAccess = None
CONF
}

case "$cmd" in
  stop)
    stop_server
    exit 0
    ;;
  start) ;;
  *)
    echo "unknown command: $cmd" >&2
    exit 2
    ;;
esac

[ -x "$FBSERVER" ] || {
  echo "The Firebird server is not installed (firebird3.0-server)." >&2
  exit 1
}
# The engine's files (messages, character sets, plugins) from the package's own root.
FBROOT=$(dirname "$(readlink -f "$(ls -d /usr/lib/*/firebird/3.0/intl | head -1)")")

stop_server
rm -rf "$dir/root" "$dir/lock" "$dir/data" "$dir/security3.fdb" "$dir/env" "$dir/password" \
  "$dir/desk_password" "$dir/SYSDBA.password"
mkdir -p "$dir/root" "$dir/lock" "$dir/data"
for f in "$FBROOT"/*; do
  case "$(basename "$f")" in
    firebird.conf | databases.conf | fbtrace.conf | plugins.conf) ;;
    *) ln -s "$f" "$dir/root/$(basename "$f")" ;;
  esac
done
cp "$(readlink -f "$FBROOT/plugins.conf")" "$dir/root/plugins.conf"
printf 'security.db = %s\n{\n  RemoteAccess = false\n}\n' "$dir/security3.fdb" >"$dir/root/databases.conf"
# Written before anything runs with this root, so that no step falls back to the system's
# security database.
port=${ST_FB_PORT:-3055}
write_conf "$port"

export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
unset ISC_USER ISC_PASSWORD

# The security database, built as the package builds its own, holding our one user.
(umask 077 && head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$dir/password")
(umask 077 && head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$dir/desk_password")
password=$(cat "$dir/password")
desk_password=$(cat "$dir/desk_password")
echo "create database '$dir/security3.fdb';" | isql-fb -q -user SYSDBA -bail >/dev/null
isql-fb -q -user SYSDBA -bail -i /usr/share/firebird/3.0/security.sql "$dir/security3.fdb" >/dev/null
isql-fb -q -user SYSDBA -bail "$dir/security3.fdb" >/dev/null <<SQL
create user STATION_TEST password '$password' using plugin Srp;
grant create database to user STATION_TEST;
create user STATION_DESK password '$desk_password' using plugin Srp;
commit;
SQL
if [ -n "$sysdba" ]; then
  (umask 077 && printf 'ISC_USER=SYSDBA\nISC_PASSWORD="%s"\n' \
    "$(head -c 18 /dev/urandom | base64 | tr -d '/+=')" >"$dir/SYSDBA.password")
  sysdba_password=$(sed -n 's/^ISC_PASSWORD="\(.*\)"$/\1/p' "$dir/SYSDBA.password")
  isql-fb -q -user SYSDBA -bail "$dir/security3.fdb" >/dev/null <<SQL
create user SYSDBA password '$sysdba_password' using plugin Srp;
commit;
SQL
fi

# Only our server knows our user and lets databases live in our folder.
probe() {
  env -u FIREBIRD -u FIREBIRD_LOCK timeout 10 isql-fb -q -bail >/dev/null 2>&1 <<SQL
create database '127.0.0.1/$1:$dir/data/probe.fdb' user 'STATION_TEST' password '$password';
drop database;
SQL
}

started=""
for _ in $(seq 1 20); do
  while port_busy "$port"; do port=$((port + 1)); done
  write_conf "$port"
  "$FBSERVER" </dev/null >"$dir/server.log" 2>&1 &
  echo $! >"$dir/pid"
  for _ in $(seq 1 100); do
    kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
    if port_busy "$port" && probe "$port"; then
      started=yes
      break
    fi
    sleep 0.1
  done
  [ -n "$started" ] && break
  # Another server took the port first: try the next one.
  stop_server
  port=$((port + 1))
done
[ -n "$started" ] || {
  echo "The test Firebird server did not start; see $dir/server.log" >&2
  exit 1
}

(umask 077 && {
  echo "export ST_FB_SERVER=127.0.0.1/$port"
  echo "export ST_FB_USER=STATION_TEST"
  echo "export ST_FB_PASSWORD=$password"
  echo "export ST_FB_DESK_USER=STATION_DESK"
  echo "export ST_FB_DESK_PASSWORD=$desk_password"
  echo "export ST_FB_DIR=$dir/data"
} >"$dir/env")
echo "Test Firebird server on 127.0.0.1/$port (state in $dir)" >&2
