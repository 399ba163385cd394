# Sourced by the window tests. start_xvfb WIDTHxHEIGHT starts Xvfb on a
# display number it picks itself (-displayfd), so the tests of two checkouts
# running at once never share a server; it sets $xserver and exports
# DISPLAY. wait_for_window sets $window to lexavo's window, or fails the test.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1"x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xserver=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "FAILED: Xvfb did not start"; exit 1; }
  export DISPLAY=:$(head -n 1 "$work/display")
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
}

wait_for_window() {
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Lexavo 3\.0 - hold Ctrl' 2>/dev/null | head -1)
    [ -n "$window" ] && return
    sleep 0.1
  done
  echo "FAILED: no Lexavo window appeared"
  [ -s "$work/stderr" ] && cat "$work/stderr"
  exit 1
}
