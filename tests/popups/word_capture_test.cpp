// Word capture over screens built by the test: each case writes a few rows
// of text into video memory, puts the cursor somewhere, captures inside a
// program of the virtual PC, and compares every output with the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "popups/word_capture.h"
#include "resident/data_area.h"
#include "resident/startup.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/bios.h"

namespace lexavo::popups {
namespace {

using lexavo::testing::VirtualPc;

// capture() puts MarkAttribute into the geometry itself, so the expected marking does not depend
// on the video mode.
constexpr uint8_t ScreenAttribute = 0x07, MarkAttribute = 0x4F;

// Exactly one of the three settings is switched on for a case; capture() turns the value into the
// three flags.
enum class Mode : uint8_t { Translation, SpellChecking, DocumentTranslation };

// The tables fill this by position, so a new field belongs at the end with a default, as the last
// three have, or the existing rows shift their values.
struct CaptureCase {
    const char* name;
    std::vector<std::string> rows;   // from row `firstRow` down, columns from 0
    int firstRow;
    uint16_t cursorRow, cursorColumn;
    Mode mode;
    // expected
    uint8_t result;
    // Bytes of code page 860, as they stand in video memory, not UTF-8. Its length also tells how
    // many cells should be marked.
    const char* word;
    int16_t startColumn;
    const char* punctuation;
    // Backspaces erase what lies left of the cursor, Deletes what lies from the cursor on. For
    // "house" at column 4 with the cursor on column 6 that is 2 and 3.
    uint8_t backspaceCount, deleteCount;
    // Right arrows from the place where the erased word ended to the next word; 0 when there is
    // none or the mode does not look for one.
    uint8_t nextWordSteps = 0;
    // A flag and not a count of lines: it is 1 even when the next word stands three rows down.
    uint8_t nextWordOnNextLine = 0;
    bool walkGivesUp = false;   // document translation switched off, word translation on
};

// Copies of everything the capture leaves behind, taken while the program runs, so that the test
// can compare them after it has ended.
struct Captured {
    uint8_t result = 0;
    std::string word, punctuation;
    int16_t startColumn = 0;
    resident::KeyFeed feed{};
    resident::Settings settings{};
    bool screenKept = false;   // every character byte of the screen as before the capture
};

// Bytes of code page 860 that the Portuguese words below need.
#define A_TILDE_CAPITAL "\x8E"
// Kept as separate literals joined by the compiler, because a hex escape runs on through every hex
// digit that follows: a letter from a to f written straight after it would become part of the
// number.
#define O_ACUTE_CAPITAL "\x9F"
#define C_CEDILLA "\x87"
#define A_TILDE "\x84"

// One virtual PC serves all cases of a test, so anything a case leaves on the screen is still
// there for the next until capture() repaints it.
struct WordCaptureTest : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};

    // A row is 160 bytes: the character of a cell lies at the even offset and its attribute at the
    // odd one after it.
    void writeCell(int row, int column, uint8_t ch, uint8_t attribute) {
        pc.memory().writeByte(pc::FarPtr(0xB800, uint16_t(row * 160 + column * 2)), ch);
        pc.memory().writeByte(pc::FarPtr(0xB800, uint16_t(row * 160 + column * 2 + 1)), attribute);
    }
    uint8_t attributeAt(int row, int column) {
        return pc.memory().readByte(pc::FarPtr(0xB800, uint16_t(row * 160 + column * 2 + 1)));
    }
    // Skips the attribute bytes, since marking a word is meant to change those and only the
    // characters have to stay.
    std::string characters() {
        std::string all;
        for (uint16_t i = 0; i < 4000; i += 2) all += char(pc.memory().readByte(pc::FarPtr(0xB800, i)));
        return all;
    }

