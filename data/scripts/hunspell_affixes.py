"""Reads a hunspell dictionary (.aff and .dic) and expands its entries.

unmunch compares bytes, so an affix condition on an accented letter
([^ã][^lsmrnzx], ê) never matches a UTF-8 word and whole classes (vocês,
pés, cafés, manhãs) go missing; this reader compares characters. Both
Portuguese dictionaries use plain suffix and prefix rules (no continuation
classes, no compounding), which is all it implements.
"""
import re


class Affixes:
    def __init__(self, path):
        self.rules = {}  # flag -> (kind, cross product, [(strip, add, condition, morphology)])
        self.forbidden = None
        with open(path, encoding="utf-8-sig") as aff:
            for line in aff:
                fields = line.split()
                if not fields:
                    continue
                if fields[0] == "FORBIDDENWORD":
                    self.forbidden = fields[1]
                if fields[0] not in ("PFX", "SFX"):
                    continue
                if len(fields) == 4 and fields[2] in "YN" and fields[3].isdigit():
                    self.rules[fields[1]] = (fields[0], fields[2] == "Y", [])
                elif len(fields) >= 4 and fields[1] in self.rules:
                    strip = "" if fields[2] == "0" else fields[2]
                    add = "" if fields[3] == "0" else fields[3].split("/")[0]
                    condition = fields[4] if len(fields) > 4 else "."
                    anchored = ("^" + condition) if fields[0] == "PFX" else (condition + "$")
                    pattern = None if condition == "." else re.compile(anchored)
                    self.rules[fields[1]][2].append((strip, add, pattern, " ".join(fields[5:])))

    def expand(self, word, flags):
        """Every form of one entry: (form, suffix rule, its morphology, prefix rule); a rule is (flag, index) or None."""
        if self.forbidden and self.forbidden in flags:
            return []
        out = [(word, None, "", None)]
        suffixed = [(word, None, "", True)]
        for flag in flags:
            rule = self.rules.get(flag)
            if not rule or rule[0] != "SFX":
                continue
            for index, (strip, add, pattern, morphology) in enumerate(rule[2]):
                if strip and not word.endswith(strip):
                    continue
                if pattern is not None and not pattern.search(word):
                    continue
                form = word[:len(word) - len(strip)] + add
                out.append((form, (flag, index), morphology, None))
                suffixed.append((form, (flag, index), morphology, rule[1]))
        for flag in flags:
            rule = self.rules.get(flag)
            if not rule or rule[0] != "PFX":
                continue
            for index, (strip, add, pattern, _) in enumerate(rule[2]):
                if (strip and not word.startswith(strip)) or (pattern is not None and not pattern.search(word)):
                    continue
                for form, suffix, morphology, cross in suffixed:
                    if suffix is not None and not (cross and rule[1]):
                        continue
                    out.append((add + form[len(strip):], suffix, morphology, (flag, index)))
        return out

    def prefixed(self, prefix, word):
        strip, add = self.rules[prefix[0]][2][prefix[1]][:2]
        return add + word[len(strip):]


def entries(path):
    """(word, flags, morphology) for each line of a .dic file, in file order."""
    with open(path, encoding="utf-8-sig") as dic:
        next(dic)
        for line in dic:
            line = line.rstrip("\n")
            if not line.strip():
                continue
            head, _, morphology = line.partition("\t")
            word, _, flags = head.strip().partition("/")
            yield word, flags, morphology.strip()
