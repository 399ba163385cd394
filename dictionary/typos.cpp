#include "dictionary/typos.h"

namespace lexavo::dictionary {

namespace {

// The letter keys of the Portuguese keyboard, row by row (ç, right of l,
// folds to c and is left out); each row stands half a key right of the one
// above, so a key touches the two below it at its own column and the one
// before.
constexpr const char* KeyRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};

bool keyPlace(uint8_t letter, int& row, int& column) {
    for (row = 0; row < 3; ++row)
        for (column = 0; KeyRows[row][column] != 0; ++column)
            if (uint8_t(KeyRows[row][column]) == letter) return true;
    return false;
}

bool isSmallLetter(uint8_t byte) { return byte >= 'a' && byte <= 'z'; }

bool isVowel(uint8_t byte) {
    return byte == 'a' || byte == 'e' || byte == 'i' || byte == 'o' || byte == 'u';
}

// Edit costs in tenths of an edit: the four slips of a hurried typist
// cost least, any other letter for another most.
constexpr uint16_t SwapCost = 6;           // two neighbouring letters swapped
constexpr uint16_t DoubledCost = 5;        // a letter struck twice
constexpr uint16_t ExtraNeighbourCost = 8; // an extra letter from a key beside its neighbour
constexpr uint16_t ExtraCost = 10;         // any other extra letter
constexpr uint16_t SingledCost = 6;        // a double letter typed once
constexpr uint16_t DroppedCost = 7;        // any other letter left out
constexpr uint16_t NeighbourCost = 6;      // the key beside the intended one
constexpr uint16_t VowelCost = 12;         // a vowel for another
constexpr uint16_t OtherCost = 14;         // any other letter for another
constexpr uint16_t AccentCost = 6;         // an accent besides the slip: as a key beside the intended one

// A hit whose record's spellings with another accent than typed wait
// (kept in the hit's flags, beside the typo index's own bits).
constexpr uint8_t TypoHeld = 0x80;

struct Probe {
    const CodePageLetters& letters;
    const SuggestionFiles& files;
    TypoBuffers& typos;

    // Whether key is in the typo index; its entry's rank and flags.
    bool find(std::span<const uint8_t> key, uint8_t& rank, uint8_t& flags) const {
        const uint32_t hash = typoKeyHash(key);
        const uint32_t buckets = files.typoSize / TypoBucketBytes;
        const uint32_t bucket = hash % buckets;
        const uint8_t* sector = files.typoBytes != nullptr ? files.typoBytes + bucket * TypoBucketBytes : typos.bucket;
        if (files.typoBytes == nullptr &&
            files.read(files.typos, bucket * TypoBucketBytes, typos.bucket, TypoBucketBytes) != TypoBucketBytes)
            return false;
        uint16_t count = uint16_t(sector[0] | sector[1] << 8);
        if (count > TypoBucketEntries) count = TypoBucketEntries;
        const uint16_t wanted = uint16_t(hash >> 16);
        // The first entry not below wanted.
        uint16_t low = 0, high = count;
        while (low < high) {
            const uint16_t middle = uint16_t((low + high) / 2);
            const uint8_t* entry = sector + TypoEntryBytes * (middle + 1);
            if (uint16_t(entry[0] | entry[1] << 8) < wanted)
                low = uint16_t(middle + 1);
            else
                high = middle;
        }
        if (low == count) return false;
        const uint8_t* entry = sector + TypoEntryBytes * (low + 1);
        if (uint16_t(entry[0] | entry[1] << 8) != wanted) return false;
        rank = entry[2];
        flags = entry[3];
        return true;
    }

