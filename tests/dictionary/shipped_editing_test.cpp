// The shipped Portuguese dictionary edited in the virtual PC through the
// dictionary's windows: a word added before every entry, changed, and
// deleted again, and dictcheck clean on all 415,000 entries after each step.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "popups/dictionary_windows.h"
#include "popups/window.h"
#include "resident/popup_parts.h"
#include "tests/support/kelva_harness.h"
#include "textmode/keyboard.h"
#include "tools/codepage.h"
#include "tools/dictcheck.h"

namespace lexavo::dictionary {
namespace {

namespace fs = std::filesystem;
using lexavo::testing::HarnessRun;
using lexavo::testing::KelvaHarness;
using lexavo::testing::KeyScript;
using resident::KelvaData;
using popups::browseWords;
using popups::DictionaryWindowParts;
using popups::lookUpWord;
namespace key = textmode::keys;

// Each key is one 16-bit value, scan code in the high byte and character in the low byte: 0x1579
// is scan code 15h with 79h, 'y'. The function keys carry no character, so their low byte is 0.
constexpr uint16_t Y = 0x1579, F4 = 0x3E00, F5 = 0x3F00, Digit1 = 0x0231, Minus = 0x0C2D;
constexpr uint16_t A = 0x1E61, B = 0x3062, T = 0x1474, E = 0x1265, S = 0x1F73;

// The member order matters: harness is built from pc, so pc has to be declared before it.
struct ShippedEditing : ::testing::Test {
    lexavo::testing::VirtualPc pc{lexavo::testing::currentTestName()};
    KelvaHarness harness{pc};
    const tools::CodePage codePage{860};
    // Bytes of the index file before any edit, compared with the file again once the added word is
    // deleted.
    std::string originalIndex;

    // The edits go to copies on the virtual drive C, so the source files stay as they are.
    // copy_file throws if the target already exists, so the drive has to start without these
    // files.
    void SetUp() override {
        fs::create_directories(pc.driveC() / "kelva");
        for (const char* extension : {".ndx", ".sfx", ".rec", ".sbs", ".hlp", ".grm"})
            fs::copy_file(fs::path(LEXAVO_LANGUAGES_DIR) / "kelva" / (std::string("poreng") + extension),
                          pc.driveC() / "kelva" / (std::string("poreng") + extension));
        originalIndex = pc.readFile("kelva/poreng.ndx");
    }
    // Reads the files from the drive anew at each call, so an image has to be taken after the run
    // whose result it should show.
    tools::DictionaryImage image() const {
        return tools::loadDictionary(pc.driveC() / "kelva" / "poreng.sbs", pc.driveC() / "kelva" / "poreng");
    }
    // A failure here does not end the test; the message gives the number of problems and only the
    // first of them.
    void expectClean(const tools::DictionaryImage& i, const std::string& step) {
        const auto problems = tools::checkDictionary(i, codePage);
        EXPECT_TRUE(problems.empty()) << step << ": " << problems.size() << " problems, the first: "
                                      << (problems.empty() ? "" : problems[0].where + ": " + problems[0].what);
    }
    // Runs body inside a harness action, with the word window already drawn, while script supplies
    // the keys. The action holds body by reference, so it may run only before this function
    // returns.
    HarnessRun inWindow(const std::function<void(Cpu&, DictionaryWindowParts&)>& body, KeyScript script) {
        harness.addAction("window", [&](Cpu& cpu, KelvaData& data) {
            popups::setPopupColours(cpu, data.geometry);
            popups::clearPopupWindow(cpu, data.geometry);
            popups::drawWordPhraseWindow(cpu, data.geometry);
            DictionaryWindowParts parts = resident::dictionaryWindowParts(data);
            body(cpu, parts);
        });
        return harness.run("window", std::move(script));
    }
};

// Adding at position 0 is the widest-reaching case, since every existing entry moves up by one.
// The three steps build on each other's files, so a failed run ends the test at once.
TEST_F(ShippedEditing, AWordAddedAtTheVeryStartIsChangedAndDeleted) {
    const tools::DictionaryImage before = image();
    ASSERT_GT(before.entryCount(), 400000u);
    ASSERT_FALSE(tools::findWord(before, "-a").found);
    // For a word that is not found, position is where it would be inserted.
    ASSERT_EQ(tools::findWord(before, "-a").position, 0u) << "\"-a\" sorts before every entry";

    std::string chosen;
    HarnessRun run = inWindow(
        [&](Cpu& cpu, DictionaryWindowParts& parts) {
            const uint8_t word[] = "-a";
            chosen = reinterpret_cast<const char*>(lookUpWord(cpu, parts, word));
        },
        {Y, Digit1, key::Enter, T, E, S, T, key::Enter});
    ASSERT_TRUE(run.ok()) << run.problem;
    tools::DictionaryImage added = image();
    ASSERT_EQ(added.entryCount(), before.entryCount() + 1);
    EXPECT_EQ(added.word(0), "-a");
    EXPECT_EQ(added.translations(0), std::vector<std::string>{"test"});
    EXPECT_EQ(added.word(1), before.word(0));
    // The same old entry seen from the end: with 10 entries before, old entry 8 must now be entry
    // 9 of 11.
    EXPECT_EQ(added.word(added.entryCount() - 2), before.word(before.entryCount() - 2));
    expectClean(added, "after adding");

    // browseWords gets a writable, zero-filled buffer rather than the literal; strcpy checks no
    // length, so word must fit with its NUL.
    auto browse = [&](const char* word, KeyScript script) {
        return inWindow(
            [&](Cpu& cpu, DictionaryWindowParts& parts) {
                uint8_t buffer[CodeBufferBytes] = {};
                std::strcpy(reinterpret_cast<char*>(buffer), word);
                chosen = reinterpret_cast<const char*>(browseWords(cpu, parts, buffer));
            },
            std::move(script));
    };
    // Minus and B spell the new word. "-b" still sorts first, so the entry stays at 0, and its
    // translation must survive the change.
    run = browse("-a", {F4, Y, Minus, B, key::Enter, key::Escape});
    ASSERT_TRUE(run.ok()) << run.problem;
    const tools::DictionaryImage changed = image();
    EXPECT_EQ(changed.word(0), "-b");
    EXPECT_EQ(changed.translations(0), std::vector<std::string>{"test"});
    EXPECT_EQ(changed.entryCount(), added.entryCount());
    expectClean(changed, "after changing");

    run = browse("-b", {F5, Y, key::Escape});
    ASSERT_TRUE(run.ok()) << run.problem;
    // Only the index is compared byte for byte; the other files are covered by the check that
    // follows.
    EXPECT_EQ(pc.readFile("kelva/poreng.ndx"), originalIndex) << "the index is as shipped again";
    expectClean(image(), "after deleting");
}

}  // namespace
}  // namespace lexavo::dictionary
