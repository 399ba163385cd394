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
attach_plain() {  # the same without --codepage
  local script=$1; shift
  (cd "$work" && "$lexavo" attach --drive c="$work/c" --script "$script" -- "$@") >"$work/out" 2>&1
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
attach nano.lxs nano --ignorercfiles casa.txt
check "nano ends with status 0" 0 "$status"
check "nano saved the typed letters as UTF-8" "A casa é grande. Não, ação!" "$(cat "$work/casa.txt")"

# Without --codepage the PC starts in the page of kelva's dictionary (860 for
# poreng), so every Portuguese letter typed reaches nano.
: >"$work/letras.txt"
cat >"$work/letras.lxs" <<'SCRIPT'
settle
settle
type Não há lições sem atenção
key Ctrl+O
settle
key Enter
settle
key Ctrl+X
settle
SCRIPT
attach_plain letras.lxs nano --ignorercfiles letras.txt
check "nano with no --codepage saves every letter typed" "Não há lições sem atenção" "$(cat "$work/letras.txt")"
[ "$status" = 0 ] || head -n 5 "$work/out"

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

# kelva in nano: the cursor behind "casa", the translation hotkey, Enter on
# the word, 1 for its first translation; kelva erases the word and types
# "house", and nano saves it as UTF-8.
hotkey='down lctrl
down lshift
ticks 3
up lshift
up lctrl
settle'
# The setup hotkey (Alt + Right Shift), and nano's save and exit.
setup='down alt
down rshift
ticks 3
up rshift
up alt
settle'
save_and_leave='key ctrl+o
settle
key enter
settle
key ctrl+x
settle'
printf 'A casa é grande.\n' >"$work/casa.txt"
cat >"$work/translate.lxs" <<SCRIPT
settle
settle
$(printf 'key right\n%.0s' 1 2 3 4 5 6)
settle
screen
$hotkey
expect Word/Phrase to Translate
key enter
settle
key 1
settle
$save_and_leave
SCRIPT
attach translate.lxs nano --ignorercfiles casa.txt
check "nano: kelva's translation saved in place of the word" "A house é grande." "$(cat "$work/casa.txt")"

# Keys typed 110 ms after choosing the translation, while kelva still erases
# the word, wait until its replacement is typed and then follow it in order.
printf 'A casa é grande.\n' >"$work/casa.txt"
cat >"$work/typeahead.lxs" <<SCRIPT
settle
settle
$(printf 'key right\n%.0s' 1 2 3 4 5 6)
settle
$hotkey
expect Word/Phrase to Translate
key enter
settle
key 1
ticks 2
type  bonita
settle
$save_and_leave
SCRIPT
attach typeahead.lxs nano --ignorercfiles casa.txt
check "nano: keys typed just after choosing come after the translation" "A house bonita é grande." "$(cat "$work/casa.txt")"

# The same in vim, in insert mode (its default settings let Backspace erase
# what was there before).
printf 'A casa é grande.\n' >"$work/vimcasa.txt"
cat >"$work/vimtranslate.lxs" <<SCRIPT
settle
settle
type i
$(printf 'key right\n%.0s' 1 2 3 4 5 6)
settle
$hotkey
key enter
settle
key 1
settle
key esc
type :wq
key enter
settle
SCRIPT
if command -v vim >/dev/null; then
  attach vimtranslate.lxs vim -u DEFAULTS -i NONE vimcasa.txt
  check "vim: kelva's translation saved in place of the word" "A house é grande." "$(cat "$work/vimcasa.txt")"
fi

# vim with -u NONE: the options reach vim (it starts vi-compatible, with no
# vimrc), and with -N as well kelva's translation, typed over the word with
# Delete in insert mode, is saved.
printf 'A casa é grande.\n' >"$work/vimnone.txt"
cat >"$work/vimnone.lxs" <<'SCRIPT'
settle
settle
type :set compatible?
key enter
settle
expect-row 24   compatible
type :q
key enter
settle
SCRIPT
cat >"$work/vimnonetranslate.lxs" <<SCRIPT
settle
settle
key right
key right
type i
settle
$hotkey
key enter
settle
key 1
settle
key esc
type :wq
key enter
settle
SCRIPT
if command -v vim >/dev/null; then
  attach vimnone.lxs vim -u NONE vimnone.txt
  check "vim -u NONE starts with no vimrc, vi-compatible" 0 "$status"
  attach vimnonetranslate.lxs vim -u NONE -N vimnone.txt
  check "vim -u NONE -N: kelva's translation saved in place of the word" "A house é grande." "$(cat "$work/vimnone.txt")"
fi

# A pop-up over nano and Esc: the screen afterwards is the screen before,
# cell for cell.
printf 'A casa é grande.\n' >"$work/keep.txt"
cat >"$work/cancel.lxs" <<SCRIPT
settle
settle
$(printf 'key right\n%.0s' 1 2 3 4 5 6)
settle
screen
$hotkey
expect Word/Phrase to Translate
key esc
settle
screen
key ctrl+x
settle
SCRIPT
attach cancel.lxs nano --ignorercfiles keep.txt
awk '/^\+-/ { part++ } { print > ("'"$work"'/screen-" int((part + 1) / 2)) }' "$work/out"
check "a cancelled pop-up leaves nano's screen as it was" "" "$(diff "$work/screen-1" "$work/screen-2")"
check "and the file as it was" "A casa é grande." "$(cat "$work/keep.txt")"

# Spell checking while typing into nano: switched on in the setup window;
# an unknown word and Space open Suggested Spelling, Enter takes the first
# suggestion, and kelva replaces the word.
printf 'A casa é grande.\n' >"$work/spell.txt"
cat >"$work/spell.lxs" <<SCRIPT
settle
settle
$setup
key 2
settle
key esc
settle
key end
key space
settle
type mesq
settle
key space
settle
expect Suggested Spelling
expect 1-mesa
key enter
settle
$save_and_leave
SCRIPT
attach spell.lxs nano --ignorercfiles spell.txt
check "spell checking in nano: the chosen suggestion replaces the word" "A casa é grande. mesa " "$(cat "$work/spell.txt")"

# Document translation across a paragraph in nano: switched on in the
# setup window, it walks word by word; each word's pop-up takes Enter and 1,
# but the last, whose one translation is taken at once. Past the last word
# nano's cursor goes no further, so the walk finds no word, takes its
# arrows back and ends by itself: no prompt, and a stray key would show in
# the file.
printf 'casa mesa\ncão ponte\n' >"$work/doc.txt"
cat >"$work/document.lxs" <<SCRIPT
settle
settle
$setup
key 4
settle
key esc
settle
settle
$(printf 'key enter\nsettle\nkey 1\nsettle\n%.0s' 1 2 3)
key enter
settle
settle
ticks 100
settle
$save_and_leave
SCRIPT
attach document.lxs nano --ignorercfiles doc.txt
check "document translation in nano: every word translated, nothing else changed" "house table
dog bridge" "$(cat "$work/doc.txt")"

# A character cut between two reads of the pseudo-terminal is drawn whole:
# a program that writes one byte at a time, and less behind a relay that
# passes its output on one byte at a time, show every line as written.
for n in 1 2 3 4 5 6 7 8 9; do
  printf 'linha %s: paixão, citação, lições à coração é último\n' "$n"
done >"$work/accents.txt"
cat >"$work/bytewise.py" <<'PY'
import os, pty, sys, time
def slowly(fd):
    time.sleep(0.0007)
    return os.read(fd, 1)
if sys.argv[1] == "write":
    for byte in open(sys.argv[2], "rb").read():
        os.write(1, bytes([byte]))
        time.sleep(0.0007)
    time.sleep(30)
else:
    pty.spawn(sys.argv[2:], master_read=slowly)
PY
rows=""
for n in 1 2 3 4 5 6 7 8 9; do
  rows="${rows}expect-row $((n - 1)) linha $n: paixão, citação, lições à coração é último
"
done
printf 'settle\nsettle\nsettle\n%s' "$rows" >"$work/bytewise.lxs"
attach bytewise.lxs python3 "$work/bytewise.py" write "$work/accents.txt"
check "output written one byte at a time: every character whole" 0 "$status"
[ "$status" = 0 ] || head -n 40 "$work/out"
if command -v less >/dev/null; then
  printf 'settle\nsettle\nsettle\n%skey q\nsettle\n' "$rows" >"$work/less.lxs"
  attach less.lxs python3 "$work/bytewise.py" relay less "$work/accents.txt"
  check "less read one byte at a time: every line as in a plain terminal" 0 "$status"
  [ "$status" = 0 ] || head -n 40 "$work/out"
fi

# Characters beyond code page 860 keep their columns: € and Cyrillic as ■,
# a wide CJK character or emoji as ■ and a blank, a combining accent joined
# to its letter where 860 has the result, else the letter alone.
printf 'settle\nsettle\nexpect-row 0 1|■|■■■|■ ■ |■ |café|ñ|x|à|fim\n' >"$work/wide.lxs"
attach wide.lxs sh -c 'printf "1|\342\202\254|\320\226\321\203\320\272|\344\270\255\346\226\207|\360\237\230\200|cafe\314\201|n\314\203|x\314\201|a\314\200|fim\n"; sleep 3'
check "characters beyond the code page keep their columns, accents joined" 0 "$status"
[ "$status" = 0 ] || head -n 5 "$work/out"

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
