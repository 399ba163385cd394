// The DOS wrappers as a program calls them: results as small integers, -1
// where DOS reports failure, buffers in the program's own segment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/fault.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/dos.h"
#include "textmode/program.h"

namespace lexavo::textmode {
namespace {

using lexavo::testing::VirtualPc;

struct Scratch {
    uint8_t path[40];
    uint8_t buffer[64];
    ConsoleStaging console;
};

struct WrapperTest : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};
    void inProgram(const std::function<void(Cpu&, Scratch&)>& body) {
        pc.program("probe", "probe.com", [&](Cpu& cpu) {
            Scratch& s = dataArea<Scratch>(cpu, 0x1000);
            std::memset(&s, 0, sizeof s);
            body(cpu, s);
        });
        ASSERT_EQ(pc.run("c:\\probe.com").loadError, pc::DosError::None);
    }
};

void setPath(Scratch& s, const char* path) { std::strcpy(reinterpret_cast<char*>(s.path), path); }

TEST_F(WrapperTest, FilesRoundTripThroughHandles) {
    pc.writeFile("data/old.txt", "abcdefghij");
    inProgram([](Cpu& cpu, Scratch& s) {
        setPath(s, "c:\\data\\new.bin");
        const int16_t created = createFile(cpu, s.path);
        ASSERT_GE(created, 5) << "handles 0 to 4 are the standard devices";
        std::memcpy(s.buffer, "0123456789", 10);
        EXPECT_EQ(writeFile(cpu, created, s.buffer, 10), 10);
        EXPECT_EQ(seekFile(cpu, created, 4, SeekOrigin::Start), 4);
        EXPECT_EQ(writeFile(cpu, created, s.buffer, 0), 0) << "writing nothing truncates";
        EXPECT_EQ(seekFile(cpu, created, 0, SeekOrigin::End), 4);
        EXPECT_EQ(closeFile(cpu, created), 0);
        EXPECT_EQ(closeFile(cpu, created), -1) << "a closed handle";

        setPath(s, "c:\\data\\old.txt");
        EXPECT_EQ(fileAttributes(cpu, s.path), 0x20) << "archive bit only";
        const int16_t opened = openFile(cpu, s.path, OpenMode::ReadOnly);
        ASSERT_GE(opened, 0);
        EXPECT_EQ(seekFile(cpu, opened, -3, SeekOrigin::End), 7);
        EXPECT_EQ(readFile(cpu, opened, s.buffer, 64), 3);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s.buffer), 3), "hij");
        EXPECT_EQ(readFile(cpu, opened, s.buffer, 64), 0) << "at the end of the file";
        EXPECT_EQ(writeFile(cpu, opened, s.buffer, 1), -1) << "opened read-only";
        closeFile(cpu, opened);
    });
    EXPECT_EQ(pc.readFile("data/new.bin"), "0123");
}

TEST_F(WrapperTest, FailuresAreMinusOne) {
    inProgram([](Cpu& cpu, Scratch& s) {
        setPath(s, "c:\\nowhere\\file.txt");
        EXPECT_EQ(openFile(cpu, s.path, OpenMode::ReadWrite), -1);
        EXPECT_EQ(createFile(cpu, s.path), -1);
        EXPECT_EQ(fileAttributes(cpu, s.path), -1);
        EXPECT_EQ(readFile(cpu, -1, s.buffer, 4), -1);
        EXPECT_EQ(seekFile(cpu, 19, 0, SeekOrigin::Start), -1);
    });
}

TEST_F(WrapperTest, ConsoleLinesEndInCarriageReturnLineFeed) {
    const std::string longLine(200, 'x');
    inProgram([&](Cpu& cpu, Scratch& s) {
        writeConsole(cpu, s.console, "one\ntwo\n\n");
        writeConsole(cpu, s.console, longLine.c_str());
        writeConsole(cpu, s.console, std::string(79, 'y').append("\n").c_str());
    });
    EXPECT_EQ(pc.standardOutput, "one\r\ntwo\r\n\r\n" + longLine + std::string(79, 'y') + "\r\n");
}

TEST_F(WrapperTest, BuffersOutsideTheOwnSegmentAreAFault) {
    inProgram([](Cpu& cpu, Scratch&) {
        const uint8_t hostText[] = "c:\\x";
        EXPECT_THROW(openFile(cpu, hostText, OpenMode::ReadOnly), pc::MachineFault);
        EXPECT_THROW(ownBytes(cpu, 0xFFF0, 32), pc::MachineFault);
    });
}

TEST_F(WrapperTest, ExitEndsTheProgramWithItsCode) {
    bool after = false;
    pc.program("quits", "quits.com", [&](Cpu& cpu) {
        exitProgram(cpu, 7);
        after = true;
    });
    EXPECT_EQ(pc.run("c:\\quits.com").code, 7);
    EXPECT_FALSE(after);
}

}  // namespace
}  // namespace lexavo::textmode
