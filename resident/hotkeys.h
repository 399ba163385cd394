// Hotkey matching: what the keyboard handler asks of every byte read at
// port 60h, and the timer handler of the shift keys alone.
#pragma once

#include <cstdint>

#include "resident/data_area.h"

namespace lexavo::resident {

// What matchHotkeys answers for a key event.
inline constexpr uint16_t KeyPasses = 0;    // on to the BIOS and the foreground program
inline constexpr uint16_t KeyAbsorbed = 1;  // a hotkey's own key: gone
inline constexpr uint16_t KeyHeld = 2;      // kept while a request waits, handed on after the pop-up

// Matches the four hotkeys and the spell-check key against the shift-flag
// byte (as the BIOS recorded it before this key event) and the scan code
// (0 for the timer's shift-only test), raising requests. Returns not 0 when
// the key is to be kept from the foreground program.
//
// Outside a pop-up the tests run translation (only with word or document
// translation on), spell check, remove, setup, accent, and the first that
// holds decides; a spell check raises a request but lets the space through;
// no match returns KeyHeld while a request waits, so every key event is kept
// back, and so while the key feeder erases a word or types its replacement.
// Keys held from an earlier request that are not yet handed on keep every
// later key behind them, the spell-check space too (it raises no request
// then), so that the text gets the keys in the order typed.
//
// Inside a pop-up nothing is raised and no request flag is set: a match
// only clears popupPending, and every key goes on to the pop-up. A flag set
// then would be served by the next pop-up, so that a later translation
// hotkey would open the setup window instead, or it would turn the
// translation pop-up that is running into a spell check.
uint16_t matchHotkeys(KelvaData& data, uint8_t shiftFlags, uint16_t scan);

// The same with the shift flags read from 0040:0017.
uint16_t matchHotkeys(Cpu& cpu, KelvaData& data, uint16_t scan);

}  // namespace lexavo::resident
