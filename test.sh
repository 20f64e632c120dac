#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
./scripts/deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
# The desk machines' packages, which a test installs into a scratch root.
(cd "$BUILD_DIR" && rm -rf packages && cpack >/dev/null)
# Tests of several desks on one database get a Firebird server of their own for this run;
# it is stopped however the run ends.
FBSTATE="$(cd "$BUILD_DIR" && pwd)/fbserver"
trap '"$ROOT/scripts/fbserver.sh" stop "$FBSTATE"' EXIT
trap 'exit 130' INT TERM
./scripts/fbserver.sh start "$FBSTATE"
. "$FBSTATE/env"
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" "$@"
