// The two byte sets of word capture, NUL-terminated strings in kelva's data
// area: what counts as part of a word besides the letters A-Z and a-z.
//
// cursorWordChars decides whether the cell under the cursor belongs to a
// word; wordChars (the hyphen, then the same bytes) serves the leftward
// scan, the word copy and the walk to the next word. The bytes are those
// of code page 437, plus 142, 143 and 153: the capitals Ã, Â and Õ of code
// page 860, in which the Portuguese dictionary is stored (Ä, Å and Ö in
// 437 and 865, letters of the other pairs too). Without them "SÃO" would be
// cut at its second letter.
#pragma once

#include <cstdint>
#include <cstring>

namespace lexavo::popups {

inline constexpr uint8_t CursorWordCharBytes[] = {
    39,  160, 133, 132, 131, 145, 146, 134, 130, 138, 137, 136, 161, 141, 139,
    140, 162, 149, 148, 147, 163, 151, 129, 150, 144, 164, 165, 135, 128, 225,
    168, 173, 33,  155, 156, 157, 158, 159, 166, 167, 142, 143, 153};
inline constexpr uint8_t Hyphen = 45;

struct WordSets {
    uint8_t cursorWordChars[sizeof CursorWordCharBytes + 1];
    uint8_t wordChars[sizeof CursorWordCharBytes + 2];
    uint8_t spare;   // keeps the record an even number of bytes, and the stack word-aligned
};
static_assert(sizeof(WordSets) == 44 + 45 + 1 && alignof(WordSets) == 1);

// The start values, as the program image holds them.
inline void initializeWordSets(WordSets& sets) {
    std::memcpy(sets.cursorWordChars, CursorWordCharBytes, sizeof CursorWordCharBytes);
    sets.cursorWordChars[sizeof CursorWordCharBytes] = 0;
    sets.wordChars[0] = Hyphen;
    std::memcpy(sets.wordChars + 1, CursorWordCharBytes, sizeof CursorWordCharBytes);
    sets.wordChars[sizeof CursorWordCharBytes + 1] = 0;
}

}  // namespace lexavo::popups
