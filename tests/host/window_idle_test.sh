#!/bin/bash
# The window under Xvfb on a 1024x768 screen: it opens at the largest whole
# multiple of 640x400 that fits (here 640x400), and while the PC waits at the
# DOS prompt it takes less than 5% of one core over 10 seconds (utime and
# stime from /proc/PID/stat). Without a sound card it prints nothing.
set -u
lexavo=$1
work=$(mktemp -d)
trap 'kill $app $xserver 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_window.sh"
start_xvfb 1024x768
unset SDL_AUDIODRIVER
mkdir "$work/c"
"$lexavo" run --drive c="$work/c" 2>"$work/stderr" &
app=$!
wait_for_window
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = "640x400" ] || { echo "FAILED: the window is $size on a 1024x768 screen, expected 640x400"; exit 1; }
echo "ok: window $size"
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hertz=$(getconf CLK_TCK)
before=$(ticks); start=$(date +%s.%N)
sleep 10
after=$(ticks); end=$(date +%s.%N)
percent=$(awk -v t=$((after - before)) -v hz="$hertz" -v s="$start" -v e="$end" 'BEGIN {printf "%.1f", 100 * t / hz / (e - s)}')
echo "idle CPU at the DOS prompt: $percent% of one core over 10 s"
awk -v p="$percent" 'BEGIN {exit !(p < 5)}' || { echo "FAILED: $percent% is not below 5%"; exit 1; }
[ ! -s "$work/stderr" ] || { echo "FAILED: lexavo printed on standard error:"; cat "$work/stderr"; exit 1; }
echo ok
