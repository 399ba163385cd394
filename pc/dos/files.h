// Files on drives: the drives A:, B: and C: as host folders, DOS 8.3 names,
// handles through the current PSP's job file table into the system file
// table, directory search, and every transfer through INT 13h.
//
// DOS's file system data lies in PC memory at Dos::FileSystemSegment:
//   0000  the system file table (SftHeader, then SftEntries entries)
//   0940  a sector for directory reads and writes
//   0B40  the sector buffers
// and ends before EndSegment, where the first memory block may begin.
//
// How it meets the host:
// - Host entries whose names are not complete 8.3 names, or are device
//   names, are not there for DOS; files DOS creates get lower-case names.
//   Nothing outside a drive's folder is reached: ".." stops at the root,
//   "\\host" is refused, and links lead only where they stay inside.
// - CON is the console, NUL/AUX/COMn/PRN/LPTn swallow writes and read
//   nothing, CLOCK$ is refused; a device name means the device in any
//   existing directory, with any extension, and is never a host file.
// - A file's bytes are read whole into host memory at its first open and
//   written through at every write; DOS's buffers are filled from there.
//   Every path call reads one directory sector through INT 13h (and
//   writes one before it changes the directory); data moves sector by
//   sector through the buffers, INT 13h on each miss and each write.
// - A failed transfer issues INT 24h (disk, its area, read or write, fail,
//   retry and ignore allowed); fail makes the call fail with 53h, ignore
//   goes on with what the drive left (an unreadable directory: not found).
// - Read-only is the host file's write permission; hidden, system and
//   archive are kept for the machine's life beside the host file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/board.h"
#include "pc/dos/buffers.h"
#include "pc/dos/disk.h"
#include "pc/dos/errors.h"
#include "pc/dos/dos.h"
#include "pc/dos/drive_tree.h"
#include "pc/dos/host_file.h"
#include "pc/dos/names.h"
#include "pc/dos/sft.h"
#include "pc/dos/write_faults.h"

namespace pc {

struct Psp;

class DosFiles {
public:
    static constexpr int SftEntries = 40;
    static constexpr uint16_t SftOffset = 0x0000;
    static constexpr uint16_t DirectorySectorOffset = 0x0940;
    static constexpr uint16_t BuffersOffset = 0x0B40;
    static constexpr uint16_t EndOffset = BuffersOffset + SectorBuffers::Count * SectorBuffers::SectorBytes;
    static constexpr uint16_t EndSegment = uint16_t(Dos::FileSystemSegment + (EndOffset + 15) / 16);
    static_assert(SftOffset + sizeof(SftHeader) + SftEntries * sizeof(SftEntry) <= DirectorySectorOffset);
    static_assert(EndSegment <= Dos::FirstMcbSegment);

    // The device entries every boot opens first, in this order (SFT 0, 1, 2).
    static constexpr uint8_t AuxiliarySft = 0, ConsoleSft = 1, PrinterSft = 2;

    DosFiles(Board& board, Dos& dos, DriveFolders drives);
    ~DosFiles();
    // Lays out the system file table with AUX, CON and PRN open.
    void install();

    // Serves the INT 21h functions of files, directories and drives (0Eh,
    // 19h, 36h, 39h-43h, 4400h and 4408h, 45h-47h, 4Eh, 4Fh, 56h, 57h) for
    // the process with this PSP, the current one, and answers unknown for
    // any other AH; DOS's table of functions sends it every AH that DOS
    // does not serve itself. The disk transfer address is read only by the
    // functions that use it. Reading, writing and seeking (3Fh, 40h, 42h: a
    // search through a file is pairs of 42h and 3Fh) come first, each
    // without the frame of the big switch.
    DosReply dispatch(Cpu& cpu, uint16_t psp) {
        switch (cpu.regs.ah()) {
        case 0x3F: return readFunction(cpu, psp);
        case 0x40: return writeFunction(cpu, psp);
        case 0x42: return seekFunction(cpu, psp);
        default: return otherFunction(cpu, psp);
        }
    }

    // The first system file table, for the List of Lists (+04h).
    FarPtr systemFileTable() const { return FarPtr(Dos::FileSystemSegment, SftOffset); }

    // For EXEC: reads a whole file by its DOS path; 0 or a DOS error code.
    // `fullPath` receives the canonical "C:\DIR\NAME.EXT".
    int loadFile(std::string_view dosPath, std::string& bytes, std::string& fullPath);

    // Job file tables of processes. The child's PSP must already hold its
    // JFT size and pointer (PSP:32h, 34h).
    void openStandardHandles(uint16_t psp);  // 0-2 on CON, 3 AUX, 4 PRN, for the first process
    void inheritHandles(uint16_t parentPsp, uint16_t childPsp);
    void closeProcessHandles(uint16_t psp);

    int currentDrive() const { return currentDrive_; }
    const SectorBuffers& buffers() const { return buffers_; }
    // Faults set by tests on the writes of files (write_faults.h).
    WriteFaults& writeFaults() { return writeFaults_; }

private:
    struct OpenFile {
        DosDevice device = DosDevice::None;
        int drive = 0;
        std::shared_ptr<HostFile> file;
    };
    // Where a path leads: its parent directory on the host, and the entry
    // or device it names there.
    struct Located {
        DosPath path;
        std::optional<std::filesystem::path> parent;
        std::optional<HostEntry> entry;
        DosDevice device = DosDevice::None;
    };
    struct Search {
        int drive = 0;
        std::filesystem::path hostDirectory;
        std::string dosDirectory;  // "DIR\SUB"
        bool root = true;
    };