    // The variant (length bytes in typos.variant) as a hit of the given
    // cost, kept when it is among the TypoHits best so far.
    void consider(uint16_t length, uint16_t cost) const {
        const std::span<const uint8_t> variant(typos.variant, length);
        uint8_t rank = 0, flags = 0;
        if (length == 0 || length > FoldedWordBytes || !find(variant, rank, flags)) return;
        const int16_t score = int16_t(int16_t(cost) * TypoCostWeight - int16_t(rank));
        // The same key through another slip: keep the cheaper.
        for (uint8_t i = 0; i < typos.hitCount; ++i) {
            const uint8_t* key = typos.hits[i].key;
            uint16_t same = 0;
            while (same < length && key[same] == typos.variant[same]) ++same;
            if (same == length && key[length] == 0) {
                if (score >= typos.hits[i].scoreValue()) return;
                for (uint8_t j = i; j + 1 < typos.hitCount; ++j) typos.hits[j] = typos.hits[j + 1];
                --typos.hitCount;
                break;
            }
        }
        uint8_t at = typos.hitCount;
        while (at > 0 && typos.hits[at - 1].scoreValue() > score) --at;
        if (at == TypoHits) return;
        const uint8_t last = typos.hitCount < TypoHits ? typos.hitCount : uint8_t(TypoHits - 1);
        for (uint8_t j = last; j > at; --j) typos.hits[j] = typos.hits[j - 1];
        TypoHit& hit = typos.hits[at];
        for (uint16_t i = 0; i < length; ++i) hit.key[i] = typos.variant[i];
        hit.key[length] = 0;
        hit.setScore(score);
        hit.flags = uint8_t(flags & ~TypoHeld);   // the bit is this search's own
        if (typos.hitCount < TypoHits) ++typos.hitCount;
    }

    // Every key one slip from key (n bytes, folded).
    void collect(uint16_t n) const {
        const uint8_t* key = typos.key;
        uint8_t* variant = typos.variant;
        // A letter too many: drop it.
        for (uint16_t drop = 0; drop < n; ++drop) {
            if (drop > 0 && key[drop] == key[drop - 1]) continue;   // the same variant again
            uint16_t length = 0;
            for (uint16_t i = 0; i < n; ++i)
                if (i != drop) variant[length++] = key[i];
            const bool doubled = drop + 1 < n && key[drop + 1] == key[drop];
            const bool beside = (drop > 0 && keyboardNeighbours(key[drop], key[drop - 1])) ||
                                (drop + 1 < n && keyboardNeighbours(key[drop], key[drop + 1]));
            consider(length, doubled ? DoubledCost : beside ? ExtraNeighbourCost : ExtraCost);
        }
        // Two neighbours swapped.
        for (uint16_t at = 0; at + 1 < n; ++at) {
            if (key[at] == key[at + 1]) continue;
            for (uint16_t i = 0; i < n; ++i) variant[i] = key[i];
            variant[at] = key[at + 1];
            variant[at + 1] = key[at];
            consider(n, SwapCost);
        }
        // A key struck for another.
        for (uint16_t at = 0; at < n; ++at) {
            if (!isSmallLetter(key[at])) continue;
            for (uint16_t i = 0; i < n; ++i) variant[i] = key[i];
            for (uint8_t letter = 'a'; letter <= 'z'; ++letter) {
                if (letter == key[at]) continue;
                variant[at] = letter;
                consider(n, slipCost(key[at], letter));
            }
        }
        // A letter left out.
        if (n + 1 > FoldedWordBytes) return;
        for (uint16_t at = 0; at <= n; ++at) {
            for (uint16_t i = 0; i < at; ++i) variant[i] = key[i];
            for (uint16_t i = at; i < n; ++i) variant[i + 1] = key[i];
            for (uint8_t letter = 'a'; letter <= 'z'; ++letter) {
                if (at > 0 && key[at - 1] == letter) continue;   // as inserting it one place earlier
                variant[at] = letter;
                const bool singled = at < n && key[at] == letter;
                consider(uint16_t(n + 1), singled || (at > 0 && key[at - 1] == letter) ? SingledCost : DroppedCost);
            }
        }
    }
};

// How many of the letters of candidate (NUL-terminated) beyond ASCII the
// typed word holds too.
int16_t accentsShared(std::span<const uint8_t> typed, const uint8_t* candidate) {
    int16_t shared = 0;
    for (size_t i = 0; i <= FoldedWordBytes && candidate[i] != 0; ++i) {
        if (candidate[i] < 128) continue;
        for (const uint8_t byte : typed)
            if (byte == candidate[i]) {
                ++shared;
                break;
            }
    }
    return shared;
}

// The slip that turns the typed key (typedLength letters) into the hit's
// key (keyLength): the first place they differ, and how many letters from
// there the slip changed in the typed word and in the key (a letter for
// another: 1 and 1; two swapped: 2 and 2; a letter dropped: 0 and 1; one
// too many: 1 and 0).
struct SlipPlace {
    uint16_t at = 0;
    uint16_t typedLetters = 0;
    uint16_t keyLetters = 0;
};

SlipPlace slipPlace(const uint8_t* typedKey, uint16_t typedLength, const uint8_t* key, uint16_t keyLength) {
    SlipPlace place;
    const uint16_t shorter = typedLength < keyLength ? typedLength : keyLength;
    while (place.at < shorter && typedKey[place.at] == key[place.at]) ++place.at;
    if (keyLength == typedLength + 1) {
        place.keyLetters = 1;
    } else if (keyLength + 1 == typedLength) {
        place.typedLetters = 1;
    } else {
        const bool swapped = place.at + 1 < keyLength && typedKey[place.at] == key[place.at + 1] &&
                             typedKey[place.at + 1] == key[place.at];
        place.typedLetters = place.keyLetters = swapped ? 2 : 1;
    }
    return place;
}

// Whether candidate (NUL-terminated) has the accented letters of the typed
// word and no others, apart from the letters the slip itself changed
// (vwlidos: the á of válidos is the key struck wrong): mending the slip is
// then the only edit it needs. The places are those of the keys, which
// fold a letter to a letter; where the lengths say otherwise, none is
// left aside.
bool accentsAsTyped(std::span<const uint8_t> typed, uint16_t typedKeyLength, const uint8_t* candidate,
                    uint16_t keyLength, const SlipPlace& place) {
    const uint16_t candidateLength = codeLength(std::span<const uint8_t>(candidate, FoldedWordBytes + 1));
    const bool keyPlaces = candidateLength == keyLength;
    const bool typedPlaces = typed.size() == typedKeyLength;
    int16_t accented = 0;
    for (uint16_t i = 0; i < candidateLength; ++i) {
        if (candidate[i] < 128 || (keyPlaces && i >= place.at && i < place.at + place.keyLetters)) continue;
        bool typedToo = false;
        for (const uint8_t byte : typed)
            if (byte == candidate[i]) typedToo = true;
        if (!typedToo) return false;
        ++accented;
    }
    int16_t typedAccented = 0;
    for (uint16_t i = 0; i < typed.size(); ++i)
        if (typed[i] >= 128 && !(typedPlaces && i >= place.at && i < place.at + place.typedLetters)) ++typedAccented;
    return accented == typedAccented;
}

struct Collected {
    const SuggestionFiles& files;
    FindText known;
    void* knownContext;
    TypoBuffers& typos;

