// A harness program for kelva's windows and dialogues, for tests only: it
// stands where the resident program will stand, so a test can open any of
// kelva's windows on a real kelva data area before residency exists.
//
// The harness is a program of the virtual PC (c:\harness.com). When it runs
// it does what kelva's start-up does to its own image, and nothing else:
// the data area at its fixed offset of the program's segment gets its start
// values, the seven paths are built from the dictionary directory, the
// substitution table is loaded and the three dictionary files are opened.
// Then, on the program's own stack, it calls the one action the test named,
// closes the dictionary and ends.
//
// Keys come the way a user types them: a key script of key words, each
// pressed on the virtual keyboard (the BIOS's INT 9 puts it in the key
// buffer) only once the buffer is empty, so the action reads them one at a
// time while it waits in readKey. A step may instead be a look, a callback
// that runs at that point of the script (between two keys) to read the
// screen the action shows.
//
//   VirtualPc pc{currentTestName()};
//   KelvaHarness harness(pc);
//   harness.addAction("help", [](Cpu& cpu, KelvaData& data) {
//       popups::setPopupColours(cpu);
//       popups::showHelpFile(cpu, 1, pathOf(data.paths, DictionaryFile::Help));
//   });
//   pc.writeFile("kelva/poreng.hlp", text);             // c:\kelva, unless run names another
//   std::vector<std::string> first;
//   const HarnessRun run = harness.run("help", {look([&] { first = pc.screenRows(); }), keys::Escape});
//   EXPECT_TRUE(run.ok()) << run.problem;
//
// A run that still waits for a key some seconds after the script's last step
// is stopped (the machine powers off) and reported in HarnessRun::problem;
// so is a key word that no key of the keyboard types. A stopped run leaves
// its program unfinished inside DOS, so that virtual PC takes no more runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/board.h"
#include "popups/window.h"
#include "resident/data_area.h"
#include "tests/support/screen_text.h"
#include "tests/support/typed_keys.h"
#include "tests/textmode/program_fixture.h"

namespace lexavo::testing {

using HarnessAction = std::function<void(pc::Cpu&, resident::KelvaData&)>;

// One step of a key script: a key word to type, or a look at the machine.
struct ScriptStep {
    ScriptStep(uint16_t word) : keyWord(word) {}
    explicit ScriptStep(std::function<void()> callback) : look(std::move(callback)) {}
    uint16_t keyWord = 0;
    std::function<void()> look;   // when set, the step is a look
};
inline ScriptStep look(std::function<void()> callback) { return ScriptStep(std::move(callback)); }
using KeyScript = std::vector<ScriptStep>;

// The key words of text typed, as a script.
inline KeyScript typed(const std::string& text) {
    KeyScript keys;
    for (const char c : text) keys.emplace_back(keyOf(c));
    return keys;
}
inline KeyScript operator+(KeyScript a, const KeyScript& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct HarnessRun {
    bool returned = false;     // the action came back and the program ended
    size_t stepsDone = 0;      // script steps typed or looked at
    size_t stepsLeft = 0;      // steps the action never waited for
    std::string problem;       // empty, or what went wrong
    bool ok() const { return returned && stepsLeft == 0 && problem.empty(); }
};

class KelvaHarness : private pc::HostLink {
public:
    static constexpr char ProgramFile[] = "harness.com";
    // How long a run may wait after its script is used up.
    static constexpr pc::Clocks PatienceClocks = 5 * pc::PitClocksPerSecond;

    explicit KelvaHarness(VirtualPc& pc);
    ~KelvaHarness() override;
    KelvaHarness(const KelvaHarness&) = delete;
    KelvaHarness& operator=(const KelvaHarness&) = delete;

    void addAction(const std::string& name, HarnessAction action);

    // Runs the harness with the named action, the dictionary directory as
    // kelva's command line would give it ("" for c:\kelva), typing the
    // script while the action waits for keys.
    HarnessRun run(const std::string& action, KeyScript script = {}, const std::string& directory = "");

    // The data area as the last run left it.
    const resident::KelvaData& data() const;

private:
    void waiting(pc::Board& board, pc::Clocks nextEvent) override;
    void programMain(pc::Cpu& cpu);
    void type(pc::Board& board, uint16_t keyWord);

    VirtualPc& pc_;
    std::map<std::string, HarnessAction> actions_;
    const HarnessAction* current_ = nullptr;
    KeyScript script_;
    size_t next_ = 0;
    pc::Clocks idleSince_ = 0;
    bool idleSeen_ = false;
    std::string problem_;
    uint16_t segment_ = 0;
    bool stopped_ = false;
};

// The fixture of the tests that open kelva's windows: a fresh virtual PC
// named after the test, the harness program on it, and its colour screen
// read as text.
struct HarnessTest : ::testing::Test {
    VirtualPc pc{currentTestName()};
    KelvaHarness harness{pc};
    ScreenText screen() { return ScreenText(pc.memory(), 0xB800); }
};

// What an action does before it opens a window at (top, left): the pop-up
// window placed there, in the colours of the video mode.
inline void placeWindow(pc::Cpu& cpu, resident::KelvaData& data, uint16_t top, uint16_t left) {
    data.geometry.top = top;
    data.geometry.left = left;
    popups::setPopupColours(cpu, data.geometry);
}

}  // namespace lexavo::testing
