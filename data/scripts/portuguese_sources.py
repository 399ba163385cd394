#!/usr/bin/env python3
"""Makes poreng.txt from several translation sources, and measures them.

Sources, each read from a file in the source format (tools/README.md):
  freedict   FreeDict por-eng (dictd2src)
  inverted   FreeDict eng-por, inverted (dictd2src --invert)
  pivot      Apertium's lemma pairs, Portuguese to Spanish (apertium-es-pt)
             and Spanish to English (apertium-eng-spa), from apertium_pairs.py;
             FreeDict eng-spa inverted (Spanish to English) is the second
             path some rules ask.

The pivot gives every English lemma of every Spanish lemma of a Portuguese
lemma of the same part of speech; most such chains are wrong somewhere
(perto: cerca, and cerca is also a fence). Its rules:
  unambiguous   one Spanish lemma, and that one has one English lemma
  two paths     two chains with no source in common give the English word
  two second legs  the same Spanish word gives it in Apertium and in FreeDict
  unambiguous   (and its cognate kind) as above; measured, too weak to keep

Each source and rule is measured on a random sample of FreeDict por-eng
headwords it translates (FreeDict por-eng is used by none of them): a
translation is right when FreeDict por-eng has it (agreement), or when
WordNet puts it in one synset with one of FreeDict's translations, or in
a synset one pointer from one of theirs: broader or narrower (snapshot,
photograph), a similar adjective, a derived word (asleep, sleep) (judged).
Only those judged right at least 90% of the time are kept; the table goes
to the report file.

poreng.add.txt adds the words written by hand (contractions such as do,
na, pelo; words of the sample letter no source has), which come first.

Every headword must be a word hunspell-pt-pt or hunspell-pt-br accepts
(every word of it, for a phrase), or FreeDict's own. A FreeDict headword
that neither accepts but whose European or Brazilian spelling they accept
is a hybrid of the two spellings (electrônico): its translations go to the
accepted spelling. Translations are ordered by how many sources give them,
then by FreeDict's order, so the most common sense comes first (dormir:
sleep before be asleep; ser: be before creature). A translation longer than
34 characters is shortened at a word boundary.

usage: portuguese_sources.py FREEDICT INVERTED PAIRS_FOLDER FREEDICT_FOLDER ADDITIONS OUT.txt REPORT
"""
import collections
import difflib
import math
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hunspell_affixes import entries  # noqa: E402
from portuguese_words import fold, shorten  # noqa: E402

SAMPLE = 1000
KEEP = 0.90
WORDNET = "/usr/share/wordnet"
MANUALS = "/usr/share/man/man1"


def unmangled(text):
    """UTF-8 read once as Latin-1 (metafÃ\xadsico), as FreeDict eng-por has a few, read again."""
    if "Ã" in text:
        try:
            return text.encode("latin-1").decode("utf-8")
        except UnicodeError:
            pass
    return text


