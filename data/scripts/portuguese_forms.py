#!/usr/bin/env python3
"""Generates the Portuguese forms file (form<TAB>base) from hunspell-pt-pt.

unmunch expands every word of pt_PT.dic with its affix rules; it prints the
root first and then its forms, so a marker word between the entries tells
which root each form came from. unmunch over-generates (prefix and suffix
combinations the affix file does not allow together), so `hunspell -G`
keeps only the forms it accepts. Run once; the output is committed so that
building needs neither package.

usage: portuguese_forms.py SOURCE.txt OUTPUT.frm [--with-clitics]
"""
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

DIC = "/usr/share/hunspell/pt_PT.dic"
AFF = "/usr/share/hunspell/pt_PT.aff"
MARKER = "qqqqmarker"


def expand():
    with open(DIC, encoding="utf-8") as dic:
        lines = dic.read().splitlines()[1:]
    with tempfile.NamedTemporaryFile("w", suffix=".dic", encoding="utf-8", delete=False) as marked:
        marked.write(f"{len(lines) * 2}\n")
        for line in lines:
            marked.write(line.split("\t")[0] + "\n" + MARKER + "\n")
    out = subprocess.run(["unmunch", marked.name, AFF], capture_output=True, check=True).stdout.decode("utf-8")
    rootsOf = {}
    root = None
    for word in out.split("\n"):
        word = word.split("\t")[0].strip()
        if not word:
            continue
        if word == MARKER:
            root = None
            continue
        if root is None:
            root = word
        rootsOf.setdefault(word, []).append(root)
    return rootsOf


def confirm(words):
    def check(chunk):
        run = subprocess.run(["hunspell", "-d", "pt_PT", "-G", "-i", "utf-8"], input="\n".join(chunk).encode("utf-8"),
                             capture_output=True, check=True)
        return run.stdout.decode("utf-8").split()
    size = (len(words) + 3) // 4
    with ThreadPoolExecutor(4) as pool:
        parts = pool.map(check, [words[i:i + size] for i in range(0, len(words), size)])
    return {word for part in parts for word in part}


def main():
    source, output = sys.argv[1], sys.argv[2]
    withClitics = "--with-clitics" in sys.argv
    headwords = set()
    with open(source, encoding="utf-8") as src:
        for line in src:
            if line.startswith("#") or not line.strip():
                continue
            headwords.add(line.split("\t")[0].strip())
    rootsOf = expand()
    candidates = sorted(w for w in rootsOf if w not in headwords and (withClitics or "-" not in w))
    accepted = confirm(candidates)
    with open(output, "w", encoding="utf-8") as out:
        out.write("# inflected forms from hunspell-pt-pt (unmunch, confirmed by hunspell); GPL-2, see COPYING.dictionaries\n")
        out.write("# form<TAB>base headword; a base without a line in poreng.txt gives the empty record\n")
        for word in candidates:
            if word not in accepted:
                continue
            roots = rootsOf[word]
            translated = [r for r in roots if r in headwords]
            base = (translated or roots)[0]
            out.write(f"{word}\t{base}\n")
            # The search folds a-z only, so a capital accented first letter
            # (É at the start of a sentence) is a different byte: give those
            # words their capitalised form as well.
            if not word[0].isascii() and word[0].islower():
                out.write(f"{word[0].upper()}{word[1:]}\t{base}\n")
        for word in sorted(headwords):
            if word and not word[0].isascii() and word[0].islower():
                out.write(f"{word[0].upper()}{word[1:]}\t{word}\n")


main()
