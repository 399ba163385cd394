// The help and grammar viewer opened from the harness program on help files
// made by each test: the paging hints, link fields and their highlight, the
// end of the text, a missing file, and what bad input gets.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "popups/help_viewer.h"
#include "popups/window.h"
#include "tests/popups/help_files.h"
#include "tests/support/kelva_harness.h"
#include "tests/support/screen_text.h"
#include "textmode/keyboard.h"

namespace lexavo::popups {
namespace {

using lexavo::testing::HarnessRun;
using lexavo::testing::KelvaHarness;
using lexavo::testing::look;
using lexavo::testing::picture;
using lexavo::testing::ScreenText;
using resident::KelvaData;
using namespace textmode::keys;

// Text-mode attribute bytes hold the background in the high four bits and the foreground in the
// low four: 0x1F is bright white on blue, 0x4F bright white on red. seen() finds the highlight by
// comparing cells with MarkAttr alone, so no other cell in the window may use that value.
constexpr uint8_t TextAttr = 0x1F, MarkAttr = 0x4F;

// What the viewer shows at one point of a key script.
struct Seen {
    std::vector<std::string> rows;   // the window's 14 rows, readable
    // An entry is the window row, a colon and the text, such as "3:GRAMMAR". Row 0 is the top
    // border, so page lines count from 1, just as HelpField::row does.
    std::vector<std::string> marked;   // the text of each run of highlighted cells, row by row
    uint16_t page = 0, lastPage = 0;
    // A copy of the slots, because the viewer goes on changing its own while the script runs. A
    // slot with target 0 counts as holding no field.
    HelpField fields[HelpFieldSlots] = {};
};

struct HelpViewerTest : lexavo::testing::HarnessTest {
    // The actions read these through this when they run, not when they are added, so a test can
    // move the window by setting both before it calls view().
    uint16_t top = 0, left = 0;

