// Names and paths: what DOS makes of a name, and that no path, however
// written, reaches a host file outside the drive's folder.
#include "pc/dos/names.h"
#include "tests/pc/dos_files_fixture.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Relative names start from the current directory of their drive, passed in per drive. With
// KELVA\DATA on C:, "..\x.txt" drops DATA and gives C:\KELVA\X.TXT. Further ".." at the root
// changes nothing, so no path climbs above it.
TEST(DosNames, PathsAreMadeCanonicalAgainstTheCurrentDirectory) {
    // Indexed by drive number, 0 for A:, so the third entry and the 2 passed to parsePath both
    // mean C:. The stored directory has neither drive nor leading backslash.
    const std::array<std::string, DriveCount> current = {"", "", "KELVA\\DATA"};
    struct Row {
        const char* text;
        const char* canonical;  // or the error
        PathError error = PathError::None;
    };
    // Names are cut to eight characters and extensions to three before anything is looked up:
    // longfilename.text becomes LONGFILE.TEX. A second dot, a blank, or a wildcard in this mode is
    // an error and is not cut away.
    const Row rows[] = {
        {"poreng.ndx", "C:\\KELVA\\DATA\\PORENG.NDX"},
        {"C:PORENG.NDX", "C:\\KELVA\\DATA\\PORENG.NDX"},
        {"a:poreng.ndx", "A:\\PORENG.NDX"},
        {"\\autoexec.bat", "C:\\AUTOEXEC.BAT"},
        {"c:/kelva/Kelva.Exe", "C:\\KELVA\\KELVA.EXE"},
        {"..\\x.txt", "C:\\KELVA\\X.TXT"},
        {".\\.\\x", "C:\\KELVA\\DATA\\X"},
        {"c:\\..\\..\\etc\\passwd", "C:\\ETC\\PASSWD"},
        {"..\\..\\..\\..\\x", "C:\\X"},
        {"c:\\longfilename.text", "C:\\LONGFILE.TEX"},
        {"c:\\", "C:\\"},
        {"c:", "C:\\KELVA\\DATA"},
        {"c:\\dir\\", "C:\\DIR"},
        {"b:\\ok!#$%&'()-@^_`{}~.x", "B:\\OK!#$%&'.X"},
        {"b:\\()-@^_`{}.~", "B:\\()-@^_`{.~"},
        {"d:\\x", "", PathError::InvalidDrive},
        {"1:\\x", "", PathError::InvalidDrive},
        {"\\\\host\\share\\x", "", PathError::BadDirectory},
        {"c:\\a\\\\b", "", PathError::BadDirectory},
        {"c:\\*\\x", "", PathError::BadDirectory},
        {"c:\\a.b.c", "", PathError::BadName},
        {"c:\\.txt", "", PathError::BadName},
        {"c:\\a b", "", PathError::BadName},
        {"c:\\a:b", "", PathError::BadName},
        {"c:\\a|b", "", PathError::BadName},
        {"c:\\caf\xe9", "", PathError::BadName},
        {"c:\\a?b", "", PathError::BadName},
    };
    // The path is 132 characters long, though its canonical form would be four. The length must be
    // judged before ".." removes the long component.
    const std::string tooLong = "c:\\" + std::string(124, 'x') + "\\..\\a";  // else C:\A
    EXPECT_EQ(int(parsePath(tooLong, 2, current, Wildcards::Refused).error), int(PathError::BadDirectory));
    for (const Row& row : rows) {
        const ParsedPath parsed = parsePath(row.text, 2, current, Wildcards::Refused);
        EXPECT_EQ(int(parsed.error), int(row.error)) << row.text;
        if (row.error == PathError::None) {
            EXPECT_EQ(parsed.path.text(), row.canonical) << row.text;
        }
    }
}

