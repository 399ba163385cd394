// The substitution table: 256 slots of up to four characters, and the coded
// form of every stored word and translation that it defines.
//
// This layer makes no DOS call and allocates nothing, so kelva links it into
// its resident image and the host tools (mkdict, dictcheck, dictdump) link
// the very same code. A host tool reads a .sbs file into memory, fills a
// SubstitutionTable with loadSubstitutionTable(table, bytes), and turns texts
// into codes and back only through encodeText and decodeCodes: a dictionary
// written by any other encoder would disagree with what kelva searches for.
//
// Texts are bytes of the PC character set (code page 860 for Portuguese),
// NUL-terminated or bounded by their span, whichever comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lexavo::dictionary {

inline constexpr uint16_t SlotCount = 256;
inline constexpr uint16_t SlotTextBytes = 5;   // four characters and the NUL
inline constexpr uint8_t SpaceCode = 119;      // always " ", whatever the file says
inline constexpr uint8_t FallbackCode = 254;   // stands for a character no slot matches

// Lives in kelva's data area in PC memory: plain bytes, byte alignment.
struct SubstitutionTable {
    uint8_t slots[SlotCount][SlotTextBytes];
};
static_assert(sizeof(SubstitutionTable) == 1280 && alignof(SubstitutionTable) == 1);

// Reading a .sbs file in pieces, as the resident loader gets it from DOS in
// fixed-size reads. Line k (1 to 255) becomes slot k. A CR right before a LF
// is dropped, as a text-mode read drops it; Ctrl-Z ends the file; a line
// longer than four characters keeps its first four (cutting, not refusing,
// keeps every later line in its own slot); a last line without a line feed
// still counts.
struct SubstitutionReader {
    uint16_t slot;            // the slot being filled, 256 once the table is full
    uint8_t length;           // characters stored in it so far
    uint8_t carriageReturn;   // 1 when a CR is held back, waiting for its LF
    uint8_t finished;         // 1 after Ctrl-Z or line 255
};

// Clears the whole table (nothing of an earlier load survives) and starts at
// line 1.
void beginSubstitutionLoad(SubstitutionTable& table, SubstitutionReader& reader);
// Takes the next bytes of the file. Returns 1 when the reader wants no more
// (Ctrl-Z seen or 255 lines read), else 0.
int feedSubstitutionBytes(SubstitutionTable& table, SubstitutionReader& reader,
                          std::span<const uint8_t> bytes);
// The end of the file: settles a held-back CR, empties slot 0, and puts the
// space into slot 119.
void finishSubstitutionLoad(SubstitutionTable& table, SubstitutionReader& reader);

// The whole file at once, for host tools and tests.
void loadSubstitutionTable(SubstitutionTable& table, std::span<const uint8_t> fileBytes);

// The length of a slot's text, 0 to 4.
uint16_t slotLength(const SubstitutionTable& table, uint8_t slot);

// Encodes text into codes, position by position: the first slot in number
// order whose whole text stands at the position wins, whatever its length;
// when none does, the fallback code is written. Empty slots never match, and
// the fallback always consumes at least one character and never more than
// are left, so the encoder neither stalls nor reads past its input. At most
// codes.size() - 1 codes are written, then the 0 byte. Returns the number of
// codes.
uint16_t encodeText(const SubstitutionTable& table, std::span<const uint8_t> text,
                    std::span<uint8_t> codes);

// The non-empty slots grouped by the first character of their text, in
// number order inside each group, with every slot's length: an encoder then
// tries at each position only the slots that begin with the character
// there, and the first of those that matches is the first in number order
// that matches at all. Built once per table by the host tools; kelva
// encodes a word at a time and walks the table itself.
struct SlotIndex {
    uint8_t slots[SlotCount];        // slots[first[b] .. first[b + 1]) begin with byte b
    uint16_t first[SlotCount + 1];
    uint8_t length[SlotCount];       // of every slot, 0 to 4
    // Every slot's text as four bytes read as one number (0 after its
    // end), and the mask of its length: a slot stands where the four bytes
    // there, masked, equal its number.
    uint32_t text[SlotCount];
    uint32_t mask[SlotCount];
    // Where two bytes b0 b1 begin: the slots of two to four characters that
    // begin with them, in number order, are pairSlots[pairFirst[p] ..
    // pairFirst[p + 1]) for p = b0 * 256 + b1; the first slot of one
    // character that is b0 is singleOf[b0] (0 when there is none).
    uint8_t pairFirst[SlotCount * SlotCount + 1];
    uint8_t pairSlots[SlotCount];
    uint8_t singleOf[SlotCount];
};
void indexSlots(const SubstitutionTable& table, SlotIndex& index);

// encodeText through the index: the same codes for every text.
uint16_t encodeText(const SubstitutionTable& table, const SlotIndex& index, std::span<const uint8_t> text,
                    std::span<uint8_t> codes);

// Decodes codes (up to their 0 byte or the end of the span) into text, cut to
// text.size() - 1 characters and always NUL-terminated. Returns the length.
uint16_t decodeCodes(const SubstitutionTable& table, std::span<const uint8_t> codes,
                     std::span<uint8_t> text);

}  // namespace lexavo::dictionary