    HelpViewerTest() {
        harness.addAction("help", [this](textmode::Cpu& cpu, KelvaData& data) {
            lexavo::testing::placeWindow(cpu, data, top, left);
            viewHelpText(cpu, data.help, data.geometry, data.paths, HelpText::Help);
        });
        harness.addAction("grammar", [this](textmode::Cpu& cpu, KelvaData& data) {
            lexavo::testing::placeWindow(cpu, data, top, left);
            viewHelpText(cpu, data.help, data.geometry, data.paths, HelpText::Grammar);
        });
    }
    Seen seen() {
        Seen s;
        const ScreenText text = screen();
        s.rows = text.rows(top, left, WindowRows, WindowColumns);
        for (int row = 0; row < WindowRows; ++row) {
            std::string run;
            // Goes one column past the window's right edge: that extra step is never marked, so a
            // run that reaches the last column is still closed and recorded, and no run carries
            // over into the next row.
            for (int column = 0; column <= WindowColumns; ++column) {
                const bool marked =
                    column < WindowColumns && text.attribute(top + row, left + column) == MarkAttr;
                if (marked) run += char(text.character(top + row, left + column));
                else if (!run.empty()) s.marked.push_back(std::to_string(row) + ":" + run), run.clear();
            }
        }
        // Read from the resident data while the viewer is still waiting for a key, so page, flags
        // and slots belong to the same moment as the screen rows above.
        const HelpViewer& v = harness.data().help;
        s.page = v.page;
        s.lastPage = v.lastPage;
        std::memcpy(s.fields, v.fields, sizeof s.fields);
        return s;
    }
    // Runs the viewer on the help file with the script; each look step of
    // the returned script records what the viewer showed at that point.
    std::vector<Seen> view(const std::string& file, const std::vector<uint16_t>& keys,
                           const std::string& action = "help") {
        // The two actions read different files. Any action name other than "help" writes the
        // grammar file, so a new action with a file of its own needs a branch here.
        if (action == "help") pc.writeFile("kelva/poreng.hlp", file);
        else pc.writeFile("kelva/poreng.grm", file);
        std::vector<Seen> out;
        lexavo::testing::KeyScript script;
        // A look goes in before each key, so result i is the state after the first i keys, and
        // there are as many results as keys. What the last key does is never recorded: that key
        // has to close the viewer, and its effect shows only in the run's ending.
        for (const uint16_t key : keys) {
            script.push_back(look([&] { out.push_back(seen()); }));
            script.push_back(key);
        }
        const HarnessRun run = harness.run(action, script);
        // An EXPECT lets the function return what was recorded even when the run fails, which is
        // why callers assert the number of results before they index them.
        EXPECT_TRUE(run.ok()) << run.problem << " (" << run.stepsLeft << " steps left)";
        return out;
    }
};

// The viewer's window row by row: frame, title, page lines and bottom border.
std::vector<std::string> viewerRows(const std::vector<std::string>& lines, const std::string& bottom,
                                    const std::string& title = "════════════════ Help ════════════════") {
    std::vector<std::string> rows = {"╒" + title + "╕"};
    for (size_t k = 0; k < HelpPageLines; ++k) {
        std::string line = k < lines.size() ? lines[k] : "";
        // Pads or cuts to the 38 columns between the side borders, so the 39th character of a file
        // line drops out. The count is in bytes, so page lines passed in have to be plain ASCII.
        line.resize(HelpShownColumns, ' ');
        rows.push_back("│" + line + "│");
    }
    rows.push_back("╘" + bottom + "╛");
    return rows;
}

// Each of these bottoms is 38 characters wide, the length between the two corners. The paging hint
// takes the last 14 of them, so in all of these strings it ends right at the corner.
const std::string NoHints = "ESC-Exit══════════════════════════════";
const std::string FirstPageBottom = "ESC-Exit════════════════════ PgDn-More";
const std::string MiddlePageBottom = "ESC-Exit════════════════PgDn/PgUp-More";
const std::string LastPageBottom = "ESC-Exit════════════════════ PgUp-More";
const std::string FieldsNoPaging = "ESC-Exit═══↑↓-Fields══════════════════";

TEST_F(HelpViewerTest, OnePageHasNoPagingHintAndPagingDoesNothing) {
    const std::vector<std::string> text = {"the only page", "", "of this help"};
    // With a single page the last-page flag is set from the start, so PgDn has nowhere to go, and
    // PgUp is already at page 1. All three looks must therefore be identical.
    const std::vector<Seen> seen = view(helpFile({text}), {PageDown, PageUp, Escape});
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        EXPECT_EQ(picture(s.rows), picture(viewerRows(text, NoHints)));
        EXPECT_EQ(s.page, 1);
        EXPECT_EQ(s.lastPage, 1);
    }
}

TEST_F(HelpViewerTest, ThreeFullPagesShowTheirPagingHints) {
    const std::string file = helpFile({fullPage("first"), fullPage("second"), fullPage("third")});
    // Guards the helper's layout before paging is judged: 12 lines of 41 bytes make 492 bytes a
    // page, 1476 in all. A file that ends exactly on a page boundary has no short page to give
    // away its end.
    ASSERT_EQ(file.size(), 3u * HelpPageBytes);
    const std::vector<Seen> seen = view(file, {PageDown, PageDown, PageDown, PageUp, PageUp, PageUp, Escape});
    const struct {
        const char* page;
        const std::string& bottom;
        // Expected to be 1 on the third page only, although that page is as full as the others.
        // The third PgDn and the third PgUp come at the ends of the file, so "third" and "first"
        // each appear twice in a row.
        uint16_t lastPage;
    } expected[] = {{"first", FirstPageBottom, 0},  {"second", MiddlePageBottom, 0}, {"third", LastPageBottom, 1},
                    {"third", LastPageBottom, 1},   {"second", MiddlePageBottom, 0}, {"first", FirstPageBottom, 0},
                    {"first", FirstPageBottom, 0}};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(picture(seen[i].rows), picture(viewerRows(fullPage(expected[i].page), expected[i].bottom)));
        EXPECT_EQ(seen[i].lastPage, expected[i].lastPage);
    }
}

TEST_F(HelpViewerTest, PagingHintsAreTheBytesOfTheLayout) {
    pc.writeFile("kelva/poreng.hlp", helpFile({fullPage("a"), fullPage("b"), fullPage("c")}));
    std::vector<std::string> hints;
    auto record = [&] {
        std::string raw;
        // Row 13 is the bottom border, and columns 25 to 38 are the 14 cells before its corner at
        // column 39. The raw character codes are compared here, not the readable text that the
        // other tests use: 0xCD is the double line, and the shorter hints start with four of them
        // and a blank.
        for (int column = 25; column < 39; ++column) raw += char(screen().character(13, column));
        hints.push_back(raw);
    };
    const HarnessRun run = harness.run("help", {look(record), PageDown, look(record), PageDown, look(record), Escape});
    ASSERT_TRUE(run.ok()) << run.problem;
    EXPECT_EQ(hints, (std::vector<std::string>{"\xCD\xCD\xCD\xCD PgDn-More", "PgDn/PgUp-More",
                                               "\xCD\xCD\xCD\xCD PgUp-More"}));
}

