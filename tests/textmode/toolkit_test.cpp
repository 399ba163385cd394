// The screen and keyboard toolkit inside a program of the virtual PC:
// windows compared as screen rows of text, the line editor's keys as one
// table, the screen copy and the speaker's recorded tones.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc/bios/key_buffer.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/bios.h"
#include "textmode/keyboard.h"
#include "textmode/line_editor.h"
#include "textmode/program.h"
#include "textmode/screen.h"
#include "textmode/speaker.h"

namespace lexavo::textmode {
namespace {

using lexavo::testing::VirtualPc;

// What a program keeps in its segment for these tests.
struct Scratch {
    // text() copies its string here, so a second text() call in the same program overwrites the
    // first.
    uint8_t text[100];
    ScreenSave save;
};
// A DOS program's segment begins with its 256-byte PSP, so offset 1000h keeps the test data clear
// of it.
constexpr uint16_t ScratchOffset = 0x1000;

// Box characters shown as the Unicode ones they stand for, so a failing
// comparison reads as a picture.
std::string readable(const std::string& row) {
    std::string out;
    for (const char c : row) {
        // The cast matters where char is signed: 0xD5 would be negative there and match no case.
        // Each box character becomes several UTF-8 bytes, so screen columns can't be counted in
        // the result.
        switch (uint8_t(c)) {
        case 0xD5: out += "╒"; break;
        case 0xB8: out += "╕"; break;
        case 0xD4: out += "╘"; break;
        case 0xBE: out += "╛"; break;
        case 0xCD: out += "═"; break;
        case 0xB3: out += "│"; break;
        case 0xDA: out += "┌"; break;
        case 0xBF: out += "┐"; break;
        case 0xC0: out += "└"; break;
        case 0xD9: out += "┘"; break;
        case 0xC4: out += "─"; break;
        default: out += c;
        }
    }
    return out;
}

// Each test gets a freshly booted machine, but all programs run within one test share its memory:
// video mode, screen and key buffer carry over from one inProgram call to the next.
struct ToolkitTest : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};

    // Registers the program anew for each body and runs it to its end before returning, so locals
    // a body captures by reference are filled in afterwards. Keys the body reads must be in the
    // buffer before the call, or be stored by the body itself.
    void inProgram(const std::function<void(Cpu&, Scratch&)>& body) {
        pc.program("probe", "probe.com", [&](Cpu& cpu) {
            Scratch& s = dataArea<Scratch>(cpu, ScratchOffset);
            // Every run starts from zeros, not from what an earlier run left in the same memory.
            std::memset(&s, 0, sizeof s);
            body(cpu, s);
        });
        // ASSERT returns from this helper only; after a failed load the calling test goes on with
        // its locals unchanged.
        ASSERT_EQ(pc.run("c:\\probe.com").loadError, pc::DosError::None);
    }
    void type(const std::vector<uint16_t>& keyWords) {
        pc::KeyBuffer buffer(pc.memory());
        // store reports false once the buffer's 15 places are taken; the longest sequence in this
        // file has six keys.
        for (const uint16_t k : keyWords) ASSERT_TRUE(buffer.store(k)) << "more keys than the BIOS buffer holds";
    }
    std::vector<std::string> rows() {
        // screenRows drops trailing blanks and the empty rows at the bottom, so expected pictures
        // end at the last row with text.
        std::vector<std::string> out;
        for (const std::string& row : pc.screenRows()) out.push_back(readable(row));
        return out;
    }
    uint8_t attributeAt(uint16_t segment, int row, int column) {
        // A cell is two bytes, character first and attribute second, and a row is 160 bytes. Row
        // 3, column 4 has its character at 488 and its attribute at 489.
        return pc.memory().readByte(pc::FarPtr(segment, uint16_t(160 * row + 2 * column + 1)));
    }
    uint8_t characterAt(uint16_t segment, int row, int column) {
        return pc.memory().readByte(pc::FarPtr(segment, uint16_t(160 * row + 2 * column)));
    }
    // Changes only the BIOS data area's mode byte at 40:49; no mode is set through INT 10h, so the
    // screen contents stay.
    void setVideoMode(uint8_t mode) { pc.memory().writeByte(pc::FarPtr(0x40, 0x49), mode); }
};

