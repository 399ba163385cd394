// Direct screen writes for windows drawn over whatever program is in the
// foreground: characters and attributes go straight into text video memory,
// whose segment is looked up afresh on every call (the foreground program
// may have switched modes since the last one). No DOS call is made here, so
// these run inside a pop-up while DOS is busy.
//
// No clipping: a text or a field that runs past column 79 goes on in the
// next row, as the cells follow one another in video memory.
#pragma once

#include <cstdint>

#include "textmode/machine_types.h"

namespace lexavo::textmode {

inline constexpr uint16_t ScreenBytes = 4000;   // 25 rows of 80 cells, 2 bytes a cell
inline constexpr uint8_t MonochromeMode = 7;

// One copy of the whole text screen. Pop-ups do not nest, so one buffer in
// the program's data area serves every window; a second save overwrites the
// first.
struct ScreenSave {
    uint8_t cells[ScreenBytes];
};
static_assert(sizeof(ScreenSave) == 4000 && alignof(ScreenSave) == 1);

// The BIOS video mode byte (0040:0049).
uint8_t videoMode(Cpu& cpu);
// B000h when the video mode is 7, else B800h.
uint16_t videoSegment(Cpu& cpu);

// The character byte of the cell at offset (160 * row + 2 * column) of the
// video segment, as the foreground program left it: what word capture and
// accent cycling read from the screen.
uint8_t screenCharacter(Cpu& cpu, uint16_t cellOffset);

// Writes each character of the NUL-terminated text with the attribute into
// consecutive cells from (row, column). The cursor does not move.
void putText(Cpu& cpu, const uint8_t* text, uint16_t attribute, uint16_t row, uint16_t column);
// The same for a text of the program's own code (a literal): no DOS call
// reads it, so it need not lie in the program's segment.
inline void putText(Cpu& cpu, const char* text, uint16_t attribute, uint16_t row, uint16_t column) {
    putText(cpu, reinterpret_cast<const uint8_t*>(text), attribute, row, column);
}

// Frame styles: single, double, double horizontal with single vertical (the
// style of every window of the system), single horizontal with double
// vertical.
enum class FrameStyle : uint8_t { Single = 0, Double = 1, DoubleHorizontal = 2, DoubleVertical = 3 };
inline constexpr FrameStyle WindowFrame = FrameStyle::DoubleHorizontal;

// Draws the frame on the rectangle, corners included. Characters only: the
// attributes of the cells stay.
void drawFrame(Cpu& cpu, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, FrameStyle style);

// Sets the attribute of every cell of the rectangle, corners included;
// characters stay.
void fillAttribute(Cpu& cpu, uint16_t attribute, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right);

// BIOS scroll-up of the rectangle by 0 lines: spaces with attribute 07h.
void clearWindow(Cpu& cpu, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right);

// The whole screen into save, and back.
void saveScreen(Cpu& cpu, ScreenSave& save);
void restoreScreen(Cpu& cpu, const ScreenSave& save);

}  // namespace lexavo::textmode
