// Removal from memory on a resident stand-in for kelva: a test program
// run as c:\kelva\kelva.exe that owns a kelva data area, hooks the timer,
// keyboard, disk and idle interrupts with the toolkit and stays resident
// with INT 21h 31h. Its timer handler serves a remove request as the
// pop-up switch does: on the interrupted program's stack, interrupts off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/structures.h"
#include "pc/shell/command.h"
#include "resident/data_area.h"
#include "resident/removal.h"
#include "resident/startup.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/dos.h"
#include "textmode/interrupts.h"
#include "textmode/program.h"

namespace lexavo::resident {
namespace {

using lexavo::testing::VirtualPc;
using pc::FarPtr;

// Handler entry points inside kelva's own segment, 10h bytes apart, so that each vector gets an
// address of its own.
constexpr uint16_t TimerEntry = CodeAreaOffset, KeyboardEntry = CodeAreaOffset + 0x10,
                   DiskEntry = CodeAreaOffset + 0x20, IdleEntry = CodeAreaOffset + 0x30;

// The older timer handler runs first, then a pending request is served. The request is cleared
// whatever removeFromMemory decided, so a refused removal is not tried again on the next tick.
void timerHandler(Cpu& cpu) {
    const textmode::SavedRegisters saved(cpu);   // removal calls DOS and the BIOS
    KelvaData& d = dataArea(cpu);
    textmode::chainInterrupt(cpu, d.resident.previousTimer);
    if (d.requests.removeRequested != 0) {
        removeFromMemory(cpu);
        d.requests.removeRequested = 0;
    }
}
void keyboardHandler(Cpu& cpu) { textmode::chainInterrupt(cpu, dataArea(cpu).resident.previousKeyboard); }
void idleHandler(Cpu& cpu) { textmode::chainInterrupt(cpu, dataArea(cpu).resident.previousIdle); }
// The disk service's carry reaches the caller.
void diskHandler(Cpu& cpu) {
    textmode::chainInterrupt(cpu, dataArea(cpu).resident.previousDisk);
    // INT 13h reports failure in the carry flag, but the return from the interrupt takes the
    // caller's flags from the stack frame. The carry therefore has to be copied into that frame.
    cpu.setFrameFlag(pc::CarryFlag, cpu.regs.carry());
}

// Order matters here: the data area is initialized before its fields are filled in, and the older
// vectors are read before the new ones are set. Read afterwards, they would point at these
// handlers, which would then chain to themselves.
void goResidentForTest(Cpu& cpu) {
    KelvaData& d = dataArea(cpu);
    initializeDataArea(d);
    ResidentState& s = d.resident;
    s.ownPsp = textmode::currentPsp(cpu);
    s.firstMemoryBlock = textmode::firstMemoryBlock(cpu);
    s.previousTimer = textmode::getVector(cpu, 0x08);
    s.previousIdle = textmode::getVector(cpu, 0x28);
    s.previousKeyboard = textmode::getVector(cpu, 0x09);
    s.previousDisk = textmode::getVector(cpu, 0x13);
    s.ownTimer = textmode::installHandler(cpu, TimerEntry, timerHandler, "stand-in timer");
    s.ownKeyboard = textmode::installHandler(cpu, KeyboardEntry, keyboardHandler, "stand-in keyboard");
    s.ownIdle = textmode::installHandler(cpu, IdleEntry, idleHandler, "stand-in idle");
    s.ownDisk = textmode::installHandler(cpu, DiskEntry, diskHandler, "stand-in disk");
    textmode::setVector(cpu, 0x08, s.ownTimer);
    textmode::setVector(cpu, 0x09, s.ownKeyboard);
    textmode::setVector(cpu, 0x28, s.ownIdle);
    textmode::setVector(cpu, 0x13, s.ownDisk);
    // " top": the stand-in also takes a block at the top of memory (last
    // fit), which makes its block the last one of the chain.
    uint8_t tail[16];
    textmode::readCommandTail(cpu, tail, sizeof tail);
    // DOS hands over the command tail with the blank that follows the program name, hence the
    // leading space.
    if (std::string(reinterpret_cast<char*>(tail)) == " top") {
        // The program's block is cut down first, so that the memory above it is free for the
        // allocation below.
        textmode::resizeMemory(cpu, s.ownPsp, ImageParagraphs);
        // INT 21h 5801h sets the allocation strategy; 2 is last fit, which takes the block from
        // the high end of memory.
        cpu.regs.ax = 0x5801;
        cpu.regs.bx = 2;
        cpu.interrupt(0x21);
        // 10h paragraphs are 256 bytes. The segment returned is not kept, as the block's owner
        // field is enough to tell whose it is.
        cpu.regs.ax = 0x4800;
        cpu.regs.bx = 0x10;
        cpu.interrupt(0x21);
        // The strategy belongs to DOS and not to the program, so first fit is put back for the
        // programs that run later.
        cpu.regs.ax = 0x5801;
        cpu.regs.bx = 0;
        cpu.interrupt(0x21);
    }
    // Staying resident resizes the program's own block only; a block allocated above it remains
    // allocated.
    textmode::keepResident(cpu, ImageParagraphs, 0);
}

// Another resident program, loaded later, that hooks one vector (its
// number in the word at offset 0F0h of its segment, from the command tail)
// and chains to what was there.
constexpr uint16_t HookEntry = 0x0200, HookedVector = 0x0F0, HookPrevious = 0x0F4;
// One handler serves whichever vector was hooked. The stored number tells it whether the carry
// must be passed on to the caller, as diskHandler does for INT 13h.
void laterHook(Cpu& cpu) {
    const uint16_t own = textmode::ownSegment(cpu);
    textmode::chainInterrupt(cpu, FarPtr::fromVectorDword(cpu.memory().readDword(FarPtr(own, HookPrevious))));
    if (cpu.memory().readByte(FarPtr(textmode::ownSegment(cpu), HookedVector)) == 0x13)
        cpu.setFrameFlag(pc::CarryFlag, cpu.regs.carry());
}

// A virtual PC with the programs the tests run. Kelva is reached through its PSP segment, which a
// test must note while vector 8 still points into kelva.
struct RemovalPc {
    VirtualPc pc;
    // Same order as Vectors, so before[1] is INT 09h.
    std::vector<pc::FarPtr> before;   // vectors 8, 9, 13h, 28h before kelva

