#include "popups/word_capture.h"

#include "textmode/bios.h"
#include "textmode/far_memory.h"
#include "textmode/screen.h"

namespace lexavo::popups {

namespace {

namespace tm = textmode;

constexpr uint8_t Blank = ' ';

// The character byte of a cell; a cell outside the 80x25 screen reads as a
// blank, so no walk or scan ever looks past the screen.
struct ScreenReader {
    Cpu& cpu;
    uint16_t segment;
    uint8_t at(int row, int column) const {
        if (row < 0 || row >= tm::ScreenRows || column < 0 || column >= tm::ScreenColumns) return Blank;
        return tm::readByteAt(cpu, tm::FarPtr(segment, uint16_t(row * 160 + column * 2)));
    }
};

}  // namespace

uint8_t inCharSet(uint8_t ch, const uint8_t* set) {
    for (; *set != 0; ++set)
        if (*set == ch) return 1;
    return 0;
}

uint8_t captureWord(Cpu& cpu, KeyFeed& f, Settings& settings, const WordSets& sets, const PopupGeometry& geometry,
                    uint8_t* word, int16_t& startColumn, uint8_t* punctuation) {
    const uint8_t* cursorSet = sets.cursorWordChars;
    const uint8_t* wordSet = sets.wordChars;
    const ScreenReader screen{cpu, tm::videoSegment(cpu)};
    // To the spell check the digits before ª or º belong to the word, as
    // they do to a reader (1ª, 2º).
    const bool ordinals = settings.spellChecking != 0;
    auto inWordAt = [wordSet, ordinals, &screen](int row, int column) {
        const uint8_t ch = screen.at(row, column);
        if (isLetter(ch) || inCharSet(ch, wordSet) != 0) return true;
        if (!ordinals || ch < '0' || ch > '9') return false;
        int next = column + 1;
        while (next < tm::ScreenColumns && screen.at(row, next) >= '0' && screen.at(row, next) <= '9') ++next;
        return isOrdinalMark(screen.at(row, next));
    };

    uint16_t cursorRow = 0, cursorColumn = 0;
    tm::getCursor(cpu, cursorRow, cursorColumn);
    const int row = cursorRow;
    int c = cursorColumn;
    if (settings.spellChecking != 0 && c > 0) --c;   // the space typed after the word
    const int c0 = c;
    f.backspaceCount = uint8_t(f.backspaceCount - 1);

    int stepped = 0;
    const uint8_t under = screen.at(row, c);
    if (!isLetter(under) && inCharSet(under, cursorSet) == 0 && c != 0) {
        --c;
        ++f.backspaceCount;
        stepped = 1;
    }

    // The leftward scan. After a step back it takes one character fewer, so
    // that the cells it leaves left of the cursor (backspaceCount) are never
    // more than the copy below can hold: otherwise a long run of letters
    // would leave deleteCount at length - backspaceCount = -1, that is 255
    // Deletes of the text after the word.
    const int scanLimit = CaptureScanLimit - stepped;
    int n = 0;
    while (n < scanLimit && c >= 0) {
        const uint8_t ch = screen.at(row, c);
        if (!inWordAt(row, c) && !isPunctuation(ch)) break;
        if (isPunctuation(ch)) {
            punctuation[0] = ch;
            punctuation[1] = 0;
        }
        --c;
        ++n;
        ++f.backspaceCount;
    }
    startColumn = int16_t(c0 - (stepped + (n > 0 ? n - 1 : 0)));
    f.deleteCount = f.backspaceCount;

    // The copy, from the leftmost character taken, never past column 79.
    uint8_t length = 0;
    if (n >= 1) {
        while (length < WordLimit && c < tm::ScreenColumns - 1 && inWordAt(row, c + 1)) {
            ++c;
            word[length++] = screen.at(row, c);
        }
        word[length] = 0;
    }

    if (settings.spellChecking != 0) {
        f.deleteCount = 0;
    } else {
        if (punctuation[0] != 0) f.deleteCount = 0;
        else f.deleteCount = length > f.backspaceCount ? uint8_t(length - f.backspaceCount) : 0;
        if (length > 0)
            tm::fillAttribute(cpu, geometry.markAttr, uint16_t(row), uint16_t(startColumn), uint16_t(row),
                              uint16_t(startColumn + length - 1));
    }

    // The walk to the next word: one step per right arrow the application's
    // cursor will take from where the typed text leaves it, which is the
    // first cell the erase leaves standing (after a full stop that is erased
    // and typed again, not the full stop itself). That cursor goes no
    // further right than rightMargin - 1, and the arrow there takes it to
    // leftMargin of the next row; so the walk wraps from that column.
    if (settings.documentTranslation != 0) {
        int walkRow = row;
        c = cursorColumn + f.deleteCount;
        while (!inWordAt(walkRow, c) && f.nextWordSteps < NextWordStepLimit) {
            if (c < f.rightMargin - 1) {
                ++c;
            } else if (c <= f.rightMargin) {
                f.nextWordOnNextLine = 1;
                c = f.leftMargin;
                if (++walkRow >= tm::ScreenRows) {
                    // The next row is not on the screen: nothing there to read.
                    f.nextWordSteps = NextWordStepLimit;
                    break;
                }
            }
            ++f.nextWordSteps;
        }
        if (f.nextWordSteps >= NextWordStepLimit) {
            f.nextWordSteps = 0;
            settings.documentTranslation = 0;
            settings.wordTranslation = 1;
        }
    }
    return n >= 1 ? 1 : 0;
}

}  // namespace lexavo::popups