    bool listed(const uint8_t* word) const {
        for (uint8_t i = 0; i < typos.count; ++i) {
            uint16_t k = 0;
            while (typos.words[i][k] != 0 && typos.words[i][k] == word[k]) ++k;
            if (typos.words[i][k] == word[k]) return true;
        }
        return false;
    }

    // Offers word (NUL-terminated) when the spell check knows it and it is
    // not listed yet; false once the list is full.
    bool offer(const uint8_t* word) {
        if (typos.count == FoldedCandidates) return false;
        const uint16_t length = codeLength(std::span<const uint8_t>(word, FoldedWordBytes + 1));
        if (length == 0 || length > FoldedWordBytes || listed(word)) return true;
        if (!known(knownContext, std::span<const uint8_t>(word, length))) return true;
        for (uint16_t i = 0; i <= length; ++i) typos.words[typos.count][i] = word[i];
        ++typos.count;
        return typos.count < FoldedCandidates;
    }
};

}  // namespace

uint32_t typoKeyHash(std::span<const uint8_t> key) {
    uint32_t hash = 2166136261u;
    for (const uint8_t byte : key) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}

bool keyboardNeighbours(uint8_t a, uint8_t b) {
    int rowA = 0, columnA = 0, rowB = 0, columnB = 0;
    if (a == b || !keyPlace(a, rowA, columnA) || !keyPlace(b, rowB, columnB)) return false;
    if (rowA == rowB) return columnA - columnB == 1 || columnB - columnA == 1;
    if (rowB == rowA + 1) return columnB == columnA || columnB == columnA - 1;
    if (rowA == rowB + 1) return columnA == columnB || columnA == columnB - 1;
    return false;
}

uint16_t slipCost(uint8_t typed, uint8_t intended) {
    if (keyboardNeighbours(typed, intended)) return NeighbourCost;
    if (isVowel(typed) && isVowel(intended)) return VowelCost;
    return OtherCost;
}

