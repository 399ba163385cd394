// The translation pop-up: the word at the cursor (or one the user types)
// through the word list and the translation chooser, and the chosen text
// returned, for the pop-up switch to hand to the key feeder to be typed in
// place of the word.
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
// type work is handed over only after the screen and the cursor are back.
#pragma once

#include "popups/dictionary_windows.h"
#include "popups/popup_state.h"
#include "popups/word_sets.h"
#include "textmode/machine_types.h"
#include "textmode/screen.h"

namespace lexavo::popups {

using textmode::Cpu;

// What the pop-up works on: what it hands the dictionary's windows (and
// uses itself: the settings, the store and the spell check's buffers), and
// besides that the window's place, which it sets (geometry), the request
// it ends (requests), the feeder's work (keyFeed, nextWordWalk), its values
// for one pop-up (translation), the screen under the window (screenSave)
// and the capture's byte sets.
struct TranslationPopupParts {
    DictionaryWindowParts windows;
    PopupGeometry& geometry;
    PopupRequests& requests;
    KeyFeed& keyFeed;
    NextWordWalk& nextWordWalk;
    TranslationPopupValues& translation;
    textmode::ScreenSave& screenSave;
    const WordSets& wordSets;
};

// What the pop-up leaves to be typed. text is the chosen translation (a
// ChoiceSlot), the chosen spelling (TranslationPopupValues::word) or the
// empty text, at most 34 characters; it and the punctuation stay valid
// until the next pop-up. The feeder types text, then (when text is not
// empty) the punctuation captured with the word and, in spell checking, a
// blank for the one typed after the word; the first letter a capital when
// the captured word began with one.
struct TextToType {
    const uint8_t* text;
    const uint8_t* punctuation;
    uint8_t blankAfter;
    uint8_t capitalise;
    uint8_t erase;       // the captured word is erased first (its counts are in KeyFeed)
    uint8_t cancelled;   // the user left without a choice
};

// Runs the pop-up; the caller hands what it returns to the key feeder. The
// feeder's work left over from before is dropped at the start, and nothing
// is set for it until the screen and the cursor are back.
TextToType translationPopup(Cpu& cpu, TranslationPopupParts& d);

}  // namespace lexavo::popups
