// The DOS kernel of the virtual PC: INT 21h and its companions (20h, 23h,
// 24h, 28h), memory blocks, processes, files on drives, the console.
//
// Memory map of DOS's own data (real bytes, below the first memory block):
//   0070:0000  kernel data (kernel_layout in structures.h): device headers,
//              List of Lists, swappable area with InDOS and the
//              critical-error flag, current PSP (and, for 2.x, its copies)
//   0170:0000  file system data: system file table, current directories,
//              sector buffers
//   first MCB  after those, at Dos::FirstMcbSegment
// DOS's host routines sit at addresses in segment 0070h.
//
// A program runs nested on the host stack inside the EXEC that started it.
// Every way it ends (4Ch, 00h, INT 20h, 31h, INT 27h, the aborts of INT 23h
// and INT 24h) unwinds to that EXEC with a C++ exception, from any depth
// of handlers; host code in between keeps its state in RAII objects.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/board.h"
#include "pc/dos/arena.h"
#include "pc/dos/errors.h"

namespace pc {

struct DosVersion {
    uint8_t major = 5;
    uint8_t minor = 0;
};

// What an INT 21h function leaves in CF and AX: its registers as they are,
// CF clear, or CF set with an error code in AX; or that AH (with AL) names
// no function of this version. Turned into registers in one place, the
// dispatcher, which is the one error exit of every function.
struct DosReply {
    enum class Kind : uint8_t { Registers, Success, Failure, Unknown } kind = Kind::Registers;
    uint16_t error = 0;
    static DosReply registers() { return {}; }
    static DosReply success() { return {Kind::Success, 0}; }
    static DosReply failure(DosError e) { return {Kind::Failure, uint16_t(e)}; }
    static DosReply unknown() { return {Kind::Unknown, 0}; }
    // A handle function's outcome: CF clear, or CF set with the error.
    static DosReply of(DosError e) { return e == DosError::None ? success() : failure(e); }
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

// How a process ended, as function 4Dh reports it (type in AH, code in AL).
enum class ExitType : uint8_t { Normal = 0, ControlC = 1, CriticalError = 2, Resident = 3 };

struct ProcessResult {
    DosError loadError = DosError::None;  // not None: the program never ran
    ExitType type = ExitType::Normal;
    uint8_t code = 0;
    uint16_t exitWord() const { return uint16_t(uint8_t(type) << 8 | code); }
};

class Dos {
public:
    static constexpr uint16_t KernelSegment = 0x0070;
    static constexpr uint16_t FileSystemSegment = 0x0170;
    static constexpr uint16_t FirstMcbSegment = 0x0600;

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

    // ---- the display code page (INT 21h 66h, the command interpreter's chcp) --
    // Bytes are what programs store; the code page decides how the front end
    // draws them and which byte a typed character becomes.
    static bool codePageSupported(uint16_t page) {
        return page == 437 || page == 850 || page == 860 || page == 865 || page == 866;
    }
    uint16_t displayCodePage() const { return displayCodePage_; }
    // The page the machine starts with (the system page 6601h reports too).
    void setSystemCodePage(uint16_t page) { systemCodePage_ = displayCodePage_ = page; }

    // ---- processes started by the host ---------------------------------------
    // Runs a program file as the first process, its own parent (as a root
    // shell is), with `tail` as its command tail (" /C DIR", a leading space
    // as the shell passes it). Returns how it ended. Afterwards its memory and
    // handles are given back unless it stayed resident. Call from the host,
    // not from inside the machine.
    ProcessResult startRootProcess(const std::string& dosPath, std::string_view tail);

    // ---- the kernel's data, where programs find it ------------------------------
    FarPtr inDosAddress() const;
    FarPtr errorModeAddress() const;
    FarPtr listOfListsAddress() const { return FarPtr(KernelSegment, kernel_layout::ListOfLists); }
    uint8_t inDos() const;
    uint8_t errorMode() const;
    void setCurrentPsp(uint16_t psp);
    bool breakChecking() const;
    MemoryArena& arena() { return arena_; }

private:
    using Reply = DosReply;
    struct LoadedProgram;
    struct ExecRequest;

