// The script runner against a program that does not read keys for a while:
// the typist waits while the keyboard buffer is nearly full, so no key is
// lost, and the program gets every character in order once it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/script_runner.h"

namespace host {
namespace {

struct ScratchDrive {
    std::filesystem::path folder;
    ScratchDrive() {
        char pattern[] = "/tmp/lexavo-test-XXXXXX";
        folder = mkdtemp(pattern);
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

}  // namespace
}  // namespace host