TEST(DosNames, WildcardsAndDevices) {
    struct Row {
        const char* text;
        const char* fcb;
    };
    const Row rows[] = {
        {"*.*", "???????????"},
        {"a*.t*", "A???????T??"},
        {"po?eng.*", "PO?ENG  ???"},
        {"*", "????????   "},
        {"ab*cd.x", "AB??????X  "},
    };
    for (const Row& row : rows) {
        const auto name = parseName(row.text, Wildcards::Allowed);
        ASSERT_TRUE(name) << row.text;
        // The character array is compared by length, as it need not end in a zero. An expected
        // text must not exceed eleven characters, or the padding count would wrap around.
        EXPECT_EQ(std::string(name->chars.data(), 11), std::string(row.fcb).append(11 - std::strlen(row.fcb), ' '))
            << row.text;
    }
    EXPECT_FALSE(parseName("*.*", Wildcards::Refused));
    // Case and extension play no part in recognising a device, so nul.txt is still NUL.
    for (const char* text : {"CON", "nul", "Aux", "PRN", "clock$", "COM1", "com4", "LPT1", "lpt3", "nul.txt", "CON.BAT"})
        EXPECT_NE(deviceNamed(*parseName(text, Wildcards::Refused)), DosDevice::None) << text;
    // Near misses must stay ordinary file names: the numbered ports end at COM4 and LPT3, and
    // CLOCK needs its dollar sign.
    for (const char* text : {"CONFIG.SYS", "NULL", "COM5", "LPT4", "AUXI", "CLOCK"})
        EXPECT_EQ(deviceNamed(*parseName(text, Wildcards::Refused)), DosDevice::None) << text;
}

// A drive folder beside host files that must stay out of reach.
struct Containment : DosFilesFixture {
    // The drive folders lie directly inside the outside folder, so one ".." too many on the host
    // would land on secret.txt. Two links lead out of the drive and one stays inside, which
    // separates refusing links that escape from refusing links altogether.
    Containment() {
        writeHostFile(outside.path() / "secret.txt", "outside");
        writeHostFile(outside.path() / "etc" / "passwd", "outside");
        writeHostFile(folderC / "inner.txt", "inside");
        fs::create_symlink(outside.path() / "secret.txt", folderC / "link.txt");
        fs::create_symlink(outside.path() / "etc", folderC / "etc");
        fs::create_symlink(folderC / "inner.txt", folderC / "alias.txt");  // inside: followed
        writeHostFile(folderC / "nul", "host file named nul");
        writeHostFile(folderC / "LongFileName.txt", "long");
        writeHostFile(folderC / "INNER.TXT.bak", "two dots");
        writeHostFile(folderC / "kelva" / "x.txt", "x");
        files.openStandardHandles(PspSegment);
    }
};

TEST_F(Containment, NoPathLeavesTheDriveFolder) {
    struct Row {
        const char* path;
        uint16_t error;
    };
    // The rows keep only pointers, so this string and the long one must outlive the table.
    const std::string hostAbsolute = (outside.path() / "secret.txt").string();
    // A name longer than any path, which cut short would name a file.
    writeHostFile(folderC / "aaaaaaaa", "cut");
    const std::string tooLong(200, 'a');
    // Error 3 means the directory part failed and 2 that only the last name was not found.
    // "..\..\secret.txt" stops at the root and becomes C:\SECRET.TXT, which does not exist, hence
    // 2.
    const Row rows[] = {
        {tooLong.c_str(), 3},
        {"c:\\..\\secret.txt", 2},
        {"c:\\..\\..\\etc\\passwd", 3},  // C:\ETC is a link out: not there
        {"..\\..\\secret.txt", 2},
        {"c:\\kelva\\..\\..\\..\\secret.txt", 2},
        {"/etc/passwd", 3},
        {hostAbsolute.c_str(), 3},
        {"\\\\host\\share\\secret.txt", 3},
        {"c:\\link.txt", 2},
        {"c:\\etc\\passwd", 3},
        {"c:\\longfilename.txt", 2},  // cut to LONGFILE.TXT, which is not there
        {"c:\\inner.txt.bak", 2},
    };
    for (const Row& row : rows) {
        const Registers r = pathCall(0x3D00, row.path);
        EXPECT_TRUE(r.carry()) << row.path << " opened";
        EXPECT_EQ(hex4(r.ax), hex4(row.error)) << row.path;
    }
    // Only a name cut or made canonical inside the folder may be created.
    for (const Row& row : rows) {
        // Either outcome is accepted, since C:\SECRET.TXT may rightly be created inside the
        // folder. AX is a handle only when carry is clear. Creating empties an existing file, so
        // the unchanged contents checked below show that no create got through a link.
        const Registers made = pathCall(0x3C00, row.path);
        if (!made.carry()) closeHandle(made.ax);
    }
    EXPECT_EQ(readHostFile(outside.path() / "secret.txt"), "outside");
    EXPECT_EQ(readHostFile(outside.path() / "etc" / "passwd"), "outside");
    for (const auto& entry : fs::directory_iterator(outside.path()))
        EXPECT_TRUE(entry.path() == folderC || entry.path() == folderA || entry.path().filename() == "secret.txt" ||
                    entry.path().filename() == "etc")
            << "created outside the drive: " << entry.path();

    // The link's target lies within the drive folder, so it opens like a plain file; ten bytes are
    // asked for and the six present come back.
    const uint16_t alias = openFile("c:\\alias.txt", 0);
    EXPECT_EQ(readHandle(alias, 10), "inside");
}

