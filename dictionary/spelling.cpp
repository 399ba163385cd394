#include "dictionary/spelling.h"

namespace lexavo::dictionary {

namespace {

struct Search {
    const CodePageLetters& letters;
    SpellingBuffers& buffers;
    FindText find;
    void* context;

    bool found(std::span<const uint8_t> text) const { return find(context, text); }
};

std::span<const uint8_t> copyInto(std::span<const uint8_t> text, uint8_t* buffer) {
    for (size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
    buffer[text.size()] = 0;
    return {buffer, text.size()};
}

bool isSilentBefore(const CodePageLetters& letters, uint8_t next) {
    return next == 'c' || next == 't' || (letters.cedilla != 0 && next == letters.cedilla);
}

// The spelling before 1990 of a text in small letters: each silent c or p
// dropped alone, then all of them together.
bool knownOldSpelling(const Search& search, std::span<const uint8_t> text) {
    uint16_t silent = 0;
    for (size_t at = 1; at + 1 < text.size(); ++at) {
        if ((text[at] != 'c' && text[at] != 'p') || !isSilentBefore(search.letters, text[at + 1])) continue;
        ++silent;
        uint8_t* variant = search.buffers.variant;
        size_t length = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (i != at) variant[length++] = text[i];
        variant[length] = 0;
        if (search.found({variant, length})) return true;
    }
    if (silent < 2) return false;
    uint8_t* variant = search.buffers.variant;
    size_t length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool drop = i > 0 && i + 1 < text.size() && (text[i] == 'c' || text[i] == 'p') &&
                          isSilentBefore(search.letters, text[i + 1]);
        if (!drop) variant[length++] = text[i];
    }
    variant[length] = 0;
    return search.found({variant, length});
}

bool isObjectPronoun(std::span<const uint8_t> part) {
    if (part.size() < 2 || part.size() > 3 || part[0] != 'l' || (part[1] != 'o' && part[1] != 'a')) return false;
    return part.size() == 2 || part[2] == 's';
}

// A verb before -lo, -la, -los or -las loses the r of its infinitive and
// its last vowel may take an accent (fazê-lo, amá-lo, parti-lo, pô-lo):
// the part and an r, with that vowel as written and without its accent.
bool knownInfinitive(const Search& search, std::span<const uint8_t> verb) {
    if (verb.empty() || verb.size() + 2 > CodeBufferBytes) return false;
    uint8_t* variant = search.buffers.variant;
    copyInto(verb, variant);
    variant[verb.size()] = 'r';
    variant[verb.size() + 1] = 0;
    if (search.found({variant, verb.size() + 1})) return true;
    const uint8_t last = verb.back();
    if (last < 128) return false;
    const uint8_t* folded = search.letters.fold[last - 128];
    if (folded[1] != 0 || folded[0] == last) return false;
    variant[verb.size() - 1] = folded[0];
    return search.found({variant, verb.size() + 1});
}

bool knownPart(const Search& search, std::span<const uint8_t> part, std::span<const uint8_t> next) {
    if (part.empty()) return false;
    const std::span<const uint8_t> text = copyInto(part, search.buffers.part);
    if (search.found(text) || knownOldSpelling(search, text)) return true;
    return isObjectPronoun(next) && knownInfinitive(search, text);
}

// Each part between hyphens of a text in small letters.
bool knownParts(const Search& search, std::span<const uint8_t> text) {
    size_t start = 0;
    std::span<const uint8_t> part;
    bool first = true;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != '-') continue;
        const std::span<const uint8_t> next = text.subspan(start, at - start);
        if (!first && !knownPart(search, part, next)) return false;
        part = next;
        first = false;
        start = at + 1;
    }
    return knownPart(search, part, {});
}

// A number or an abbreviation written with the ordinal indicators ª and º
// (bytes A6h and A7h of the pages that have them): 1ª, 21º, 3ºs, nº, Nºs.
bool isOrdinalWord(const CodePageLetters& letters, std::span<const uint8_t> word) {
    const uint16_t page = letters.codePage;
    if (page != 437 && page != 850 && page != 860 && page != 865) return false;
    size_t at = 0;
    while (at < word.size() && word[at] >= '0' && word[at] <= '9') ++at;
    if (at == 0) {
        if (word.size() < 2 || (word[0] != 'n' && word[0] != 'N') || word[1] != 0xA7) return false;
        at = 1;
    } else if (at == word.size() || (word[at] != 0xA6 && word[at] != 0xA7)) {
        return false;
    }
    ++at;
    return at == word.size() || (at + 1 == word.size() && word[at] == 's');
}

}  // namespace

bool knownSpelling(const CodePageLetters& letters, std::span<const uint8_t> word, SpellingBuffers& buffers,
                   FindText find, void* context) {
    const Search search{letters, buffers, find, context};
    if (search.found(word) || isOrdinalWord(letters, word)) return true;
    if (word.empty() || word.size() >= CodeBufferBytes) return false;
    bool changed = false;
    bool hyphen = false;
    for (size_t i = 0; i < word.size(); ++i) {
        buffers.lowered[i] = lowerLetter(letters, word[i]);
        // a-z already count as A-Z; only the page's own capitals make a new search
        changed = changed || (word[i] >= 128 && buffers.lowered[i] != word[i]);
        hyphen = hyphen || word[i] == '-';
    }
    buffers.lowered[word.size()] = 0;
    const std::span<const uint8_t> lowered(buffers.lowered, word.size());
    if (changed && search.found(lowered)) return true;
    if (knownOldSpelling(search, lowered)) return true;
    return hyphen && knownParts(search, lowered);
}

}  // namespace lexavo::dictionary
