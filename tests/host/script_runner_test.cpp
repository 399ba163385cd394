// The script runner against a program that does not read keys for a while:
// the typist waits while the keyboard buffer is nearly full, so no key is
// lost, and the program gets every character in order once it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/script_runner.h"
#include "textmode/bios.h"
#include "textmode/dos.h"
#include "textmode/interrupts.h"
#include "textmode/keyboard.h"
#include "textmode/program.h"
#include "tests/support/scratch_folder.h"

namespace host {
namespace {

struct ScratchDrive {
    std::filesystem::path folder;
    ScratchDrive() {
        folder = lexavo::testing::makeScratchFolder("script-runner");
    }
    ~ScratchDrive() { std::filesystem::remove_all(folder); }
};

TEST(ScriptRunner, TypingWaitsForRoomInTheKeyboardBuffer) {
    ScratchDrive drive;
    std::ofstream(drive.folder / "late.exe") << pc::Dos::programFileText("late");
    Session session({.drives = {.c = drive.folder}, .startCommand = "late"});
    std::string received;
    pc::Board& board = session.machine().board;
    // Busy with something else for 40 ticks (interrupts on, keys piling up),
    // then reads 30 keys.
    session.machine().dos.registerProgram({"late", [&](pc::Cpu& cpu) {
        cpu.sti();
        const pc::Clocks until = board.now() + 40 * ScriptRunner::TickClocks;
        while (board.now() < until) board.idle();
        for (int i = 0; i < 30; ++i) {
            cpu.regs.ax = 0x0000;
            cpu.interrupt(0x16);
            received += char(cpu.regs.ax & 0xFF);
        }
    }});
    const std::string text = "the quick brown fox jumps over";
    ASSERT_EQ(text.size(), 30u);
    std::ostringstream out;
    ScriptRunner runner(session, parseScript("type " + text + "\nsettle\n").commands, out);
    EXPECT_EQ(runner.run(), 0) << out.str();
    EXPECT_EQ(received, text);
    EXPECT_TRUE(board.speaker.events().empty()) << "the BIOS beeped at a full buffer";
}

// A program that never reads a key: the keys that do not fit fail their
// command after a bound, as settle does, instead of waiting for ever, and
// the script goes on to its end.
TEST(ScriptRunner, KeysThatFindNoRoomFailTheirCommand) {
    std::string keys;
    for (int i = 0; i < 20; ++i) keys += "key enter\n";
    for (const std::string& command : {std::string("type the quick brown fox jumps over\n"), keys}) {
        ScratchDrive drive;
        std::ofstream(drive.folder / "deaf.exe") << pc::Dos::programFileText("deaf");
        Session session({.drives = {.c = drive.folder}, .startCommand = "deaf"});
        pc::Board& board = session.machine().board;
        session.machine().dos.registerProgram({"deaf", [&](pc::Cpu& cpu) {
            cpu.sti();
            for (;;) board.idle();
        }});
        std::ostringstream out;
        ScriptRunner runner(session, parseScript(command + "ticks 10\nscreen\n").commands, out);
        EXPECT_EQ(runner.run(), 1) << command << "\n" << out.str();
        EXPECT_NE(out.str().find(": FAILED: the machine read no key within 5,000 ticks"), std::string::npos)
            << out.str();
    }
}

// A program that types into itself as a resident program types into the
// foreground: its timer handler stores one key word a tick through INT 16h
// 05h, and its main loop echoes each key as it comes.
namespace feeder {
namespace tm = lexavo::textmode;
constexpr uint16_t DataOffset = 0x1000;
constexpr uint16_t TimerEntry = 0x0800;
constexpr int Keys = 60;
struct Data {
    tm::FarField previousTimer;
    tm::Le16 stored;
};
static_assert(sizeof(Data) == 6);

char keyAt(int i) { return char('a' + i % 26); }

void timerInterrupt(tm::Cpu& cpu) {
    const tm::SavedRegisters saved(cpu);
    Data& d = tm::dataArea<Data>(cpu, DataOffset);
    tm::chainInterrupt(cpu, d.previousTimer);
    if (d.stored < Keys && tm::storeKey(cpu, 0x1E, uint8_t(keyAt(d.stored))) == 0) ++d.stored;
}

void main(tm::Cpu& cpu) {
    Data& d = tm::dataArea<Data>(cpu, DataOffset);
    d = Data{};
    tm::clearScreen(cpu);
    d.previousTimer = tm::getVector(cpu, 0x08);
    tm::setVector(cpu, 0x08, tm::installHandler(cpu, TimerEntry, timerInterrupt, "feeder timer"));
    for (int i = 0; i < Keys; ++i) tm::teletype(cpu, tm::characterOf(tm::readKey(cpu)));
    tm::setVector(cpu, 0x08, d.previousTimer);
}
}  // namespace feeder

TEST(ScriptRunner, SettleWaitsForKeysTypedByAProgramOnePerTick) {
    ScratchDrive drive;
    std::ofstream(drive.folder / "feeder.exe") << pc::Dos::programFileText("feeder");
    Session session({.drives = {.c = drive.folder}, .startCommand = "feeder"});
    session.machine().dos.registerProgram({"feeder", feeder::main});
    std::string typed;
    for (int i = 0; i < feeder::Keys; ++i) typed += feeder::keyAt(i);
    std::ostringstream out;
    ScriptRunner runner(session, parseScript("settle\nexpect " + typed + "\n").commands, out);
    EXPECT_EQ(runner.run(), 0) << out.str();
}

// wait (and wait-row) runs until its text shows, however long the program takes within
// the bound, and fails the command past it.
TEST(ScriptRunner, WaitRunsUntilItsTextShows) {
    std::string typed;
    for (int i = 0; i < feeder::Keys; ++i) typed += feeder::keyAt(i);
    struct Case {
        std::string script;
        int status;
        std::string failure;
    };
    const Case cases[] = {
        {"wait " + typed + "\nexpect " + typed + "\n", 0, ""},
        {"expect " + typed + "\n", 1, "is not on the screen"},
        {"wait " + typed + "!\n", 1, "' did not show within 5,000 ticks"},
        {"wait-row 0 " + typed + "\nexpect-row 0 " + typed + "\n", 0, ""},
        {"wait-row 0 " + typed.substr(1) + "\n", 1, "row 0 did not become '" + typed.substr(1) + "' within 5,000 ticks"},
    };
    for (const Case& c : cases) {
        ScratchDrive drive;
        std::ofstream(drive.folder / "feeder.exe") << pc::Dos::programFileText("feeder");
        Session session({.drives = {.c = drive.folder}, .startCommand = "feeder"});
        session.machine().dos.registerProgram({"feeder", feeder::main});
        std::ostringstream out;
        ScriptRunner runner(session, parseScript(c.script).commands, out);
        EXPECT_EQ(runner.run(), c.status) << c.script << out.str();
        if (!c.failure.empty()) {
            EXPECT_NE(out.str().find(c.failure), std::string::npos) << out.str();
        }
    }
}

// A program that ends with a vector still on its code: the script's end
// check makes the run a machine fault, status 3.
void forgetfulMain(lexavo::textmode::Cpu& cpu) {
    namespace tm = lexavo::textmode;
    tm::setVector(cpu, 0x60, tm::installHandler(cpu, 0x0800, [](tm::Cpu&) {}, "forgetful handler"));
}

TEST(ScriptRunner, AVectorLeftIntoFreedMemoryFailsTheRun) {
    ScratchDrive drive;
    std::ofstream(drive.folder / "forget.exe") << pc::Dos::programFileText("forget");
    Session session({.drives = {.c = drive.folder}, .startCommand = "forget"});
    session.machine().dos.registerProgram({"forget", forgetfulMain});
    std::ostringstream out;
    ScriptRunner runner(session, parseScript("settle\n").commands, out);
    EXPECT_EQ(runner.run(), 3);
    EXPECT_NE(out.str().find("vector 60h leads to"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace host
