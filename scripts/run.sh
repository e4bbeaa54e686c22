#!/usr/bin/env bash
# Installs what is missing, builds the programs in Release and starts the
# program kalmor on the user's default database (scripts/kalmor-start.sh:
# made on the first run, reused later).
#   scripts/run.sh             starts the desktop: the login dialog, then the
#                              main window (needs a display; without one
#                              run it under xvfb-run)
#   scripts/run.sh script.py   runs the Python script in batch mode, logged
#                              in as Administrator (KALMOR_USER names another
#                              user; KALMOR_PASSWORD gives his password)
#   scripts/run.sh /SWITCH ... starts kalmor with the switches as given
# KALMOR_JOBS sets how many compile jobs run at once (default: one per core).
set -euo pipefail
args=("$@")
if [ $# -gt 0 ] && [[ "$1" == *.py ]]; then
  script=$(realpath "$1")
  shift
  args=(/BATCH /USERNAME "${KALMOR_USER:-Administrator}")
  if [ -n "${KALMOR_PASSWORD:-}" ]; then args+=(/PASSWORD -); fi
  args+=(/SCRIPT "$script" "$@")
fi
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${KALMOR_JOBS:-$(nproc)}
build=build/release
# Configured once; a later build configures again by itself when a
# CMakeLists.txt changed.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$jobs" --target kalmor kalmor-file KalmorServer KalmorTunnel
KALMOR_PROGRAM="$PWD/$build/src/programs/kalmor" exec bash scripts/kalmor-start.sh "${args[@]}"
