#!/usr/bin/env python3
"""The lexavo command line as a user meets it: each line of the table runs
lexavo once and gives the exit status and the first line of what it printed
(standard error for a refusal, standard output otherwise). Help and version
go to standard output with status 0; a bad word is named, status 2; a bad
input file for a tool is refused with its reason, status 1; a program that
cannot start is a machine fault, status 3."""
import os
import subprocess
import sys
import tempfile

lexavo = sys.argv[1]
work = tempfile.mkdtemp()


def path(name):
    return os.path.join(work, name)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)
    return path(name)


def run(args, stdin=None):
    done = subprocess.run([lexavo] + args, capture_output=True, timeout=60, input=stdin)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def first_line(text):
    return text.splitlines()[0] if text.strip() else ""


failures = []


def check(what, ok, detail):
    if not ok:
        failures.append(what + ": " + detail)


# Fixtures: a small Portuguese dictionary built by the tools themselves,
# and the bad inputs a user may hand them.
os.mkdir(path("folder"))
os.mkdir(path("out"))
source = write("poreng.txt", "ação\taction\ncoração\theart\n".encode())
write("empty.txt", b"")
write("garbage.bin", bytes(range(256)) * 4)
write("garbage.sbs", b"this is a letter, not a table; its first line is long\n")
write("ok.lxs", b"settle\n")
write("nobase.frm", "# form<TAB>base\nações\n".encode())
write("bad.lxs", b"frobnicate 3\n")
write("long.lxs", b"#" * (1 << 20) + b"\n")
write("mib.lxs", b"#" * ((1 << 20) - 1) + b"\n")
write("shot.lxs", b"shot /dev/full\n")
status, out, err = run(["mkdict", "--make-table", source, path("poreng.sbs")])
assert status == 0, err
status, out, err = run(["mkdict", "--quiet", source, path("poreng.sbs"), path("poreng")])
assert status == 0, err
built_line = out
unreadable = write("unreadable.txt", b"a\tb\n")
os.chmod(unreadable, 0)
unreadable_reason = "Permission denied" if os.geteuid() != 0 else None
# A dictionary broken in every entry: each record offset points past .rec.
for extension in (".ndx", ".sfx", ".rec"):
    with open(path("poreng") + extension, "rb") as f:
        data = f.read()
    if extension == ".ndx":
        entries = [bytearray(data[i:i + 11]) for i in range(0, len(data), 11)]
        marker = entries.pop()
        broken = []
        for entry in entries:
            entry[8:11] = b"\xff\xff\x7f"
            broken += [bytes(entry)] * 150
        data = b"".join(broken) + bytes(marker)
    write("broken" + extension, data)
os.link(path("poreng.sbs"), path("broken.sbs"))

