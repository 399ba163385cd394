// Processes: what EXEC builds, how a child's end returns to its parent from
// any depth, staying resident and being found and freed again, and the
// DOS 2 way of keeping the current PSP.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/pc/dos_fixture.h"

namespace pc {
namespace {

// Each test registers lambdas as programs and runs one from outside; where that one starts another
// with function 4Bh, control goes from the test into the parent, on into the child, and back when
// the child ends. The programs write what they see of registers, PSPs and memory blocks into
// locals of the test, which are compared after the run. A test's programs share one machine, so a
// block left resident by one run is there for the next.
std::string readAsciz(Memory& m, FarPtr at) {
    std::string text;
    for (uint8_t c; (c = m.readByte(at)) != 0; at = at.plusWrapped(1)) text.push_back(char(c));
    return text;
}

// The environment's strings, then what follows them (DOS 3+: count and path).
std::vector<std::string> environmentStrings(Memory& m, uint16_t segment, std::string& programPath,
                                            uint16_t& countWord) {
    std::vector<std::string> strings;
    FarPtr at(segment, 0);
    // The strings stand back to back and an empty one ends the list, so an environment that starts
    // with a zero yields none. "PATH=C:\" has 8 characters and moves the position by 9.
    while (m.readByte(at) != 0) {
        strings.push_back(readAsciz(m, at));
        at = at.plusWrapped(uint16_t(strings.back().size() + 1));
    }
    at = at.plusWrapped(1);
    countWord = m.readWord(at);
    programPath = readAsciz(m, at.plusWrapped(2));
    return strings;
}

struct ProcessFixture : DosFixture {
    // What a program does to start another: shrink itself, then 4B00h with
    // a parameter block, tail and path in its own segment.
    Registers exec(Cpu& c, const std::string& path, const std::string& tail, uint16_t environment = 0) {
        const uint16_t self = c.regs.cs;
        // A .COM program owns all memory, and EXEC needs free blocks for the child and its
        // environment. 400h paragraphs are 16 KB, which covers the parameter block at 0200h, the
        // tail at 0300h and the path at 0380h.
        int21(c, {.ax = 0x4A00, .bx = 0x0400, .es = self});
        Memory& m = memory();
        ExecParameters& block = m.at<ExecParameters>(FarPtr(self, 0x0200));
        // Zero gives the child a copy of the caller's environment.
        block.environmentSegment = environment;
        block.commandTail = FarPtr(self, 0x0300);
        block.fcb1 = FarPtr(self, 0x5C);
        block.fcb2 = FarPtr(self, 0x6C);
        // The length leaves out the closing carriage return. " hello world" has 12 characters: 0Ch
        // goes to 0300h, the text to 0301h and the return to 030Dh. A tail can have up to 126
        // characters before it runs into the path.
        m.writeByte(FarPtr(self, 0x0300), uint8_t(tail.size()));
        m.writeBytes(FarPtr(self, 0x0301), std::span(reinterpret_cast<const uint8_t*>(tail.data()), tail.size()));
        m.writeByte(FarPtr(self, uint16_t(0x0301 + tail.size())), '\r');
        // Clearing the buffer first gives the path its ending zero and removes a longer path from
        // an earlier call. The path must stay below 80h characters.
        m.fill(FarPtr(self, 0x0380), 0x80, 0);
        m.writeBytes(FarPtr(self, 0x0380), std::span(reinterpret_cast<const uint8_t*>(path.data()), path.size()));
        // ES:BX names the parameter block and DS:DX the path. On success the call returns after
        // the child has ended.
        return int21(c, {.ax = 0x4B00, .bx = 0x0200, .dx = 0x0380, .ds = self, .es = self});
    }
};

TEST_F(ProcessFixture, ExecBuildsTheChildAndReturnsItsCodeToTheParent) {
    struct Child {
        Registers start;
        uint8_t inDosAtStart = 0xFF;
        uint16_t parentField = 0, top = 0, int20 = 0, mcbOwner = 0, environmentOwner = 0;
        std::string tail, mcbName, programPath;
        std::vector<std::string> environment;
        uint16_t countWord = 0;
        FarPtr dta, vector22, saved22;
    } child;
    struct Parent {
        uint16_t psp = 0;
        Registers afterExec, exitWord, exitWordAgain, currentPsp;
        int depthAfter = -1;
        uint8_t inDosAfter = 0xFF;
    } parent;

    program("child", [&](Cpu& c) {
        Memory& m = memory();
        // Copied before the first INT 21h call, which overwrites AX to DX.
        child.start = c.regs;
        child.inDosAtStart = dos().inDos();
        const Psp& p = psp(c.regs.cs);
        child.parentField = p.parentPsp;
        child.top = p.memoryTopSegment;
        child.int20 = p.int20h;
        child.tail = std::string(reinterpret_cast<const char*>(p.tail), p.tailLength);
        // A block's header is the paragraph just below its segment, so CS - 1 finds the PSP
        // block's, and the environment segment less one finds the environment's.
        child.mcbOwner = mcb(uint16_t(c.regs.cs - 1)).owner;
        child.mcbName = std::string(reinterpret_cast<const char*>(mcb(uint16_t(c.regs.cs - 1)).name), 5);
        child.environmentOwner = mcb(uint16_t(p.environmentSegment - 1)).owner;
        child.environment = environmentStrings(m, p.environmentSegment, child.programPath, child.countWord);
        const Registers dta = int21(c, {.ax = 0x2F00});
        child.dta = FarPtr(dta.es, dta.bx);
        child.vector22 = c.vector(0x22);
        child.saved22 = p.terminateVector;
        int21(c, {.ax = 0x4C2A});
    });
    program("parent", [&](Cpu& c) {
        parent.psp = c.regs.cs;
        // int21() does not set BP or SI, so these values show whether EXEC gives the parent its
        // registers back.
        c.regs.bp = 0x1234;
        c.regs.si = 0x5678;
        parent.afterExec = exec(c, "C:\\CHILD.COM", " hello world");
        parent.depthAfter = c.depth();
        parent.inDosAfter = memory().readByte(dos().inDosAddress());
        parent.currentPsp = int21(c, {.ax = 0x6200});
        parent.exitWord = int21(c, {.ax = 0x4D00});
        parent.exitWordAgain = int21(c, {.ax = 0x4D00});
    });

    const ProcessResult result = run("C:\\PARENT.COM");
    EXPECT_EQ(int(result.loadError), 0);
    EXPECT_EQ(int(result.type), int(ExitType::Normal));

    const uint16_t kid = child.start.cs;
    EXPECT_EQ(hex4(child.start.ds), hex4(kid));
    EXPECT_EQ(hex4(child.start.es), hex4(kid));
    EXPECT_EQ(hex4(child.start.ss), hex4(kid));
    EXPECT_EQ(hex4(child.start.ip), "0100h");
    EXPECT_EQ(hex4(child.start.sp), "FFFEh");
    EXPECT_TRUE(child.start.interruptsEnabled());
    EXPECT_EQ(child.inDosAtStart, 0) << "EXEC leaves InDOS before the child runs";
    // The PSP starts with the bytes CDh 20h, an INT 20h instruction, read here as a little-endian
    // word.
    EXPECT_EQ(hex4(child.int20), "20CDh");
    EXPECT_EQ(hex4(child.parentField), hex4(parent.psp));
    // A000h is the paragraph at 640 KB: the child is given all memory up to the end of
    // conventional memory.
    EXPECT_EQ(hex4(child.top), hex4(uint16_t(0xA000)));
    EXPECT_EQ(child.tail, " hello world");
    EXPECT_EQ(hex4(child.mcbOwner), hex4(kid));
    EXPECT_EQ(child.mcbName, "CHILD");
    EXPECT_EQ(hex4(child.environmentOwner), hex4(kid));
    EXPECT_EQ(child.environment, (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"}));
    EXPECT_EQ(child.countWord, 1);
    EXPECT_EQ(child.programPath, "C:\\CHILD.COM");
    EXPECT_EQ(child.dta, FarPtr(kid, 0x80));
    EXPECT_EQ(child.vector22, child.saved22) << "INT 22h is the EXEC caller's return address";

    EXPECT_FALSE(parent.afterExec.carry());
    EXPECT_EQ(hex4(parent.afterExec.bp), "1234h");
    EXPECT_EQ(hex4(parent.afterExec.si), "5678h");
    EXPECT_EQ(hex4(parent.afterExec.ss), hex4(parent.psp));
    EXPECT_EQ(parent.depthAfter, 0);
    EXPECT_EQ(parent.inDosAfter, 0);
    EXPECT_EQ(hex4(parent.currentPsp.bx), hex4(parent.psp));
    // AH is the kind of end, 00h for a normal one, and AL the code from 4C2Ah.
    EXPECT_EQ(hex4(parent.exitWord.ax), "002Ah");
    EXPECT_EQ(hex4(parent.exitWordAgain.ax), "0000h") << "4Dh clears what it read";
}

TEST_F(ProcessFixture, ExecRefusesWhatItCannotRun) {
    writeFile("notes.com", "just some text\r\n");
    writeFile("ghost.com", Dos::programFileText("ghost"));
    struct Row {
        const char* path;
        uint16_t error;
    };
    const Row rows[] = {
        {"C:\\MISSING.COM", 0x02},
        {"C:\\NOTES.COM", 0x0B},  // not a program file
        {"C:\\GHOST.COM", 0x02},  // names no registered program
    };
    std::vector<Registers> seen;
    program("starter", [&](Cpu& c) {
        for (const Row& row : rows) seen.push_back(exec(c, row.path, ""));
    });
    run("C:\\STARTER.COM");
    ASSERT_EQ(seen.size(), std::size(rows));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(rows[i].path);
        EXPECT_TRUE(seen[i].carry());
        EXPECT_EQ(hex4(seen[i].ax), hex4(rows[i].error));
    }
    // A refused start may leave no PSP or environment block behind: after the run all memory is
    // one free block, less its header.
    EXPECT_EQ(hex4(dos().arena().largestFree()), hex4(uint16_t(0xA000 - Dos::FirstMcbSegment - 1)))
        << dos().arena().describe();
}

TEST_F(ProcessFixture, AnEndFromNestedHandlersUnwindsToTheParent) {
    // Counts the lines reached after function 4Ch, in both handlers and in the program itself;
    // none of them may run.
    int afterEnd = 0;
    Registers parentAfter;
    program("deep", [&](Cpu& c) {
        const uint16_t self = c.regs.cs;
        // INT 61h calls INT 62h, which ends the process, so the end comes two handlers deep and
        // has to drop both of them and the program before the parent goes on.
        programRoutine(self, 0x0200, "deep INT 61h", [&](Cpu& inner) {
            inner.interrupt(0x62);
            ++afterEnd;
        });
        programRoutine(self, 0x0210, "deep INT 62h", [&](Cpu& inner) {
            int21(inner, {.ax = 0x4C07});
            ++afterEnd;
        });
        c.setVector(0x61, FarPtr(self, 0x0200));
        c.setVector(0x62, FarPtr(self, 0x0210));
        c.interrupt(0x61);
        ++afterEnd;
    });
    int depth = -1;
    program("outer", [&](Cpu& c) {
        parentAfter = exec(c, "C:\\DEEP.COM", "");
        depth = c.depth();
        // AX from EXEC is replaced by the exit word: 00h for a normal end and 07h from the inner
        // handler.
        parentAfter.ax = int21(c, {.ax = 0x4D00}).ax;
    });
    run("C:\\OUTER.COM");
    EXPECT_EQ(afterEnd, 0);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(hex4(parentAfter.ax), "0007h");
    EXPECT_EQ(cpu().depth(), 0);
    EXPECT_EQ(dos().inDos(), 0);
    // The machine goes on: the routines of the ended program are gone.
    EXPECT_FALSE(cpu().hasRoutineAt(cpu().vector(0x61)));
    EXPECT_EQ(int(run("C:\\OUTER.COM").type), int(ExitType::Normal));
}

// A program that stays resident with a hooked vector, found by a later
// program through the List of Lists and freed by it.
TEST_F(ProcessFixture, AResidentProgramIsFoundByTheChainAndFreedWith49h) {
    int residentCalls = 0;
    // 30h paragraphs are 300h bytes, so the part that stays still holds the signature at 0180h and
    // the routine's address at 0200h.
    uint16_t keep = 0x0030;
    program("resident", [&](Cpu& c) {
        const uint16_t self = c.regs.cs;
        const char signature[] = "TSRSIG";
        memory().writeBytes(FarPtr(self, 0x0180), std::span(reinterpret_cast<const uint8_t*>(signature), 7));
        programRoutine(self, 0x0200, "resident INT 60h", [&](Cpu&) { ++residentCalls; });
        int21(c, {.ax = 0x2560, .dx = 0x0200, .ds = self});
        int21(c, {.ax = 0x2524, .dx = 0x0200, .ds = self});  // undone by the end
        int21(c, {.ax = 0x3100, .dx = keep});
    });
    Registers launched, exitWord;
    program("launcher", [&](Cpu& c) {
        launched = exec(c, "C:\\RESIDENT.COM", "");
        exitWord = int21(c, {.ax = 0x4D00});
    });

    struct Found {
        uint16_t owner = 0, blocksFreed = 0, lastSignature = 0, errorsFreeing = 0;
        bool vectorInside = false;
    } found;
    program("finder", [&](Cpu& c) {
        Memory& m = memory();
        const Registers list = int21(c, {.ax = 0x5200});
        // The word just below the List of Lists holds the segment of the first memory block
        // header.
        const uint16_t first = m.readWord(FarPtr(list.es, uint16_t(list.bx - 2)));
        // A header has its mark at 0, its owner at 1 and its size at 3, and the next one lies size
        // + 1 paragraphs on. 'Z' marks the last block, which ends the loop without being looked
        // at.
        for (uint16_t at = first; m.readByte(FarPtr(at, 0)) == 'M';) {
            const uint16_t owner = m.readWord(FarPtr(at, 1));
            // The owner must look like a PSP before its memory is searched for the signature, and
            // the finder's own segment is left out.
            if (m.readWord(FarPtr(owner, 0)) == 0x20CD &&
                readAsciz(m, FarPtr(owner, 0x0180)) == "TSRSIG" && owner != c.regs.cs)
                found.owner = owner;
            at = uint16_t(at + m.readWord(FarPtr(at, 3)) + 1);
        }
        if (found.owner == 0) return;
        const FarPtr hooked = c.vector(0x60);
        found.vectorInside = hooked.segment == found.owner;
        // Called before the blocks are freed, while the routine's memory still belongs to the
        // resident program.
        c.interrupt(0x60);
        for (uint16_t at = first; m.readByte(FarPtr(at, 0)) == 'M';) {
            // The size is read before the block is freed, so the step to the next header does not
            // depend on what function 49h does to this one.
            const uint16_t size = m.readWord(FarPtr(at, 3));
            if (m.readWord(FarPtr(at, 1)) == found.owner) {
                if (int21(c, {.ax = 0x4900, .es = uint16_t(at + 1)}).carry()) ++found.errorsFreeing;
                ++found.blocksFreed;
            }
            at = uint16_t(at + size + 1);
        }
        uint16_t at = first;
        while (m.readByte(FarPtr(at, 0)) == 'M') at = uint16_t(at + m.readWord(FarPtr(at, 3)) + 1);
        found.lastSignature = m.readByte(FarPtr(at, 0));
    });

    const FarPtr criticalBefore = (boot(), cpu().vector(0x24));
    ASSERT_EQ(int(run("C:\\LAUNCHER.COM").type), int(ExitType::Normal));
    EXPECT_FALSE(launched.carry());
    // AH 03h says the child stayed resident; AL 00h is its code from 3100h.
    EXPECT_EQ(hex4(exitWord.ax), "0300h");
    EXPECT_EQ(cpu().vector(0x24), criticalBefore) << "INT 24h back from the resident program's PSP";

    // What stayed: the PSP block cut to DX paragraphs, and the environment.
    uint16_t residentPsp = 0;
    int residentBlocks = 0;
    dos().arena().walk([&](uint16_t at, const Mcb& m) {
        if (m.owner != 0 && std::memcmp(m.name, "RESIDENT", 8) == 0) {
            ++residentBlocks;
            // The PSP block owns itself: its owner is its own segment, one above the header. The
            // other block with this name is the environment.
            if (m.owner == at + 1) {
                residentPsp = m.owner;
                EXPECT_EQ(hex4(m.sizeParagraphs), hex4(keep));
            }
        }
    });
    ASSERT_NE(residentPsp, 0);
    EXPECT_EQ(residentBlocks, 2);
    EXPECT_EQ(hex4(psp(residentPsp).memoryTopSegment), hex4(uint16_t(residentPsp + keep)));

    run("C:\\FINDER.COM");
    EXPECT_EQ(hex4(found.owner), hex4(residentPsp));
    EXPECT_TRUE(found.vectorInside);
    EXPECT_EQ(residentCalls, 1);
    EXPECT_EQ(found.blocksFreed, 2);
    EXPECT_EQ(found.errorsFreeing, 0);
    EXPECT_EQ(found.lastSignature, 'Z');
    dos().arena().check();
    // The vector still names the freed block: calling it is a fault.
    EXPECT_THROW(cpu().interrupt(0x60), MachineFault);
}

TEST_F(ProcessFixture, KeepingFewerThanSixParagraphsKeepsSix) {
    // DX asks for no paragraphs at all and AL gives code 05h; the six that are kept are 60h bytes.
    program("tiny", [&](Cpu& c) { int21(c, {.ax = 0x3105, .dx = 0}); });
    const ProcessResult result = run("C:\\TINY.COM");
    EXPECT_EQ(int(result.type), int(ExitType::Resident));
    EXPECT_EQ(result.code, 5);
    // Without this flag the test would pass if the walk met no resident block.
    bool seen = false;
    dos().arena().walk([&](uint16_t at, const Mcb& m) {
        if (m.owner == at + 1) {
            seen = true;
            EXPECT_EQ(m.sizeParagraphs, 6);
        }
    });
    EXPECT_TRUE(seen);
}

TEST_F(ProcessFixture, Version2KeepsTheCurrentPspInTwoPlacesOfItsData) {
    boot(DosVersion{2, 11});
    struct Seen {
        Registers version, get62, inDos;
        uint16_t self = 0, firstMcb = 0, countWord = 0xFFFF;
        std::vector<uint16_t> places;
        uint16_t afterWrite = 0, afterRestore = 0;
    } seen;
    program("old", [&](Cpu& c) {
        Memory& m = memory();
        seen.self = c.regs.cs;
        seen.version = int21(c, {.ax = 0x3000});
        // BX is set to a mark that a working 62h would replace with the current PSP.
        seen.get62 = int21(c, {.ax = 0x6200, .bx = 0xBEEF});
        seen.inDos = int21(c, {.ax = 0x3400});
        const Registers list = int21(c, {.ax = 0x5200});
        seen.firstMcb = m.readWord(FarPtr(list.es, uint16_t(list.bx - 2)));
        std::string path;
        environmentStrings(m, psp(seen.self).environmentSegment, path, seen.countWord);
        // What a resident program does on DOS 2: look for its own PSP in
        // DOS's data, and keep the words that follow function 50h.
        const uint16_t segment = seen.inDos.es;
        // The search compares linear addresses and ends where the memory blocks begin, so it stays
        // out of the programs' memory. It also ends once two places are found.
        for (uint32_t offset = 0; seen.places.size() < 2 && segment * 16u + offset < seen.firstMcb * 16u; ++offset) {
            if (m.readWord(FarPtr(segment, uint16_t(offset))) != seen.self) continue;
            // A word that merely equals the PSP does not follow function 50h, and is not kept.
            int21(c, {.ax = 0x5000, .bx = uint16_t(seen.self + 1)});
            if (m.readWord(FarPtr(segment, uint16_t(offset))) == seen.self + 1) seen.places.push_back(uint16_t(offset));
            int21(c, {.ax = 0x5000, .bx = seen.self});
        }
        // If function 51h answers 1234h, it takes the current PSP from these words and not from
        // another copy. The real PSP is written back before the program ends, since 1234h stands
        // for no process here.
        for (uint16_t place : seen.places) m.writeWord(FarPtr(segment, place), 0x1234);
        seen.afterWrite = int21(c, {.ax = 0x5100}).bx;
        for (uint16_t place : seen.places) m.writeWord(FarPtr(segment, place), seen.self);
        seen.afterRestore = int21(c, {.ax = 0x5100}).bx;
    });
    run("C:\\OLD.COM");
    EXPECT_EQ(seen.version.al(), 2);
    EXPECT_EQ(seen.version.ah(), 11);
    EXPECT_EQ(seen.get62.al(), 0) << "62h does not exist before DOS 3";
    EXPECT_EQ(hex4(seen.get62.bx), "BEEFh");
    // The error mode byte lies directly after InDOS, whose address 34h gave in ES:BX.
    EXPECT_EQ(dos().errorModeAddress(), FarPtr(seen.inDos.es, uint16_t(seen.inDos.bx + 1)));
    EXPECT_EQ(hex4(seen.firstMcb), hex4(Dos::FirstMcbSegment));
    EXPECT_EQ(seen.countWord, 0) << "DOS 2 puts no program path after the strings";
    EXPECT_EQ(seen.places.size(), 2u);
    EXPECT_EQ(hex4(seen.afterWrite), "1234h");
    EXPECT_EQ(hex4(seen.afterRestore), hex4(seen.self));
}

}  // namespace
}  // namespace pc
