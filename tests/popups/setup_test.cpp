// The setup window opened from the harness program: its screens row by row,
// the rules of the toggles as one table of key scripts, the language cycle
// over the fixed directories (missing, incomplete and absent languages),
// and the shift flags it leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dictionary/format.h"
#include "popups/setup.h"
#include "popups/window.h"
#include "resident/data_area.h"
#include "resident/popup_parts.h"
#include "tests/support/kelva_harness.h"
#include "tests/support/screen_text.h"
#include "textmode/keyboard.h"

namespace lexavo::popups {
namespace {

using lexavo::testing::HarnessRun;
using lexavo::testing::KelvaHarness;
using lexavo::testing::KeyScript;
using lexavo::testing::look;
using lexavo::testing::picture;
using lexavo::testing::ScreenText;
using resident::KelvaData;

namespace key {
// Each word is laid out as the BIOS returns a key, the scan code in the high byte and the
// character in the low one: 0x0231 is scan code 02h with '1' (31h).
constexpr uint16_t One = 0x0231, Two = 0x0332, Three = 0x0433, Four = 0x0534, Five = 0x0635;
constexpr uint16_t Esc = textmode::keys::Escape, End = textmode::keys::End, F1 = textmode::keys::F1, x = 0x2D78;
}  // namespace key

// Takes a string, not a char, because a box-drawing character is several bytes in UTF-8; count is
// the number of screen columns, not of bytes.
std::string repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}
// One window row: two bars around 38 columns. The padding is counted in bytes, so text must be
// plain ASCII of at most 38 characters; a longer one would wrap the unsigned subtraction and make
// the string constructor throw. "ESC-Exit" takes 8 and gets 30 blanks.
std::string inside(const std::string& text) { return "│" + text + std::string(38 - text.size(), ' ') + "│"; }

// What the window is expected to show. The defaults are the start-up state, so a case names just
// the members that differ; designated initializers must keep the order of declaration here.
struct Options {
    bool word = true, spell = false, beep = false, document = false;
    // The language name is right-aligned so that the line is 36 characters long with each name: 23
    // up to the colon, then 3 blanks and PORTUGUESE, or 7 blanks and GERMAN.
    const char* language = " 5 -  Current Language:   PORTUGUESE";
    const char* message = "To change status press a number (1-5).";
};

std::string state(bool on) { return on ? "ON " : "OFF"; }

// The whole expected window, 14 rows of 40 columns, compared with the screen through picture().
// The rules add up to 38 between the corners: 10 + 7 for " SETUP " + 21 at the top, 15 + 9 + 14
// around " Message ". The language stands in row 8, which the language cycle test reads directly.
std::vector<std::string> setupRows(const Options& o) {
    return {
        "╒" + repeat("═", 10) + " SETUP " + repeat("═", 21) + "╕",
        inside(" 1 -  Word Translation          " + state(o.word)),
        inside(""),
        inside(" 2 -  Spell Checking            " + state(o.spell)),
        inside(" 3 -  Spell Checking Beep       " + state(o.beep)),
        inside(""),
        inside(" 4 -  Document Translation      " + state(o.document)),
        inside(""),
        inside(o.language),
        "│" + repeat("═", 15) + " Message " + repeat("═", 14) + "│",
        inside(o.message),
        "│" + repeat("═", 38) + "│",
        inside("ESC-Exit"),
        "╘" + repeat("═", 38) + "╛",
    };
}

// A language's files as a new dictionary has them: a small table, the end
// marker, one tail byte and one record byte. Absent files are left out.
struct LanguageFiles {
    const char* directory;
    const char* stem;
};
// The order is not the one key 5 follows. The test of incomplete files takes kelva and danish from
// here by the indexes 3 and 0, so a reordering must be carried over there.
const LanguageFiles Languages[] = {
    {"danish", "daneng"}, {"spanish", "engspa"}, {"german", "gereng"}, {"kelva", "poreng"}, {"russian", "ruseng"},
};

// One letter to a line, "a" to "z", each closed by CR and LF: 26 lines of 3 bytes, 78 bytes in
// all.
std::string smallTable() {
    std::string file;
    for (char c = 'a'; c <= 'z'; ++c) file += std::string(1, c) + "\r\n";
    return file;
}

struct SetupTest : lexavo::testing::HarnessTest {
    // The action reads these when it runs, not when it is registered, and window() cuts the same
    // rectangle out of the screen, so the two agree on the place.
    uint16_t openTop = 0, openLeft = 0;

