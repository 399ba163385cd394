/*
 * Turns the lines of a substitution file into a table of slots, and uses that table to turn text
 * into one-byte slot numbers and back. Loading runs as begin, then feeds of any size, then finish;
 * the reader carries the current slot, the length and a held carriage return across feeds, so a
 * line may be split anywhere. Both encoders share one walk over the text and differ only in how
 * they find the lowest-numbered matching slot, so a change to one search must be matched in the
 * other. Decoding copies slot texts one after another.
 */
#include "dictionary/substitution.h"

#include <cstring>

namespace lexavo::dictionary {

namespace {

constexpr uint8_t LineFeed = 10;
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t EndOfFile = 26;
constexpr uint16_t LastLine = 255;
constexpr uint8_t SlotCharacters = SlotTextBytes - 1;

void storeCharacter(SubstitutionTable& table, SubstitutionReader& reader, uint8_t ch) {
    // Characters past the fourth are dropped, which keeps the slot's fifth byte at the 0 that the
    // clearing put there.
    if (reader.length < SlotCharacters) {
        table.slots[reader.slot][reader.length] = ch;
        ++reader.length;
    }
}

void endLine(SubstitutionReader& reader) {
    ++reader.slot;
    reader.length = 0;
    if (reader.slot > LastLine) reader.finished = 1;
}

}  // namespace

void beginSubstitutionLoad(SubstitutionTable& table, SubstitutionReader& reader) {
    for (auto& slot : table.slots)
        for (auto& byte : slot) byte = 0;
    reader.slot = 1;
    reader.length = 0;
    reader.carriageReturn = 0;
    reader.finished = 0;
}

int feedSubstitutionBytes(SubstitutionTable& table, SubstitutionReader& reader,
                          std::span<const uint8_t> bytes) {
    for (uint8_t ch : bytes) {
        if (reader.finished) break;
        // The held CR is settled before the new byte is looked at, since only that byte shows
        // whether it belonged to a line end. For "a", CR, CR, LF the second CR makes the first a
        // stored character, and the LF drops the second.
        if (reader.carriageReturn) {
            reader.carriageReturn = 0;
            if (ch != LineFeed) storeCharacter(table, reader, CarriageReturn);
        }
        if (ch == EndOfFile) {
            reader.finished = 1;
        } else if (ch == LineFeed) {
            endLine(reader);
        } else if (ch == CarriageReturn) {
            reader.carriageReturn = 1;
        } else {
            storeCharacter(table, reader, ch);
        }
    }
    return reader.finished;
}

void finishSubstitutionLoad(SubstitutionTable& table, SubstitutionReader& reader) {
    // A CR that was the very last byte has no LF to pair with, so it counts as text.
    if (reader.carriageReturn && !reader.finished) storeCharacter(table, reader, CarriageReturn);
    reader.carriageReturn = 0;
    reader.finished = 1;
    for (auto& byte : table.slots[0]) byte = 0;
    for (auto& byte : table.slots[SpaceCode]) byte = 0;
    table.slots[SpaceCode][0] = ' ';
}

void loadSubstitutionTable(SubstitutionTable& table, std::span<const uint8_t> fileBytes) {
    SubstitutionReader reader;
    beginSubstitutionLoad(table, reader);
    feedSubstitutionBytes(table, reader, fileBytes);
    finishSubstitutionLoad(table, reader);
}

uint16_t slotLength(const SubstitutionTable& table, uint8_t slot) {
    // The bound comes before the byte test, so at most four bytes are looked at. A 0 byte inside a
    // line ends the slot's text there.
    uint16_t length = 0;
    while (length < SlotCharacters && table.slots[slot][length] != 0) ++length;
    return length;
}

namespace {

// The encoder's walk over the text, whichever way the slots are tried:
// firstMatch(position, left) gives the first slot in number order whose
// text stands at the position (and fits in the `left` characters left), or
// 0 when none does.
template <class FirstMatch>
uint16_t encodeWith(const SubstitutionTable& table, std::span<const uint8_t> text, std::span<uint8_t> codes,
                    FirstMatch firstMatch) {
    // Without room for even the closing 0 byte, nothing may be written.
    if (codes.empty()) return 0;
    size_t textLength = 0;
    while (textLength < text.size() && text[textLength] != 0) ++textLength;

    const size_t codeCapacity = codes.size() - 1;
    size_t position = 0;
    uint16_t count = 0;
    while (position < textLength && count < codeCapacity) {
        const size_t left = textLength - position;
        const uint8_t slot = firstMatch(position, left);
        size_t advance = slot != 0 ? slotLength(table, slot) : 0;
        if (advance == 0) {
            // The fallback steps over as many characters as slot 254 itself holds, so that
            // decoding it gives back the same number. With three characters in slot 254 and two
            // left in the text, the step of 3 is cut to 2; an empty slot 254 steps by 1.
            advance = slotLength(table, FallbackCode);
            if (advance == 0) advance = 1;
            if (advance > left) advance = left;
        }
        codes[count++] = slot != 0 ? slot : FallbackCode;
        position += advance;
    }
    codes[count] = 0;
    return count;
}

// The caller checks that length characters are left and that length is not 0, because a length of
// 0 would match everywhere.
bool slotStandsAt(const SubstitutionTable& table, uint8_t slot, uint16_t length, const uint8_t* at) {
    uint16_t i = 0;
    while (i < length && table.slots[slot][i] == at[i]) ++i;
    return i == length;
}

}  // namespace

uint16_t encodeText(const SubstitutionTable& table, std::span<const uint8_t> text, std::span<uint8_t> codes) {
    return encodeWith(table, text, codes, [&](size_t position, size_t left) -> uint8_t {
        // Number order decides, not length: with "a" in slot 5, "ab" in slot 9 and "b" in slot 12,
        // the text "ab" becomes 5, 12.
        for (uint16_t slot = 1; slot < SlotCount; ++slot) {
            const uint16_t length = slotLength(table, uint8_t(slot));
            if (length != 0 && length <= left && slotStandsAt(table, uint8_t(slot), length, &text[position]))
                return uint8_t(slot);
        }
        return 0;
    });
}

// Groups the slots by counting sort: count per first byte, turn the counts into start positions,
// then place the slots in rising order, which keeps number order within each group.
void indexSlots(const SubstitutionTable& table, SlotIndex& index) {
    uint16_t count[SlotCount] = {};
    for (uint16_t slot = 0; slot < SlotCount; ++slot) {
        index.length[slot] = uint8_t(slotLength(table, uint8_t(slot)));
        if (slot != 0 && index.length[slot] != 0) ++count[table.slots[slot][0]];
    }
    index.first[0] = 0;
    for (uint16_t b = 0; b < SlotCount; ++b) index.first[b + 1] = uint16_t(index.first[b] + count[b]);
    // A separate set of write positions, because placing the slots advances them while index.first
    // must keep the group starts.
    uint16_t next[SlotCount];
    for (uint16_t b = 0; b < SlotCount; ++b) next[b] = index.first[b];
    for (uint16_t slot = 1; slot < SlotCount; ++slot)
        if (index.length[slot] != 0) index.slots[next[table.slots[slot][0]]++] = uint8_t(slot);
    for (uint16_t slot = 0; slot < SlotCount; ++slot) {
        uint8_t text[4] = {}, mask[4] = {};
        for (uint16_t i = 0; i < index.length[slot]; ++i) {
            text[i] = table.slots[slot][i];
            mask[i] = 0xFF;
        }
        // Text and mask are copied in memory order, as the encoder copies the bytes it compares,
        // so the comparison does not depend on the machine's byte order.
        std::memcpy(&index.text[slot], text, 4);
        std::memcpy(&index.mask[slot], mask, 4);
    }
    std::memset(index.singleOf, 0, sizeof index.singleOf);
    uint16_t pairCount[SlotCount * SlotCount] = {};
    // Walking down lets the lowest-numbered slot of one character overwrite the others in
    // singleOf.
    for (uint16_t slot = SlotCount - 1; slot >= 1; --slot) {
        if (index.length[slot] == 1) index.singleOf[table.slots[slot][0]] = uint8_t(slot);
        if (index.length[slot] >= 2) ++pairCount[table.slots[slot][0] * SlotCount + table.slots[slot][1]];
    }
    // One byte per start is enough, since slot 0 is left out and the sum cannot pass 255.
    index.pairFirst[0] = 0;
    for (uint32_t pair = 0; pair < SlotCount * SlotCount; ++pair)
        index.pairFirst[pair + 1] = uint8_t(index.pairFirst[pair] + pairCount[pair]);
    uint8_t filled = 0;
    // Pairs are visited in the same rising order as the sums above, so filled reaches each pair's
    // start exactly when that pair's turn comes. "ab" is pair 97 * 256 + 98 = 24930.
    for (uint32_t pair = 0; pair < SlotCount * SlotCount; ++pair) {
        if (pairCount[pair] == 0) continue;
        for (uint16_t slot = 1; slot < SlotCount; ++slot)
            if (index.length[slot] >= 2 && uint32_t(table.slots[slot][0]) * SlotCount + table.slots[slot][1] == pair)
                index.pairSlots[filled++] = uint8_t(slot);
    }
}

// The index must have been built from this same table: matches come from the index, but the length
// of each step is read from the table.
uint16_t encodeText(const SubstitutionTable& table, const SlotIndex& index, std::span<const uint8_t> text,
                    std::span<uint8_t> codes) {
    // The text with four zeros after it, so that four bytes can be read at
    // every position and each slot tried with one comparison.
    uint8_t padded[256 + 4];
    if (text.size() <= 256) {
        std::memcpy(padded, text.data(), text.size());
        std::memset(padded + text.size(), 0, 4);
        // The first slot in number order that stands at the position: the
        // first of one character, which always does, or an earlier one of
        // more that begins with the two bytes there.
        return encodeWith(table, text, codes, [&](size_t position, size_t left) -> uint8_t {
            const uint8_t single = index.singleOf[padded[position]];
            // With one character left, only a slot of one character can fit.
            if (left < 2) return single;
            uint32_t here;
            std::memcpy(&here, padded + position, 4);
            const uint32_t pair = uint32_t(padded[position]) * SlotCount + padded[position + 1];
            for (uint16_t k = index.pairFirst[pair]; k < index.pairFirst[pair + 1]; ++k) {
                const uint8_t slot = index.pairSlots[k];
                // The pair's slots are in rising order, so once one is numbered above single,
                // neither it nor a later one can come first.
                if (single != 0 && slot > single) break;
                if (index.length[slot] <= left && (here & index.mask[slot]) == index.text[slot]) return slot;
            }
            return single;
        });
    }
    // Texts over 256 bytes do not fit the padded copy, so the slots sharing the first byte are
    // compared character by character in the caller's text.
    return encodeWith(table, text, codes, [&](size_t position, size_t left) -> uint8_t {
        const uint8_t first = text[position];
        for (uint16_t k = index.first[first]; k < index.first[first + 1]; ++k) {
            const uint8_t slot = index.slots[k];
            const uint16_t length = index.length[slot];
            if (length <= left && slotStandsAt(table, slot, length, &text[position])) return slot;
        }
        return 0;
    });
}

uint16_t decodeCodes(const SubstitutionTable& table, std::span<const uint8_t> codes,
                     std::span<uint8_t> text) {
    if (text.empty()) return 0;
    const size_t textCapacity = text.size() - 1;
    size_t length = 0;
    for (size_t i = 0; i < codes.size() && codes[i] != 0; ++i) {
        const uint8_t* slot = table.slots[codes[i]];
        // The cut can fall inside a slot's text: with a 5-byte buffer, "abc" followed by "de"
        // gives "abcd". A code whose slot is empty adds nothing.
        for (uint16_t k = 0; k < SlotCharacters && slot[k] != 0 && length < textCapacity; ++k)
            text[length++] = slot[k];
    }
    text[length] = 0;
    return uint16_t(length);
}

}  // namespace lexavo::dictionary
