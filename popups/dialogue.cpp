/*
 * Turns window-relative rows and columns into text, numbers and highlights, and BIOS key words
 * into digits, yes answers and list steps. The list row stays in the caller's variable:
 * moveListCursor changes it and takes the mark off, and the caller marks the row again when it
 * redraws. Nothing is kept here between calls.
 */
#include "popups/dialogue.h"

#include <cstring>

#include "dictionary/editing.h"
#include "popups/window.h"
#include "textmode/keyboard.h"
#include "textmode/screen.h"

namespace lexavo::popups::dialogue {

using namespace dictionary;

void putWindowBytes(Cpu& cpu, const PopupGeometry& g, const uint8_t* text, uint16_t row, uint16_t column) {
    putWindowText(cpu, g, reinterpret_cast<const char*>(text), row, column);
}

void putWindowNumber(Cpu& cpu, const PopupGeometry& g, int32_t number, uint16_t row, uint16_t column) {
    // Exactly enough for the longest case, "-2147483648": 11 characters and the 0 byte. The digits
    // are filled in from the end.
    char digits[12];
    char* at = digits + sizeof digits - 1;
    *at = 0;
    const bool negative = number < 0;
    // Negating in 64 bits keeps the lowest int32_t from overflowing; it becomes 2147483648.
    uint32_t value = negative ? uint32_t(-int64_t(number)) : uint32_t(number);
    do {
        *--at = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (negative) *--at = '-';
    putWindowText(cpu, g, at, row, column);
}

namespace {
void fillListRow(Cpu& cpu, const PopupGeometry& g, uint16_t row, uint16_t attribute) {
    const uint16_t screenRow = uint16_t(g.top + ListFirstRow + row);
    textmode::fillAttribute(cpu, attribute, screenRow, uint16_t(g.left + ListColumn), screenRow,
                            uint16_t(g.left + ListColumn + ListWidth - 1));
}
}  // namespace

void markListRow(Cpu& cpu, const PopupGeometry& g, uint16_t row) { fillListRow(cpu, g, row, g.markAttr); }
void unmarkListRow(Cpu& cpu, const PopupGeometry& g, uint16_t row) { fillListRow(cpu, g, row, g.textAttr); }

ListStep moveListCursor(Cpu& cpu, const PopupGeometry& g, uint16_t keyWord, uint16_t& row) {
    constexpr uint16_t LastRow = 4;
    switch (keyWord) {
    case textmode::keys::Up:
        // The mark comes off even when the row can't move, so the caller must mark a row again
        // after BeforeFirstRow too.
        unmarkListRow(cpu, g, row);
        if (row == 0) return ListStep::BeforeFirstRow;
        --row;
        return ListStep::Moved;
    case textmode::keys::Down:
        unmarkListRow(cpu, g, row);
        if (row == LastRow) return ListStep::AfterLastRow;
        ++row;
        return ListStep::Moved;
    case textmode::keys::PageUp: return ListStep::PageUp;
    case textmode::keys::PageDown: return ListStep::PageDown;
    default: return ListStep::NotMine;
    }
}

void putRowNumbers(Cpu& cpu, const PopupGeometry& g) {
    static constexpr const char* Numbers[] = {"1-", "2-", "3-", "4-", "5-"};
    for (uint16_t n = 0; n < 5; ++n) putWindowText(cpu, g, Numbers[n], uint16_t(ListFirstRow + n), 1);
}

uint16_t digitOf(uint16_t keyWord) {
    // The range alone would let in words such as 0x0340, so the scan code must also be the digit
    // plus 1: 0x0231 gives 1, while 0x0340 gives 0.
    return keyWord >= keys::Digit1 && keyWord <= keys::Digit5 && (keyWord >> 8) == (keyWord & 0xFF) - '0' + 1
               ? uint16_t((keyWord & 0xFF) - '0')
               : 0;
}

// The whole key word is compared, so Enter, Esc and other keys count as no.
bool isYes(uint16_t keyWord) { return keyWord == keys::SmallY || keyWord == keys::CapitalY; }

void showHelp(Cpu& cpu, DictionaryWindowParts& d, HelpText text) {
    // Returns once the viewer's page is 0, with the window cleared, hence the frame is drawn after
    // it.
    viewHelpText(cpu, d.help, d.geometry, d.paths, text);
    drawWordPhraseWindow(cpu, d.geometry);
}

void reportEditResult(Cpu& cpu, const PopupGeometry& g, int16_t result) {
    const char* text = result == WriteFailed ? " Disk error! Dictionary not changed. "
                       : result == FilesFull ? " The dictionary files are full. "
                                             : nullptr;
    // Results other than these two failures return at once, without waiting for a key.
    if (!text) return;
    clearMessageLine(cpu, g);
    // Centred between the borders; a text longer than InsideWidth would make the unsigned
    // difference wrap.
    putWindowText(cpu, g, text, MessageLineRow,
                          uint16_t(InsideFirstColumn + (InsideWidth - std::strlen(text)) / 2));
    textmode::readKey(cpu);
    clearMessageLine(cpu, g);
}

}  // namespace lexavo::popups::dialogue
