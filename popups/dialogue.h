// What the dictionary's windows share: writing into the pop-up window,
// the highlight, the key words they answer, and the messages of a failed
// change.
#pragma once

#include <cstdint>

#include "popups/dictionary_windows.h"
#include "popups/help_viewer.h"
#include "popups/popup_state.h"
#include "textmode/machine_types.h"

namespace lexavo::popups::dialogue {

using textmode::Cpu;

namespace keys {
inline constexpr uint16_t Digit1 = 0x0231, Digit5 = 0x0635;
inline constexpr uint16_t SmallY = 0x1579, CapitalY = 0x1559;
inline constexpr uint16_t F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00;
}  // namespace keys

inline constexpr uint8_t DoubleLine = 205;   // the title's horizontal line
inline constexpr uint16_t ListColumn = 3, ListWidth = 36;
// What a window returns when nothing is to be typed.
inline constexpr uint8_t EmptyText[] = "";

// Bytes of the data area (a word, a slot) at (row, column) of the window.
void putWindowBytes(Cpu& cpu, const PopupGeometry& g, const uint8_t* text, uint16_t row, uint16_t column);
// A number in decimal at (row, column) of the window.
void putWindowNumber(Cpu& cpu, const PopupGeometry& g, int32_t number, uint16_t row, uint16_t column);
// The list row (0 to 4) in the mark or the text attribute, columns 3 to 38.
void markListRow(Cpu& cpu, const PopupGeometry& g, uint16_t row);
void unmarkListRow(Cpu& cpu, const PopupGeometry& g, uint16_t row);
// The highlight's keys over the five list rows, for the word list and the
// chooser alike: Up and Down take the mark off the row and move row within
// 0 to 4. What lies beyond is the list's own business, so the key that
// would leave the rows (Up on the first, Down on the last) and PgUp and
// PgDn come back as a step for the list to take; any other key as NotMine.
enum class ListStep : uint8_t { NotMine, Moved, BeforeFirstRow, AfterLastRow, PageUp, PageDown };
ListStep moveListCursor(Cpu& cpu, const PopupGeometry& g, uint16_t keyWord, uint16_t& row);
// "1-" to "5-" down the list's left edge.
void putRowNumbers(Cpu& cpu, const PopupGeometry& g);

// A digit key of the main keyboard: 1 to 5, else 0.
uint16_t digitOf(uint16_t keyWord);
bool isYes(uint16_t keyWord);

// F1 and F2 of every dictionary window: the help or grammar text in the
// pop-up window, then the translation pop-up's window drawn again for the
// caller to write its own texts into.
void showHelp(Cpu& cpu, DictionaryWindowParts& d, HelpText text);

// A writer's result that is not EditDone, told on the message line until
// the user presses a key.
void reportEditResult(Cpu& cpu, const PopupGeometry& g, int16_t result);

}  // namespace lexavo::popups::dialogue
