// The file functions of INT 21h as tables of calls run in order against a
// small drive built by the test: each row gives the registers in and the
// registers the function defines on the way out, nothing more.
#include <optional>

#include "tests/pc/dos_files_fixture.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// One INT 21h call. The rows use designated initializers, which must follow the order of these
// fields, so a new field has to be placed with that in mind.
struct Step {
    const char* what;
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    // Reads and writes take their buffer at DS:DX, so by default DX points at the data area; seeks
    // and drive calls set their own value.
    uint16_t dx = DosFilesFixture::DataOffset;
    const char* path = nullptr;     // put at DS:DX, DX = PathOffset
    const char* newPath = nullptr;  // put at ES:DI (56h)
    const char* data = nullptr;     // put at DS:DataOffset
    // Checked for every step, so a row that does not mention carry demands success.
    bool carry = false;
    // An output left empty is not compared, which keeps registers the function does not define out
    // of the test.
    std::optional<uint16_t> axOut{}, bxOut{}, cxOut{}, dxOut{};
    // The length comes from AX as returned, so this suits only calls that give a byte count there.
    const char* readBack = nullptr;  // AX bytes expected at DS:DataOffset
};

struct ServiceTable : DosFilesFixture {
    ServiceTable() {
        writeHostFile(folderC / "data.txt", "Hello, DOS world!\r\n");
        writeHostFile(folderC / "sub" / "note.txt", "note");
        writeHostFile(folderC / "ro.txt", "read only");
        // Taking away the host's write permission is what makes the file read-only to DOS;
        // attribute 21h in the tests below shows it.
        fs::permissions(folderC / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        files.openStandardHandles(PspSegment);  // the first free handle is 5
    }

    // Steps share one machine, so open handles, file positions, attributes and current directories
    // carry over from row to row. Inserting or removing a row can change the handle numbers and
    // offsets later rows expect.
    void run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            Registers in;
            in.ax = step.ax;
            in.bx = step.bx;
            in.cx = step.cx;
            in.dx = step.dx;
            // ES:DI is set for every call though only rename reads it; a row without a new name
            // leaves the earlier text there.
            in.es = DataSegment;
            in.di = SecondPathOffset;
            // A path replaces whatever DX the row gave.
            if (step.path) {
                putText(PathOffset, step.path);
                in.dx = PathOffset;
            }
            if (step.newPath) putText(SecondPathOffset, step.newPath);
            // Written before the call, so a write function finds its bytes here, and a read later
            // in the table overwrites them.
            if (step.data) putText(DataOffset, step.data);
            const Registers out = int21(in);
            EXPECT_EQ(out.carry(), step.carry) << "AX=" << hex4(out.ax);
            if (step.axOut) {
                EXPECT_EQ(hex4(out.ax), hex4(*step.axOut));
            }
            if (step.bxOut) {
                EXPECT_EQ(hex4(out.bx), hex4(*step.bxOut));
            }
            if (step.cxOut) {
                EXPECT_EQ(hex4(out.cx), hex4(*step.cxOut));
            }
            if (step.dxOut) {
                EXPECT_EQ(hex4(out.dx), hex4(*step.dxOut));
            }
            if (step.readBack) {
                EXPECT_EQ(textAt(FarPtr(DataSegment, DataOffset), out.ax), step.readBack);
            }
        }
    }
};

