// INT 8 and INT 1Ch on a booted machine: the tick count, midnight, one end
// of interrupt per tick, and a tick hook whose memory went away.
#include <algorithm>

#include "pc/bios/bios_data.h"
#include "pc/fault.h"
#include "tests/pc/bios_fixture.h"

namespace pc {
namespace {

using BiosTimer = BiosFixture;

TEST_F(BiosTimer, EighteenOrNineteenTicksEveryVirtualSecondThroughInt1Ch) {
    uint32_t hookTicks = 0;
    bool leftInService = false;
    // Read before setVector replaces it: the hook chains to this handler, and reading the vector
    // afterwards would give the hook's own address and make it call itself.
    const FarPtr previous = cpu.vector(0x1C);
    programRoutine(0x0100, "test INT 1Ch", [&](Cpu& c) {
        ++hookTicks;
        c.callInterruptHandler(previous);
    });
    cpu.setVector(0x1C, FarPtr(ProgramSegment, 0x0100));
    const uint32_t countAtStart = bios.data().timerTicks;
    // The PIT runs at about 1,193,182 Hz and ticks once every 65,536 clocks, or 18.2 times a
    // second. A single second therefore holds 18 or 19 ticks and ten seconds hold 182. Each
    // boundary is computed from machine time zero, so an overshoot in one second does not shift
    // the later ones.
    for (int second = 1; second <= 10; ++second) {
        const uint32_t hookBefore = hookTicks;
        while (board.now() < Clocks(second) * PitClocksPerSecond) {
            board.passTime(std::min<Clocks>(Clocks(second) * PitClocksPerSecond - board.now(), 1000));
            // Sampled after each step of at most 1000 clocks and accumulated, so one tick that
            // stays in service is remembered even if a later sample is clear.
            leftInService |= board.pic.inService() != 0;
        }
        const uint32_t inThisSecond = hookTicks - hookBefore;
        EXPECT_TRUE(inThisSecond == 18 || inThisSecond == 19) << "second " << second << ": " << inThisSecond;
    }
    EXPECT_EQ(hookTicks, 182u);
    EXPECT_EQ(bios.data().timerTicks - countAtStart, hookTicks) << "0040:006C and INT 1Ch disagree";
    EXPECT_FALSE(leftInService) << "a tick ended without its end of interrupt";
}

TEST_F(BiosTimer, TheCountWrapsAtMidnightAndTimeOfDayReportsItOnce) {
    bios.data().timerTicks = TicksPerDay - 1;
    // Waiting for the count to change, rather than idling a fixed number of times, stops at the
    // first tick after the last count of the day.
    const uint32_t before = bios.data().timerTicks;
    while (bios.data().timerTicks == before) board.idle();
    EXPECT_EQ(bios.data().timerTicks, 0u);
    EXPECT_EQ(bios.data().midnightPassed, 1);
    const Registers first = callAh(0x1A, 0x00);
    EXPECT_EQ(first.al(), 1);
    EXPECT_EQ(first.cx, 0);
    EXPECT_EQ(callAh(0x1A, 0x00).al(), 0) << "the midnight flag was not cleared by reading it";
}

TEST_F(BiosTimer, ATickHookInReleasedMemoryIsAMachineFault) {
    programRoutine(0x0100, "resident tick hook", [](Cpu&) {});
    cpu.setVector(0x1C, FarPtr(ProgramSegment, 0x0100));
    board.idle();  // runs once while its memory is there
    const Linear begin = board.memory.resolve(FarPtr(ProgramSegment, 0));
    // Only the routines go; vector 1Ch still points at ProgramSegment:0100, so the next tick
    // follows a stale address.
    cpu.dropRoutinesIn(begin, begin.plusBytes(0x10000));
    try {
        for (int i = 0; i < 3; ++i) board.idle();
        FAIL() << "the tick ran into freed memory without a fault";
    } catch (const MachineFault& fault) {
        EXPECT_NE(std::string(fault.what()).find("3000:0100"), std::string::npos) << fault.what();
    }
}

}  // namespace
}  // namespace pc
