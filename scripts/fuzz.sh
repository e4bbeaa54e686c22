#!/usr/bin/env bash
# Builds one fuzz target of fuzz/ with clang (libFuzzer, address and
# undefined-behaviour sanitizers) into build/fuzz and runs it.
#   scripts/fuzz.sh <target> [seconds]      e.g. scripts/fuzz.sh fuzz_ocl_expression 180
#   scripts/fuzz.sh --list                  the targets
# The corpus grows in build/fuzz/corpus/<target>, starting from the seeds in
# fuzz/corpus/<target>; a crash leaves its input in build/fuzz/findings.
# KALMOR_JOBS sets the number of compile jobs. Run by hand, never by CI.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --list ] || [ $# -lt 1 ]; then
  ls fuzz/fuzz_*.cpp | xargs -n1 basename | sed 's/\.cpp$//'
  [ $# -lt 1 ] && exit 2 || exit 0
fi
target=$1
seconds=${2:-180}
[ -f "fuzz/$target.cpp" ] || { echo "no fuzz target $target" >&2; exit 2; }

bash scripts/install-deps.sh
# clang and its libFuzzer runtime.
if ! dpkg -s clang libclang-rt-14-dev >/dev/null 2>&1; then
  apt-get install -y --no-install-recommends clang libclang-rt-14-dev
fi

build=build/fuzz
# The clang warnings differ from the compiler of the tests: none fails here.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DKALMOR_FUZZ=ON -DKALMOR_WARNINGS_AS_ERRORS=OFF >/dev/null
cmake --build "$build" -j "${KALMOR_JOBS:-$(nproc)}" --target "$target"

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
seeds=()
[ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "${seeds[@]}"
