#!/usr/bin/env bash
# Runs scenarios on a new user's drive C: (scripts/prepare_drive.sh): kelva
# started from AUTOEXEC.BAT, its languages in their directories, the sample
# letter, the distribution disk as drive A:. Several scripts run one after
# another on the same drive, each a fresh boot of the virtual PC, so a
# later one sees what an earlier one wrote (a reboot).
#
#   resident.sh LEXAVO BUILD_DIR SCRIPT... [-o LEXAVO OPTION]... [-- AUTOEXEC LINE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
lexavo=$1
build=$2
shift 2
scripts=()
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  if [ "$1" = "-o" ]; then options+=("$2"); shift 2; else scripts+=("$1"); shift; fi
done
[ $# -gt 0 ] && shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$root/scripts/prepare_drive.sh" "$build" "$work/c" "$@"
for script in "${scripts[@]}"; do
  "$lexavo" script --codepage 860 --drive a="$build/disk" --drive c="$work/c" "${options[@]}" "$script"
done
if [ -e "$work/c/kelva/poreng.ndx" ]; then
  if ! "$lexavo" dictcheck "$work/c/kelva/poreng" >"$work/check" 2>&1; then
    echo "resident.sh: the dictionary is left broken:"; head -n 20 "$work/check"; exit 1
  fi
  if ! "$lexavo" dictdump "$work/c/kelva/poreng" >/dev/null 2>"$work/check"; then
    echo "resident.sh: dictdump refuses the dictionary:"; cat "$work/check"; exit 1
  fi
fi