def readSource(path):
    out = collections.OrderedDict()
    for line in open(path, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        fields = [unmangled(f) for f in line.rstrip("\n").split("\t")]
        if len(fields[0]) > 34:
            continue  # a phrase of the inverted source, not a headword
        out.setdefault(fields[0], [])
        for t in fields[1:]:
            if t and t not in out[fields[0]]:
                out[fields[0]].append(t)
    return out


def key(translation):
    """A translation compared across sources: small letters, no leading to/a/an/the."""
    t = translation.lower().strip()
    t = re.sub(r"^(to|a|an|the) ", "", t)
    return re.sub(r"\s+", " ", t)


TAG = re.compile(r"<([^>]+)>")


def readPairs(path):
    """(lemma, part of speech) -> [(other lemma, its part of speech)], in file order."""
    out = collections.defaultdict(list)
    for line in open(path, encoding="utf-8"):
        left, _, right = line.rstrip("\n").partition("\t")
        lt, rt = TAG.findall(left), TAG.findall(right)
        if not lt or not rt or lt[0] == "np" or rt[0] == "np":
            continue
        lemma, other = TAG.sub("", left).replace("#", ""), TAG.sub("", right).replace("#", "")
        if not lemma or not other or any(c.isdigit() for c in lemma + other):
            continue
        if (other, rt[0]) not in out[(lemma, lt[0])]:
            out[(lemma, lt[0])].append((other, rt[0]))
    return out


def lemmaPairs(path, reverse=False):
    """Apertium lemma pairs as word -> [words], tags dropped; reverse reads right to left."""
    out = collections.defaultdict(list)
    for line in open(path, encoding="utf-8"):
        left, _, right = line.rstrip("\n").partition("\t")
        if reverse:
            left, right = right, left
        lt, rt = TAG.findall(left), TAG.findall(right)
        if not lt or not rt or lt[0] == "np" or rt[0] == "np":
            continue
        lemma, other = TAG.sub("", left).replace("#", ""), TAG.sub("", right).replace("#", "")
        if lemma and other and not any(c.isdigit() for c in lemma + other) and other not in out[lemma]:
            out[lemma].append(other)
    return out


def joined(*tables):
    out = collections.defaultdict(list)
    for table in tables:
        for word, others in table.items():
            out[word].extend(o for o in others if o not in out[word])
    return out


def similar(portuguese, spanish):
    """Cognates: spelt alike once accents are dropped (ficheiro, fichero; leitura, lectura)."""
    return difflib.SequenceMatcher(None, fold(portuguese), fold(spanish)).ratio() >= 0.75


def pivot(legs, chains):
    """Portuguese word -> [(English, rule names)], over chains of two legs
    (Portuguese to X, X to English). A translation two chains with no leg in
    common reach takes the rule "two paths"; one that two chains from the
    same first leg reach through different second legs (fotografia:
    fotografía, then photograph in Apertium and in FreeDict), "two second
    legs"; one reached through a chain where the Portuguese word has one X
    word and that one English word, "unambiguous" (and "unambiguous
    cognate" when the two words are spelt alike)."""
    reached = collections.defaultdict(lambda: collections.defaultdict(list))
    single = collections.defaultdict(set)
    cognate = collections.defaultdict(set)
    for first, second in chains:
        for pt, middles in legs[first].items():
            if not pt[:1].islower():
                continue
            for middle in middles:
                english = legs[second].get(middle, [])
                for en in english:
                    reached[pt][en].append((first, second))
                    if len(middles) == 1 and len(english) == 1:
                        single[pt].add(en)
                        if first.endswith("pt-es") and similar(pt, middle):
                            cognate[pt].add(en)
    out = {}
    for pt, english in reached.items():
        out[pt] = []
        for en, via in english.items():
            rules = set()
            if any(not ({a[0], a[1]} & {b[0], b[1]}) for a in via for b in via):
                rules.add("two paths")
            if any(a[0] == b[0] and a[1] != b[1] for a in via for b in via):
                rules.add("two second legs")
            if en in single[pt]:
                rules.add("unambiguous")
            if en in cognate[pt]:
                rules.add("unambiguous cognate")
            out[pt].append((en, rules))
    return out


class WordNet:
    def __init__(self):
        self.synsets = collections.defaultdict(set)
        for pos in ("noun", "verb", "adj", "adv"):
            for line in open(f"{WORDNET}/index.{pos}", encoding="utf-8", errors="replace"):
                if line.startswith(" "):
                    continue
                fields = line.split()
                count = int(fields[2])
                pointers = int(fields[3])
                offsets = fields[4 + pointers + 2:]
                assert len(offsets) == count
                self.synsets[fields[0]].update(f"{pos}{o}" for o in offsets)
        # Synsets one pointer apart: broader and narrower (snapshot, photograph),
        # similar adjectives, derived words (asleep, sleep), also-see.
        self.linked = collections.defaultdict(set)
        names = {"n": "noun", "v": "verb", "a": "adj", "s": "adj", "r": "adv"}
        for pos in ("noun", "verb", "adj", "adv"):
            for line in open(f"{WORDNET}/data.{pos}", encoding="utf-8", errors="replace"):
                if line.startswith(" "):
                    continue
                fields = line.split(" | ")[0].split()
                words = int(fields[3], 16)
                at = 4 + 2 * words
                for i in range(int(fields[at])):
                    symbol, offset, target = fields[at + 1 + 4 * i:at + 4 + 4 * i]
                    if symbol in ("@", "~", "@i", "~i", "&", "+", "^", "\\", "="):
                        self.linked[f"{pos}{fields[0]}"].add(f"{names[target]}{offset}")
        self.exceptions = {}
        for pos in ("noun", "verb", "adj", "adv"):
            for line in open(f"{WORDNET}/{pos}.exc", encoding="utf-8", errors="replace"):
                fields = line.split()
                if len(fields) >= 2:
                    self.exceptions.setdefault(fields[0], fields[1])

    def lemmas(self, word):
        w = word.lower().replace(" ", "_")
        out = {w}
        if w in self.exceptions:
            out.add(self.exceptions[w])
        for end, base in (("s", ""), ("es", ""), ("ies", "y"), ("ed", ""), ("ed", "e"), ("ing", ""), ("ing", "e")):
            if w.endswith(end):
                out.add(w[:-len(end)] + base)
        return out

    def synonyms(self, a, b):
        sa = set().union(*(self.synsets.get(x, set()) for x in self.lemmas(key(a))))
        sb = set().union(*(self.synsets.get(x, set()) for x in self.lemmas(key(b))))
        return bool(sa & sb) or any(self.linked.get(a, set()) & sb for a in sa)


class EnglishFrequency:
    """How common an English word is: its sense-tagged count in WordNet
    (cntlist.rev), or for a word WordNet has no count of (you, thou), its
    count in the English manual pages (man1), each taken as a logarithm
    (the manual pages alone would put snapshot before photograph), in
    whole orders of magnitude. Among translations given by as many sources, the
    common word (be, you) goes before the rare one (creature, thou); the
    count weighs less than one source more."""

    def __init__(self, wordnet):
        self.wordnet = wordnet
        self.tagged = collections.Counter()
        for line in open(f"{WORDNET}/cntlist.rev", encoding="utf-8", errors="replace"):
            fields = line.split()
            if len(fields) == 3:
                self.tagged[fields[0].split("%")[0]] += int(fields[2])
        self.running = collections.Counter()
        pages = sorted(os.listdir(MANUALS))
        for page in pages:
            if page.endswith(".gz"):
                run = subprocess.run(["zcat", os.path.join(MANUALS, page)], capture_output=True)
                self.running.update(re.findall(r"[a-z]+", run.stdout.decode("utf-8", "replace").lower()))

    def weight(self, translation):
        words = translation.split(" ")
        tagged = max((self.tagged.get(w, 0) for w in self.wordnet.lemmas(translation)), default=0)
        running = self.running.get(words[0], 0) if len(words) == 1 else 0
        # Whole orders of magnitude only: two common words (house, home)
        # keep the sources' order.
        if tagged:
            return 0.4 * math.floor(math.log10(1 + tagged))
        return 0.1 * math.floor(math.log10(1 + running))


def accepted(words, dictionary):
    run = subprocess.run(["hunspell", "-d", dictionary, "-l", "-i", "utf-8"], input="\n".join(words).encode("utf-8"),
                         capture_output=True, check=True)
    rejected = set(run.stdout.decode("utf-8").split("\n"))
    return {w for w in words if w not in rejected}


def main():
    freedictPath, invertedPath, pairsFolder, freedictFolder, additionsPath, outPath, reportPath = sys.argv[1:8]
    additions = readSource(additionsPath)
    freedict = readSource(freedictPath)
    inverted = readSource(invertedPath)

    def pairs(name, reverse=False):
        return lemmaPairs(os.path.join(pairsFolder, name), reverse)

    def dictionary(name):
        return readSource(os.path.join(freedictFolder, name))

    legs = {
        "Apertium pt-es": joined(pairs("pt-es.pairs"), pairs("es-pt.pairs", reverse=True)),
        "Apertium es-en": joined(pairs("spa-eng.pairs"), pairs("eng-spa.pairs", reverse=True)),
        # FreeDict por-spa is CC-BY-SA-3.0, which the GPL-2 files cannot take in.
        "FreeDict pt-es": dictionary("spa-por.inverted.txt"),
        "FreeDict es-en": dictionary("eng-spa.inverted.txt"),
        "FreeDict pt-de": joined(dictionary("por-deu.txt"), dictionary("deu-por.inverted.txt")),
        "FreeDict de-en": dictionary("deu-eng.txt"),
    }
    chains = [("Apertium pt-es", "Apertium es-en"), ("Apertium pt-es", "FreeDict es-en"),
              ("FreeDict pt-es", "Apertium es-en"), ("FreeDict pt-es", "FreeDict es-en"),
              ("FreeDict pt-de", "FreeDict de-en")]
    pivoted = pivot(legs, chains)
    report = []

    # Which words the spelling dictionaries accept.
    words = set()
    for source in (freedict, inverted, pivoted):
        for headword in source:
            words.update(headword.split(" "))
    good = accepted(sorted(words), "pt_PT") | accepted(sorted(words), "pt_BR")

    def acceptable(headword):
        return all(w in good for w in headword.split(" "))

    # Hybrids of the two spellings among FreeDict's headwords.
    def spellings(word):
        out = {word}
        for a, b in (("ô", "ó"), ("ê", "é"), ("ó", "ô"), ("é", "ê")):
            out |= {w.replace(a, b) for w in out}
        out |= {re.sub(r"[cp](?=[cçt])", "", w) for w in out}
        return out - {word}

    hybrids = {}
    candidates = {w for h in freedict if " " not in h and h not in good for w in spellings(h)}
    goodSpellings = accepted(sorted(candidates), "pt_PT") | accepted(sorted(candidates), "pt_BR")
    for headword in list(freedict):
        # A European spelling before 1990 (acção, actividade) is no hybrid:
        # the spell check finds the word without the silent letter.
        if " " in headword or headword in good or not re.search(r"[cp][cçt].*[ôê]|[ôê].*[cp][cçt]", headword):
            continue
        fixed = sorted(w for w in spellings(headword) if w in goodSpellings)
        if fixed:
            hybrids[headword] = fixed
    report.append(f"hybrid spellings dropped from FreeDict por-eng: {len(hybrids)} "
                  '(' + ', '.join(h + ' -> ' + '/'.join(f) for h, f in sorted(hybrids.items())[:12]) + ' ...)')

    # The precision of each source and rule.
    wordnet = WordNet()

    def measure(name, translate, among=lambda w: True, agrees=lambda t, theirs: key(t) in theirs):
        covered = [w for w in freedict if freedict[w] and among(w) and translate(w)]
        sample = random.Random(name).sample(covered, min(SAMPLE, len(covered)))
        pairs = agreeing = judged = 0
        for word in sample:
            theirs = {key(t) for t in freedict[word]}
            for t in translate(word):
                pairs += 1
                if agrees(t, theirs):
                    agreeing += 1
                    judged += 1
                elif any(wordnet.synonyms(t, other) for other in freedict[word]):
                    judged += 1
        precision = judged / pairs if pairs else 0
        report.append(f"| {name} | {len(sample)} | {pairs} | {100 * agreeing / max(pairs, 1):.1f}% | "
                      f"{100 * precision:.1f}% | {'kept' if precision >= KEEP else 'left out'} |")
        return precision >= KEEP

    report.append("| source or rule | words | translations | agree with FreeDict | judged right | |")
    report.append("|---|---|---|---|---|---|")
    keepInverted = measure("FreeDict eng-por inverted", lambda w: inverted.get(w, []))
    keptRules = set()
    for rule in ("unambiguous", "unambiguous cognate", "two paths", "two second legs"):
        if measure(f"pivot, {rule}", lambda w, r=rule: [en for en, rules in pivoted.get(w, []) if r in rules]):
            keptRules.add(rule)
    measure("pivot, every chain (for comparison)", lambda w: [en for en, _ in pivoted.get(w, [])])
    # Names (capitalised entries of the spelling dictionaries) as they are
    # written: Oscar, Fernandes; measured on FreeDict's capitalised headwords.
    names = set()
    for dictionary in ("pt_PT", "pt_BR"):
        for word, _, _ in entries(f"/usr/share/hunspell/{dictionary}.dic"):
            if word[:1].isupper() and word[1:].islower() and word.isalpha() and len(word) > 1:
                names.add(word)
    keepNames = measure("names as they are written", lambda w: [w] if w in names else [],
                        lambda w: w[:1].isupper(), lambda t, theirs: fold(t) in {fold(x) for x in theirs})

    # The merged dictionary.
    kept = {h: t for h, t in freedict.items() if h not in hybrids}
    for hybrid, fixed in hybrids.items():
        for spelling in fixed:
            kept[spelling] = kept.get(spelling, []) + [t for t in freedict[hybrid] if t not in kept.get(spelling, [])]
    # The words written by hand (poreng.add.txt) come first, in their order.
    sources = [("by hand", additions), ("freedict", kept)]
    if keepInverted:
        sources.append(("inverted", {h: t for h, t in inverted.items() if acceptable(h)}))
    sources.append(("pivot", {h: [en for en, rules in chain if rules & keptRules]
                              for h, chain in pivoted.items() if acceptable(h)}))
    english = EnglishFrequency(wordnet)
    if keepNames:
        translated = {h for _, source in sources for h, t in source.items() if t}
        sources.append(("names", {n: [n] for n in sorted(names) if n not in translated and n.lower() not in translated}))
    headwords = collections.OrderedDict()
    for _, source in sources:
        for headword in source:
            headwords.setdefault(headword, None)
    counts = collections.Counter()
    lines = []
    for headword in sorted(headwords, key=lambda h: (h.lower(), h)):
        support = collections.Counter()
        first = {}
        shown = {}
        for rank, (name, source) in enumerate(sources):
            seen = set()
            for position, t in enumerate(source.get(headword, [])):
                t = shorten(t)
                k = key(t)
                if not t or k in seen:
                    continue
                seen.add(k)
                support[k] += 100 if name == "by hand" else 1
                first.setdefault(k, (rank, position))
                shown.setdefault(k, t)
        if not support:
            continue
        ordered = sorted(support, key=lambda k: (-(support[k] + english.weight(k)), first[k]))
        from_sources = {name for name, source in sources if source.get(headword)}
        counts[" + ".join(sorted(from_sources))] += 1
        lines.append(headword + "\t" + "\t".join(shown[k] for k in ordered[:50]))
    with open(outPath, "w", encoding="utf-8") as out:
        out.write("# FreeDict por-eng and eng-por (GPL-2.0-or-later), Apertium es-pt and eng-spa lemma pairs (GPL-2.0); "
                  "made by data/scripts/portuguese_sources.py, see COPYING.dictionaries\n")
        out.write("# headword<TAB>translation<TAB>translation...; the translations most sources give first\n")
        for line in lines:
            out.write(line + "\n")
    report.append(f"headwords: {len(lines)}")
    for name, count in sorted(counts.items()):
        report.append(f"  from {name}: {count}")
    with open(reportPath, "w", encoding="utf-8") as out:
        out.write("\n".join(report) + "\n")
    print("\n".join(report))


main()