// The file has 19 bytes. Reading 5 and seeking 2 further gives position 7, so asking for 100
// returns the remaining 12. Seek offsets are signed 32-bit values in CX:DX: FFFF:FFFA is -6, and
// 19 - 6 = 13. The new position comes back in DX:AX, so 65536 reads as DX 1, AX 0. A failed seek
// gives 19h. The last open gets handle 6 because ro.txt still holds 5.
TEST_F(ServiceTable, OpenReadSeekClose) {
    run({
        {.what = "open for reading", .ax = 0x3D00, .path = "c:\\data.txt", .axOut = 5},
        {.what = "read 5", .ax = 0x3F00, .bx = 5, .cx = 5, .axOut = 5, .readBack = "Hello"},
        {.what = "seek +2 from here", .ax = 0x4201, .bx = 5, .cx = 0, .dx = 2, .axOut = 7, .dxOut = 0},
        {.what = "read past the end", .ax = 0x3F00, .bx = 5, .cx = 100, .axOut = 12, .readBack = "DOS world!\r\n"},
        {.what = "read at the end", .ax = 0x3F00, .bx = 5, .cx = 10, .axOut = 0},
        {.what = "write on a read handle", .ax = 0x4000, .bx = 5, .cx = 3, .data = "abc", .carry = true, .axOut = 5},
        {.what = "seek -6 from the end", .ax = 0x4202, .bx = 5, .cx = 0xFFFF, .dx = 0xFFFA, .axOut = 13, .dxOut = 0},
        {.what = "seek before the start", .ax = 0x4200, .bx = 5, .cx = 0xFFFF, .dx = 0xFFFF, .carry = true, .axOut = 0x19},
        {.what = "seek from origin 3", .ax = 0x4203, .bx = 5, .carry = true, .axOut = 1},
        {.what = "seek past the end is allowed", .ax = 0x4200, .bx = 5, .cx = 1, .dx = 0, .axOut = 0, .dxOut = 1},
        {.what = "read far past the end", .ax = 0x3F00, .bx = 5, .cx = 10, .axOut = 0},
        {.what = "close", .ax = 0x3E00, .bx = 5},
        {.what = "close again", .ax = 0x3E00, .bx = 5, .carry = true, .axOut = 6},
        {.what = "read a closed handle", .ax = 0x3F00, .bx = 5, .cx = 1, .carry = true, .axOut = 6},
        {.what = "handle past the table", .ax = 0x3F00, .bx = 20, .cx = 1, .carry = true, .axOut = 6},
        {.what = "access code 3", .ax = 0x3D03, .path = "c:\\data.txt", .carry = true, .axOut = 0x0C},
        {.what = "missing file", .ax = 0x3D00, .path = "c:\\nothere.txt", .carry = true, .axOut = 2},
        {.what = "missing directory", .ax = 0x3D00, .path = "c:\\nodir\\data.txt", .carry = true, .axOut = 3},
        {.what = "a directory", .ax = 0x3D00, .path = "c:\\sub", .carry = true, .axOut = 5},
        {.what = "read-only file for writing", .ax = 0x3D01, .path = "c:\\ro.txt", .carry = true, .axOut = 5},
        {.what = "read-only file for reading", .ax = 0x3D00, .path = "C:/RO.TXT", .axOut = 5},
        {.what = "no drive D:", .ax = 0x3D00, .path = "d:\\data.txt", .carry = true, .axOut = 0x0F},
        {.what = "relative, sharing bits ignored", .ax = 0x3D40, .path = "sub\\NOTE.txt", .axOut = 6},
        {.what = "read it", .ax = 0x3F00, .bx = 6, .cx = 10, .axOut = 4, .readBack = "note"},
    });
}

