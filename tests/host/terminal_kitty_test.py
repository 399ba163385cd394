#!/usr/bin/env python3
"""The terminal front end against a terminal that speaks the kitty keyboard
protocol, played by this test on a pseudo-terminal: the query is answered,
the flags are pushed, bare Left Ctrl and Left Shift presses and releases
reach the PC as make and break codes and shift flags, and on SIGTERM the
flags are popped and the screen and terminal mode are given back."""
import atexit
import os
import pty
import shutil
import signal
import sys
import tempfile
import termios

from pty_output import PtyOutput

lexavo = sys.argv[1]
work = tempfile.mkdtemp(prefix="lexavo-kitty-%d-" % os.getpid())
atexit.register(shutil.rmtree, work, True)
os.mkdir(os.path.join(work, "c"))
log_path = os.path.join(work, "keys.log")


def fail(why, seen=b""):
    print("FAILED:", why)
    if seen:
        print("terminal output (last 400 bytes):", seen[-400:])
    sys.exit(1)


pid, fd = pty.fork()
if pid == 0:
    os.environ["LEXAVO_KEY_LOG"] = log_path
    os.environ.pop("DISPLAY", None)
    os.execv(lexavo, [lexavo, "run", "--tty", "--drive", "c=" + os.path.join(work, "c"), "--start", "wp a.txt"])

terminal = PtyOutput(fd)
read_for = terminal.read_for

if not read_for(3, b"\x1b[?u"):
    fail("no kitty query", terminal.bytes)
os.write(fd, b"\x1b[?0u\x1b[?62;22c")
if not read_for(3, b"\x1b[>11u"):
    fail("the flags were not pushed after the terminal answered", terminal.bytes)
# The first screen's hint covers the bottom rows, wp's status row among
# them, for its first four seconds.
if not read_for(8, b"a.txt"):
    fail("wp's screen did not appear", terminal.bytes)
for sequence in (b"\x1b[57442;5u", b"\x1b[57441;6u", b"\x1b[57441;5:3u", b"\x1b[57442;1:3u"):
    os.write(fd, sequence)
    read_for(0.3)
with open(log_path) as log:
    seen = " ".join(log.read().split())
expected = "scan 1D shift 04 scan 2A shift 06 scan AA shift 04 scan 9D shift 00"
if expected not in seen:
    fail("the virtual PC saw: " + seen + "; expected the sequence: " + expected)
os.kill(pid, signal.SIGTERM)
read_for(2)
_, status = os.waitpid(pid, 0)
tail = terminal.bytes[terminal.bytes.rfind(b"\x1b[>11u"):]
for needed, what in ((b"\x1b[<u", "kitty flags popped"), (b"\x1b[?1049l", "main screen back")):
    if needed not in tail:
        fail(what + " missing on SIGTERM", terminal.bytes)
print("ok:", expected)
