#!/usr/bin/env bash
# What programs write reaches the PC's screen whole under `lexavo attach`:
# characters cut between two reads, characters beyond the code page, a
# flood of output. Each program stays until the script has looked (the PC
# switched off at the script's end takes it down).
#   attach_output_test.sh LEXAVO DISKDIR
. "$(dirname "$0")/attach_lib.sh"

# A character cut between two reads of the pseudo-terminal is drawn whole:
# a program that writes one byte at a time, and less behind a relay that
# passes its output on one byte at a time, show every line as written. The
# last line, "fim", says that everything before it is on the screen.
for n in 1 2 3 4 5 6 7 8 9; do
  printf 'linha %s: paixão, citação, lições à coração é último\n' "$n"
done >"$work/accents.txt"
printf 'fim\n' >>"$work/accents.txt"
cat >"$work/bytewise.py" <<'PY'
import os, pty, sys, time
def slowly(fd):
    time.sleep(0.0007)
    return os.read(fd, 1)
if sys.argv[1] == "write":
    for byte in open(sys.argv[2], "rb").read():
        os.write(1, bytes([byte]))
        time.sleep(0.0007)
    time.sleep(600)
else:
    pty.spawn(sys.argv[2:], master_read=slowly)
PY
rows="wait-row 9 fim
"
for n in 1 2 3 4 5 6 7 8 9; do
  rows="${rows}expect-row $((n - 1)) linha $n: paixão, citação, lições à coração é último
"
done
printf '%s' "$rows" >"$work/bytewise.lxs"
attach bytewise.lxs python3 "$work/bytewise.py" write "$work/accents.txt"
check "output written one byte at a time: every character whole" 0 "$status"
if command -v less >/dev/null; then
  printf '%skey q\nwait-row 0\nsettle\n' "$rows" >"$work/less.lxs"
  attach less.lxs python3 "$work/bytewise.py" relay less "$work/accents.txt"
  check "less read one byte at a time: every line as in a plain terminal" 0 "$status"
fi

# Characters beyond code page 860 keep their columns: € and Cyrillic as ■,
# a wide CJK character or emoji as ■ and a blank, a combining accent joined
# to its letter where 860 has the result, else the letter alone.
printf 'wait fim\nexpect-row 0 1|■|■■■|■ ■ |■ |café|ñ|x|à|fim\n' >"$work/wide.lxs"
attach wide.lxs sh -c 'printf "1|\342\202\254|\320\226\321\203\320\272|\344\270\255\346\226\207|\360\237\230\200|cafe\314\201|n\314\203|x\314\201|a\314\200|fim\n"; exec sleep 600'
check "characters beyond the code page keep their columns, accents joined" 0 "$status"

# A program that writes faster than the screen is drawn loses nothing of
# its screen: the last lines of a long output stand on the screen.
cat >"$work/flood.lxs" <<'SCRIPT'
wait-row 24 fim
expect-row 22 39998
expect-row 23 39999
SCRIPT
attach flood.lxs sh -c 'seq 1 39999; printf fim; exec sleep 600'
check "a flood of output ends on the screen as the terminal holds it" 0 "$status"

finish
