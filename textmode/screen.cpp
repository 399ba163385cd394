/*
 * Turns rows and columns into byte offsets and writes characters and attributes there. putText,
 * drawFrame and fillAttribute each look up the video segment once and keep it for the whole call.
 * drawFrame touches only character bytes and fillAttribute only attribute bytes, so those two can
 * run in either order; clearWindow resets both and has to come before them. saveScreen and
 * restoreScreen bracket a window with a raw copy of the screen.
 */
#include "textmode/screen.h"

#include "pc/cpu.h"
#include "textmode/bios.h"

namespace lexavo::textmode {

namespace {

constexpr uint16_t VideoModeOffset = 0x49;   // in the BIOS data segment
constexpr uint16_t BiosDataSegment = 0x0040;

// Code page 437 box characters: the part of the frame picks the group of
// four, the style the byte within it.
enum FramePart : uint8_t { TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical };
// Rows follow the order of FramePart and columns the values of FrameStyle, so a change to either
// enum must be made here too.
constexpr uint8_t BoxCharacters[24] = {
    0xDA, 0xC9, 0xD5, 0xD6,   // top-left corner
    0xBF, 0xBB, 0xB8, 0xB7,   // top-right corner
    0xC0, 0xC8, 0xD4, 0xD3,   // bottom-left corner
    0xD9, 0xBC, 0xBE, 0xBD,   // bottom-right corner
    0xC4, 0xCD, 0xCD, 0xC4,   // horizontal line
    0xB3, 0xBA, 0xB3, 0xBA,   // vertical line
};

// BottomLeft is 2 and DoubleHorizontal is 2, so the index is 4 * 2 + 2 = 10, which holds 0xD4. The
// mask keeps any style value inside its group of four.
uint8_t boxCharacter(FramePart part, FrameStyle style) { return BoxCharacters[4 * part + (uint8_t(style) & 3)]; }

// The cell's offset in the video segment; 16-bit, so a write far past the
// screen wraps inside video memory rather than leaving it.
uint16_t cellOffset(uint16_t row, uint16_t column) { return uint16_t(160 * row + 2 * column); }

void putCharacter(Cpu& cpu, uint16_t segment, uint16_t row, uint16_t column, uint8_t character) {
    cpu.memory().writeByte(FarPtr(segment, cellOffset(row, column)), character);
}

}  // namespace

uint8_t videoMode(Cpu& cpu) { return cpu.memory().readByte(FarPtr(BiosDataSegment, VideoModeOffset)); }

uint16_t videoSegment(Cpu& cpu) { return videoMode(cpu) == MonochromeMode ? 0xB000 : 0xB800; }

// An even offset yields a character; an odd one would yield an attribute.
uint8_t screenCharacter(Cpu& cpu, uint16_t offset) { return cpu.memory().readByte(FarPtr(videoSegment(cpu), offset)); }

void putText(Cpu& cpu, const uint8_t* text, uint16_t attribute, uint16_t row, uint16_t column) {
    const uint16_t segment = videoSegment(cpu);
    uint16_t at = cellOffset(row, column);
    // The offset is cut to 16 bits at each step, so a long text wraps to the start of the segment.
    // An empty text writes nothing.
    for (; *text != 0; ++text, at = uint16_t(at + 2)) {
        cpu.memory().writeByte(FarPtr(segment, at), *text);
        cpu.memory().writeByte(FarPtr(segment, uint16_t(at + 1)), uint8_t(attribute));
    }
}

void drawFrame(Cpu& cpu, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, FrameStyle style) {
    const uint16_t segment = videoSegment(cpu);
    const uint8_t horizontal = boxCharacter(Horizontal, style);
    const uint8_t vertical = boxCharacter(Vertical, style);
    putCharacter(cpu, segment, top, left, boxCharacter(TopLeft, style));
    // Only the columns strictly between the corners are filled; with right equal to left + 1 the
    // loop does not run.
    for (uint16_t column = uint16_t(left + 1); column < right; ++column) putCharacter(cpu, segment, top, column, horizontal);
    putCharacter(cpu, segment, top, right, boxCharacter(TopRight, style));
    for (uint16_t row = uint16_t(top + 1); row < bottom; ++row) {
        putCharacter(cpu, segment, row, left, vertical);
        putCharacter(cpu, segment, row, right, vertical);
    }
    // The bottom edge is drawn last, so in a frame of a single row its corners replace the top
    // ones.
    putCharacter(cpu, segment, bottom, left, boxCharacter(BottomLeft, style));
    for (uint16_t column = uint16_t(left + 1); column < right; ++column)
        putCharacter(cpu, segment, bottom, column, horizontal);
    putCharacter(cpu, segment, bottom, right, boxCharacter(BottomRight, style));
}

void fillAttribute(Cpu& cpu, uint16_t attribute, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right) {
    // The attribute is the odd byte of a cell: row 2, column 3 starts at 326 and its attribute is
    // at 327. Both bounds are inclusive, and a rectangle with top below bottom changes nothing.
    const uint16_t segment = videoSegment(cpu);
    // Counted in 32 bits, so a rectangle reaching row or column 65535 ends.
    for (uint32_t row = top; row <= bottom; ++row)
        for (uint32_t column = left; column <= right; ++column)
            cpu.memory().writeByte(FarPtr(segment, uint16_t(cellOffset(uint16_t(row), uint16_t(column)) + 1)),
                                   uint8_t(attribute));
}

void clearWindow(Cpu& cpu, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right) {
    // The coordinates are narrowed to eight bits, so they must stay below 256: column 300 would
    // arrive as 44.
    blankWindow(cpu, uint8_t(top), uint8_t(left), uint8_t(bottom), uint8_t(right), NormalAttribute);
}

void saveScreen(Cpu& cpu, ScreenSave& save) {
    // The view starts at offset 0 of the video segment, so the copy covers the first 25 rows of 80
    // cells there.
    const auto screen = cpu.memory().view(FarPtr(videoSegment(cpu), 0), ScreenBytes);
    for (uint16_t i = 0; i < ScreenBytes; ++i) save.cells[i] = screen[i];
}

void restoreScreen(Cpu& cpu, const ScreenSave& save) {
    // The segment follows the mode in force now, since the saved copy records none.
    const auto screen = cpu.memory().view(FarPtr(videoSegment(cpu), 0), ScreenBytes);
    for (uint16_t i = 0; i < ScreenBytes; ++i) screen[i] = save.cells[i];
}

}  // namespace lexavo::textmode
