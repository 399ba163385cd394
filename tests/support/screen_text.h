// Reading kelva's windows off the virtual screen as text: cells of either
// video segment, rows of a rectangle, and box and arrow characters of code
// page 437 shown as the Unicode ones they stand for, so a failing comparison
// reads as a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/memory.h"

namespace lexavo::testing {

inline std::string readable(const std::string& row) {
    std::string out;
    for (const char c : row) {
        switch (uint8_t(c)) {
        case 0xD5: out += "╒"; break;
        case 0xB8: out += "╕"; break;
        case 0xD4: out += "╘"; break;
        case 0xBE: out += "╛"; break;
        case 0xCD: out += "═"; break;
        case 0xB3: out += "│"; break;
        case 0x18: out += "↑"; break;
        case 0x19: out += "↓"; break;
        case 0x00: out += "@"; break;
        default: out += c;
        }
    }
    return out;
}

// Rows as one text, a row a line: a failed comparison prints a line diff.
inline std::string picture(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) out += row + "\n";
    return out;
}

class ScreenText {
public:
    ScreenText(const pc::Memory& memory, uint16_t segment) : memory_(memory), segment_(segment) {}

    uint8_t character(int row, int column) const {
        return memory_.readByte(pc::FarPtr(segment_, uint16_t(160 * row + 2 * column)));
    }
    uint8_t attribute(int row, int column) const {
        return memory_.readByte(pc::FarPtr(segment_, uint16_t(160 * row + 2 * column + 1)));
    }
    // The characters of width cells from (row, column) on, readable.
    std::string text(int row, int column, int width) const {
        std::string raw;
        for (int c = column; c < column + width; ++c) raw += char(character(row, c));
        return readable(raw);
    }
    // The rows of the rectangle.
    std::vector<std::string> rows(int top, int left, int height, int width) const {
        std::vector<std::string> out;
        for (int r = top; r < top + height; ++r) out.push_back(text(r, left, width));
        return out;
    }
    // The whole screen as it is now: characters and attributes.
    std::vector<uint16_t> cells() const {
        std::vector<uint16_t> out;
        for (int i = 0; i < 2000; ++i) out.push_back(memory_.readWord(pc::FarPtr(segment_, uint16_t(2 * i))));
        return out;
    }

private:
    const pc::Memory& memory_;
    uint16_t segment_;
};

}  // namespace lexavo::testing