// Writing zero bytes sets the file's length to the current position: at 4 it cuts ten bytes to
// four, at 8 it extends the file again. The read-only attribute given to a create applies to later
// opens, not to the handle just returned, which may still write.
TEST_F(ServiceTable, CreateWriteTruncate) {
    run({
        {.what = "create", .ax = 0x3C00, .cx = 0, .path = "c:\\new.txt", .axOut = 5},
        {.what = "write 10", .ax = 0x4000, .bx = 5, .cx = 10, .data = "abcdefghij", .axOut = 10},
        {.what = "seek to 4", .ax = 0x4200, .bx = 5, .dx = 4, .axOut = 4},
        {.what = "write 0 cuts", .ax = 0x4000, .bx = 5, .cx = 0, .axOut = 0},
        {.what = "the end is at 4", .ax = 0x4202, .bx = 5, .dx = 0, .axOut = 4},
        {.what = "seek to 8", .ax = 0x4200, .bx = 5, .dx = 8, .axOut = 8},
        {.what = "write 0 extends", .ax = 0x4000, .bx = 5, .cx = 0, .axOut = 0},
        {.what = "seek to 0", .ax = 0x4200, .bx = 5, .dx = 0, .axOut = 0},
        {.what = "read back", .ax = 0x3F00, .bx = 5, .cx = 20, .axOut = 8},
        {.what = "close", .ax = 0x3E00, .bx = 5},
        {.what = "create over a file empties it", .ax = 0x3C00, .path = "C:\\DATA.TXT", .axOut = 5},
        {.what = "create a read-only file", .ax = 0x3C00, .path = "c:\\ro.txt", .carry = true, .axOut = 5},
        {.what = "create a directory's name", .ax = 0x3C00, .path = "c:\\sub", .carry = true, .axOut = 5},
        {.what = "create a volume label", .ax = 0x3C00, .cx = 0x08, .path = "c:\\label", .carry = true, .axOut = 5},
        {.what = "create in a missing directory", .ax = 0x3C00, .path = "c:\\nodir\\x.txt", .carry = true, .axOut = 3},
        {.what = "create a wildcard name", .ax = 0x3C00, .path = "c:\\bad*.txt", .carry = true, .axOut = 3},
        {.what = "create read-only: the handle writes", .ax = 0x3C00, .cx = 0x01, .path = "c:\\frozen.txt", .axOut = 6},
        {.what = "write to it", .ax = 0x4000, .bx = 6, .cx = 3, .data = "ice", .axOut = 3},
        {.what = "its attribute", .ax = 0x4300, .path = "c:\\frozen.txt", .cxOut = 0x21},
    });
    // The length is given because the text contains zero bytes, which would otherwise end it after
    // "abcd". The extended part must read as zeros, not as the "efgh" that was cut off.
    EXPECT_EQ(readHostFile(folderC / "new.txt"), std::string("abcd\0\0\0\0", 8));
    EXPECT_EQ(fs::file_size(folderC / "data.txt"), 0u);
    EXPECT_EQ(readHostFile(folderC / "frozen.txt"), "ice");
    EXPECT_FALSE(fs::exists(folderC / "bad*.txt"));
}

