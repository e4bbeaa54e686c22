#!/usr/bin/env bash
# Installs what is missing, builds Kalmor and runs every test.
#   --plain   build without the address and undefined-behaviour sanitizers
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=ON
for arg in "$@"; do
  case "$arg" in
    --plain) sanitize=OFF ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh

build=build/test
[ "$sanitize" = OFF ] && build=build/plain
cmake -S . -B "$build" -G Ninja -DKALMOR_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
