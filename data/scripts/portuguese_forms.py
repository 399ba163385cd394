#!/usr/bin/env python3
"""Generates the Portuguese forms file from hunspell-pt-pt and hunspell-pt-br.

Each line is `form<TAB>base<TAB>base...`: the words of the dictionary whose
translations the form shows, in order. The bases come from hunspell's own
morphology: every form is expanded from its entry in pt_PT.dic or
pt_BR.dic with the affix rules of its .aff (hunspell_affixes.py), and the
entry is its word; an entry of pt_PT.dic that names its lemma in the
morphological field (`dorme/L [$dormir$CAT=v,...]`, `fomos/PL [$ser$...]`)
stands for that lemma. A form of several entries gets them all, in the
order hunspell lists them (casas: casa, casar; fomos: ir, ser), and a form
that is an entry of its own (its own part of speech) comes first. Rules that
make a new word (-mente, -idade, -inho: pt_PT marks them with FSEM or CAT in
the rule's morphology; a pt_BR rule counts as one when the forms it makes
that pt_PT also has are new words there) give the form itself as its word,
not the root. A base without translations is replaced by the word of the
other spelling that has them (econômico: económico; seção: secção); a form
none of whose words has translations names its first word and gets the
empty record, for the spell check.

A second output lists the words that only one of the two dictionaries
accepts, `word<TAB>pt` (European only) or `word<TAB>br` (Brazilian only).

usage: portuguese_forms.py SOURCE.txt OUTPUT.frm OUTPUT.var [--with-clitics]
"""
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hunspell_affixes import Affixes, entries  # noqa: E402
from portuguese_words import variety_key  # noqa: E402

HUNSPELL = "/usr/share/hunspell"
# Endings of pt_BR rules that make new words, for rules that no shared form
# classifies (plural, feminine and verb endings are not among them).
NEW_WORD = re.compile(r"(mente|idades?|ismos?|istas?|[zs]?inh[oa]s?|[zs]?it[oa]s?|[ií]ssim[oa]s?|ções|ção|"
                      r"dor(es|as?)?|[áíé]vel|[áíé]veis|eir[oa]s?|os[oa]s?|iz[ae]r?|ices?|ância|ência|ment[oa]s?|"
                      r"agem|agens|ura|uras|ez[ae]s?)$")


# Brazilian contractions that hunspell-pt-br takes for forms of another
# word (pra as the feminine of pro): the word they shorten comes first.
COLLOQUIAL = {"pra": ["para"], "pras": ["para"], "pro": ["para"], "pros": ["para"]}


def european():
    """form -> [(word, made by a new-word rule)] from pt_PT, in dic order."""
    affixes = Affixes(f"{HUNSPELL}/pt_PT.aff")
    words = collections.defaultdict(list)
    for word, flags, morphology in entries(f"{HUNSPELL}/pt_PT.dic"):
        lemma = re.match(r"\[\$([^$]+)\$", morphology)
        lemma = lemma.group(1) if lemma else word
        expanded = affixes.expand(word, flags)
        made = {form for form, suffix, suffixMorphology, _ in expanded
                if suffix is not None and ("FSEM" in suffixMorphology or "CAT=" in suffixMorphology)}
        # A participle is an adjective too (desconhecida: desconhecer, and
        # desconhecido): its masculine singular comes after the verb.
        participles = {prefix: form for form, suffix, suffixMorphology, prefix in expanded
                       if "G=m,N=s,T=ppa" in suffixMorphology}
        for form, suffix, suffixMorphology, prefix in expanded:
            if form in made:
                words[form].append((singular(form, made), True))
            else:
                words[form].append((affixes.prefixed(prefix, lemma) if prefix else lemma, False))
                if "T=ppa" in suffixMorphology and prefix in participles and participles[prefix] != form:
                    words[form].append((participles[prefix], False))
    return words


def singular(form, made):
    """The singular of a plural that a new-word rule made (abdicações: abdicação), when the rules made it too."""
    for cut, end in ((1, ""), (2, ""), (3, "ão"), (2, "l"), (3, "el"), (3, "il"), (3, "ol")):
        if form.endswith("s") and form[:-cut] + end in made and form[:-cut] + end != form:
            return form[:-cut] + end
    return form


def brazilian(european):
    affixes = Affixes(f"{HUNSPELL}/pt_BR.aff")
    dic = list(entries(f"{HUNSPELL}/pt_BR.dic"))
    # Which pt_BR suffix rules make new words: asked of the forms pt_PT has too.
    # Only roots that are entries of pt_PT too vote: pt_PT derives many
    # words (abdicações) from another entry (abdicar) by a new-word rule.
    entriesOfPt = {variety_key(form) for form, words in european.items() if (form, False) in words}
    votes = collections.defaultdict(lambda: [0, 0])
    for word, flags, _ in dic:
        if variety_key(word) not in entriesOfPt:
            continue
        for form, suffix, _, prefix in affixes.expand(word, flags):
            if suffix is None or prefix is not None or form not in european:
                continue
            known = european[form]
            inflected = any(not new and lemma != form and variety_key(lemma) == variety_key(word) for lemma, new in known)
            votes[suffix][0 if inflected else 1] += 1

    def makesNewWord(suffix):
        inflected, new = votes.get(suffix, (0, 0))
        if inflected + new:
            return new > inflected
        return bool(NEW_WORD.search(affixes.rules[suffix[0]][2][suffix[1]][1]))

    words = collections.defaultdict(list)
    ownEntries = set()
    for word, flags, _ in dic:
        ownEntries.add(word)
        expanded = affixes.expand(word, flags)
        made = {form for form, suffix, _, _ in expanded if suffix is not None and makesNewWord(suffix)}
        for form, suffix, _, prefix in expanded:
            if form in made:
                words[form].append((singular(form, made), True))
            else:
                words[form].append((affixes.prefixed(prefix, word) if prefix else word, False))
    return words, ownEntries


