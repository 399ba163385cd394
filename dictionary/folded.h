// The folded index (.fdx), the dictionary's fourth file: for a word typed
// without its accents ("nao", "informacao", "ADAPTACAO"), the dictionary's
// words that fold to it, most frequent first.
//
// The file is text in the dictionary's code page, one record a line:
//     candidate [SP candidate]... [TAB candidate [SP candidate]...] LF
// The candidates after a TAB are spellings of Brazilian Portuguese alone
// (gênero beside género); they stand after the others, and lead instead
// when the reader asks for that variety. A record has at most one TAB.
// The record's key is foldText of its candidates, which all fold alike
// (small letters, accents removed, ç as c); the key itself is not stored,
// which halves the file. Records are sorted by key in unsigned byte order,
// keys unique. A candidate is a word of the index, without spaces. A record
// exists only for a key that some candidate differs from in an accented
// letter or a capital of the page, since a word equal to its key apart
// from a-z case is found by the search as typed. At most five candidates of
// at most 34 bytes each, so a record never passes FoldedRecordBytes. mkdict writes it from the index and a word frequency
// list; kelva and the tools only read it, kelva a record at a time through
// DOS, so a word added to or deleted from the index later leaves it as it
// is: a reader checks a candidate with the search before offering it.
#pragma once

#include <cstdint>
#include <span>

#include "dictionary/format.h"
#include "dictionary/letters.h"

namespace lexavo::dictionary {

inline constexpr uint8_t FoldedSeparator = ' ';
inline constexpr uint8_t FoldedVarietySeparator = '\t';
inline constexpr uint8_t European = 0, Brazilian = 1;   // FoldedLookup::variety
inline constexpr uint8_t FoldedRecordEnd = '\n';
inline constexpr uint16_t FoldedCandidates = 5;
inline constexpr uint16_t FoldedWordBytes = MaxWordCodes;   // of a key or a candidate
inline constexpr uint16_t FoldedRecordBytes = (FoldedWordBytes + 1) * FoldedCandidates;   // with its LF

// Reads up to `count` bytes at `offset` of the file into bytes; returns how
// many it read (0 at or past the end, or on a failure).
using ReadFoldedAt = uint16_t (*)(void* context, uint32_t offset, uint8_t* bytes, uint16_t count);

struct FoldedLookup {
    uint8_t chunk[FoldedRecordBytes];
    uint8_t key[FoldedWordBytes + 1];                            // a record's key, folded
    uint8_t candidates[FoldedCandidates][FoldedWordBytes + 1];   // NUL-terminated
    uint8_t count;
    uint8_t compound[CodeBufferBytes];                            // a hyphenated word put together
    uint8_t variety;          // set by the caller: Brazilian puts the record's Brazilian spellings first
};
static_assert(alignof(FoldedLookup) == 1);

// Bisects a folded index of `size` bytes for key (already folded) and fills
// lookup.candidates with its record's candidates, best first; returns their
// number, 0 when the key has no record. Each probe reads two chunks of at
// most FoldedRecordBytes; nothing is kept between calls.
uint16_t lookUpFolded(const CodePageLetters& letters, ReadFoldedAt read, void* context, uint32_t size,
                      std::span<const uint8_t> key, FoldedLookup& lookup);

// The same for a key with hyphens that has no record of its own
// (nao-zero): each part looked up alone, its best candidate or, without
// one, the part as typed, joined again with hyphens into the one candidate
// (não-zero). No candidate when no part has one.
uint16_t lookUpFoldedWord(const CodePageLetters& letters, ReadFoldedAt read, void* context, uint32_t size,
                          std::span<const uint8_t> key, FoldedLookup& lookup);

// The candidates of one record (the bytes of a line, without its LF) into
// lookup.candidates, in the order lookup.variety asks for, and the fold of
// the first as stored into lookup.key. Returns the number of candidates, or
// -1 when the record is malformed (no candidate, an empty, overlong or
// sixth one, a first one whose fold is too long, a second TAB or one that
// starts or ends the record).
int splitFoldedRecord(const CodePageLetters& letters, std::span<const uint8_t> record, FoldedLookup& lookup);

}  // namespace lexavo::dictionary
