#!/usr/bin/env bash
# vim under `lexavo attach`: its options reach it, and what is typed into it
# is saved.
#   attach_vim_test.sh LEXAVO DISKDIR
. "$(dirname "$0")/attach_lib.sh"
command -v vim >/dev/null || { echo "no vim: nothing to test"; exit 0; }

# Append a word, write and quit. vim shows the file's name once it has read
# it; insert mode shows on the last row until Esc is taken (-N).
printf 'um texto\n' >"$work/vim.txt"
cat >"$work/vim.lxs" <<'SCRIPT'
wait "vim.txt"
expect um texto
type A curto
wait um texto curto
key Esc
wait-row 24
type :wq
wait-row 24 :wq
key Enter
wait-row 0
settle
SCRIPT
attach vim.lxs vim -u NONE -N -i NONE vim.txt
check "vim ends with status 0" 0 "$status"
check "vim saved the appended word" "um texto curto" "$(cat "$work/vim.txt")"

# With -u NONE alone it starts vi-compatible, with no vimrc.
printf 'A casa é grande.\n' >"$work/vimnone.txt"
cat >"$work/vimnone.lxs" <<'SCRIPT'
wait "vimnone.txt"
type :set compatible?
wait-row 24 :set compatible?
key enter
wait-row 24   compatible
type :q
wait-row 24 :q
key enter
wait-row 0
settle
SCRIPT
attach vimnone.lxs vim -u NONE vimnone.txt
check "vim -u NONE starts with no vimrc, vi-compatible" 0 "$status"

finish
