// The DOS wrappers as a program calls them: results as small integers, -1
// where DOS reports failure, buffers in the program's own segment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/cpu.h"
#include "pc/fault.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/dos.h"
#include "pc/shell/command.h"
#include "textmode/command_line.h"
#include "textmode/program.h"

namespace lexavo::textmode {
namespace {

using lexavo::testing::VirtualPc;

// Laid over the program's own segment at offset 0x1000, because DOS is given file names and data
// as offsets in that segment and a pointer elsewhere is a fault. The tests therefore copy a name
// into path and let reads fill buffer instead of passing C++ locals.
struct Scratch {
    uint8_t path[40];
    uint8_t buffer[200];
    ConsoleStaging console;
    CommandRun command;
};

struct WrapperTest : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};
    // Registers body as the program "probe" and runs it to its end before returning, so locals
    // that body captures by reference are filled when the caller goes on. It may be called more
    // than once in a test; pc.run then clears the recorded requests and standard output first. A
    // failed ASSERT inside body leaves body only, not the test.
    void inProgram(const std::function<void(Cpu&, Scratch&)>& body) {
        pc.program("probe", "probe.com", [&](Cpu& cpu) {
            Scratch& s = dataArea<Scratch>(cpu, 0x1000);
            // The structure lies over raw program memory, so it is given its starting values here;
            // path and buffer begin as zeros.
            s = Scratch{};
            body(cpu, s);
        });
        ASSERT_EQ(pc.run("c:\\probe.com").loadError, pc::DosError::None);
    }
};

// No length check: path holds 39 characters and the terminator, so a longer name would run on into
// buffer.
void setPath(Scratch& s, const char* path) { std::strcpy(reinterpret_cast<char*>(s.path), path); }

TEST_F(WrapperTest, FilesRoundTripThroughHandles) {
    pc.writeFile("data/old.txt", "abcdefghij");
    inProgram([](Cpu& cpu, Scratch& s) {
        setPath(s, "c:\\data\\new.bin");
        const int16_t created = createFile(cpu, s.path);
        ASSERT_GE(created, 5) << "handles 0 to 4 are the standard devices";
        std::memcpy(s.buffer, "0123456789", 10);
        EXPECT_EQ(writeFile(cpu, created, s.buffer, 10), 10);
        // Position 4 becomes the new length: the write of zero bytes below cuts the ten bytes
        // there, the seek to the end then answers 4, and the host file holds "0123" after the run.
        EXPECT_EQ(seekFile(cpu, created, 4, SeekOrigin::Start), 4);
        EXPECT_EQ(writeFile(cpu, created, s.buffer, 0), 0) << "writing nothing truncates";
        EXPECT_EQ(seekFile(cpu, created, 0, SeekOrigin::End), 4);
        EXPECT_EQ(closeFile(cpu, created), 0);
        EXPECT_EQ(closeFile(cpu, created), -1) << "a closed handle";

        setPath(s, "c:\\data\\old.txt");
        EXPECT_EQ(fileAttributes(cpu, s.path), 0x20) << "archive bit only";
        const int16_t opened = openFile(cpu, s.path, OpenMode::ReadOnly);
        ASSERT_GE(opened, 0);
        // The file has ten bytes, so three before its end is position 7. The read of 64 bytes then
        // gets just the three that are left, h, i and j, and a short count is a success, not -1.
        EXPECT_EQ(seekFile(cpu, opened, -3, SeekOrigin::End), 7);
        EXPECT_EQ(readFile(cpu, opened, s.buffer, 64), 3);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s.buffer), 3), "hij");
        EXPECT_EQ(readFile(cpu, opened, s.buffer, 64), 0) << "at the end of the file";
        EXPECT_EQ(writeFile(cpu, opened, s.buffer, 1), -1) << "opened read-only";
        closeFile(cpu, opened);
    });
    EXPECT_EQ(pc.readFile("data/new.bin"), "0123");
}