TEST_F(HelpViewerTest, AFieldNamesItsPageAndEnterShowsIt) {
    const std::string file = helpFile({{"the first page", "", "see the GRAMMAR3 notes"},
                                       {"page two"},
                                       {"page three", "", "back to START1"}});
    // The first Enter follows the field on page 1 to page 3, skipping page 2, and the second
    // follows START1 back to page 1. No Down is needed, as a page opens with its first field
    // selected.
    const std::vector<Seen> seen = view(file, {Enter, Enter, Escape});
    ASSERT_EQ(seen.size(), 3u);
    // The target digit is blanked on the screen, not removed: "GRAMMAR3 notes" shows two blanks
    // after the word, and the text behind it keeps its column.
    EXPECT_EQ(picture(seen[0].rows),
              picture(viewerRows({"the first page", "", "see the GRAMMAR  notes"},
                                 "ESC-Exit═══↑↓-Fields════════ PgDn-More")));
    EXPECT_EQ(seen[0].marked, std::vector<std::string>{"3:GRAMMAR"});
    // Columns count from 1 within the line: "see the " fills 1 to 8, so the G stands at 9 and the
    // final R at 15. The digit at 16 is the target and lies outside the highlighted run.
    const HelpField field = seen[0].fields[0];
    EXPECT_EQ(field.row, 3);
    EXPECT_EQ(field.firstColumn, 9);
    EXPECT_EQ(field.lastColumn, 15);
    EXPECT_EQ(field.target, 3);
    EXPECT_EQ(seen[0].fields[1].target, 0) << "one field, one slot";

    EXPECT_EQ(seen[1].page, 3);
    EXPECT_EQ(picture(seen[1].rows),
              picture(viewerRows({"page three", "", "back to START"}, "ESC-Exit═══↑↓-Fields════════ PgUp-More")));
    EXPECT_EQ(seen[1].marked, std::vector<std::string>{"3:START"});
    EXPECT_EQ(seen[2].page, 1);
}

TEST_F(HelpViewerTest, DownOverSlotsWithoutAFieldKeepsTheHighlightAndEnterThenCloses) {
    const std::string file = helpFile({{"ONE2 and", "TWO2"}, {"two"}});
    // The selection moves even where the highlight does not. The second Down goes to slot 3, which
    // is empty, so TWO stays marked; the first Up only returns to slot 2, and it takes the second
    // Up to mark ONE again. The last two Downs end on slot 3 once more, with TWO still marked when
    // Enter comes.
    const std::vector<Seen> seen = view(file, {Down, Down, Up, Up, Up, Down, Down, Enter});
    const std::vector<std::vector<std::string>> marked = {
        {"1:ONE"}, {"2:TWO"}, {"2:TWO"}, {"2:TWO"}, {"1:ONE"}, {"1:ONE"}, {"2:TWO"}, {"2:TWO"},
    };
    ASSERT_EQ(seen.size(), marked.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].marked, marked[i]) << "before key " << i;
    // Selection at slot 3 (no field) when Enter comes: the viewer closes,
    // which the run's ending shows; the window is cleared behind it.
    EXPECT_EQ(screen().text(0, 0, 40), std::string(40, ' '));
}

TEST_F(HelpViewerTest, DownStopsAtTheTenthSlotAndUpAtTheFirst) {
    std::vector<std::string> lines;
    // The digits run 1 to 9 and then 1 again, since a target is a single character and 0 would
    // read as no field. The pages they name don't exist, but nothing here presses Enter.
    for (int i = 0; i < 10; ++i) lines.push_back("FIELD" + std::string(1, char('0' + (i % 9) + 1)) + " " + std::to_string(i + 1));
    // Nine moves are enough to cross ten slots, so twelve in each direction push three times
    // against each end. Had the selection run on past the tenth slot, the later checks on the way
    // back would be off.
    std::vector<uint16_t> keys(12, Down);
    keys.insert(keys.end(), 12, Up);
    keys.push_back(Escape);
    const std::vector<Seen> seen = view(helpFile({lines}), keys);
    ASSERT_EQ(seen.size(), 25u);
    EXPECT_EQ(seen[11].marked, std::vector<std::string>{"10:FIELD"}) << "the tenth field, and no further";
    EXPECT_EQ(seen[12].marked, std::vector<std::string>{"10:FIELD"});
    EXPECT_EQ(seen[24].marked, std::vector<std::string>{"1:FIELD"});
}