uint16_t suggestSpellings(const CodePageLetters& letters, const SuggestionFiles& files, std::span<const uint8_t> word,
                          FindText known, void* knownContext, FoldedLookup& folded, TypoBuffers& typos) {
    typos.count = 0;
    typos.hitCount = 0;
    folded.count = 0;
    const uint16_t n = foldText(letters, word, std::span<uint8_t>(typos.key, sizeof typos.key));
    if (n == 0) return 0;
    Collected list{files, known, knownContext, typos};
    const std::span<const uint8_t> key(typos.key, n);
    if (files.foldedSize != 0 && lookUpFoldedWord(letters, files.read, files.folded, files.foldedSize, key, folded) != 0)
        for (uint8_t i = 0; i < folded.count; ++i)
            if (!list.offer(folded.candidates[i])) break;
    if (files.typoSize >= TypoBucketBytes && typos.count < FoldedCandidates) {
        const Probe probe{letters, files, typos};
        probe.collect(n);
        // A key's record may hold a spelling with the accents as typed
        // beside others that need an accent changed as well ("casaa": casa,
        // and casá, which pt_BR takes alone as the stem of casá-lo). Those
        // others are a second edit: they are held back until the keys
        // whose score is AccentCost worse have given their words.
        const int16_t accentScore = int16_t(AccentCost * TypoCostWeight);
        for (uint8_t h = 0; h <= typos.hitCount && typos.count < FoldedCandidates; ++h) {
            // The spellings held back that are due before this key's (all
            // of them after the last key), in the keys' order.
            for (uint8_t j = 0; j < h && typos.count < FoldedCandidates; ++j) {
                TypoHit& earlier = typos.hits[j];
                if ((earlier.flags & TypoHeld) == 0) continue;
                if (h < typos.hitCount && earlier.scoreValue() + accentScore > typos.hits[h].scoreValue()) continue;
                earlier.flags = uint8_t(earlier.flags & ~TypoHeld);
                const std::span<const uint8_t> earlierKey(
                    earlier.key, codeLength(std::span<const uint8_t>(earlier.key, sizeof earlier.key)));
                if (lookUpFolded(letters, files.read, files.folded, files.foldedSize, earlierKey, folded) == 0) continue;
                for (int16_t most = int16_t(word.size()); most >= 0; --most)
                    for (uint8_t i = 0; i < folded.count; ++i)
                        if (accentsShared(word, folded.candidates[i]) == most && !list.offer(folded.candidates[i]))
                            most = -1;
            }
            if (h == typos.hitCount || typos.count == FoldedCandidates) break;
            TypoHit& hit = typos.hits[h];
            const uint16_t hitLength = codeLength(std::span<const uint8_t>(hit.key, sizeof hit.key));
            const std::span<const uint8_t> hitKey(hit.key, hitLength);
            if ((hit.flags & TypoHasRecord) != 0 && files.foldedSize != 0 &&
                lookUpFolded(letters, files.read, files.folded, files.foldedSize, hitKey, folded) != 0) {
                const SlipPlace place = slipPlace(typos.key, n, hit.key, hitLength);
                bool asTyped = false, other = false;
                for (uint8_t i = 0; i < folded.count; ++i) {
                    if (accentsAsTyped(word, n, folded.candidates[i], hitLength, place))
                        asTyped = true;
                    else
                        other = true;
                }
                if (asTyped && other) hit.flags = uint8_t(hit.flags | TypoHeld);
                // An accent typed is meant: the spellings with the most of
                // the typed accented letters first (vítims: vítima before
                // vitima), the record's order otherwise.
                for (int16_t most = int16_t(word.size()); most >= 0; --most)
                    for (uint8_t i = 0; i < folded.count; ++i) {
                        if (accentsShared(word, folded.candidates[i]) != most) continue;
                        if (asTyped && !accentsAsTyped(word, n, folded.candidates[i], hitLength, place)) continue;
                        if (!list.offer(folded.candidates[i])) most = -1;
                    }
                continue;
            }
            // The key is the word, apart from how its letters a-z are written.
            const uint8_t writing = hit.flags & TypoCaseMask;
            for (size_t i = 0; i < hitKey.size(); ++i)
                if (writing == TypoCapitals || (writing == TypoCapitalised && i == 0))
                    if (isSmallLetter(hit.key[i])) hit.key[i] = uint8_t(hit.key[i] - ('a' - 'A'));
            list.offer(hit.key);
        }
    }
    for (uint8_t i = 0; i < typos.count; ++i)
        for (size_t k = 0; k <= FoldedWordBytes; ++k) folded.candidates[i][k] = typos.words[i][k];
    folded.count = typos.count;
    return typos.count;
}

}  // namespace lexavo::dictionary