TEST_F(WrapperTest, AReadAtAPlaceIsASeekFromTheStartThenARead) {
    pc.writeFile("data/old.txt", "abcdefghij");
    struct Case {
        int32_t offset;
        uint16_t bytes;
        int16_t got;
        std::string text;
    };
    // The file is ten bytes long. Five bytes asked for at 8 give two, and a place at the end (10)
    // or past it (40) gives 0 rather than -1, since DOS lets a seek go beyond the end.
    const Case cases[] = {{0, 3, 3, "abc"}, {4, 3, 3, "efg"}, {8, 5, 2, "ij"}, {10, 4, 0, ""}, {40, 4, 0, ""}};
    inProgram([&](Cpu& cpu, Scratch& s) {
        setPath(s, "c:\\data\\old.txt");
        const int16_t handle = openFile(cpu, s.path, OpenMode::ReadOnly);
        ASSERT_GE(handle, 0);
        for (const Case& c : cases) {
            // Drops the open and the calls of the case before, so that the two requests checked
            // below belong to this one read.
            pc.requests.clear();
            std::memset(s.buffer, '.', sizeof s.buffer);
            EXPECT_EQ(readFileAt(cpu, handle, c.offset, s.buffer, c.bytes), c.got) << "at " << c.offset;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(s.buffer), size_t(c.got)), c.text) << "at " << c.offset;
            // An ASSERT because the next lines index both requests; with fewer they would read
            // past the end of the vector.
            ASSERT_EQ(pc.requests.size(), 2u) << "at " << c.offset;
            EXPECT_EQ(pc.requests[0].function, 0x42);
            // The watch joins CX and DX into one 32-bit offset, so this also checks that the
            // wrapper splits the offset into its high and low words in the right order.
            EXPECT_EQ(pc.requests[0].seekOffset, uint32_t(c.offset));
            EXPECT_EQ(pc.requests[1].function, 0x3F);
            EXPECT_EQ(pc.requests[1].bx, uint16_t(handle));
            EXPECT_EQ(pc.requests[1].cx, c.bytes);
        }
        closeFile(cpu, handle);
        pc.requests.clear();
        EXPECT_EQ(readFileAt(cpu, handle, 0, s.buffer, 4), -1) << "a closed handle";
        ASSERT_EQ(pc.requests.size(), 1u) << "no read after a failed seek";
        EXPECT_EQ(pc.requests[0].function, 0x42);
        pc.requests.clear();
        EXPECT_EQ(readFileAt(cpu, -1, 0, s.buffer, 4), -1);
        EXPECT_TRUE(pc.requests.empty()) << "no handle, no call";
    });
}

// DS:DX names the buffer in the own segment (CS) for the call, whatever DS
// held, and DS is what it was afterwards: the wrappers skip the store when
// DS already names the own segment, so both ways are run here.
TEST_F(WrapperTest, DsNamesTheOwnSegmentForTheCallAndIsPutBackAfterwards) {
    pc.writeFile("data/old.txt", "abcdefghij");
    inProgram([](Cpu& cpu, Scratch& s) {
        const uint16_t own = cpu.regs.cs;
        // With own + 1 the same offset names a byte 16 further on, so a call made without setting
        // DS would take its name from the wrong place. 0x0040 is the BIOS data area, far from the
        // program.
        for (const uint16_t ds : {own, uint16_t(own + 1), uint16_t(0x0040)}) {
            cpu.regs.ds = ds;
            setPath(s, "c:\\data\\old.txt");
            const int16_t handle = openFile(cpu, s.path, OpenMode::ReadOnly);
            ASSERT_GE(handle, 0) << "DS " << ds;
            EXPECT_EQ(cpu.regs.ds, ds) << "after the open";
            std::memset(s.buffer, '.', sizeof s.buffer);
            EXPECT_EQ(readFileAt(cpu, handle, 2, s.buffer, 3), 3) << "DS " << ds;
            // Four bytes are compared after a read of three: the last is still the dot from the
            // memset, which shows that the read stopped where it should.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(s.buffer), 4), "cde.") << "DS " << ds;
            EXPECT_EQ(cpu.regs.ds, ds) << "after the read";
            closeFile(cpu, handle);
        }
        // The last round leaves DS at 0x0040, so the program's own value is put back before it
        // ends.
        cpu.regs.ds = own;
    });
}

TEST_F(WrapperTest, FailuresAreMinusOne) {
    inProgram([](Cpu& cpu, Scratch& s) {
        setPath(s, "c:\\nowhere\\file.txt");
        EXPECT_EQ(openFile(cpu, s.path, OpenMode::ReadWrite), -1);
        EXPECT_EQ(createFile(cpu, s.path), -1);
        EXPECT_EQ(fileAttributes(cpu, s.path), -1);
        EXPECT_EQ(readFile(cpu, -1, s.buffer, 4), -1);
        // A program has 20 handles by default, 0 to 19, so 19 is a number DOS could give out but
        // one that was not opened here.
        EXPECT_EQ(seekFile(cpu, 19, 0, SeekOrigin::Start), -1);
    });
}

