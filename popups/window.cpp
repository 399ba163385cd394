/*
 * Draws and blanks the pop-up window by turning window-relative rows and columns into screen
 * positions. The origin and both attributes come from the geometry record in the data area, so the
 * window must be placed and setPopupColours run before anything here draws. A window is built in a
 * fixed order: frames, then titles and hints over the borders, then one attribute pass over the
 * whole rectangle.
 */
#include "popups/window.h"

#include "resident/data_area.h"
#include "textmode/bios.h"
#include "textmode/screen.h"

namespace lexavo::popups {

namespace {

constexpr char InsideBlanks[] = "                                      ";
static_assert(sizeof InsideBlanks - 1 == InsideWidth);

resident::PopupGeometry& geometry(Cpu& cpu) { return resident::dataArea(cpu).geometry; }

void blankInsideRow(Cpu& cpu, uint16_t row) { putWindowText(cpu, InsideBlanks, row, InsideFirstColumn); }

// The dividers at rows 2, 8 and 10 out of three frames, the message label
// on the row 8 divider, then the whole window with its bottom border.
void drawTranslationFrames(Cpu& cpu) {
    drawWindowFrame(cpu, 2);
    drawWindowFrame(cpu, MessageDividerRow);
    // Has to follow the row 8 frame, whose bottom border would overwrite it; the taller frames
    // cross this row only at columns 0 and 39, so the label survives them.
    putWindowText(cpu, " Message ", MessageDividerRow, 16);
    drawWindowFrame(cpu, 10);
    drawWindowFrame(cpu, BottomRow);
}

void putExitAndHelpHints(Cpu& cpu) {
    putWindowText(cpu, "ESC-Exit", HintLastRow, 1);
    putWindowText(cpu, "F1-Help", HintLastRow, 16);
}

}  // namespace

// Word capture highlights with markAttr, so this must run before the capture as well as before
// drawing.
void setPopupColours(Cpu& cpu) {
    resident::PopupGeometry& g = geometry(cpu);
    const uint8_t mode = textmode::videoMode(cpu);
    g.textAttr = mode == textmode::MonochromeMode ? MonochromeText : ColourText;
    g.markAttr = mode == textmode::MonochromeMode ? MonochromeMark : ColourMark;
}

void putWindowText(Cpu& cpu, const char* text, uint16_t row, uint16_t column) {
    const resident::PopupGeometry& g = geometry(cpu);
    textmode::putText(cpu, text, g.textAttr, uint16_t(g.top + row), uint16_t(g.left + column));
}

void drawWindowFrame(Cpu& cpu, uint16_t bottom) {
    const resident::PopupGeometry& g = geometry(cpu);
    // Corners are inclusive, hence the -1: with left at 20 the right side stands in column 59,
    // giving 40 columns.
    textmode::drawFrame(cpu, g.top, g.left, uint16_t(g.top + bottom), uint16_t(g.left + WindowColumns - 1),
                        textmode::WindowFrame);
}

void paintWindow(Cpu& cpu) {
    const resident::PopupGeometry& g = geometry(cpu);
    textmode::fillAttribute(cpu, g.textAttr, g.top, g.left, uint16_t(g.top + BottomRow),
                            uint16_t(g.left + WindowColumns - 1));
}

void drawWordPhraseWindow(Cpu& cpu) {
    drawTranslationFrames(cpu);
    putWindowText(cpu, " Word/Phrase to Translate ", 0, 7);
    putExitAndHelpHints(cpu);
    putWindowText(cpu, "F2-Grammar", HintFirstRow, 1);
    paintWindow(cpu);
}

void drawSuggestedSpellingWindow(Cpu& cpu) {
    drawTranslationFrames(cpu);
    putWindowText(cpu, " Suggested Spelling ", 0, 9);
    putExitAndHelpHints(cpu);
    paintWindow(cpu);
}

// The borders go too, so a draw routine must run again before the window is reused.
void clearPopupWindow(Cpu& cpu) {
    const resident::PopupGeometry& g = geometry(cpu);
    textmode::clearWindow(cpu, g.top, g.left, uint16_t(g.top + BottomRow), uint16_t(g.left + WindowColumns - 1));
    paintWindow(cpu);
    textmode::setCursor(cpu, textmode::HiddenCursorRow, textmode::HiddenCursorColumn);
}

void clearMessageLine(Cpu& cpu) { blankInsideRow(cpu, MessageLineRow); }

void clearListArea(Cpu& cpu) {
    const resident::PopupGeometry& g = geometry(cpu);
    const uint16_t top = uint16_t(g.top + ListFirstRow), bottom = uint16_t(g.top + ListLastRow);
    // InsideWidth serves as the last inside column because the inside starts at column 1: with
    // left at 20, columns 21 to 58 are cleared and the side at 59 stays.
    const uint16_t left = uint16_t(g.left + InsideFirstColumn), right = uint16_t(g.left + InsideWidth);
    textmode::clearWindow(cpu, top, left, bottom, right);
    textmode::fillAttribute(cpu, g.textAttr, top, left, bottom, right);
}

void clearWordLine(Cpu& cpu) { blankInsideRow(cpu, WordLineRow); }

void clearHintLines(Cpu& cpu) {
    blankInsideRow(cpu, HintFirstRow);
    blankInsideRow(cpu, HintLastRow);
}

}  // namespace lexavo::popups
