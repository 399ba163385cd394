// The resident program's toolkit as a program uses it: handlers at far
// addresses of its own code area, vectors, chaining, the stack switch and
// the DOS calls of going and staying resident.
#include <gtest/gtest.h>

#include <string>

#include "pc/fault.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/bios.h"
#include "textmode/dos.h"
#include "textmode/far_memory.h"
#include "textmode/interrupts.h"
#include "textmode/program.h"

namespace lexavo::textmode {
namespace {

using lexavo::testing::VirtualPc;

// What the test program keeps in its data area, at DataOffset of its segment.
constexpr uint16_t DataOffset = 0x1000;
// Fields of fixed size without padding: previous takes offsets 0 to 3 and firstCalls starts at 4,
// where the resident test reads it straight from memory. A change of order here has to be followed
// there.
struct ProbeData {
    FarField previous;   // the vector the first handler replaced
    Le16 firstCalls;
    Le16 secondCalls;
    Le16 order;          // digits of the handlers in the order they ran
    Le16 stackSeen;      // SP inside the handler that ran on the new stack
};
static_assert(sizeof(ProbeData) == 12);

// INT 60h to 67h are set aside for user programs, so hooking this one does not disturb the BIOS or
// DOS.
constexpr uint8_t TestVector = 0x60;

// Does not chain, so a chain of handlers ends here. The new digit goes on the right: an order of 2
// becomes 21.
void firstHandler(Cpu& cpu) {
    ProbeData& d = dataArea<ProbeData>(cpu, DataOffset);
    ++d.firstCalls;
    d.order = uint16_t(d.order * 10 + 1);
}

// Hooked later: sees the call first, then chains to what it replaced.
void secondHandler(Cpu& cpu) {
    ProbeData& d = dataArea<ProbeData>(cpu, DataOffset);
    ++d.secondCalls;
    d.order = uint16_t(d.order * 10 + 2);
    chainInterrupt(cpu, d.previous);
}

void stackHandler(Cpu& cpu) { dataArea<ProbeData>(cpu, DataOffset).stackSeen = stackPointer(cpu).offset; }

struct ResidentToolkit : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};
    // Unlike a check inside the helper, returning the result lets a test look at how the program
    // ended. The load itself is not checked here.
    pc::ProcessResult inProgram(const std::function<void(Cpu&, ProbeData&)>& body) {
        pc.program("probe", "probe.com", [&](Cpu& cpu) {
            ProbeData& d = dataArea<ProbeData>(cpu, DataOffset);
            d = ProbeData{};
            body(cpu, d);
        });
        return pc.run("c:\\probe.com");
    }
};

TEST_F(ResidentToolkit, AHandlerHookedLaterRunsFirstAndChainsToThePreviousOne) {
    inProgram([](Cpu& cpu, ProbeData& d) {
        // The handler addresses used in these tests lie below DataOffset and at least 16 bytes
        // apart, so they do not overlap the data.
        const FarPtr first = installHandler(cpu, 0x0800, firstHandler, "probe first");
        EXPECT_EQ(first, FarPtr(ownSegment(cpu), 0x0800));
        const FarPtr original = getVector(cpu, TestVector);
        setVector(cpu, TestVector, first);
        // Has to be read before the second handler is hooked. Read afterwards, it would name the
        // second handler itself, which would then chain to itself without end.
        d.previous = getVector(cpu, TestVector);
        setVector(cpu, TestVector, installHandler(cpu, 0x0810, secondHandler, "probe second"));
        softwareInterrupt(cpu, TestVector);
        EXPECT_EQ(d.order, 21) << "the later handler first, then the one it chains to";
        EXPECT_EQ(d.firstCalls, 1);
        EXPECT_EQ(d.secondCalls, 1);
        // The program's memory is freed when it ends, so a vector left pointing at its handler
        // would lead into free memory.
        setVector(cpu, TestVector, original);
    });
}

TEST_F(ResidentToolkit, HandlersLiveInTheProgramsOwnMemory) {
    inProgram([](Cpu& cpu, ProbeData&) {
        // The program gives back what lies past its first 8 KB; a handler
        // placed there lies in free memory.
        const uint16_t own = cpu.regs.cs;
        // 0x0200 paragraphs are 8 KB. Own + 0x0300 is 12 KB from the start, 4 KB past what the
        // program keeps.
        ASSERT_EQ(resizeMemory(cpu, own, 0x0200), 0);
        // A handler is placed in the segment CS names, so moving CS is what puts this one outside
        // the program.
        cpu.regs.cs = uint16_t(own + 0x0300);
        try {
            installHandler(cpu, 0x0000, firstHandler, "probe stray");
            ADD_FAILURE() << "a handler outside the program's memory was accepted";
        } catch (const pc::MachineFault& fault) {
            // The message has to name the handler as well as the reason, which is why the fault is
            // caught here and not just expected.
            EXPECT_NE(std::string(fault.what()).find("probe stray"), std::string::npos) << fault.what();
            EXPECT_NE(std::string(fault.what()).find("not in memory of its owner"), std::string::npos)
                << fault.what();
        }
        cpu.regs.cs = own;
    });
}

