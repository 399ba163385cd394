#include "popups/translation_popup.h"

#include <cstring>

#include "dictionary/spell_check.h"
#include "dictionary/store.h"
#include "popups/dialogue.h"
#include "popups/dictionary_windows.h"
#include "popups/window.h"
#include "popups/word_capture.h"
#include "textmode/bios.h"
#include "textmode/keyboard.h"
#include "textmode/line_editor.h"
#include "textmode/screen.h"
#include "textmode/speaker.h"

namespace lexavo::popups {

namespace {

namespace tm = textmode;

using dialogue::EmptyText;
constexpr int16_t Cancelled = -1;
constexpr int16_t SpellBeepCount = 15000;
constexpr uint16_t WordColumn = 3, WordWidth = 34;
constexpr uint16_t HalfColumns = 40, UpperRows = 12;
constexpr uint16_t LowerTop = 11, RightLeft = 40;

uint16_t lengthOf(const uint8_t* text) { return uint16_t(std::strlen(reinterpret_cast<const char*>(text))); }

bool isRestartMarker(const uint8_t* text) {
    return std::strcmp(reinterpret_cast<const char*>(text), RestartMarker) == 0;
}

// A returned text (a ChoiceSlot or the empty text) into the word buffer.
void takeWord(TranslationPopupValues& v, const uint8_t* chosen) {
    std::strncpy(reinterpret_cast<char*>(v.word), reinterpret_cast<const char*>(chosen), WordWidth);
    v.word[WordWidth] = 0;
}

void dropTrailingBlanks(uint8_t* text) {
    uint16_t length = lengthOf(text);
    while (length > 0 && text[length - 1] == ' ') text[--length] = 0;
}

void showWord(Cpu& cpu, const PopupGeometry& g, const TranslationPopupValues& v) {
    dialogue::putWindowBytes(cpu, g, v.word, WordLineRow, WordColumn);
}

// Over the word list's paging hint, and the typed path's prompt row.
void blankListHints(Cpu& cpu, const PopupGeometry& g, bool typedPath) {
    if (typedPath) putWindowText(cpu, g, "           ", 11, 28);
    putWindowText(cpu, g, "              ", 12, 25);
}

void saveApplicationScreen(Cpu& cpu, TranslationPopupParts& d) {
    setPopupColours(cpu, d.geometry);
    uint16_t row = 0, column = 0;
    tm::getCursor(cpu, row, column);
    d.translation.cursorRow = row;
    d.translation.cursorColumn = column;
    tm::saveScreen(cpu, d.screenSave);
}

// The word list on the captured word, which becomes the entry chosen (the
// empty text when the user left). Returns the word buffer: in spell
// checking the entry chosen is the text to type.
const uint8_t* capturedPass(Cpu& cpu, TranslationPopupParts& d) {
    TranslationPopupValues& v = d.translation;
    showWord(cpu, d.geometry, v);
    takeWord(v, browseWords(cpu, d.windows, v.word));
    if (v.word[0] == 0) v.outcome = uint16_t(Cancelled);
    showWord(cpu, d.geometry, v);
    clearListArea(cpu, d.geometry);
    blankListHints(cpu, d.geometry, false);
    return v.word;
}

// No word at the cursor: the user types one. F1 and F2 show the help and
// the grammar and come back to the prompt with the typed text still held.
void typedPass(Cpu& cpu, TranslationPopupParts& d) {
    TranslationPopupValues& v = d.translation;
    int16_t key = 0;
    do {
        putWindowText(cpu, d.geometry, "Please type in a word.", MessageLineRow, 9);
        key = tm::editLine(cpu, v.word, d.geometry.textAttr, uint16_t(d.geometry.top + WordLineRow),
                           uint16_t(d.geometry.left + WordColumn), WordWidth, 0);
        dropTrailingBlanks(v.word);
        clearMessageLine(cpu, d.geometry);
        if (key == tm::EditF1) {
            dialogue::showHelp(cpu, d.windows, HelpText::Help);
        } else if (key == tm::EditF2) {
            dialogue::showHelp(cpu, d.windows, HelpText::Grammar);
        } else if (key == tm::EditEscape) {
            v.outcome = uint16_t(Cancelled);
        } else {
            takeWord(v, browseWords(cpu, d.windows, v.word));
            v.outcome = uint16_t(v.word[0] == 0 ? Cancelled : key);
            showWord(cpu, d.geometry, v);
            blankListHints(cpu, d.geometry, true);
            clearListArea(cpu, d.geometry);
        }
    } while (key == tm::EditF1 || key == tm::EditF2);
}

}  // namespace

TextToType translationPopup(Cpu& cpu, TranslationPopupParts& d) {
    KeyFeed& f = d.keyFeed;
    TranslationPopupValues& v = d.translation;
    v = TranslationPopupValues{};

    f.translationActive = 1;
    f.nextWordSteps = 0;
    d.nextWordWalk = NextWordWalk{};
    // The hotkey's shift keys (or the cue's) are let go; the user's Caps
    // Lock, Num Lock, Scroll Lock and Insert stay as they were.
    tm::releaseShiftKeys(cpu);
    f.text[0] = 0;
    const uint8_t* chosen = EmptyText;
    // One mode for the whole pop-up: the screen is saved at the start in
    // translation, and in spell checking only once the word proves unknown.
    const bool spellMode = d.windows.settings.spellChecking != 0 && d.requests.spellCheckRequested != 0;
    if (!spellMode) saveApplicationScreen(cpu, d);

    // Work left over from before is dropped: nothing is fed while the
    // window is up.
    f.backspaceCount = 0;
    f.deleteCount = 0;
    f.erasing = 0;
    f.typeCount = 0;
    f.typeIndex = 0;

    int16_t startColumn = 0;
    v.captured =
        captureWord(cpu, d.keyFeed, d.windows.settings, d.wordSets, d.geometry, v.word, startColumn, v.punctuation);
    v.startColumn = uint16_t(startColumn);

    bool windowShown = true;
    if (spellMode) {
        if (v.word[0] == 0) {
            v.found = 1;
        } else {
            // As typed, or in small letters, the old spelling, or part by part.
            v.found = dictionary::spellingKnown(cpu, d.windows.dictionary, d.windows.spellCheck, v.word) ? 1 : 0;
        }
        if (v.found != 0) {
            v.captured = 0;
            windowShown = false;
        } else {
            ++f.backspaceCount;   // the blank typed after the word
            if (d.windows.settings.spellBeep != 0) tm::beep(cpu, SpellBeepCount);
            saveApplicationScreen(cpu, d);
        }
    }

    if (windowShown) {
        const int16_t endColumn = int16_t(startColumn + lengthOf(v.word) - 1);
        v.endColumn = uint16_t(endColumn);
        d.geometry.left = endColumn < int16_t(HalfColumns) ? RightLeft : 0;
        d.geometry.top = v.cursorRow < UpperRows ? LowerTop : 0;
        clearPopupWindow(cpu, d.geometry);
        if (spellMode) drawSuggestedSpellingWindow(cpu, d.geometry);
        else drawWordPhraseWindow(cpu, d.geometry);
        v.capitalise = v.word[0] != 0 && isUpperCase(v.word[0]) ? 1 : 0;
        // A document walk that has led to no word (past the end of the
        // text, onto a status line) ends here; otherwise every Esc at the
        // prompt would bring the next cue and the same prompt again.
        if (v.captured == 0 && d.windows.settings.documentTranslation != 0) {
            d.windows.settings.documentTranslation = 0;
            d.windows.settings.wordTranslation = 1;
        }

        // A restart (F10 in the chooser) goes round again; a pass left
        // without a choice keeps what the one before chose, so a restart
        // followed by Esc ends with nothing.
        do {
            if (v.captured == 1) {
                const uint8_t* spelling = capturedPass(cpu, d);
                if (spellMode && v.word[0] != 0) chosen = spelling;
            } else {
                typedPass(cpu, d);
            }
            if (!spellMode && int16_t(v.outcome) != Cancelled) chosen = lookUpWord(cpu, d.windows, v.word);
            if (chosen[0] == 0) v.outcome = uint16_t(Cancelled);
            if (int16_t(v.outcome) == Cancelled) chosen = EmptyText;
            clearListArea(cpu, d.geometry);
        } while (!spellMode && isRestartMarker(chosen));
    }

    if (windowShown) {
        tm::restoreScreen(cpu, d.screenSave);
        tm::setCursor(cpu, uint8_t(v.cursorRow), uint8_t(v.cursorColumn));
    }
    d.requests.spellCheckRequested = 0;

    const bool cancelled = int16_t(v.outcome) == Cancelled;
    return TextToType{chosen,
                      v.punctuation,
                      uint8_t(spellMode ? 1 : 0),
                      v.capitalise,
                      uint8_t(!cancelled && v.captured == 1 && chosen[0] != 0 ? 1 : 0),
                      uint8_t(cancelled ? 1 : 0)};
}

}  // namespace lexavo::popups
