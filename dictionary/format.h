// The byte layout of the three dictionary files and the order of the index.
//
//   .ndx  IndexEntry records of 11 bytes, no header, sorted by decoded word
//         under compareWords; the last entry is the end marker.
//   .sfx  one filler byte at offset 0, then tails: the codes of a word after
//         its first five, each followed by a 0 byte.
//   .rec  TranslationRecords: translations (CodeStrings with their 0 byte)
//         followed by RecordEnd; offset 0 holds the empty record "*".
// All numbers are little-endian; offsets into .sfx and .rec are 24-bit.
//
// Like substitution.h this layer makes no DOS call and allocates nothing; it
// is linked into kelva and into the host tools. A tool that writes a
// dictionary builds its entries with makeIndexEntry and tailOf, its records
// with storeTranslation and RecordEnd, starts each file with the Initial*
// contents, sorts by compareWords on the decoded words and ends the index
// with endMarker(); it reads entries back with entryKey. Nothing else may
// define these bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dictionary/substitution.h"

namespace lexavo::dictionary {

inline constexpr uint16_t HeadCodes = 5;
inline constexpr uint16_t MaxTailCodes = 29;
inline constexpr uint16_t MaxWordCodes = HeadCodes + MaxTailCodes;   // 34
inline constexpr uint16_t CodeBufferBytes = 36;   // a word's codes or text and its NUL, with room
inline constexpr uint16_t TailReadBytes = MaxTailCodes;
inline constexpr uint32_t MaxFileOffset = 0xFFFFFF;

inline constexpr uint8_t RecordEnd = 42;        // "*": ends a record wherever it stands
inline constexpr uint8_t TailFiller = ' ';      // offset 0 of .sfx, so no tail starts there
inline constexpr uint8_t EndMarkerByte = ' ';   // every byte of the end marker

// One entry of the .ndx file, laid over its 11 bytes.
struct IndexEntry {
    uint8_t head[HeadCodes];      // first five codes, 0 bytes after a shorter word
    uint8_t tailOffset[3];        // offset in .sfx of the rest, 0 when there is none
    uint8_t recordOffset[3];      // offset in .rec of the word's TranslationRecord
};
static_assert(sizeof(IndexEntry) == 11 && alignof(IndexEntry) == 1);
static_assert(offsetof(IndexEntry, tailOffset) == 5 && offsetof(IndexEntry, recordOffset) == 8);
inline constexpr uint16_t IndexEntryBytes = sizeof(IndexEntry);

// The last entry of every index: eleven spaces. Never listed, never compared
// while halving, new words go before it.
constexpr IndexEntry endMarker() {
    IndexEntry e{};
    for (auto& b : e.head) b = EndMarkerByte;
    for (auto& b : e.tailOffset) b = EndMarkerByte;
    for (auto& b : e.recordOffset) b = EndMarkerByte;
    return e;
}

// What openDictionary writes into a file it has to create; a tool starts
// the tail and record files with the same byte.
inline constexpr uint8_t InitialTail = TailFiller;
inline constexpr uint8_t InitialRecord = RecordEnd;

// 24-bit little-endian numbers; values above 16,777,215 keep their low bits.
void pack24(uint32_t value, uint8_t bytes[3]);
uint32_t unpack24(const uint8_t bytes[3]);

// The number of codes of a CodeString: up to its 0 byte or the end of the span.
uint16_t codeLength(std::span<const uint8_t> codes);

// The entry for a word: its first five codes in the head (0 bytes after a
// shorter word), the offsets as given. tailOffset must be 0 exactly when
// tailOf(codes) is empty.
IndexEntry makeIndexEntry(std::span<const uint8_t> codes, uint32_t tailOffset, uint32_t recordOffset);

// The codes of a word after its first five, at most 29: what goes into the
// tail file, followed by one 0 byte. Empty for a word of five codes or fewer.
std::span<const uint8_t> tailOf(std::span<const uint8_t> codes);

// The full stored word of an entry: the head up to its first 0 byte, then
// the tail's codes up to their first 0 byte (29 at most); `tail` is what was
// read from the tail file at the entry's tailOffset (ignored when it is 0),
// possibly short or empty at the end of the file. Writes at most
// key.size() - 1 codes and the 0 byte; returns the number of codes.
uint16_t entryKey(const IndexEntry& entry, std::span<const uint8_t> tail, std::span<uint8_t> key);

// The order of the index, on decoded texts: byte by byte, a-z counting as
// A-Z and every other byte (including 128-255) by its unsigned value; the
// first difference decides and a text that ends first is smaller. Negative,
// zero or positive.
int compareWords(std::span<const uint8_t> left, std::span<const uint8_t> right);

// The same order between word and the stored word of an entry, compared in
// place as the search sees it: the head's codes up to their first 0 byte,
// then, for an entry with a tail, the tail's codes up to theirs (29 at
// most), each decoded through the table, the whole cut to the 35 characters
// of the search's 36-byte buffer. Equal to compareWords on the decoded word;
// nothing is decoded anywhere. `tail` is what the tail file holds at the
// entry's offset, possibly short (ignored for an entry without a tail).
int compareStoredWord(const SubstitutionTable& table, std::span<const uint8_t> word, const IndexEntry& entry,
                      std::span<const uint8_t> tail);
// Its two steps, for a caller that fetches the tail only when it must.
// compareStoredPart compares word from its character `at` on with what one
// part (head or tail) decodes to: negative or positive as soon as a
// character decides, 0 when word agrees with all of it; `at` moves past the
// characters compared. compareStoredEnd gives the order once every part has
// agreed: 0 when word ends at `at`, else positive.
int compareStoredPart(const SubstitutionTable& table, std::span<const uint8_t> word, std::span<const uint8_t> codes,
                      uint16_t& at);
int compareStoredEnd(std::span<const uint8_t> word, uint16_t at);

// The length of a text or CodeString without its trailing bytes of value 32.
uint16_t trimmedLength(std::span<const uint8_t> text);

// A translation as it stands in a record: its codes and one 0 byte. Returns
// the bytes written (codes + 1), or 0 when `out` is too small or the codes
// hold RecordEnd, which would end the record early.
uint16_t storeTranslation(std::span<const uint8_t> codes, std::span<uint8_t> out);

// Walks a record: from `position`, copies the next translation's codes into
// `codes` (cut to codes.size() - 1, always 0-terminated), moves `position`
// past it and returns 1; returns 0 at RecordEnd or the end of the bytes.
int nextTranslation(std::span<const uint8_t> record, uint16_t& position, std::span<uint8_t> codes);

}  // namespace lexavo::dictionary
