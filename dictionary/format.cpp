/*
 * Turns a word's codes into the bytes of the index, tail and record files and back, and orders
 * decoded words. A writer splits a word with makeIndexEntry and tailOf; a reader joins it again
 * with entryKey, or leaves it in place and takes head, then tail, through compareStoredPart before
 * compareStoredEnd settles a tie. On both reading paths a tail offset of 0 means the tail bytes
 * are ignored. Nothing is kept between calls: progress lives in the caller's `at` or `position`.
 */
#include "dictionary/format.h"

#include <algorithm>

namespace lexavo::dictionary {

void pack24(uint32_t value, uint8_t bytes[3]) {
    for (int i = 0; i < 3; ++i) {
        bytes[i] = uint8_t(value % 256);
        value /= 256;
    }
}

uint32_t unpack24(const uint8_t bytes[3]) {
    return uint32_t(bytes[0]) + uint32_t(bytes[1]) * 256u + uint32_t(bytes[2]) * 65536u;
}

uint16_t codeLength(std::span<const uint8_t> codes) {
    uint16_t n = 0;
    while (n < codes.size() && codes[n] != 0) ++n;
    return n;
}

IndexEntry makeIndexEntry(std::span<const uint8_t> codes, uint32_t tailOffset, uint32_t recordOffset) {
    IndexEntry e{};
    const uint16_t length = codeLength(codes);
    // The entry starts zeroed, so a word under five codes leaves the 0 bytes at which readers
    // stop.
    for (uint16_t i = 0; i < HeadCodes && i < length; ++i) e.head[i] = codes[i];
    pack24(tailOffset, e.tailOffset);
    pack24(recordOffset, e.recordOffset);
    return e;
}

std::span<const uint8_t> tailOf(std::span<const uint8_t> codes) {
    const uint16_t length = codeLength(codes);
    if (length <= HeadCodes) return {};
    // A word of 40 codes has 35 after the head; 29 are kept and the last 6 dropped.
    const uint16_t tailLength = length - HeadCodes > MaxTailCodes ? MaxTailCodes : length - HeadCodes;
    return codes.subspan(HeadCodes, tailLength);
}

uint16_t entryKey(const IndexEntry& entry, std::span<const uint8_t> tail, std::span<uint8_t> key) {
    if (key.empty()) return 0;
    const size_t capacity = key.size() - 1;
    uint16_t n = 0;
    for (uint16_t i = 0; i < HeadCodes && entry.head[i] != 0 && n < capacity; ++i) key[n++] = entry.head[i];
    if (unpack24(entry.tailOffset) != 0) {
        for (uint16_t i = 0; i < MaxTailCodes && i < tail.size() && tail[i] != 0 && n < capacity; ++i)
            key[n++] = tail[i];
    }
    key[n] = 0;
    return n;
}

namespace {
// Folding upward matters for the bytes between Z and a: '_' (95) sorts after every letter, where
// folding to small letters would put it before them.
uint8_t orderValue(uint8_t b) { return (b >= 'a' && b <= 'z') ? uint8_t(b - 'a' + 'A') : b; }
}  // namespace

int compareWords(std::span<const uint8_t> left, std::span<const uint8_t> right) {
    for (size_t i = 0;; ++i) {
        // Past its end a text reads as 0, so "ab" against "abc" compares 0 with 'C' and is
        // smaller.
        const uint8_t l = i < left.size() ? orderValue(left[i]) : 0;
        const uint8_t r = i < right.size() ? orderValue(right[i]) : 0;
        if (l != r) return l < r ? -1 : 1;
        if (l == 0) return 0;
    }
}

int compareStoredPart(const SubstitutionTable& table, std::span<const uint8_t> word, std::span<const uint8_t> codes,
                      uint16_t& at) {
    constexpr uint16_t SearchedCharacters = CodeBufferBytes - 1;
    for (size_t k = 0; k < codes.size() && codes[k] != 0; ++k) {
        const uint8_t* text = table.slots[codes[k]];
        for (uint16_t c = 0; c < SlotTextBytes - 1 && text[c] != 0; ++c) {
            // At 35 characters the part counts as agreeing, and compareStoredEnd then decides by
            // whether word goes on.
            if (at >= SearchedCharacters) return 0;
            const uint8_t l = at < word.size() ? orderValue(word[at]) : 0;
            const uint8_t r = orderValue(text[c]);
            // The stored character is never 0 here, so a word that has ended is smaller at once
            // and `at` cannot pass its end.
            if (l != r) return l < r ? -1 : 1;
            ++at;
        }
    }
    return 0;
}

int compareStoredEnd(std::span<const uint8_t> word, uint16_t at) { return at < word.size() && word[at] != 0 ? 1 : 0; }

int compareStoredWord(const SubstitutionTable& table, std::span<const uint8_t> word, const IndexEntry& entry,
                      std::span<const uint8_t> tail) {
    uint16_t at = 0;
    if (const int order = compareStoredPart(table, word, entry.head, at); order != 0) return order;
    if (unpack24(entry.tailOffset) != 0) {
        if (const int order = compareStoredPart(table, word, tail.first(std::min<size_t>(tail.size(), MaxTailCodes)), at);
            order != 0)
            return order;
    }
    return compareStoredEnd(word, at);
}

uint16_t trimmedLength(std::span<const uint8_t> text) {
    uint16_t length = codeLength(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    return length;
}

uint16_t storeTranslation(std::span<const uint8_t> codes, std::span<uint8_t> out) {
    const uint16_t length = codeLength(codes);
    if (size_t(length) + 1 > out.size()) return 0;
    for (uint16_t i = 0; i < length; ++i) {
        // The codes before the RecordEnd are already in out by now, so only the return value tells
        // whether out is usable.
        if (codes[i] == RecordEnd) return 0;
        out[i] = codes[i];
    }
    out[length] = 0;
    return uint16_t(length + 1);
}

int nextTranslation(std::span<const uint8_t> record, uint16_t& position, std::span<uint8_t> codes) {
    if (codes.empty() || position >= record.size() || record[position] == RecordEnd) return 0;
    const size_t capacity = codes.size() - 1;
    size_t n = 0;
    while (position < record.size() && record[position] != 0 && record[position] != RecordEnd) {
        // Codes beyond the capacity are skipped, not left behind, so the next call still starts at
        // a translation.
        if (n < capacity) codes[n++] = record[position];
        ++position;
    }
    // Only a 0 byte is stepped over; a RecordEnd stays at position and makes the next call return
    // 0.
    if (position < record.size() && record[position] == 0) ++position;
    codes[n] = 0;
    return 1;
}

}  // namespace lexavo::dictionary