// Attributes are 01h read-only, 02h hidden, 10h directory and 20h archive. Setting replaces the
// whole value: after 02h the file reads 02h, not 22h. A read-only file must have its bit cleared
// before it can be deleted. Rename can move a file within a drive, and its attribute goes with it,
// but across drives it fails with 11h.
TEST_F(ServiceTable, AttributesDeleteRename) {
    run({
        {.what = "a file", .ax = 0x4300, .path = "c:\\data.txt", .cxOut = 0x20},
        {.what = "a read-only file", .ax = 0x4300, .path = "c:\\ro.txt", .cxOut = 0x21},
        {.what = "a directory", .ax = 0x4300, .path = "c:\\sub", .cxOut = 0x10},
        {.what = "the root", .ax = 0x4300, .path = "c:\\", .cxOut = 0x10},
        {.what = "missing", .ax = 0x4300, .path = "c:\\missing", .carry = true, .axOut = 2},
        {.what = "in a missing directory", .ax = 0x4300, .path = "c:\\nodir\\x", .carry = true, .axOut = 3},
        {.what = "set hidden", .ax = 0x4301, .cx = 0x02, .path = "c:\\data.txt"},
        {.what = "hidden it is", .ax = 0x4300, .path = "c:\\data.txt", .cxOut = 0x02},
        {.what = "set the directory bit", .ax = 0x4301, .cx = 0x10, .path = "c:\\data.txt", .carry = true, .axOut = 5},
        {.what = "function 2", .ax = 0x4302, .path = "c:\\data.txt", .carry = true, .axOut = 1},
        {.what = "delete read-only", .ax = 0x4100, .path = "c:\\ro.txt", .carry = true, .axOut = 5},
        {.what = "delete a directory", .ax = 0x4100, .path = "c:\\sub", .carry = true, .axOut = 5},
        {.what = "delete with wildcards", .ax = 0x4100, .path = "c:\\*.txt", .carry = true, .axOut = 2},
        {.what = "delete missing", .ax = 0x4100, .path = "c:\\none.txt", .carry = true, .axOut = 2},
        {.what = "clear read-only", .ax = 0x4301, .cx = 0x00, .path = "c:\\ro.txt"},
        {.what = "now it goes", .ax = 0x4100, .path = "c:\\ro.txt"},
        {.what = "gone", .ax = 0x4300, .path = "c:\\ro.txt", .carry = true, .axOut = 2},
        {.what = "rename and move", .ax = 0x5600, .path = "c:\\data.txt", .newPath = "c:\\sub\\moved.txt"},
        {.what = "the old name", .ax = 0x4300, .path = "c:\\data.txt", .carry = true, .axOut = 2},
        {.what = "the new name keeps hidden", .ax = 0x4300, .path = "c:\\sub\\moved.txt", .cxOut = 0x02},
        {.what = "rename missing", .ax = 0x5600, .path = "c:\\data.txt", .newPath = "c:\\x.txt", .carry = true, .axOut = 2},
        {.what = "rename onto a file", .ax = 0x5600, .path = "c:\\sub\\moved.txt", .newPath = "c:\\sub\\note.txt", .carry = true, .axOut = 5},
        {.what = "rename across drives", .ax = 0x5600, .path = "c:\\sub\\moved.txt", .newPath = "a:\\moved.txt", .carry = true, .axOut = 0x11},
        {.what = "rename a directory in place", .ax = 0x5600, .path = "c:\\sub", .newPath = "c:\\folder"},
        {.what = "move a directory", .ax = 0x5600, .path = "c:\\folder", .newPath = "c:\\folder\\inner", .carry = true, .axOut = 5},
    });
    // Renaming the directory took its contents along, so the file first moved into sub is now
    // found under folder.
    EXPECT_FALSE(fs::exists(folderC / "sub"));
    EXPECT_EQ(readHostFile(folderC / "folder" / "moved.txt"), "Hello, DOS world!\r\n");
}

// Drive numbering differs by function: 0Eh and 19h count A: as 0, while 47h takes 0 for the
// current drive and 1 for A:. Functions 19h and 0Eh answer in AL only, so AH still holds the
// function number: 1902h means C:, and 0E05h reports five drives. Selecting a missing drive raises
// no error and changes nothing. Each drive keeps its own directory, so "c:note.txt" opens
// C:\SUB\NOTE.TXT while A: is current.
TEST_F(ServiceTable, DirectoriesAndDrives) {
    run({
        {.what = "current drive", .ax = 0x1900, .axOut = 0x1902},
        {.what = "make", .ax = 0x3900, .path = "c:\\newdir"},
        {.what = "make again", .ax = 0x3900, .path = "c:\\newdir", .carry = true, .axOut = 5},
        {.what = "make in a missing one", .ax = 0x3900, .path = "c:\\nodir\\x", .carry = true, .axOut = 3},
        {.what = "change", .ax = 0x3B00, .path = "newdir"},
        {.what = "where", .ax = 0x4700, .dx = 0, .axOut = 0x0100},
        {.what = "remove the current one", .ax = 0x3A00, .path = "c:\\newdir", .carry = true, .axOut = 0x10},
        {.what = "up", .ax = 0x3B00, .path = ".."},
        {.what = "up at the root stays", .ax = 0x3B00, .path = "..\\.."},
        {.what = "change to a missing one", .ax = 0x3B00, .path = "\\nothere", .carry = true, .axOut = 3},
        {.what = "change to a file", .ax = 0x3B00, .path = "\\data.txt", .carry = true, .axOut = 3},
        {.what = "remove a full one", .ax = 0x3A00, .path = "c:\\sub", .carry = true, .axOut = 5},
        {.what = "remove", .ax = 0x3A00, .path = "c:\\newdir"},
        {.what = "remove the root", .ax = 0x3A00, .path = "c:\\", .carry = true, .axOut = 5},
        {.what = "select A:", .ax = 0x0E00, .dx = 0, .axOut = 0x0E05},
        {.what = "current drive", .ax = 0x1900, .axOut = 0x1900},
        {.what = "select a drive not there", .ax = 0x0E00, .dx = 7, .axOut = 0x0E05},
        {.what = "still A:", .ax = 0x1900, .axOut = 0x1900},
        {.what = "C:'s directory from A:", .ax = 0x3B00, .path = "c:\\sub"},
        {.what = "still A:", .ax = 0x1900, .axOut = 0x1900},
        {.what = "open on C: by its directory", .ax = 0x3D00, .path = "c:note.txt", .axOut = 5},
        {.what = "directory of no drive", .ax = 0x4700, .dx = 0x0008, .carry = true, .axOut = 0x0F},
    });
    putText(0, "");
    // A step has no field for SI, where 47h takes its buffer, so this call is made by hand.
    Registers in;
    in.ax = 0x4700;
    in.dx = 3;  // C:
    in.si = DataOffset;
    int21(in);
    // The directory comes back without drive letter or leading backslash, and in upper case
    // although it was set as "c:\sub".
    EXPECT_EQ(asciizAt(FarPtr(DataSegment, DataOffset)), "SUB");
}