    // The action runs inside the harness program: it places the window first, then gathers the
    // parts from the resident data and hands over to setupWindow, which returns when the window is
    // left.
    SetupTest() {
        harness.addAction("setup", [this](Cpu& cpu, KelvaData& data) {
            lexavo::testing::placeWindow(cpu, data, openTop, openLeft);
            popups::SetupWindowParts parts = resident::setupWindowParts(data);
            setupWindow(cpu, parts);
        });
    }

    void writeLanguage(const std::string& directory, const std::string& stem,
                       const std::vector<std::string>& leaveOut = {}) {
        const dictionary::IndexEntry marker = dictionary::endMarker();
        // The marker goes in as raw bytes with its length given, because a string built from a
        // bare pointer would stop at the first zero byte.
        const std::pair<const char*, std::string> files[] = {
            {".sbs", smallTable()},
            {".ndx", std::string(reinterpret_cast<const char*>(&marker), sizeof marker)},
            {".sfx", " "},
            {".rec", "*"},
        };
        for (const auto& [extension, bytes] : files)
            if (std::find(leaveOut.begin(), leaveOut.end(), extension) == leaveOut.end())
                pc.writeFile(directory + "/" + stem + extension, bytes);
    }
    void writeAllLanguages() {
        for (const LanguageFiles& l : Languages) writeLanguage(l.directory, l.stem);
    }

