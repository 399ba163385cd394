// The memory control block chain: DOS's allocation answers as a table of
// steps on a bare arena, the same answers as registers through INT 21h,
// and a broken chain failing loudly.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pc/dos/arena.h"
#include "pc/fault.h"
#include "tests/pc/dos_fixture.h"

namespace pc {
namespace {

// Allocation is checked at two levels. The ArenaSteps tests drive a MemoryArena over plain memory,
// with no CPU or DOS, while the last test makes the same kinds of request as INT 21h calls from a
// running program and keeps the registers in a local for checks after the run. Errors and segments
// are compared as text, so a failure prints words and hex digits.
std::string errorName(DosError e) {
    switch (e) {
    case DosError::None: return "none";
    case DosError::ArenaTrashed: return "arena trashed (7)";
    case DosError::InsufficientMemory: return "insufficient memory (8)";
    case DosError::InvalidBlock: return "invalid block (9)";
    default: return "error " + std::to_string(int(e));
    }
}

// A chain from 1000h to 2000h: one free block of 0FFFh paragraphs.
struct ArenaSteps : ::testing::Test {
    Memory memory;
    // Freed ranges in bytes as the arena reports them, the end exclusive. Declared before the
    // arena, whose callback appends to it.
    std::vector<std::pair<uint32_t, uint32_t>> releases;
    MemoryArena arena{memory, [this](Linear b, Linear e) { releases.emplace_back(b.value, e.value); }};
    std::map<std::string, uint16_t> blocks;  // the steps' names for segments
    ArenaSteps() { arena.format(0x1000, 0x2000); }