// 36h returns sectors per cluster in AX, free clusters in BX, bytes per sector in CX and total
// clusters in DX. The empty diskette has 2847 clusters of one 512-byte sector, 1,457,664 bytes,
// all free. A missing drive is told by AX = FFFFh with carry clear. For a file, the low bits of
// the device information hold the drive, 2 for C:, and bit 6 stays set until the first write:
// 0042h becomes 0002h.
TEST_F(ServiceTable, DiskSpaceDeviceInformationAndStamps) {
    run({
        {.what = "space on the empty diskette", .ax = 0x3600, .dx = 1, .axOut = 1, .bxOut = 2847, .cxOut = 512, .dxOut = 2847},
        {.what = "space on C:", .ax = 0x3600, .dx = 3, .cxOut = 512},
        {.what = "space on no drive", .ax = 0x3600, .dx = 4, .axOut = 0xFFFF},
        {.what = "A: is removable", .ax = 0x4408, .bx = 1, .axOut = 0},
        {.what = "C: is not", .ax = 0x4408, .bx = 3, .axOut = 1},
        {.what = "CON is a device", .ax = 0x4400, .bx = 1, .dxOut = 0x00C3},
        {.what = "open", .ax = 0x3D02, .path = "c:\\data.txt", .axOut = 5},
        {.what = "a file on C:, not written", .ax = 0x4400, .bx = 5, .dxOut = 0x0042},
        {.what = "information of no handle", .ax = 0x4400, .bx = 9, .carry = true, .axOut = 6},
        {.what = "write", .ax = 0x4000, .bx = 5, .cx = 1, .data = "!", .axOut = 1},
        {.what = "written", .ax = 0x4400, .bx = 5, .dxOut = 0x0002},
        {.what = "stamp it 2025-01-01 12:00", .ax = 0x5701, .bx = 5, .cx = 0x6000, .dx = 0x5A21},
        {.what = "read the stamp", .ax = 0x5700, .bx = 5, .cxOut = 0x6000, .dxOut = 0x5A21},
        {.what = "stamp of no handle", .ax = 0x5700, .bx = 9, .carry = true, .axOut = 6},
    });
    // The stamp must already be on the host file here, although handle 5 has not been closed. Date
    // 5A21h is year 45 after 1980 (45 * 512 = 5A00h), month 1 (20h) and day 1; time 6000h is hour
    // 12 shifted left by 11.
    const auto stamp = fs::last_write_time(folderC / "data.txt");
    // The file clock's epoch is up to the library, so the time is converted to the system clock,
    // which counts from 1970.
    const auto since = std::chrono::duration_cast<std::chrono::hours>(
        std::chrono::file_clock::to_sys(stamp).time_since_epoch());
    // The tolerance of a tenth of a year, about 36 days, absorbs time zones and leap days; the
    // exact date and time are checked by the 5700h step above.
    EXPECT_NEAR(double(since.count()) / 24 / 365.25, 55.0, 0.1);  // 2025 is 55 years after 1970
}

