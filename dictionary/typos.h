// Suggestions for a word the spell check does not know: the folded index's
// words for it (typed without its accents), then the words one typing slip
// away from it (a letter dropped, doubled or extra, two letters swapped, a
// neighbouring key struck), best first. Shared by kelva's Suggested
// Spelling window, which reads the files through DOS within each call, and
// by the tools (lexavo suggest), which read them from memory.
//
// The slips are looked for among the keys of the folded index (words in
// small letters without accents), so a slip together with a dropped or
// wrong accent ("ovcê" for "você") costs no more than the slip alone. The
// typo index (.tdx), the dictionary's fifth file, says whether a key is a
// word and how common its words are, without the search. It is a row of
// buckets of one disk sector (TypoBucketBytes) each, so that a key costs
// one sector read:
//     the number of entries of the bucket (16 bits, little-endian), two
//     bytes 0, then the entries, each TypoEntryBytes: the high 16 bits of
//     the key's hash (little-endian), its rank (0 rare to 255 common) and
//     its flags (how its words are written, whether the folded index has a
//     record for it); sorted by those 16 bits, the rest of the sector 0.
// A key's bucket is typoKeyHash modulo the number of buckets (the file's
// size / TypoBucketBytes). Two keys may share a bucket and 16 bits, so
// every word found through it is checked with the spell check before it
// is offered, as the folded index's are.
#pragma once

#include <cstdint>
#include <span>

#include "dictionary/folded.h"
#include "dictionary/letters.h"
#include "dictionary/spelling.h"

namespace lexavo::dictionary {

inline constexpr uint16_t TypoBucketBytes = 512;
inline constexpr uint16_t TypoEntryBytes = 4;
inline constexpr uint16_t TypoBucketEntries = TypoBucketBytes / TypoEntryBytes - 1;   // after the count
inline constexpr uint8_t TypoSmall = 0, TypoCapitalised = 1, TypoCapitals = 2, TypoCaseMask = 3;
inline constexpr uint8_t TypoHasRecord = 4;   // the folded index has a record for the key
inline constexpr uint16_t TypoHits = 10;      // the best keys kept for one word

// FNV-1a over the key's bytes.
uint32_t typoKeyHash(std::span<const uint8_t> key);

// The edit costs, in tenths of an edit, and what one tenth weighs against
// a key's rank: exposed for the tools' figures and the tests.
uint16_t slipCost(uint8_t typed, uint8_t intended);   // one key struck for another
bool keyboardNeighbours(uint8_t a, uint8_t b);         // a-z on the Portuguese keyboard
inline constexpr int16_t TypoCostWeight = 20;   // a tenth of an edit weighs as two doublings of frequency

struct TypoHit {
    uint8_t key[FoldedWordBytes + 1];
    uint8_t score[2];   // int16_t, low byte first (kelva's data area is byte-aligned); lower is better
    uint8_t flags;

    int16_t scoreValue() const { return int16_t(uint16_t(score[0] | score[1] << 8)); }
    void setScore(int16_t value) {
        score[0] = uint8_t(uint16_t(value));
        score[1] = uint8_t(uint16_t(value) >> 8);
    }
};

struct TypoBuffers {
    uint8_t key[FoldedWordBytes + 1];       // the word typed, folded
    uint8_t variant[FoldedWordBytes + 2];   // one slip mended
    uint8_t bucket[TypoBucketBytes];
    TypoHit hits[TypoHits];
    uint8_t hitCount;
    uint8_t words[FoldedCandidates][FoldedWordBytes + 1];
    uint8_t count;
};
static_assert(alignof(TypoBuffers) == 1);

// The two files, both read through read (ReadFoldedAt of folded.h) with
// their own context; a size of 0 stands for a missing file. A reader that
// holds the typo index in memory may give it as typoBytes, which is then
// read in place (kelva reads it through DOS and leaves it null).
struct SuggestionFiles {
    ReadFoldedAt read;
    void* folded;
    uint32_t foldedSize;
    void* typos;
    uint32_t typoSize;
    const uint8_t* typoBytes = nullptr;
};

// The list for word (code page bytes, as typed): the folded index's
// candidates in its order (for a hyphenated word, its parts mended alone),
// then the words of the best keys one slip away, by cost and rank, each
// only when known says the spell check knows it, five at most, into
// folded.candidates and folded.count. Returns their number. folded.variety
// decides which spelling of a word leads (folded.h).
uint16_t suggestSpellings(const CodePageLetters& letters, const SuggestionFiles& files, std::span<const uint8_t> word,
                          FindText known, void* knownContext, FoldedLookup& folded, TypoBuffers& typos);

}  // namespace lexavo::dictionary
