#!/usr/bin/env bash
# A soak of kelva resident: random key events from seeded scripts (soak.py)
# in wp over the sample letter (and at the prompt, when the keys leave wp).
# At the end of each run no machine fault, the machine's own end-of-run
# checks clean, and every dictionary on the drive passes dictcheck. A
# failing seed is named, so it can be run again.
#
# With --dos the machine reports that DOS version (2.11, 3.30, 5.0).
#
#   soak.sh [--dos VERSION] LEXAVO BUILD_DIR EVENTS SEED...
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dos=5.0
if [ "$1" = --dos ]; then dos=$2; shift 2; fi
lexavo=$1 build=$2 events=$3
shift 3
status=0
for seed in "$@"; do
  work=$(mktemp -d)
  bash "$root/scripts/prepare_drive.sh" "$build" "$work/c"
  python3 "$root/tests/scenarios/soak.py" "$seed" "$events" "$work/soak.lxs"
  start=$(date +%s.%N)
  "$lexavo" script --dos "$dos" --codepage 860 --drive a="$build/disk" --drive c="$work/c" "$work/soak.lxs" >"$work/out" 2>&1
  run=$?
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  # An expectation cannot fail in a script without any; 1 is the script
  # stopping early, 3 a machine fault.
  if [ $run -ne 0 ]; then
    echo "soak: DOS $dos, seed $seed FAILED with status $run (replay: python3 tests/scenarios/soak.py $seed $events FILE)"
    tail -n 40 "$work/out"
    status=1
  fi
  broken=0
  for stem in kelva/poreng danish/daneng spanish/engspa german/gereng russian/ruseng; do
    if ! "$lexavo" dictcheck --codepage "$(case $stem in danish/*) echo 865;; russian/*) echo 866;; german/*|spanish/*) echo 437;; *) echo 860;; esac)" \
        "$work/c/$stem.sbs" "$work/c/$stem" >"$work/check" 2>&1; then
      echo "soak: DOS $dos, seed $seed left $stem broken:"; head -n 20 "$work/check"; status=1; broken=1
    fi
  done
  [ $run -eq 0 ] && [ $broken -eq 0 ] && echo "soak: DOS $dos, seed $seed, $events events, ${seconds}s, machine and dictionaries clean"
  rm -rf "$work"
done
exit $status
