// What the disk sees of file access: INT 13h for every sector that moves,
// none for a buffer hit, one coherent set of buffers for every handle, and
// a drive without a disk that asks INT 24h.
#include "pc/fault.h"
#include "tests/pc/dos_files_fixture.h"

#include <algorithm>

#include "pc/fault.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

std::string pattern(size_t bytes) {
    std::string text(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) text[i] = char('a' + i * 7 % 26);
    return text;
}

TEST_F(DosFilesFixture, AHookedDiskServiceSeesEverySectorThatMoves) {
    writeHostFile(folderC / "big.dat", pattern(2000));
    const uint16_t handle = openFile("c:\\big.dat", 2);
    ASSERT_EQ(diskCalls.size(), 1u);  // the directory
    EXPECT_EQ(diskCalls[0].function, 0x02);
    EXPECT_EQ(diskCalls[0].drive, 0x80);
    diskCalls.clear();

    const Clocks before = board.now();
    EXPECT_EQ(readHandle(handle, 1000), pattern(2000).substr(0, 1000));
    ASSERT_EQ(diskCallsOf(0x02), 2u);  // sectors 0 and 1
    EXPECT_GE(board.now() - before, 2 * Bios::DiskCallClocks);  // the disk took its time
    for (const DiskCall& c : diskCalls) {
        EXPECT_EQ(c.drive, 0x80);
        EXPECT_EQ(c.buffer.segment, Dos::FileSystemSegment);
        EXPECT_GE(c.buffer.offset, DosFiles::BuffersOffset);
    }
    // The same sectors again: buffer hits, no disk call.
    seekHandle(handle, 0, 10);
    EXPECT_EQ(readHandle(handle, 900), pattern(2000).substr(10, 900));
    EXPECT_EQ(diskCalls.size(), 2u);
    EXPECT_GE(files.buffers().hits(), 2u);
    const Clocks afterHits = board.now();
    EXPECT_EQ(readHandle(handle, 10), pattern(2000).substr(910, 10));
    EXPECT_LT(board.now() - afterHits, Bios::DiskCallClocks) << "the call's own time, no disk's";

    // A write inside a buffered sector writes that sector, reads nothing.
    diskCalls.clear();
    seekHandle(handle, 0, 100);
    writeHandle(handle, "XYZ");
    EXPECT_EQ(diskCallsOf(0x02), 0u);
    EXPECT_EQ(diskCallsOf(0x03), 1u);
    // Writing a whole sector past the end needs no read either.
    diskCalls.clear();
    seekHandle(handle, 0, 2048);
    writeHandle(handle, std::string(512, 'Q'));
    EXPECT_EQ(diskCallsOf(0x02), 0u);
    EXPECT_EQ(diskCallsOf(0x03), 1u);
    closeHandle(handle);

    std::string expected = pattern(2000);
    expected.replace(100, 3, "XYZ");
    expected += std::string(48, '\0') + std::string(512, 'Q');
    EXPECT_EQ(readHostFile(folderC / "big.dat"), expected);
}

