#!/usr/bin/env bash
# The first steps of run.sh and install.sh: the Debian packages the build
# needs checked (setup.sh), then one configuration built by build.sh into DIR
# with its output in DIR/build.log; if the build fails, the log's last lines
# are shown and the script stops.
# Usage: scripts/build_logged.sh NAME DIR WHAT [cmake options...]
# NAME begins each message, WHAT says what is being built;
# LEXAVO_BUILD_TARGETS passes on to build.sh.
set -euo pipefail
name=$1 build=$2 what=$3; shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
echo "$name: checking the Debian packages the build needs"
bash scripts/setup.sh
mkdir -p "$build"
log=$build/build.log
echo "$name: building $what in $build (log: $log)"
if ! bash scripts/build.sh "$build" "$@" > "$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "$name: the build failed; the whole log is in $log" >&2
  exit 1
fi
