// The one window every pop-up of kelva draws in: 14 rows by 40 columns at
// (top, left) of the PopupGeometry each routine is given, framed in the
// window style (double horizontal, single vertical lines).
//
// Rows, relative to the window: 0 the title border, 1 the word line, 2 a
// divider, 3-7 the list area, 8 the " Message " divider, 9 the message
// line, 10 a divider, 11 and 12 the hint lines, 13 the bottom border. The
// dividers are not drawn as lines of their own: frames of growing height
// that share the top-left corner are drawn one over the other, and each
// taller one covers the bottom corners of the earlier one with its sides.
//
// These routines draw and blank only; saving the screen under the window
// and putting it back is the business of the pop-up that owns it.
#pragma once

#include <cstdint>

#include "popups/popup_state.h"
#include "textmode/machine_types.h"

namespace lexavo::popups {

using textmode::Cpu;

inline constexpr uint16_t WindowRows = 14, WindowColumns = 40;
inline constexpr uint16_t WordLineRow = 1, ListFirstRow = 3, ListLastRow = 7, MessageDividerRow = 8,
                          MessageLineRow = 9, HintFirstRow = 11, HintLastRow = 12, BottomRow = WindowRows - 1;
// The inside of the window: columns 1 to 38, between the two sides.
inline constexpr uint16_t InsideFirstColumn = 1, InsideWidth = WindowColumns - 2;

// Monochrome (video mode 7) and colour attributes of the window's text and
// of its highlights.
inline constexpr uint8_t MonochromeText = 0x0F, MonochromeMark = 0x70;
inline constexpr uint8_t ColourText = 0x1F, ColourMark = 0x4F;

// textAttr and markAttr from the BIOS video mode byte.
void setPopupColours(Cpu& cpu, PopupGeometry& g);

// The translation pop-up's window, titled " Word/Phrase to Translate " with
// the F2-Grammar hint, or " Suggested Spelling " without it.
void drawWordPhraseWindow(Cpu& cpu, const PopupGeometry& g);
void drawSuggestedSpellingWindow(Cpu& cpu, const PopupGeometry& g);

// Blanks the whole window in textAttr and moves the cursor off the screen.
void clearPopupWindow(Cpu& cpu, const PopupGeometry& g);
// Each blanks its own cells between the window's sides and nothing else.
void clearMessageLine(Cpu& cpu, const PopupGeometry& g);
void clearListArea(Cpu& cpu, const PopupGeometry& g);
void clearWordLine(Cpu& cpu, const PopupGeometry& g);
void clearHintLines(Cpu& cpu, const PopupGeometry& g);

// Writes text (a literal) in textAttr at (row, column) of the window.
void putWindowText(Cpu& cpu, const PopupGeometry& g, const char* text, uint16_t row, uint16_t column);
// The window's frame over rows 0 to bottom, all 40 columns.
void drawWindowFrame(Cpu& cpu, const PopupGeometry& g, uint16_t bottom);
// textAttr over the whole window.
void paintWindow(Cpu& cpu, const PopupGeometry& g);

}  // namespace lexavo::popups
