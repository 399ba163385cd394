#include "resident/key_feeder.h"

#include <algorithm>
#include <cstring>

#include "popups/word_capture.h"
#include "textmode/bios.h"
#include "textmode/far_memory.h"
#include "textmode/interrupts.h"
#include "textmode/keyboard.h"

namespace lexavo::resident {

namespace {

namespace tm = textmode;

// Stores one key word; false when the BIOS buffer was full and refused it.
bool send(Cpu& cpu, uint16_t keyWord) {
    return tm::storeKey(cpu, tm::scanCodeOf(keyWord), tm::characterOf(keyWord)) == 0;
}

// A counter that counts down: true on the call that brings it to 0, which
// reloads it.
bool fires(uint8_t& counter, uint8_t reload) {
    if (counter > 1) {
        --counter;
        return false;
    }
    counter = reload;
    return true;
}

uint16_t lengthOf(const uint8_t* text) { return uint16_t(std::strlen(reinterpret_cast<const char*>(text))); }

void append(uint8_t* text, uint16_t capacity, const uint8_t* more) {
    const uint16_t length = lengthOf(text);
    std::strncat(reinterpret_cast<char*>(text), reinterpret_cast<const char*>(more), size_t(capacity - 1 - length));
}

// In document translation the walk to the next word was counted on the
// screen as it is now. When that word is on a later line, the blanks up to
// the margin grow or shrink by what the replacement adds: the typed text
// less the cells erased. (A cancelled pop-up moves nothing.) The count stays
// within 1 to 255 instead of wrapping.
void correctNextWordSteps(KeyFeed& f, bool willErase) {
    if (f.nextWordSteps == 0 || f.nextWordOnNextLine != 1) return;
    const int erased = willErase ? f.backspaceCount + f.deleteCount : 0;
    const int steps = f.nextWordSteps - (lengthOf(f.text) - erased);
    f.nextWordSteps = uint8_t(std::clamp(steps, 1, 255));
    f.nextWordOnNextLine = 0;
}

// A key refused by a full buffer goes again on the next tick: the counter
// that fired for it is left to fire once more.
void retryNextTick(uint8_t& counter) { counter = 1; }

bool typeOneCharacter(Cpu& cpu, KeyFeed& f) {
    if (f.typeIndex >= sizeof f.text || !send(cpu, f.text[f.typeIndex])) return false;
    ++f.typeIndex;
    --f.typeCount;
    return true;
}

// Phase 1. The cursor is read before the next right arrow goes, and only
// once the application has taken the arrow before, so every reading shows
// where the arrows sent so far have led and no arrow is sent past the wrap.
// walkStartRow holds the start row plus one, so that 0 goes on meaning
// "none recorded" for a walk that starts on row 0.
void endWalk(KeyFeed& f) {
    f.marginWalk = 0;
    f.walkStartRow = 0;
}

void walkToMargin(Cpu& cpu, KeyFeed& f) {
    if (tm::keyReady(cpu) != 0) return;
    uint16_t row = 0, column = 0;
    tm::getCursor(cpu, row, column);
    if (f.walkStartRow == 0) {
        f.walkStartRow = uint16_t(row + 1);
        f.walkLastColumn = column;
    } else if (uint16_t(row + 1) > f.walkStartRow) {
        // Wrapped to a lower row: the column before is the last one of a line.
        f.rightMargin = uint8_t(f.walkLastColumn + 1);
        f.leftMargin = uint8_t(column);
        endWalk(f);
        return;
    } else if (row == f.walkRow && column == f.walkColumn) {
        // The arrow did not move the cursor: this application does not wrap
        // here. The margins stay; the arrows that moved it are taken back.
        if (f.walkSteps != 0) --f.walkSteps;
        endWalk(f);
        return;
    } else {
        f.walkLastColumn = column;
    }
    f.walkRow = row;
    f.walkColumn = column;
    if (f.walkSteps >= MarginWalkLimit) {
        endWalk(f);
        return;
    }
    if (send(cpu, RightArrowKey)) ++f.walkSteps;
}

void erase(Cpu& cpu, KeyFeed& f) {
    uint8_t* count = f.deleteCount != 0 ? &f.deleteCount : f.backspaceCount != 0 ? &f.backspaceCount : nullptr;
    if (count != nullptr && fires(f.erasePace, ErasePaceTicks)) {
        if (send(cpu, count == &f.deleteCount ? DeleteKey : BackspaceKey)) --*count;
        else retryNextTick(f.erasePace);
    }
    if (f.deleteCount == 0 && f.backspaceCount == 0) {
        f.firstCharDelay = 1;
        f.erasing = 0;
    }
}

void type(Cpu& cpu, KeyFeed& f, const Settings& settings) {
    if (f.firstCharDelay != 0) {
        if (!fires(f.firstCharPace, FirstCharPaceTicks)) return;
        if (typeOneCharacter(cpu, f)) f.firstCharDelay = 0;
        else retryNextTick(f.firstCharPace);
    } else if (settings.documentTranslation != 0) {
        if (fires(f.erasePace, DocumentTypePaceTicks) && !typeOneCharacter(cpu, f)) retryNextTick(f.erasePace);
    } else {
        for (uint8_t i = 0; i < CharactersPerTick && f.typeCount != 0; ++i)
            if (!typeOneCharacter(cpu, f)) break;
    }
}

// The walk to the next word in document translation. The pop-up's count,
// made on the screen before the translation was typed, only says that a
// walk is due: once the application has taken the typed text it may have
// rewrapped the paragraph or scrolled, so the count would no longer lead
// to a word. Instead, before each arrow (and only once the application has
// taken the one before), the cursor and the cell under it are read again:
// the walk leaves the word it starts in and stops on the first character of
// the next one. An arrow that leaves the cursor where it was, or the step
// limit, ends document translation, and the arrows that moved the cursor
// are taken back. True when the cursor stands on the next word.
void endNextWordWalk(KeyFeed& f, NextWordWalk& w) {
    f.nextWordSteps = 0;
    f.nextWordOnNextLine = 0;
    w = NextWordWalk{};
}

bool walkToNextWord(Cpu& cpu, KelvaData& d) {
    KeyFeed& f = d.keyFeed;
    NextWordWalk& w = d.nextWordWalk;
    if (tm::keyReady(cpu) != 0) return false;
    uint16_t row = 0, column = 0;
    tm::getCursor(cpu, row, column);
    const uint8_t ch = tm::readByteAt(cpu, tm::FarPtr(tm::videoSegment(cpu), uint16_t(row * 160 + column * 2)));
    const bool onWord = popups::isLetter(ch) || popups::inCharSet(ch, d.wordSets.wordChars) != 0;
    if (w.started != 0 && row == f.walkRow && column == f.walkColumn) {
        // The last arrow did not move the cursor: the text ends here.
        if (w.arrows != 0) --w.arrows;
    } else if (onWord && w.leftWord != 0) {
        endNextWordWalk(f, w);
        return true;
    } else if (w.arrows < popups::NextWordStepLimit) {
        if (!onWord) w.leftWord = 1;
        w.started = 1;
        f.walkRow = row;
        f.walkColumn = column;
        if (send(cpu, RightArrowKey)) ++w.arrows;
        return false;
    }
    f.walkSteps = w.arrows;   // walked back by the feeder's next ticks
    endNextWordWalk(f, w);
    d.settings.documentTranslation = 0;
    d.settings.wordTranslation = 1;
    return false;
}

// Phase 5. The next word's pop-up is cued by raising the pop-up request
// itself, so it follows whatever translation hotkey the user defined; the
// shift flags are left to the keyboard, which keeps them true.
void idle(Cpu& cpu, KelvaData& d) {
    KeyFeed& f = d.keyFeed;
    f.typeIndex = 0;
    if (d.settings.documentTranslation == 0 || f.setupActive != 0 || f.translationActive != 0) return;
    if (f.nextWordSteps != 0 && !walkToNextWord(cpu, d)) return;
    if (d.settings.documentTranslation != 0 && fires(f.cuePace, CuePaceTicks)) {
        d.requests.popupPending = 1;
    }
}

// The keys held while a request waited, once no request waits, no pop-up
// runs and the pop-up's own keys are all typed: as many as the BIOS buffer
// takes, the rest on the next ticks, in the order typed.
void handOnHeldKeys(Cpu& cpu, KelvaData& d) {
    if (d.requests.popupPending != 0 || d.requests.inPopup != 0) return;
    HeldKeys& held = d.heldKeys;
    const uint16_t count = held.count;
    uint16_t sent = 0;
    while (sent < count && send(cpu, held.words[sent])) ++sent;
    for (uint16_t i = sent; i < count; ++i) held.words[i - sent] = held.words[i];
    held.count = uint16_t(count - sent);
}

void feedOneTick(Cpu& cpu, KelvaData& d) {
    KeyFeed& f = d.keyFeed;
    if (f.marginWalk != 0 && f.setupActive == 0) walkToMargin(cpu, f);
    else if (f.walkSteps != 0 && f.marginWalk == 0) {
        if (send(cpu, LeftArrowKey)) --f.walkSteps;
    } else if (f.erasing != 0) erase(cpu, f);
    else if (f.typeCount != 0) type(cpu, f, d.settings);
    else if (d.heldKeys.count != 0) handOnHeldKeys(cpu, d);
    else idle(cpu, d);
}

}  // namespace

// The timer handler calls this after a pop-up of the same tick has returned
// with interrupts enabled; a further tick arriving inside one of the BIOS
// calls below would run a second feeder over the same record. With IF clear
// for the whole call, that tick waits until the call is over.
void feedKeys(Cpu& cpu, KelvaData& d) {
    const bool enabled = tm::interruptsEnabled(cpu);
    tm::disableInterrupts(cpu);
    feedOneTick(cpu, d);
    if (enabled) tm::enableInterrupts(cpu);
}

void takeTranslation(KeyFeed& f, const Settings& settings, const popups::TextToType& typed) {
    constexpr uint16_t MostTextCharacters = 34;   // a ChoiceSlot's text
    std::strncpy(reinterpret_cast<char*>(f.text), reinterpret_cast<const char*>(typed.text), MostTextCharacters);
    f.text[MostTextCharacters] = 0;
    if (f.text[0] != 0) {
        append(f.text, sizeof f.text, typed.punctuation);
        if (typed.blankAfter) append(f.text, sizeof f.text, reinterpret_cast<const uint8_t*>(" "));
    }
    if (typed.capitalise == 1 && f.text[0] >= 'a' && f.text[0] <= 'z') f.text[0] = uint8_t(f.text[0] - 'a' + 'A');

    if (settings.documentTranslation != 0 && !typed.cancelled) correctNextWordSteps(f, typed.erase != 0);
    // The erase counts stand; erasing, then the text's length, in this
    // order, since the feeder may run between any two of these statements.
    if (typed.erase) f.erasing = 1;
    f.typeCount = uint8_t(lengthOf(f.text));
    if (typed.cancelled && settings.documentTranslation != 0)
        f.nextWordSteps = uint8_t(f.nextWordSteps + f.deleteCount);   // the cursor still stands inside the word
    f.translationActive = 0;
}

}  // namespace lexavo::resident