// The buffers on their own: a sector is found under its own label only
// (many files, many sectors, so the look-up's buckets are shared), the
// least recently used buffer is reused first, a buffer that lost its
// sector is reused before any that holds one, and a buffer being filled
// is never handed out twice.
TEST(SectorBuffers, FindReuseAndDrop) {
    const FarPtr base(Dos::FileSystemSegment, DosFiles::BuffersOffset);
    SectorBuffers buffers(base);
    constexpr int Count = SectorBuffers::Count;
    auto fill = [&](uint32_t file, uint32_t sector) {
        const FarPtr at = buffers.reserve();
        buffers.label(at, file, sector);
        return at;
    };
    std::vector<FarPtr> held;
    for (int i = 0; i < Count; ++i) held.push_back(fill(uint32_t(1 + i % 3), uint32_t(i * 5)));
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(buffers.find(uint32_t(1 + i % 3), uint32_t(i * 5)), held[size_t(i)]) << i;
        EXPECT_FALSE(buffers.find(uint32_t(1 + (i + 1) % 3), uint32_t(i * 5))) << i;
    }
    EXPECT_EQ(buffers.hits(), uint64_t(Count));
    EXPECT_EQ(buffers.misses(), uint64_t(Count));

    // Use all but the first again: the first is now the least recently used.
    for (int i = 1; i < Count; ++i) buffers.find(uint32_t(1 + i % 3), uint32_t(i * 5));
    EXPECT_EQ(fill(9, 0), held[0]);
    EXPECT_FALSE(buffers.find(1, 0));
    // Buffer 1 is now the oldest; dropping one of the newest puts it first.
    buffers.drop(uint32_t(1 + 20 % 3), 100);
    EXPECT_FALSE(buffers.find(uint32_t(1 + 20 % 3), 100));
    EXPECT_EQ(fill(9, 1), held[20]);
    // Dropping a file's sectors from one on forgets exactly those.
    buffers.dropFrom(2, 50);
    for (int i = 1; i < Count; ++i) {
        if (i == 20) continue;
        const bool kept = !(1 + i % 3 == 2 && i * 5 >= 50);
        EXPECT_EQ(buffers.find(uint32_t(1 + i % 3), uint32_t(i * 5)).has_value(), kept) << i;
    }
    // Labelling a sector another buffer holds leaves one buffer holding it.
    const FarPtr again = buffers.reserve();
    buffers.label(again, 9, 0);
    EXPECT_EQ(buffers.find(9, 0), again);
    buffers.drop(9, 0);
    EXPECT_FALSE(buffers.find(9, 0));

    // While every buffer is being filled, none is handed out again.
    std::vector<FarPtr> filling;
    for (int i = 0; i < Count; ++i) filling.push_back(buffers.reserve());
    std::sort(filling.begin(), filling.end(), [](FarPtr a, FarPtr b) { return a.offset < b.offset; });
    EXPECT_EQ(std::unique(filling.begin(), filling.end()), filling.end());
    EXPECT_THROW(buffers.reserve(), MachineFault);
    buffers.release(filling[7]);
    EXPECT_EQ(buffers.reserve(), filling[7]);
}

TEST_F(DosFilesFixture, TwoHandlesOnOneFileSeeEachOthersWrites) {
    writeHostFile(folderC / "shared.txt", "0123456789");
    const uint16_t writer = openFile("c:\\shared.txt", 1);
    const uint16_t reader = openFile("C:\\SHARED.TXT", 0);
    EXPECT_EQ(readHandle(reader, 4), "0123");  // now buffered
    seekHandle(writer, 0, 2);
    writeHandle(writer, "ab");
    seekHandle(reader, 0, 0);
    EXPECT_EQ(readHandle(reader, 10), "01ab456789");
    // Growth and truncation show in the other handle's size.
    seekHandle(writer, 2, 0);
    writeHandle(writer, "XY");
    EXPECT_EQ(sftEntry(jft(reader)).sizeBytes, 12u);
    EXPECT_EQ(readHandle(reader, 10), "XY");
    seekHandle(writer, 0, 3);
    writeHandle(writer, "");
    EXPECT_EQ(sftEntry(jft(reader)).sizeBytes, 3u);
    seekHandle(reader, 0, 0);
    EXPECT_EQ(readHandle(reader, 10), "01a");
    // Grown again: the bytes that were cut come back as zeros, not stale.
    seekHandle(writer, 0, 6);
    writeHandle(writer, "!");
    seekHandle(reader, 0, 0);
    EXPECT_EQ(readHandle(reader, 10), std::string("01a\0\0\0!", 7));
    EXPECT_EQ(readHostFile(folderC / "shared.txt"), std::string("01a\0\0\0!", 7));
}

// A resident hook on INT 13h that reads a file itself while DOS reads one
// would run DOS's disk stack over the outer call's state: on a PC that
// corrupts the outer read, here it is a machine fault naming both calls.
TEST_F(DosFilesFixture, AFileReadFromInsideADiskReadReEntersDos) {
    writeHostFile(folderC / "data.txt", "the real bytes");
    const uint16_t outer = openFile("c:\\data.txt", 0);
    const uint16_t inner = openFile("c:\\data.txt", 0);
    bool armed = true;
    hook(0x13, [&](Cpu& c) {
        if (!armed || c.regs.ah() != 0x02 || c.regs.bx < DosFiles::BuffersOffset) return;
        armed = false;
        c.regs.ax = 0x3F00;
        c.regs.bx = inner;
        c.regs.cx = 20;
        c.regs.ds = DataSegment;
        c.regs.dx = 0x0200;
        c.interrupt(0x21);
    });
    try {
        readHandle(outer, 20);
        FAIL() << "DOS was re-entered without a fault";
    } catch (const MachineFault& fault) {
        const std::string what = fault.what();
        EXPECT_NE(what.find("DOS re-entered: INT 21h function 3Fh"), std::string::npos) << what;
        EXPECT_NE(what.find("disk stack, which INT 21h function 3Fh"), std::string::npos) << what;
    }
    EXPECT_FALSE(armed);
}

