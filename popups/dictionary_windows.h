// The dictionary's windows, drawn in the pop-up window at PopupGeometry:
// the word list ("CHOOSE Word/Phrase"), the translation lookup and chooser
// ("CHOOSE Translation"), the adding dialogue ("ADD Translations") and the
// changing and deleting of words. They work on the parts of kelva's data
// area their caller hands them in DictionaryWindowParts: the dictionary
// store, the edit buffers and the ChoiceSlots, whose texts the list and the
// chooser return.
//
// Returned texts point into ChoiceSlots, or are the empty text or the
// restart marker; they stay valid until the next list or chooser call.
#pragma once

#include <cstdint>

#include "dictionary/dictionary_paths.h"
#include "dictionary/editing.h"
#include "dictionary/spell_check.h"
#include "dictionary/store.h"
#include "popups/help_viewer.h"
#include "popups/popup_state.h"
#include "textmode/machine_types.h"

namespace lexavo::popups {

using textmode::Cpu;

// What the dictionary's windows read and write. The settings are written by
// the word list's F4 in a document translation (which it stops); the
// requests are read as they stand at each key, since the handlers may change
// them while a window waits.
struct DictionaryWindowParts {
    const PopupGeometry& geometry;
    HelpViewer& help;
    Settings& settings;
    const PopupRequests& requests;
    const dictionary::DictionaryPaths& paths;
    dictionary::DictionaryStore& dictionary;
    dictionary::EditBuffers& edit;
    dictionary::SpellCheckBuffers& spellCheck;
    ChoiceSlots& choices;
};

// What the chooser returns when the user asks for the word list again.
inline constexpr char RestartMarker[] = "XxX";

// The word list for the word in the caller's buffer (room for 34
// characters and the 0 byte; it follows the highlight). Returns the chosen
// entry, or the empty text when the user leaves.
const uint8_t* browseWords(Cpu& cpu, DictionaryWindowParts& d, uint8_t* word);

// Looks the word up (its first 34 characters, trailing spaces dropped) and
// lets the user choose a translation; a word the dictionary lacks goes to
// the adding dialogue. Returns the chosen translation, the empty text, or
// the restart marker.
const uint8_t* lookUpWord(Cpu& cpu, DictionaryWindowParts& d, const uint8_t* word);

// The translations of the entry at position, five to a page, ten pages at
// most. word is shown as the user knows it.
const uint8_t* chooseTranslation(Cpu& cpu, DictionaryWindowParts& d, int32_t position, const uint8_t* word);

enum class WordKind : uint8_t { Existing = 0, New = 1 };
// The adding dialogue. A new word is entered at position (where findWord
// places it among count entries); an existing word at position gets a new
// record with its old translations first. Returns the empty text.
const uint8_t* addTranslations(Cpu& cpu, DictionaryWindowParts& d, const uint8_t* word, int32_t count, int32_t position,
                               WordKind kind);

// F4 and F5 of the word list: the entry at position, listed on the window
// row rowOffset (the list row plus 3).
void changeWord(Cpu& cpu, DictionaryWindowParts& d, uint8_t rowOffset, int32_t position);
void deleteWord(Cpu& cpu, DictionaryWindowParts& d, int32_t position);

}  // namespace lexavo::popups
