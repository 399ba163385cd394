#include "popups/setup.h"

#include <algorithm>
#include <cstring>

#include "dictionary/store.h"
#include "popups/window.h"
#include "textmode/bios.h"
#include "textmode/dos.h"
#include "textmode/keyboard.h"
#include "textmode/screen.h"

namespace lexavo::popups {

using dictionary::DictionaryFile;
using dictionary::PathBytes;

namespace {

constexpr const char* PathSets[LanguageCount][LanguageFileCount] = {
    {"c:\\danish\\daneng.ndx", "c:\\danish\\daneng.rec", "c:\\danish\\daneng.sfx", "c:\\danish\\daneng.sbs",
     "c:\\danish\\daneng.hlp", "c:\\danish\\daneng.grm"},
    {"c:\\spanish\\engspa.ndx", "c:\\spanish\\engspa.rec", "c:\\spanish\\engspa.sfx", "c:\\spanish\\engspa.sbs",
     "c:\\spanish\\engspa.hlp", "c:\\spanish\\engspa.grm"},
    {"c:\\german\\gereng.ndx", "c:\\german\\gereng.rec", "c:\\german\\gereng.sfx", "c:\\german\\gereng.sbs",
     "c:\\german\\gereng.hlp", "c:\\german\\gereng.grm"},
    {"c:\\kelva\\poreng.ndx", "c:\\kelva\\poreng.rec", "c:\\kelva\\poreng.sfx", "c:\\kelva\\poreng.sbs",
     "c:\\kelva\\poreng.hlp", "c:\\kelva\\poreng.grm"},
    {"c:\\russian\\ruseng.ndx", "c:\\russian\\ruseng.rec", "c:\\russian\\ruseng.sfx", "c:\\russian\\ruseng.sbs",
     "c:\\russian\\ruseng.hlp", "c:\\russian\\ruseng.grm"},
};

constexpr const char* LanguageLines[LanguageCount] = {
    " 5 -  Current Language:       DANISH", " 5 -  Current Language:      SPANISH",
    " 5 -  Current Language:       GERMAN", " 5 -  Current Language:   PORTUGUESE",
    " 5 -  Current Language:      RUSSIAN",
};
constexpr char UnknownLanguageLine[] = " 5 -  Current Language:       ERROR!";
constexpr char UnknownAfterSwitchLine[] = " 5 -  Current Language:   ERROR!    ";

// The names a message gives a language, as its option line spells them.
constexpr const char* LanguageNames[LanguageCount] = {"DANISH", "SPANISH", "GERMAN", "PORTUGUESE", "RUSSIAN"};

constexpr char Prompt[] = "To change status press a number (1-5).";
constexpr char Incomplete[] = " files incomplete: not used.";
constexpr char NoneInstalled[] = "No other language installed.";

// Rows of the window.
constexpr uint16_t WordTranslationRow = 1, SpellCheckingRow = 3, SpellBeepRow = 4, DocumentTranslationRow = 6,
                   LanguageRow = 8, MessageRow = 10, ExitRow = 12;
// Window column of the ON or OFF word. An option line starts in column 1 and has 32 characters
// before that word, so it begins at 1 + 32 = 33. Changing the text of a line must keep this width.
constexpr uint16_t StateColumn = 33;

constexpr const char* OptionLines[4][2] = {
    {" 1 -  Word Translation          OFF", " 1 -  Word Translation          ON "},
    {" 2 -  Spell Checking            OFF", " 2 -  Spell Checking            ON "},
    {" 3 -  Spell Checking Beep       OFF", " 3 -  Spell Checking Beep       ON "},
    {" 4 -  Document Translation      OFF", " 4 -  Document Translation      ON "},
};
constexpr uint16_t OptionRows[4] = {WordTranslationRow, SpellCheckingRow, SpellBeepRow, DocumentTranslationRow};

// Options 1 to 4 and how they go together: switching one on switches the
// options of `onWith` on and those of `offWith` off; switching it off
// switches those of `offAlso` off too. Spell Checking Beep changes only
// while spell checking is on, and Document Translation starts with a walk
// that measures the application's margins. The sets are bits 0 to 3, one
// for each option.
struct ToggleOption {
    uint8_t Settings::*setting;
    int8_t needs;   // the option that must be on for this one to change, or -1
    uint8_t onWith, offWith, offAlso;
    bool measuresMargins;
};
constexpr ToggleOption ToggleOptions[4] = {
    {&Settings::wordTranslation, -1, 0b0000, 0b1110, 0b0000, false},
    {&Settings::spellChecking, -1, 0b0100, 0b1001, 0b0100, false},
    {&Settings::spellBeep, 1, 0b0000, 0b0000, 0b0000, false},
    {&Settings::documentTranslation, -1, 0b0000, 0b0111, 0b0000, true},
};

namespace key {
// Scan code in the high byte and ASCII code in the low byte, as the BIOS returns a key: 0x0231 is
// scan code 2 with '1' (0x31). The whole word is compared, so a digit from the numeric keypad,
// which has another scan code, does not match.
constexpr uint16_t One = 0x0231, Two = 0x0332, Three = 0x0433, Four = 0x0534, Five = 0x0635;
}

bool isLanguage(uint16_t language) { return language < LanguageCount; }

void writeState(Cpu& cpu, const PopupGeometry& g, uint16_t option, uint8_t on) {
    putWindowText(cpu, g, on ? "ON " : "OFF", OptionRows[option], StateColumn);
}

void writeOptionLine(Cpu& cpu, const PopupGeometry& g, uint16_t option, uint8_t on) {
    putWindowText(cpu, g, OptionLines[option][on ? 1 : 0], OptionRows[option], 1);
}

// The message row holds the prompt, or what became of a language switch;
// a message shorter than the row leaves no part of the prompt behind.
void writeMessage(Cpu& cpu, const PopupGeometry& g, const char* first, const char* second = "") {
    char line[InsideWidth + 1];
    std::memset(line, ' ', InsideWidth);
    line[InsideWidth] = 0;
    const size_t a = std::min<size_t>(std::strlen(first), InsideWidth);
    std::memcpy(line, first, a);
    std::memcpy(line + a, second, std::min<size_t>(std::strlen(second), InsideWidth - a));
    putWindowText(cpu, g, line, MessageRow, 1);
}

void installPaths(SetupWindowParts& data, uint16_t language) {
    for (uint16_t k = 0; k < LanguageFileCount; ++k) {
        std::memset(data.paths.path[k], 0, PathBytes);
        std::strcpy(reinterpret_cast<char*>(data.paths.path[k]), PathSets[language][k]);
    }
}

bool exists(Cpu& cpu, const SetupWindowParts& data, DictionaryFile file) {
    return textmode::fileAttributes(cpu, pathOf(data.paths, file)) >= 0;
}

// The three files the dictionary opens on closing: a language that lacks
// one of them would have it created empty in its directory.
bool dictionaryComplete(Cpu& cpu, const SetupWindowParts& data) {
    return exists(cpu, data, DictionaryFile::Index) && exists(cpu, data, DictionaryFile::Records) &&
           exists(cpu, data, DictionaryFile::Tails);
}

// The language in use when the dictionary was closed comes back.
void restoreSavedLanguage(Cpu& cpu, SetupWindowParts& data) {
    std::memcpy(data.paths.path, data.setupSave.paths, sizeof data.setupSave.paths);
    data.settings.language = data.setupSave.language;
    const uint16_t language = data.settings.language;
    putWindowText(cpu, data.geometry, isLanguage(language) ? LanguageLines[language] : UnknownLanguageLine,
                  LanguageRow, 1);
}

// One press of the option's key: the settings first, then the window's
// state words, the option's own before the others.
void toggle(Cpu& cpu, SetupWindowParts& data, uint16_t option) {
    const ToggleOption& o = ToggleOptions[option];
    Settings& settings = data.settings;
    if (o.needs >= 0 && !(settings.*ToggleOptions[o.needs].setting)) return;
    const uint8_t on = settings.*o.setting ? 0 : 1;
    const uint8_t switchedOn = on ? o.onWith : 0;
    const uint8_t switchedOff = on ? o.offWith : o.offAlso;
    settings.*o.setting = on;
    for (uint16_t k = 0; k < 4; ++k)
        if (switchedOn >> k & 1) settings.*ToggleOptions[k].setting = 1;
    if (on && o.measuresMargins) data.keyFeed.marginWalk = 1;
    for (uint16_t k = 0; k < 4; ++k)
        if (switchedOff >> k & 1) settings.*ToggleOptions[k].setting = 0;

    writeState(cpu, data.geometry, option, on);
    for (uint16_t k = 0; k < 4; ++k)
        if (switchedOn >> k & 1) writeState(cpu, data.geometry, k, 1);
    for (uint16_t k = 0; k < 4; ++k)
        if (switchedOff >> k & 1) writeState(cpu, data.geometry, k, 0);
}

struct WindowState {
    uint8_t done = 0;
    uint8_t dictionaryClosed = 0;
    // While this is 0, Esc is ignored, so the window is not left with paths whose substitution
    // table was not found.
    uint8_t languageReady = 1;
    // Where the next press of 5 goes on from: the language shown, or one
    // that was found incomplete, so the cycle does not stop in front of it.
    uint16_t cycleFrom = 0;
};

void switchLanguage(Cpu& cpu, SetupWindowParts& data, WindowState& window) {
    window.languageReady = 0;
    if (!window.dictionaryClosed) {
        std::memcpy(data.setupSave.paths, data.paths.path, sizeof data.setupSave.paths);
        data.setupSave.language = data.settings.language;
        dictionary::closeDictionary(cpu, data.dictionary);
        window.dictionaryClosed = 1;
    }
    writeMessage(cpu, data.geometry, Prompt);

    uint16_t language = window.cycleFrom;
    if (!isLanguage(language)) {
        putWindowText(cpu, data.geometry, UnknownAfterSwitchLine, LanguageRow, 1);
        return;
    }
    language = nextLanguage(language);
    for (uint16_t tried = 1;; ++tried) {
        data.settings.language = language;
        installPaths(data, language);
        if (exists(cpu, data, DictionaryFile::Substitution)) {
            if (dictionaryComplete(cpu, data)) {
                putWindowText(cpu, data.geometry, LanguageLines[language], LanguageRow, 1);
                window.languageReady = 1;
                window.cycleFrom = language;
            } else {
                writeMessage(cpu, data.geometry, LanguageNames[language], Incomplete);
                restoreSavedLanguage(cpu, data);
                window.languageReady = 1;
                window.cycleFrom = language;
            }
            return;
        }
        if (language == German) {
            // Every language was tried and none has its table: rather than
            // a window that cannot be left, the one in use stays.
            if (tried == LanguageCount) {
                writeMessage(cpu, data.geometry, NoneInstalled);
                restoreSavedLanguage(cpu, data);
                window.languageReady = 1;
            }
            window.cycleFrom = data.settings.language;
            return;
        }
        language = nextLanguage(language);
    }
}

}  // namespace

uint16_t nextLanguage(uint16_t language) {
    switch (language) {
    case Danish: return Spanish;
    case Spanish: return Russian;
    case Russian: return Portuguese;
    case Portuguese: return German;
    case German: return Danish;
    default: return language;
    }
}

void setupWindow(Cpu& cpu, SetupWindowParts& data) {
    Settings& settings = data.settings;
    WindowState window;
    window.cycleFrom = settings.language;

    data.keyFeed.setupActive = 1;
    textmode::releaseShiftKeys(cpu);
    uint16_t cursorRow = 0, cursorColumn = 0;
    textmode::getCursor(cpu, cursorRow, cursorColumn);
    setPopupColours(cpu, data.geometry);
    textmode::saveScreen(cpu, data.screenSave);

    clearPopupWindow(cpu, data.geometry);
    drawWindowFrame(cpu, data.geometry, 9);
    putWindowText(cpu, data.geometry, " Message ", 9, 16);
    putWindowText(cpu, data.geometry, Prompt, MessageRow, 1);
    drawWindowFrame(cpu, data.geometry, 11);
    drawWindowFrame(cpu, data.geometry, BottomRow);
    putWindowText(cpu, data.geometry, " SETUP ", 0, 11);
    for (uint16_t option = 0; option < 4; ++option)
        writeOptionLine(cpu, data.geometry, option, settings.*ToggleOptions[option].setting);
    const uint16_t language = settings.language;
    putWindowText(cpu, data.geometry, isLanguage(language) ? LanguageLines[language] : UnknownLanguageLine,
                  LanguageRow, 1);
    putWindowText(cpu, data.geometry, "ESC-Exit", ExitRow, 1);
    paintWindow(cpu, data.geometry);

    while (!window.done) {
        switch (textmode::readKey(cpu)) {
        case textmode::keys::Escape:
            if (window.languageReady) window.done = 1;
            break;
        case key::One: toggle(cpu, data, 0); break;
        case key::Two: toggle(cpu, data, 1); break;
        case key::Three: toggle(cpu, data, 2); break;
        case key::Four: toggle(cpu, data, 3); break;
        case key::Five:
            switchLanguage(cpu, data, window);
            break;
        default:
            break;
        }
    }

    if (window.dictionaryClosed) {
        dictionary::loadSubstitutionTable(cpu, data.paths, data.dictionary);
        dictionary::openDictionary(cpu, data.paths, data.dictionary);
    }
    textmode::restoreScreen(cpu, data.screenSave);
    textmode::setCursor(cpu, uint8_t(cursorRow), uint8_t(cursorColumn));
    // A document step still pending belongs to the text as it was.
    data.keyFeed.nextWordSteps = 0;
    data.nextWordWalk = NextWordWalk{};
    data.keyFeed.setupActive = 0;
}

}  // namespace lexavo::popups