// Every name a search finds, in order, with its attribute.
struct Found {
    std::string name;
    uint8_t attribute;
    uint32_t sizeBytes;
    // Lets whole result lists be compared at once, so a wrong order or an extra entry fails as
    // well.
    friend bool operator==(const Found&, const Found&) = default;
};
// Used by the test library to print the entries when two lists differ.
std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << f.name << "/" << hex4(f.attribute) << "/" << f.sizeBytes;
}

struct Search : DosFilesFixture {
    // Host names in mixed case that fit eight and three characters are listed in upper case;
    // longfilename.txt and two.dots.txt do not fit and must never turn up in a result.
    Search() {
        writeHostFile(folderC / "readme.txt", "12345");
        writeHostFile(folderC / "Mixed.Doc", "");
        writeHostFile(folderC / "a.b", "ab");
        writeHostFile(folderC / "longfilename.txt", "invisible");
        writeHostFile(folderC / "two.dots.txt", "invisible");
        writeHostFile(folderC / "kelva" / "poreng.ndx", "0123456789");
        writeHostFile(folderC / "secret.sys", "s");
    }
    // Runs 4Eh and then 4Fh until carry. Each result is copied out of the DTA before the next
    // call, because that call reuses the same block both for its search state and for its answer.
    std::vector<Found> find(const std::string& pattern, uint16_t attribute) {
        std::vector<Found> found;
        Registers r = pathCall(0x4E00, pattern, attribute);
        while (!r.carry()) {
            const FindData& d = board.memory.at<FindData>(dta);
            found.push_back(Found{asciizAt(dta.plusWrapped(0x1E)), d.attribute, d.sizeBytes});
            r = call(0x4F00);
        }
        // An empty result and the end of a list both give 12h. A pattern whose directory is
        // missing gives 3, so such searches cannot go through this helper.
        EXPECT_EQ(hex4(r.ax), hex4(0x12));
        return found;
    }
};

TEST_F(Search, NamesAttributesAndWildcards) {
    // 06h is hidden plus system. It takes the file out of a plain search and lets it back in when
    // the search attribute includes those bits.
    ASSERT_FALSE(pathCall(0x4301, "c:\\secret.sys", 0x06).carry());
    using V = std::vector<Found>;
    EXPECT_EQ(find("c:\\*.*", 0), (V{{"A.B", 0x20, 2}, {"MIXED.DOC", 0x20, 0}, {"README.TXT", 0x20, 5}}));
    // The search attribute adds kinds of entries to the normal files and does not replace them:
    // 16h is hidden, system and directory together. The root lists no "." or "..", whereas a
    // subdirectory does.
    EXPECT_EQ(find("c:\\*.*", 0x16), (V{{"A.B", 0x20, 2},
                                          {"KELVA", 0x10, 0},
                                          {"MIXED.DOC", 0x20, 0},
                                          {"README.TXT", 0x20, 5},
                                          {"SECRET.SYS", 0x06, 1}}));
    EXPECT_EQ(find("c:\\kelva\\*.*", 0x10), (V{{".", 0x10, 0}, {"..", 0x10, 0}, {"PORENG.NDX", 0x20, 10}}));
    EXPECT_EQ(find("C:\\KELVA\\poreng.*", 0), (V{{"PORENG.NDX", 0x20, 10}}));
    EXPECT_EQ(find("c:\\?eadme.t?t", 0), (V{{"README.TXT", 0x20, 5}}));
    EXPECT_EQ(find("c:\\*", 0), V{});  // names with an extension do not match "*"
    EXPECT_EQ(find("c:\\a.*", 0), (V{{"A.B", 0x20, 2}}));
    EXPECT_EQ(find("c:\\readme.txt", 0), (V{{"README.TXT", 0x20, 5}}));
    // 08h asks for the volume label alone, so here the normal files are left out too.
    EXPECT_EQ(find("c:\\*.*", 0x08), V{});  // no volume label

    const Registers missing = pathCall(0x4E00, "c:\\nodir\\*.*", 0);
    EXPECT_TRUE(missing.carry());
    EXPECT_EQ(hex4(missing.ax), hex4(3));
    // Wildcards are allowed only in the last component; "k*" is not matched against KELVA but
    // reported as a path not found.
    const Registers wildDirectory = pathCall(0x4E00, "c:\\k*\\*.*", 0);
    EXPECT_TRUE(wildDirectory.carry());
    EXPECT_EQ(hex4(wildDirectory.ax), hex4(3));
}

