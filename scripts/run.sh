#!/usr/bin/env bash
# Sets up what is missing, builds what running needs (the lexavo executable,
# the dictionaries and the distribution disk; no tests, no benchmarks) in
# build/run, and opens the virtual PC with Lexavo. build/run is its own: the
# test builds (scripts/test.sh) use other options in other folders.
#
# lexavo with no drive given prepares drive C: on the first start, in the
# user's data folder (${XDG_DATA_HOME:-~/.local/share}/lexavo/c): kelva and
# its languages installed, a sample letter, and an AUTOEXEC.BAT that starts
# kelva, shows its banner with the hotkeys until a key, and opens the letter
# in wp. Later starts reuse that drive as it was left. The distribution disk
# is drive A:. Options after run.sh go to `lexavo run`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/run
LEXAVO_BUILD_TARGETS="lexavo lexavo-data" bash scripts/build_logged.sh run.sh "$build" "lexavo and its dictionaries" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXAVO_BENCH=OFF -DLEXAVO_TESTS=OFF
echo "run.sh: opening the virtual PC (hold Ctrl + Left Shift on a word to translate it)"
exec "$build/host/lexavo" run "$@"
