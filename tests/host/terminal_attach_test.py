#!/usr/bin/env python3
"""`lexavo attach --tty` on a pseudo-terminal of a legacy terminal (one that
ignores the kitty query), over a small program that writes down every read
of its standard input: what the user types in the outer terminal and what
reaches the attached program."""
import os
import pty
import shutil
import signal
import struct
import sys
import tempfile
import termios
import fcntl
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_output import PtyOutput  # noqa: E402

lexavo = sys.argv[1]
work = tempfile.mkdtemp()
os.mkdir(os.path.join(work, "c"))
failures = []

# The attached program: raw input, each read written down as its bytes in
# hexadecimal, one line a read.
reporter = os.path.join(work, "reporter.py")
with open(reporter, "w") as f:
    f.write('''import os, sys, termios, tty
log = open(sys.argv[1], "w", buffering=1)
tty.setraw(0)
if len(sys.argv) > 2:
    os.write(1, sys.argv[2].encode())
os.write(1, b"reporter ready\\r\\n")
while True:
    data = os.read(0, 256)
    if not data:
        break
    log.write(data.hex() + "\\n")
''')


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAILED: ") + what + ("" if ok else ": " + detail))
    if not ok:
        failures.append(what)


class Attached:
    """lexavo attach --tty over a program, on a pseudo-terminal of 80x25."""

    def __init__(self, program, env=None):
        self.log = os.path.join(work, "got-%d" % time.monotonic_ns())
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            environment = dict(os.environ, **(env or {}))
            environment.pop("DISPLAY", None)
            os.execve(lexavo, [lexavo, "attach", "--tty", "--drive", "c=" + os.path.join(work, "c"), "--"] +
                      [a.replace("LOG", self.log) for a in program], environment)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.out = PtyOutput(self.fd)
        self.status = None

    def got(self):
        """The reads the program made, as bytes each."""
        try:
            return [bytes.fromhex(line) for line in open(self.log).read().split()]
        except FileNotFoundError:
            return []

    def wait(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline and self.status is None:
            self.out.read_for(0.05)
            done, code = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = os.waitstatus_to_exitcode(code)
        return self.status

    def end(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            self.wait(5)
        os.close(self.fd)


# A character code page 437 lacks (no kelva on C:, so the PC keeps 437):
# nothing reaches the program for it, and the terminal's bell rings; a
# character of the page goes through.
run = Attached(["python3", reporter, "LOG"])
ready = run.out.read_for(15, b"reporter ready")
check("the attached program starts", ready, repr(run.out.bytes[-300:]))
mark = len(run.out.bytes)
os.write(run.fd, "ã".encode())
run.out.read_for(1.0)
os.write(run.fd, "é".encode())
run.out.read_for(1.0)
check("a character the code page lacks rings the bell", b"\x07" in run.out.bytes[mark:], repr(run.out.bytes[mark:][-200:]))
check("and only the character it has reaches the program", b"".join(run.got()) == "é".encode(), repr(run.got()))
run.end()

# Esc, then a key typed by hand 150 ms later, is Alt with that key (the
# key log shows the Alt key's make code 38h); Esc alone is the Esc key once
# the chord's window is over.
keys_log = os.path.join(work, "keys.log")
run = Attached(["python3", reporter, "LOG"], env={"LEXAVO_KEY_LOG": keys_log})
run.out.read_for(15, b"reporter ready")
os.write(run.fd, b"\x1b")
run.out.read_for(0.15)
os.write(run.fd, b"c")
run.out.read_for(1.0)
log = open(keys_log).read().split("\n") if os.path.exists(keys_log) else []
check("Esc then c 150 ms later is Alt + C", "scan 38" in log and "scan 2E" in log, " ".join(log))
check("and reaches the program as Alt + c", run.got() == [b"\x1bc"], repr(run.got()))
os.write(run.fd, b"\x1b")
run.out.read_for(1.0)
check("Esc alone is the Esc key after the window", run.got()[1:] == [b"\x1b"], repr(run.got()))
run.end()

# The mouse: a program that asks for clicks in the SGR form has the outer
# terminal report them, and gets a click as the outer terminal sent it (at
# column 10, row 5), while the PC gets no key for it.
mouse_log = os.path.join(work, "mouse-keys.log")
run = Attached(["python3", reporter, "LOG", "\x1b[?1000h\x1b[?1006h"], env={"LEXAVO_KEY_LOG": mouse_log})
run.out.read_for(15, b"reporter ready")
asked = run.out.read_for(2, b"\x1b[?1000h\x1b[?1006h")
check("the outer terminal is asked for the clicks the program wants", asked, repr(run.out.bytes[-200:]))
os.write(run.fd, b"\x1b[<0;10;5M")
run.out.read_for(0.1)
os.write(run.fd, b"\x1b[<0;10;5m")
run.out.read_for(1.0)
check("a click reaches the program", b"".join(run.got()) == b"\x1b[<0;10;5M\x1b[<0;10;5m", repr(run.got()))
keys = open(mouse_log).read().split() if os.path.exists(mouse_log) else []
check("and no key reaches the PC for it", "scan" not in keys, " ".join(keys))
os.kill(run.pid, signal.SIGTERM)
run.wait(10)
check("the mouse is given back with the terminal", run.out.bytes.rfind(b"\x1b[?1000l") > run.out.bytes.rfind(b"\x1b[?1000h"),
      repr(run.out.bytes[-200:]))
run.end()

# A program that ignores SIGHUP, SIGTERM and SIGINT: SIGTERM to lexavo gives
# the terminal back at once (its modes cooked again, the alternate screen
# left) and ends lexavo within a few seconds, with 128 + 15. A program that
# the forwarded signal ends is no success either: SIGHUP to lexavo is 129.
for what, program, sent, expected in (
        ("a program that ignores signals", ["sh", "-c", 'trap "" HUP TERM INT; echo up; sleep 600'], signal.SIGTERM,
         143),
        ("a program the signal ends", ["sh", "-c", "echo up; sleep 60"], signal.SIGHUP, 129)):
    run = Attached(program)
    run.out.read_for(15, b"up")
    run.out.read_for(1.0)
    mark = len(run.out.bytes)
    started = time.time()
    os.kill(run.pid, sent)
    run.out.read_for(0.5)
    modes = termios.tcgetattr(run.fd)[3]
    if sent == signal.SIGTERM:
        check(what + ": the terminal is given back at once", b"\x1b[?1049l" in run.out.bytes[mark:] and
              modes & termios.ICANON and modes & termios.ECHO, repr(run.out.bytes[mark:][-200:]))
    status = run.wait(10)
    took = time.time() - started
    check("%s: ends %.1f s after %s with status %s" % (what, took, signal.Signals(sent).name, status),
          status == expected and took < 5, "expected status %d within 5 s" % expected)
    run.end()

shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
