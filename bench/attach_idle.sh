#!/usr/bin/env bash
# Host CPU of `lexavo attach` while the terminal program waits for a key,
# against the virtual PC idle in the terminal front end at the DOS prompt,
# measured in the same run: utime + stime from /proc/PID/stat over the
# same wall-clock stretch.
#
#   bench/attach_idle.sh LEXAVO DISKDIR [SECONDS]
set -euo pipefail
lexavo=$(realpath "$1")
disk=$(realpath "$2")
seconds=${3:-10}
work=$(mktemp -d)
socket=lexavo-bench-$$   # its own tmux server: two runs at once keep apart
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/c/kelva" "$work/peer"
cp "$disk"/* "$work/c/kelva/"
printf 'A casa é grande.\n' >"$work/casa.txt"
ticks=$(( (seconds + 3) * 182 / 10 ))
printf 'settle\nticks %d\n' "$ticks" >"$work/idle.lxs"
clock=$(getconf CLK_TCK)

cpuOf() { awk '{print $14 + $15}' "/proc/$1/stat"; }
measure() {  # measure PID: CPU seconds over $seconds after a 2 s start
  local pid=$1
  sleep 2
  local before; before=$(cpuOf "$pid")
  sleep "$seconds"
  local after; after=$(cpuOf "$pid")
  echo "scale=4; ($after - $before) / $clock / $seconds * 100" | bc
}

(cd "$work" && exec "$lexavo" attach --drive c="$work/c" --codepage 860 --script idle.lxs -- nano --ignorercfile casa.txt) \
  >/dev/null 2>&1 &
attach=$!
attachCpu=$(measure $attach)
kill $attach 2>/dev/null || true
wait $attach 2>/dev/null || true

tmux -L "$socket" new-session -d -x 80 -y 25 "$lexavo run --tty --drive c=$work/peer"
sleep 0.5
peer=$(pgrep -n -f "lexavo run --tty --drive c=$work/peer")
peerCpu=$(measure "$peer")

echo "attach, nano waiting for a key: ${attachCpu}% of a core"
echo "run --tty at the DOS prompt:    ${peerCpu}% of a core"