def main():
    source, output, varieties = sys.argv[1:4]
    withClitics = "--with-clitics" in sys.argv
    headwords, translated = set(), set()
    with open(source, encoding="utf-8") as src:
        for line in src:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            headwords.add(fields[0])
            if any(fields[1:]):
                translated.add(fields[0])
    byKey = collections.defaultdict(list)
    for word in sorted(translated):
        byKey[variety_key(word)].append(word)

    def withTranslations(word):
        if word in translated:
            return word
        # The other spelling of the same word, when just one word has it.
        others = byKey.get(variety_key(word), [])
        return others[0] if len(others) == 1 else None

    pt = european()
    br, brazilianEntries = brazilian(pt)
    forms = sorted(set(pt) | set(br))
    lines = []
    counts = collections.Counter()
    for form in forms:
        if ("-" in form and not withClitics) or not form[:1].isalpha():
            continue  # clitic forms; pt_BR's entries of punctuation (!, ")
        words = []
        for lemma, _ in pt.get(form, []) + br.get(form, []):
            if lemma not in words:
                words.append(lemma)
        words = COLLOQUIAL.get(form, []) + [w for w in words if w not in COLLOQUIAL.get(form, [])]
        # A plural whose singular is a word of its own comes from that word
        # too, whatever lemma hunspell names: pt_PT makes estatísticas and
        # tentativas from the adjectives estatístico and tentativo, and the
        # nouns estatística and tentativa are the common reading. After a
        # verb, though: tinhas is "you had" before it is the plural of
        # tinha (ringworm).
        if form not in headwords and form.endswith("s") and form[:-1] in translated and form[:-1] not in words:
            if any(w.endswith(("ar", "er", "ir", "pôr")) for w in words):
                words.append(form[:-1])
            else:
                words.insert(0, form[:-1])
        # The form's own entry (its own part of speech) first.
        if form in words:
            words.remove(form)
            words.insert(0, form)
        bases = []
        for word in words:
            base = withTranslations(word)
            if base and base not in bases:
                bases.append(base)
        if form in headwords:
            # A headword keeps its own record unless other words add to it.
            if not [b for b in bases if b != form]:
                continue
            if form not in bases:
                bases.insert(0, form)
            counts["headwords with more words"] += 1
        elif not bases:
            # pt_BR's 2.3 million forms of its own would make the index four
            # times as large: of those without a translation only the
            # entries of pt_BR.dic are kept (the spell check knows the word,
            # not each of its forms).
            if form not in pt and form not in brazilianEntries:
                counts["Brazilian forms without translations left out"] += 1
                continue
            bases = [words[0]]
            counts["forms without translations"] += 1
        else:
            counts["forms with translations"] += 1
        if len(bases) > 1:
            counts["forms of several words"] += 1
        lines.append((form, bases))
        # The search folds a-z only, so a capital accented first letter
        # (É at the start of a sentence) is a different byte: give those
        # words their capitalised form as well.
        if not form[0].isascii() and form[0].islower():
            lines.append((form[0].upper() + form[1:], bases))
    listed = {form for form, _ in lines}
    for word in sorted(headwords):
        capital = word[0].upper() + word[1:] if word else ""
        if word and not word[0].isascii() and word[0].islower() and capital not in listed:
            lines.append((capital, [word]))
    with open(output, "w", encoding="utf-8") as out:
        out.write("# inflected forms from hunspell-pt-pt and hunspell-pt-br (their affix rules and morphology); "
                  "GPL-2 and LGPL-3/MPL-2, see COPYING.dictionaries\n")
        out.write("# form<TAB>base headword<TAB>base headword...: the form shows the translations of each base in turn; "
                  "a base without a line in poreng.txt gives the empty record\n")
        for form, bases in lines:
            out.write(form + "\t" + "\t".join(bases) + "\n")
    with open(varieties, "w", encoding="utf-8") as out:
        out.write("# words only one of the two spelling dictionaries accepts: word<TAB>pt (hunspell-pt-pt, European) "
                  "or word<TAB>br (hunspell-pt-br, Brazilian)\n")
        for form in sorted(listed | headwords):
            if (form in pt) != (form in br):
                out.write(f"{form}\t{'pt' if form in pt else 'br'}\n")
                counts["pt only" if form in pt else "br only"] += 1
    for name, count in sorted(counts.items()):
        print(f"portuguese_forms: {name}: {count}", file=sys.stderr)


main()
