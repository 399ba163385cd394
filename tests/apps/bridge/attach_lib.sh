# What the `lexavo attach` tests share, sourced by each:
#   . attach_lib.sh LEXAVO DISKDIR
# A scratch folder with kelva's disk on its C:, check and the attach runs,
# and the script pieces that drive nano and kelva.
#
# The program under attach runs in real time, beside a PC paced by the wall
# clock, and a loaded machine may keep it from answering for a second or
# more. So a script never waits a fixed time for it: it waits with `wait`
# or `wait-row` for what the program shows once it has done a step (its
# first screen, a prompt, "[ Wrote 1 line ]"), each bounded only by the
# runner's 5,000 ticks, and `settle` is left to what the PC does itself
# (kelva's windows and the keys it types).
set -u
lexavo=$(realpath "$1")
disk=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/lexavo-attach-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/kelva"
cp "$disk"/* "$work/c/kelva/"
passes=0 failures=0

check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok: $1"; passes=$((passes + 1))
  else
    echo "FAILED: $1: expected [$2], got [$3]"; failures=$((failures + 1))
    sed -n '1,60p' "$work/out"
  fi
}
attach() {  # attach SCRIPT PROGRAM ARGS... : status in $status, output in $work/out
  local script=$1; shift
  (cd "$work" && "$lexavo" attach --drive c="$work/c" --codepage 860 --script "$script" -- "$@") >"$work/out" 2>&1
  status=$?
}
attach_plain() {  # the same without --codepage
  local script=$1; shift
  (cd "$work" && "$lexavo" attach --drive c="$work/c" --script "$script" -- "$@") >"$work/out" 2>&1
  status=$?
}
finish() {  # the last line of every test
  echo "$(basename "$0" .sh): $passes passed, $failures failed"
  [ "$failures" = 0 ]
}

# nano's first screen stands once its help lines do.
nano_ready='wait ^X Exit'
# Write Out, then leave; each step waits for nano's answer to the last, and
# the end for nano's screen to go (its title row blank).
save_and_leave='key ctrl+o
wait File Name to Write
key enter
wait Wrote
key ctrl+x
wait-row 0
settle'
# kelva's translation hotkey (Ctrl + Left Shift) and its window.
hotkey='down lctrl
down lshift
ticks 3
up lshift
up lctrl
settle
expect Word/Phrase to Translate'
# kelva's window on "casa" in "A casa é grande.": Enter on the word, 1 for
# its first translation, until "house" stands typed in its place.
translate_casa="$hotkey
key enter
settle
key 1
settle
wait A house é grande."
# The setup hotkey (Alt + Right Shift).
setup='down alt
down rshift
ticks 3
up rshift
up alt
settle'
