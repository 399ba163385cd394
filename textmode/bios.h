// The BIOS video services: INT 10h.
#pragma once

#include <cstdint>

#include "textmode/machine_types.h"

namespace lexavo::textmode {

inline constexpr uint8_t ScreenRows = 25;
inline constexpr uint8_t ScreenColumns = 80;
inline constexpr uint8_t NormalAttribute = 0x07;

// INT 10h 06h with AL = 0: blanks the window (rows top..bottom, columns
// left..right) with the attribute.
void blankWindow(Cpu& cpu, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute);
// INT 10h 02h. The position is not clipped: windows hide the cursor by
// moving it off the screen (HiddenCursorRow, HiddenCursorColumn).
void setCursor(Cpu& cpu, uint8_t row, uint8_t column, uint8_t page = 0);
inline constexpr uint8_t HiddenCursorRow = 80, HiddenCursorColumn = 25;
// INT 10h 03h: the cursor position of the page.
void getCursor(Cpu& cpu, uint16_t& row, uint16_t& column, uint8_t page = 0);
// INT 10h 0Eh: teletype output of one character on page 0 (7 rings the
// bell, CR and LF move the cursor, the screen scrolls at the bottom).
void teletype(Cpu& cpu, uint8_t character);
inline constexpr uint8_t Bell = 0x07;
// The whole screen blanked and the cursor at the top left corner.
// INT 15h 86h: lets about `microseconds` pass with interrupts enabled, the
// machine idle meanwhile (a program's way to wait for something other than
// a key).
void waitMicroseconds(Cpu& cpu, uint32_t microseconds);

void clearScreen(Cpu& cpu);

}  // namespace lexavo::textmode
