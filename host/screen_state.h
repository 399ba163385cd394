// A picture of the text screen as the front ends draw it: the cells of the
// active page, the video mode and the hardware cursor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace host {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;

struct ScreenState {
    uint8_t videoMode = 3;
    int codePage = 437;  // the display code page DOS has selected (chcp)
    std::array<uint8_t, ScreenColumns * ScreenRows * 2> cells{};
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorShown = true;  // off when parked outside the screen or switched off by its shape
    // Cursor scan lines of an 8x16 cell.
    int cursorStartLine = 14;
    int cursorEndLine = 15;

    uint8_t character(int row, int column) const { return cells[size_t(row * ScreenColumns + column) * 2]; }
    uint8_t attribute(int row, int column) const { return cells[size_t(row * ScreenColumns + column) * 2 + 1]; }
    bool monochrome() const { return videoMode == 7; }
    // Whether the blink phase changes what is drawn: a visible cursor, or a
    // cell with the blink bit in a colour mode.
    bool blinks() const;
    friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

ScreenState captureScreen(const pc::Machine& machine);

}  // namespace host