TEST_F(HelpViewerTest, AShortLastPageEndedByControlZ) {
    std::string file = helpFile({fullPage("one")});
    for (int k = 1; k <= 5; ++k) file += helpLine("line " + std::to_string(k) + " of the last page");
    // Control-Z (0x1A) is the DOS end-of-text mark. MORE1 behind it is bait: if the viewer read
    // on, it would become a field and put the fields hint into the bottom border, which
    // LastPageBottom doesn't have.
    file += "\x1A" + helpLine("after the end of the text") + helpLine("MORE1");
    const std::vector<Seen> seen = view(file, {PageDown, PageDown, Escape});
    ASSERT_EQ(seen.size(), 3u);
    const std::vector<std::string> lastLines = {"line 1 of the last page", "line 2 of the last page",
                                                "line 3 of the last page", "line 4 of the last page",
                                                "line 5 of the last page"};
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(picture(seen[i].rows), picture(viewerRows(lastLines, LastPageBottom)));
        EXPECT_EQ(seen[i].lastPage, 1);
        EXPECT_EQ(seen[i].page, 2);
    }
}

TEST_F(HelpViewerTest, AMissingFileShowsOneBlankPage) {
    for (const uint16_t leave : {Escape, Enter}) {
        // Each leaving key gets a machine of its own, with the key's number in the name, and no
        // help file is written to it. Enter has to close the viewer as Escape does, since a blank
        // page has no field to follow.
        lexavo::testing::VirtualPc fresh{lexavo::testing::currentTestName() + std::to_string(leave)};
        KelvaHarness h(fresh);
        std::vector<std::string> rows;
        h.addAction("help", [](textmode::Cpu& cpu, KelvaData& data) {
            // Sets up the window step by step and then calls showHelpFile directly. The colours,
            // the clearing and the frame come first because the picture checked below includes the
            // border and the title.
            setPopupColours(cpu, data.geometry);
            clearPopupWindow(cpu, data.geometry);
            drawHelpFrame(cpu, data.geometry);
            showHelpFile(cpu, data.help, data.geometry, 1, pathOf(data.paths, dictionary::DictionaryFile::Help));
        });
        const HarnessRun run = h.run("help", {look([&] { rows = ScreenText(fresh.memory(), 0xB800).rows(0, 0, 14, 40); }),
                                              PageDown, PageUp, Down, leave});
        EXPECT_TRUE(run.ok()) << run.problem;
        EXPECT_EQ(picture(rows), picture(viewerRows({}, NoHints)));
        EXPECT_EQ(h.data().help.lastPage, 1);
    }
}

TEST_F(HelpViewerTest, TheFieldsHintComesWithTheFirstFieldAndStays) {
    const std::string file = helpFile({{"no field here"}, {"a FIELD1 on page two"}, {"none on page three"}});
    // Walks to page 3 and back. Page 3 has no field but still shows the hint that page 2 brought
    // in, and so does page 1 on the return, where the same page had none at the first look.
    const std::vector<Seen> seen = view(file, {PageDown, PageDown, PageUp, PageUp, Escape});
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].rows[13], "╘" + FirstPageBottom + "╛");
    EXPECT_EQ(seen[1].rows[13], "╘ESC-Exit═══↑↓-Fields════PgDn/PgUp-More╛");
    EXPECT_EQ(seen[2].rows[13], "╘ESC-Exit═══↑↓-Fields════════ PgUp-More╛");
    EXPECT_EQ(seen[4].rows[13], "╘ESC-Exit═══↑↓-Fields════════ PgDn-More╛");
}

