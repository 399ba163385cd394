// The faults a test can put on the writes of files: a write failing with a
// DOS error, a full disk, and a power cut right after a write.
#include <gtest/gtest.h>

#include "pc/dos/write_faults.h"
#include "tests/pc/dos_files_fixture.h"

namespace pc {
namespace {

// Drives the write faults through real DOS calls: the fixture opens a ten-byte file once, and each
// test arms one fault, writes through that open handle and then reads the host file back. All
// writes share the one handle and its file position, so every expected text depends on the writes
// before it. A fault has to be set before the write it is meant to hit.
struct WriteFaultsTest : DosFilesFixture {
    WriteFaults& faults = files.writeFaults();
    uint16_t handle = 0;
    WriteFaultsTest() {
        writeHostFile(folderC / "data.txt", "0123456789");
        files.openStandardHandles(PspSegment);
        handle = openFile("c:\\data.txt");
    }
    Registers write(const std::string& bytes) {
        putText(DataOffset, bytes);
        return call(0x4000, handle, uint16_t(bytes.size()), DataOffset);
    }
    Registers seek(uint16_t to) { return call(0x4200, handle, 0, to); }
};

TEST_F(WriteFaultsTest, TheNthWriteFailsWithItsErrorAndStoresNothing) {
    faults.failWrite(2, DosError::AccessDenied);
    EXPECT_EQ(write("ab").ax, 2);
    const Registers failed = write("cd");
    EXPECT_TRUE(failed.carry());
    EXPECT_EQ(failed.ax, uint16_t(DosError::AccessDenied));
    EXPECT_EQ(write("ef").ax, 2) << "only the second write fails";
    // The failed write leaves the file position at 2, so "ef" lands where "cd" would have gone and
    // "456789" stays untouched.
    EXPECT_EQ(readHostFile(folderC / "data.txt"), "abef456789");
    EXPECT_EQ(faults.writesSeen(), 3u);
}

TEST_F(WriteFaultsTest, AFullDiskTakesWhatFitsAndReportsTheShorterCount) {
    faults.limitFreeSpace(2, 4);
    // Position 8 of a ten-byte file: "abcd" overwrites two bytes and takes two of the four free
    // ones.
    seek(8);
    EXPECT_EQ(write("abcd").ax, 4) << "two bytes overwrite, two grow the file";
    const Registers shortWrite = write("efgh");
    EXPECT_FALSE(shortWrite.carry());
    EXPECT_EQ(shortWrite.ax, 2) << "two bytes were still free";
    EXPECT_EQ(write("ij").ax, 0);
    seek(4);
    // A write of zero bytes cuts the file at the position, here from 14 bytes to 4, which makes
    // room for "xyz".
    EXPECT_EQ(call(0x4000, handle, 0, DataOffset).ax, 0) << "a cut frees what it cuts";
    EXPECT_EQ(write("xyz").ax, 3);
    EXPECT_EQ(readHostFile(folderC / "data.txt"), "0123xyz");
}

TEST_F(WriteFaultsTest, APowerCutStopsTheMachineRightAfterItsWrite) {
    faults.cutPowerAfter(2);
    EXPECT_EQ(write("ab").ax, 2);
    EXPECT_FALSE(machine.runUntilPowerOff([&] { write("cd"); }));
    EXPECT_EQ(readHostFile(folderC / "data.txt"), "abcd456789");
}

}  // namespace
}  // namespace pc