    static constexpr uint8_t Vectors[4] = {0x08, 0x09, 0x13, 0x28};

    explicit RemovalPc(const std::string& name) : pc(name) {
        pc.program("kelva", "kelva/kelva.exe",
                   [](Cpu& cpu) { textmode::runOnOwnStack(cpu, StackTopOffset, goResidentForTest); });
        pc.program("hook", "hook.com", [](Cpu& cpu) {
            uint8_t tail[16];
            textmode::readCommandTail(cpu, tail, sizeof tail);
            // stoi skips the leading blank, and base 16 turns " 13" into 13h.
            const uint8_t vector = uint8_t(std::stoi(std::string(reinterpret_cast<char*>(tail)), nullptr, 16));
            const uint16_t own = textmode::ownSegment(cpu);
            cpu.memory().writeByte(FarPtr(own, HookedVector), vector);
            // Saved before the vector changes, because laterHook chains through this dword.
            cpu.memory().writeDword(FarPtr(own, HookPrevious), textmode::getVector(cpu, vector).toVectorDword());
            textmode::setVector(cpu, vector, textmode::installHandler(cpu, HookEntry, laterHook, "later hook"));
            textmode::keepResident(cpu, 0x30, 0);
        });
        // Waits, interrupts on, while the given number of timer ticks pass.
        pc.program("wait", "wait.com", [this](Cpu& cpu) {
            uint8_t tail[16];
            textmode::readCommandTail(cpu, tail, sizeof tail);
            const uint32_t ticks = uint32_t(std::stoul(std::string(reinterpret_cast<char*>(tail))));
            // The BIOS keeps its tick count in the dword at 0040:006C.
            const uint32_t start = pc.memory().readDword(FarPtr(0x40, 0x6C));
            // With interrupts off no timer tick would be delivered and the loop below would not
            // end.
            cpu.sti();
            while (pc.memory().readDword(FarPtr(0x40, 0x6C)) - start < ticks) pc.machine().board.idle();
        });
        pc::registerCommandInterpreter(pc.machine().dos);
        pc.writeFile("command.com", pc::Dos::programFileText("command"));
        // Taken before any program has run, so these are the values a removal has to restore.
        for (uint8_t v : Vectors) before.push_back(pc.cpu().vector(v));
    }