TEST_F(HelpViewerTest, TheGrammarViewerAtTheLowerRightCorner) {
    // The lowest rightmost place where the window fits: 11 + 14 rows reach 25 and 40 + 40 columns
    // reach 80, so one cell too many would leave the screen.
    top = 11, left = 40;
    const std::vector<Seen> seen = view(helpFile({{"nouns and verbs"}}), {Escape}, "grammar");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(picture(seen[0].rows),
              picture(viewerRows({"nouns and verbs"}, NoHints, "════════════ Grammar Help ════════════")));
    // Checked after the viewer has closed. The cell is one in from the corner at (11, 40), the
    // first cell of page text.
    EXPECT_EQ(screen().attribute(12, 41), TextAttr);
}

// The slots as a page fills them, a character at a time through DOS, and
// the file closed at the end.
TEST_F(HelpViewerTest, SlotsAreFilledInTheOrderTheFieldsEndAndTheFileIsReadByteByByte) {
    const std::string file = helpFile({{"", "two FIELDS5 AB0 on a line", "", "", "", "", "", "", "", "", "",
                                        "last line: Z9 XYZ7"}});
    const std::vector<Seen> seen = view(file, {Escape});
    ASSERT_EQ(seen.size(), 1u);
    struct Slot {
        uint8_t row, firstColumn, lastColumn, target;
    };
    const Slot expected[] = {{2, 5, 10, 5}, {2, 13, 14, 0}, {12, 15, 17, 7}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i + 1));
        EXPECT_EQ(seen[0].fields[i].row, expected[i].row);
        EXPECT_EQ(seen[0].fields[i].firstColumn, expected[i].firstColumn);
        EXPECT_EQ(seen[0].fields[i].lastColumn, expected[i].lastColumn);
        EXPECT_EQ(seen[0].fields[i].target, expected[i].target);
    }
    EXPECT_EQ(seen[0].fields[3].target, 0) << "a single capital is no field";
    EXPECT_EQ(seen[0].rows[2], "│two FIELDS  AB  on a line             │");
    EXPECT_EQ(seen[0].rows[12], "│last line: Z9 XYZ                     │");
    EXPECT_EQ(seen[0].marked, std::vector<std::string>{"2:FIELDS"});

    int opens = 0, closes = 0, wideReads = 0, reads = 0;
    // DOS function numbers: 3D opens a file, 3E closes one and 3F reads, with the number of bytes
    // wanted in CX. Only opens are matched by path; closes and reads count for the whole run, so
    // any other file read during it would upset the total.
    for (const auto& request : pc.requests) {
        opens += request.function == 0x3D && request.path == "c:\\kelva\\poreng.hlp";
        closes += request.function == 0x3E;
        if (request.function == 0x3F) ++reads, wideReads += request.cx != 1;
    }
    EXPECT_EQ(opens, 1);
    EXPECT_GE(closes, 1);
    EXPECT_EQ(wideReads, 0) << "one character per read";
    EXPECT_EQ(reads, int(HelpPageBytes)) << "every byte of the page, CR included, and no more";
    EXPECT_EQ(harness.data().help.file, 0xFFFF) << "closed";
}

// A line whose text ends in capitals at its 39th character, with no room
// left for a target: the run is no field, and the next line's field is its
// own, row and columns from that line.
TEST_F(HelpViewerTest, ARunCutByTheEndOfItsLineIsNoField) {
    // ABCD fills columns 36 to 39, so the next byte is the CR and not a target. If the run carried
    // over the line end, the first slot would start in row 1 or take in the XY of the next line.
    const std::string file = helpFile({{std::string(35, ' ') + "ABCD", "XY1 next line"}});
    const std::vector<Seen> seen = view(file, {Escape});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].fields[0].row, 2);
    EXPECT_EQ(seen[0].fields[0].firstColumn, 1);
    EXPECT_EQ(seen[0].fields[0].lastColumn, 2);
    EXPECT_EQ(seen[0].fields[0].target, 1);
    EXPECT_EQ(seen[0].fields[1].target, 0);
    EXPECT_EQ(seen[0].rows[1], "│" + std::string(35, ' ') + "ABC│") << "the 39th character is never shown";
    EXPECT_EQ(seen[0].marked, std::vector<std::string>{"2:XY"});
}

// ---- what bad input gets ---------------------------------------------------

