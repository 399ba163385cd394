#!/usr/bin/env bash
# Keys per second into nano through `lexavo attach`, end to end (the PC's
# keyboard buffer, the bridge, the pseudo-terminal, nano's echo back on the
# PC's screen): the script runner's typing, and kelva's key feeder typing a
# 21-character translation, each against the same run without the keys.
#
#   bench/attach_feed.sh LEXAVO DISKDIR
set -euo pipefail
lexavo=$(realpath "$1")
disk=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/kelva"
cp "$disk"/* "$work/c/kelva/"

seconds() {  # seconds SCRIPT TEXT: wall time of one attach run over a file holding TEXT
  printf '%s\n' "$2" >"$work/text.txt"
  local start; start=$(date +%s.%N)
  (cd "$work" && "$lexavo" attach --drive c="$work/c" --codepage 860 --script "$1" -- nano --ignorercfile text.txt) \
    >/dev/null 2>&1
  echo "$(date +%s.%N) - $start" | bc
}

typed=$(printf 'abcdefghij%.0s' $(seq 30))   # 300 characters
printf 'settle\nsettle\nsettle\n' >"$work/base.lxs"
printf 'settle\nsettle\ntype %s\nsettle\n' "$typed" >"$work/type.lxs"
# The translation hotkey over "salvo", Enter on the word, then LASTKEY: 1
# takes its 21-character translation, Esc leaves without one.
translation() {  # translation LASTKEY > FILE
  printf 'settle\nsettle\nkey end\ndown lctrl\ndown lshift\nticks 3\nup lshift\nup lctrl\nsettle\nkey enter\nsettle\nkey %s\nsettle\n' "$1"
}
translation 1 >"$work/feed.lxs"
translation esc >"$work/nofeed.lxs"

base=$(seconds base.lxs "")
type=$(seconds type.lxs "")
feed=$(seconds feed.lxs "salvo")
nofeed=$(seconds nofeed.lxs "salvo")
echo "typed by the script: 300 keys in $(echo "$type - $base" | bc) s more than an idle run: $(echo "scale=1; 300 / ($type - $base)" | bc) keys/s"
echo "typed by kelva's feeder: 26 keys (5 Backspaces, 21 characters) in $(echo "$feed - $nofeed" | bc) s more than a cancelled pop-up: $(echo "scale=1; 26 / ($feed - $nofeed)" | bc) keys/s"
echo "(the feeder's own pace: one Backspace every two ticks, then two characters a tick, about 18.2 ticks a second)"