TEST_F(Containment, DeviceNamesOpenDevicesNeverHostFiles) {
    struct Row {
        const char* path;
        uint16_t function;
        bool device;  // else refused
    };
    // The directory and extension do not matter to a device, whether it is opened (3Dh) or created
    // (3Ch). CLOCK$ is recognised as a device but refused with error 5.
    const Row rows[] = {
        {"NUL", 0x3D02, true},
        {"c:\\nul", 0x3D02, true},
        {"c:\\kelva\\nul.txt", 0x3D02, true},
        {"con", 0x3D01, true},
        {"c:\\prn", 0x3C00, true},
        {"aux", 0x3C00, true},
        {"lpt2.dat", 0x3D01, true},
        {"clock$", 0x3D00, false},
    };
    for (const Row& row : rows) {
        const Registers r = pathCall(row.function, row.path);
        EXPECT_EQ(r.carry(), !row.device) << row.path;
        if (r.carry()) {
            EXPECT_EQ(hex4(r.ax), hex4(5)) << row.path;
            continue;
        }
        // A handle is an index into the job file table, which holds the number of the system file
        // table entry. Bit 7 of that entry's device information marks a device.
        EXPECT_EQ(sftEntry(jft(r.ax)).deviceInfo & 0x80, 0x80) << row.path;
        writeHandle(r.ax, "swallowed");
        closeHandle(r.ax);
    }
    EXPECT_EQ(console, "swallowed");  // CON's, the others' went nowhere
    EXPECT_EQ(readHostFile(folderC / "nul"), "host file named nul");
    EXPECT_FALSE(fs::exists(folderC / "prn"));
    EXPECT_FALSE(fs::exists(folderC / "aux"));
    EXPECT_FALSE(fs::exists(folderC / "kelva" / "nul.txt"));
    // Deleting (41h) and renaming (56h) a device name must fail with error 5 and not fall through
    // to the host file that happens to be called nul.
    for (const char* path : {"c:\\nul", "con"}) {
        EXPECT_EQ(hex4(pathCall(0x4100, path).ax), hex4(5)) << path;
        putText(SecondPathOffset, "c:\\other");
        EXPECT_EQ(hex4(pathCall(0x5600, path).ax), hex4(5)) << path;
    }
    EXPECT_EQ(readHostFile(folderC / "nul"), "host file named nul");
}

TEST_F(Containment, ASearchForADeviceFindsItInAnyDirectoryThatExists) {
    // The search reports the bare device name with attribute 40h, and exactly once: the next 4Fh
    // ends with 12h, no more files. The directory must still exist, otherwise error 3.
    Registers r = pathCall(0x4E00, "c:\\kelva\\nul", 0);
    ASSERT_FALSE(r.carry()) << hex4(r.ax);
    EXPECT_EQ(asciizAt(dta.plusWrapped(0x1E)), "NUL");
    EXPECT_EQ(board.memory.at<FindData>(dta).attribute, 0x40);
    EXPECT_EQ(hex4(call(0x4F00).ax), hex4(0x12));
    r = pathCall(0x4E00, "c:\\nodir\\nul", 0);
    EXPECT_EQ(hex4(r.ax), hex4(3));
}

TEST_F(Containment, ConsoleReadsHandOutALineInPieces) {
    // The whole line is typed ahead, so the first read finds its carriage return. Reading three
    // hands out "hel"; the rest waits for the next read, which gets "lo" and the return expanded
    // to CR LF, four bytes of the ten asked for.
    for (char c : std::string("hello\r")) machine.bios.keyBuffer().store(uint8_t(c));
    EXPECT_EQ(readHandle(0, 3), "hel");
    EXPECT_EQ(readHandle(0, 10), "lo\r\n");
    EXPECT_EQ(console.substr(0, 5), "hello");  // echoed as typed
}

TEST_F(Containment, HostNamesThatAreNot83AreInvisible) {
    // 16h adds hidden, system and directory entries to the normal files. What is still absent is
    // therefore left out for its name or link target: the long name, the double dot, the nul file
    // and both links that lead outside.
    Registers r = pathCall(0x4E00, "c:\\*.*", 0x16);
    std::vector<std::string> names;
    while (!r.carry()) {
        names.push_back(asciizAt(dta.plusWrapped(0x1E)));
        r = call(0x4F00);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ALIAS.TXT", "INNER.TXT", "KELVA"}));
}

}  // namespace
}  // namespace pc