    // Paints the screen, runs captureWord inside a program of the virtual PC and brings the
    // outputs back. The lambda only runs in pc.run further down, so the snapshot before it shows
    // the painted screen untouched.
    Captured capture(const CaptureCase& c) {
        // Blanks all 25 rows in the plain attribute, which also removes the marks of the case
        // before.
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) writeCell(row, column, ' ', ScreenAttribute);
        // Text beyond column 79 is dropped here, as it would otherwise run into the next row.
        for (size_t i = 0; i < c.rows.size(); ++i)
            for (size_t column = 0; column < c.rows[i].size() && column < 80; ++column)
                writeCell(c.firstRow + int(i), int(column), uint8_t(c.rows[i][column]), ScreenAttribute);
        Captured out;
        const std::string before = characters();
        pc.program("capture", "capture.com", [&](Cpu& cpu) {
            resident::KelvaData& d = resident::dataArea(cpu);
            // Comes before the assignments below, which replace only the mark attribute and the
            // three mode flags; the character sets the capture needs are filled in by this call.
            resident::initializeDataArea(d);
            d.geometry.markAttr = MarkAttribute;
            d.settings.spellChecking = c.mode == Mode::SpellChecking;
            d.settings.wordTranslation = c.mode == Mode::Translation;
            d.settings.documentTranslation = c.mode == Mode::DocumentTranslation;
            // 35 bytes are 34 letters and the terminating NUL, which is why the longest words in
            // the tables have 34. The zeros keep both buffers valid strings even if nothing is
            // written to them.
            uint8_t word[35] = {}, punctuation[3] = {};
            textmode::setCursor(cpu, uint8_t(c.cursorRow), uint8_t(c.cursorColumn));
            // A value no column can have. The case without a word expects 0, so captureWord has to
            // write the start even when it finds nothing.
            int16_t start = -99;
            out.result = captureWord(cpu, d.keyFeed, d.settings, d.wordSets, d.geometry, word, start, punctuation);
            out.word = reinterpret_cast<const char*>(word);
            out.punctuation = reinterpret_cast<const char*>(punctuation);
            out.startColumn = start;
            out.feed = d.keyFeed;
            out.settings = d.settings;
        });
        // This is where the program above really runs. EXPECT and not ASSERT, because a fatal
        // assertion cannot be used in a function that returns a value.
        EXPECT_EQ(pc.run("c:\\capture.com").loadError, pc::DosError::None);
        out.screenKept = characters() == before;
        return out;
    }
};

// The alphabet and then a to n, so the letter at a column tells which part of the run was copied:
// column 6 holds the first g, column 39 the last n.
const std::string Letters40 = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";
// The left margin of the document cases, whose text begins at column 10.
const std::string Blank10(10, ' ');

TEST_F(WordCaptureTest, CapturesTheWordAroundTheCursor) {
    // The less obvious counts: without a word backspaceCount is 255, not 0. A full stop after the
    // word adds one Backspace, but the apostrophe in "don't" adds none, as it is already one of
    // the five cells. In spell checking the blank just typed is not counted: "house." with the
    // cursor two cells after the full stop still gives 6.
    const CaptureCase cases[] = {
        {"cursor on the blank after the word", {"    house"}, 5, 5, 9, Mode::Translation, 1, "house", 4, "", 5, 0},
        {"cursor on the u inside the word", {"    house"}, 5, 5, 6, Mode::Translation, 1, "house", 4, "", 2, 3},
        {"cursor on the first letter", {"    house"}, 5, 5, 4, Mode::Translation, 1, "house", 4, "", 0, 5},
        {"a full stop after the word is taken, and erased with it", {"    house."}, 5, 5, 10, Mode::Translation, 1,
         "house", 4, ".", 6, 0},
        {"spell checking: the word left of the blank just typed", {"    house "}, 5, 5, 10, Mode::SpellChecking, 1,
         "house", 4, "", 5, 0},
        {"spell checking, a full stop and the blank typed after it: the scan takes the full stop, no Deletes",
         {"  o  house. "}, 5, 5, 12, Mode::SpellChecking, 1, "house", 5, ".", 6, 0},
        {"column 0 on a blank: no step back, no word", {" word"}, 5, 5, 0, Mode::Translation, 0, "", 0, "", 255, 0},
        {"column 0 on a letter: the word from column 0", {"word"}, 5, 5, 0, Mode::Translation, 1, "word", 0, "", 0, 4},
        {"a word that reaches column 79 is copied up to column 79, not into the next row",
         {std::string(74, ' ') + "Lisboa", "zzz"}, 5, 5, 76, Mode::Translation, 1, "Lisboa", 74, "", 2, 4},
        {"an opening parenthesis before the word: taken as punctuation, the copy stops on it", {"    (house"}, 5, 5,
         10, Mode::Translation, 1, "", 4, "(", 6, 0},
        {"an apostrophe inside: the word keeps it and it is also the punctuation", {"    don't"}, 5, 5, 9,
         Mode::Translation, 1, "don't", 4, "'", 5, 0},
        {"a hyphen under the cursor steps back, and the copy takes it", {"    guarda-"}, 5, 5, 10,
         Mode::Translation, 1, "guarda-", 4, "", 6, 1},
        {"Portuguese capitals \xC3\x83 and \xC3\x93 of code page 860 belong to the word",
         {"    S" A_TILDE_CAPITAL "O PAULO " O_ACUTE_CAPITAL "RG" A_TILDE_CAPITAL "O"}, 5, 5, 7, Mode::Translation, 1,
         "S" A_TILDE_CAPITAL "O", 4, "", 3, 0},
        {"\xC3\x93RG\xC3\x83O, cursor on its \xC3\x83", {"    S" A_TILDE_CAPITAL "O PAULO " O_ACUTE_CAPITAL "RG" A_TILDE_CAPITAL "O"}, 5, 5,
         17, Mode::Translation, 1, O_ACUTE_CAPITAL "RG" A_TILDE_CAPITAL "O", 14, "", 3, 2},
        {"lower-case accented letters", {"    cora" C_CEDILLA A_TILDE "o"}, 5, 5, 11, Mode::Translation, 1,
         "cora" C_CEDILLA A_TILDE "o", 4, "", 7, 0},
        {"digits are no part of a word", {"  12casa34"}, 5, 5, 8, Mode::Translation, 1, "casa", 4, "", 4, 0},
    };
    for (const CaptureCase& c : cases) {
        const Captured got = capture(c);
        EXPECT_EQ(got.result, c.result) << c.name;
        EXPECT_EQ(got.word, c.word) << c.name;
        EXPECT_EQ(got.startColumn, c.startColumn) << c.name;
        EXPECT_EQ(got.punctuation, c.punctuation) << c.name;
        EXPECT_EQ(got.feed.backspaceCount, c.backspaceCount) << c.name;
        EXPECT_EQ(got.feed.deleteCount, c.deleteCount) << c.name;
        EXPECT_TRUE(got.screenKept) << c.name << ": no character of the screen changes";
        // The word's cells, and only they, in the mark attribute (never in spell checking).
        const size_t length = std::strlen(c.word);
        for (int column = 0; column < 80; ++column) {
            // Punctuation after the word stays unmarked: for "house." at column 4 the cells 4 to 8
            // change and the full stop in 9 does not. An empty expected word means that no cell
            // may be marked.
            const bool marked = c.mode != Mode::SpellChecking && column >= c.startColumn &&
                                column < c.startColumn + int(length);
            EXPECT_EQ(attributeAt(c.cursorRow, column), marked ? MarkAttribute : ScreenAttribute)
                << c.name << ", column " << column;
        }
    }
}

