// The letters of the DOS code pages the dictionaries are kept in, beyond
// a-z and A-Z: which byte is the small form of a capital, and what a letter
// folds to without its accent. The search itself folds only a-z to A-Z;
// these serve the spell check, which tries a word again in small letters,
// and the folded index, which finds a word typed without its accents.
// No DOS call, nothing allocated: linked into kelva and the host tools.
#pragma once

#include <cstdint>
#include <span>

namespace lexavo::dictionary {

struct CodePageLetters {
    uint16_t codePage;        // 437, 850, 860, 865 or 866; 0 for the plain page
    uint8_t cedilla;          // the byte of ç, 0 when the page has none
    uint8_t lower[128];       // bytes 128-255: the small letter of a capital, else the byte
    uint8_t fold[128][2];     // bytes 128-255: the folded letters (the second 0 when one)
};

// The letters of a code page; a page without a table has only a-z and A-Z.
const CodePageLetters& lettersOf(uint16_t codePage);

// A-Z and the capitals of the page to small letters; every other byte stays.
inline uint8_t lowerLetter(const CodePageLetters& letters, uint8_t byte) {
    if (byte >= 'A' && byte <= 'Z') return uint8_t(byte + ('a' - 'A'));
    return byte < 128 ? byte : letters.lower[byte - 128];
}

// Text in small letters, accents removed and ç as c, into out with a NUL
// after it: the key of the folded index. Returns the length, or 0 when out
// (which must hold at least one byte) cannot take it all, leaving out
// empty.
uint16_t foldText(const CodePageLetters& letters, std::span<const uint8_t> text, std::span<uint8_t> out);

}  // namespace lexavo::dictionary
