#!/usr/bin/env bash
# Everything CI runs: set-up, the warnings-as-errors build and its tests,
# the AddressSanitizer + UndefinedBehaviorSanitizer build and its tests, and
# a warnings-as-errors compile of the Release configuration (-O3), whose
# optimiser warns of things the others do not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
jobs=$(nproc)

bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXAVO_WERROR=ON
ctest --test-dir build/release --output-on-failure -j "$jobs"

bash scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=Debug -DLEXAVO_WERROR=ON \
  -DLEXAVO_SANITIZE=ON -DLEXAVO_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -LE slow

# The programs and the tools are enough to keep Release clean, within CI's time.
LEXAVO_BUILD_TARGETS="lexavo lexavo-tools" bash scripts/build.sh build/ci-release -DCMAKE_BUILD_TYPE=Release \
  -DLEXAVO_WERROR=ON -DLEXAVO_BENCH=OFF

# The fuzz harnesses under clang and libFuzzer, each for a bounded time.
bash scripts/fuzz.sh --all "${LEXAVO_FUZZ_SECONDS:-20}"
