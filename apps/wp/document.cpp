#include "apps/wp/document.h"

#include <algorithm>
#include <cstring>

namespace apps::wp {

int lineCharacters(const Document& d) { return std::max(1, d.rightMargin - d.leftMargin - 1); }

Line lineAt(const Document& d, uint16_t start) {
    const uint16_t length = d.lengthBytes;
    const int room = lineCharacters(d);
    Line line{start, start, start, false};
    for (int i = start; i <= start + room && i < length; ++i) {
        if (d.text[i] == LineBreak) {
            line.end = uint16_t(i);
            line.next = uint16_t(i + 1);
            return line;
        }
    }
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
    line.end = line.next = uint16_t(start + room);
    return line;
}

namespace {

bool shows(const Line& line, uint16_t at) {
    if (at < line.start) return false;
    if (line.last) return true;
    if (line.end == line.next) return at < line.end;
    return at <= line.end;
}

}  // namespace

Placed placeOffset(const Document& d, uint16_t at) {
    Placed placed{lineAt(d, 0), 0};
    while (!shows(placed.line, at)) {
        placed.line = lineAt(d, placed.line.next);
        ++placed.index;
    }
    return placed;
}

Placed lineByIndex(const Document& d, int index) {
    Placed placed{lineAt(d, 0), 0};
    while (placed.index < index && !placed.line.last) {
        placed.line = lineAt(d, placed.line.next);
        ++placed.index;
    }
    return placed;
}

uint16_t offsetInLine(const Line& line, int column) {
    const int last = line.end == line.next && !line.last && line.end > line.start ? line.end - 1 : line.end;
    return uint16_t(std::clamp(line.start + column, int(line.start), last));
}

void reset(Document& d, uint8_t leftMargin, uint8_t rightMargin) {
    std::memset(static_cast<void*>(&d), 0, offsetof(Document, text));
    d.leftMargin = leftMargin;
    d.rightMargin = rightMargin;
}

bool insertByte(Document& d, uint8_t byte) {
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

bool deleteForward(Document& d) {
    const uint16_t length = d.lengthBytes;
    const uint16_t at = d.cursor;
    if (at >= length) return false;
    std::memmove(d.text + at, d.text + at + 1, size_t(length - at - 1));
    d.lengthBytes = uint16_t(length - 1);
    d.modified = 1;
    return true;
}

bool deleteBackward(Document& d) {
    if (d.cursor == 0) return false;
    d.cursor = uint16_t(d.cursor - 1);
    return deleteForward(d);
}

void moveCursor(Document& d, Move move, int pageLines) {
    const Placed here = placeOffset(d, d.cursor);
    auto toLine = [&](int index) {
        const Placed there = lineByIndex(d, std::max(0, index));
        d.cursor = offsetInLine(there.line, d.goalColumn);
    };
    switch (move) {
    case Move::Left:
        if (d.cursor > 0) d.cursor = uint16_t(d.cursor - 1);
        break;
    case Move::Right:
        if (d.cursor < d.lengthBytes) d.cursor = uint16_t(d.cursor + 1);
        break;
    case Move::Home: d.cursor = here.line.start; break;
    case Move::End: d.cursor = offsetInLine(here.line, lineCharacters(d)); break;
    case Move::Up: toLine(here.index - 1); return;
    case Move::Down: toLine(here.index + 1); return;
    case Move::PageUp: toLine(here.index - pageLines); return;
    case Move::PageDown: toLine(here.index + pageLines); return;
    }
    rememberColumn(d);
}

void rememberColumn(Document& d) { d.goalColumn = uint16_t(d.cursor - placeOffset(d, d.cursor).line.start); }

}  // namespace apps::wp