TEST_F(DosFilesFixture, EveryNameOfOneHostFileIsTheSameFile) {
    writeHostFile(folderC / "dir" / "inner.txt", "0123");
    fs::create_symlink(folderC / "dir" / "inner.txt", folderC / "alias.txt");
    const uint16_t byLink = openFile("c:\\alias.txt", 2);
    const uint16_t byName = openFile("c:\\dir\\inner.txt", 0);
    EXPECT_EQ(readHandle(byName, 4), "0123");
    writeHandle(byLink, "ab");
    seekHandle(byName, 0, 0);
    EXPECT_EQ(readHandle(byName, 4), "ab23");
    // Its directory renamed while it is open: the new name is still the file.
    ASSERT_FALSE(pathCall(0x4301, "c:\\dir\\inner.txt", 0x02).carry());
    putText(SecondPathOffset, "c:\\moved");
    ASSERT_FALSE(pathCall(0x5600, "c:\\dir").carry());
    const uint16_t byNewName = openFile("c:\\moved\\inner.txt", 2);
    writeHandle(byNewName, "XY");
    seekHandle(byName, 0, 0);
    EXPECT_EQ(readHandle(byName, 4), "XY23");
    const Registers attributes = pathCall(0x4300, "c:\\moved\\inner.txt");
    EXPECT_EQ(hex4(attributes.cx), hex4(0x22));  // hidden kept, archive set by the write
}

struct MissingFloppy : DosFilesFixture {
    MissingFloppy() {
        writeHostFile(folderA / "setup.dat", "floppy");
        setMediaPresent(0, false);
    }
};

TEST_F(MissingFloppy, EachAnswerOfTheCriticalErrorHandlerDoesWhatItSays) {
    struct Row {
        const char* what;
        std::vector<uint8_t> answers;
        bool insertDisk;  // the handler puts the disk in before it answers
        bool carry;
        uint16_t ax;      // the error, or what was read
    };
    const Row rows[] = {
        {"fail: the call fails", {3}, false, true, 0x53},
        {"ignore: the directory could not be read", {0}, false, true, 0x02},
        {"retry with the disk in", {1}, true, false, 6},
        {"retry without, then fail", {1, 3}, false, true, 0x53},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        criticalCalls.clear();
        criticalAnswers = row.answers;
        setMediaPresent(0, false);
        onCritical = [&] {
            if (row.insertDisk) setMediaPresent(0, true);
        };
        Registers r = pathCall(0x3D00, "a:\\setup.dat");
        if (!r.carry()) r = call(0x3F00, r.ax, 100, DataOffset);
        EXPECT_EQ(r.carry(), row.carry);
        EXPECT_EQ(hex4(r.ax), hex4(row.ax));
        ASSERT_EQ(criticalCalls.size(), row.answers.size());
        for (const CriticalCall& c : criticalCalls) {
            // Disk, directory area, read; fail, retry and ignore allowed.
            EXPECT_EQ(hex4(c.ah), hex4(0x3C));
            EXPECT_EQ(c.al, 0);     // A:
            EXPECT_EQ(c.di, 0x02);  // not ready
        }
    }
    EXPECT_EQ(diskCalls.front().drive, 0x00);
}

