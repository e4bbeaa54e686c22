#!/usr/bin/env bash
# Installs what is missing, builds the programs in Release and starts the
# desktop program kalmor with the arguments given.
# KALMOR_JOBS sets how many compile jobs run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${KALMOR_JOBS:-$(nproc)}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target kalmor KalmorServer KalmorTunnel
exec "$build/src/programs/kalmor" "$@"