TEST_F(WrapperTest, ConsoleLinesEndInCarriageReturnLineFeed) {
    // Longer than a screen row and without a line feed. The y's must follow it directly in the
    // output, so no line break may be put in where a long text is passed on in pieces.
    const std::string longLine(200, 'x');
    inProgram([&](Cpu& cpu, Scratch& s) {
        writeConsole(cpu, s.console, "one\ntwo\n\n");
        writeConsole(cpu, s.console, longLine.c_str());
        writeConsole(cpu, s.console, std::string(79, 'y').append("\n").c_str());
    });
    // The watch collects only what goes through function 40h to handle 1, so text written straight
    // to the screen would be missing here.
    EXPECT_EQ(pc.standardOutput, "one\r\ntwo\r\n\r\n" + longLine + std::string(79, 'y') + "\r\n");
}

TEST_F(WrapperTest, BuffersOutsideTheOwnSegmentAreAFault) {
    inProgram([](Cpu& cpu, Scratch&) {
        // This array lives in the test's own C++ memory, not in the memory of the virtual PC, so
        // no segment and offset can name it.
        const uint8_t hostText[] = "c:\\x";
        EXPECT_THROW(openFile(cpu, hostText, OpenMode::ReadOnly), pc::MachineFault);
        // 0xFFF0 + 32 is 0x10010, 16 bytes past the end of the 64 KB segment, although the start
        // lies inside it.
        EXPECT_THROW(ownBytes(cpu, 0xFFF0, 32), pc::MachineFault);
    });
}

// The edges of the own segment (CS), the program's and the last one, whose
// last byte is the last of the machine's memory.
TEST_F(WrapperTest, FarAddressesAreOffsetsInsideTheOwnSegment) {
    struct Case {
        bool lastSegment;
        int32_t at;   // from the segment's start
        bool inside;
    };
    // -1 and 0x10000 are the nearest bytes outside on either side. For segment 0xFFFF the last
    // byte inside is 0xFFFF * 16 + 0xFFFF = 0x10FFEF.
    const Case cases[] = {{false, 0, true},      {false, 0xFFFF, true}, {false, -1, false},
                          {false, 0x10000, false}, {true, 0, true},      {true, 0xFFFF, true}};
    inProgram([&](Cpu& cpu, Scratch&) {
        const uint8_t* memory = cpu.memory().all().data();
        const uint16_t own = ownSegment(cpu);
        for (const Case& c : cases) {
            const uint16_t segment = c.lastSegment ? 0xFFFF : own;
            const uint8_t* p = memory + (ptrdiff_t(segment) * 16 + c.at);
            // The own segment is whatever CS holds, so the last segment is tried by changing CS
            // for the one lookup. It must be back before the next case and before the program goes
            // on.
            cpu.regs.cs = segment;
            if (c.inside) {
                const FarPtr at = farAddressOf(cpu, p);
                EXPECT_EQ(at.segment, segment) << c.at;
                EXPECT_EQ(at.offset, uint16_t(c.at)) << c.at;
            } else {
                EXPECT_THROW(farAddressOf(cpu, p), pc::MachineFault) << c.at;
            }
            cpu.regs.cs = own;
        }
    });
}

TEST_F(WrapperTest, DirectoriesAndTheCurrentDrive) {
    inProgram([](Cpu& cpu, Scratch& s) {
        // Drives count from 0 for A:, so 2 is C:. The relative name further down depends on it.
        selectDrive(cpu, 2);
        setPath(s, "c:\\made");
        EXPECT_EQ(makeDirectory(cpu, s.path), 0);
        EXPECT_EQ(makeDirectory(cpu, s.path), -1) << "it exists";
        EXPECT_EQ(changeDirectory(cpu, s.path), 0);
        setPath(s, "inside.txt");
        // A failed create is not checked here; it shows after the run, when the file is missing.
        closeFile(cpu, createFile(cpu, s.path));
        setPath(s, "c:\\nowhere");
        EXPECT_EQ(changeDirectory(cpu, s.path), -1);
    });
    // Host file names may tell upper case from lower, and the test does not settle in which of
    // them DOS creates a name.
    EXPECT_TRUE(pc.exists("MADE/INSIDE.TXT") || pc.exists("made/inside.txt") || pc.exists("MADE/inside.txt"))
        << "a relative name lands in the current directory";
}