TEST_F(ResidentToolkit, AnInterruptOnASwitchedStackPushesItsFrameThere) {
    inProgram([](Cpu& cpu, ProbeData& d) {
        const FarPtr original = getVector(cpu, TestVector);
        setVector(cpu, TestVector, installHandler(cpu, 0x0820, stackHandler, "probe stack"));
        // SS and SP change together as far as an interrupt is concerned: one arriving between the
        // two would push its frame at an address that belongs to neither stack.
        disableInterrupts(cpu);
        EXPECT_FALSE(interruptsEnabled(cpu));
        const FarPtr before = stackPointer(cpu);
        // The stack grows down from 0x0F00, between the handler at 0x0820 and the data at 0x1000.
        switchStack(cpu, FarPtr(ownSegment(cpu), 0x0F00));
        enableInterrupts(cpu);
        softwareInterrupt(cpu, TestVector);
        disableInterrupts(cpu);
        switchStack(cpu, before);
        enableInterrupts(cpu);
        // An INT pushes three words, so the handler sees 0x0F00 - 6 = 0x0EFA.
        EXPECT_EQ(d.stackSeen, 0x0F00 - 6) << "FLAGS, CS and IP on the new stack";
        setVector(cpu, TestVector, original);
    });
}

TEST_F(ResidentToolkit, WhatDosTellsAResidentProgram) {
    pc::Dos& dos = pc.machine().dos;
    inProgram([&](Cpu& cpu, ProbeData&) {
        // In a .COM program the PSP is the start of its own segment.
        const uint16_t psp = ownSegment(cpu);
        EXPECT_EQ(inDosAddress(cpu), dos.inDosAddress());
        EXPECT_EQ(readByteAt(cpu, inDosAddress(cpu)), 0) << "between calls DOS is not busy";
        EXPECT_EQ(listOfLists(cpu), dos.listOfListsAddress());
        EXPECT_EQ(firstMemoryBlock(cpu), pc::Dos::FirstMcbSegment);
        EXPECT_EQ(currentPsp(cpu), psp);
        setCurrentPsp(cpu, uint16_t(psp + 1));
        EXPECT_EQ(currentPsp(cpu), psp + 1);
        // There is no real PSP at psp + 1, so the true one goes back before the calls that follow.
        setCurrentPsp(cpu, psp);

        const FarPtr ownDta = diskTransferAddress(cpu);
        EXPECT_EQ(ownDta, FarPtr(psp, 0x80)) << "a program starts with its DTA in the PSP";
        setDiskTransferAddress(cpu, FarPtr(psp, 0x0E00));
        EXPECT_EQ(diskTransferAddress(cpu), FarPtr(psp, 0x0E00));
        setDiskTransferAddress(cpu, ownDta);

        const uint8_t checking = breakChecking(cpu);
        setBreakChecking(cpu, 1);
        EXPECT_EQ(breakChecking(cpu), 1);
        setBreakChecking(cpu, 0);
        EXPECT_EQ(breakChecking(cpu), 0);
        setBreakChecking(cpu, checking);

        // Offset 2Ch of the PSP holds the segment of the environment, a memory block of its own
        // that a resident program can free to take up less room.
        const uint16_t environment = readWordAt(cpu, FarPtr(psp, 0x2C));
        EXPECT_EQ(freeMemory(cpu, environment), 0);
        EXPECT_EQ(freeMemory(cpu, 0x0123), -1) << "no memory block there";
    });
}

TEST_F(ResidentToolkit, AProgramThatStaysResidentKeepsItsHandler) {
    FarPtr handler;
    const pc::ProcessResult result = inProgram([&](Cpu& cpu, ProbeData&) {
        handler = installHandler(cpu, 0x0800, firstHandler, "probe resident");
        setVector(cpu, TestVector, handler);
        // Rounds up to whole paragraphs: (0x1000 + 12 + 15) / 16 is 257, or 4112 bytes, enough for
        // the 4108 up to the end of the data.
        keepResident(cpu, uint16_t((DataOffset + sizeof(ProbeData) + 15) / 16), 0);
    });
    EXPECT_EQ(result.type, pc::ExitType::Resident);
    Cpu& cpu = pc.cpu();
    // Raised from the test after the program has ended, so the handler can find its counters only
    // in the memory that stayed resident.
    cpu.interrupt(TestVector);
    cpu.interrupt(TestVector);
    EXPECT_EQ(pc.memory().readWord(FarPtr(handler.segment, DataOffset + 4)), 2)
        << "the resident copy's own data counts the calls";
    // The vector is left hooked on purpose: it points into memory that still has an owner, which
    // this check accepts.
    pc.expectSoundMachine();
}

TEST_F(ResidentToolkit, TeletypeWritesAtTheCursor) {
    inProgram([](Cpu& cpu, ProbeData&) {
        clearScreen(cpu);
        teletype(cpu, 'o');
        teletype(cpu, 'k');
        teletype(cpu, Bell);
        uint16_t row = 0, column = 0;
        getCursor(cpu, row, column);
        EXPECT_EQ(column, 2) << "the bell does not move the cursor";
    });
    EXPECT_EQ(pc.screenRow(0), "ok");
}

}  // namespace
}  // namespace lexavo::textmode