// A run of letters longer than the scan: the erase covers exactly the cells
// the copy holds, so deleteCount never wraps below zero into 255 Deletes.
TEST_F(WordCaptureTest, ALongRunOfLettersIsCutAndNeverErasesPastTheWord) {
    // In the second case the scan covers columns 4 to 38, but 34 letters fill the copy, so it ends
    // at column 37. The cursor on 38 is then already past the copied word: 38 - 4 gives 34
    // Backspaces and nothing is left for Delete. In the third the run has 35 letters, and the one
    // in column 0 is left out.
    const CaptureCase cases[] = {
        {"forty letters, cursor on the blank after them: the 34 nearest the cursor, all erased with Backspace",
         {Letters40}, 5, 5, 40, Mode::Translation, 1, "ghijklmnopqrstuvwxyzabcdefghijklmn", 6, "", 34, 0},
        {"forty letters, cursor on the 39th: the scan takes 35, the copy the first 34 of them",
         {Letters40}, 5, 5, 38, Mode::Translation, 1, "efghijklmnopqrstuvwxyzabcdefghijkl", 4, "", 34, 0},
        {"thirty-five letters from column 0, cursor after them", {Letters40.substr(0, 35)}, 5, 5, 35,
         Mode::Translation, 1, "bcdefghijklmnopqrstuvwxyzabcdefghi", 1, "", 34, 0},
    };
    for (const CaptureCase& c : cases) {
        const Captured got = capture(c);
        EXPECT_EQ(got.word, c.word) << c.name;
        EXPECT_EQ(got.startColumn, c.startColumn) << c.name;
        EXPECT_EQ(got.feed.backspaceCount, c.backspaceCount) << c.name;
        EXPECT_EQ(got.feed.deleteCount, c.deleteCount) << c.name;
        // The two bytes are added as int, so a deleteCount wrapped to 255 makes the sum far too
        // large instead of wrapping back to a plausible value.
        EXPECT_EQ(got.feed.backspaceCount + got.feed.deleteCount, int(std::strlen(c.word)))
            << c.name << ": the erase covers the word and nothing else";
    }
}

