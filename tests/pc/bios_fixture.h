// A booted machine for BIOS tests: interrupts enabled, a stack of its own,
// and helpers to call services and let typed keys arrive.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "tests/pc/hex_text.h"

namespace pc {

struct BiosFixture : ::testing::Test {
    Machine machine;
    Board& board = machine.board;
    Cpu& cpu = machine.board.cpu;
    Bios& bios = machine.bios;

    // Program routines of the tests live here, in a memory block owned by
    // the test program's PSP, as a program's routines must.
    static constexpr uint16_t ProgramSegment = 0x3000;
    static constexpr uint16_t ProgramPsp = 0x2FF0;

    BiosFixture() {
        machine.boot();
        // DOS's memory up to the program, then the program's block.
        MemoryArena& arena = machine.dos.arena();
        const uint16_t below = uint16_t(ProgramPsp - 1 - (arena.firstMcb() + 1));
        EXPECT_TRUE(arena.allocate(below, Mcb::SystemOwner, AllocationStrategy::FirstFit).ok());
        EXPECT_EQ(arena.allocate(0x1010, ProgramPsp, AllocationStrategy::FirstFit).value, ProgramPsp);
        cpu.regs.ss = 0x2000;
        cpu.regs.sp = 0xFFFE;
        cpu.regs.cs = 0x1000;
        cpu.sti();
    }

    Registers call(uint8_t vector, Registers in) {
        in.ss = cpu.regs.ss;
        in.sp = cpu.regs.sp;
        in.cs = cpu.regs.cs;
        in.ip = cpu.regs.ip;
        // The caller's IF; every other flag as the test gave it, so no
        // result of an earlier call passes for this one's.
        in.flags = uint16_t((in.flags & ~InterruptFlag) | (cpu.regs.flags & InterruptFlag));
        cpu.regs = in;
        cpu.interrupt(vector);
        return cpu.regs;
    }
    Registers callAh(uint8_t vector, uint8_t ah) {
        Registers in;
        in.setAh(ah);
        return call(vector, in);
    }

    // Lets the keyboard deliver everything queued, for at most a few
    // virtual seconds: bytes left over mean IRQ 1 got stuck.
    void settle() {
        const Clocks limit = board.now() + 5 * PitClocksPerSecond;
        while (board.keyboard.busy() && board.now() < limit) board.idle();
        if (board.keyboard.busy())
            ADD_FAILURE() << board.keyboard.queuedBytes() << " keyboard bytes never read; PIC in service "
                          << hex4(board.pic.inService()) << " (an interrupt without its end?)";
    }

    void programRoutine(uint16_t offset, const char* name, Routine body,
                        RoutineKind kind = RoutineKind::Interrupt) {
        cpu.registerRoutine(FarPtr(ProgramSegment, offset), RoutineOwner{RoutineOwner::Kind::Program, ProgramPsp},
                            kind, std::move(body), name);
    }
};

}  // namespace pc
