/*
 * Inspects a machine at rest and describes what is broken. machineProblems() looks at the
 * interrupt controller, then walks DOS's memory blocks, noting the free ones, and last holds the
 * vector table against them. Findings are gathered rather than thrown, so one pass can report
 * several; requireSoundMachine() turns a non-empty list into one MachineFault.
 */
#include "pc/machine_check.h"

#include <cstdio>

#include "pc/fault.h"
#include "pc/machine.h"

namespace pc {

namespace {

// Vectors that hold the address of a table, not of code: video parameters,
// diskette parameters, graphics characters, the hard disks' parameters and
// the EGA's character table; INT 22h is the address a process returns to.
bool dataVector(uint8_t n) {
    switch (n) {
    case 0x1D: case 0x1E: case 0x1F: case 0x22: case 0x41: case 0x43: case 0x46: return true;
    default: return false;
    }
}

// Formats must take unsigned arguments; those a format does not use are ignored, and text beyond
// 159 characters is cut.
std::string text(const char* format, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

}  // namespace

std::vector<std::string> machineProblems(Machine& machine) {
    std::vector<std::string> problems;
    Board& board = machine.board;

    if (const uint8_t inService = board.pic.inService(); inService != 0)
        problems.push_back(text("the 8259 still has IRQs %02Xh (a bit each) in service: an end of interrupt is missing",
                                inService));

    struct Block {
        uint32_t begin, end;
    };
    std::vector<Block> freeBlocks;
    try {
        const Memory& memory = board.memory;
        machine.dos.arena().walk([&](uint16_t mcbSegment, const Mcb& mcb) {
            const uint16_t owner = mcb.owner;
            // The block's memory begins one paragraph after its MCB: an MCB at 1000h with 10h
            // paragraphs covers 10010h up to, not including, 10110h.
            const uint32_t begin = (uint32_t(mcbSegment) + 1) * 16;
            const uint32_t end = begin + uint32_t(mcb.sizeParagraphs) * 16;
            if (owner == Mcb::FreeOwner) {
                freeBlocks.push_back({begin, end});
                return;
            }
            if (owner == Mcb::SystemOwner) return;
            // A PSP starts with an INT 20h instruction, which serves here as the mark of a
            // process.
            if (memory.readWord(FarPtr(owner, 0)) != Psp::Int20hWord)
                problems.push_back(text("the memory block at %04Xh belongs to %04Xh, where no PSP is",
                                        unsigned(mcbSegment + 1), owner));
        });
    } catch (const MachineFault& fault) {
        // Free blocks met before the break still serve the vector test below.
        problems.push_back(std::string("the memory block chain is broken: ") + fault.what());
    }

    const Cpu& cpu = board.cpu;
    for (int n = 0; n < 256; ++n) {
        const FarPtr v = cpu.vector(uint8_t(n));
        // Folded as A20 stands, to compare with the blocks' linear bounds.
        const uint32_t linear = board.memory.resolve(v).value;
        for (const Block& block : freeBlocks)
            if (linear >= block.begin && linear < block.end)
                problems.push_back(text("vector %02Xh leads to %04X:%04X, in freed memory", unsigned(n), v.segment,
                                        v.offset));
        // Table vectors are spared this test but not the one for freed memory; another vector may
        // fail both and give two lines.
        if (!dataVector(uint8_t(n)) && !cpu.hasRoutineAt(v))
            problems.push_back(text("vector %02Xh leads to %04X:%04X, where no routine is", unsigned(n), v.segment,
                                    v.offset));
    }
    return problems;
}

void requireSoundMachine(Machine& machine) {
    const std::vector<std::string> problems = machineProblems(machine);
    if (problems.empty()) return;
    std::string message = "the machine is not sound at rest:";
    for (const std::string& problem : problems) message += "\n  " + problem;
    throw MachineFault(message);
}

}  // namespace pc