S, O = "stderr", "stdout"
cases = [
    # arguments, status, where, the first line starts with
    (["--help"], 0, O, "Lexavo 3.0"),
    (["-h"], 0, O, "Lexavo 3.0"),
    (["help"], 0, O, "Lexavo 3.0"),
    (["help", "script"], 0, O, "runs a script headless"),
    (["mkdict", "--help"], 0, O, "builds STEM.ndx"),
    (["run", "--help"], 0, O, "boots the virtual PC"),
    (["--version"], 0, O, "lexavo 3.0"),
    (["frobnicate"], 2, S, "lexavo: 'frobnicate' is no command"),
    (["--frobnicate"], 2, S, "lexavo run: The following argument was not expected: --frobnicate"),
    (["run", "--codepage", "123"], 2, S, "lexavo run: --codepage: 123 not in"),
    (["run", "--drive", "d=" + work], 2, S, "lexavo run: --drive: 'd=" + work + "' names no drive"),
    (["run", "--dos", "3.x"], 2, S, "lexavo run: --dos: '3.x' is no DOS version"),
    (["script"], 2, S, "lexavo script: FILE is required"),
    (["script", path("folder")], 2, S, "lexavo script: cannot read " + path("folder") + ": a folder, not a file"),
    (["script", path("missing.lxs")], 2, S, "lexavo script: cannot read " + path("missing.lxs") + ": No such file"),
    (["script", path("bad.lxs")], 2, S, path("bad.lxs") + ": line 1"),
    # A script is read up to 1 MiB: a longer file, or a device without end, is refused unread.
    (["script", "/dev/zero"], 2, S, "lexavo script: /dev/zero holds more than 1 MiB (1048576 bytes)"),
    (["script", path("long.lxs")], 2, S, "lexavo script: " + path("long.lxs") + " holds more than 1 MiB"),
    (["script", path("mib.lxs")], 0, O, ""),
    # A picture that cannot be written fails its command.
    (["script", path("shot.lxs")], 1, O, "line 1: FAILED: cannot write /dev/full"),
    (["script", "--drive", "c=" + path("nowhere"), path("ok.lxs")], 2, S,
     "lexavo script: the folder for C: (" + path("nowhere") + ") does not exist"),
    (["script", "--drive", "c=" + source, path("ok.lxs")], 2, S,
     "lexavo script: the folder for C: (" + source + ") is not a folder"),
    (["script", "--start", "nothing.exe", path("ok.lxs")], 3, O, "lexavo: cannot start C:\\nothing.exe"),
    # After -- every word is the program's, options too.
    (["attach", "--script", path("ok.lxs"), "--drive", "c=" + path("folder"), "--", "sh", "-c", "exit 5"], 5, S,
     "lexavo attach: C:\\KELVA\\KELVA.EXE is missing"),
    (["attach", "--script", path("ok.lxs"), "--drive", "c=" + path("folder"), "--", "ls", "-d", "/", "--", "-x"], 2, S,
     "lexavo attach: C:\\KELVA\\KELVA.EXE is missing"),
    (["attach", "--script", path("ok.lxs"), "--drive", "c=" + path("folder"), "--", "ls", "-d", "/"], 0, S,
     "lexavo attach: C:\\KELVA\\KELVA.EXE is missing"),
    (["attach", "--drive", "c=" + path("folder"), "--script", path("ok.lxs")], 2, S,
     "lexavo attach: name the program to run after --"),
    (["mkdict", source], 2, S, "lexavo mkdict: TABLE.sbs is required"),
    (["mkdict", source, path("poreng.sbs")], 2, S, "lexavo mkdict: takes SOURCE TABLE.sbs OUTSTEM"),
    (["mkdict", "--codepage", "abc", source, path("poreng.sbs"), path("out/x")], 2, S, "lexavo mkdict: --codepage"),
    (["mkdict", "--forms", path("folder"), source, path("poreng.sbs"), path("out/x")], 2, S,
     "lexavo mkdict: --forms: cannot open " + path("folder") + ": a folder, not a file"),
    (["mkdict", "--forms", path("missing.frm"), source, path("poreng.sbs"), path("out/x")], 2, S,
     "lexavo mkdict: --forms: cannot open " + path("missing.frm") + ": No such file"),
    (["mkdict", path("folder"), path("poreng.sbs"), path("out/x")], 1, S,
     "lexavo mkdict: cannot open " + path("folder") + ": a folder, not a file"),
    (["mkdict", path("empty.txt"), path("poreng.sbs"), path("out/x")], 1, S,
     "lexavo mkdict: " + path("empty.txt") + ": no entry could be stored"),
    (["mkdict", path("garbage.bin"), path("poreng.sbs"), path("out/x")], 1, S,
     "lexavo mkdict: " + path("garbage.bin") + ":1: a 0 byte"),
    (["mkdict", source, path("garbage.sbs"), path("out/x")], 1, S,
     "lexavo mkdict: " + path("garbage.sbs") + " is not a substitution table: line 1 is longer than 4 characters"),
    (["mkdict", source, path("folder"), path("out/x")], 1, S, "lexavo mkdict: cannot open " + path("folder")),
    (["mkdict", source, path("empty.txt"), path("out/x")], 1, S,
     "lexavo mkdict: " + path("empty.txt") + " is not a substitution table: the file is empty"),
    (["mkdict", "--forms", path("garbage.bin"), source, path("poreng.sbs"), path("out/x")], 1, S,
     "lexavo mkdict: " + path("garbage.bin") + ":1: a 0 byte"),
    (["mkdict", "--forms", path("nobase.frm"), source, path("poreng.sbs"), path("out/x")], 1, S,
     "lexavo mkdict: " + path("nobase.frm") + ":2: no base word"),
    (["mkdict", "--make-table", path("empty.txt"), path("out/x.sbs")], 1, S,
     "lexavo mkdict: " + path("empty.txt") + " holds no entry"),
    (["dictcheck", path("poreng")], 0, O, path("poreng") + ": code page 860 (the language of poreng.sbs)"),
    (["dictcheck", "--codepage", "850", path("poreng.sbs"), path("poreng")], 0, O,
     path("poreng") + ": code page 850 (--codepage)"),
    (["dictcheck", path("missing")], 1, S, "lexavo dictcheck: cannot open " + path("missing.sbs") + ": No such file"),
    (["dictcheck", path("garbage.sbs"), path("poreng")], 1, S, "lexavo dictcheck: " + path("garbage.sbs") + " is not"),
    (["dictcheck", path("broken")], 1, O,
     path("broken") + ": code page 437 (the default: no language in the name of broken.sbs; --codepage names another)"),
    (["dictdump", path("poreng")], 0, O, "# code page 860 (the language of poreng.sbs)"),
    (["dictdump", path("broken")], 1, S, "lexavo dictdump: " + path("broken") + " is damaged"),
    (["dictdump", path("poreng.sbs"), path("poreng"), path("extra")], 2, S,
     "lexavo dictdump: The following argument was not expected: " + path("extra")),
    (["makedisk", path("out")], 2, S, "lexavo makedisk: DICTIONARYDIR is required"),
    (["dictd2src", "--max-headword", "-3", "a", "b", "c"], 2, S, "lexavo dictd2src: --max-headword"),
]
if unreadable_reason:
    cases.append((["mkdict", unreadable, path("poreng.sbs"), path("out/x")], 1, S,
                  "lexavo mkdict: cannot open " + unreadable + ": " + unreadable_reason))

