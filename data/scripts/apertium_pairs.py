#!/usr/bin/env python3
"""Prints every lemma pair of a compiled Apertium bilingual dictionary.

Reads the text that `lt-print BIDIX.bin` writes (AT&T format, one section
after another, separated by `--`), and prints each path of each section as
`left<TAB>right`, lemmas with their tags (`casa<n><f>	house<n>`). Loops
(the sections and arcs that read numbers or any tag) make no lemma pair and
are left out.

usage: lt-print BIDIX.bin | apertium_pairs.py > PAIRS
"""
import collections
import sys

sys.setrecursionlimit(1000000)
MOST_PATHS = 150000  # the lemma sections hold under 100,000; the generated ones about 200,000


def pairs(lines):
    arcs = collections.defaultdict(list)
    finals = set()
    for line in lines:
        fields = line.rstrip("\n").split("\t")
        if len(fields) <= 2:
            finals.add(int(fields[0]))
        else:
            arcs[int(fields[0])].append((int(fields[1]), fields[2], fields[3]))
    state, paths = {}, {}

    def visit(s):
        state[s] = "open"
        kept = []
        for arc in arcs[s]:
            if state.get(arc[0]) == "open":
                continue  # a loop back: no lemma pair
            if arc[0] not in state:
                visit(arc[0])
            kept.append(arc)
        arcs[s] = kept
        paths[s] = (s in finals) + sum(paths[t] for t, _, _ in kept)
        state[s] = "done"

    visit(0)
    if paths[0] > MOST_PATHS:  # a section of generated text (centuries, numbers)
        return
    stack = [(0, "", "")]
    while stack:
        s, left, right = stack.pop()
        if s in finals:
            yield left, right
        for t, a, b in arcs[s]:
            stack.append((t, left + ("" if a == "ε" else a), right + ("" if b == "ε" else b)))


def main():
    sections = [[]]
    for line in sys.stdin:
        if line.startswith("--"):
            sections.append([])
        else:
            sections[-1].append(line)
    found = []
    for section in sections:
        found.extend(pairs(section))
    for left, right in sorted(set(found)):
        print(f"{left}\t{right}")


main()
