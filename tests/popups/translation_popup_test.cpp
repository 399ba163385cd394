// The translation pop-up opened from the harness program on the shipped
// Portuguese dictionary: a row of text on the screen, the cursor somewhere
// in it, a key script, and what the pop-up leaves for the key feeder, where
// it placed its window, and the screen it gives back (cell for cell, text
// and attributes, the same as before it opened).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "popups/translation_popup.h"
#include "resident/key_feeder.h"
#include "resident/popup_parts.h"
#include "tests/support/kelva_harness.h"
#include "textmode/bios.h"
#include "textmode/keyboard.h"
#include "textmode/screen.h"

namespace lexavo::popups {
namespace {

namespace fs = std::filesystem;
using lexavo::testing::HarnessRun;
using lexavo::testing::KelvaHarness;
using lexavo::testing::KeyScript;
using lexavo::testing::look;
using lexavo::testing::typed;
using lexavo::testing::VirtualPc;
using resident::KelvaData;
using namespace textmode::keys;

constexpr uint16_t Digit1 = 0x0231, Digit2 = 0x0332, Digit4 = 0x0534;

std::string readHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One mode for each case; the action turns it into three settings of which exactly one is on.
enum class Mode : uint8_t { Translation, SpellChecking, DocumentTranslation };

struct PopupCase {
    const char* name;
    std::string row;   // the text of the screen row, from column 0
    uint16_t screenRow, cursorColumn;
    Mode mode;
    KeyScript keys;
    // expected
    const char* text;   // what the feeder will type
    // The two counts split the captured text at the cursor. With "casa" in columns 10 to 13, a
    // cursor in column 14 gives 4 and 0, and one in column 12 gives 2 and 2. The counts are filled
    // in even when the pop-up is cancelled; erasing is what says whether the text is to be
    // replaced.
    uint8_t erasing, backspaceCount, deleteCount;
    uint16_t top, left;
    // False where the pop-up finishes without opening a window; the placement is then not checked.
    bool window = true;
    uint8_t nextWordSteps = 0;
    bool documentWalkEnds = false;   // document translation off and word translation on afterwards
};

struct TranslationPopupTest : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};
    KelvaHarness harness{pc};
    // Points to the case being run. The action reads it during the run, so the case must live at
    // least that long.
    const PopupCase* current = nullptr;
    std::string before, shown;

    // Takes characters and attributes alike, two bytes to a cell and 160 to a row, so that
    // comparing two copies also notices a changed colour.
    std::string cells() {
        std::string all;
        for (uint16_t i = 0; i < textmode::ScreenBytes; ++i) all += char(pc.memory().readByte(pc::FarPtr(0xB800, i)));
        return all;
    }
    char character(int row, int column) { return cells()[size_t(row * 160 + column * 2)]; }

    // Done here and not in the constructor because ASSERT_FALSE returns from the function it
    // stands in, which a constructor does not allow.
    void SetUp() override {
        for (const char* name : {"poreng.ndx", "poreng.sfx", "poreng.rec", "poreng.sbs", "poreng.hlp", "poreng.grm"}) {
            const std::string bytes = readHostFile(fs::path(LEXAVO_LANGUAGES_DIR) / "kelva" / name);
            ASSERT_FALSE(bytes.empty()) << name;
            pc.writeFile(std::string("kelva/") + name, bytes);
        }
        harness.addAction("popup", [this](pc::Cpu& cpu, KelvaData& d) {
            const PopupCase& c = *current;
            textmode::clearScreen(cpu);
            textmode::putText(cpu, c.row.c_str(), textmode::NormalAttribute, c.screenRow, 0);
            textmode::setCursor(cpu, uint8_t(c.screenRow), uint8_t(c.cursorColumn));
            d.settings.wordTranslation = c.mode == Mode::Translation;
            d.settings.spellChecking = c.mode == Mode::SpellChecking;
            d.settings.documentTranslation = c.mode == Mode::DocumentTranslation;
            d.requests.spellCheckRequested = c.mode == Mode::SpellChecking;
            // Taken after the row and the cursor are in place and before the pop-up can draw, as
            // this is the screen it has to give back.
            before = cells();
            popups::TranslationPopupParts parts = resident::translationPopupParts(d);
            // The result goes through takeTranslation as well, so the cases check what ends up in
            // the key feeder's data and not just what the pop-up returns.
            resident::takeTranslation(d.keyFeed, d.settings, translationPopup(cpu, parts));
        });
    }