for args, status, where, start in cases:
    got, out, err = run(args)
    line = first_line(out if where == O else err)
    shown = " ".join(a.replace(work, "W") for a in args)
    check(shown, got == status, "exit status %d, expected %d (stderr: %s)" % (got, status, first_line(err)))
    check(shown, line.startswith(start), "first line %r, expected it to start with %r" % (line, start))

# The usage names every command and the B: drive.
_, usage, _ = run(["--help"])
for command in ("run", "script", "mkdict", "dictcheck", "dictdump", "dictd2src", "helplayout", "makedisk",
                "unknownwords", "suggest"):
    check("--help", ("\n  " + command + " ") in usage, "does not list " + command)
check("--help", "[--drive b=DIR]" in usage, "does not show --drive b=")
check("--help", "[--verbose]" in usage and "lexavo attach [" in usage, "the synopsis lacks --verbose or attach")
check("--help", "\n  attach " in usage, "does not list attach")
for command in ("run", "script", "attach"):
    _, command_usage, _ = run([command, "--help"])
    check(command + " --help", "X=DIR:X=DIR" not in command_usage and "VERSION:VERSION" not in command_usage,
          "an option's type printed twice")
_, run_usage, _ = run(["run", "--help"])
check("run --help", "b=DIR" in run_usage and "--drive" in run_usage, "does not show --drive b=")

# A failed expectation prints the screen inside a frame, both borders drawn.
write("fails.lxs", b"settle\nexpect no such text\n")
status, out, _ = run(["script", path("fails.lxs")])
frame = [line for line in out.splitlines() if line.startswith(("+", "|"))]
check("screen dump", status == 1, "exit status %d" % status)
check("screen dump", len(frame) == 27, "%d framed lines" % len(frame))
check("screen dump", all(line.endswith(("|", "+")) and len(line) == 82 for line in frame),
      "a row without its right border: %r" % next((l for l in frame if not l.endswith(("|", "+"))), ""))

# A DISPLAY with no X server behind it: one line says why, and the terminal
# is tried instead (here there is none either).
environment = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
environment["DISPLAY"] = ":1999"
done = subprocess.run([lexavo, "run", "--drive", "c=" + path("folder")], capture_output=True, timeout=60,
                      env=environment, stdin=subprocess.DEVNULL)