// Runs the viewer over a screen of dots and checks that nothing outside the
// window changed and that the window's sides are whole.
struct BadInputTest : HelpViewerTest {
    void fillScreen() {
        // All 80 x 25 = 2000 cells become a dot in attribute 07. A screen cell is one word, with
        // the character in the low byte and the attribute in the high byte, so cell i lies at
        // offset 2 * i.
        for (uint16_t i = 0; i < 2000; ++i) pc.memory().writeWord(pc::FarPtr(0xB800, uint16_t(2 * i)), 0x072E);
    }
    void expectOnlyTheWindowTouched(const std::vector<Seen>& seen) {
        const ScreenText s = screen();
        int touched = 0;
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                // A cell outside counts as touched if either its character or its attribute
                // changed, so a stray highlight is caught even where the dot is still there. This
                // looks at the screen as the last run left it, while the loop below checks the
                // sides at every look.
                const bool inside = row >= top && row < top + WindowRows && column >= left && column < left + WindowColumns;
                if (!inside) touched += s.character(row, column) != '.' || s.attribute(row, column) != 0x07;
            }
        EXPECT_EQ(touched, 0);
        for (const Seen& shown : seen)
            for (int row = 1; row <= 12; ++row) {
                // The rows are UTF-8, in which the border character takes three bytes; hence the
                // three-byte pieces at both ends.
                EXPECT_EQ(shown.rows[size_t(row)].substr(0, 3), "│") << "row " << row;
                EXPECT_EQ(shown.rows[size_t(row)].substr(shown.rows[size_t(row)].size() - 3), "│") << "row " << row;
            }
    }
};

std::string garbage(uint32_t seed, size_t bytes) {
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        // A fixed generator, so the same seed gives the same file on every run and a failure can
        // be repeated. The 32-bit arithmetic wraps by design. Seed 1 becomes 0x41C67EA6, and bits
        // 16 to 23 give the first byte, 0xC6.
        seed = seed * 1103515245u + 12345u;
        out += char(seed >> 16);
    }
    return out;
}

TEST_F(BadInputTest, BinaryGarbage) {
    for (const uint32_t seed : {1u, 7u, 1234u}) {
        for (const auto& [t, l] : {std::pair{0, 0}, std::pair{11, 40}}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(t) + "," + std::to_string(l));
            // Paging and moving over every slot, then following each slot's
            // field in runs of their own: the viewer may close or jump anywhere.
            top = uint16_t(t), left = uint16_t(l);
            fillScreen();
            // Ten Downs try every slot. There is no Enter in this script, so the fields found in
            // the garbage are only highlighted, never followed.
            std::vector<uint16_t> keys(10, Down);
            for (int i = 0; i < 6; ++i) keys.push_back(PageDown);
            keys.insert(keys.end(), {Up, Up, PageUp, Escape});
            const std::vector<Seen> seen = view(garbage(seed, 6000), keys);
            expectOnlyTheWindowTouched(seen);
            for (const Seen& shown : seen)
                for (const HelpField& field : shown.fields)
                    if (field.target != 0) {
                        // Whatever bytes made the field, its row has to be one of the 12 page
                        // lines and its end no further than column 39, because the highlight is
                        // placed on the screen from these numbers.
                        EXPECT_GE(field.row, 1);
                        EXPECT_LE(field.row, 12);
                        EXPECT_LE(field.lastColumn, 39);
                    }
        }
    }
}

TEST_F(BadInputTest, FollowingTheFieldsOfGarbage) {
    pc.writeFile("kelva/poreng.hlp", garbage(99, 6000) + std::string(1, 'A') + "A\xFF");
    fillScreen();
    for (int slot = 0; slot < 10; ++slot) {
        std::vector<Seen> seen;
        lexavo::testing::KeyScript script;
        // Slot 0 is selected at the start, so this many Downs bring the selection to the slot
        // whose Enter is tried.
        for (int i = 0; i < slot; ++i) script.push_back(Down);
        script.push_back(Enter);
        // The local vector hides the member function of the same name, so the call needs this->.
        for (int i = 0; i < 3; ++i) script.push_back(look([&] { seen.push_back(this->seen()); })), script.push_back(Down);
        script.push_back(Escape);
        const HarnessRun run = harness.run("help", script);
        // Enter on an empty slot closes the viewer at once and leaves the looks and keys after it
        // unused. The test therefore asks only that the viewer returned without a problem, and
        // seen may be empty.
        EXPECT_TRUE(run.returned) << "slot " << slot + 1 << ": " << run.problem;
        EXPECT_TRUE(run.problem.empty()) << run.problem;
        expectOnlyTheWindowTouched(seen);
    }
}