// All that 4Fh needs to continue lies in the DTA block, so a program can keep several searches
// going by saving and restoring it.
TEST_F(Search, TheDtaCarriesTheSearchBetweenCalls) {
    ASSERT_FALSE(pathCall(0x4E00, "c:\\*.*", 0).carry());
    const FindData& d = board.memory.at<FindData>(dta);
    // The drive is stored counting from 1 for A:, so C: is 3.
    EXPECT_EQ(d.drive, 3);
    // The pattern is kept in its expanded eleven-character form with no terminating zero, hence
    // the explicit length.
    EXPECT_EQ(std::string(d.pattern, 11), "???????????");
    EXPECT_EQ(d.searchAttribute, 0);
    // Another search elsewhere, then the first one goes on from its DTA.
    std::vector<uint8_t> saved(43);
    // The block is 43 bytes: 30 up to the name at offset 1Eh, then 13 for a name of eight, a dot,
    // three and the final zero.
    board.memory.readBytes(dta, saved);
    ASSERT_FALSE(pathCall(0x4E00, "c:\\kelva\\*.*", 0).carry());
    board.memory.writeBytes(dta, saved);
    ASSERT_FALSE(call(0x4F00).carry());
    // A.B was the first match before the other search ran, so the restored block must lead to the
    // second name, not to a repeat or to something from KELVA.
    EXPECT_EQ(asciizAt(dta.plusWrapped(0x1E)), "MIXED.DOC");
}

