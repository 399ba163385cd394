// Handles belong to the PSP that opened them: a resident program's open
// file is out of reach under another program's PSP until the resident
// program's PSP is made current, by function 50h or, on DOS 2, by writing
// the PSP into DOS's two words as resident programs there do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pc/dos_fixture.h"

namespace pc {
namespace {

// A holder program opens a file and stays resident, then a reader tries the holder's handle number
// three times: under its own PSP, with the holder's PSP current, and under its own again. Both run
// as lambdas that store INT 21h's answers in `seen`, which is checked after the runs. The value
// chosen here decides how the reader switches PSPs.
enum class PspSwitch { Function50h, Dos2Words };

struct HandleFixture : DosFixture {
    struct Seen {
        uint16_t holder = 0, handle = 0;
        Registers foreign, owned, back;
        std::string text;
    } seen;

    void runHolderAndReader(PspSwitch how) {
        writeFile("data.txt", "secret");
        program("holder", [&](Cpu& c) {
            seen.holder = c.regs.cs;
            const char path[] = "C:\\DATA.TXT";
            memory().writeBytes(FarPtr(c.regs.cs, 0x0300), std::span(reinterpret_cast<const uint8_t*>(path), sizeof path));
            const Registers open = int21(c, {.ax = 0x3D00, .dx = 0x0300, .ds = c.regs.cs});
            ASSERT_FALSE(open.carry());
            seen.handle = open.ax;
            // 40h paragraphs are 400h bytes, which keeps the path at 0300h too. A normal end would
            // close the file.
            int21(c, {.ax = 0x3100, .dx = 0x0040});
        });
        program("reader", [&](Cpu& c) {
            const uint16_t self = c.regs.cs;
            auto read = [&] { return int21(c, {.ax = 0x3F00, .bx = seen.handle, .cx = 6, .dx = 0x0400, .ds = self}); };
            seen.foreign = read();
            // DOS 2's two words, found as resident programs find them.
            const Registers inDos = int21(c, {.ax = 0x3400});
            std::vector<uint16_t> places;
            if (how == PspSwitch::Dos2Words) {
                for (uint16_t offset = 0; places.size() < 2 && offset < 0x2000; ++offset) {
                    if (memory().readWord(FarPtr(inDos.es, offset)) != self) continue;
                    // A word may equal the reader's PSP by chance, so the current PSP is moved to
                    // self + 1 and the word counts if it followed. The real PSP is put back before
                    // the next offset is tried.
                    int21(c, {.ax = 0x5000, .bx = uint16_t(self + 1)});
                    if (memory().readWord(FarPtr(inDos.es, offset)) == self + 1) places.push_back(offset);
                    int21(c, {.ax = 0x5000, .bx = self});
                }
            }
            auto switchTo = [&](uint16_t psp) {
                if (how == PspSwitch::Function50h)
                    int21(c, {.ax = 0x5000, .bx = psp});
                else
                    for (uint16_t place : places) memory().writeWord(FarPtr(inDos.es, place), psp);
            };
            switchTo(seen.holder);
            // DS still names the reader's segment: the switch changes whose handles are looked up,
            // not where the data lands.
            seen.owned = read();
            for (uint16_t i = 0; i < seen.owned.ax; ++i) seen.text.push_back(char(memory().readByte(FarPtr(self, uint16_t(0x0400 + i)))));
            switchTo(self);
            seen.back = read();
        });
        ASSERT_EQ(int(run("C:\\HOLDER.COM").type), int(ExitType::Resident));
        run("C:\\READER.COM");
    }

    void expectOwnership() {
        // A number below 5 would also be open in the reader, and its first read would then prove
        // nothing.
        EXPECT_GE(seen.handle, 5) << "past the five standard handles";
        EXPECT_TRUE(seen.foreign.carry()) << "read under the reader's own PSP";
        EXPECT_EQ(seen.foreign.ax, 6) << "invalid handle";
        EXPECT_FALSE(seen.owned.carry());
        EXPECT_EQ(seen.text, "secret");
        EXPECT_TRUE(seen.back.carry()) << "and out of reach again after switching back";
    }
};

TEST_F(HandleFixture, Function50hMakesAnotherProcessesFilesReachable) {
    boot();
    runHolderAndReader(PspSwitch::Function50h);
    expectOwnership();
}

TEST_F(HandleFixture, OnDos2WritingBothPspWordsDoesTheSame) {
    // The version must be chosen first: program() boots a default machine if none exists, and a
    // later boot() returns that one.
    boot(DosVersion{2, 11});
    runHolderAndReader(PspSwitch::Dos2Words);
    expectOwnership();
}

}  // namespace
}  // namespace pc
