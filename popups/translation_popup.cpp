#include "popups/translation_popup.h"

#include <algorithm>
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

constexpr int16_t Cancelled = -1;
constexpr int16_t SpellBeepCount = 15000;
constexpr uint16_t WordColumn = 3, WordWidth = 34;
constexpr uint16_t HalfColumns = 40, UpperRows = 12;
constexpr uint16_t LowerTop = 11, RightLeft = 40;

uint16_t lengthOf(const uint8_t* text) { return uint16_t(std::strlen(reinterpret_cast<const char*>(text))); }

bool isRestartMarker(const uint8_t* text) {
    return std::strcmp(reinterpret_cast<const char*>(text), dictionary::RestartMarker) == 0;
}

// A returned text (a ChoiceSlot or the empty text) into the word buffer.
void takeWord(TranslationPopupValues& v, const uint8_t* chosen) {
    std::strncpy(reinterpret_cast<char*>(v.word), reinterpret_cast<const char*>(chosen), WordWidth);
    v.word[WordWidth] = 0;
}

void append(uint8_t* text, uint16_t capacity, const uint8_t* more) {
    const uint16_t length = lengthOf(text);
    std::strncat(reinterpret_cast<char*>(text), reinterpret_cast<const char*>(more), size_t(capacity - 1 - length));
}

void dropTrailingBlanks(uint8_t* text) {
    uint16_t length = lengthOf(text);
    while (length > 0 && text[length - 1] == ' ') text[--length] = 0;
}

void showWord(Cpu& cpu, const PopupGeometry& g, const TranslationPopupValues& v) {
    dictionary::dialogue::putWindowBytes(cpu, g, v.word, WordLineRow, WordColumn);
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

// The word list on the captured word; in spell checking the chosen word is
// typed with the captured punctuation and a blank.
void capturedPass(Cpu& cpu, TranslationPopupParts& d, bool spellMode) {
    TranslationPopupValues& v = d.translation;
    showWord(cpu, d.geometry, v);
    takeWord(v, dictionary::browseWords(cpu, d.windows, v.word));
    if (v.word[0] == 0) {
        v.outcome = uint16_t(Cancelled);
    } else if (spellMode) {
        uint8_t* text = d.keyFeed.text;
        std::strcpy(reinterpret_cast<char*>(text), reinterpret_cast<const char*>(v.word));
        append(text, sizeof d.keyFeed.text, v.punctuation);
        append(text, sizeof d.keyFeed.text, reinterpret_cast<const uint8_t*>(" "));
    }
    showWord(cpu, d.geometry, v);
    clearListArea(cpu, d.geometry);
    blankListHints(cpu, d.geometry, false);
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
            dictionary::dialogue::showHelp(cpu, d.windows, HelpText::Help);
        } else if (key == tm::EditF2) {
            dictionary::dialogue::showHelp(cpu, d.windows, HelpText::Grammar);
        } else if (key == tm::EditEscape) {
            v.outcome = uint16_t(Cancelled);
        } else {
            takeWord(v, dictionary::browseWords(cpu, d.windows, v.word));
            v.outcome = uint16_t(v.word[0] == 0 ? Cancelled : key);
            showWord(cpu, d.geometry, v);
            blankListHints(cpu, d.geometry, true);
            clearListArea(cpu, d.geometry);
        }
    } while (key == tm::EditF1 || key == tm::EditF2);
}

// In document translation the walk to the next word was counted on the
// screen as it is now. When that word is on a later line, the blanks up to
// the margin grow or shrink by what the replacement adds: the typed text
// less the cells erased. (A cancelled pop-up, or a restart's marker, moves
// nothing.) The count stays within 1 to 255 instead of wrapping.
void correctNextWordSteps(KeyFeed& f, bool willErase) {
    if (f.nextWordSteps == 0 || f.nextWordOnNextLine != 1) return;
    const int erased = willErase ? f.backspaceCount + f.deleteCount : 0;
    const int steps = f.nextWordSteps - (lengthOf(f.text) - erased);
    f.nextWordSteps = uint8_t(std::clamp(steps, 1, 255));
    f.nextWordOnNextLine = 0;
}

}  // namespace

void translationPopup(Cpu& cpu, TranslationPopupParts& d) {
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
    // One mode for the whole pop-up: the screen is saved at the start in
    // translation, and in spell checking only once the word proves unknown.
    const bool spellMode = d.settings.spellChecking != 0 && d.requests.spellCheckRequested != 0;
    if (!spellMode) saveApplicationScreen(cpu, d);

    // Work left over from before is dropped: nothing is fed while the
    // window is up.
    f.backspaceCount = 0;
    f.deleteCount = 0;
    f.erasing = 0;
    f.typeCount = 0;
    f.typeIndex = 0;

    int16_t startColumn = 0;
    v.captured = captureWord(cpu, d.keyFeed, d.settings, d.wordSets, d.geometry, v.word, startColumn, v.punctuation);
    v.startColumn = uint16_t(startColumn);

    bool windowShown = true;
    if (spellMode) {
        if (v.word[0] == 0) {
            v.found = 1;
        } else {
            // As typed, or in small letters, the old spelling, or part by part.
            v.found = dictionary::spellingKnown(cpu, d.dictionary, d.spellCheck, v.word) ? 1 : 0;
        }
        if (v.found != 0) {
            v.captured = 0;
            windowShown = false;
        } else {
            ++f.backspaceCount;   // the blank typed after the word
            if (d.settings.spellBeep != 0) tm::beep(cpu, SpellBeepCount);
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
        if (v.captured == 0 && d.settings.documentTranslation != 0) {
            d.settings.documentTranslation = 0;
            d.settings.wordTranslation = 1;
        }

        do {
            if (v.captured == 1) capturedPass(cpu, d, spellMode);
            else typedPass(cpu, d);
            if (!spellMode) {
                if (int16_t(v.outcome) != Cancelled) dictionary::lookUpWord(cpu, d.windows, v.word, f.text);
                if (v.punctuation[0] != 0 && f.text[0] != 0 && !isRestartMarker(f.text))
                    append(f.text, sizeof f.text, v.punctuation);
            }
            if (f.text[0] == 0) v.outcome = uint16_t(Cancelled);
            if (int16_t(v.outcome) == Cancelled) f.text[0] = 0;
            clearListArea(cpu, d.geometry);
        } while (isRestartMarker(f.text));
    }

    if (v.capitalise == 1 && f.text[0] >= 'a' && f.text[0] <= 'z') f.text[0] = uint8_t(f.text[0] - 'a' + 'A');
    if (windowShown) {
        tm::restoreScreen(cpu, d.screenSave);
        tm::setCursor(cpu, uint8_t(v.cursorRow), uint8_t(v.cursorColumn));
    }
    d.requests.spellCheckRequested = 0;

    const bool cancelled = int16_t(v.outcome) == Cancelled;
    const bool willErase = !cancelled && v.captured == 1 && f.text[0] != 0;
    if (d.settings.documentTranslation != 0 && !cancelled) correctNextWordSteps(f, willErase);
    // The erase counts stand; erasing, then the text's length, in this
    // order, since the feeder may run between any two of these statements.
    if (willErase) f.erasing = 1;
    f.typeCount = uint8_t(lengthOf(f.text));
    if (cancelled && d.settings.documentTranslation != 0)
        f.nextWordSteps = uint8_t(f.nextWordSteps + f.deleteCount);   // the cursor still stands inside the word
    f.translationActive = 0;
}

}  // namespace lexavo::popups
