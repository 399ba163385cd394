// The BIOS video services start-up needs: INT 10h.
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
// INT 10h 02h on page 0.
void setCursor(Cpu& cpu, uint8_t row, uint8_t column);
// The whole screen blanked and the cursor at the top left corner.
void clearScreen(Cpu& cpu);

}  // namespace lexavo::textmode