    // dispatch() in parts: the handle transfers, the seek, and the rest.
    DosReply readOrWrite(Cpu& cpu, uint16_t psp, Transfer access);
    DosReply readFunction(Cpu& cpu, uint16_t psp);
    DosReply writeFunction(Cpu& cpu, uint16_t psp);
    DosReply seekFunction(Cpu& cpu, uint16_t psp);
    DosReply otherFunction(Cpu& cpu, uint16_t psp);

    SftEntry& sft(uint8_t index) {
        return board_.memory.at<SftEntry>(
            FarPtr(Dos::FileSystemSegment, uint16_t(SftOffset + sizeof(SftHeader) + index * sizeof(SftEntry))));
    }
    FarPtr jftSlot(uint16_t psp, uint16_t handle) const;
    uint16_t jftSize(uint16_t psp) const;
    static FarPtr jftSlot(uint16_t psp, const Psp& process, uint16_t handle);
    static uint16_t jftSize(const Psp& process);
    DosError sftOfHandle(uint16_t psp, uint16_t handle, uint8_t& index);
    // The same for the calls that go on to use the entry: the entry, or
    // null for a handle that names none.
    SftEntry* openEntry(uint16_t psp, uint16_t handle, uint8_t& index);
    DosError newHandle(uint16_t psp, uint16_t& handle);
    DosError newSft(uint8_t& index);
    void release(uint8_t index);  // one reference fewer
    DosError closeHandle(uint16_t psp, uint16_t handle);

    std::string readPathText(FarPtr at) const;
    ParsedPath parse(std::string_view text, Wildcards lastWildcards) const;
    // Reads the directory sector through INT 13h, then finds what the path
    // names. `forBadName` is the caller's error for an invalid final name.
    DosError locate(std::string_view text, Wildcards lastWildcards, DosError forBadName, Located& out);
    // One directory sector through INT 13h: read before a directory is
    // looked at, written before it is changed.
    DosError touchDirectory(int drive, Transfer access, const std::string& dosDirectory);

    DosError open(uint16_t psp, std::string_view text, uint8_t mode, uint16_t& handle);
    DosError create(uint16_t psp, std::string_view text, uint16_t attribute, uint16_t& handle);
    DosError openLocated(uint16_t psp, const Located& where, uint16_t mode, uint16_t& handle);
    DosError read(uint16_t psp, uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& done);
    DosError readDevice(const OpenFile& open, FarPtr buffer, uint16_t count, uint16_t& done);
    DosError readInPieces(SftEntry& entry, const OpenFile& open, FarPtr buffer, uint16_t count, uint16_t& done);
    DosError write(uint16_t psp, uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& done);
    DosError seek(uint16_t psp, uint16_t handle, uint8_t origin, int32_t distance, uint32_t& position);
    DosError attributes(std::string_view text, uint8_t function, uint16_t& attribute);
    DosError remove(std::string_view text);
    DosError rename(std::string_view from, std::string_view to);
    DosError makeDirectory(std::string_view text);
    DosError removeDirectory(std::string_view text);
    DosError changeDirectory(std::string_view text);
    DosError currentDirectory(uint8_t drive, FarPtr buffer);
    struct DiskSpace {
        uint16_t sectorsPerCluster = 0, freeClusters = 0, bytesPerSector = 0, totalClusters = 0;
    };
    DosError freeSpace(uint8_t drive, DiskSpace& space);
    DosError fileStamp(uint16_t psp, uint16_t handle, uint8_t function, uint16_t& time, uint16_t& date);
    DosError findFirst(FarPtr dta, std::string_view text, uint8_t attribute);
    DosError findNext(FarPtr dta);

    // File data through the sector buffers.
    DosError readData(SftEntry& entry, const OpenFile& open, uint8_t* out, uint16_t count, uint16_t& done);
    DosError writeData(uint8_t index, const uint8_t* data, uint16_t count);
    DosError fillSector(const OpenFile& open, uint32_t sector, bool readFromDisk, FarPtr& buffer);
    DosError fillBuffer(const OpenFile& open, uint32_t sector, bool readFromDisk, FarPtr& buffer);
    void sizeChanged(const HostFile& file, uint32_t oldSize);

    uint8_t attributeOf(const HostEntry& entry) const;
    std::shared_ptr<HostFile> hostFileFor(const std::filesystem::path& path);

    Board& board_;
    Dos& dos_;
    std::array<DriveTree, DriveCount> drives_;
    Disk disk_;
    SectorBuffers buffers_;
    int currentDrive_ = 2;
    std::array<std::string, DriveCount> currentDirectories_;
    std::array<OpenFile, SftEntries> open_;
    std::map<HostIdentity, std::weak_ptr<HostFile>> hostFiles_;
    uint32_t nextFileId_ = 1;
    // Hidden, system and archive bits the host cannot keep, for this
    // machine's life. Files without an entry have only the archive bit.
    std::map<HostIdentity, uint8_t> extraAttributes_;
    std::vector<Search> searches_;
    size_t nextSearch_ = 0;
    std::vector<uint8_t> consoleLine_;  // what CON read but no read took yet
    WriteFaults writeFaults_;
};

}  // namespace pc