const uint8_t* text(Scratch& s, const char* t) {
    std::strcpy(reinterpret_cast<char*>(s.text), t);
    return s.text;
}

TEST_F(ToolkitTest, WindowsAreDrawnWithFramesTextAndAttributes) {
    inProgram([](Cpu& cpu, Scratch& s) {
        clearWindow(cpu, 0, 0, 24, 79);
        // Corners are given as top, left, bottom, right, all inclusive: columns 2 to 12 make a
        // corner, nine line characters and a corner.
        drawFrame(cpu, 1, 2, 5, 12, WindowFrame);
        putText(cpu, "Lexavo", 0x1F, 3, 4);
        drawFrame(cpu, 7, 0, 8, 3, FrameStyle::Single);   // two rows: corners and lines only
        // Only "wr" fits in columns 78 and 79; the next cells in video memory are the start of row
        // 11, where "aps" lands.
        putText(cpu, text(s, "wraps"), 0x4F, 10, 78);
        fillAttribute(cpu, 0x70, 1, 2, 2, 4);
    });
    const std::vector<std::string> expected = {
        "",
        "  ╒═════════╕",
        "  │         │",
        "  │ Lexavo  │",
        "  │         │",
        "  ╘═════════╛",
        "",
        "┌──┐",
        "└──┘",
        "",
        "                                                                              wr",
        "aps",
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(attributeAt(0xB800, 3, 4), 0x1F) << "text written with its attribute";
    EXPECT_EQ(attributeAt(0xB800, 3, 3), 0x07) << "the frame leaves attributes alone";
    EXPECT_EQ(attributeAt(0xB800, 11, 0), 0x4F) << "the wrapped part keeps the attribute";
    for (int row = 1; row <= 2; ++row)
        for (int column = 2; column <= 4; ++column)
            EXPECT_EQ(attributeAt(0xB800, row, column), 0x70) << "filled cell " << row << "," << column;
    EXPECT_EQ(attributeAt(0xB800, 1, 5), 0x07) << "just right of the filled rectangle";
    EXPECT_EQ(characterAt(0xB800, 1, 2), 0xD5) << "filling keeps the characters";
}

TEST_F(ToolkitTest, MonochromeModeWritesToTheMonochromeSegment) {
    // Mode 2 is tried besides 3 to show that the colour segment goes with every mode tried but 7.
    for (const uint8_t mode : {uint8_t(7), uint8_t(3), uint8_t(2)}) {
        setVideoMode(mode);
        const uint16_t used = mode == 7 ? 0xB000 : 0xB800, other = mode == 7 ? 0xB800 : 0xB000;
        // Set again on each pass, because the pass before may have written its "M" to this very
        // cell.
        pc.memory().writeByte(pc::FarPtr(other, 0), '.');
        inProgram([](Cpu& cpu, Scratch& s) {
            putText(cpu, text(s, "M"), 0x0F, 0, 0);
            fillAttribute(cpu, 0x70, 0, 1, 0, 1);
            // The smallest frame, two rows by two columns: corners with no lines between them.
            drawFrame(cpu, 1, 0, 2, 1, WindowFrame);
            // A window drawn over the saved screen goes away with the restore.
            saveScreen(cpu, s.save);
            putText(cpu, text(s, "W"), 0x0F, 0, 0);
            restoreScreen(cpu, s.save);
        });
        EXPECT_EQ(characterAt(used, 0, 0), 'M') << "mode " << int(mode) << ": saved and restored";
        EXPECT_EQ(attributeAt(used, 0, 1), 0x70) << "mode " << int(mode);
        EXPECT_EQ(characterAt(used, 1, 0), 0xD5) << "mode " << int(mode);
        EXPECT_EQ(characterAt(other, 0, 0), '.') << "mode " << int(mode) << " leaves the other segment alone";
    }
}

// The line editor, one row per key sequence: a field of the given width at
// row 5, column 10, holding "word" (and on the screen) beforehand.
TEST_F(ToolkitTest, LineEditorKeys) {
    using namespace keys;
    // Keys without a character have their scan code in the high byte and zero in the low byte.
    constexpr uint16_t AltX = 0x2D00, F3 = 0x3D00;
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        // width counts the field's cells; the buffer needs one byte more for the closing zero.
        uint16_t width, options;
        int16_t result;
        std::string buffer;   // width + 1 bytes after the call
        std::string screen;   // the field's cells
        int cursorColumn;
    };
    // The explicit length keeps the closing zero in the string, which a plain literal would lose.
    const std::string untouched("word\0", 5);
    // Typed keys read as scan code and character: 0x1E61 is "a". The first typed character blanks
    // the whole field, so "a", "b" over "word" gives "ab  " with the cursor at 10 + 2 = 12. In the
    // two-cell field the buffer's third byte, "r" before, must become zero, while the screen keeps
    // "rd" beyond the field.
    const Case cases[] = {
        {"Enter at once", {Enter}, 4, 0, EditEnter, untouched, "word", 10},
        {"Esc", {Escape}, 4, 0, EditEscape, untouched, "word", 10},
        {"F1", {F1}, 4, 0, EditF1, untouched, "word", 10},
        {"F2", {F2}, 4, 0, EditF2, untouched, "word", 10},
        {"Left", {Left}, 4, 0, EditLeft, untouched, "word", 10},
        {"Right", {Right}, 4, 0, EditRight, untouched, "word", 10},
        {"Up", {Up}, 4, 0, EditUp, untouched, "word", 10},
        {"Down", {Down}, 4, 0, EditDown, untouched, "word", 10},
        {"Backspace on the first cell", {Backspace, Enter}, 4, 0, EditEnter, untouched, "word", 10},
        {"F3 and Alt+X ignored", {F3, AltX, Enter}, 4, 0, EditEnter, untouched, "word", 10},
        // Tab, Ctrl+A, Ctrl+Enter, Ctrl+[ and Ctrl+H give control characters, which type nothing.
        {"control characters ignored", {0x0F09, 0x1E01, 0x1C0A, 0x1A1B, 0x2308, Enter}, 4, 0, EditEnter, untouched,
         "word", 10},
        {"a b replaces the text", {0x1E61, 0x3062, Enter}, 4, 0, EditEnter, std::string("ab  \0", 5), "ab  ", 12},
        {"Backspace erases to a space", {0x1E61, 0x3062, Backspace, Enter}, 4, 0, EditEnter,
         std::string("a   \0", 5), "a   ", 11},
        {"upper-casing", {0x1E61, 0x0231, 0x3062, Left}, 4, UpperCase, EditLeft, std::string("A1B \0", 5), "A1B ", 13},
        {"a full field takes no more", {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, Enter}, 4, 0, EditEnter,
         std::string("abcd\0", 5), "abcd", 14},
        {"a full field ends the call", {0x1E61, 0x3062, 0x2E63, 0x2064}, 4, EndWhenFull, EditFieldFull,
         std::string("abcd\0", 5), "abcd", 14},
        {"a narrow field", {0x1E61, 0x3062, Enter}, 2, 0, EditEnter, std::string("ab\0", 3), "abrd", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::KeyBuffer(pc.memory()).clear();
        type(c.keys);
        int16_t result = 99;
        std::string buffer;
        uint16_t cursorRow = 0, cursorColumn = 0;
        inProgram([&](Cpu& cpu, Scratch& s) {
            putText(cpu, text(s, "word"), 0x07, 5, 10);
            // editLine waits for keys until one ends it, so each case must finish with an ending
            // key or, under EndWhenFull, with the character that fills the field.
            result = editLine(cpu, s.text, 0x4F, 5, 10, c.width, c.options);
            // Copied by length, since the closing zero is part of what is compared.
            buffer.assign(reinterpret_cast<const char*>(s.text), c.width + 1);
            getCursor(cpu, cursorRow, cursorColumn);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(buffer, c.buffer);
        // screenRow cuts trailing blanks, so the expected cells are cut the same way: "ab  " is
        // compared as "ab".
        EXPECT_EQ(pc.screenRow(5).substr(10), c.screen.substr(0, c.screen.find_last_not_of(' ') + 1));
        EXPECT_EQ(cursorRow, 5);
        EXPECT_EQ(cursorColumn, c.cursorColumn);
        const bool typed = c.buffer != untouched;
        EXPECT_EQ(attributeAt(0xB800, 5, 10), typed ? 0x4F : 0x07) << "typed cells take the attribute";
        EXPECT_TRUE(pc::KeyBuffer(pc.memory()).empty()) << "every key was read";
        // Blanks the row in attribute 07h, so neither text nor colour of this case reaches the
        // next.
        for (int column = 0; column < 80; ++column)
            pc.memory().writeWord(pc::FarPtr(0xB800, uint16_t(160 * 5 + 2 * column)), 0x0720);
    }
}

TEST_F(ToolkitTest, ScreenAndCursorComeBackAfterAWindow) {
    // 80 cells are three alphabets and two letters, so each row starts two letters later than the
    // one above (A, C, E) and a row restored to the wrong place would show.
    for (uint16_t i = 0; i < 2000; ++i)
        pc.memory().writeWord(pc::FarPtr(0xB800, uint16_t(2 * i)), uint16_t(0x1700 | ('A' + i % 26)));
    const std::vector<uint8_t> before(pc.memory().view(pc::FarPtr(0xB800, 0), 4000).begin(),
                                      pc.memory().view(pc::FarPtr(0xB800, 0), 4000).end());
    uint16_t hiddenRow = 0, hiddenColumn = 0, row = 0, column = 0;
    std::string secondSave;
    inProgram([&](Cpu& cpu, Scratch& s) {
        setCursor(cpu, 7, 33);
        uint16_t savedRow = 0, savedColumn = 0;
        getCursor(cpu, savedRow, savedColumn);
        saveScreen(cpu, s.save);
        clearWindow(cpu, 0, 0, 24, 79);
        drawFrame(cpu, 0, 0, 13, 39, WindowFrame);
        // Row 80 lies below the last screen row, 24, so the cursor can't be seen.
        setCursor(cpu, HiddenCursorRow, HiddenCursorColumn);
        getCursor(cpu, hiddenRow, hiddenColumn);
        restoreScreen(cpu, s.save);
        setCursor(cpu, uint8_t(savedRow), uint8_t(savedColumn));
        getCursor(cpu, row, column);

        putText(cpu, text(s, "second"), 0x07, 0, 0);
        saveScreen(cpu, s.save);
        secondSave.assign(reinterpret_cast<const char*>(s.save.cells), 12);
    });
    // The expected screen is the old one with only its first six cells changed; comparing all 4000
    // bytes therefore also checks the earlier restore.
    std::vector<uint8_t> after(before);
    const char second[] = "second";
    for (int i = 0; i < 6; ++i) after[size_t(2 * i)] = uint8_t(second[i]), after[size_t(2 * i + 1)] = 0x07;
    EXPECT_TRUE(std::equal(after.begin(), after.end(), pc.memory().view(pc::FarPtr(0xB800, 0), 4000).begin()))
        << "first row now: " << pc.screenRow(0);
    EXPECT_EQ(hiddenRow, 80);
    EXPECT_EQ(hiddenColumn, 25);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 33);
    // The literal is split after each \x07 because a hex escape takes every hex digit that
    // follows: "\x07e" would be the single character 7Eh.
    EXPECT_EQ(secondSave, std::string("s\x07" "e\x07" "c\x07" "o\x07" "n\x07" "d\x07", 12))
        << "a second save replaces the first";
}

TEST_F(ToolkitTest, KeysAreStoredReadAndFlushed) {
    // The start values differ from the expected ones, so each result must come from a call.
    uint8_t full = 0, stored = 9;
    uint16_t first = 0, second = 0;
    bool emptyAfterFlush = false;
    inProgram([&](Cpu& cpu, Scratch&) {
        stored = storeKey(cpu, 0x1E, 'a');
        storeKey(cpu, 0x3B, 0);
        // Reading both keys back in the order stored also empties the buffer, which the count of
        // 15 below relies on.
        first = readKey(cpu);
        second = readKey(cpu);
        // full keeps only the last call's answer, the one for the 16th key.
        for (int i = 0; i < 16; ++i) full = storeKey(cpu, 0x39, ' ');
        flushKeys(cpu);
        emptyAfterFlush = pc::KeyBuffer(cpu.memory()).empty();
    });
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(first, 0x1E61);
    EXPECT_EQ(second, 0x3B00);
    EXPECT_EQ(full, 1) << "the 16th key finds the 15 places taken";
    EXPECT_TRUE(emptyAfterFlush);
}

TEST_F(ToolkitTest, ShiftFlagsAreWrittenAsOneWord) {
    pc.memory().writeWord(pc::FarPtr(0x40, 0x17), 0x0470);   // Caps and Num Lock, Insert, Scroll Lock held
    // The word spans both flag bytes, 40:17 and 40:18, and is replaced, not merged: 0470h becomes
    // 0006h, where or-ing would give 0476h.
    inProgram([](Cpu& cpu, Scratch&) { setShiftFlags(cpu, ControlLeftShiftDown); });
    EXPECT_EQ(pc.memory().readWord(pc::FarPtr(0x40, 0x17)), 6);
    inProgram([](Cpu& cpu, Scratch&) { setShiftFlags(cpu, ShiftFlagsReleased); });
    EXPECT_EQ(pc.memory().readWord(pc::FarPtr(0x40, 0x17)), 0);
}

TEST_F(ToolkitTest, BeepSoundsMiddleCAndPutsThePortBack) {
    pc::Board& board = pc.machine().board;
    for (const int16_t count : {SpellingBeepCount, int16_t(0), int16_t(-5)}) {
        SCOPED_TRACE(count);
        // Bit 7 is set as a mark to find again afterwards; bits 0 and 1, the timer gate and the
        // speaker data, start off. The events are cleared after this write, so it adds none to the
        // beep's.
        board.out(0x61, 0x80);
        board.speaker.clearEvents();
        inProgram([&](Cpu& cpu, Scratch&) { beep(cpu, count); });
        const std::vector<pc::ToneEvent>& tones = board.speaker.events();
        // The gate opens before channel 2 has its divisor, so the old tone
        // may sound for no time at all first; what is held is middle C.
        ASSERT_GE(tones.size(), 2u);
        // The last event is the switch-off, so the one before it is the tone that lasted.
        const pc::ToneEvent& held = tones[tones.size() - 2];
        EXPECT_TRUE(held.on);
        // The timer's 1,193,182 Hz divided by 4554 is about 262.0 Hz.
        EXPECT_EQ(held.divisor, 4554u);
        EXPECT_NEAR(held.frequencyHertz, 262.0, 0.5);
        EXPECT_FALSE(tones.back().on);
        // Two count-downs of `count` turns, about a microsecond each: long
        // enough to hear (25 ms for the spelling beep), none for 0 or less;
        // besides them only the port writes between the tone's start (the
        // gate's opening, or the new divisor) and the gate's closing.
        const uint64_t loops = count > 0 ? 2u * uint64_t(count) : 0u;
        EXPECT_GE(tones.back().at - held.at, loops);
        EXPECT_LE(tones.back().at - held.at, loops + 4 * pc::Cpu::PortAccessClocks);
        // Only bits 0, 1 and 7 are compared: 80h means the mark survived and both speaker bits are
        // off again.
        EXPECT_EQ(board.in(0x61) & 0x83, 0x80) << "port 61h as it was";
        EXPECT_FALSE(board.speaker.sounding());
    }
}

}  // namespace
}  // namespace lexavo::textmode
