#!/usr/bin/env bash
# `lexavo attach` with real terminal programs from Debian's packages, driven
# by scripts in wall-clock time: what the program saves, its exit status,
# and its screen in video memory.
#   attach_test.sh LEXAVO DISKDIR
set -u
lexavo=$(realpath "$1")
disk=$(realpath "$2")
work=$(mktemp -d /tmp/lexavo-attach-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/kelva"
cp "$disk"/* "$work/c/kelva/"
passes=0 failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok: $1"; passes=$((passes + 1))
  else
    echo "FAILED: $1: expected [$2], got [$3]"; failures=$((failures + 1))
  fi
}
attach() {  # attach SCRIPT PROGRAM ARGS... : status in $status, output in $work/out
  local script=$1; shift
  (cd "$work" && "$lexavo" attach --drive c="$work/c" --codepage 860 --script "$script" -- "$@") >"$work/out" 2>&1
  status=$?
}

# nano: the end of the line, text with letters of code page 860, save, leave.
printf 'A casa é grande.\n' >"$work/casa.txt"
# Each script settles twice first: the program starts in real time, and a
# loaded machine may take a while before it draws anything.
cat >"$work/nano.lxs" <<'SCRIPT'
settle
settle
expect A casa é grande.
key End
type  Não, ação!
key Ctrl+O
settle
key Enter
settle
key Ctrl+X
settle
SCRIPT
attach nano.lxs nano --ignorercfile casa.txt
check "nano ends with status 0" 0 "$status"
check "nano saved the typed letters as UTF-8" "A casa é grande. Não, ação!" "$(cat "$work/casa.txt")"

# vim: append a word, write and quit.
if command -v vim >/dev/null; then
  printf 'um texto\n' >"$work/vim.txt"
  cat >"$work/vim.lxs" <<'SCRIPT'
settle
settle
expect um texto
type A curto
key Esc
type :wq
key Enter
settle
SCRIPT
  attach vim.lxs vim -u NONE -N -i NONE vim.txt
  check "vim ends with status 0" 0 "$status"
  check "vim saved the appended word" "um texto curto" "$(cat "$work/vim.txt")"
fi

# The program's exit status is attach's.
printf 'settle\n' >"$work/idle.lxs"
attach idle.lxs sh -c 'sleep 0.3; exit 7'
check "the program's exit status comes back" 7 "$status"

# A program that cannot start: a clear message and status 127.
attach idle.lxs no-such-program-here
check "a missing program gives 127" 127 "$status"
check "and says why" "lexavo attach: cannot start no-such-program-here: no such program" "$(head -n 1 "$work/out")"

# A program that writes faster than the screen is drawn loses nothing of
# its screen: the last lines of a long output stand on the screen.
cat >"$work/flood.lxs" <<'SCRIPT'
settle
settle
expect-row 22 39998
expect-row 23 39999
expect-row 24 fim
SCRIPT
attach flood.lxs sh -c 'seq 1 39999; printf fim; sleep 2'
check "a flood of output ends on the screen as the terminal holds it" 0 "$status"
[ "$status" = 0 ] || cat "$work/out"

echo "attach: $passes passed, $failures failed"
[ "$failures" = 0 ]
