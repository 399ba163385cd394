// Memory, the processor's control transfers, the event queue, the PIC and
// the board's poll points, on bare hardware (no BIOS, no DOS).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/board.h"
#include "pc/fault.h"

namespace pc {
namespace {

TEST(Memory, FarPointersWrapAtOneMebibyteWithA20Off) {
    Memory m;
    m.writeByte(FarPtr(0xFFFF, 0x0010), 0xAB);  // FFFF:0010 = 10_0000h -> 0
    EXPECT_EQ(m.readByte(Linear(0)), 0xAB);
    m.setA20(true);
    m.writeByte(FarPtr(0xFFFF, 0x0010), 0xCD);
    EXPECT_EQ(m.readByte(Linear(0)), 0xAB);
    EXPECT_EQ(m.readByte(Linear(0x100000)), 0xCD);
}

TEST(Memory, WordsWrapInsideTheirSegment) {
    Memory m;
    m.writeWord(FarPtr(0x1000, 0xFFFF), 0x1234);
    EXPECT_EQ(m.readByte(FarPtr(0x1000, 0xFFFF)), 0x34);
    EXPECT_EQ(m.readByte(FarPtr(0x1000, 0x0000)), 0x12);  // not 2000:0000
    EXPECT_EQ(m.readWord(FarPtr(0x1000, 0xFFFF)), 0x1234);
}

// Words and dwords go in one piece only where their bytes are contiguous;
// at a segment's end and at the 1 MiB wrap each byte lands where it would
// alone.
TEST(Memory, WordsAndDwordsLandByteByByteAtEveryEdge) {
    struct Case {
        const char* what;
        bool a20;
        FarPtr at;
        uint32_t firstLinear;  // where the first byte lies
        uint32_t lastLinear;   // where the last byte of the dword lies
    };
    const Case cases[] = {
        {"inside a segment", false, FarPtr(0x2000, 0x0011), 0x20011, 0x20014},
        {"ending at the segment's last byte", false, FarPtr(0x2000, 0xFFFC), 0x2FFFC, 0x2FFFF},
        {"across the segment's end", false, FarPtr(0x2000, 0xFFFE), 0x2FFFE, 0x20001},
        {"across 1 MiB with A20 off", false, FarPtr(0xFFFF, 0x000E), 0xFFFFE, 0x00001},
        {"past 1 MiB with A20 on", true, FarPtr(0xFFFF, 0x000E), 0xFFFFE, 0x100001},
        {"at the top of the HMA", true, FarPtr(0xFFFF, 0xFFFC), 0x10FFEC, 0x10FFEF},
        {"across the HMA segment's end", true, FarPtr(0xFFFF, 0xFFFE), 0x10FFEE, 0xFFFF1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Memory m;
        m.setA20(c.a20);
        m.writeDword(c.at, 0x44332211u);
        for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(m.readByte(c.at.plusWrapped(i)), 0x11 * (i + 1));
        EXPECT_EQ(m.readByte(Linear(c.firstLinear)), 0x11);
        EXPECT_EQ(m.readByte(Linear(c.lastLinear)), 0x44);
        EXPECT_EQ(m.readDword(c.at), 0x44332211u);
        EXPECT_EQ(m.readWord(c.at.plusWrapped(1)), 0x3322);
        m.writeWord(c.at.plusWrapped(2), 0x6655);
        EXPECT_EQ(m.readByte(Linear(c.lastLinear)), 0x66);
        EXPECT_EQ(m.readDword(c.at), 0x66552211u);
    }
}

struct Sample {
    uint8_t tag;
    Le16 count;
    FarField link;
};
static_assert(sizeof(Sample) == 7);

TEST(Memory, StructuresLieOverTheBytes) {
    Memory m;
    Sample& s = m.at<Sample>(FarPtr(0x2000, 0x0011));  // an odd address on purpose
    s.tag = 'M';
    s.count = 0x0102;
    s.link = FarPtr(0xB800, 0x00A0);
    EXPECT_EQ(m.readByte(Linear(0x20011)), 'M');
    EXPECT_EQ(m.readWord(FarPtr(0x2000, 0x0012)), 0x0102);
    EXPECT_EQ(m.readDword(FarPtr(0x2000, 0x0014)), 0xB80000A0u);
    EXPECT_THROW(m.at<Sample>(FarPtr(0x2000, 0xFFFC)), MachineFault);
}

struct CpuFixture : ::testing::Test {
    Memory memory;
    Cpu cpu{memory};
    std::vector<std::string> trace;
    CpuFixture() {
        cpu.regs.ss = 0x0900;
        cpu.regs.sp = 0x0100;
        cpu.regs.cs = 0x0800;
    }
    void routine(FarPtr at, std::string name, Routine body, RoutineKind kind = RoutineKind::Interrupt) {
        cpu.registerRoutine(at, RoutineOwner{RoutineOwner::Kind::Program, 0x1000}, kind, std::move(body),
                            std::move(name));
    }
};

TEST_F(CpuFixture, IntRunsTheRoutineTheVectorNamesAndRestoresFlags) {
    const FarPtr handler(0x1000, 0x0200);
    routine(handler, "handler", [&](Cpu& c) {
        trace.push_back("in");
        EXPECT_FALSE(c.regs.interruptsEnabled());
        EXPECT_EQ(c.regs.cs, 0x1000);
        c.regs.ax = 0x4242;
        c.sti();
        c.regs.setCarry(true);  // an IRET handler's flags do not leak out
    });
    cpu.setVector(0x60, handler);
    cpu.sti();
    cpu.interrupt(0x60);
    EXPECT_EQ(trace, std::vector<std::string>{"in"});
    EXPECT_EQ(cpu.regs.ax, 0x4242);
    EXPECT_TRUE(cpu.regs.interruptsEnabled());
    EXPECT_FALSE(cpu.regs.carry());
    EXPECT_EQ(cpu.regs.sp, 0x0100);
    EXPECT_EQ(cpu.regs.cs, 0x0800);
}

TEST_F(CpuFixture, StatusRoutinesReturnCarryAndZero) {
    const FarPtr service(0x1000, 0x0300);
    routine(service, "service", [](Cpu& c) {
        c.regs.setCarry(true);
        c.regs.setZero(true);
    }, RoutineKind::InterruptStatus);
    cpu.setVector(0x61, service);
    cpu.sti();
    cpu.interrupt(0x61);
    EXPECT_TRUE(cpu.regs.carry());
    EXPECT_TRUE(cpu.regs.zero());
    EXPECT_TRUE(cpu.regs.interruptsEnabled());  // the rest as the caller had them
}

// A stack just above 1 MiB with A20 off: the frame wraps to 0000:0000 byte
// by byte, as an 8086's pushes would, and setFrameFlag and IRET find it there.
TEST_F(CpuFixture, AFrameAcrossTheOneMebibyteWrapIsPushedPatchedAndPoppedInPlace) {
    const FarPtr service(0x1000, 0x0400);
    routine(service, "service", [&](Cpu& c) {
        // IP at FFFF:000B = F_FFFBh, CS at FFFF:000D, FLAGS at FFFF:000F:
        // its low byte at F_FFFFh, its high byte at 0_0000h.
        EXPECT_EQ(c.memory().readWord(FarPtr(0xFFFF, 0x000B)), 0x1234);
        EXPECT_EQ(c.memory().readWord(FarPtr(0xFFFF, 0x000D)), 0x0800);
        const uint16_t stacked = uint16_t(c.regs.flags | InterruptFlag);
        EXPECT_EQ(c.memory().readByte(Linear(0xFFFFF)), uint8_t(stacked));
        EXPECT_EQ(c.memory().readByte(Linear(0x00000)), uint8_t(stacked >> 8));
        c.setFrameFlag(CarryFlag, true);
        c.regs.setZero(true);  // not patched: IRET restores the stacked ZF
    });
    cpu.setVector(0x62, service);
    cpu.regs.ss = 0xFFFF;
    cpu.regs.sp = 0x0011;
    cpu.regs.ip = 0x1234;
    cpu.sti();
    cpu.interrupt(0x62);
    EXPECT_TRUE(cpu.regs.carry());
    EXPECT_FALSE(cpu.regs.zero());
    EXPECT_TRUE(cpu.regs.interruptsEnabled());
    EXPECT_EQ(cpu.regs.sp, 0x0011);
    EXPECT_EQ(cpu.regs.ip, 0x1234);
    EXPECT_EQ(cpu.memory().readByte(Linear(0xFFFFF)) & CarryFlag, CarryFlag);
}

// setFrameFlag patches the frame of the routine it is called from, also
// after a nested INT has come and gone, wherever that frame lies: in plain
// memory, in the HMA with A20 on (above 1 MiB: reached through SS:SP, not
// kept host bytes), or across the 1 MiB wrap with A20 off. A far routine and
// code outside every routine have no frame to patch.
TEST_F(CpuFixture, SetFrameFlagPatchesTheInnermostFrameWhereverItLies) {
    const FarPtr outer(0x1000, 0x0600), inner(0x1000, 0x0610), far(0x1000, 0x0620);
    routine(inner, "inner", [](Cpu& c) { c.setFrameFlag(ZeroFlag, true); });
    routine(outer, "outer", [](Cpu& c) {
        c.interrupt(0x68);
        c.setFrameFlag(CarryFlag, true);
    });
    routine(far, "far", [](Cpu& c) { c.setFrameFlag(CarryFlag, true); }, RoutineKind::Far);
    cpu.setVector(0x67, outer);
    cpu.setVector(0x68, inner);

    struct Place {
        uint16_t ss, sp;
        bool a20;
        uint32_t flagsAt;  // linear address of the outer frame's FLAGS word
    };
    const Place places[] = {
        {0x0900, 0x0100, false, 0x090FE},
        {0xFFFF, 0x0100, true, 0x1000EE},
        {0xFFFF, 0x0011, false, 0xFFFFF},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.flagsAt);
        memory.setA20(place.a20);
        cpu.regs.ss = place.ss;
        cpu.regs.sp = place.sp;
        cpu.regs.setCarry(false);
        cpu.regs.setZero(false);
        cpu.interrupt(0x67);
        EXPECT_TRUE(cpu.regs.carry());
        EXPECT_FALSE(cpu.regs.zero());  // set in the inner frame only
        EXPECT_EQ(cpu.regs.sp, place.sp);
        EXPECT_EQ(memory.readByte(Linear(place.flagsAt)) & (CarryFlag | ZeroFlag), CarryFlag);
    }
    memory.setA20(false);
    cpu.regs.ss = 0x0900;
    cpu.regs.sp = 0x0100;
    EXPECT_THROW(cpu.farCall(far), MachineFault);
    EXPECT_THROW(cpu.setFrameFlag(CarryFlag, true), MachineFault);
    EXPECT_EQ(cpu.depth(), 0);
}

TEST_F(CpuFixture, AHandlerHookedLaterSeesTheCallFirstAndChainsThroughItsSavedVector) {
    const FarPtr first(0x1000, 0x0100), second(0x2000, 0x0100);
    routine(first, "first", [&](Cpu&) { trace.push_back("first"); });
    cpu.setVector(0x09, first);
    const FarPtr saved = cpu.vector(0x09);
    routine(second, "second", [&, saved](Cpu& c) {
        trace.push_back("second");
        if (c.regs.ax != 1) c.callInterruptHandler(saved);  // AX=1: absorbed
    });
    cpu.setVector(0x09, second);

    cpu.regs.ax = 0;
    cpu.interrupt(0x09);
    cpu.regs.ax = 1;
    cpu.interrupt(0x09);
    EXPECT_EQ(trace, (std::vector<std::string>{"second", "first", "second"}));
    EXPECT_EQ(cpu.regs.sp, 0x0100);
}

// INT n keeps the routine it reached last through vector n; a vector set to
// another address between two INTs, with no routine registered meanwhile,
// and an A20 switch that moves where FFFF:0020 lies must both be followed.
TEST_F(CpuFixture, EachIntGoesWhereItsVectorPointsNow) {
    const FarPtr a(0x1000, 0x0100), b(0x2000, 0x0100), high(0xFFFF, 0x0020), low(0x0000, 0x0010);
    routine(a, "a", [&](Cpu&) { trace.push_back("a"); });
    routine(b, "b", [&](Cpu&) { trace.push_back("b"); });
    routine(low, "low", [&](Cpu&) { trace.push_back("low"); });
    memory.setA20(true);
    routine(high, "high", [&](Cpu&) { trace.push_back("high"); });

    struct Step {
        FarPtr vector;
        bool a20;
    };
    const Step steps[] = {{a, true}, {a, true}, {b, true}, {a, true}, {high, true}, {high, false}, {high, true}};
    for (const Step& step : steps) {
        memory.setA20(step.a20);
        cpu.setVector(0x66, step.vector);
        cpu.interrupt(0x66);
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "a", "b", "a", "high", "low", "high"}));
    EXPECT_EQ(cpu.regs.sp, 0x0100);
}

