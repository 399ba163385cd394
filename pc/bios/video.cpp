// INT 10h, the text-mode video services, over video memory at B800h (B000h
// in mode 7) and the video fields of the BIOS data area.
#include <algorithm>

#include "pc/bios/bios.h"

namespace pc {

namespace {

constexpr uint8_t BlankCharacter = ' ';
constexpr uint8_t NormalAttribute = 0x07;
// Bit 7 of a requested mode number keeps the text on the screen. setVideoMode stores it apart from
// the mode and function 0Fh joins them again: 83h sets mode 3, clears nothing and reads back as
// 83h.
constexpr uint8_t NoClearBit = 0x80;

struct TextMode {
    uint8_t number;
    uint8_t columns;
    uint16_t segment;
    uint16_t crtcPort;
    uint16_t cursorShape;
};

constexpr TextMode TextModes[] = {
    {0x00, 40, 0xB800, 0x3D4, 0x0607}, {0x01, 40, 0xB800, 0x3D4, 0x0607}, {0x02, 80, 0xB800, 0x3D4, 0x0607},
    {0x03, 80, 0xB800, 0x3D4, 0x0607}, {0x07, 80, 0xB000, 0x3B4, 0x0B0C},
};
constexpr int Pages = 8;

}  // namespace

// Each cell is a character byte followed by its attribute byte. The page is reduced to 0-7, but
// row and column are taken as given, so callers must keep them on the page. With 80 columns, page
// 1, row 2, column 5 gives 1000h + (2 * 80 + 5) * 2 = 114Ah.
FarPtr Bios::cellAddress(uint8_t page, int row, int column) const {
    const BiosDataArea& d = data();
    const uint16_t offset =
        uint16_t(uint16_t(page & (Pages - 1)) * d.videoPageBytes + (row * d.screenColumns + column) * 2);
    return FarPtr(videoSegment(), offset);
}

// An unknown mode returns before anything is written, so the mode in force stays whole. A known
// one resets the page and all cursors even when the text is kept.
void Bios::setVideoMode(uint8_t requested) {
    const uint8_t number = requested & uint8_t(~NoClearBit);
    const TextMode* mode = nullptr;
    for (const TextMode& m : TextModes)
        if (m.number == number) mode = &m;
    if (!mode) return;  // graphics modes are not part of this machine
    BiosDataArea& d = data();
    d.videoMode = mode->number;
    d.screenColumns = mode->columns;
    d.videoPageBytes = uint16_t(mode->columns == 40 ? 0x0800 : 0x1000);
    d.videoPageOffset = 0;
    for (Le16& position : d.cursorPositions) position = 0;
    d.cursorShape = mode->cursorShape;
    d.activePage = 0;
    d.crtcPort = mode->crtcPort;
    d.screenRowsMinusOne = ScreenRows - 1;
    d.characterHeight = 16;
    d.videoControl = uint8_t((d.videoControl & ~NoClearBit) | (requested & NoClearBit));
    // Bits 4-5 of the equipment word name the initial display: 30h monochrome, 10h colour with 40
    // columns, 20h colour with 80.
    const uint16_t videoBits = mode->number == 0x07 ? 0x30 : mode->columns == 40 ? 0x10 : 0x20;
    d.equipment = uint16_t((d.equipment & ~0x30) | videoBits);
    if (!(requested & NoClearBit)) {
        // The colour modes clear all eight pages, 4000h bytes with 40 columns and 8000h with 80;
        // mode 7 clears a single page of 1000h bytes.
        const size_t bytes = mode->number == 0x07 ? 0x1000 : size_t(Pages) * d.videoPageBytes;
        for (size_t i = 0; i < bytes; i += 2)
            board_.memory.writeWord(FarPtr(mode->segment, uint16_t(i)), uint16_t(NormalAttribute << 8 | BlankCharacter));
    }
}

// Reads the window as INT 10h passes it: CH/CL top left, DH/DL bottom right, AL lines, BH the
// attribute of blanked cells. It works on the active page and leaves the cursor alone.
void Bios::scrollWindow(const Registers& r, bool up) {
    const BiosDataArea& d = data();
    const int lastRow = ScreenRows - 1;
    const int lastColumn = d.screenColumns - 1;
    const int top = r.ch(), left = r.cl();
    const int bottom = std::min<int>(r.dh(), lastRow), right = std::min<int>(r.dl(), lastColumn);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    // Zero lines, or at least the window's height, blanks the whole window: the copy loops below
    // then make no pass.
    const int lines = (r.al() == 0 || r.al() >= height) ? height : r.al();
    const uint8_t page = d.activePage;
    auto copyRow = [&](int from, int to) {
        for (int column = left; column <= right; ++column)
            board_.memory.writeWord(cellAddress(page, to, column), board_.memory.readWord(cellAddress(page, from, column)));
    };
    auto blankRow = [&](int row) {
        for (int column = left; column <= right; ++column)
            board_.memory.writeWord(cellAddress(page, row, column), uint16_t(r.bh() << 8 | BlankCharacter));
    };
    if (up) {
        // Rows are copied in the direction that reads each one before it is overwritten. Scrolling
        // rows 5-9 up by 2 copies 7, 8, 9 to 5, 6, 7 in that order, then blanks 8 and 9; scrolling
        // down has to start from the bottom.
        for (int row = top; row + lines <= bottom; ++row) copyRow(row + lines, row);
        for (int row = bottom - lines + 1; row <= bottom; ++row) blankRow(row);
    } else {
        for (int row = bottom; row - lines >= top; --row) copyRow(row - lines, row);
        for (int row = top; row < top + lines; ++row) blankRow(row);
    }
}

void Bios::ringBell() {
    Board& b = board_;
    // Selects timer channel 2 as a square wave whose divisor follows low byte first, so the next
    // two writes must keep their order.
    b.out(0x43, 0xB6);
    b.out(0x42, uint8_t(BellDivisor));
    b.out(0x42, uint8_t(BellDivisor >> 8));
    b.out(0x61, uint8_t(b.speaker.readPort() | Speaker::TimerGateBit | Speaker::SpeakerDataBit));
    // The tone stops by itself, so the caller does not wait a third of a
    // second for it; a later bell extends it.
    if (bellSounding_) b.scheduler.cancel(bellOff_);
    // Stays set until the event fires, so a later bell cancels bellOff_ only while it is still
    // queued.
    bellSounding_ = true;
    bellOff_ = b.scheduler.after(BellClocks, [this] {
        bellSounding_ = false;
        // Leave alone a tone that a program has set up meanwhile.
        if (board_.pit.channel2Divisor() != BellDivisor) return;
        constexpr uint8_t Both = Speaker::TimerGateBit | Speaker::SpeakerDataBit;
        board_.out(0x61, uint8_t(board_.speaker.readPort() & ~Both));
    });
}

// Writes the character byte alone, so a cell keeps its attribute. Every case but the bell goes on
// to the scroll check and the cursor update at the end.
void Bios::teletype(uint8_t character) {
    BiosDataArea& d = data();
    // The active page, whatever BH says, as the BIOSes we follow do.
    const uint8_t page = d.activePage & (Pages - 1);
    const int columnsOnRow = d.screenColumns;
    const uint16_t position = d.cursorPositions[page];
    // A cursor parked off the screen writes at the nearest edge, never past
    // the page.
    int row = std::min<int>(position >> 8, ScreenRows - 1);
    int column = std::min<int>(uint8_t(position), columnsOnRow - 1);
    switch (character) {
    case 0x07:
        ringBell();
        return;
    case 0x08:
        // Backspace only moves the cursor: it erases nothing and stops at column 0 instead of
        // going up a row.
        if (column > 0) --column;
        break;
    case 0x0D:
        column = 0;
        break;
    case 0x0A:
        ++row;
        break;
    default:
        board_.memory.writeByte(cellAddress(page, row, column), character);
        if (++column >= columnsOnRow) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row >= ScreenRows) {
        // The row must be back on the screen before the attribute is read, and the read must come
        // before the scroll moves that cell.
        row = ScreenRows - 1;
        // The new bottom line takes the attribute under the cursor.
        const uint8_t attribute = board_.memory.readByte(cellAddress(page, row, column).plusWrapped(1));
        Registers scroll;
        // One line up over the full screen; scrollWindow reads only AX, BH, CX and DX, so the
        // other registers do not matter.
        scroll.ax = 0x0601;
        scroll.setBh(attribute);
        scroll.cx = 0;
        scroll.dx = uint16_t((ScreenRows - 1) << 8 | (columnsOnRow - 1));
        scrollWindow(scroll, true);
    }
    d.cursorPositions[page] = uint16_t(row << 8 | column);
}

void Bios::videoService(Cpu& cpu) {
    Registers& r = cpu.regs;
    BiosDataArea& d = data();
    switch (r.ah()) {
    case 0x00:
        setVideoMode(r.al());
        return;
    case 0x01:
        d.cursorShape = r.cx;
        return;
    case 0x02:
        // Not clipped: programs hide the cursor by placing it off the screen.
        d.cursorPositions[r.bh() & (Pages - 1)] = r.dx;
        return;
    case 0x03:
        r.dx = d.cursorPositions[r.bh() & (Pages - 1)];
        r.cx = d.cursorShape;
        return;
    case 0x05:
        d.activePage = r.al() & (Pages - 1);
        d.videoPageOffset = uint16_t(d.activePage * d.videoPageBytes);
        return;
    case 0x06:
    case 0x07:
        scrollWindow(r, r.ah() == 0x06);
        return;
    case 0x08: {
        const uint8_t page = r.bh() & (Pages - 1);
        const uint16_t position = d.cursorPositions[page];
        // The word read puts the character in AL and the attribute in AH. Function 02h stores
        // positions unclipped, hence the clipping here.
        r.ax = board_.memory.readWord(cellAddress(page, std::min<int>(position >> 8, ScreenRows - 1),
                                                  std::min<int>(uint8_t(position), d.screenColumns - 1)));
        return;
    }
    case 0x09:
    case 0x0A: {
        const uint8_t page = r.bh() & (Pages - 1);
        const uint16_t position = d.cursorPositions[page];
        const int row = position >> 8, column = uint8_t(position);
        // A cursor off the screen writes nothing here, whereas function 08h and teletype use the
        // nearest edge.
        if (row >= ScreenRows || column >= d.screenColumns) return;
        // Cells follow one another to the end of the page and no further.
        const int first = row * d.screenColumns + column;
        // With 80 columns, row 1, column 70 is cell 150, so at most ScreenRows * 80 - 150 cells
        // are written. The cursor does not move.
        const int count = std::min<int>(r.cx, ScreenRows * d.screenColumns - first);
        for (int i = 0; i < count; ++i) {
            // Row 0 with a column past the line's end is meant: cellAddress counts cells linearly,
            // so the run continues on the next row.
            const FarPtr cell = cellAddress(page, 0, first + i);
            board_.memory.writeByte(cell, r.al());
            if (r.ah() == 0x09) board_.memory.writeByte(cell.plusWrapped(1), r.bl());
        }
        return;
    }
    case 0x0E:
        teletype(r.al());
        return;
    case 0x0F:
        r.setAl(uint8_t(d.videoMode | (d.videoControl & NoClearBit)));
        r.setAh(uint8_t(d.screenColumns));
        r.setBh(d.activePage);
        return;
    case 0x1A:  // display combination: a VGA with a colour or a mono monitor
        // AL returns 1Ah to show that the function exists; BH = 0 means no second display.
        if (r.al() == 0x00) {
            r.setAl(0x1A);
            r.bx = d.videoMode == 0x07 ? 0x0007 : 0x0008;
        }
        return;
    default:
        return;
    }
}

}  // namespace pc
