#!/usr/bin/env python3
"""Every script block of README.md (a fenced block without a language) runs
through `lexavo script` exactly as written and passes, so the examples
cannot drift from what the program does."""
import os
import subprocess
import sys
import tempfile

lexavo, readme = sys.argv[1], sys.argv[2]
with open(readme, encoding="utf-8") as f:
    text = f.read()
blocks = []
block = None  # the lines of the script block being read
fenced = False
for line in text.splitlines(keepends=True):
    if line.startswith("```"):
        if fenced and block is not None:
            blocks.append("".join(block))
        block = [] if not fenced and line.strip() == "```" else None
        fenced = not fenced
    elif block is not None:
        block.append(line)
if not blocks:
    print("FAILED: README.md has no script block")
    sys.exit(1)
failed = 0
with tempfile.TemporaryDirectory() as work:
    for number, block in enumerate(blocks, 1):
        script = os.path.join(work, "block%d.lxs" % number)
        with open(script, "w", encoding="utf-8") as f:
            f.write(block)
        done = subprocess.run([lexavo, "script", script], capture_output=True, timeout=120)
        first = block.splitlines()[0] if block.strip() else ""
        if done.returncode != 0:
            failed += 1
            print("FAILED: README script block %d (%s): exit status %d" % (number, first, done.returncode))
            print(done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace"))
        else:
            print("ok: README script block %d (%s)" % (number, first))
sys.exit(1 if failed else 0)
