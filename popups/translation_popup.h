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

#include "dictionary/spell_check.h"
#include "dictionary/store.h"
#include "popups/dictionary_windows.h"
#include "popups/popup_state.h"
#include "popups/word_sets.h"
#include "textmode/machine_types.h"
#include "textmode/screen.h"

namespace lexavo::popups {

using textmode::Cpu;

// What the pop-up works on besides what it hands the dictionary's windows:
// it places the window (geometry), reads and ends the modes (settings,
// requests), sets the feeder's work (keyFeed, nextWordWalk), keeps its
// values for one pop-up (translation) and saves the screen under the
// window (screenSave).
struct TranslationPopupParts {
    dictionary::DictionaryWindowParts windows;
    PopupGeometry& geometry;
    Settings& settings;
    PopupRequests& requests;
    KeyFeed& keyFeed;
    NextWordWalk& nextWordWalk;
    TranslationPopupValues& translation;
    textmode::ScreenSave& screenSave;
    const WordSets& wordSets;
    dictionary::DictionaryStore& dictionary;
    dictionary::SpellCheckBuffers& spellCheck;
};

void translationPopup(Cpu& cpu, TranslationPopupParts& d);

}  // namespace lexavo::popups
