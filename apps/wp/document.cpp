/*
 * Works out word-wrapped lines from the text on demand and bases editing and cursor movement on
 * them. A lookup starts at the anchor, steps back by paragraphs until it is at or before its
 * target, then walks forward line by line. Neither lookups nor edits move the anchor, so
 * settleAnchor must put it far enough above the cursor before an edit; otherwise later walks could
 * begin where no line starts. The cursor's position is its text offset plus padColumns, and the
 * two have to change together.
 */
#include "apps/wp/document.h"

#include <algorithm>
#include <cstring>

namespace apps::wp {

// With margins 10 and 70 a line holds 59 characters. The minimum of 1 makes a cut in lineAt
// advance even when the margins meet or cross.
int lineCharacters(const Document& d) { return std::max(1, d.rightMargin - d.leftMargin - 1); }

Line lineAt(const Document& d, uint16_t start) {
    const uint16_t length = d.lengthBytes;
    const int room = lineCharacters(d);
    Line line{start, start, start, false};
    // The scan includes start + room, so a CR right after a full line closes that line instead of
    // leaving an empty one below it.
    for (int i = start; i <= start + room && i < length; ++i) {
        if (d.text[i] == LineBreak) {
            line.end = uint16_t(i);
            line.next = uint16_t(i + 1);
            return line;
        }
    }
    // Text that ends in a CR gets one more, empty line here, with start equal to length, where the
    // cursor can stand.
    if (length - start <= room) {
        line.end = line.next = length;
        line.last = true;
        return line;
    }
    // A blank at start + room still leaves the cursor left of the margin.
    for (int i = start + room; i > start; --i) {
        if (d.text[i] == ' ') {
            line.end = uint16_t(i);
            line.next = uint16_t(i + 1);
            return line;
        }
    }
    // No blank to break at: with room for 5, "abcdefgh" from 0 is cut with end and next both 5,
    // and no character is dropped.
    line.end = line.next = uint16_t(start + room);
    return line;
}

namespace {

bool shows(const Line& line, uint16_t at) {
    if (at < line.start) return false;
    if (line.last) return true;
    // At a cut, end is already the first character of the next line, so it must not count as shown
    // on both.
    if (line.end == line.next) return at < line.end;
    return at <= line.end;
}

// The anchor, where lines are worked out from.
Placed anchored(const Document& d) { return {lineAt(d, d.anchorStart), int(d.anchorLine)}; }

// The start of the paragraph that holds the byte before a known line start
// (above 0), with its index: every paragraph start is a line start.
Placed paragraphBefore(const Document& d, const Placed& known) {
    // If this byte is a CR, it closes the paragraph wanted, so the search looks only at the bytes
    // before it.
    uint16_t start = uint16_t(known.line.start - 1);
    while (start > 0 && d.text[start - 1] != LineBreak) --start;
    Placed placed{lineAt(d, start), 0};
    int lines = 0;
    // Counts the lines between the two starts: if the known line has index 7 and three lines
    // precede it from here, this paragraph starts at index 4.
    for (Line line = placed.line; line.start < known.line.start && !line.last; line = lineAt(d, line.next)) ++lines;
    placed.index = known.index - lines;
    return placed;
}

}  // namespace

Placed placeOffset(const Document& d, uint16_t at) {
    Placed placed = anchored(d);
    while (at < placed.line.start) placed = paragraphBefore(d, placed);
    // Ends at the last line at the latest, since that line shows every offset from its start on.
    while (!shows(placed.line, at)) {
        placed.line = lineAt(d, placed.line.next);
        ++placed.index;
    }
    return placed;
}

// The index must not be negative: stepping back from offset 0 would wrap the unsigned start.
// Callers clamp it or check first.
Placed lineByIndex(const Document& d, int index) {
    Placed placed = anchored(d);
    while (index < placed.index) placed = paragraphBefore(d, placed);
    while (placed.index < index && !placed.line.last) {
        placed.line = lineAt(d, placed.line.next);
        ++placed.index;
    }
    return placed;
}

void settleAnchor(Document& d, int index) {
    const Placed placed = lineByIndex(d, std::max(0, index));
    d.anchorStart = placed.line.start;
    d.anchorLine = uint16_t(placed.index);
}

namespace {

// The cursor may stand past the end of a line's text when a blank, a CR or
// the end of the text closes the line; a line cut inside a long word is
// full to the margin.
bool mayPad(const Line& line) { return line.end < line.next || line.last; }

}  // namespace

int cursorColumn(const Document& d, const Line& line) { return d.cursor - line.start + d.padColumns; }

uint16_t offsetInLine(const Line& line, int column) {
    // A cut line from 10 to 20 stops the cursor at 19, because 20 would show on the next line;
    // closed by a blank, it allows 20.
    const int last = line.end == line.next && !line.last && line.end > line.start ? line.end - 1 : line.end;
    return uint16_t(std::clamp(line.start + column, int(line.start), last));
}

void reset(Document& d, uint8_t leftMargin, uint8_t rightMargin) {
    // Clears everything before the text, including fileName, so a name has to be set afterwards.
    // The text bytes stay, but a zero length puts them out of use.
    std::memset(static_cast<void*>(&d), 0, offsetof(Document, text));
    d.anchorStart = 0;
    d.anchorLine = 0;
    d.leftMargin = leftMargin;
    d.rightMargin = rightMargin;
    d.padColumns = 0;
}

namespace {

bool insertOne(Document& d, uint8_t byte) {
    const uint16_t length = d.lengthBytes;
    const uint16_t at = d.cursor;
    if (length >= TextCapacityBytes) return false;
    std::memmove(d.text + at + 1, d.text + at, size_t(length - at));
    d.text[at] = byte;
    d.lengthBytes = uint16_t(length + 1);
    d.cursor = uint16_t(at + 1);
    d.modified = 1;
    return true;
}

}  // namespace

bool insertByte(Document& d, uint8_t byte) {
    const uint8_t pad = byte == LineBreak ? 0 : d.padColumns;
    // Room for blanks and character is checked together, so a refused key stores nothing and keeps
    // the padding. With padColumns 3, a letter needs 4 free bytes; a CR drops the padding and
    // needs 1.
    if (d.lengthBytes + pad + 1 > TextCapacityBytes) return false;
    d.padColumns = 0;
    for (uint8_t i = 0; i < pad; ++i) insertOne(d, ' ');
    return insertOne(d, byte);
}

bool deleteForward(Document& d) {
    if (d.padColumns != 0) return false;   // nothing stored under the cursor
    const uint16_t length = d.lengthBytes;
    const uint16_t at = d.cursor;
    if (at >= length) return false;
    std::memmove(d.text + at, d.text + at + 1, size_t(length - at - 1));
    d.lengthBytes = uint16_t(length - 1);
    d.modified = 1;
    return true;
}

bool deleteBackward(Document& d) {
    if (d.padColumns != 0) {
        --d.padColumns;   // a blank that was never stored
        return true;
    }
    if (d.cursor == 0) return false;
    d.cursor = uint16_t(d.cursor - 1);
    return deleteForward(d);
}

void moveCursor(Document& d, Move move, int pageLines) {
    const Placed here = placeOffset(d, d.cursor);
    const int lastColumn = lineCharacters(d);
    // At `column` of a line: on its text, or past its end when it may pad.
    auto standAt = [&](const Line& line, int column) {
        // Aiming for column 30 on a line with 12 characters puts the cursor at its end with
        // padColumns 18.
        d.cursor = offsetInLine(line, column);
        d.padColumns = 0;
        const int textColumns = line.end - line.start;
        if (mayPad(line) && d.cursor == line.end && column > textColumns)
            d.padColumns = uint8_t(std::min(column, lastColumn) - textColumns);
    };
    auto toLine = [&](int index) { standAt(lineByIndex(d, std::max(0, index)).line, d.goalColumn); };
    switch (move) {
    case Move::Left:
        // Padding is used up before the offset moves. From a line's first column, Left goes to the
        // previous line's last column, padding if that line allows it.
        if (d.padColumns != 0) --d.padColumns;
        else if (d.cursor == here.line.start && here.index > 0) standAt(lineByIndex(d, here.index - 1).line, lastColumn);
        else if (d.cursor > 0) d.cursor = uint16_t(d.cursor - 1);
        break;
    case Move::Right:
        if (d.cursor == here.line.end && mayPad(here.line)) {
            if (cursorColumn(d, here.line) < lastColumn) ++d.padColumns;
            else if (!here.line.last) standAt(lineAt(d, here.line.next), 0);
        } else if (d.cursor < d.lengthBytes) {
            d.cursor = uint16_t(d.cursor + 1);
        }
        break;
    case Move::Home: standAt(here.line, 0); break;
    case Move::End: standAt(here.line, here.line.end - here.line.start); break;
    // Vertical moves return before rememberColumn, so passing through a short or cut line does not
    // lose the column aimed for.
    case Move::Up: toLine(here.index - 1); return;
    case Move::Down: toLine(here.index + 1); return;
    case Move::PageUp: toLine(here.index - pageLines); return;
    case Move::PageDown: toLine(here.index + pageLines); return;
    }
    rememberColumn(d);
}

void rememberColumn(Document& d) { d.goalColumn = uint16_t(cursorColumn(d, placeOffset(d, d.cursor).line)); }

}  // namespace apps::wp
