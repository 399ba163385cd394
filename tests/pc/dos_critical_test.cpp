// INT 24h: what its handler is told, the state DOS is in meanwhile, and how
// DOS treats the answer it gives.
#include <gtest/gtest.h>

#include <string>

#include "tests/pc/dos_fixture.h"

namespace pc {
namespace {

const char* answerName(Dos::CriticalAnswer a) {
    switch (a) {
    case Dos::CriticalAnswer::Ignore: return "ignore";
    case Dos::CriticalAnswer::Retry: return "retry";
    case Dos::CriticalAnswer::Abort: return "abort";
    case Dos::CriticalAnswer::Fail: return "fail";
    }
    return "?";
}

struct CriticalFixture : DosFixture {
    struct Row {
        uint8_t allowed;  // AH bits 3-5: fail, retry, ignore
        uint8_t answer;   // AL from the handler
        Dos::CriticalAnswer expected;
    };
    struct Seen {
        Registers inHandler;
        uint8_t errorMode = 0xFF;
        Dos::CriticalAnswer nested = Dos::CriticalAnswer::Retry;
        std::string answer = "(the program was ended)";
    };

    // One program per row: it hooks INT 24h and meets one critical error.
    Seen runRow(const Row& row) {
        Seen seen;
        program("victim", [&](Cpu& c) {
            const uint16_t self = c.regs.cs;
            programRoutine(self, 0x02A0, "test INT 24h", [&](Cpu& inner) {
                seen.inHandler = inner.regs;
                seen.errorMode = dos().errorMode();
                seen.nested = dos().criticalError(0x38, 1, 0x02);  // no second INT 24h
                inner.regs.setAl(row.answer);
            });
            int21(c, {.ax = 0x2524, .dx = 0x02A0, .ds = self});
            seen.answer = answerName(dos().criticalError(uint8_t(0x06 | row.allowed), 2, 0x0C));
        });
        const ProcessResult result = run("C:\\VICTIM.COM");
        if (result.type == ExitType::CriticalError) seen.answer = "abort";
        return seen;
    }
};

std::string rowName(const CriticalFixture::Row& row) {
    return "allowed " + hex4(row.allowed) + " answer " + std::to_string(row.answer);
}

TEST_F(CriticalFixture, AnswersAreTakenAsDos3Allows) {
    using A = Dos::CriticalAnswer;
    const Row rows[] = {
        {0x38, 0, A::Ignore}, {0x38, 1, A::Retry}, {0x38, 2, A::Abort}, {0x38, 3, A::Fail},
        {0x00, 0, A::Abort},  // ignore not allowed, nor fail
        {0x08, 0, A::Fail},   // ignore not allowed: fail
        {0x08, 1, A::Fail},   // retry not allowed: fail
        {0x10, 1, A::Retry},
        {0x10, 3, A::Abort},  // fail not allowed: abort
        {0x38, 5, A::Abort},  // no such answer
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rowName(row));
        const Seen seen = runRow(row);
        EXPECT_EQ(seen.answer, answerName(row.expected));
        EXPECT_EQ(hex4(seen.inHandler.ax), hex4(uint16_t((0x06 | row.allowed) << 8 | 2)));
        EXPECT_EQ(seen.inHandler.di, 0x0C);
        const DeviceHeader& device =
            memory().at<DeviceHeader>(FarPtr(seen.inHandler.bp, seen.inHandler.si));
        EXPECT_EQ(device.attributes & DeviceHeader::CharacterDevice, 0) << "a disk error names a block device";
        EXPECT_EQ(seen.errorMode, 1);
        EXPECT_STREQ(answerName(seen.nested), "fail");
        EXPECT_EQ(dos().errorMode(), 0);
    }
}

TEST_F(CriticalFixture, Dos2KnowsOnlyIgnoreRetryAndAbort) {
    boot(DosVersion{2, 11});
    using A = Dos::CriticalAnswer;
    const Row rows[] = {{0x00, 0, A::Ignore}, {0x00, 1, A::Retry}, {0x00, 2, A::Abort}, {0x00, 3, A::Ignore}};
    for (const Row& row : rows) {
        SCOPED_TRACE(rowName(row));
        const Seen seen = runRow(row);
        EXPECT_EQ(seen.answer, answerName(row.expected));
        EXPECT_STREQ(answerName(seen.nested), "ignore");
    }
}

// A drive with no disk, through the file system: DOS is out of InDOS and in
// its error mode while the handler runs, and back afterwards.
TEST_F(CriticalFixture, ADriveWithoutDiskCallsTheHandlerOutsideInDos) {
    uint8_t inDos = 0xFF, errorMode = 0xFF, inDosAfter = 0xFF, errorModeAfter = 0xFF;
    Registers handlerRegs, open;
    program("floppy", [&](Cpu& c) {
        const uint16_t self = c.regs.cs;
        programRoutine(self, 0x02A0, "test INT 24h", [&](Cpu& inner) {
            handlerRegs = inner.regs;
            inDos = dos().inDos();
            errorMode = dos().errorMode();
            inner.regs.setAl(3);
        });
        int21(c, {.ax = 0x2524, .dx = 0x02A0, .ds = self});
        const char path[] = "A:\\FILE.TXT";
        memory().writeBytes(FarPtr(self, 0x0300), std::span(reinterpret_cast<const uint8_t*>(path), sizeof path));
        open = int21(c, {.ax = 0x3D00, .dx = 0x0300, .ds = self});
        inDosAfter = dos().inDos();
        errorModeAfter = dos().errorMode();
    });
    run("C:\\FLOPPY.COM");
    EXPECT_EQ(inDos, 0);
    EXPECT_EQ(errorMode, 1);
    EXPECT_EQ(handlerRegs.al(), 0) << "drive A:";
    EXPECT_EQ(handlerRegs.di & 0xFF, 0x02) << "not ready";
    EXPECT_TRUE(open.carry());
    EXPECT_EQ(inDosAfter, 0);
    EXPECT_EQ(errorModeAfter, 0);
}

}  // namespace
}  // namespace pc