TEST_F(CpuFixture, CallsIntoReleasedMemoryOrNowhereAreFaults) {
    const FarPtr handler(0x3000, 0x0010);
    routine(handler, "resident", [](Cpu&) {});
    cpu.setVector(0x1C, handler);
    cpu.interrupt(0x1C);
    cpu.dropRoutinesIn(Linear(0x30000), Linear(0x31000));
    EXPECT_THROW(cpu.interrupt(0x1C), MachineFault);
    EXPECT_THROW(cpu.farCall(FarPtr(0x4000, 0)), MachineFault);
    EXPECT_EQ(cpu.depth(), 0);
}

// An address entered before and then given another routine runs the new
// one; a routine that frees its own memory, or replaces itself, while it
// runs (a resident program removing itself from inside its handler)
// finishes and returns through its frame.
TEST_F(CpuFixture, RoutinesReplacedOrFreedWhileRunningFinishAndAreGone) {
    const FarPtr handler(0x3000, 0x0010);
    std::string ran;
    routine(handler, "first", [&](Cpu&) { ran += '1'; });
    cpu.setVector(0x1C, handler);
    cpu.interrupt(0x1C);
    routine(handler, "second", [&](Cpu&) { ran += '2'; });
    cpu.interrupt(0x1C);
    EXPECT_EQ(ran, "12");

    const std::string kept(64, 'x');  // held by the routine: freed with it if the routine went too early
    routine(handler, "removes itself", [&, kept](Cpu& c) {
        c.dropRoutinesIn(Linear(0x30000), Linear(0x31000));
        ran += kept.substr(0, 1);
    });
    cpu.interrupt(0x1C);
    EXPECT_EQ(ran, "12x");
    EXPECT_FALSE(cpu.hasRoutineAt(handler));
    EXPECT_THROW(cpu.interrupt(0x1C), MachineFault);

    routine(handler, "replaces itself", [&, kept](Cpu&) {
        routine(handler, "replacement", [&](Cpu&) { ran += 'r'; });
        ran += kept.substr(0, 1);
    });
    cpu.interrupt(0x1C);
    cpu.interrupt(0x1C);
    EXPECT_EQ(ran, "12xxr");
    EXPECT_EQ(cpu.depth(), 0);
}

