// The harness itself: its data area stands where kelva's does and starts as
// kelva's start-up leaves it, key scripts are typed one key at a time while
// the action waits, and a run that waits past its script is stopped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/bios/key_buffer.h"
#include "tests/support/kelva_harness.h"
#include "textmode/keyboard.h"
#include "textmode/program.h"

namespace lexavo::testing {
namespace {

using resident::KelvaData;

// The harness refers to the PC and touches its board when destroyed, so the PC must be declared
// first.
struct HarnessTest : ::testing::Test {
    VirtualPc pc{currentTestName()};
    KelvaHarness harness{pc};
};

TEST_F(HarnessTest, TheActionRunsOnAStartedDataAreaWithTheDictionaryOpen) {
    std::string substitution;
    for (char c = 'a'; c <= 'z'; ++c) substitution += std::string(1, c) + "\r\n";
    // The table lies outside c:\kelva, so the test also shows that the directory handed to the run
    // is the one used.
    pc.writeFile("dict/poreng.sbs", substitution);
    uint16_t dataOffset = 0, stackPointer = 0;
    std::string helpPath, signature;
    // A value no opened file is expected to have, so that an action that never ran cannot pass.
    uint16_t indexFile = 0xFFFF;
    harness.addAction("look", [&](pc::Cpu& cpu, KelvaData& data) {
        // The offset is taken within the program's segment, which is what must agree with the
        // resident layout.
        dataOffset = uint16_t(textmode::farAddressOf(cpu, &data).offset);
        stackPointer = cpu.regs.sp;
        helpPath = reinterpret_cast<const char*>(pathOf(data.paths, dictionary::DictionaryFile::Help));
        signature = data.resident.residentSignature;
        indexFile = data.dictionary.indexFile;
    });
    const HarnessRun run = harness.run("look", {}, "c:\\dict");
    ASSERT_TRUE(run.ok()) << run.problem;
    EXPECT_EQ(dataOffset, resident::DataAreaOffset);
    EXPECT_GT(stackPointer, resident::StackOffset) << "on the program's own stack";
    EXPECT_LE(stackPointer, resident::StackTopOffset);
    EXPECT_EQ(helpPath, "c:\\dict\\poreng.hlp");
    EXPECT_EQ(signature, resident::ResidentSignature);
    EXPECT_NE(indexFile, 0xFFFF) << "the dictionary was opened";
    EXPECT_TRUE(pc.exists("dict/poreng.ndx")) << "and, missing, created as start-up does";
    // Read after the program has ended: the data area is still in the PC's memory.
    EXPECT_EQ(harness.data().settings.language, resident::Portuguese);
}

TEST_F(HarnessTest, KeysAreTypedOneAtATimeWhileTheActionWaits) {
    using namespace textmode::keys;
    std::vector<uint16_t> read;
    std::vector<int> waitingAtLook;
    // Five reads for the five keys of the script; its sixth step is the look.
    harness.addAction("read", [&](pc::Cpu& cpu, KelvaData&) {
        for (int i = 0; i < 5; ++i) read.push_back(textmode::readKey(cpu));
    });
    // Counts by taking the keys out, so it empties the buffer and can be asked only once.
    auto buffered = [&] {
        pc::KeyBuffer buffer(pc.memory());
        int n = 0;
        while (buffer.take()) ++n;
        return n;
    };
    const HarnessRun run = harness.run(
        "read", {Down, 0x1E41, look([&] { waitingAtLook.push_back(int(read.size())); }), 0x0433, Escape, Enter});
    ASSERT_TRUE(run.ok()) << run.problem;
    EXPECT_EQ(read, (std::vector<uint16_t>{Down, 0x1E41, 0x0433, Escape, Enter}))
        << "capital A typed with Shift held";
    // When the look runs, Down and the capital A have been read and the action waits for its third
    // key. A look made as soon as the A was typed would have found 1.
    EXPECT_EQ(waitingAtLook, std::vector<int>{2}) << "the look runs once the keys before it are read";
    EXPECT_EQ(run.stepsDone, 6u);
    EXPECT_EQ(buffered(), 0);
}

// Covers the ways a run can fail, with a new virtual PC after each stopped one.
TEST_F(HarnessTest, ARunThatOutwaitsItsScriptOrCannotBeTypedIsStopped) {
    harness.addAction("two keys", [](pc::Cpu& cpu, KelvaData&) {
        textmode::readKey(cpu);
        textmode::readKey(cpu);
    });
    // The action wants two keys and gets one, so it waits until the harness loses patience and
    // powers the machine off.
    const HarnessRun waited = harness.run("two keys", {textmode::keys::Enter});
    EXPECT_FALSE(waited.ok());
    EXPECT_FALSE(waited.returned);
    EXPECT_EQ(waited.problem, "the action still waits for a key after the last step of the script");
    // Refused before the program is started, although the action exists.
    EXPECT_EQ(harness.run("two keys").problem, "an earlier run was stopped; this virtual PC takes no more runs");

    VirtualPc other{currentTestName() + "-2"};
    KelvaHarness second(other);
    second.addAction("one key", [](pc::Cpu& cpu, KelvaData&) { textmode::readKey(cpu); });
    // Scan code 1Eh gives a letter with or without Shift, never a zero character, so both attempts
    // fail.
    const HarnessRun untypable = second.run("one key", {uint16_t(0x1E00)});
    EXPECT_EQ(untypable.problem, "no key types the key word 1E00h");

    VirtualPc third{currentTestName() + "-3"};
    KelvaHarness harness3(third);
    harness3.addAction("one key", [](pc::Cpu& cpu, KelvaData&) { textmode::readKey(cpu); });
    // The reverse case: the action ends after Enter, and Escape is never typed. No problem text is
    // needed for this to count as a failure, since one step is left over.
    const HarnessRun unread = harness3.run("one key", {textmode::keys::Enter, textmode::keys::Escape});
    EXPECT_FALSE(unread.ok());
    EXPECT_TRUE(unread.returned);
    EXPECT_EQ(unread.stepsLeft, 1u) << "the action ended before it waited for the second key";

    // The name is looked up before the machine is touched, so an unknown one costs nothing and
    // does not stop the PC.
    EXPECT_EQ(harness3.run("none").problem, "no action named \"none\"");
}

}  // namespace
}  // namespace lexavo::testing