said = done.stderr.decode().splitlines()
check("unreachable DISPLAY", len(said) == 2 and said[0].startswith("lexavo: no window: DISPLAY=:1999 cannot be reached")
      and said[0].endswith("; running in the terminal") and said[1] == "lexavo: the terminal front end needs a terminal on standard input and output",
      "stderr %r" % said)

# attach with neither a display nor a terminal: a usage error (2), not the
# status of a program that cannot start (127).
environment.pop("DISPLAY")
done = subprocess.run([lexavo, "attach", "--drive", "c=" + path("folder"), "--", "true"], capture_output=True,
                      timeout=60, env=environment, stdin=subprocess.DEVNULL)
said = done.stderr.decode().splitlines()
check("attach without a terminal", done.returncode == 2 and
      "lexavo: the terminal front end needs a terminal on standard input and output" in said,
      "status %d, stderr %r" % (done.returncode, said))

# Without --drive c= lexavo starts the user's own PC: the first start
# prepares drive C: in the data folder, from the build folder's disk and
# languages, with an AUTOEXEC.BAT that keeps kelva's banner until a key.
environment = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "LEXAVO_DATA_DIR")}
environment["XDG_DATA_HOME"] = path("xdg")
done = subprocess.run([lexavo], capture_output=True, timeout=60, env=environment, stdin=subprocess.DEVNULL)
said = done.stderr.decode().splitlines()
drive = os.path.join(path("xdg"), "lexavo", "c")
check("user's drive", said[:1] == ["lexavo: preparing drive C: in " + drive + " (kelva, five languages, a sample letter)"],
      "stderr %r" % said)
autoexec = open(os.path.join(drive, "autoexec.bat"), "rb").read() if os.path.exists(os.path.join(drive, "autoexec.bat")) else b""
check("user's drive", autoexec == b"@echo off\r\nchcp 860\r\nif exist c:\\kelva\\kelva.exe c:\\kelva\\kelva c:\\kelva\r\n"
      b"pause\r\nwp c:\\textos\\carta.txt\r\n", "AUTOEXEC.BAT %r" % autoexec)
for needed in ("kelva/kelva.exe", "kelva/poreng.ndx", "danish/daneng.ndx", "spanish/engspa.rec", "german/gereng.sbs",
               "russian/ruseng.hlp", "textos/carta.txt"):
    check("user's drive", os.path.isfile(os.path.join(drive, needed)), needed + " is missing")
letter = open(os.path.join(drive, "textos", "carta.txt"), "rb").read() if os.path.exists(os.path.join(drive, "textos", "carta.txt")) else b""
check("user's drive", letter.startswith(b"Lisboa, 3 de mar\x87o\r\n"), "the letter begins %r" % letter[:24])
# A second start keeps the drive as the user left it.
os.remove(os.path.join(drive, "textos", "carta.txt"))
done = subprocess.run([lexavo], capture_output=True, timeout=60, env=environment, stdin=subprocess.DEVNULL)
check("user's drive kept", b"preparing" not in done.stderr and not os.path.exists(os.path.join(drive, "textos", "carta.txt")),
      "stderr %r" % done.stderr)

# mkdict and dictcheck count the entries the same way.
_, checked, _ = run(["dictcheck", path("poreng")])
check("entry counts", "2 entries (2 words, 0 forms) and the end marker" in built_line, built_line)
check("entry counts", "2 entries and the end marker checked, 0 problems" in checked, checked)

# A dictionary broken throughout: the first 100 problems and the count of
# the rest, not one line each.
_, broken, _ = run(["dictcheck", path("broken")])
lines = broken.splitlines()
check("bounded dictcheck", len(lines) == 103, "%d lines" % len(lines))
total = int(lines[-1].split(", ")[-1].split()[0]) if lines and lines[-1].endswith(" problems") else 0
check("bounded dictcheck", total >= 300, "%d problems for 300 broken entries" % total)
check("bounded dictcheck", len(lines) > 1 and lines[-2].endswith(": %d more not shown" % (total - 100)),
      lines[-2] if len(lines) > 1 else broken)
check("bounded dictcheck", lines[-1].startswith(path("broken") + ": 300 entries and the end marker checked"),
      lines[-1] if lines else broken)

for failure in failures:
    print("FAILED:", failure)
subprocess.run(["chmod", "-R", "u+rwx", work])
subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
