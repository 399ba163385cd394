// The DOS kernel of the virtual PC: INT 21h and its companions (20h, 23h,
// 24h, 28h), memory blocks, processes, files on drives, the console.
//
// Memory map of DOS's own data (real bytes, below the first memory block):
//   0070:0000  kernel data: List of Lists, swappable area with InDOS and the
//              critical-error flag, current PSP (and, for 2.x, its copies)
//   0170:0000  file system data: system file table, current directories,
//              sector buffers
//   first MCB  after those, at Dos::FirstMcbSegment
// DOS's host routines sit at addresses in segment 0070h.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pc/board.h"

namespace pc {

struct DosVersion {
    uint8_t major = 5;
    uint8_t minor = 0;
};

// The host folders behind drives A:, B: and C:. An empty path is a drive
// with no disk in it.
struct DriveFolders {
    std::filesystem::path a, b, c;
};

// A program of the virtual PC: host code registered under a name. A file on
// a drive names it (Dos::programFileText), so copying, deleting and running
// executables behaves as on a real disk. The entry runs as a .COM program
// does: CS = DS = ES = SS = its PSP, IP = 0100h, SP at the top of its
// segment; returning from it ends the program with exit code 0.
struct ProgramSpec {
    std::string name;  // lower case, as written in the program file
    std::function<void(Cpu&)> main;
};

class DosFiles;

class Dos {
public:
    static constexpr uint16_t KernelSegment = 0x0070;
    static constexpr uint16_t FileSystemSegment = 0x0170;

    Dos(Board& board, DosVersion version, DriveFolders drives);
    ~Dos();
    void install();

    // ---- programs ----------------------------------------------------------
    void registerProgram(ProgramSpec spec) { programs_[spec.name] = std::move(spec); }
    const ProgramSpec* findProgram(const std::string& name) const {
        auto it = programs_.find(name);
        return it == programs_.end() ? nullptr : &it->second;
    }
    // The bytes of a program file that runs the registered program `name`.
    static std::string programFileText(const std::string& name);

    DosVersion version() const { return version_; }

    // ---- what the file system asks of the kernel -----------------------------
    uint16_t currentPsp() const;
    FarPtr diskTransferAddress() const;

    enum class CriticalAnswer : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };
    // Issues INT 24h as DOS does for a failed device or disk access (AH: bit
    // 7 character device, bits 1-2 area, bit 0 write, bits 3-5 what may be
    // answered; AL the drive; DI the error code) and returns what the handler
    // answered after DOS's coercions. Abort ends the current program and
    // does not return.
    CriticalAnswer criticalError(uint8_t ahBits, uint8_t drive, uint8_t errorCode);

    // The console device (CON) behind handles 0, 1 and 2.
    void consoleWrite(uint8_t ch);
    // A line as function 0Ah reads it, ending in CR LF, at most buffer.size().
    uint16_t consoleReadLine(std::span<uint8_t> buffer);

    DosFiles& files() { return *files_; }

private:
    Board& board_;
    DosVersion version_;
    std::map<std::string, ProgramSpec> programs_;
    std::unique_ptr<DosFiles> files_;
};

}  // namespace pc
