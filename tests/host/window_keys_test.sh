#!/bin/bash
# Drives the SDL window under Xvfb with real X key events: Left Ctrl and
# Left Shift held, then released, must reach the virtual PC as their make and
# break codes and show in the BIOS shift flags at 0040:0017; a typed ç must
# become its byte of code page 860 (87h) in the file wp saves.
set -u
lexavo=$1
work=$(mktemp -d)
trap 'kill $app $xserver 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
export DISPLAY=$display SDL_AUDIODRIVER=dummy LEXAVO_KEY_LOG=$work/keys.log
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
mkdir "$work/c"
"$lexavo" run --codepage 860 --drive c="$work/c" --start "wp a.txt" &
app=$!
window=
for _ in $(seq 100); do window=$(xdotool search --name '^Lexavo 3\.0 - hold Ctrl' 2>/dev/null | head -1); [ -n "$window" ] && break; sleep 0.1; done
[ -n "$window" ] || { echo "FAILED: no Lexavo window appeared"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5
xdotool keydown Control_L; sleep 0.3
xdotool keydown Shift_L; sleep 0.3
xdotool keyup Shift_L; sleep 0.3
xdotool keyup Control_L; sleep 0.5
log=$(tr '\n' ' ' < "$work/keys.log")
expected="scan 1D shift 04 scan 2A shift 06 scan AA shift 04 scan 9D shift 00"
case "$log" in
*"$expected"*) echo "ok: $expected" ;;
*) echo "FAILED: the virtual PC saw: $log"; echo "expected the sequence: $expected"; exit 1 ;;
esac
xdotool type --delay 100 'aç'
sleep 0.5
xdotool key F2
for _ in $(seq 30); do [ -s "$work/c/a.txt" ] && break; sleep 0.1; done
saved=$(od -An -tx1 "$work/c/a.txt" 2>/dev/null | tr -d ' \n')
[ "$saved" = "6187" ] || { echo "FAILED: wp saved '$saved' for 'aç', expected 6187"; exit 1; }
echo "ok: aç saved as 61 87"