    HarnessRun open(const PopupCase& c) {
        current = &c;
        shown.clear();
        KeyScript script;
        // Placed ahead of the case's keys, so the picture is from the pop-up's first wait for a
        // key. Without a window the look is left out and the picture stays empty.
        if (c.window) script.push_back(look([this] { shown = cells(); }));
        script = script + c.keys;
        return harness.run("popup", script);
    }
};

const std::string Indent(10, ' ');

TEST_F(TranslationPopupTest, HandsTheFeederTheChosenTextAndGivesTheScreenBack) {
    // Traced for "casaa. " in columns 10 to 16 with the cursor in column 17: all 7 characters lie
    // before the cursor, giving 7 Backspaces and no Delete, and the text to type is the suggestion
    // with the captured full stop and blank put back, "casaca. ". On a blank line nothing was
    // captured, so the translation is typed with both counts at 0.
    const PopupCase cases[] = {
        {"cursor after the word: Enter on the list, 1 in the chooser", Indent + "casa", 5, 14, Mode::Translation,
         {Enter, Digit1}, "house", 1, 4, 0, 11, 40},
        {"a capital first letter gives a capital translation", Indent + "Casa", 5, 14, Mode::Translation,
         {Enter, Digit2}, "Home", 1, 4, 0, 11, 40},
        {"the full stop taken with the word is typed after the translation", Indent + "casa.", 5, 15,
         Mode::Translation, {Enter, Digit1}, "house.", 1, 5, 0, 11, 40},
        {"cursor inside the word: Deletes for the rest of it", Indent + "casa", 5, 12, Mode::Translation,
         {Enter, Digit1}, "house", 1, 2, 2, 11, 40},
        {"the chooser left without a choice, a full stop captured: nothing erased or typed", Indent + "casa.", 5, 15,
         Mode::Translation, {Enter, Escape}, "", 0, 5, 0, 11, 40},
        {"the word list left: nothing erased or typed", Indent + "casa", 5, 14, Mode::Translation, {Escape}, "", 0,
         4, 0, 11, 40},
        {"F10 in the chooser: the word list again, from the word chosen before", Indent + "casa", 5, 14,
         Mode::Translation, {Enter, F10, Down, Up, Enter, Digit2}, "home", 1, 4, 0, 11, 40},
        {"F10 in the chooser, then Esc on the word list: the restart typed as nothing", Indent + "casa", 5, 14,
         Mode::Translation, {Enter, F10, Escape}, "", 0, 4, 0, 11, 40},
        {"a word ending in column 39, the cursor in row 11: the window below, on the right",
         std::string(36, ' ') + "casa", 11, 40, Mode::Translation, {Escape}, "", 0, 4, 0, 11, 40},
        {"a word ending in column 40, the cursor in row 12: the window above, on the left",
         std::string(37, ' ') + "casa", 12, 41, Mode::Translation, {Escape}, "", 0, 4, 0, 0, 0},
        {"a blank line: the word is typed, and its translation typed without an erase", "", 5, 14,
         Mode::Translation, typed("gato") + KeyScript{Enter, Enter, Digit1}, "cat", 0, 0, 0, 11, 40},
        {"a blank line, Esc at the prompt: nothing at all", "", 5, 14, Mode::Translation, {Escape}, "", 0, 0, 0, 11,
         40},
        {"F1 at the prompt: the help, then the prompt with the typed word still held", "", 5, 14, Mode::Translation,
         typed("gato") + KeyScript{F1, Escape, Enter, Enter, Digit1}, "cat", 0, 0, 0, 11, 40},
        {"spell checking, a known word: no window, nothing typed", Indent + "casa ", 5, 15, Mode::SpellChecking, {},
         "", 0, 4, 0, 0, 0, false},
        {"spell checking, an unknown word, a full stop and the blank: the suggestion, the full stop and a blank",
         Indent + "casaa. ", 5, 17, Mode::SpellChecking, {Digit4}, "casaca. ", 1, 7, 0, 11, 40},
        {"spell checking, Space leaves the suggestions", Indent + "casaa ", 5, 16, Mode::SpellChecking, {Space}, "",
         0, 6, 0, 11, 40},
        {"document translation cancelled inside the word: the walk goes on from where the cursor stands",
         Indent + "casa mesa", 5, 12, Mode::DocumentTranslation, {Escape}, "", 0, 2, 2, 11, 40, true, 3},
        {"document translation led to a blank: the prompt once, and the walk is over", "", 5, 14,
         Mode::DocumentTranslation, {Escape}, "", 0, 0, 0, 11, 40, true, 0, true},
    };
    // The cases share one harness, and each run clears and redraws the screen and sets the modes
    // again before it opens the pop-up.
    for (const PopupCase& c : cases) {
        const HarnessRun run = open(c);
        ASSERT_TRUE(run.ok()) << c.name << ": " << run.problem;
        const KelvaData& d = harness.data();
        EXPECT_STREQ(reinterpret_cast<const char*>(d.keyFeed.text), c.text) << c.name;
        EXPECT_EQ(d.keyFeed.typeCount, std::strlen(c.text)) << c.name;
        // The feeder must still stand before the first character; the pop-up only prepares the
        // text and types none of it.
        EXPECT_EQ(d.keyFeed.typeIndex, 0) << c.name;
        EXPECT_EQ(d.keyFeed.erasing, c.erasing) << c.name;
        EXPECT_EQ(d.keyFeed.backspaceCount, c.backspaceCount) << c.name;
        EXPECT_EQ(d.keyFeed.deleteCount, c.deleteCount) << c.name;
        EXPECT_EQ(d.keyFeed.nextWordSteps, c.nextWordSteps) << c.name;
        EXPECT_EQ(d.keyFeed.translationActive, 0) << c.name;
        EXPECT_EQ(d.requests.spellCheckRequested, 0) << c.name;
        // Cancelling on a word leaves document translation on with steps pending. Cancelling at
        // the prompt, where no word was found, ends it and gives word translation back.
        if (c.mode == Mode::DocumentTranslation) {
            EXPECT_EQ(d.settings.documentTranslation, c.documentWalkEnds ? 0 : 1) << c.name;
            EXPECT_EQ(d.settings.wordTranslation, c.documentWalkEnds ? 1 : 0) << c.name;
        }
        if (c.window) {
            EXPECT_EQ(uint16_t(d.geometry.top), c.top) << c.name;
            EXPECT_EQ(uint16_t(d.geometry.left), c.left) << c.name;
            // D5h is the upper left corner of the frame in the PC character set. For a window at
            // row 11, column 40 it is read at byte 11 * 160 + 40 * 2 = 1840.
            EXPECT_EQ(shown[size_t((c.top + 0) * 160 + (c.left + 0) * 2)], char(0xD5))
                << c.name << ": the window's corner where the placement says";
        } else {
            EXPECT_TRUE(shown.empty()) << c.name << ": no key was asked for";
        }
        EXPECT_TRUE(cells() == before) << c.name << ": the screen, text and attributes, as before the pop-up";
        // Row and column share a word, the row in the high byte: row 5, column 14 is 050Eh.
        EXPECT_EQ(pc.memory().readWord(pc::FarPtr(0x40, 0x50)), uint16_t(c.screenRow << 8 | c.cursorColumn))
            << c.name << ": the cursor back where it was";
    }
}

// The hotkey's Ctrl and left Shift are released for the pop-up; the user's
// Caps Lock and Num Lock are not switched off by it.
TEST_F(TranslationPopupTest, TheHotkeysShiftKeysAreReleasedAndTheLocksKept) {
    const PopupCase c{"Esc in the word list", Indent + "casa", 5, 14, Mode::Translation, {Escape}, "", 0, 4, 0, 11, 40};
    // The word adds up from 40h, 20h, 04h and 02h in the order named. It is set before the run, as
    // if the hotkey were still held down when the pop-up opens.
    pc.memory().writeWord(pc::FarPtr(0x40, 0x17), 0x0066);   // Caps Lock, Num Lock, Ctrl, left Shift
    const HarnessRun run = open(c);
    ASSERT_TRUE(run.ok()) << run.problem;
    // The mask 6Fh takes the two locks and the four shift bits, so 60h means both locks are kept
    // and no shift key is left down.
    EXPECT_EQ(pc.memory().readWord(pc::FarPtr(0x40, 0x17)) & 0x6F, 0x60);
}

}  // namespace
}  // namespace lexavo::popups