    std::string chain() {
        std::string text;
        arena.walk([&](uint16_t at, const Mcb& m) {
            text += hex4(at) + " " + char(m.signature) + " " + hex4(m.owner) + " " + hex4(m.sizeParagraphs) +
                    "\n";
        });
        return text;
    }
};

struct Step {
    const char* what;
    enum { Allocate, Release, Resize } op;
    const char* block;  // name given to (Allocate) or used by (Release, Resize) the step
    uint16_t paragraphs;
    DosError error;
    uint16_t value;  // segment expected (0: any), or the largest size on error 8
};

TEST_F(ArenaSteps, AllocationFreeingAndResizingFollowDos) {
    // A block's segment is its header's plus one, so A at 1001h with 100h paragraphs puts the next
    // header at 1101h and B at 1102h. In B's 100h, D takes 40h and a new header 1, leaving BFh for
    // E at 1143h. With D and E free, A can reach 100h + 1 + 100h = 201h. Cut to 80h, it leaves
    // 201h - 80h - 1 = 180h for F. Above C the last header is at 1303h, and 2000h - 1303h - 1 =
    // 0CFCh.
    const Step steps[] = {
        {"probe with FFFFh", Step::Allocate, "", 0xFFFF, DosError::InsufficientMemory, 0x0FFF},
        {"A", Step::Allocate, "A", 0x0100, DosError::None, 0x1001},
        {"B", Step::Allocate, "B", 0x0100, DosError::None, 0x1102},
        {"C", Step::Allocate, "C", 0x0100, DosError::None, 0x1203},
        {"free B", Step::Release, "B", 0, DosError::None, 0},
        {"exact fit reuses B", Step::Allocate, "B2", 0x0100, DosError::None, 0x1102},
        {"free B2", Step::Release, "B2", 0, DosError::None, 0},
        {"split B's block", Step::Allocate, "D", 0x0040, DosError::None, 0x1102},
        {"the rest of B's block is next", Step::Allocate, "E", 0x00BF, DosError::None, 0x1143},
        {"free D and E, lazily merged", Step::Release, "D", 0, DosError::None, 0},
        {"", Step::Release, "E", 0, DosError::None, 0},
        {"A grows into the merged neighbour", Step::Resize, "A", 0x0201, DosError::None, 0},
        {"A cannot grow past C: largest answer", Step::Resize, "A", 0x0300, DosError::InsufficientMemory, 0x0201},
        {"A shrinks", Step::Resize, "A", 0x0080, DosError::None, 0},
        {"the freed tail is found again", Step::Allocate, "F", 0x0180, DosError::None, 0x1082},
        {"probe after all that", Step::Allocate, "", 0xFFFF, DosError::InsufficientMemory, 0x0CFC},
    };
    for (const Step& s : steps) {
        // Taken before the step runs, so a failure shows the chain the step started from.
        SCOPED_TRACE(std::string(s.what) + "\n" + chain());
        ArenaResult result;
        switch (s.op) {
        case Step::Allocate: result = arena.allocate(s.paragraphs, 0x0800, AllocationStrategy::FirstFit); break;
        case Step::Release: result.error = arena.release(blocks.at(s.block)); break;
        case Step::Resize: result = arena.resize(blocks.at(s.block), s.paragraphs, 0x0800); break;
        }
        EXPECT_EQ(errorName(result.error), errorName(s.error));
        if (s.value != 0) {
            EXPECT_EQ(hex4(result.value), hex4(s.value));
        }
        // The probes fail and leave no entry. Resizing keeps a block's segment, so A's entry stays
        // good for the later steps.
        if (s.op == Step::Allocate && result.ok()) blocks[s.block] = result.value;
    }
    arena.check();
}

TEST_F(ArenaSteps, StrategiesPickTheirBlock) {
    // The second and fourth blocks stay allocated, so A at 1001h and C at 1023h cannot merge with
    // a free neighbour once freed. Best fit must then pass over A, which comes first but is twice
    // as large, and take C's exact 08h.
    const uint16_t a = arena.allocate(0x10, 8, AllocationStrategy::FirstFit).value;
    arena.allocate(0x10, 8, AllocationStrategy::FirstFit);
    const uint16_t c = arena.allocate(0x08, 8, AllocationStrategy::FirstFit).value;
    arena.allocate(0x10, 8, AllocationStrategy::FirstFit);
    arena.release(a);
    arena.release(c);
    // Free now: A (10h), C (08h), and the big rest at the top.
    EXPECT_EQ(hex4(arena.allocate(0x08, 8, AllocationStrategy::BestFit).value), hex4(c));
    // Last fit cuts from the top end of the highest free block: the 08h paragraphs begin at 1FF8h,
    // behind a header at 1FF7h.
    const ArenaResult last = arena.allocate(0x08, 8, AllocationStrategy::LastFit);
    EXPECT_EQ(hex4(last.value), hex4(0x2000 - 0x08));
    arena.check();
}

TEST_F(ArenaSteps, ABlockWithoutSignatureIsRefusedAndFreedMemoryIsReported) {
    const uint16_t a = arena.allocate(0x10, 8, AllocationStrategy::FirstFit).value;
    // The header would have to be at a + 2, which is inside the block and holds no 'M' or 'Z'.
    // Freeing answers this with error 9, resizing with error 7.
    EXPECT_EQ(errorName(arena.release(uint16_t(a + 3))), errorName(DosError::InvalidBlock));
    EXPECT_EQ(errorName(arena.resize(uint16_t(a + 3), 1, 8).error), errorName(DosError::ArenaTrashed));
    arena.release(a);
    // A single entry proves that the refused release reported nothing. With A at 1001h the range
    // is 10010h to 10110h, without the header.
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0], std::make_pair(uint32_t(a) * 16, uint32_t(a + 0x10) * 16));
}

TEST_F(ArenaSteps, ABrokenChainIsAFaultThatShowsTheChain) {
    const uint16_t a = arena.allocate(0x10, 0x0777, AllocationStrategy::FirstFit).value;
    memory.writeByte(FarPtr(uint16_t(a + 0x10), 0), 'X');  // the next block's signature
    try {
        arena.allocate(0x10, 8, AllocationStrategy::FirstFit);
        FAIL() << "no fault";
    } catch (const MachineFault& fault) {
        const std::string text = fault.what();
        EXPECT_NE(text.find("chain broken at 1011"), std::string::npos) << text;
        EXPECT_NE(text.find("1000 M owner 0777 size 0010"), std::string::npos) << text;
    }
}

