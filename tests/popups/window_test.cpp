// The pop-up window drawn from the harness program: the two translation
// windows at both places and in both colour sets compared as rows of text
// and attributes, and each clear operation against the cells it may touch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "popups/window.h"
#include "tests/support/kelva_harness.h"
#include "tests/support/screen_text.h"
#include "textmode/bios.h"

namespace lexavo::popups {
namespace {

using lexavo::testing::KelvaHarness;
using lexavo::testing::picture;
using lexavo::testing::ScreenText;
using resident::KelvaData;

// One word holds a whole text cell, the character in the low byte and the attribute in the high
// byte, so 072Eh is 2Eh '.' under 07h.
constexpr uint16_t Background = 0x072E;   // '.' on the foreground program's screen, attribute 07h

struct WindowTest : lexavo::testing::HarnessTest {

    // Writes only the mode byte of the BIOS data area at 0040:0049; no mode is really set. That is
    // enough for segment() below, so a case can switch from colour to monochrome with one byte.
    void setVideoMode(uint8_t mode) { pc.memory().writeByte(pc::FarPtr(0x40, 0x49), mode); }
    // Mode 7 keeps its text at B000h and the colour text modes at B800h. The byte is read again on
    // each call, so setVideoMode has to come before fillScreen and screen, or they work on the
    // other segment.
    uint16_t segment() { return pc.memory().readByte(pc::FarPtr(0x40, 0x49)) == 7 ? 0xB000 : 0xB800; }
    ScreenText screen() { return ScreenText(pc.memory(), segment()); }
    // 2000 cells are 25 rows of 80, two bytes each, so the last write goes to offset 3998.
    void fillScreen(uint16_t cell) {
        for (uint16_t i = 0; i < 2000; ++i) pc.memory().writeWord(pc::FarPtr(segment(), uint16_t(2 * i)), cell);
    }
    // Runs body in the harness with the window at (top, left) and its colours set.
    void inWindow(uint16_t top, uint16_t left, const std::function<void(Cpu&, const PopupGeometry&)>& body) {
        // body is captured by reference, which holds because the action runs inside this call. The
        // window is placed first, so body already finds its position and colours in data.geometry.
        harness.addAction("window", [&](Cpu& cpu, KelvaData& data) {
            lexavo::testing::placeWindow(cpu, data, top, left);
            body(cpu, data.geometry);
        });
        const lexavo::testing::HarnessRun run = harness.run("window");
        // A fatal assertion leaves only this helper, not the test that called it; the caller still
        // goes on to compare the screen.
        ASSERT_TRUE(run.ok()) << run.problem;
    }
    // The BIOS keeps the cursor of page 0 at 0040:0050 with the column in the low byte and the row
    // in the high byte, so the word 0503h comes back as {5, 3}.
    std::pair<uint16_t, uint16_t> cursor() {
        const uint16_t position = pc.memory().readWord(pc::FarPtr(0x40, 0x50));
        return {uint16_t(position >> 8), uint16_t(position & 0xFF)};
    }
};

// fill is a string because a box-drawing character takes several bytes in UTF-8. count therefore
// counts cells, not bytes: 38 of them and the two borders make the 40 columns of the window.
std::string line(const std::string& left, const std::string& fill, int count, const std::string& right) {
    std::string text = left;
    for (int i = 0; i < count; ++i) text += fill;
    return text + right;
}

// The row numbers here are those of the clear test's rectangles: 1 is the word line, 3 to 7 the
// list area, 9 the message line, 11 and 12 the hint lines. Moving a row means changing both
// tables.
const std::vector<std::string> WordPhraseRows = {
    "╒══════ Word/Phrase to Translate ══════╕",
    line("│", ".", 38, "│"),
    line("│", "═", 38, "│"),
    line("│", ".", 38, "│"),
    line("│", ".", 38, "│"),
    line("│", ".", 38, "│"),
    line("│", ".", 38, "│"),
    line("│", ".", 38, "│"),
    "│═══════════════ Message ══════════════│",
    line("│", ".", 38, "│"),
    line("│", "═", 38, "│"),
    "│F2-Grammar............................│",
    "│ESC-Exit.......F1-Help................│",
    line("╘", "═", 38, "╛"),
};

// Differs from the other window in two rows only, the title and the first hint line, where
// F2-Grammar is absent. Row 12 with Esc and F1 stays the same.
std::vector<std::string> suggestedSpellingRows() {
    std::vector<std::string> rows = WordPhraseRows;
    rows[0] = "╒════════ Suggested Spelling ══════════╕";
    rows[11] = line("│", ".", 38, "│");
    return rows;
}

// Both windows, both places, both colour sets: the text of the 14 by 40
// cells, textAttr on every one of them and nothing outside touched.
TEST_F(WindowTest, TranslationWindowsAtBothPlacesInBothColourSets) {
    struct Case {
        const char* name;
        void (*draw)(Cpu&, const PopupGeometry&);
        std::vector<std::string> rows;
    };
    const Case windows[] = {
        {"Word/Phrase", drawWordPhraseWindow, WordPhraseRows},
        {"Suggested Spelling", drawSuggestedSpellingWindow, suggestedSpellingRows()},
    };
    struct Colours {
        uint8_t mode, text, mark;
    };
    // Three modes cover two colour sets, since modes 2 and 3 share one. The second place, 11,40,
    // is the last at which 14 rows and 40 columns fit: the window then ends exactly at row 24 and
    // column 79, so a draw that runs too far leaves the screen or wraps into the next row.
    for (const Colours colours : {Colours{7, 0x0F, 0x70}, Colours{3, 0x1F, 0x4F}, Colours{2, 0x1F, 0x4F}})
        for (const Case& window : windows)
            for (const auto& [top, left] : {std::pair{0, 0}, std::pair{11, 40}}) {
                SCOPED_TRACE(std::string(window.name) + " at " + std::to_string(top) + "," + std::to_string(left) +
                             ", video mode " + std::to_string(colours.mode));
                // The mode comes first because it decides which segment fillScreen fills and which
                // colours the window is given.
                setVideoMode(colours.mode);
                fillScreen(Background);
                inWindow(uint16_t(top), uint16_t(left), window.draw);
                // These two check the colours chosen for the mode; the cell loop below then checks
                // that the drawing really used textAttr.
                EXPECT_EQ(harness.data().geometry.textAttr, colours.text);
                EXPECT_EQ(harness.data().geometry.markAttr, colours.mark);
                const ScreenText s = screen();
                EXPECT_EQ(picture(s.rows(top, left, WindowRows, WindowColumns)), picture(window.rows));
                // Differences are counted and compared once at the end, so a badly drawn window
                // gives one failure for each kind instead of hundreds.
                int wrongAttributes = 0, touchedOutside = 0;
                for (int row = 0; row < 25; ++row)
                    for (int column = 0; column < 80; ++column) {
                        const bool inside = row >= top && row < top + WindowRows && column >= left &&
                                            column < left + WindowColumns;
                        // Each comparison adds 0 or 1. Outside the window both the character and
                        // the attribute must still be those of Background.
                        if (inside) wrongAttributes += s.attribute(row, column) != colours.text;
                        else touchedOutside += s.character(row, column) != '.' || s.attribute(row, column) != 0x07;
                    }
                EXPECT_EQ(wrongAttributes, 0);
                EXPECT_EQ(touchedOutside, 0);
            }
}

TEST_F(WindowTest, BeforeAnyTranslationPopUpTheWindowStandsAtTheTopLeft) {
    fillScreen(Background);
    harness.addAction("draw", [](Cpu& cpu, KelvaData& data) {
        setPopupColours(cpu, data.geometry);
        drawWordPhraseWindow(cpu, data.geometry);
    });
    // Starts at 1 so that the zeros expected below can only come from the data area, not from an
    // action that never ran.
    uint16_t fields[4] = {1, 1, 1, 1};
    harness.addAction("look", [&](Cpu&, KelvaData& data) {
        fields[0] = data.geometry.top, fields[1] = data.geometry.left;
        fields[2] = data.geometry.textAttr, fields[3] = data.geometry.markAttr;
    });
    // "look" has to run before "draw", since drawing first sets the colours and the two attribute
    // fields would no longer be 0. The position is never set here, so the window lands at 0,0 from
    // the initial values alone.
    ASSERT_TRUE(harness.run("look").ok());
    for (const uint16_t field : fields) EXPECT_EQ(field, 0);
    ASSERT_TRUE(harness.run("draw").ok());
    EXPECT_EQ(picture(screen().rows(0, 0, WindowRows, WindowColumns)), picture(WordPhraseRows));
}

// Each clear over a window whose every cell holds a letter: exactly the
// cells of its own rectangle become blanks in textAttr.
TEST_F(WindowTest, EachClearBlanksOnlyItsOwnCells) {
    // All four bounds are inclusive: {3, 1, 7, 38} is 5 rows of 38 columns, 190 cells.
    struct Rectangle {
        int top, left, bottom, right;   // relative to the window
    };
    struct Case {
        const char* name;
        void (*clear)(Cpu&, const PopupGeometry&);
        std::vector<Rectangle> blanked;
    };
    // Apart from the whole window, the rectangles run from column 1 to 38, so the borders in
    // columns 0 and 39 must survive each partial clear.
    const Case cases[] = {
        {"clearPopupWindow", clearPopupWindow, {{0, 0, 13, 39}}},
        {"clearMessageLine", clearMessageLine, {{9, 1, 9, 38}}},
        {"clearListArea", clearListArea, {{3, 1, 7, 38}}},
        {"clearWordLine", clearWordLine, {{1, 1, 1, 38}}},
        {"clearHintLines", clearHintLines, {{11, 1, 12, 38}}},
    };
    for (const uint8_t mode : {uint8_t(3), uint8_t(7)})
        for (const Case& c : cases)
            for (const auto& [top, left] : {std::pair{0, 0}, std::pair{11, 40}}) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(top) + "," + std::to_string(left) +
                             ", video mode " + std::to_string(mode));
                setVideoMode(mode);
                fillScreen(Background);
                // Letters with attribute 2Ah everywhere in and around the window.
                for (int row = 0; row < 25; ++row)
                    for (int column = 0; column < 80; ++column)
                        pc.memory().writeWord(pc::FarPtr(segment(), uint16_t(160 * row + 2 * column)),
                                              uint16_t(0x2A00 | ('a' + (row + column) % 26)));
                pc.memory().writeWord(pc::FarPtr(0x40, 0x50), 0x0503);   // the cursor at row 5, column 3
                // Taken after the letters are written and before the clear. Neighbouring cells in
                // a row or column hold different letters, so text moved by one cell shows up as
                // well as text erased.
                const std::vector<uint16_t> before = screen().cells();
                inWindow(uint16_t(top), uint16_t(left), c.clear);
                const uint8_t textAttr = mode == 7 ? 0x0F : 0x1F;
                const std::vector<uint16_t> after = screen().cells();
                int wrong = 0;
                for (int row = 0; row < 25; ++row)
                    for (int column = 0; column < 80; ++column) {
                        bool blanked = false;
                        // Moves the rectangle from window to screen coordinates. The message line
                        // of a window at 11,40 is row 20, columns 41 to 78.
                        for (const Rectangle& r : c.blanked)
                            blanked |= row >= top + r.top && row <= top + r.bottom && column >= left + r.left &&
                                       column <= left + r.right;
                        // A blanked cell in a colour mode is 1F20h, a space under 1Fh; any other
                        // cell must equal the snapshot, attribute included.
                        const uint16_t expected = blanked ? uint16_t(textAttr << 8 | ' ') : before[size_t(80 * row + column)];
                        // wrong grows only on a mismatch, because && stops before the increment
                        // otherwise. The first five cells are reported one by one and the rest
                        // only counted.
                        if (after[size_t(80 * row + column)] != expected && ++wrong <= 5)
                            ADD_FAILURE() << "cell " << row << "," << column << " holds " << std::hex
                                          << after[size_t(80 * row + column)] << ", expected " << expected;
                    }
                EXPECT_EQ(wrong, 0);
                // Compares function addresses to pick out the one clear that must hide the cursor.
                // The others have to leave it at the row 5, column 3 set above.
                const bool hidesCursor = c.clear == clearPopupWindow;
                using Position = std::pair<uint16_t, uint16_t>;
                const Position expectedCursor =
                    hidesCursor ? Position(textmode::HiddenCursorRow, textmode::HiddenCursorColumn) : Position(5, 3);
                EXPECT_EQ(cursor(), expectedCursor)
                    << "only clearPopupWindow moves the cursor, off the screen";
            }
}

}  // namespace
}  // namespace lexavo::popups