// Margins 10 and 70, as wp has them: the cursor goes no further than column
// 69, and Right there takes it to column 10 of the next row.
TEST_F(WordCaptureTest, DocumentTranslationCountsTheRightArrowsToTheNextWord) {
    const std::string line = Blank10 + "casa";   // columns 10-13
    // A line has 60 cursor places, columns 10 to 69, so a blank line costs 60 arrows. From column
    // 14 it takes 55 to reach 69 and one more to wrap, 56; with two blank lines below that is 56 +
    // 60 + 60 = 176. When the walk gives up, the step count is 0 but the next-line flag stays 1.
    const CaptureCase cases[] = {
        {"the next word on the same line", {Blank10 + "casa   mesa"}, 5, 5, 14, Mode::DocumentTranslation, 1, "casa",
         10, "", 4, 0, 3, 0},
        {"a full stop and blanks after the word: counted from after the full stop, which is typed again",
         {Blank10 + "casa.  mesa"}, 5, 5, 15, Mode::DocumentTranslation, 1, "casa", 10, ".", 5, 0, 2, 0},
        {"cursor inside the word: counted from the end of the word",
         {Blank10 + "casa mesa"}, 5, 5, 11, Mode::DocumentTranslation, 1, "casa", 10, "", 1, 3, 1, 0},
        {"the next word on the next line: 55 arrows to column 69, one to column 10 below",
         {line, Blank10 + "mesa"}, 5, 5, 14, Mode::DocumentTranslation, 1, "casa", 10, "", 4, 0, 56, 1},
        {"a word that ends at column 68, the last of a full line: one arrow wraps",
         {std::string(66, ' ') + "fim", Blank10 + "mesa"}, 5, 5, 69, Mode::DocumentTranslation, 1, "fim", 66, "", 3,
         0, 1, 1},
        {"two blank lines, then a one-letter word: the walk lands on it, not on the word after it",
         {line, "", "", Blank10 + "a casa"}, 5, 5, 14, Mode::DocumentTranslation, 1, "casa", 10, "", 4, 0,
         56 + 60 + 60, 1},
        {"nothing within 250 arrows: document translation switches itself off",
         {line}, 5, 5, 14, Mode::DocumentTranslation, 1, "casa", 10, "", 4, 0, 0, 1, true},
        {"the last row of the screen: the walk reads nothing below it and gives up",
         {line}, 24, 24, 14, Mode::DocumentTranslation, 1, "casa", 10, "", 4, 0, 0, 1, true},
    };
    for (const CaptureCase& c : cases) {
        // Letters in video memory just past the screen: a walk that read
        // beyond row 24 would take them for the next word.
        for (uint16_t i = 4000; i < 4400; i += 2) pc.memory().writeByte(pc::FarPtr(0xB800, i), 'x');
        // capture() repaints only the 4000 bytes of the screen, so the letters written behind it
        // are still there when the walk reaches row 24.
        const Captured got = capture(c);
        EXPECT_EQ(got.word, c.word) << c.name;
        EXPECT_EQ(got.feed.backspaceCount, c.backspaceCount) << c.name;
        EXPECT_EQ(got.feed.deleteCount, c.deleteCount) << c.name;
        EXPECT_EQ(got.feed.nextWordSteps, c.nextWordSteps) << c.name;
        EXPECT_EQ(got.feed.nextWordOnNextLine, c.nextWordOnNextLine) << c.name;
        // Giving up swaps the two settings, so word translation goes on by itself. In the other
        // cases both must be as capture() set them.
        EXPECT_EQ(got.settings.documentTranslation, c.walkGivesUp ? 0 : 1) << c.name;
        EXPECT_EQ(got.settings.wordTranslation, c.walkGivesUp ? 1 : 0) << c.name;
    }
}

// Needs no virtual PC: the data area is an ordinary object here, and initializeDataArea alone
// fills both sets.
TEST(CharacterSets, TheCursorSetAndTheWordSetHoldTheSameBytesButTheHyphen) {
    resident::KelvaData d{};
    resident::initializeDataArea(d);
    for (int ch = 1; ch < 256; ++ch) {
        const uint8_t b = uint8_t(ch);
        // The hyphen must be in the set the copy uses. That is how the capture above takes
        // "guarda-" whole although the cursor has to step back from the hyphen.
        EXPECT_EQ(inCharSet(b, d.wordSets.wordChars), ch == '-' ? 1 : inCharSet(b, d.wordSets.cursorWordChars))
            << ch;
    }
    // The sets end in a NUL, and a plain string search finds that byte too. A 0 counted as a
    // letter would let a word run on through empty cells.
    EXPECT_EQ(inCharSet(0, d.wordSets.wordChars), 0) << "the terminating NUL is no member";
    // The loop above would also pass if both sets lacked these bytes, so their membership is
    // checked on its own. 142 is 8Eh, the A_TILDE_CAPITAL of the capture cases.
    for (const uint8_t capital : {uint8_t(142), uint8_t(143), uint8_t(153)}) {
        EXPECT_EQ(inCharSet(capital, d.wordSets.cursorWordChars), 1) << int(capital);
        EXPECT_EQ(inCharSet(capital, d.wordSets.wordChars), 1) << int(capital);
    }
    // Fixes the size as well, so a byte added to both sets, which the comparison above would
    // accept, is noticed.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(d.wordSets.cursorWordChars)), 43u);
}

}  // namespace
}  // namespace lexavo::popups