TEST_F(CpuFixture, ARoutineThatLeavesTheStackUnbalancedIsAFault) {
    const FarPtr sloppy(0x1000, 0x0400);
    routine(sloppy, "sloppy", [](Cpu& c) { c.push(0x1234); });
    cpu.setVector(0x62, sloppy);
    EXPECT_THROW(cpu.interrupt(0x62), MachineFault);
}

TEST_F(CpuFixture, FarAndInterruptRoutinesMustBeEnteredTheirOwnWay) {
    const FarPtr proc(0x1000, 0x0500);
    int calls = 0;
    routine(proc, "proc", [&](Cpu&) { ++calls; }, RoutineKind::Far);
    cpu.farCall(proc);
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(cpu.callInterruptHandler(proc), MachineFault);
}

TEST(Scheduler, FiresInTimeOrderAndTiesInInsertionOrder) {
    Scheduler s;
    std::string order;
    s.at(20, [&] { order += 'c'; });
    s.at(10, [&] { order += 'a'; });
    s.at(10, [&] { order += 'b'; });
    const auto dropped = s.at(15, [&] { order += 'x'; });
    s.cancel(dropped);
    s.runUntil(100, nullptr);
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(s.now(), 100u);
}

TEST(Pic, HoldsLowerAndEqualPrioritiesUntilEndOfInterrupt) {
    Pic pic;
    pic.raise(1);
    pic.raise(0);
    ASSERT_EQ(pic.pendingRequest(), 0);  // IRQ 0 before IRQ 1
    EXPECT_EQ(pic.acknowledge(0), 0x08);
    EXPECT_EQ(pic.pendingRequest(), -1);  // IRQ 1 waits while IRQ 0 is in service
    pic.raise(0);
    EXPECT_EQ(pic.pendingRequest(), -1);  // so does a second IRQ 0
    pic.out(0x20, 0x20);
    EXPECT_EQ(pic.pendingRequest(), 0);
    pic.acknowledge(0);
    pic.out(0x20, 0x20);
    EXPECT_EQ(pic.pendingRequest(), 1);
    pic.out(0x21, 0x02);  // masked
    EXPECT_EQ(pic.pendingRequest(), -1);
}

