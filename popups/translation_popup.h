// The translation pop-up: the word at the cursor (or one the user types)
// through the word list and the translation chooser, and the chosen text
// handed to the key feeder to be typed in place of the word.
//
// It runs in one of two modes, fixed at its start: spell checking (the
// Space after a word, with spell checking on: a known word ends the pop-up
// at once, an unknown one gets the "Suggested Spelling" window) and
// translation (the translation hotkey, or the feeder's cue for the next
// word of a document). It is the one code that places the pop-up window:
// in the half of the screen the word does not end in, below the cursor
// when the cursor is in the upper half.
//
// Nothing reaches the application while the window is up: the erase and
// type work is set only after the screen and the cursor are back.
#pragma once

#include "textmode/machine_types.h"

namespace lexavo::popups {

using textmode::Cpu;

void translationPopup(Cpu& cpu);

}  // namespace lexavo::popups
