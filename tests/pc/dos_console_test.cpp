// The console: waiting for keys with InDOS set and INT 28h issued, line
// input, and Ctrl-Break through INT 1Bh and INT 23h ending a program or,
// with a handler of its own, being survived.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pc/dos_fixture.h"

namespace pc {
namespace {

struct ConsoleFixture : DosFixture {
    struct Idle {
        int calls = 0;
        std::vector<uint8_t> inDosSeen;
        std::vector<uint8_t> inDosNested;  // inside an INT 21h the idle handler made
    } idle;

    // Hooks INT 28h from the program with PSP `self`.
    void hookIdle(Cpu& c, uint16_t self) {
        programRoutine(self, 0x0280, "test INT 28h", [this](Cpu& inner) {
            ++idle.calls;
            idle.inDosSeen.push_back(dos().inDos());
            const Registers saved = inner.regs;
            int21(inner, {.ax = 0x2F00});  // above 0Ch: allowed from INT 28h
            inner.regs = saved;
        });
        int21(c, {.ax = 0x2528, .dx = 0x0280, .ds = self});
    }
    std::string screenText(int rows) {
        std::string text;
        for (int row = 0; row < rows; ++row) text += screenRow(row) + "|";
        return text;
    }
};

TEST_F(ConsoleFixture, WaitingForAKeyKeepsInDosAndIssuesTheIdleInterrupt) {
    Registers withEcho, withoutEcho, noKey;
    uint8_t inDosAfter = 0xFF;
    int idleAfterNoKey = 0;
    program("waiter", [&](Cpu& c) {
        hookIdle(c, c.regs.cs);
        typeLater(TenTicks, "x");
        withEcho = int21(c, {.ax = 0x0100});
        typeLater(TenTicks, "y");
        withoutEcho = int21(c, {.ax = 0x0700});
        const int before = idle.calls;
        noKey = int21(c, {.ax = 0x0600, .dx = 0x00FF});
        idleAfterNoKey = idle.calls - before;
        inDosAfter = dos().inDos();
    });
    ASSERT_EQ(int(run("C:\\WAITER.COM").loadError), 0);
    EXPECT_EQ(withEcho.al(), 'x');
    EXPECT_EQ(withoutEcho.al(), 'y');
    EXPECT_GT(idle.calls, 2);
    for (uint8_t seen : idle.inDosSeen) EXPECT_EQ(seen, 1) << "InDOS inside INT 28h of a console wait";
    EXPECT_TRUE(noKey.zero());
    EXPECT_EQ(noKey.al(), 0);
    EXPECT_EQ(idleAfterNoKey, 1);
    EXPECT_EQ(inDosAfter, 0);
    EXPECT_EQ(screenRow(0).substr(0, 2), "x ") << "01h echoes, 07h does not";
}

TEST_F(ConsoleFixture, LineInputEditsAndEndsAtEnter) {
    std::string line;
    program("liner", [&](Cpu& c) {
        const uint16_t self = c.regs.cs;
        memory().writeByte(FarPtr(self, 0x0200), 6);  // five characters and the CR
        typeLater(TenTicks, "ab\x08" "cdefgh\r");
        int21(c, {.ax = 0x0A00, .dx = 0x0200, .ds = self});
        const uint8_t count = memory().readByte(FarPtr(self, 0x0201));
        for (uint8_t i = 0; i <= count; ++i) line.push_back(char(memory().readByte(FarPtr(self, uint16_t(0x0202 + i)))));
    });
    run("C:\\LINER.COM");
    EXPECT_EQ(line, "acdef\r") << "backspace removes, a full buffer refuses";
    EXPECT_EQ(screenRow(0).substr(0, 6), "acdef ");
}

TEST_F(ConsoleFixture, CtrlBreakDuringAReadEndsTheProgramThroughTheDefaultHandler) {
    int returned = 0;
    program("victim", [&](Cpu& c) {
        ctrlBreakLater(TenTicks);
        int21(c, {.ax = 0x0100});
        ++returned;
    });
    program("calm", [&](Cpu& c) { int21(c, {.ax = 0x4C09}); });
    const ProcessResult ended = run("C:\\VICTIM.COM");
    EXPECT_EQ(int(ended.type), int(ExitType::ControlC));
    EXPECT_EQ(returned, 0);
    EXPECT_NE(screenText(2).find("^C"), std::string::npos) << screenText(2);
    EXPECT_EQ(cpu().depth(), 0);
    EXPECT_EQ(dos().inDos(), 0);
    // The machine goes on.
    const ProcessResult next = run("C:\\CALM.COM");
    EXPECT_EQ(int(next.type), int(ExitType::Normal));
    EXPECT_EQ(next.code, 9);
}

// A program's own INT 23h: an IRET asks for the read again; CF set on the
// way out (a RETF 2 as DOS sees it) asks for the abort.
TEST_F(ConsoleFixture, AProgramsOwnBreakHandlerDecidesWhetherItEnds) {
    struct Row {
        const char* what;
        RoutineKind kind;
        bool setCarry;
        ExitType expected;
    };
    const Row rows[] = {
        {"IRET", RoutineKind::Interrupt, true, ExitType::Normal},  // IRET restores the cleared CF
        {"returns CF clear", RoutineKind::InterruptStatus, false, ExitType::Normal},
        {"returns CF set", RoutineKind::InterruptStatus, true, ExitType::ControlC},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int handlerCalls = 0;
        Registers read;
        program("guarded", [&](Cpu& c) {
            const uint16_t self = c.regs.cs;
            programRoutine(self, 0x0290, "test INT 23h", [&](Cpu& inner) {
                ++handlerCalls;
                inner.regs.setCarry(row.setCarry);
            }, row.kind);
            int21(c, {.ax = 0x2523, .dx = 0x0290, .ds = self});
            ctrlBreakLater(TenTicks);
            typeLater(2 * TenTicks, "k");
            read = int21(c, {.ax = 0x0800});
        });
        const ProcessResult result = run("C:\\GUARDED.COM");
        EXPECT_EQ(int(result.type), int(row.expected));
        EXPECT_EQ(handlerCalls, 1);
        if (row.expected == ExitType::Normal) {
            EXPECT_EQ(read.al(), 'k') << "the read was done again";
        }
        EXPECT_NE(cpu().vector(0x23).segment, 0) << "INT 23h back from the PSP";
        EXPECT_FALSE(cpu().hasRoutineAt(cpu().vector(0x23)) && cpu().vector(0x23).offset == 0x0290);
    }
}

// With BREAK on, a ^C waiting in the keyboard buffer stops any function
// above 0Ch; with BREAK off only console functions look.
TEST_F(ConsoleFixture, BreakCheckingReachesOtherFunctionsOnlyWhenOn) {
    struct Row {
        uint8_t breakState;
        ExitType expected;
    };
    for (const Row row : {Row{0, ExitType::Normal}, Row{1, ExitType::ControlC}}) {
        SCOPED_TRACE("BREAK " + std::to_string(row.breakState));
        Registers state;
        program("checker", [&](Cpu& c) {
            int21(c, {.ax = 0x3301, .dx = row.breakState});
            state = int21(c, {.ax = 0x3300});
            boot().bios.keyBuffer().store(0x2E03);  // Ctrl+C
            int21(c, {.ax = 0x3000});
            int21(c, {.ax = 0x3301, .dx = 0});
            while (int21(c, {.ax = 0x0600, .dx = 0xFF}).zero() == false) {
            }
        });
        const ProcessResult result = run("C:\\CHECKER.COM");
        EXPECT_EQ(state.dl(), row.breakState);
        EXPECT_EQ(int(result.type), int(row.expected));
        int21(cpu(), {.ax = 0x3301, .dx = 0});
    }
}

}  // namespace
}  // namespace pc
