// Accent cycling: the character just left of the cursor becomes the next
// one of its cycle of accented forms, typed by the key feeder as one
// Backspace and the new character. Repeated presses walk the whole cycle
// and back to the plain letter; the screen itself holds the position.
#pragma once

#include <cstdint>

#include "popups/popup_state.h"
#include "textmode/machine_types.h"

namespace lexavo::popups {

using textmode::Cpu;

// One step of a cycle: the byte on the screen and the byte typed for it.
struct AccentPair {
    uint8_t shown;
    uint8_t typed;
};
inline constexpr uint16_t AccentPairCount = 43;

// Byte values, whatever code page the display draws them in. Every byte of
// the table stands in exactly one closed cycle.
extern const AccentPair accentTable[AccentPairCount];

// The byte that follows ch in its cycle, or 0 when ch has none.
uint8_t nextAccent(uint8_t ch);

// Reads the cell before the cursor (in column 0 the last cell of the row
// above; nothing at the top left corner) and, when it has a cycle, hands
// one Backspace and the next form to the key feeder.
void cycleAccent(Cpu& cpu, KeyFeed& feed);

}  // namespace lexavo::popups