    // DOS 3+ switches to one of three stacks of its own for a function,
    // and has one of each: a function that enters a stack already in use
    // (an interrupt handler calling DOS while DOS runs) would overwrite the
    // outer call's state. That is a machine fault here.
    enum class DosStack : uint8_t { Console, CriticalError, Disk };
    // The stack a function asks for: the console functions (01h-0Ch) the
    // console stack, or the critical-error stack inside INT 24h; the others
    // the disk stack, but for the two an INT 24h handler may call (30h, 59h),
    // which take none there.
    enum class FunctionStack : uint8_t { Console, Disk, DiskOutsideCriticalError };
    // One INT 21h function by AH: what serves it, the first version that
    // has it (major * 100 + minor), its stack, and whether DOS 3 and later
    // serve it before they touch their stacks or InDOS (then its reply is
    // not looked at: those functions change registers only).
    struct Function {
        Reply (*serve)(Dos& dos, Cpu& cpu, uint16_t psp);
        uint16_t since;
        FunctionStack stack;
        bool fast;
    };
    static const std::array<Function, 256> functions_;
    static std::array<Function, 256> functionTable();
    uint16_t versionNumber() const { return uint16_t(version_.major * 100 + version_.minor); }
    struct StackUse {
        bool busy = false;
        uint8_t function = 0;  // AH of the call that uses it
        uint8_t subfunction = 0;
    };
    using StackUses = std::array<StackUse, 3>;
    class StackClaim;
    // The stack function `function` runs on, or none for the functions that
    // need none; `errorMode` is the error-mode byte (inside INT 24h or not).
    std::optional<DosStack> stackFor(uint8_t function, uint8_t errorMode) const;
    enum class BreakCheck : uint8_t { Off, On };

    bool version3() const { return version_.major >= 3; }
    Reply codePageFunction(Cpu& cpu);
    uint8_t& inDosByte() { return board_.memory.at<uint8_t>(inDosAddress()); }
    uint8_t& errorModeByte() { return board_.memory.at<uint8_t>(errorModeAddress()); }
    uint8_t& breakByte();
    FarPtr breakAddress() const;
    FarPtr currentPspAddress() const;
    // The kernel's bytes that every INT 21h call reads and writes (dos.cpp).
    struct KernelBytes;
    KernelBytes kernelBytes();
    void setDiskTransferAddress(FarPtr p);
    uint16_t exitWord() const;
    void setExitWord(uint16_t word);

    // dos.cpp: the entry points and the dispatcher.
    void installKernelData();
    void checkPlacement(FarPtr at, const RoutineOwner& owner, const std::string& name) const;
    void registerKernelRoutine(uint8_t vector, uint16_t slot, RoutineKind kind, Routine routine, std::string name);
    void int21(Cpu& cpu);
    // One INT 21h call on its DOS stack; false when ^C cut it short.
    bool serve(Cpu& cpu);
    void pushCallerRegisters(Cpu& cpu);
    bool fastFunction(Cpu& cpu);
    // `psp` is the current PSP as the function starts.
    Reply dispatch(Cpu& cpu, uint16_t psp);
    Reply unknownFunction(Cpu& cpu);
    Reply breakFunction(Cpu& cpu);

    // memory functions (memory.cpp)
    Reply allocateMemory(Cpu& cpu);
    Reply releaseMemory(Cpu& cpu);
    Reply resizeMemory(Cpu& cpu);
    Reply allocationStrategy(Cpu& cpu);

    // process.cpp
    Reply exec(Cpu& cpu);
    DosError load(const ExecRequest& request, LoadedProgram& out);
    void run(LoadedProgram& program);
    // The bookkeeping of every ending: vectors back from the PSP, memory and
    // handles given back (unless resident or the root), the parent current.
    void finishProcess(uint16_t psp, ExitType type, uint8_t code);
    [[noreturn]] void terminate(ExitType type, uint8_t code);
    [[noreturn]] void keepResident(uint16_t paragraphs, uint8_t code);
    uint16_t buildEnvironment(uint16_t sourceSegment, const std::string& fullPath, uint16_t minimumBytes,
                              DosError& error);

    // console.cpp
    Registers callBios(uint8_t vector, uint16_t ax, uint16_t bx = 0);
    std::optional<uint8_t> consolePeek();
    uint8_t consoleTake();
    uint8_t consoleWait(BreakCheck check);
    void consoleOut(uint8_t ch);
    void checkBreak();
    void idleInterrupt();
    Reply consoleFunction(Cpu& cpu);
    void bufferedInput(FarPtr buffer);
    std::vector<uint8_t> readLine(uint8_t capacity);

    Board& board_;
    DosVersion version_;
    std::map<std::string, ProgramSpec> programs_;
    std::unique_ptr<DosFiles> files_;
    uint16_t systemCodePage_ = 437;
    uint16_t displayCodePage_ = 437;
    MemoryArena arena_;
    // The console driver's state: a ^C posted by INT 1Bh, the scan code of
    // an extended key still to be read, DOS's own column count for TAB.
    bool breakPosted_ = false;
    std::optional<uint8_t> pendingScan_;
    uint16_t column_ = 0;
    bool abortInProgress_ = false;
    StackUses stacks_{};
};

}  // namespace pc
