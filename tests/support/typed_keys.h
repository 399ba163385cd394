// Text typed on the US layout as the key words the BIOS keyboard service
// gives for it: the key's scan code in the high byte (pc::keyForCharacter
// finds the key), the character in the low byte; a character no key types
// comes with no scan code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/bios/keytable.h"

namespace lexavo::testing {

inline uint16_t keyOf(char c) {
    if (const auto key = pc::keyForCharacter(uint8_t(c))) return uint16_t(key->makeCode << 8 | uint8_t(c));
    return uint8_t(c);
}

inline std::vector<uint16_t> keysOf(const std::string& text) {
    std::vector<uint16_t> out;
    for (const char c : text) out.push_back(keyOf(c));
    return out;
}

}  // namespace lexavo::testing
