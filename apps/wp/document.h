// The word processor's document: its text, cursor and margins, kept in the
// program's own segment, and the line layout that word wrap gives it.
//
// Lines are never stored. A line is worked out from the text whenever it is
// needed: paragraphs end in a CR byte (CR LF on disk), and a paragraph is
// broken at the last blank that keeps a line within the margins. The cursor
// is an offset into the text plus, as on a typewriter, a number of blank
// columns past the end of its line's text: the cursor moves freely up to the
// last column left of the right margin, and Right there goes on to the next
// line's first column (Left there comes back). Those blanks are stored only
// when a character is typed beyond them.
//
// So that a key costs the same in a long text as in a short one, the
// document keeps one line start it knows with its index, the anchor, a few
// lines above the cursor and no lower than the top of the screen; lines are
// worked out from there, and from paragraph starts before it when asked for
// earlier lines. An edit at one place (a character, or the blanks and the
// character typed past a line's end) changes the layout from the line before
// the edited one on, never earlier, so an anchor three lines above the
// cursor's line stays true through the edit of a key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textmode/machine_types.h"

namespace apps::wp {

inline constexpr uint16_t TextCapacityBytes = 0xB000;
inline constexpr uint8_t LineBreak = 0x0D;
inline constexpr int FileNameBytes = 80;
inline constexpr int IoBufferBytes = 512;

struct Document {
    uint8_t leftMargin;          // 00 first column of text
    uint8_t rightMargin;         // 01 one past the last column the cursor reaches
    lexavo::textmode::Le16 lengthBytes;        // 02
    lexavo::textmode::Le16 cursor;             // 04 offset into text
    lexavo::textmode::Le16 topLine;            // 06 line shown on the first row
    lexavo::textmode::Le16 goalColumn;         // 08 column Up and Down aim for
    uint8_t modified;            // 0A 1 after an edit not yet saved
    uint8_t videoMode;           // 0B
    lexavo::textmode::Le16 videoSegment;       // 0C
    char fileName[FileNameBytes];  // 0E ASCIZ, as given on the command line
    char message[FileNameBytes];   // 5E ASCIZ, shown on the status row until the next key
    uint8_t ioBuffer[IoBufferBytes];  // AE
    uint8_t text[TextCapacityBytes];  // 2AE
    char saveName[FileNameBytes];     // the name a save writes to before it replaces the file
    uint8_t padColumns;               // blank columns the cursor stands past the end of its line's text
    uint8_t reserved;
    lexavo::textmode::Le16 anchorStart;  // a line start ...
    lexavo::textmode::Le16 anchorLine;   // ... and its index
};
static_assert(offsetof(Document, rightMargin) == 0x01);
static_assert(offsetof(Document, lengthBytes) == 0x02);
static_assert(offsetof(Document, cursor) == 0x04);
static_assert(offsetof(Document, topLine) == 0x06);
static_assert(offsetof(Document, goalColumn) == 0x08);
static_assert(offsetof(Document, modified) == 0x0A);
static_assert(offsetof(Document, videoSegment) == 0x0C);
static_assert(offsetof(Document, fileName) == 0x0E);
static_assert(offsetof(Document, message) == 0x5E);
static_assert(offsetof(Document, ioBuffer) == 0xAE);
static_assert(offsetof(Document, text) == 0x2AE);
static_assert(offsetof(Document, saveName) == 0x2AE + TextCapacityBytes);
static_assert(offsetof(Document, padColumns) == 0x2AE + TextCapacityBytes + FileNameBytes);
static_assert(offsetof(Document, anchorStart) == 0x2AE + TextCapacityBytes + FileNameBytes + 2);
static_assert(sizeof(Document) == 0x2AE + TextCapacityBytes + FileNameBytes + 6);

// One line of the layout: text[start, end) is shown from the left margin;
// `next` is where the following line starts. end < next when a blank or a
// CR closes the line (the cursor may stand on it, one past the last
// character); end == next when a word longer than a line was cut.
struct Line {
    uint16_t start = 0;
    uint16_t end = 0;
    uint16_t next = 0;
    bool last = false;  // no line follows
};

// Characters a line holds: the cursor stands at most one past them and
// stays left of the right margin.
int lineCharacters(const Document& d);
Line lineAt(const Document& d, uint16_t start);
// The line that shows offset `at`, with its index from the top of the text.
struct Placed {
    Line line;
    int index = 0;
};
Placed placeOffset(const Document& d, uint16_t at);
// The line with index `index`, or the last line when the text is shorter.
Placed lineByIndex(const Document& d, int index);
// The cursor's column on its line (the line that shows it), counted from
// the left margin.
int cursorColumn(const Document& d, const Line& line);
// Keeps the line with index `index` (or the last line) as the anchor. The
// caller keeps it at least three lines above the cursor's line before an
// edit.
void settleAnchor(Document& d, int index);
// Where the cursor stands on a line when aiming for `column` (relative to
// the left margin).
uint16_t offsetInLine(const Line& line, int column);

void reset(Document& d, uint8_t leftMargin, uint8_t rightMargin);
// Edits; false when the text is full or there is nothing to delete. A
// character typed past the end of a line's text first stores the blanks the
// cursor has passed.
bool insertByte(Document& d, uint8_t byte);
bool deleteForward(Document& d);
bool deleteBackward(Document& d);

// After an edit: Up and Down aim for the column the cursor now stands in.
void rememberColumn(Document& d);

enum class Move : uint8_t { Left, Right, Up, Down, Home, End, PageUp, PageDown };
void moveCursor(Document& d, Move move, int pageLines);

}  // namespace apps::wp