// A bare board with a stack and a timer handler that counts its ticks,
// uses AX (saving it first, as the interrupted code must not see it) and
// ends each IRQ.
struct TimerBoard : ::testing::Test {
    Board board;
    Cpu& cpu = board.cpu;
    int ticks = 0;
    TimerBoard() {
        cpu.regs.ss = 0x0900;
        cpu.regs.sp = 0x0100;
        const FarPtr int8(0xF000, 0x0008);
        cpu.registerRoutine(int8, RoutineOwner{}, RoutineKind::Interrupt, [this](Cpu& c) {
            ++ticks;
            c.push(c.regs.ax);
            c.regs.ax = 0xDEAD;
            c.out(0x20, 0x20);
            c.regs.ax = c.pop();
        }, "int8");
        cpu.setVector(0x08, int8);
        board.powerOn();
    }
};

TEST_F(TimerBoard, DeliversTheTimerAtPollPointsOnlyWithInterruptsEnabled) {
    cpu.regs.ax = 7;
    board.passTime(PitClocksPerSecond);  // IF clear: nothing delivered
    EXPECT_EQ(ticks, 0);
    cpu.sti();
    board.poll();  // the one latched request
    EXPECT_EQ(ticks, 1);
    const Clocks start = board.now();
    while (board.now() - start < PitClocksPerSecond) board.idle();
    EXPECT_GE(ticks - 1, 18);
    EXPECT_LE(ticks - 1, 19);
    EXPECT_EQ(cpu.regs.ax, 7);
    EXPECT_EQ(cpu.regs.sp, 0x0100);
}

