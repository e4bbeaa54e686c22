#!/usr/bin/env bash
# Builds the benchmarks of bench/ (target kalmor_benches), which the tests'
# build leaves out, in the build without sanitizers of scripts/test.sh
# --plain (build/plain; KALMOR_BENCH_BUILD names another configured build
# folder); run them by hand from <build>/bench/.
#   scripts/bench.sh [target]    one benchmark only, e.g. kalmor_bench_ocl
# KALMOR_JOBS sets the number of compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KALMOR_BENCH_BUILD:-build/plain}
if [ ! -f "$build/CMakeCache.txt" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DKALMOR_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" -j "${KALMOR_JOBS:-$(nproc)}" --target "${1:-kalmor_benches}"
