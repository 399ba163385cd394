// The search for a resident copy over the real memory-block chain: copies
// that stayed resident before the starting program, one started by it (and
// so lying after it), and one whose signature removal cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

#include "pc/dos/structures.h"
#include "resident/residency.h"
#include "tests/textmode/program_fixture.h"

namespace lexavo::resident {
namespace {

using lexavo::testing::VirtualPc;

struct ResidentCopies : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};
    int found = -1;

    static pc::Registers int21(pc::Cpu& c, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
        c.regs.ax = ax;
        c.regs.bx = bx;
        c.regs.dx = dx;
        c.interrupt(0x21);
        return c.regs;
    }

    // A stand-in for a resident copy: the signature (or the text given) at
    // the signature's place of its segment, then INT 21h 31h.
    void residentProgram(const std::string& name, const std::string& signature) {
        pc.program(name, name + ".com", [signature](pc::Cpu& c) {
            c.memory().writeBytes(pc::FarPtr(c.regs.cs, SignatureOffset),
                                  std::span(reinterpret_cast<const uint8_t*>(signature.c_str()), signature.size() + 1));
            int21(c, 0x3100, 0, uint16_t(ImageParagraphs));
        });
    }

    // The starting program: asks the question with its own PSP, after
    // starting `child` first when one is named.
    void probe(const std::string& child) {
        pc.program("probe", "probe.com", [this, child](pc::Cpu& c) {
            const uint16_t self = c.regs.cs;
            if (!child.empty()) {
                int21(c, 0x4A00, ImageParagraphs);
                c.regs.es = self;
                pc::Memory& m = c.memory();
                auto& block = m.at<pc::ExecParameters>(pc::FarPtr(self, 0x0200));
                block.environmentSegment = 0;
                block.commandTail = pc::FarPtr(self, 0x0300);
                block.fcb1 = pc::FarPtr(self, 0x5C);
                block.fcb2 = pc::FarPtr(self, 0x6C);
                m.writeByte(pc::FarPtr(self, 0x0300), 0);
                m.writeByte(pc::FarPtr(self, 0x0301), '\r');
                const std::string path = "C:\\" + child + ".COM";
                m.fill(pc::FarPtr(self, 0x0380), 0x40, 0);
                m.writeBytes(pc::FarPtr(self, 0x0380), std::span(reinterpret_cast<const uint8_t*>(path.data()), path.size()));
                c.regs.ds = self;
                c.regs.es = self;
                int21(c, 0x4B00, 0x0200, 0x0380);
            }
            static KelvaData data;
            std::memset(static_cast<void*>(&data), 0, sizeof data);
            data.resident.ownPsp = self;
            const pc::Registers lists = int21(c, 0x5200);
            data.resident.firstMemoryBlock = c.memory().readWord(pc::FarPtr(lists.es, uint16_t(lists.bx - 2)));
            found = checkResidentCopy(c, data, ResidentSignature);
        });
    }
};

TEST_F(ResidentCopies, NoneInAFreshMachine) {
    probe("");
    pc.run("c:\\probe.com");
    EXPECT_EQ(found, 0);
}

TEST_F(ResidentCopies, OneLoadedEarlierIsFound) {
    residentProgram("early", ResidentSignature);
    probe("");
    EXPECT_EQ(pc.run("c:\\early.com").type, pc::ExitType::Resident);
    pc.run("c:\\probe.com");
    EXPECT_EQ(found, 1);
}

TEST_F(ResidentCopies, OneLyingAfterTheStartingProgramIsNotFound) {
    residentProgram("later", ResidentSignature);
    probe("later");
    pc.run("c:\\probe.com");
    EXPECT_EQ(found, 0);
}

TEST_F(ResidentCopies, OtherTextsAreNoCopy) {
    // A removed copy (first character cleared), another program's text, and
    // a text that only begins like the signature.
    for (const std::string& text : {std::string("\0exavo 3.0", 10), std::string("Lexavo 2.0"), std::string("Lexavo 3")}) {
        VirtualPc fresh{lexavo::testing::currentTestName() + "-other"};
        int result = -1;
        fresh.program("other", "other.com", [text](pc::Cpu& c) {
            c.memory().writeBytes(pc::FarPtr(c.regs.cs, SignatureOffset),
                                  std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
            c.memory().writeByte(pc::FarPtr(c.regs.cs, uint16_t(SignatureOffset + text.size())), 0);
            int21(c, 0x3100, 0, uint16_t(ImageParagraphs));
        });
        fresh.program("probe", "probe.com", [&result](pc::Cpu& c) {
            static KelvaData data;
            std::memset(static_cast<void*>(&data), 0, sizeof data);
            data.resident.ownPsp = c.regs.cs;
            const pc::Registers lists = int21(c, 0x5200);
            data.resident.firstMemoryBlock = c.memory().readWord(pc::FarPtr(lists.es, uint16_t(lists.bx - 2)));
            result = checkResidentCopy(c, data, ResidentSignature);
        });
        fresh.run("c:\\other.com");
        fresh.run("c:\\probe.com");
        EXPECT_EQ(result, 0) << "text " << text.c_str() + (text[0] == 0);
    }
}

TEST(ResidentParagraphs, FromThePspTo50BytesAboveTheStack) {
    struct Case {
        uint16_t ss, sp, psp, paragraphs;
    };
    const Case cases[] = {
        {0x1000, 0x0000, 0x1000, 3},          // 50 bytes: three whole paragraphs
        {0x1000, 0x000E, 0x1000, 4},          // 64 bytes exactly
        {0x1000, 0x2D00, 0x1000, 0x2D3},      // kelva's own: SS = PSP
        {0x1200, 0x0100, 0x1000, 0x213},      // a stack segment above the PSP
        {0x1000, 0xFFF0, 0x1000, 0x1002},     // near the segment's end: no 16-bit overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(residentParagraphs(c.ss, c.sp, c.psp), c.paragraphs) << std::hex << c.ss << ":" << c.sp;
}

}  // namespace
}  // namespace lexavo::resident
