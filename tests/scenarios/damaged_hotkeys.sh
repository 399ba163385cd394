#!/usr/bin/env bash
# kelva started from AUTOEXEC.BAT over a hotkey file that names no usable
# key (all zero bytes, all FFh bytes): refused at start-up with a message,
# as a missing file is, and the prompt takes keys as before.
#
#   damaged_hotkeys.sh LEXAVO BUILD_DIR SCRIPT
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
lexavo=$1 build=$2 script=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for fill in '\000' '\377'; do
  rm -rf "$work/c"
  bash "$root/scripts/prepare_drive.sh" "$build" "$work/c" rem
  head -c 156 /dev/zero | tr '\000' "$fill" > "$work/c/kelva/poreng.kys"
  "$lexavo" script --codepage 860 --drive a="$build/disk" --drive c="$work/c" "$script"
done
