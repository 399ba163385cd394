// INT 10h text services, compared on the screen as rows of text.
#include <string>

#include "pc/bios/bios_data.h"
#include "tests/pc/bios_fixture.h"

namespace pc {
namespace {

// The helpers write through INT 10h as a program would, and read the result straight from the
// screen cells, so a check does not depend on the BIOS read services.
struct BiosVideo : BiosFixture {
    void setCursor(int row, int column) {
        Registers r;
        r.setAh(0x02);
        // DH takes the row and DL the column: row 24, column 79 becomes 184Fh.
        r.dx = uint16_t(row << 8 | column);
        call(0x10, r);
    }
    void teletype(const std::string& text) {
        for (char ch : text) {
            Registers r;
            // The cast to uint8_t matters where char is signed: a character of 80h or above would
            // otherwise extend its sign into the high byte and overwrite function 0Eh in AH.
            r.ax = uint16_t(0x0E00 | uint8_t(ch));
            call(0x10, r);
        }
    }
    // Each cell is a character byte followed by its attribute, 80 cells to a row. For row 24,
    // column 79 the index is (24 * 80 + 79) * 2 + 1 = 3999, the last byte of the 4000-byte page.
    uint8_t attributeAt(int row, int column) { return bios.screenCells()[size_t(row * 80 + column) * 2 + 1]; }
    std::string rowStart(int row, size_t n) { return bios.screenRow(row).substr(0, n); }
};

TEST_F(BiosVideo, BootLeavesMode3AndABlankScreen) {
    EXPECT_EQ(bios.videoMode(), 3);
    EXPECT_EQ(bios.videoSegment(), 0xB800);
    EXPECT_EQ(bios.columns(), 80);
    EXPECT_EQ(bios.screenRow(12), std::string(80, ' '));
    EXPECT_EQ(attributeAt(24, 79), 0x07);
    const Registers mode = callAh(0x10, 0x0F);
    EXPECT_EQ(mode.al(), 3);
    EXPECT_EQ(mode.ah(), 80);
}

TEST_F(BiosVideo, Mode7UsesTheMonochromeSegment) {
    // Planted before the mode change so that clearing the monochrome screen has something to
    // remove.
    board.memory.writeByte(FarPtr(0xB000, 0), 'X');
    Registers r;
    r.ax = 0x0007;
    call(0x10, r);
    EXPECT_EQ(bios.data().videoMode, 7);
    EXPECT_EQ(bios.videoSegment(), 0xB000);
    EXPECT_EQ(bios.screenRow(0), std::string(80, ' ')) << "mode 7 did not clear its screen";
    teletype("mono");
    // The first letter landing in the first cell also shows that the mode change put the cursor
    // back at row 0, column 0.
    EXPECT_EQ(board.memory.readByte(FarPtr(0xB000, 0)), 'm');
}

struct TeletypeCase {
    const char* name;
    int row, column;  // cursor before
    std::string text;
    int rowAfter, columnAfter;
};

TEST(Teletype, CursorMovesAsAPrinterWould) {
    // In the wrapping case x fills column 78, y fills column 79 and moves the cursor to row 4,
    // column 0, and z leaves it at column 1. On the bottom row the same wrap has no row to move
    // to, so the row stays 24 and only the column returns to 0.
    const TeletypeCase cases[] = {
        {"printable", 3, 5, "ab", 3, 7},
        {"wraps after column 79", 3, 78, "xyz", 4, 1},
        {"CR goes to column 0", 3, 40, "\r", 3, 0},
        {"LF keeps the column", 3, 40, "\n", 4, 40},
        {"BS steps back", 3, 40, "\b", 3, 39},
        {"BS at column 0 stays", 3, 0, "\b", 3, 0},
        {"BEL does not move", 3, 40, "\a", 3, 40},
        {"LF on the bottom row stays there", 24, 10, "\n", 24, 10},
        {"wrap on the bottom row stays there", 24, 79, "q", 24, 0},
    };
    for (const TeletypeCase& c : cases) {
        // A fresh machine for each case keeps the screen and cursor of one from reaching the next.
        // TestBody must be defined because it is pure virtual in gtest's Test, and since gtest
        // does not run this object, its SetUp is not called.
        struct Run : BiosVideo {
            void TestBody() override {}
        } run;
        run.setCursor(c.row, c.column);
        run.teletype(c.text);
        const CursorPosition after = run.bios.cursor();
        EXPECT_EQ(after.row, c.rowAfter) << c.name;
        EXPECT_EQ(after.column, c.columnAfter) << c.name;
    }
}

TEST_F(BiosVideo, TeletypeWritesOnlyTheCharacterAndWrapsToTheNextRow) {
    // Marks the cell where y will land, at offset (3 * 80 + 79) * 2 + 1 = 639, with an attribute
    // that must survive the write.
    board.memory.writeByte(FarPtr(0xB800, uint16_t((3 * 80 + 79) * 2 + 1)), 0x1E);
    setCursor(3, 78);
    teletype("xyz");
    EXPECT_EQ(bios.screenRow(3).substr(78), "xy");
    EXPECT_EQ(rowStart(4, 2), "z ");
    EXPECT_EQ(attributeAt(3, 79), 0x1E) << "teletype changed an attribute";
}

TEST_F(BiosVideo, ALineFeedOnTheBottomRowScrollsAndKeepsTheAttribute) {
    setCursor(0, 0);
    teletype("top line");
    setCursor(24, 0);
    teletype("bottom");
    // Recolours the bottom row after its text is written, so the line that scrolls in can be seen
    // to take the attribute found at the cursor rather than the default 07h.
    for (int column = 0; column < 80; ++column)
        board.memory.writeByte(FarPtr(0xB800, uint16_t((24 * 80 + column) * 2 + 1)), 0x1F);
    // The carriage return has to be there: a line feed keeps the column, so without it "new" would
    // begin at column 6, after "bottom".
    teletype("\r\nnew");
    EXPECT_EQ(rowStart(0, 8), "        ") << "the top line did not scroll away";
    EXPECT_EQ(rowStart(23, 6), "bottom");
    EXPECT_EQ(rowStart(24, 4), "new ");
    EXPECT_EQ(attributeAt(24, 40), 0x1F) << "the new line lost the attribute at the cursor";
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(bios.cursor(), (CursorPosition{24, 3}));
}

TEST_F(BiosVideo, BellSoundsTheSpeakerForAThirdOfASecond) {
    setCursor(5, 5);
    const Clocks start = board.now();
    teletype("\a");
    EXPECT_EQ(bios.screenRow(5), std::string(80, ' ')) << "BEL was written to the screen";
    // Only the start of the tone is recorded yet: the call returns while the speaker sounds, and
    // the end arrives while the machine idles below.
    ASSERT_EQ(board.speaker.events().size(), 1u);
    EXPECT_TRUE(board.speaker.events()[0].on);
    EXPECT_NEAR(board.speaker.events()[0].frequencyHertz, 904.0, 1.0);
    while (board.speaker.sounding()) board.idle();
    const Clocks length = board.speaker.events().back().at - start;
    // The tolerance is a little over one timer tick, about 66,288 clocks against 65,536.
    EXPECT_NEAR(double(length), double(Bios::BellClocks), double(PitClocksPerSecond / 18));
}

TEST_F(BiosVideo, ScrollUpWithZeroLinesBlanksTheWindowWithBh) {
    // Each row gets ten copies of its own letter, row 0 A up to row 24 Y, so a moved line shows
    // where it came from.
    for (int row = 0; row < 25; ++row) {
        setCursor(row, 0);
        teletype(std::string(10, char('A' + row)));
    }
    Registers blank;
    // AL = 0 blanks the whole window instead of moving it by nothing. Both corners belong to the
    // window, so columns 2 to 5 lose four letters and "CCCCCCCCCC" becomes "CC    CCCC".
    blank.ax = 0x0600;
    blank.setBh(0x4F);
    blank.cx = 0x0202;  // row 2, column 2
    blank.dx = 0x0405;  // row 4, column 5
    call(0x10, blank);
    EXPECT_EQ(rowStart(1, 10), "BBBBBBBBBB");
    EXPECT_EQ(rowStart(2, 10), "CC    CCCC");
    EXPECT_EQ(rowStart(4, 10), "EE    EEEE");
    EXPECT_EQ(rowStart(5, 10), "FFFFFFFFFF");
    EXPECT_EQ(attributeAt(3, 2), 0x4F);
    EXPECT_EQ(attributeAt(3, 6), 0x07);

    Registers up;
    up.ax = 0x0601;  // one line, window rows 10-12, columns 0-3
    up.setBh(0x07);
    up.cx = 0x0A00;
    up.dx = 0x0C03;
    call(0x10, up);
    // Rows 10-12 held K, L and M. Within columns 0-3 the L moves up over the K and the M over the
    // L, and row 12 is blanked; from column 4 on each row keeps its own letter.
    EXPECT_EQ(rowStart(10, 6), "LLLLKK");
    EXPECT_EQ(rowStart(11, 6), "MMMMLL");
    EXPECT_EQ(rowStart(12, 6), "    MM");
    // The copy keeps AL = 1 and the blanking attribute in BH. U moves from row 20 to 21 and V from
    // 21 to 22, where it replaces W.
    Registers down = up;
    down.setAh(0x07);
    down.cx = 0x1400;  // rows 20-22, a window running past the right edge is clipped
    down.dx = 0x16FF;
    call(0x10, down);
    EXPECT_EQ(rowStart(20, 4), "    ");
    EXPECT_EQ(rowStart(21, 4), "UUUU");
    EXPECT_EQ(rowStart(22, 4), "VVVV");
}

TEST_F(BiosVideo, CharacterWritesLeaveTheCursorAndStopAtTheEndOfThePage) {
    setCursor(24, 78);
    Registers w;
    w.ax = 0x092A;  // '*'
    w.bx = 0x0070;
    // Far more than the two cells left from column 78 of the last row, so the write has to stop at
    // the page end, offset 80 * 25 * 2 = 4000.
    w.cx = 500;
    call(0x10, w);
    EXPECT_EQ(bios.screenRow(24).substr(78), "**");
    EXPECT_EQ(attributeAt(24, 79), 0x70);
    EXPECT_EQ(board.memory.readByte(FarPtr(0xB800, 4000)), ' ') << "written past the page";
    EXPECT_EQ(bios.cursor(), (CursorPosition{24, 78}));
    const Registers read = callAh(0x10, 0x08);
    EXPECT_EQ(hex4(read.ax), hex4(0x702A));
    Registers chars;
    chars.ax = 0x0A2D;  // '-' without attribute
    chars.cx = 1;
    call(0x10, chars);
    // The attribute 70h from the earlier write is still there with the new character, since
    // function 0Ah replaces the character byte alone.
    EXPECT_EQ(hex4(callAh(0x10, 0x08).ax), hex4(0x702D));
}

TEST_F(BiosVideo, ACursorParkedOffTheScreenIsKeptAsGivenAndNotShown) {
    EXPECT_TRUE(bios.cursorVisible());
    // Row 80 is past the last row, 24, while column 25 would be valid. The position must read back
    // unchanged, not clamped.
    setCursor(80, 25);
    const Registers r = callAh(0x10, 0x03);
    EXPECT_EQ(r.dh(), 80);
    EXPECT_EQ(r.dl(), 25);
    EXPECT_EQ(hex4(r.cx), hex4(0x0607));
    EXPECT_FALSE(bios.cursorVisible());
    // Back on the screen first, so that the shape alone can hide the cursor in the last check.
    setCursor(24, 79);
    EXPECT_TRUE(bios.cursorVisible());
    Registers off;
    off.setAh(0x01);
    // Bit 5 of CH, here 20h, turns the cursor off whatever its position.
    off.cx = 0x2000;
    call(0x10, off);
    EXPECT_FALSE(bios.cursorVisible()) << "a cursor switched off by its shape";
}

}  // namespace
}  // namespace pc
