/*
 * Turns window-relative rows and columns into screen positions by adding the geometry's top and
 * left, then draws or blanks text-mode cells there. Text and fills take their colour from
 * textAttr, so setPopupColours has to fill the geometry before anything is drawn. The window
 * routines lay frames first, then title and hints, and paint the attribute last.
 */
#include "popups/window.h"

#include "textmode/bios.h"
#include "textmode/screen.h"

namespace lexavo::popups {

namespace {

constexpr char InsideBlanks[] = "                                      ";
static_assert(sizeof InsideBlanks - 1 == InsideWidth);

// Writes 38 blanks from column 1 to column 38, so the sides in columns 0 and 39 stay.
void blankInsideRow(Cpu& cpu, const PopupGeometry& g, uint16_t row) {
    putWindowText(cpu, g, InsideBlanks, row, InsideFirstColumn);
}

// The dividers at rows 2, 8 and 10 out of three frames, the message label
// on the row 8 divider, then the whole window with its bottom border.
void drawTranslationFrames(Cpu& cpu, const PopupGeometry& g) {
    // Shortest first: a shorter frame drawn after a taller one would put its bottom corners back
    // into the sides.
    drawWindowFrame(cpu, g, 2);
    drawWindowFrame(cpu, g, MessageDividerRow);
    putWindowText(cpu, g, " Message ", MessageDividerRow, 16);
    drawWindowFrame(cpu, g, 10);
    drawWindowFrame(cpu, g, BottomRow);
}

void putExitAndHelpHints(Cpu& cpu, const PopupGeometry& g) {
    putWindowText(cpu, g, "ESC-Exit", HintLastRow, 1);
    putWindowText(cpu, g, "F1-Help", HintLastRow, 16);
}

}  // namespace

void setPopupColours(Cpu& cpu, PopupGeometry& g) {
    const uint8_t mode = textmode::videoMode(cpu);
    g.textAttr = mode == textmode::MonochromeMode ? MonochromeText : ColourText;
    g.markAttr = mode == textmode::MonochromeMode ? MonochromeMark : ColourMark;
}

void putWindowText(Cpu& cpu, const PopupGeometry& g, const char* text, uint16_t row, uint16_t column) {
    textmode::putText(cpu, text, g.textAttr, uint16_t(g.top + row), uint16_t(g.left + column));
}

void drawWindowFrame(Cpu& cpu, const PopupGeometry& g, uint16_t bottom) {
    textmode::drawFrame(cpu, g.top, g.left, uint16_t(g.top + bottom), uint16_t(g.left + WindowColumns - 1),
                        textmode::WindowFrame);
}

void paintWindow(Cpu& cpu, const PopupGeometry& g) {
    textmode::fillAttribute(cpu, g.textAttr, g.top, g.left, uint16_t(g.top + BottomRow),
                            uint16_t(g.left + WindowColumns - 1));
}

void drawWordPhraseWindow(Cpu& cpu, const PopupGeometry& g) {
    drawTranslationFrames(cpu, g);
    // The title has to follow the frames, since each of them draws row 0 again.
    putWindowText(cpu, g, " Word/Phrase to Translate ", 0, 7);
    putExitAndHelpHints(cpu, g);
    putWindowText(cpu, g, "F2-Grammar", HintFirstRow, 1);
    paintWindow(cpu, g);
}

void drawSuggestedSpellingWindow(Cpu& cpu, const PopupGeometry& g) {
    drawTranslationFrames(cpu, g);
    putWindowText(cpu, g, " Suggested Spelling ", 0, 9);
    putExitAndHelpHints(cpu, g);
    paintWindow(cpu, g);
}

void clearPopupWindow(Cpu& cpu, const PopupGeometry& g) {
    textmode::clearWindow(cpu, g.top, g.left, uint16_t(g.top + BottomRow), uint16_t(g.left + WindowColumns - 1));
    paintWindow(cpu, g);
    textmode::setCursor(cpu, textmode::HiddenCursorRow, textmode::HiddenCursorColumn);
}

void clearMessageLine(Cpu& cpu, const PopupGeometry& g) { blankInsideRow(cpu, g, MessageLineRow); }

void clearListArea(Cpu& cpu, const PopupGeometry& g) {
    const uint16_t top = uint16_t(g.top + ListFirstRow), bottom = uint16_t(g.top + ListLastRow);
    // The corners are inclusive and the inside starts at column 1, so its last column equals its
    // width: with left at 40 the area runs from column 41 to 78.
    const uint16_t left = uint16_t(g.left + InsideFirstColumn), right = uint16_t(g.left + InsideWidth);
    textmode::clearWindow(cpu, top, left, bottom, right);
    textmode::fillAttribute(cpu, g.textAttr, top, left, bottom, right);
}

// Needed before a new word is written, or the tail of a longer one would show behind it.
void clearWordLine(Cpu& cpu, const PopupGeometry& g) { blankInsideRow(cpu, g, WordLineRow); }

// browseWords picks its hints by mode and by whether the word was found, so it blanks both rows
// between passes; otherwise F4-Change could outlast the match.
void clearHintLines(Cpu& cpu, const PopupGeometry& g) {
    blankInsideRow(cpu, g, HintFirstRow);
    blankInsideRow(cpu, g, HintLastRow);
}

}  // namespace lexavo::popups