// The same rules through INT 21h, inside a program that first gives back
// what EXEC gave it (all of memory, as to any .COM program).
TEST_F(DosFixture, MemoryFunctionsAnswerInRegisters) {
    struct Seen {
        Registers probe, exact, grow, growFail, notABlock, notABlockResize, strategy;
        uint16_t psp = 0, top = 0, freed = 0;
    } seen;
    program("memory", [&](Cpu& c) {
        seen.psp = c.regs.cs;
        seen.top = psp(seen.psp).memoryTopSegment;
        // The program owns all memory, so nothing could be allocated before this. The free block's
        // header then lies at PSP + 100h.
        int21(c, {.ax = 0x4A00, .bx = 0x0100, .es = seen.psp});
        seen.probe = int21(c, {.ax = 0x4800, .bx = 0xFFFF});
        const uint16_t a = int21(c, {.ax = 0x4800, .bx = 0x0020}).ax;
        const uint16_t b = int21(c, {.ax = 0x4800, .bx = 0x0020}).ax;
        // This block stays allocated and limits A's growth: A can take its own 20h, B's header and
        // B's 20h, which makes 41h, so a request for 100h fails with 41h in BX.
        int21(c, {.ax = 0x4800, .bx = 0x0020});
        int21(c, {.ax = 0x4900, .es = b});
        seen.exact = int21(c, {.ax = 0x4800, .bx = 0x0020});
        int21(c, {.ax = 0x4900, .es = seen.exact.ax});
        seen.grow = int21(c, {.ax = 0x4A00, .bx = 0x0041, .es = a});
        seen.growFail = int21(c, {.ax = 0x4A00, .bx = 0x0100, .es = a});
        seen.notABlock = int21(c, {.ax = 0x4900, .es = uint16_t(a + 1)});
        seen.notABlockResize = int21(c, {.ax = 0x4A00, .bx = 1, .es = uint16_t(a + 1)});
        // Changed last, because the requests above count on the default, first fit; 2 means last
        // fit.
        int21(c, {.ax = 0x5801, .bx = 2});
        seen.strategy = int21(c, {.ax = 0x5800});
        seen.freed = b;
    });
    const ProcessResult result = run("C:\\MEMORY.COM");
    ASSERT_EQ(errorName(result.loadError), "none");

    EXPECT_TRUE(seen.probe.carry());
    EXPECT_EQ(seen.probe.ax, 8);
    // One paragraph goes to the free block's header: with the PSP at 1000h and the top at A000h,
    // the answer is 8EFFh.
    EXPECT_EQ(hex4(seen.probe.bx), hex4(uint16_t(seen.top - (seen.psp + 0x100) - 1)));
    EXPECT_FALSE(seen.exact.carry());
    EXPECT_EQ(hex4(seen.exact.ax), hex4(seen.freed)) << "a freed block of the same size is reused";
    EXPECT_FALSE(seen.grow.carry()) << "A grows into B's freed block";
    EXPECT_TRUE(seen.growFail.carry());
    EXPECT_EQ(seen.growFail.ax, 8);
    EXPECT_EQ(hex4(seen.growFail.bx), hex4(0x0041));
    EXPECT_TRUE(seen.notABlock.carry());
    EXPECT_EQ(seen.notABlock.ax, 9);
    EXPECT_TRUE(seen.notABlockResize.carry());
    EXPECT_EQ(seen.notABlockResize.ax, 7);
    EXPECT_EQ(seen.strategy.ax, 2);
    // Ending the program gave everything back; the free blocks are merged
    // only when an allocation walks past them.
    std::string owned;
    dos().arena().walk([&](uint16_t at, const Mcb& m) {
        if (m.owner != 0) owned += hex4(at) + " owned by " + hex4(m.owner) + "\n";
    });
    EXPECT_EQ(owned, "");
    EXPECT_EQ(hex4(dos().arena().largestFree()), hex4(uint16_t(seen.top - Dos::FirstMcbSegment - 1)));
}

}  // namespace
}  // namespace pc
