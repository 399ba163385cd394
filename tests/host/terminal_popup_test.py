#!/usr/bin/env python3
"""The terminal front end as a new user has it, on a pseudo-terminal that
speaks the kitty keyboard protocol (played by this test): kelva started from
AUTOEXEC.BAT, wp over the sample letter. Left Ctrl and Left Shift pressed
and released as bare kitty key events with the cursor on "casa" open the
translation pop-up; Enter takes the word and 1 its first translation, which
kelva types in place of the word; F2 saves and the letter holds "house".

    terminal_popup_test.py LEXAVO BUILD_DIR"""
import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from pty_output import PtyOutput

lexavo, build = sys.argv[1], sys.argv[2]
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
work = tempfile.mkdtemp()
drive = os.path.join(work, "c")
subprocess.run(["bash", os.path.join(root, "scripts", "prepare_drive.sh"), build, drive], check=True)
letter = os.path.join(drive, "textos", "carta.txt")


def fail(why, seen=b""):
    print("FAILED:", why)
    if seen:
        print("terminal output (last 600 bytes):", seen[-600:])
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(1)


pid, fd = pty.fork()
if pid == 0:
    os.environ.pop("DISPLAY", None)
    os.execv(lexavo, [lexavo, "run", "--tty", "--codepage", "860", "--drive", "a=" + os.path.join(build, "disk"),
                      "--drive", "c=" + drive])

terminal = PtyOutput(fd)
read_for = terminal.read_for


def send(*sequences, pause=0.15):
    for sequence in sequences:
        os.write(fd, sequence)
        read_for(pause)

if not read_for(5, b"\x1b[?u"):
    fail("no kitty query", terminal.bytes)
os.write(fd, b"\x1b[?0u\x1b[?62;22c")
if not read_for(3, b"\x1b[>11u"):
    fail("the flags were not pushed after the terminal answered", terminal.bytes)
if not read_for(8, b"carta.txt"):
    fail("wp's screen did not appear", terminal.bytes)
read_for(1)
down_press, down_release = b"\x1b[1;1B", b"\x1b[1;1:3B"
for _ in range(5):
    send(down_press, down_release)
# Left Ctrl, Left Shift down (bare modifiers), held over a tick, released.
send(b"\x1b[57442;5u", b"\x1b[57441;6u", pause=0.4)
send(b"\x1b[57441;5:3u", b"\x1b[57442;1:3u", pause=0.8)
if b"casa" not in terminal.bytes[-4000:]:
    fail("no pop-up over the letter", terminal.bytes)
send(b"\x1b[13u", b"\x1b[13;1:3u", pause=0.8)
send(b"\x1b[49u", b"\x1b[49;1:3u", pause=1.5)
send(b"\x1b[1;1Q", b"\x1b[1;1:3Q", pause=1.0)
saved = b""
for _ in range(30):
    try:
        saved = open(letter, "rb").read()
    except OSError:
        saved = b""
    if b"A house da av" in saved:
        break
    time.sleep(0.1)
os.kill(pid, signal.SIGTERM)
read_for(2)
os.waitpid(pid, 0)
if b"A house da av" not in saved:
    fail("the saved letter does not hold the translation: " + repr(saved[:300]), terminal.bytes)
shutil.rmtree(work, ignore_errors=True)
print("ok: Ctrl + Left Shift over casa, Enter, 1: the letter holds house")
