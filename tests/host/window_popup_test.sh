#!/bin/bash
# The window front end as a new user has it: kelva started from
# AUTOEXEC.BAT, wp over the sample letter, driven with real X key events
# under Xvfb. Control_L and Shift_L held with the cursor on "casa" open the
# translation pop-up on the next tick; Enter takes the word and 1 its first
# translation, which kelva types in place of the word. The saved letter
# holds "house", and the window's picture is kept as window-popup.png in
# the working folder for a look by eye.
set -u
lexavo=$1
build=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'kill $app $xserver 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/xvfb_window.sh"
start_xvfb 1400x900
export SDL_AUDIODRIVER=dummy
bash "$root/scripts/prepare_drive.sh" "$build" "$work/c"
"$lexavo" run --codepage 860 --drive a="$build/disk" --drive c="$work/c" &
app=$!
wait_for_window
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 2
# Row 5 of the letter begins with "casa".
for _ in 1 2 3 4 5; do xdotool key Down; sleep 0.1; done
xdotool keydown Control_L; sleep 0.2
xdotool keydown Shift_L; sleep 0.4
xdotool keyup Shift_L; sleep 0.1
xdotool keyup Control_L; sleep 0.8
shoot() {
  if command -v xwd >/dev/null; then
    xwd -silent -id "$window" -out "$work/shot.xwd" && python3 "$root/tests/host/xwd_to_png.py" "$work/shot.xwd" "$1"
  fi
}
shoot window-popup-open.png
xdotool key Return; sleep 0.8
xdotool key 1; sleep 1.5
shoot window-popup.png
xdotool key F2
for _ in $(seq 30); do grep -q "A house" "$work/c/textos/carta.txt" 2>/dev/null && break; sleep 0.1; done
if ! grep -q "A house da av" "$work/c/textos/carta.txt"; then
  echo "FAILED: the saved letter does not hold the translation:"
  head -c 400 "$work/c/textos/carta.txt" | iconv -f CP860 -t UTF-8
  exit 1
fi
echo "ok: Ctrl + Left Shift over casa, Enter, 1: the letter holds house"