// Two levels are followed here: a process's job file table maps handles to system file table
// entries, and each entry counts the handles pointing at it. Opening makes a new entry, while
// duplicating and inheriting only raise the count of an existing one.
TEST_F(DosFilesFixture, HandlesGoThroughTheJobFileTableAndReferenceCounts) {
    writeHostFile(folderC / "data.txt", "abcdef");
    files.openStandardHandles(PspSegment);
    EXPECT_EQ(jft(0), DosFiles::ConsoleSft);
    EXPECT_EQ(jft(3), DosFiles::AuxiliarySft);
    EXPECT_EQ(jft(4), DosFiles::PrinterSft);
    // Handles 0, 1 and 2 all point at CON's entry.
    EXPECT_EQ(sftEntry(DosFiles::ConsoleSft).referenceCount, 3);

    const uint16_t handle = openFile("c:\\data.txt", 0x80);  // not inherited
    const uint16_t shared = openFile("c:\\data.txt", 0);
    // Kept because the handle's slot is cleared at the end, when the entry's count still has to be
    // checked.
    const uint8_t index = jft(handle);
    // The entry stores the name in FCB form, padded with blanks and without a dot.
    EXPECT_EQ(std::string(sftEntry(index).name, 11), "DATA    TXT");
    EXPECT_EQ(sftEntry(index).sizeBytes, 6u);
    EXPECT_EQ(sftEntry(index).deviceInfo & 0x80, 0);

    // 45h: a second handle on the same entry shares its position.
    const Registers dup = call(0x4500, shared);
    ASSERT_FALSE(dup.carry());
    EXPECT_EQ(jft(dup.ax), jft(shared));
    EXPECT_EQ(sftEntry(jft(shared)).referenceCount, 2);
    EXPECT_EQ(readHandle(shared, 2), "ab");
    EXPECT_EQ(readHandle(dup.ax, 2), "cd");
    // 46h onto handle 1 (CON): CON loses a reference.
    ASSERT_FALSE(call(0x4600, shared, 1).carry());
    EXPECT_EQ(sftEntry(DosFiles::ConsoleSft).referenceCount, 2);
    // Handle 1 now shares the entry and its position, so it goes on at offset 4 after "ab" and
    // "cd".
    EXPECT_EQ(readHandle(1, 2), "ef");

    // A child inherits all but the no-inherit handle.
    const uint16_t child = 0x2400;
    layOutPsp(child);
    files.inheritHandles(PspSegment, child);
    // The job file table starts at offset 18h of the PSP, one byte per handle; FFh marks a free
    // slot. The child keeps the same handle numbers, so the handle that is not inherited leaves a
    // gap.
    EXPECT_EQ(board.memory.readByte(FarPtr(child, uint16_t(0x18 + handle))), 0xFF);
    EXPECT_EQ(board.memory.readByte(FarPtr(child, uint16_t(0x18 + shared))), jft(shared));
    // The parent's three handles plus the child's three copies of them make 6. Closing the child's
    // must take off only its own share.
    EXPECT_EQ(sftEntry(jft(shared)).referenceCount, 6);  // handles 1, `shared` and the duplicate
    files.closeProcessHandles(child);
    EXPECT_EQ(sftEntry(jft(shared)).referenceCount, 3);
    // CON had 2 left in the parent after handle 1 was redirected; the child's two copies have come
    // and gone.
    EXPECT_EQ(sftEntry(DosFiles::ConsoleSft).referenceCount, 2);

    files.closeProcessHandles(PspSegment);
    for (uint16_t h = 0; h < 20; ++h) EXPECT_EQ(jft(h), 0xFF) << "handle " << h;
    // An entry with a count of zero is free again, so closing a process must bring every count it
    // raised back down.
    EXPECT_EQ(sftEntry(index).referenceCount, 0);
    EXPECT_EQ(sftEntry(DosFiles::ConsoleSft).referenceCount, 0);
}

TEST_F(DosFilesFixture, RunningOutOfHandlesIsErrorFour) {
    writeHostFile(folderC / "data.txt", "x");
    // The standard handles are not opened in this test, so all twenty slots of the table are free
    // and the twenty-first open is the one that fails.
    for (int i = 0; i < 20; ++i) openFile("c:\\data.txt", 0);
    const Registers r = pathCall(0x3D00, "c:\\data.txt");
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(hex4(r.ax), hex4(4));
    // A failed create must not have emptied the file first.
    const Registers create = pathCall(0x3C00, "c:\\data.txt");
    EXPECT_EQ(hex4(create.ax), hex4(4));
    // A create has to secure its handle before it touches the file, or error 4 would cost the
    // caller the old contents.
    EXPECT_EQ(readHostFile(folderC / "data.txt"), "x");
}

TEST_F(DosFilesFixture, LoadFileReadsAWholeProgramFile) {
    // The extra 1500 characters make the file longer than its program text alone, so a loader that
    // stopped at that text's end would be caught.
    const std::string text = Dos::programFileText("wp") + std::string(1500, 'x');
    writeHostFile(folderC / "apps" / "wp.exe", text);
    std::string bytes, fullPath;
    // The result is 0 or a DOS error code; the contents and the canonical path come back through
    // the last two arguments.
    EXPECT_EQ(files.loadFile("c:\\apps\\WP.EXE", bytes, fullPath), 0);
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(fullPath, "C:\\APPS\\WP.EXE");
    EXPECT_EQ(files.loadFile("c:\\apps\\none.exe", bytes, fullPath), 2);
    // A directory counts here as a file not found, 2, whereas opening one through 3Dh gives 5.
    EXPECT_EQ(files.loadFile("c:\\apps", bytes, fullPath), 2);
    EXPECT_EQ(files.loadFile("c:\\nodir\\wp.exe", bytes, fullPath), 3);
}

}  // namespace
}  // namespace pc