TEST_F(WrapperTest, CommandLinesRunThroughComspec) {
    pc::registerCommandInterpreter(pc.machine().dos);
    // COMSPEC names C:\COMMAND.COM, so a program file must lie there, and its text refers to the
    // interpreter registered above.
    pc.writeFile("COMMAND.COM", pc::Dos::programFileText("command"));
    struct Case {
        const char* line;
        int16_t result;
    };
    // 5 + 122 is 127 characters, and a command tail holds at most 126 before its carriage return,
    // even without a switch in front. The string has to outlive cases, which keeps only a pointer
    // to its characters.
    const std::string tooLong = "echo " + std::string(122, 'x');
    const Case cases[] = {
        {"echo ran> c:\\ran.txt", 0},
        {"echo no\r> c:\\cr.txt", -1},   // a CR would end the tail early
        {tooLong.c_str(), -1},
    };
    for (const Case& k : cases) {
        // 99 is none of the expected results, so a body that never got as far as the call would
        // fail the comparison.
        int16_t result = 99;
        inProgram([&](Cpu& cpu, Scratch& s) {
            // A .COM program is given the free memory when it starts, so it has to give some back
            // before a child can be loaded.
            resizeMemory(cpu, ownSegment(cpu), 0x1000);   // its 64 KB, the stack at the top included
            std::strcpy(reinterpret_cast<char*>(s.buffer), k.line);
            result = runCommandLine(cpu, s.command, s.buffer);
        });
        EXPECT_EQ(result, k.result) << k.line;
    }
    // readFile gives an empty string for a missing file, so where host names tell case apart the
    // sum is the text of whichever spelling exists.
    EXPECT_EQ(pc.readFile("RAN.TXT") + pc.readFile("ran.txt"), "ran\r\n");
    EXPECT_FALSE(pc.exists("CR.TXT") || pc.exists("cr.txt"));
}

TEST_F(WrapperTest, EnvironmentValuesAreLookedUpByWholeName) {
    int16_t comspec = 0, path = 0, partial = 0, small = 0;
    std::string comspecValue;
    inProgram([&](Cpu& cpu, Scratch& s) {
        comspec = environmentValue(cpu, "COMSPEC", s.buffer, 64);
        // Copied at once, because the lookups that follow are given the same buffer.
        comspecValue = reinterpret_cast<const char*>(s.buffer);
        path = environmentValue(cpu, "PATH", s.buffer, 64);
        partial = environmentValue(cpu, "COMSPE", s.buffer, 64);
        small = environmentValue(cpu, "COMSPEC", s.buffer, 8);
    });
    EXPECT_EQ(comspecValue, "C:\\COMMAND.COM");
    // The 14 characters of C:\COMMAND.COM without the terminator, which is also why a buffer of 8
    // bytes is refused below.
    EXPECT_EQ(comspec, 14);
    EXPECT_EQ(path, 3);
    EXPECT_EQ(partial, -1) << "a name is matched whole";
    EXPECT_EQ(small, -1) << "a value that does not fit";
}

TEST_F(WrapperTest, ExitEndsTheProgramWithItsCode) {
    bool after = false;
    pc.program("quits", "quits.com", [&](Cpu& cpu) {
        exitProgram(cpu, 7);
        // Reached only if exitProgram returned; the flag would then be true and fail the test.
        after = true;
    });
    EXPECT_EQ(pc.run("c:\\quits.com").code, 7);
    EXPECT_FALSE(after);
}

// The command tail comes from the current PSP on every DOS version; DOS 2
// has no function 62h, so asking it that way read some other segment.
TEST(CommandTail, IsReadOnEveryDosVersion) {
    for (const pc::DosVersion version : {pc::DosVersion{5, 0}, pc::DosVersion{3, 30}, pc::DosVersion{2, 11}}) {
        // The DOS version is fixed when the machine is built, so a new one is made for each round.
        // The one before is destroyed first, which matters because both use the same folder.
        VirtualPc pc(lexavo::testing::currentTestName(), version);
        std::string tail;
        pc.program("probe", "probe.com", [&](Cpu& cpu) {
            Scratch& s = dataArea<Scratch>(cpu, 0x1000);
            readCommandTail(cpu, s.buffer, sizeof s.buffer);
            tail = reinterpret_cast<const char*>(s.buffer);
        });
        pc.run("c:\\probe.com", " c:\\textos\\carta.txt");
        // The blank in front belongs to the tail and has to come through unchanged.
        EXPECT_EQ(tail, " c:\\textos\\carta.txt") << "DOS " << int(version.major) << "." << int(version.minor);
    }
}

}  // namespace
}  // namespace lexavo::textmode