// Time a busy loop spends is machine time: the timer interrupts it when
// interrupts are enabled, and not otherwise.
TEST_F(TimerBoard, TimeSpentByGuestCodeRunsTheClockAndItsInterrupts) {
    cpu.spendClocks(3 * 65536);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(board.now(), 3u * 65536);
    cpu.sti();
    cpu.spendClocks(2 * 65536);
    EXPECT_EQ(ticks, 2);  // the one held back, then the next
}

// A tick latched while IF was clear is taken at the next poll point with IF
// set: on the way out of an INT and after a port access, also when no event
// falls due in the clocks they take. Each takes its clocks exactly.
TEST_F(TimerBoard, ARequestHeldBackIsTakenWhenAnIntOrAPortAccessEndsWithInterruptsEnabled) {
    std::vector<std::string> trace;
    const FarPtr service(0xF000, 0x0060);
    cpu.registerRoutine(service, RoutineOwner{}, RoutineKind::Interrupt, [&](Cpu&) { trace.push_back("service"); },
                        "service");
    cpu.setVector(0x60, service);

    struct Step {
        bool intCall;  // else a port read
        bool interruptsEnabled;
        int ticksAfter;
    };
    const Step steps[] = {{true, false, 0}, {true, true, 1}, {false, false, 1}, {false, true, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(trace.size());
        if (!board.pic.requests()) board.passTime(65536);  // IF clear: the next tick waits
        ASSERT_NE(board.pic.requests(), 0);
        ASSERT_GT(*board.scheduler.nextTime() - board.now(), Cpu::SoftwareInterruptClocks);
        if (step.interruptsEnabled) cpu.sti();
        const Clocks before = board.now();
        if (step.intCall) {
            cpu.interrupt(0x60);
            EXPECT_EQ(trace.back(), "service");
        } else {
            cpu.in(0x61);
        }
        EXPECT_EQ(ticks, step.ticksAfter);
        // The tick's own EOI is a port access too.
        const Clocks spent = (step.intCall ? Cpu::SoftwareInterruptClocks : Cpu::PortAccessClocks) +
                             (step.interruptsEnabled ? Cpu::SoftwareInterruptClocks + Cpu::PortAccessClocks : 0);
        EXPECT_EQ(board.now() - before, spent);
        cpu.cli();
    }
    EXPECT_EQ(cpu.regs.sp, 0x0100);
}

TEST(Board, PowerOffUnwindsFromNestedHandlers) {
    Board board;
    board.cpu.regs.ss = 0x0900;
    board.cpu.regs.sp = 0x0100;
    const FarPtr deep(0xF000, 0x0100);
    int depth = 0;
    board.cpu.registerRoutine(deep, RoutineOwner{}, RoutineKind::Interrupt, [&](Cpu& c) {
        if (++depth == 5) board.powerOff();
        c.interrupt(0x70);
    }, "deep");
    board.cpu.setVector(0x70, deep);
    EXPECT_THROW(board.cpu.interrupt(0x70), PowerOff);
    EXPECT_EQ(board.cpu.depth(), 0);
}

}  // namespace
}  // namespace pc