    void startKelva(const std::string& tail = "") {
        const pc::ProcessResult r = pc.run("c:\\kelva\\kelva.exe", tail);
        ASSERT_EQ(r.loadError, pc::DosError::None);
        ASSERT_EQ(r.type, pc::ExitType::Resident);
    }
    // kelva's PSP: the segment its timer handler lives in.
    uint16_t kelvaPsp() { return pc.cpu().vector(0x08).segment; }
    // A direct view of the machine's memory: a write here is what the handlers read. It takes the
    // PSP as an argument because after a removal vector 8 no longer leads to it.
    KelvaData& data(uint16_t psp) {
        return *reinterpret_cast<KelvaData*>(pc.memory().view(FarPtr(psp, DataAreaOffset), sizeof(KelvaData)).data());
    }
    // Setting the flag does nothing by itself; the timer handler looks at it on a tick, so
    // wait.com lets three ticks pass.
    void requestRemoval(uint16_t psp) {
        data(psp).requests.removeRequested = 1;
        pc.run("c:\\wait.com", " 3");
    }
    std::vector<uint16_t> blocksOwnedBy(uint16_t psp) {
        std::vector<uint16_t> blocks;
        pc.machine().dos.arena().walk([&](uint16_t mcb, const pc::Mcb& m) {
            // The control block fills one paragraph just before the memory it describes: one at
            // 1000h stands for a block starting at 1001h.
            if (m.owner == psp) blocks.push_back(uint16_t(mcb + 1));
        });
        return blocks;
    }
    std::string mem() {
        pc.run("c:\\command.com", " /C mem");
        std::string screen;
        for (const std::string& row : pc.screenRows()) screen += row + "\n";
        return pc.standardOutput.empty() ? screen : pc.standardOutput;
    }
    // Counts only tones with the BIOS bell's divisor, so other sounds do not pass for a refusal.
    bool bellRang() {
        for (const pc::ToneEvent& e : pc.machine().board.speaker.events())
            if (e.on && e.divisor == pc::Bios::BellDivisor) return true;
        return false;
    }
    void blankScreen() {
        // 80 x 25 cells of two bytes each: a blank (20h) with attribute 07h.
        for (uint16_t i = 0; i < 2000; ++i) pc.memory().writeWord(FarPtr(0xB800, uint16_t(2 * i)), 0x0720);
    }
    void placeCursor(uint8_t row, uint8_t column) {
        // The BIOS keeps the cursor of page 0 as column in the low byte and row in the high byte:
        // row 5, column 10 is 050Ah.
        pc.memory().writeWord(FarPtr(0x40, 0x50), uint16_t(row << 8 | column));
    }
};

TEST(Removal, WithItsVectorsUntouchedKelvaLeavesAndCanStartAgain) {
    RemovalPc m(lexavo::testing::currentTestName());
    auto& pc = m.pc;
    m.startKelva();
    const uint16_t psp = m.kelvaPsp();
    ASSERT_GE(m.blocksOwnedBy(psp).size(), 2u) << "the program's block and its environment";
    EXPECT_NE(m.mem().find("KELVA"), std::string::npos);

    m.blankScreen();
    m.placeCursor(5, 10);
    m.requestRemoval(psp);

    // The cursor stood at row 5, column 10. A line feed leads to row 6 in the same column, the 40
    // characters of the message end at column 50, and a second line feed gives row 7, column 50.
    EXPECT_EQ(pc.screenRow(6), std::string(10, ' ') + "Lexavo 3.0 has been removed from memory.");
    EXPECT_EQ(pc.memory().readWord(FarPtr(0x40, 0x50)), uint16_t(7 << 8 | 50)) << "each \\n a row down, same column";
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(pc.cpu().vector(m.Vectors[i]).toVectorDword(), m.before[i].toVectorDword())
            << "vector " << std::hex << int(m.Vectors[i]);
    // The block is already freed, so this reads what removal left behind at the old segment.
    EXPECT_EQ(m.data(psp).resident.residentSignature[0], 0) << "a removed copy is never recognised again";
    EXPECT_TRUE(m.blocksOwnedBy(psp).empty()) << pc.machine().dos.arena().describe();
    EXPECT_FALSE(m.bellRang());
    const std::string report = m.mem();
    EXPECT_EQ(report.find("KELVA"), std::string::npos) << report;

    m.startKelva();
    EXPECT_EQ(pc.cpu().routineNameAt(pc.cpu().vector(0x09)), "stand-in keyboard");
    EXPECT_EQ(m.data(m.kelvaPsp()).resident.residentSignature[0], 'L');
    m.requestRemoval(m.kelvaPsp());
    EXPECT_EQ(pc.cpu().vector(0x09).toVectorDword(), m.before[1].toVectorDword());
}

// A block of the program standing last in the chain is freed as well.
TEST(Removal, FreesABlockOfTheProgramAtTheTopOfMemory) {
    RemovalPc m(lexavo::testing::currentTestName());
    m.startKelva(" top");
    const uint16_t psp = m.kelvaPsp();
    bool lastIsOwn = false;
    m.pc.machine().dos.arena().walk([&](uint16_t, const pc::Mcb& mcb) {
        // Overwritten for each block, so after the walk it tells about the last one visited.
        lastIsOwn = mcb.signature == pc::Mcb::LastSignature && mcb.owner == psp;
    });
    ASSERT_TRUE(lastIsOwn) << m.pc.machine().dos.arena().describe();
    m.requestRemoval(psp);
    EXPECT_TRUE(m.blocksOwnedBy(psp).empty()) << m.pc.machine().dos.arena().describe();
    m.pc.machine().dos.arena().check();
}

// Each pass hooks one vector on a fresh machine. One foreign vector is enough to refuse, and then
// none of the four may change. With INT 08h hooked the request is still seen, since laterHook
// chains to kelva's timer handler.
TEST(Removal, AVectorHookedLaterRefusesWithTheBellAndKelvaStays) {
    for (const char* vector : {"08", "09", "13", "28"}) {
        SCOPED_TRACE(std::string("INT ") + vector + "h hooked after kelva");
        RemovalPc m(lexavo::testing::currentTestName() + vector);
        auto& pc = m.pc;
        m.startKelva();
        // Noted before hook.com runs: in the INT 08h pass kelvaPsp() would afterwards return the
        // hook's segment.
        const uint16_t psp = m.kelvaPsp();
        const std::vector<uint16_t> blocks = m.blocksOwnedBy(psp);
        ASSERT_EQ(pc.run("c:\\hook.com", std::string(" ") + vector).type, pc::ExitType::Resident);
        // Recorded after the hook, so one entry is the later program's address and the other three
        // are kelva's.
        std::vector<uint32_t> hooked;
        for (uint8_t v : RemovalPc::Vectors) hooked.push_back(pc.cpu().vector(v).toVectorDword());

        // Earlier tones are dropped, so a bell found below comes from the refusal.
        pc.machine().board.speaker.clearEvents();
        m.blankScreen();
        m.requestRemoval(psp);

        EXPECT_TRUE(m.bellRang());
        EXPECT_TRUE(pc.screenRows().empty()) << "no message: " << pc.screenRow(1);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pc.cpu().vector(m.Vectors[i]).toVectorDword(), hooked[i]);
        EXPECT_EQ(m.data(psp).resident.residentSignature[0], 'L');
        EXPECT_EQ(m.blocksOwnedBy(psp), blocks);
        EXPECT_EQ(m.data(psp).requests.removeRequested, 0) << "the request was served, not left pending";
        pc.machine().dos.arena().check();
    }
}

}  // namespace
}  // namespace lexavo::resident
