#!/usr/bin/env bash
# Everything CI runs: set-up, the warnings-as-errors build and its tests,
# then the AddressSanitizer + UndefinedBehaviorSanitizer build and its tests.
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

# The fuzz harnesses under clang and libFuzzer, each for a bounded time.
bash scripts/fuzz.sh --all "${LEXAVO_FUZZ_SECONDS:-20}"
