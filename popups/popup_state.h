// The parts of kelva's data area that the pop-ups work on. Each pop-up and
// window takes the parts it reads or writes from its caller; the data area
// itself (resident/data_area.h) holds them at fixed places in kelva's
// segment, so every one of them is a standard-layout record of fixed-width
// fields whose size is fixed here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dictionary/dictionary_paths.h"
#include "textmode/machine_types.h"

namespace lexavo::popups {

using textmode::Le16;

struct Settings {
    uint8_t wordTranslation;
    uint8_t spellChecking;
    uint8_t spellBeep;
    uint8_t documentTranslation;
    Le16 language;   // 0 Danish, 1 Spanish, 2 German, 3 Portuguese, 4 Russian
    uint8_t variety; // the spelling suggestions offer first: dictionary::European, or Brazilian
};
static_assert(sizeof(Settings) == 7 && alignof(Settings) == 1);
inline constexpr uint16_t Danish = 0, Spanish = 1, German = 2, Portuguese = 3, Russian = 4;
inline constexpr uint16_t LanguageCount = 5;

struct PopupRequests {
    Le16 popupPending;
    Le16 inPopup;
    Le16 removeRequested;
    uint8_t setupRequested;
    uint8_t accentRequested;
    uint8_t spellCheckRequested;
};
static_assert(sizeof(PopupRequests) == 9 && alignof(PopupRequests) == 1);

// The keystroke work pop-ups hand to the timer-driven feeder.
struct KeyFeed {
    uint8_t setupActive;
    uint8_t translationActive;
    uint8_t nextWordSteps;
    uint8_t nextWordOnNextLine;
    uint8_t marginWalk;
    uint8_t leftMargin;
    uint8_t rightMargin;
    Le16 walkStartRow;
    Le16 walkRow;
    Le16 walkColumn;
    Le16 walkLastColumn;
    uint8_t walkSteps;
    uint8_t backspaceCount;
    uint8_t deleteCount;
    uint8_t erasing;
    uint8_t firstCharDelay;
    uint8_t typeCount;
    uint8_t typeIndex;
    uint8_t text[72];
    uint8_t erasePace;
    uint8_t cuePace;
    uint8_t firstCharPace;
};
static_assert(offsetof(KeyFeed, walkStartRow) == 7 && offsetof(KeyFeed, text) == 22);
static_assert(sizeof(KeyFeed) == 97 && alignof(KeyFeed) == 1);

// The document walk to the next word, made by the feeder one right arrow at
// a time from where the application's cursor really is once the
// translation has been typed (the application may have rewrapped or
// scrolled meanwhile). arrows counts the arrows that moved the cursor, so a
// walk that finds no word can take them all back; leftWord is 1 once the
// cursor has stood on a cell that is not part of a word.
struct NextWordWalk {
    uint8_t arrows;
    uint8_t leftWord;
    uint8_t started;
    uint8_t spare;
};
static_assert(sizeof(NextWordWalk) == 4 && alignof(NextWordWalk) == 1);

// The five texts listed by the word list and the translation chooser.
struct ChoiceSlots {
    uint8_t text[5][35];
};
static_assert(sizeof(ChoiceSlots) == 175 && alignof(ChoiceSlots) == 1);

struct PopupGeometry {
    Le16 top;
    Le16 left;
    Le16 textAttr;
    Le16 markAttr;
};
static_assert(sizeof(PopupGeometry) == 8 && alignof(PopupGeometry) == 1);

// What the setup window keeps while it has the dictionary closed: the
// language in use when it closed it, put back when the one chosen cannot
// be used.
struct SetupSave {
    uint8_t paths[6][dictionary::PathBytes];   // index to grammar, as DictionaryPaths
    Le16 language;
};
static_assert(sizeof(SetupSave) == 242 && alignof(SetupSave) == 1);

// The translation pop-up's values for one pop-up.
struct TranslationPopupValues {
    uint8_t word[35];          // captured or typed, later the dictionary word chosen
    uint8_t punctuation[3];    // from the capture
    Le16 startColumn;          // signed: the column of the word's first and last character
    Le16 endColumn;
    Le16 cursorRow;            // the cursor as the application had it, put back at the end
    Le16 cursorColumn;
    uint8_t captured;          // captureWord's result
    uint8_t capitalise;        // the captured word began with a capital A-Z
    Le16 found;                // spell checking: known, or nothing captured
    Le16 outcome;              // signed: -1 cancelled
};
static_assert(sizeof(TranslationPopupValues) == 52 && alignof(TranslationPopupValues) == 1);

}  // namespace lexavo::popups
