// The one-line input editor of the dictionary windows and the translation
// pop-up: a field of width cells edited in place on the screen and in the
// caller's buffer.
#pragma once

#include <cstdint>

#include "textmode/machine_types.h"

namespace lexavo::textmode {

// Options, to be combined.
inline constexpr uint16_t EndWhenFull = 1;   // a full field ends the call with FieldFull
inline constexpr uint16_t UpperCase = 2;     // typed letters a-z become A-Z

// What ended the call.
enum EditResult : int16_t {
    EditF2 = -3,
    EditF1 = -2,
    EditEscape = -1,
    EditEnter = 0,
    EditLeft = 1,
    EditRight = 2,
    EditUp = 3,
    EditDown = 4,
    EditFieldFull = 5,
};

// The field starts at (row, column); buffer holds at least width + 1 bytes
// and the caller has put its current text into it and onto the screen. The
// first character typed replaces that text: the rest of the field becomes
// spaces and buffer[width] a zero byte. Backspace erases to a space, not a
// zero byte, so the buffer may come back with trailing spaces. Keys with
// character code 0 other than the listed ones, keys whose character is a
// control character (below 32: Tab, Ctrl with a letter), and any key typed
// into a full field, are ignored.
int16_t editLine(Cpu& cpu, uint8_t* buffer, uint16_t attribute, uint16_t row, uint16_t column, uint16_t width,
                 uint16_t options);

}  // namespace lexavo::textmode
