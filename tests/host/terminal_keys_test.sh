#!/bin/bash
# The terminal front end under tmux: the word processor's screen shows in the
# pane as UTF-8, typed keys (an accented one among them) reach it, the legacy
# substitute F11 holds Ctrl and Left Shift, and the terminal is given back
# when the program ends.
set -u
lexavo=$1
work=$(mktemp -d)
session=lexavo-test-$$
trap 'tmux kill-session -t "$session" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/c"
tmux new-session -d -s "$session" -x 80 -y 25 \
  "LEXAVO_KEY_LOG=$work/keys.log $lexavo run --tty --codepage 860 --drive c=$work/c --start 'wp nota.txt'; echo lexavo-ended; sleep 30"
fail() { echo "FAILED: $1"; tmux capture-pane -p -t "$session"; exit 1; }
wait_for() {
  for _ in $(seq 60); do tmux capture-pane -p -t "$session" | grep -qF "$1" && return 0; sleep 0.1; done
  return 1
}
wait_for "nota.txt" || fail "wp's status row did not appear"
tmux send-keys -t "$session" -l "Olá, coração"
wait_for "Olá, coração" || fail "typed text did not appear"
tmux send-keys -t "$session" F11
sleep 0.6
grep -q "shift 06" "$work/keys.log" || fail "F11 did not hold Ctrl and Left Shift: $(tr '\n' ' ' < "$work/keys.log")"
tmux send-keys -t "$session" F2
wait_for "Saved" || fail "F2 did not save"
tmux send-keys -t "$session" Escape
wait_for "lexavo-ended" || fail "wp did not end on Esc"
[ "$(tr -d '\r' < "$work/c/nota.txt" | iconv -f CP860 -t UTF-8)" = "Olá, coração" ] || fail "the saved file differs"
# Back on the main screen with the terminal in its own mode.
tmux capture-pane -p -t "$session" | grep -qF "Olá" && fail "the alternate screen was not left"
echo ok
