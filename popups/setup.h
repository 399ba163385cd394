// The setup window: the five run-time options of Settings, changed with the
// digit keys 1 to 5 until Esc. Options 1, 2 and 4 are modes that exclude
// one another, option 3 belongs to spell checking, and option 5 switches
// the whole dictionary to another language pair by installing one of five
// fixed path sets. Nothing is written to disk: the options last until the
// program leaves memory.
#pragma once

#include <cstdint>

#include "dictionary/dictionary_paths.h"
#include "dictionary/store.h"
#include "popups/popup_state.h"
#include "textmode/machine_types.h"
#include "textmode/screen.h"

namespace lexavo::popups {

using textmode::Cpu;

// The six files a language switch installs from its fixed path set, in
// the order of the path buffers: index, records, tails, substitution table,
// help, grammar. The hotkey file stays where start-up found it.
inline constexpr uint16_t LanguageFileCount = 6;

// The language a press of key 5 tries after `language`: Danish, Spanish,
// Russian, Portuguese, German, and Danish again. A value outside 0 to 4
// does not move.
uint16_t nextLanguage(uint16_t language);

// What the setup window works on: the options, the dictionary (closed and
// opened again on another language's paths), the language it falls back
// to, the feeder's flags, and the screen under its window.
struct SetupWindowParts {
    Settings& settings;
    dictionary::DictionaryPaths& paths;
    dictionary::DictionaryStore& dictionary;
    SetupSave& setupSave;
    KeyFeed& keyFeed;
    NextWordWalk& nextWordWalk;
    PopupGeometry& geometry;
    textmode::ScreenSave& screenSave;
};

// Runs the window until Esc.
void setupWindow(Cpu& cpu, SetupWindowParts& data);

}  // namespace lexavo::popups
