// The help and grammar viewer: a read-only view of a language's help text
// (.hlp, F1) or grammar text (.grm, F2) inside the pop-up window, a page of
// 12 lines at a time, with PgDn and PgUp and link fields.
//
// The text files: lines of 39 characters and CR LF, 41 bytes; pages of 12
// lines, 492 bytes, page n (from 1) at byte (n - 1) * 492. The file is read
// as a text-mode stream, one character at a time through DOS: CR bytes are
// dropped and a Ctrl-Z ends the text. Characters 1 to 38 of a line are
// shown at window columns 1 to 38; character 39 takes part in finding
// fields but is never shown.
//
// A link field is a run of two or more capitals A-Z within a line; the
// character after the run names its target page (byte - 48: '1' to '9' name
// pages 1 to 9, '0' closes the viewer) and is shown as a blank. Up and Down
// move a highlight over the fields of the page, Enter follows the
// highlighted one, Esc leaves.
//
// Beyond the file layout: page offsets are formed in 32 bits, so every page
// of a long file (and every target page a stray byte names) is reached at
// its own offset; a page past the end of the text shows blank and counts as
// the last. Only the first ten fields of a page get a slot and a highlight;
// later runs still show their target character as a blank. A run of
// capitals that reaches the end of its line without a target character is
// no field, so a field's row and columns always come from one line.
#pragma once

#include <cstdint>

#include "dictionary/dictionary_paths.h"
#include "popups/popup_state.h"
#include "textmode/machine_types.h"

namespace lexavo::popups {

using textmode::Cpu;
using textmode::Le16;

inline constexpr uint16_t HelpLineBytes = 41;   // 39 characters, CR, LF
inline constexpr uint16_t HelpPageLines = 12;
inline constexpr uint16_t HelpPageBytes = HelpPageLines * HelpLineBytes;   // 492
inline constexpr uint16_t HelpLineReads = 40;   // characters read of a line at most (CR dropped, LF last)
inline constexpr uint16_t HelpShownColumns = 38;
inline constexpr uint16_t HelpFieldSlots = 10;

// One field of the shown page, slots in the order the fields end while the
// page is read. target 0: no field in this slot.
struct HelpField {
    uint8_t row;           // page line 1-12, the window row
    uint8_t firstColumn;   // window column of the first capital
    uint8_t lastColumn;    // ... and of the last
    uint8_t target;        // target page
};
static_assert(sizeof(HelpField) == 4 && alignof(HelpField) == 1);

// The viewer's state in kelva's data area.
struct HelpViewer {
    HelpField fields[HelpFieldSlots];
    Le16 file;       // the open text file's handle; 0FFFFh when it did not open or is closed
    Le16 page;       // the page shown
    Le16 lastPage;   // 1 when the page shown is the last
    Le16 endOfText;      // 1: the text stream met the end of the file, a Ctrl-Z or a failed read
    uint8_t character;   // DOS reads each character here
    uint8_t line[HelpLineReads + 1];   // the line being read, NUL-terminated when shown
};
static_assert(sizeof(HelpViewer) == 90 && alignof(HelpViewer) == 1);

// The viewer's frame in textAttr: " Help " or " Grammar Help " on the top
// border and "ESC-Exit" on the bottom one.
void drawHelpFrame(Cpu& cpu, const PopupGeometry& g);
void drawGrammarFrame(Cpu& cpu, const PopupGeometry& g);

// Opens the text file at path (one of the help and grammar buffers of
// DictionaryPaths) read-only, shows pages from firstPage on until the user
// leaves, and closes the file.
void showHelpFile(Cpu& cpu, HelpViewer& v, const PopupGeometry& g, uint16_t firstPage, const uint8_t* path);

// Reads and shows one page, fills the field slots, sets lastPage.
void showHelpPage(Cpu& cpu, HelpViewer& v, const PopupGeometry& g, uint16_t page, uint16_t& lastPage);

// The highlight and the keys on the shown page. On return page holds the
// next page to show, 0 to leave.
void browseHelpPage(Cpu& cpu, HelpViewer& v, const PopupGeometry& g, uint16_t& page, uint16_t lastPage);

// What F1 and F2 do in every window: the pop-up window cleared, the
// viewer's frame, the help or grammar file of the current language from
// page 1, and the window cleared again for the caller to redraw its own.
enum class HelpText : uint8_t { Help, Grammar };
void viewHelpText(Cpu& cpu, HelpViewer& v, const PopupGeometry& g, const dictionary::DictionaryPaths& paths,
                  HelpText text);

}  // namespace lexavo::popups