TEST_F(BadInputTest, LinesLongerThanTheLayout) {
    std::string file;
    // The capitals start at column 52 in the first lines, beyond the 40-column window, so marking
    // such a field at its file column would change dots outside and be caught.
    for (int k = 0; k < 40; ++k)
        file += "a long line " + std::to_string(k) + " runs on past the frame of the window ABCDEFGHIJ3 KL4\r\n";
    fillScreen();
    const std::vector<Seen> seen = view(file, {Down, Down, PageDown, Down, PageDown, PageDown, Escape});
    expectOnlyTheWindowTouched(seen);
    // Only the first look has a known content: lines of this length don't match the fixed page
    // size, so what later pages show isn't pinned down.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].rows[1], "│a long line 0 runs on past the frame o│") << "38 characters of the first line shown";
}

TEST_F(BadInputTest, SeventyPagesAreEachReachedAtTheirOwnOffset) {
    std::vector<std::vector<std::string>> pages;
    for (int n = 1; n <= 70; ++n) pages.push_back({"page " + std::to_string(n)});
    // A target is the character's code less that of '0', so it isn't limited to digits: '0' + 70
    // names page 70 in one character.
    pages[0].push_back(std::string("to the LAST") + char('0' + 70) + " page");
    // Page 68 starts at 67 * 492 = 32964, beyond what a signed 16-bit offset can hold, so the last
    // three pages show that offsets are computed in a wider or unsigned type.
    const std::string file = helpFile(pages);
    std::vector<uint16_t> keys(69, PageDown);
    keys.push_back(PageDown);
    keys.push_back(Escape);
    const std::vector<Seen> seen = view(file, keys);
    ASSERT_EQ(seen.size(), 71u);
    for (int n = 1; n <= 70; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        EXPECT_EQ(seen[size_t(n - 1)].page, n);
        // Three bytes of border, five of "page ", the digits and one blank. The blank matters:
        // without it, page 70 would pass for page 7.
        EXPECT_EQ(seen[size_t(n - 1)].rows[1].substr(0, 3 + 5 + std::to_string(n).size() + 1),
                  "│page " + std::to_string(n) + " ");
        EXPECT_EQ(seen[size_t(n - 1)].lastPage, n == 70 ? 1 : 0);
    }
    EXPECT_EQ(seen[70].page, 70) << "PgDn on the last page does nothing";

    // Reaches page 70 in one jump from page 1, so its offset has to come out right from the number
    // alone, without the pages between having been shown.
    const std::vector<Seen> followed = view(file, {Enter, Escape});
    ASSERT_EQ(followed.size(), 2u);
    EXPECT_EQ(followed[0].fields[0].target, 70);
    EXPECT_EQ(followed[1].page, 70);
    EXPECT_EQ(followed[1].rows[1].substr(0, 11), "│page 70 ");
}

TEST_F(BadInputTest, APageWithMoreThanTenFieldsFillsTenSlots) {
    std::vector<std::string> lines;
    // Gives FA1 to FL1, a two-letter field on each of the 12 lines, so row and slot number agree
    // and the letter tells which slot is marked: FJ is the tenth.
    for (int i = 1; i <= 12; ++i) lines.push_back("F" + std::string(1, char('A' + i - 1)) + "1 field " + std::to_string(i));
    std::vector<uint16_t> keys(11, Down);
    keys.push_back(Escape);
    fillScreen();
    const std::vector<Seen> seen = view(helpFile({lines}), keys);
    ASSERT_EQ(seen.size(), 12u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(seen[0].fields[i].row, i + 1);
        EXPECT_EQ(seen[0].fields[i].target, 1);
    }
    EXPECT_EQ(seen[0].rows[11], "│FK  field 11                          │") << "the digit of an eleventh field blank too";
    EXPECT_EQ(seen[0].rows[12], "│FL  field 12                          │");
    EXPECT_EQ(seen[11].marked, std::vector<std::string>{"10:FJ"}) << "the highlight ends at the tenth field";
    for (const Seen& s : seen) EXPECT_EQ(s.page, 1) << "the slot after the tenth is never written";
    expectOnlyTheWindowTouched(seen);
}

}  // namespace
}  // namespace lexavo::popups
