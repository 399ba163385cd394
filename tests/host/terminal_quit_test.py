#!/usr/bin/env python3
"""The terminal front end on a pseudo-terminal of a legacy terminal (one
that ignores the kitty query): the first screen's bottom row names the way
out for a moment; a terminal shrunk below 80x25 is asked to grow, and the
screen comes back when it does; Ctrl+] then q switches the PC off with exit
status 0, and the terminal's modes (stty -g) are what they were before.
The first screen also names the translation hotkey and where the others
are listed; Ctrl+] then s saves a picture of the screen into the pictures
folder and says where; SIGTERM ends lexavo run by that signal, status 143."""
import fcntl
import os
import pty
import shutil
import struct
import sys
import tempfile
import termios
import time

from pty_output import PtyOutput

lexavo = sys.argv[1]
work = tempfile.mkdtemp(prefix="lexavo-terminal-quit-%d-" % os.getpid())
os.mkdir(os.path.join(work, "c"))
pictures = os.path.join(work, "pictures")
os.environ["XDG_PICTURES_DIR"] = pictures


def fail(why, seen=b""):
    print("FAILED:", why)
    if seen:
        print("terminal output (last 600 bytes):", seen[-600:])
    sys.exit(1)


def set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


pid, fd = pty.fork()
if pid == 0:
    script = ('stty -g > {w}/before; {lexavo} run --tty --drive c={w}/c; echo $? > {w}/status; '
              'stty -g > {w}/after; sleep 5').format(w=work, lexavo=lexavo)
    os.execvp("sh", ["sh", "-c", script])
set_size(fd, 80, 25)

out = PtyOutput(fd)


def read_for(seconds):
    out.read_for(seconds)


def wait_for(text, seconds=10):
    return out.read_for(seconds, until=text)


def start(arguments, environment=None):
    """lexavo with arguments on a new pseudo-terminal, which read_for and
    wait_for then read; environment's names set (or, given None, removed)
    for it alone."""
    global pid, fd, out
    pid, fd = pty.fork()
    if pid == 0:
        for name, value in (environment or {}).items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        os.execv(lexavo, [lexavo] + arguments)
    out = PtyOutput(fd)


def exit_status(seconds=10):
    """The exit status of the lexavo started last (the negative signal if a
    signal ended it), reading what it writes meanwhile; None if it is still
    running after seconds."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        read_for(0.1)
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(code)
    return None


if not wait_for(b"Ctrl+] then q switches the PC off"):
    fail("the first screen does not name the way out", out.bytes)
if not wait_for(b"hold Ctrl + Left Shift (here F11) to translate") or not wait_for(b"lists the other hotkeys"):
    fail("the first screen does not name the translation hotkey and where the others are", out.bytes)
if not wait_for(b"C:\\>"):
    fail("no DOS prompt", out.bytes)

mark = len(out.bytes)
os.write(fd, b"\x1ds")
if not wait_for(b"picture saved in " + pictures.encode()[:40]):
    fail("Ctrl+] then s does not say where the picture went", out.bytes)
shots = [name for name in os.listdir(pictures) if name.startswith("lexavo-") and name.endswith(".png")]
if len(shots) != 1 or open(os.path.join(pictures, shots[0]), "rb").read(4) != b"\x89PNG":
    fail("Ctrl+] then s saved %r in the pictures folder, expected one PNG" % shots)
print("ok: Ctrl+] then s saved", shots[0])

mark = len(out.bytes)
set_size(fd, 60, 20)
read_for(1.0)
if b"at least" not in out.bytes[mark:] or b"this one has 60x20" not in out.bytes[mark:]:
    fail("a 60x20 terminal is not asked to grow", out.bytes)
mark = len(out.bytes)
set_size(fd, 80, 25)
read_for(1.0)
if b"C:\\>" not in out.bytes[mark:]:
    fail("the screen did not come back at 80x25", out.bytes)

os.write(fd, b"\x1d")
time.sleep(0.3)
os.write(fd, b"q")
status_path = os.path.join(work, "status")
deadline = time.time() + 10
while time.time() < deadline and not (os.path.exists(status_path) and os.path.exists(os.path.join(work, "after"))):
    read_for(0.1)
time.sleep(0.2)
if not os.path.exists(status_path):
    fail("Ctrl+] then q did not end lexavo", out.bytes)
status = open(status_path).read().strip()
before = open(os.path.join(work, "before")).read().strip()
after = open(os.path.join(work, "after")).read().strip()
os.kill(pid, 9)
os.waitpid(pid, 0)
if status != "0":
    fail("exit status " + status + " after the quit chord", out.bytes)
if before != after:
    fail("the terminal modes changed: before %s, after %s" % (before, after))
print("ok: Ctrl+] then q ended lexavo with status 0; stty -g the same before and after:", before)

# SIGTERM switches the PC off, puts the terminal back, and ends lexavo by
# the signal: status 143 in a shell.
start(["run", "--tty", "--drive", "c=" + os.path.join(work, "c")])
if not wait_for(b"C:\\>"):
    fail("no DOS prompt before SIGTERM", out.bytes)
os.kill(pid, 15)
status = exit_status()
if status != -15:
    fail("SIGTERM ended lexavo run with %s, expected the signal itself (143 in a shell)" % status, out.bytes)
if b"\x1b[?1049l" not in out.bytes:
    fail("the main screen did not come back on SIGTERM", out.bytes)
print("ok: SIGTERM ends lexavo run by the signal, the terminal put back")

# A DISPLAY with no X server behind it: the first screen says why there is
# no window at once, while the PC runs (standard error is covered by it).
start(["run", "--drive", "c=" + os.path.join(work, "c")],
      {"DISPLAY": ":1999", "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None})
if not wait_for(b"no window: DISPLAY=:1999 cannot be reached", 5) or not wait_for(b"C:\\>"):
    fail("the first screen does not say why there is no window", out.bytes)
os.kill(pid, 15)
os.waitpid(pid, 0)
print("ok: an unreachable DISPLAY is named on the first screen")

# A first program that cannot start is a machine fault in the terminal too.
start(["run", "--tty", "--drive", "c=" + os.path.join(work, "c"), "--start", "nothing.exe"])
status = exit_status()
read_for(0.2)
if status != 3:
    fail("a first program that cannot start gave status %s, expected 3" % status, out.bytes)
if b"CANNOT START C:\\NOTHING.EXE" not in out.bytes.upper():
    fail("the reason is not told", out.bytes)
print("ok: a first program that cannot start ends with status 3")
shutil.rmtree(work, ignore_errors=True)
