#!/usr/bin/env bash
# Runs the libFuzzer harnesses of tests/fuzz.
#
#   scripts/fuzz.sh NAME [SECONDS]   one harness, for as long as you like (default 60 s)
#   scripts/fuzz.sh --all SECONDS    every harness in turn, each for SECONDS
#
# The clang build lives in build/fuzz and is made or brought up to date first.
# New inputs that reach new code go to build/fuzz/corpus/NAME; the seeds in
# tests/fuzz/corpus/NAME are read, never written. A finding is written to
# build/fuzz/findings/ and the run stops with a non-zero status: copy the file
# into tests/fuzz/corpus/NAME, so that it runs as a test from then on, and fix
# the reader.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
harnesses=(substitution dictcheck mkdict hotkeys script help suggest)

usage() { echo "usage: scripts/fuzz.sh NAME [SECONDS] | --all SECONDS   (NAME: ${harnesses[*]})" >&2; exit 2; }
[ $# -ge 1 ] || usage

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DLEXAVO_FUZZ=ON -DLEXAVO_BENCH=OFF -DLEXAVO_WERROR=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers >/dev/null

runOne() {
  local name=$1 seconds=$2
  mkdir -p "$build/corpus/$name" "$build/findings"
  echo "fuzz $name: $seconds s"
  "$build/tests/fuzz/${name}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" "$build/corpus/$name" "tests/fuzz/corpus/$name" 2>"$build/$name.log" || {
      tail -n 40 "$build/$name.log" >&2
      echo "fuzz $name: a finding; see $build/findings/" >&2
      return 1
    }
  grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$build/$name.log" | sed "s/^/  /"
}

if [ "$1" = --all ]; then
  [ $# -eq 2 ] || usage
  status=0
  for name in "${harnesses[@]}"; do runOne "$name" "$2" || status=1; done
  exit $status
fi
found=0
for name in "${harnesses[@]}"; do [ "$name" = "$1" ] && found=1; done
[ $found = 1 ] || usage
runOne "$1" "${2:-60}"