    std::string window() { return picture(screen().rows(openTop, openLeft, WindowRows, WindowColumns)); }
    void fillScreen() {
        for (uint16_t i = 0; i < 2000; ++i) pc.memory().writeWord(pc::FarPtr(0xB800, uint16_t(2 * i)), 0x072E);
    }
    std::vector<uint16_t> cells() { return screen().cells(); }
    const KelvaData& data() { return harness.data(); }
    // The paths of the existence tests (43h) made since the mark.
    std::vector<std::string> testedPaths(size_t from) {
        // The paths stay in the order of the requests, so a test can check the order of the search
        // as well as what was searched.
        std::vector<std::string> paths;
        for (size_t i = from; i < pc.requests.size(); ++i)
            if (pc.requests[i].function == 0x43) paths.push_back(pc.requests[i].path);
        return paths;
    }
    // Counts creating a file (3Ch) along with opening one (3Dh), so an empty result also rules out
    // that a file was created.
    std::vector<std::string> openedPaths(size_t from) {
        std::vector<std::string> paths;
        for (size_t i = from; i < pc.requests.size(); ++i)
            if (pc.requests[i].function == 0x3D || pc.requests[i].function == 0x3C) paths.push_back(pc.requests[i].path);
        return paths;
    }
    // Counts the DOS requests to close a handle (3Eh); each comparison adds 0 or 1.
    size_t closes(size_t from) {
        size_t n = 0;
        for (size_t i = from; i < pc.requests.size(); ++i) n += pc.requests[i].function == 0x3E;
        return n;
    }
};

TEST_F(SetupTest, OpensOverTheScreenAndEscGivesItBackUntouched) {
    writeAllLanguages();
    struct Case {
        uint16_t top, left;
        uint8_t videoMode;
        uint8_t textAttr;
    };
    // The second case fits the window exactly into the lower right corner: 11 + 14 rows is 25 and
    // 40 + 40 columns is 80. The third is the monochrome mode, with its own screen segment and
    // attribute.
    for (const Case c : {Case{0, 0, 3, 0x1F}, Case{11, 40, 3, 0x1F}, Case{0, 0, 7, 0x0F}}) {
        SCOPED_TRACE("window at " + std::to_string(c.top) + "," + std::to_string(c.left) + ", mode " +
                     std::to_string(c.videoMode));
        // A machine for each case, so that no memory or settings carry over. Top and mode are
        // enough to tell the names apart: 03, 113 and 07.
        lexavo::testing::VirtualPc machine(lexavo::testing::currentTestName() + std::to_string(c.top) +
                                           std::to_string(c.videoMode));
        KelvaHarness h(machine);
        for (const LanguageFiles& l : Languages) {
            machine.writeFile(std::string(l.directory) + "/" + l.stem + ".sbs", smallTable());
        }
        const uint16_t segment = c.videoMode == 7 ? 0xB000 : 0xB800;
        // The BIOS keeps the current video mode at 0040:0049. It has to match the segment filled
        // below, or the window would be looked for in the wrong screen memory.
        machine.memory().writeByte(pc::FarPtr(0x40, 0x49), c.videoMode);
        // All 2000 cells become grey dots (2Eh, attribute 07h), so a character written outside the
        // window shows up as something other than a dot.
        for (uint16_t i = 0; i < 2000; ++i) machine.memory().writeWord(pc::FarPtr(segment, uint16_t(2 * i)), 0x072E);
        // The BIOS cursor position of page 0 has the row in the high byte and the column in the
        // low one: row 7, column 23. It is checked again after Esc.
        machine.memory().writeWord(pc::FarPtr(0x40, 0x50), uint16_t(7 << 8 | 23));
        const ScreenText s(machine.memory(), segment);
        const std::vector<uint16_t> before = s.cells();

        std::string shown;
        int wrongAttributes = 0, touchedOutside = 0;
        uint16_t cursorWhileOpen = 0;
        h.addAction("setup", [&](Cpu& cpu, KelvaData& d) {
            d.geometry.top = c.top;
            d.geometry.left = c.left;
            // A step count left pending on purpose; without it the check for 0 at the end would
            // pass even if the window never touched the field.
            d.keyFeed.nextWordSteps = 3;
            popups::SetupWindowParts parts = resident::setupWindowParts(d);
            setupWindow(cpu, parts);
        });
        // The look step runs between keys, while the window is up and before Esc is delivered.
        // What it sees is stored and judged after the run, because by then the screen has been
        // restored.
        const HarnessRun run = h.run("setup", {look([&] {
                                                   shown = picture(s.rows(c.top, c.left, WindowRows, WindowColumns));
                                                   cursorWhileOpen = machine.memory().readWord(pc::FarPtr(0x40, 0x50));
                                                   for (int r = 0; r < 25; ++r)
                                                       for (int col = 0; col < 80; ++col) {
                                                           // The window's own rectangle, 14 by 40 cells. Inside
                                                           // it the attributes are checked, since picture()
                                                           // compares the text; outside it a changed character
                                                           // counts, and changed attributes there are left to
                                                           // the comparison after closing.
                                                           const bool in = r >= c.top && r < c.top + 14 &&
                                                                           col >= c.left && col < c.left + 40;
                                                           if (in) wrongAttributes += s.attribute(r, col) != c.textAttr;
                                                           else touchedOutside += s.character(r, col) != '.';
                                                       }
                                               }),
                                               key::Esc});
        ASSERT_TRUE(run.ok()) << run.problem;
        EXPECT_EQ(shown, picture(setupRows({})));
        EXPECT_EQ(wrongAttributes, 0);
        EXPECT_EQ(touchedOutside, 0);
        // Row 80 lies far below the 25 rows of the screen, which is what hides the cursor.
        EXPECT_EQ(cursorWhileOpen, uint16_t(80 << 8 | 25)) << "the cursor is off the screen while the window is up";
        EXPECT_EQ(s.cells(), before) << "the screen comes back cell for cell";
        EXPECT_EQ(machine.memory().readWord(pc::FarPtr(0x40, 0x50)), uint16_t(7 << 8 | 23));
        EXPECT_EQ(h.data().keyFeed.setupActive, 0);
        EXPECT_EQ(h.data().keyFeed.nextWordSteps, 0) << "a pending document step is dropped";
    }
}

// Each script starts from the start-up settings (word translation on) and
// ends with Esc; the window after the script and the settings must agree.
TEST_F(SetupTest, TheTogglesKeepTheModesApart) {
    writeAllLanguages();
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        Options shown;
        // Key 4 sets this to 1 and no later key in these scripts clears it: it is still 1 after a
        // second 4 and after a 1 that switches document translation off again.
        uint8_t marginWalk;
    };
    // The rule behind the table: switching one mode on switches the others off, while switching a
    // mode off brings no other one on. Traced for 2 then 4: the 2 clears word translation and sets
    // spell checking and beep; the 4 sets document translation and clears both of those, leaving
    // document translation alone.
    const Case cases[] = {
        {"nothing pressed", {}, {}, 0},
        {"1 switches word translation off, and nothing on", {key::One}, {.word = false}, 0},
        {"1 twice: on again", {key::One, key::One}, {}, 0},
        {"2: spell checking and its beep on, word translation off", {key::Two},
         {.word = false, .spell = true, .beep = true}, 0},
        {"2 twice: both off, word translation stays off", {key::Two, key::Two}, {.word = false}, 0},
        {"3 without spell checking does nothing", {key::Three}, {}, 0},
        {"3 with spell checking toggles the beep", {key::Two, key::Three}, {.word = false, .spell = true}, 0},
        {"3 twice with spell checking", {key::Two, key::Three, key::Three},
         {.word = false, .spell = true, .beep = true}, 0},
        {"4: document translation on, the margins to be measured", {key::Four}, {.word = false, .document = true}, 1},
        {"4 after 2 switches spell checking and the beep off", {key::Two, key::Four},
         {.word = false, .document = true}, 1},
        {"4 twice: all three modes off", {key::Four, key::Four}, {.word = false}, 1},
        {"1 after 4", {key::Four, key::One}, {}, 1},
        {"1 after 2", {key::Two, key::One}, {}, 0},
        {"other keys do nothing", {key::End, key::x, key::F1}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh machine for each script, as toggles left over from the case before would change
        // the starting point.
        lexavo::testing::VirtualPc machine(lexavo::testing::currentTestName());
        KelvaHarness h(machine);
        h.addAction("setup", [](Cpu& cpu, KelvaData& d) {
            popups::SetupWindowParts parts = resident::setupWindowParts(d);
            setupWindow(cpu, parts);
        });
        const ScreenText s(machine.memory(), 0xB800);
        std::string shown;
        KeyScript script(c.keys.begin(), c.keys.end());
        // The picture is taken after the last toggle has been drawn and before Esc takes the
        // window away. With an empty key list it shows the window as it opens.
        script.insert(script.end(), {look([&] { shown = picture(s.rows(0, 0, WindowRows, WindowColumns)); }), key::Esc});
        const HarnessRun run = h.run("setup", script);
        ASSERT_TRUE(run.ok()) << run.problem;
        EXPECT_EQ(shown, picture(setupRows(c.shown)));
        const resident::Settings& settings = h.data().settings;
        // The stored settings are compared with the same expectation as the screen, so a toggle
        // that is drawn but not stored, or stored but not drawn, fails.
        EXPECT_EQ(settings.wordTranslation, c.shown.word);
        EXPECT_EQ(settings.spellChecking, c.shown.spell);
        EXPECT_EQ(settings.spellBeep, c.shown.beep);
        EXPECT_EQ(settings.documentTranslation, c.shown.document);
        EXPECT_EQ(h.data().keyFeed.marginWalk, c.marginWalk);
        EXPECT_EQ(settings.language, resident::Portuguese);
    }
}

TEST_F(SetupTest, EscWithoutALanguageChangeLeavesTheDictionaryOpen) {
    writeAllLanguages();
    size_t mark = 0;
    // The mark is set with the window already open, which keeps the harness's own opening of the
    // dictionary out of the counts. Had Esc closed and reopened the files, there would be more
    // than 3 closes and some opened paths.
    const HarnessRun run = harness.run("setup", {look([&] { mark = pc.requests.size(); }), key::One, key::Esc});
    ASSERT_TRUE(run.ok()) << run.problem;
    // What the harness does after the action: its own closing of the three files.
    EXPECT_EQ(closes(mark), 3u);
    EXPECT_TRUE(openedPaths(mark).empty());
    EXPECT_TRUE(testedPaths(mark).empty());
}

TEST_F(SetupTest, KeyFiveCyclesTheFiveLanguagesAndReopensTheLastOnEsc) {
    writeAllLanguages();
    // What the line shows after each press, starting from Portuguese. The fifth press is back at
    // Portuguese, and the sixth shows that the cycle goes round again and leaves a language other
    // than the first one in use.
    const char* const lines[] = {
        " 5 -  Current Language:       GERMAN", " 5 -  Current Language:       DANISH",
        " 5 -  Current Language:      SPANISH", " 5 -  Current Language:      RUSSIAN",
        " 5 -  Current Language:   PORTUGUESE", " 5 -  Current Language:       GERMAN",
    };
    std::vector<std::string> shown;
    KeyScript script;
    for (size_t i = 0; i < std::size(lines); ++i)
        script.insert(script.end(), {key::Five, look([&] { shown.push_back(screen().text(8, 1, 36)); })});
    size_t mark = 0;
    // Marked after the sixth press, so that the opened paths are those of Esc alone.
    script.insert(script.end(), {look([&] { mark = pc.requests.size(); }), key::Esc});
    const HarnessRun run = harness.run("setup", script);
    ASSERT_TRUE(run.ok()) << run.problem;
    EXPECT_EQ(shown, std::vector<std::string>(std::begin(lines), std::end(lines)));
    EXPECT_EQ(data().settings.language, resident::German);
    // The paths move to the new language as a set, here seen at the grammar file in slot 5, but
    // slot 6 is left out of the change.
    EXPECT_STREQ(reinterpret_cast<const char*>(data().paths.path[5]), "c:\\german\\gereng.grm");
    EXPECT_STREQ(reinterpret_cast<const char*>(data().paths.path[6]), "c:\\kelva\\poreng.kys")
        << "the hotkey file stays";
    EXPECT_EQ(openedPaths(mark), (std::vector<std::string>{"c:\\german\\gereng.sbs", "c:\\german\\gereng.ndx",
                                                           "c:\\german\\gereng.sfx", "c:\\german\\gereng.rec"}));
}

// With only Portuguese on the disk, the first press moves the setting to German although its table
// is missing, and the window will not close on that. The second press goes on from German through
// Danish, Spanish and Russian to Portuguese, whose files are complete, and then Esc is accepted.
TEST_F(SetupTest, FromPortugueseWithoutGermanEscIsRefusedUntilFiveFindsAnother) {
    writeLanguage("kelva", "poreng");
    size_t mark = 0;
    std::string afterFirst, afterRefusedEsc;
    std::vector<std::string> firstTests, secondTests;
    // A copy taken in the middle of the run, because the setting has moved on to Portuguese by the
    // time the run ends.
    resident::Settings settingsAfterFirst{};
    const HarnessRun run = harness.run(
        "setup", {look([&] { mark = pc.requests.size(); }), key::Five, look([&] {
                      afterFirst = window();
                      firstTests = testedPaths(mark);
                      settingsAfterFirst = data().settings;
                  }),
                  key::Esc, look([&] {
                      afterRefusedEsc = window();
                      // The mark moves up, so that the second list holds only the tests made by
                      // the second press.
                      mark = pc.requests.size();
                  }),
                  key::Five, look([&] { secondTests = testedPaths(mark); }), key::Esc});
    ASSERT_TRUE(run.ok()) << run.problem;
    EXPECT_EQ(afterFirst, picture(setupRows({}))) << "the line still shows PORTUGUESE";
    EXPECT_EQ(firstTests, std::vector<std::string>{"c:\\german\\gereng.sbs"}) << "one press from Portuguese tries German only";
    EXPECT_EQ(settingsAfterFirst.language, resident::German);
    EXPECT_EQ(afterRefusedEsc, afterFirst) << "Esc is refused: the window stays";
    // A missing table ends the search in that directory after one test. Only where the .sbs file
    // is found are the other three tested as well.
    EXPECT_EQ(secondTests,
              (std::vector<std::string>{"c:\\danish\\daneng.sbs", "c:\\spanish\\engspa.sbs", "c:\\russian\\ruseng.sbs",
                                        "c:\\kelva\\poreng.sbs", "c:\\kelva\\poreng.ndx", "c:\\kelva\\poreng.rec",
                                        "c:\\kelva\\poreng.sfx"}));
    EXPECT_EQ(data().settings.language, resident::Portuguese);
}

// kelva started from another directory: no fixed directory holds a table.
TEST_F(SetupTest, WithNoLanguageInstalledTheLanguageInUseStaysAndEscLeaves) {
    writeLanguage("mydir", "poreng");
    std::string refused, leaving;
    // The first 5 tries German alone, and Esc is refused as in the test above. The second 5 goes
    // round the remaining directories, finds nothing, and returns to the language in use with a
    // message; after that Esc leaves.
    const HarnessRun run = harness.run(
        "setup", {key::Five, key::Esc, look([&] { refused = window(); }), key::Five, look([&] { leaving = window(); }),
                  key::Esc},
        "c:\\mydir");
    ASSERT_TRUE(run.ok()) << run.problem;
    EXPECT_EQ(refused, picture(setupRows({})));
    EXPECT_EQ(leaving, picture(setupRows({.message = "No other language installed."})));
    EXPECT_EQ(data().settings.language, resident::Portuguese);
    // The paths must still lead to the starting directory. Resetting them to the fixed kelva
    // directory would lose the only dictionary there is.
    EXPECT_STREQ(reinterpret_cast<const char*>(data().paths.path[0]), "c:\\mydir\\poreng.ndx");
    EXPECT_STREQ(reinterpret_cast<const char*>(data().paths.path[3]), "c:\\mydir\\poreng.sbs");
    EXPECT_FALSE(pc.exists("german")) << "nothing was created for a language that is not there";
}

TEST_F(SetupTest, ALanguageWithIncompleteFilesIsNotUsedAndNothingIsWrittenToIt) {
    writeLanguage("kelva", "poreng");
    writeLanguage("danish", "daneng");
    for (const char* missing : {".ndx", ".rec", ".sfx"}) {
        SCOPED_TRACE(std::string("German without its ") + missing);
        lexavo::testing::VirtualPc machine(lexavo::testing::currentTestName() + missing);
        KelvaHarness h(machine);
        h.addAction("setup", [](Cpu& cpu, KelvaData& d) {
            popups::SetupWindowParts parts = resident::setupWindowParts(d);
            setupWindow(cpu, parts);
        });
        const ScreenText s(machine.memory(), 0xB800);
        // The two complete languages, Portuguese to start from and Danish to move on to. One byte
        // is enough for the other files here, and it also serves as a mark: a file still holding
        // "x" has not been written.
        for (const LanguageFiles& l : {Languages[3], Languages[0]}) {
            machine.writeFile(std::string(l.directory) + "/" + l.stem + ".sbs", smallTable());
            for (const char* extension : {".ndx", ".rec", ".sfx"})
                machine.writeFile(std::string(l.directory) + "/" + l.stem + extension, "x");
        }
        machine.writeFile("german/gereng.sbs", smallTable());
        // Compared as text with strcmp, since comparing the two pointers would not compare the
        // names.
        for (const char* extension : {".ndx", ".rec", ".sfx"})
            if (std::strcmp(extension, missing) != 0) machine.writeFile(std::string("german/gereng") + extension, "x");

        std::string afterGerman, afterDanish;
        const HarnessRun run = h.run("setup", {key::Five, look([&] { afterGerman = picture(s.rows(0, 0, 14, 40)); }),
                                               key::Five, look([&] { afterDanish = picture(s.rows(0, 0, 14, 40)); }),
                                               key::Five, key::Esc});
        ASSERT_TRUE(run.ok()) << run.problem;
        // The table alone does not make a language usable: the message names German while the
        // language line still shows PORTUGUESE.
        EXPECT_EQ(afterGerman, picture(setupRows({.message = "GERMAN files incomplete: not used."})));
        EXPECT_EQ(afterDanish, picture(setupRows({.language = " 5 -  Current Language:       DANISH"})))
            << "the next press goes on past the incomplete language";
        // From Danish, Spanish and Russian are missing: Portuguese.
        EXPECT_EQ(h.data().settings.language, resident::Portuguese);
        EXPECT_STREQ(reinterpret_cast<const char*>(h.data().paths.path[0]), "c:\\kelva\\poreng.ndx");
        // Opening the missing file by creating it would leave it behind on the disk, and this
        // would find it.
        EXPECT_FALSE(machine.exists(std::string("german/gereng") + missing)) << "nothing written to its files";
        for (const char* extension : {".ndx", ".rec", ".sfx"}) {
            if (std::strcmp(extension, missing) == 0) continue;
            EXPECT_EQ(machine.readFile(std::string("german/gereng") + extension), "x");
        }
    }
}

TEST_F(SetupTest, TheWindowReleasesHeldShiftKeysAndKeepsTheLockStates) {
    writeAllLanguages();
    // Caps Lock on, Alt and right Shift held (their releases were kept from
    // the BIOS while the request waited), left Alt held in the second byte.
    pc.memory().writeWord(pc::FarPtr(0x40, 0x17), 0x0249);
    // Starts with a value the check cannot accept, so a look that never ran fails too.
    uint16_t whileOpen = 0xFFFF;
    const HarnessRun run =
        harness.run("setup", {look([&] { whileOpen = pc.memory().readWord(pc::FarPtr(0x40, 0x17)); }), key::Esc});
    ASSERT_TRUE(run.ok()) << run.problem;
    // Of 0249h only Caps Lock (40h) is left: Alt (08h) and right Shift (01h) are gone from the low
    // byte, and left Alt (02h) from the high one.
    EXPECT_EQ(whileOpen, 0x0040);
    // The mask takes Caps Lock and the four shift bits 01h to 08h. The shift keys must not come
    // back when the window closes.
    EXPECT_EQ(pc.memory().readWord(pc::FarPtr(0x40, 0x17)) & 0x4F, 0x40);
}

}  // namespace
}  // namespace lexavo::popups
