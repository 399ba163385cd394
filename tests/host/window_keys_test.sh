#!/bin/bash
# Drives the SDL window under Xvfb with real X key events: Left Ctrl and
# Left Shift held, then released, must reach the virtual PC as their make and
# break codes and show in the BIOS shift flags at 0040:0017; a typed ç must
# become its byte of code page 860 (87h) in the file wp saves. PrtSc saves a
# picture into the pictures folder and never reaches the PC; SIGTERM ends
# lexavo run by that signal (status 143).
set -u
lexavo=$1
work=$(mktemp -d)
trap 'kill $app $xserver 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_window.sh"
start_xvfb 1400x900
export SDL_AUDIODRIVER=dummy LEXAVO_KEY_LOG=$work/keys.log XDG_PICTURES_DIR=$work/pictures
mkdir "$work/c"
"$lexavo" run --codepage 860 --drive c="$work/c" --start "wp a.txt" &
app=$!
wait_for_window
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
before=$(wc -l < "$work/keys.log")
xdotool key Print
for _ in $(seq 30); do ls "$work"/pictures/lexavo-*.png >/dev/null 2>&1 && break; sleep 0.1; done
picture=$(ls "$work"/pictures/lexavo-*.png 2>/dev/null | head -1)
[ -n "$picture" ] || { echo "FAILED: PrtSc saved no picture in $work/pictures"; exit 1; }
case $(basename "$picture") in
lexavo-[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9].png) ;;
*) echo "FAILED: the picture is named $(basename "$picture"), not by date and time"; exit 1 ;;
esac
[ "$(head -c 4 "$picture" | od -An -tx1 | tr -d ' ')" = 89504e47 ] || { echo "FAILED: $picture is no PNG"; exit 1; }
sleep 0.3
[ "$(wc -l < "$work/keys.log")" = "$before" ] || { echo "FAILED: PrtSc reached the PC: $(tail -n +$((before + 1)) "$work/keys.log")"; exit 1; }
echo "ok: PrtSc saved $(basename "$picture") and the PC saw no key"
kill -TERM "$app"
wait "$app"
status=$?
app=
[ "$status" = 143 ] || { echo "FAILED: lexavo run ended with status $status on SIGTERM, expected 143"; exit 1; }
echo "ok: SIGTERM ends lexavo run with status 143"