TEST_F(MissingFloppy, ADiskTakenOutUnderAnOpenFile) {
    setMediaPresent(0, true);
    const uint16_t handle = openFile("a:\\setup.dat", 2);
    setMediaPresent(0, false);
    criticalAnswers = {3, 0, 3};

    Registers r = call(0x3F00, handle, 3, DataOffset);  // fail
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(hex4(r.ax), hex4(0x53));
    r = call(0x3F00, handle, 3, DataOffset);  // ignore: what the drive left, here nothing
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(textAt(FarPtr(DataSegment, DataOffset), r.ax), std::string(3, '\0'));
    // A whole sector past the end is written without reading it first.
    seekHandle(handle, 0, 512);
    putText(DataOffset, std::string(512, 'n'));
    r = call(0x4000, handle, 512, DataOffset);  // fail on the write
    EXPECT_TRUE(r.carry());
    ASSERT_EQ(criticalCalls.size(), 3u);
    EXPECT_EQ(hex4(criticalCalls[0].ah), hex4(0x3E));  // data area, read
    EXPECT_EQ(hex4(criticalCalls[2].ah), hex4(0x3F));  // data area, write
    EXPECT_EQ(readHostFile(folderA / "setup.dat"), "floppy");

    // Nothing ignored was kept: with the disk back the real bytes come.
    setMediaPresent(0, true);
    seekHandle(handle, 0, 0);
    EXPECT_EQ(readHandle(handle, 10), "floppy");
}

TEST_F(DosFilesFixture, ADriveWithoutAFolderHasNoDiskAndAForcedOneIsEmpty) {
    EXPECT_EQ(hex4(pathCall(0x3D00, "b:\\x.txt").ax), hex4(0x53));
    ASSERT_EQ(criticalCalls.size(), 1u);
    EXPECT_EQ(criticalCalls[0].al, 1);  // B:
    // With a disk the BIOS answers, but there is nothing on it, and nothing
    // can be put on it.
    setMediaPresent(1, true);
    EXPECT_EQ(hex4(pathCall(0x3D00, "b:\\x.txt").ax), hex4(2));
    EXPECT_EQ(hex4(pathCall(0x3C00, "b:\\x.txt").ax), hex4(2));
    EXPECT_EQ(hex4(pathCall(0x3900, "b:\\dir").ax), hex4(2));
    EXPECT_EQ(hex4(pathCall(0x4E00, "b:\\*.*").ax), hex4(2));
    EXPECT_FALSE(pathCall(0x3B00, "b:\\").carry());
}

TEST_F(DosFilesFixture, AbortEndsTheProgramAndClosesItsFiles) {
    writeHostFile(folderC / "data.txt", "data");
    writeHostFile(folderA / "setup.dat", "floppy");
    writeHostFile(folderC / "probe.com", Dos::programFileText("probe"));
    criticalAnswers = {2};
    uint8_t dataSft = 0xFF;
    bool after = false;
    dos.registerProgram(ProgramSpec{"probe", [&](Cpu& c) {
        const uint16_t psp = c.regs.ds;
        auto open = [&](const std::string& path) {
            board.memory.writeBytes(FarPtr(psp, 0x200), std::span<const uint8_t>(
                reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1));
            c.regs.ax = 0x3D00;
            c.regs.dx = 0x200;
            c.interrupt(0x21);
            return c.regs.ax;
        };
        const uint16_t handle = open("c:\\data.txt");
        dataSft = board.memory.readByte(FarPtr(psp, uint16_t(0x18 + handle)));
        const uint16_t floppy = open("a:\\setup.dat");
        setMediaPresent(0, false);
        c.regs.ax = 0x3F00;
        c.regs.bx = floppy;
        c.regs.cx = 6;
        c.regs.dx = 0x200;
        c.interrupt(0x21);  // does not return
        after = true;
    }});
    // Kept open here, so the file and its buffers outlive the program.
    const uint16_t kept = openFile("a:\\setup.dat", 0);
    const ProcessResult result = dos.startRootProcess("c:\\probe.com", "");
    dos.setCurrentPsp(PspSegment);
    EXPECT_EQ(result.type, ExitType::CriticalError);
    EXPECT_FALSE(after);
    ASSERT_LT(dataSft, DosFiles::SftEntries);
    EXPECT_EQ(sftEntry(dataSft).referenceCount, 0);
    // The buffer the aborted read had claimed is not taken for the file's.
    setMediaPresent(0, true);
    EXPECT_EQ(readHandle(kept, 10), "floppy");
}

}  // namespace
}  // namespace pc
