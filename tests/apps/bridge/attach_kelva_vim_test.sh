#!/usr/bin/env bash
# kelva in vim's insert mode under `lexavo attach`: the translation typed in
# place of the word is saved. vim's ruler shows the cursor, so a script sees
# that the arrows have reached it before the hotkey reads the word.
#   attach_kelva_vim_test.sh LEXAVO DISKDIR
. "$(dirname "$0")/attach_lib.sh"
command -v vim >/dev/null || { echo "no vim: nothing to test"; exit 0; }

# Leave insert mode, write and quit; the end waits for vim's screen to go.
write_and_quit='key esc
type :wq
wait-row 24 :wq
key enter
wait-row 0
settle'

# With its default settings Backspace erases what was there before the
# insert began.
printf 'A casa é grande.\n' >"$work/vimcasa.txt"
cat >"$work/vimtranslate.lxs" <<SCRIPT
wait "vimcasa.txt"
type i
$(printf 'key right\n%.0s' 1 2 3 4 5 6)
wait 1,7
$translate_casa
$write_and_quit
SCRIPT
attach vimtranslate.lxs vim -u DEFAULTS -i NONE vimcasa.txt
check "vim: kelva's translation saved in place of the word" "A house é grande." "$(cat "$work/vimcasa.txt")"

# With -u NONE -N kelva's translation, typed over the word with Delete in
# insert mode, is saved.
printf 'A casa é grande.\n' >"$work/vimnone.txt"
cat >"$work/vimnonetranslate.lxs" <<SCRIPT
wait "vimnone.txt"
key right
key right
type i
wait 1,3
$translate_casa
$write_and_quit
SCRIPT
attach vimnonetranslate.lxs vim -u NONE -N -c 'set ruler' vimnone.txt
check "vim -u NONE -N: kelva's translation saved in place of the word" "A house é grande." "$(cat "$work/vimnone.txt")"

finish
