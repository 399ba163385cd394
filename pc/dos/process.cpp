// Processes: EXEC (4B00h) and the first process the host starts, the PSP and
// environment they get, and every way a process ends (4Ch, 00h, INT 20h,
// 31h, INT 27h, the aborts of INT 23h and INT 24h).
//
// A program is host code run nested on the host stack. Its end unwinds
// (ProcessEnded) to the EXEC that started it, from whatever depth of
// handlers it was in; EXEC then puts the parent back on the stack saved in
// the parent's PSP at 2Eh, as DOS does.
#include <algorithm>
#include <cstdio>
#include <array>
#include <cctype>
#include <string>

#include "pc/dos/dos.h"
#include "pc/dos/files.h"
#include "pc/dos/structures.h"
#include "pc/dos/unwinding.h"
#include "pc/fault.h"

namespace pc {

namespace layout = kernel_layout;

namespace {

using namespace std::string_view_literals;

// A program file on the host holds this prefix followed by the name that findProgram looks up;
// load refuses a file that does not start with it as BadFormat.
constexpr std::string_view ProgramFilePrefix = "VPC-PROGRAM ";
constexpr uint16_t PspParagraphs = 0x10;
// An environment whose end is not found within this many bytes is refused, so a wrong segment
// cannot keep the scan running.
constexpr uint16_t MaximumEnvironmentBytes = 0x7FFF;
constexpr uint16_t RootEnvironmentBytes = 256;  // room for the shell's SET
// The sv suffix keeps the length, which matters because the text holds NULs: built from a plain
// char pointer, the view would stop after COMSPEC. Each string brings its own NUL; the extra one
// that closes the list is added in buildEnvironment.
constexpr std::string_view RootEnvironment = "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0"sv;

using Fcb = std::array<uint8_t, 12>;

// Byte 0 stays 0, meaning no drive was named; the eleven blanks after it are an empty name and
// extension.
Fcb blankFcb() {
    Fcb fcb{};
    std::fill(fcb.begin() + 1, fcb.end(), uint8_t(' '));
    return fcb;
}

// The first file name of `text` as an unopened FCB, as the shell fills the
// two FCBs of a command line; `text` moves past it.
Fcb fcbFromWord(std::string_view& text) {
    Fcb fcb = blankFcb();
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',' || text[i] == ';')) ++i;
    size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
    std::string_view word = text.substr(i, end - i);
    // The text moves on before the word is judged, so an empty word or a switch still uses up its
    // place and the next call reads the following word.
    text = text.substr(end);
    if (word.empty() || word[0] == '/') return fcb;
    if (word.size() >= 2 && word[1] == ':' && std::isalpha(uint8_t(word[0]))) {
        // Drives count from 1 here, unlike DosPath::drive: "b:read.me" gives 2, then "READ" and
        // "ME", each padded with the blanks already there.
        fcb[0] = uint8_t(std::toupper(uint8_t(word[0])) - 'A' + 1);
        word.remove_prefix(2);
    }
    const size_t dot = word.find('.');
    const std::string_view base = word.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : word.substr(dot + 1);
    // A '/' ends the name even without a blank before it, so "FILE/P" fills in FILE alone.
    for (size_t k = 0; k < base.size() && k < 8 && base[k] != '/'; ++k) fcb[1 + k] = uint8_t(std::toupper(uint8_t(base[k])));
    for (size_t k = 0; k < extension.size() && k < 3 && extension[k] != '/'; ++k)
        fcb[9 + k] = uint8_t(std::toupper(uint8_t(extension[k])));
    return fcb;
}

// "C:\KELVA\KELVA.EXE" -> "KELVA", as DOS 4+ names a program's blocks.
std::string blockName(const std::string& fullPath) {
    const size_t slash = fullPath.find_last_of("\\:/");
    std::string name = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    if (name.size() > 8) name.resize(8);
    for (char& c : name) c = char(std::toupper(uint8_t(c)));
    return name;
}

// Offsets wrap within the segment. Text with no NUL in the first `limit` bytes comes back as
// exactly `limit` characters, not as an error.
std::string readAsciz(const Memory& memory, FarPtr at, size_t limit) {
    std::string text;
    for (size_t i = 0; i < limit; ++i) {
        const uint8_t c = memory.readByte(at.plusWrapped(uint16_t(i)));
        if (c == 0) break;
        text.push_back(char(c));
    }
    return text;
}

}  // namespace

// What load needs to know about a new process, gathered by exec from the caller's memory and by
// startRootProcess from the host's arguments.
struct Dos::ExecRequest {
    std::string path;
    std::string tail;  // the text, without count byte or CR
    Fcb fcb1 = blankFcb();
    Fcb fcb2 = blankFcb();
    uint16_t environment = 0;  // 0: a copy of the parent's
    bool root = false;         // its own parent
    // Becomes both the INT 22h vector and the copy of it in the child's PSP.
    FarPtr returnAddress;
};

// Filled in by load only when it succeeds, then handed to run.
struct Dos::LoadedProgram {
    const ProgramSpec* spec = nullptr;
    uint16_t psp = 0;
    uint16_t stackPointer = 0;
};

// Builds the block in a host vector first and allocates only when its size is known. The source is
// a segment to copy, the root's default text when minimumBytes is set, or else an empty list.
// Returns the new segment, or 0 with `error` set.
uint16_t Dos::buildEnvironment(uint16_t sourceSegment, const std::string& fullPath, uint16_t minimumBytes,
                               DosError& error) {
    Memory& m = board_.memory;
    std::vector<uint8_t> block;
    if (sourceSegment != 0) {
        size_t end = 0;
        for (;; ++end) {
            if (end >= MaximumEnvironmentBytes) {
                error = DosError::BadEnvironment;
                return 0;
            }
            const uint8_t c = m.readByte(FarPtr(sourceSegment, uint16_t(end)));
            // The list ends at a NUL that follows another NUL, or at one in the very first byte.
            // For "A=1" with its two NULs the scan stops at offset 4, and the copy below takes
            // five bytes, the closing NUL included.
            if (c == 0 && (end == 0 || m.readByte(FarPtr(sourceSegment, uint16_t(end - 1))) == 0)) break;
        }
        for (size_t i = 0; i <= end; ++i) block.push_back(m.readByte(FarPtr(sourceSegment, uint16_t(i))));
    } else if (minimumBytes != 0) {
        block.assign(RootEnvironment.begin(), RootEnvironment.end());
        block.push_back(0);
    } else {
        block.push_back(0);
    }
    if (version3()) {
        // The strings' count word and the program's own path, which
        // programs read to find their directory.
        block.push_back(1);
        // High byte of the count word, which is stored low byte first.
        block.push_back(0);
        block.insert(block.end(), fullPath.begin(), fullPath.end());
        block.push_back(0);
    }
    const size_t bytes = std::max<size_t>(block.size(), minimumBytes);
    // The size is rounded up to whole paragraphs: 256 bytes take 16, 257 take 17. The block
    // belongs to DOS for now because the child has no PSP yet; load passes it on.
    const ArenaResult allocated =
        arena_.allocate(uint16_t((bytes + 15) / 16), Mcb::SystemOwner, AllocationStrategy::FirstFit);
    if (!allocated.ok()) {
        error = allocated.error;
        return 0;
    }
    // Clears the whole allocation, so the space after the strings holds zeros and not what an
    // earlier owner left.
    m.fill(FarPtr(allocated.value, 0), ((bytes + 15) / 16) * 16, 0);
    m.writeBytes(FarPtr(allocated.value, 0), block);
    error = DosError::None;
    return allocated.value;
}

// Makes the child ready to run: file, environment, memory, PSP, handles. The steps that return an
// error come before the PSP is written, so after a failure the parent is still the current process
// and INT 22h is unchanged.
DosError Dos::load(const ExecRequest& request, LoadedProgram& out) {
    Memory& m = board_.memory;
    std::string bytes, fullPath;
    const int readError = files_->loadFile(request.path, bytes, fullPath);
    if (readError != 0) return DosError(readError);
    if (!bytes.starts_with(ProgramFilePrefix)) return DosError::BadFormat;
    std::string name = bytes.substr(ProgramFilePrefix.size());
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == ' ')) name.pop_back();
    const ProgramSpec* spec = findProgram(name);
    if (spec == nullptr) return DosError::FileNotFound;

    const uint16_t parent = currentPsp();
    // A segment given by the caller wins; the root has no parent to copy from and gets the default
    // text; any other child copies its parent's environment.
    const uint16_t source = request.environment != 0 ? uint16_t(request.environment)
                          : request.root             ? uint16_t(0)
                                                     : uint16_t(m.at<Psp>(FarPtr(parent, 0)).environmentSegment);
    DosError error = DosError::None;
    const uint16_t environment =
        buildEnvironment(source, fullPath, request.root ? RootEnvironmentBytes : 0, error);
    if (error != DosError::None) return error;

    // As a .COM program: the largest free block, whole.
    const uint16_t largest = arena_.largestFree();
    // PSP, file image rounded up, and one paragraph more: a 20-byte file needs 16 + 2 + 1 = 19. In
    // a block under 64 KB the extra paragraph keeps the first stack word off the image.
    const uint16_t needed = uint16_t(PspParagraphs + (bytes.size() + 15) / 16 + 1);
    if (largest < needed) {
        // Nothing owns the environment yet, so no process end would free it; it has to be released
        // here.
        arena_.release(environment);
        return DosError::InsufficientMemory;
    }
    // DOS's own until the PSP exists: the root has no process to own them yet.
    const ArenaResult block = arena_.allocate(largest, Mcb::SystemOwner, AllocationStrategy::FirstFit);
    const uint16_t psp = block.value;
    // From here on both blocks belong to the child, which is how releaseOwnedBy finds them when it
    // ends.
    arena_.setOwner(environment, psp);
    arena_.setOwner(psp, psp);
    if (version_.major >= 4) {
        arena_.setName(psp, blockName(fullPath));
        arena_.setName(environment, blockName(fullPath));
    }

    Cpu& cpu = board_.cpu;
    Psp& p = m.at<Psp>(FarPtr(psp, 0));
    // Clears all 256 bytes in PC memory first, so the fields not set below are zero.
    p = Psp{};
    p.int20h = Psp::Int20hWord;
    p.memoryTopSegment = uint16_t(psp + largest);
    const uint8_t callIntoDos[5] = {0x9A, 0xF0, 0xFE, 0x1D, 0xF0};
    std::copy(std::begin(callIntoDos), std::end(callIntoDos), p.cpmCall);
    p.terminateVector = request.returnAddress;
    // The INT 23h and INT 24h vectors as they are at the start. finishProcess puts them back from
    // here, which undoes any handler the child installs.
    p.breakVector = cpu.vector(0x23);
    p.criticalVector = cpu.vector(0x24);
    // A root process is its own parent; finishProcess recognises it by that.
    p.parentPsp = request.root ? psp : parent;
    // Every handle starts closed; openStandardHandles or inheritHandles then fills in the table.
    std::fill(std::begin(p.handles), std::end(p.handles), uint8_t(0xFF));
    p.environmentSegment = environment;
    p.handleCount = Psp::HandleCount;
    p.handleTable = FarPtr(psp, offsetof(Psp, handles));
    p.previousPsp = FarPtr(0xFFFF, 0xFFFF);
    p.int21hRetf[0] = 0xCD;
    p.int21hRetf[1] = 0x21;
    p.int21hRetf[2] = 0xCB;
    std::copy(request.fcb1.begin(), request.fcb1.end(), p.fcb1);
    std::copy(request.fcb2.begin(), request.fcb2.end(), p.fcb2);
    // The tail field has 127 bytes and one is needed for the CR, so at most 126 characters are
    // kept.
    const size_t tailLength = std::min<size_t>(request.tail.size(), 126);
    p.tailLength = uint8_t(tailLength);
    std::copy_n(request.tail.begin(), tailLength, p.tail);
    p.tail[tailLength] = '\r';
    // The image is limited twice: to the block behind the PSP, and to the FF00h bytes left in the
    // segment after offset 100h.
    const size_t imageBytes = std::min<size_t>(bytes.size(), size_t(largest - PspParagraphs) * 16);
    m.writeBytes(FarPtr(psp, 0x100),
                 std::span(reinterpret_cast<const uint8_t*>(bytes.data()), std::min<size_t>(imageBytes, 0xFF00)));

    cpu.setVector(0x22, request.returnAddress);
    if (request.root)
        files_->openStandardHandles(psp);
    else
        files_->inheritHandles(parent, psp);
    setCurrentPsp(psp);
    // The default transfer area is PSP:0080, the same bytes as the command tail, so a program has
    // to read its tail before a disk call overwrites it.
    setDiskTransferAddress(FarPtr(psp, 0x80));

    out.spec = spec;
    out.psp = psp;
    // SP is the offset of the top word of the block, or of the segment when the block is 64 KB or
    // more: 19 paragraphs give 012Eh. Without the split, a larger block's size would be cut to 16
    // bits and SP would land somewhere in the middle.
    out.stackPointer = largest >= 0x1000 ? 0xFFFE : uint16_t(largest * 16 - 2);
    return DosError::None;
}

// Returns once the program has ended, whether its main returned or a ProcessEnded for its PSP
// arrived from deeper down. Any other exception passes through to the caller.
void Dos::run(LoadedProgram& program) {
    Cpu& cpu = board_.cpu;
    cpu.regs = Registers{};
    cpu.regs.cs = cpu.regs.ds = cpu.regs.es = cpu.regs.ss = program.psp;
    cpu.regs.ip = 0x0100;
    cpu.regs.sp = program.stackPointer;
    // Interrupts enabled (bit 9); bit 1 always reads as set on this processor.
    cpu.regs.flags = 0x0202;
    // A near RET from the program's top level reaches PSP:0000, INT 20h.
    board_.memory.writeWord(FarPtr(program.psp, program.stackPointer), 0);
    // EXEC is itself a DOS call, but the child must find DOS free to be called.
    inDosByte() = 0;
    // The child runs on its own stack, outside DOS: the stack of the EXEC
    // that started it is free until the child ends.
    struct FreeStacks {
        StackUses& uses;
        StackUses outer;
        ~FreeStacks() { uses = outer; }
    } freeStacks{stacks_, stacks_};
    stacks_ = StackUses{};
    try {
        program.spec->main(cpu);
        // Returning from main counts as a normal end with code 0. finishProcess is called directly
        // because there is nothing left to unwind.
        finishProcess(program.psp, ExitType::Normal, 0);
    } catch (const ProcessEnded& ended) {
        // terminate ends whichever PSP is current, so a program that switched PSPs and then ended
        // arrives here under another number. This level cannot take that for its own program's
        // end.
        if (ended.psp != program.psp) {
            char text[120];
            std::snprintf(text, sizeof text,
                          "the process at %04X ended while the program started at %04X was running",
                          ended.psp, program.psp);
            throw MachineFault(text);
        }
    }
}

// Does the bookkeeping of a process end without unwinding; terminate and run look after control
// flow. Vectors and parent are read from the PSP before its memory is released.
void Dos::finishProcess(uint16_t psp, ExitType type, uint8_t code) {
    Cpu& cpu = board_.cpu;
    const Psp& p = board_.memory.at<Psp>(FarPtr(psp, 0));
    cpu.setVector(0x22, p.terminateVector);
    cpu.setVector(0x23, p.breakVector);
    cpu.setVector(0x24, p.criticalVector);
    const uint16_t parent = p.parentPsp;
    // A resident process keeps its memory and files. A root's are released by startRootProcess
    // after run returns.
    if (type != ExitType::Resident && parent != psp) {
        // The flag is set only while files are closed and memory is released, and the destructor
        // clears it even if one of these throws.
        struct Aborting {
            bool& flag;
            explicit Aborting(bool& f) : flag(f) { flag = true; }
            ~Aborting() { flag = false; }
        } aborting{abortInProgress_};
        files_->closeProcessHandles(psp);
        arena_.releaseOwnedBy(psp);
    }
    setExitWord(ProcessResult{DosError::None, type, code}.exitWord());
    if (parent != psp) {
        setCurrentPsp(parent);
        // The parent gets its default transfer area, not one it had set before EXEC, and must set
        // its own again.
        setDiskTransferAddress(FarPtr(parent, 0x80));
    }
    // The process may have ended inside a DOS call or a critical error handler that will never
    // return to clear these bytes.
    inDosByte() = 0;
    errorModeByte() = 0;
}

// Never returns. The PSP is read first because finishProcess makes the parent current, while the
// exception must name the process that ended.
void Dos::terminate(ExitType type, uint8_t code) {
    const uint16_t psp = currentPsp();
    if (psp == 0) throw MachineFault("a process end with no process running\n  " + board_.cpu.describe());
    finishProcess(psp, type, code);
    throw ProcessEnded{psp};
}

void Dos::keepResident(uint16_t paragraphs, uint8_t code) {
    const uint16_t psp = currentPsp();
    // At least 6 paragraphs (96 bytes) stay resident, so a request for 0 keeps 6.
    paragraphs = std::max<uint16_t>(paragraphs, 6);
    // The PSP's memory top follows the block only if the resize worked; otherwise both stay as
    // they were and the process still ends resident.
    if (arena_.resize(psp, paragraphs, psp).ok())
        board_.memory.at<Psp>(FarPtr(psp, 0)).memoryTopSegment = uint16_t(psp + paragraphs);
    terminate(ExitType::Resident, code);
}

// Gathers the request from the caller's memory, loads the child, runs it to its end and then
// rebuilds the caller's registers. It returns to the parent only after the child is gone or has
// become resident.
Dos::Reply Dos::exec(Cpu& cpu) {
    Memory& m = board_.memory;
    if (cpu.regs.al() != 0x00) return Reply::failure(DosError::InvalidFunction);
    const uint16_t parent = currentPsp();
    if (parent == 0)
        throw MachineFault("EXEC with no process running: the host starts the first with Dos::startRootProcess");
    const ExecParameters& parameters = m.at<ExecParameters>(FarPtr(cpu.regs.es, cpu.regs.bx));
    ExecRequest request;
    // One more than MaxPathChars, so a path that is too long stays too long instead of being cut
    // to one that looks valid.
    request.path = readAsciz(m, FarPtr(cpu.regs.ds, cpu.regs.dx), 128);
    request.environment = parameters.environmentSegment;
    const FarPtr tail = parameters.commandTail;
    const uint8_t tailLength = std::min<uint8_t>(m.readByte(tail), 126);
    for (uint8_t i = 0; i < tailLength; ++i) request.tail.push_back(char(m.readByte(tail.plusWrapped(uint16_t(1 + i)))));
    auto copyFcb = [&](FarPtr from, Fcb& to) {
        // A pointer of 0000:0000 or FFFF:FFFF means no FCB was given, and the blank one stays.
        if (from == FarPtr(0, 0) || from == FarPtr(0xFFFF, 0xFFFF)) return;
        for (size_t i = 0; i < to.size(); ++i) to[i] = m.readByte(from.plusWrapped(uint16_t(i)));
    };
    copyFcb(parameters.fcb1, request.fcb1);
    copyFcb(parameters.fcb2, request.fcb2);
    // The caller's return address, from the INT 21h frame above its saved
    // registers.
    const FarPtr saved = m.at<Psp>(FarPtr(parent, 0)).savedStack;
    // Nine saved words fill offsets 0 to 16 of the frame, so the return IP is at 18 and CS at 20.
    request.returnAddress = FarPtr(m.readWord(saved.plusWrapped(20)), m.readWord(saved.plusWrapped(18)));

    LoadedProgram program;
    const DosError error = load(request, program);
    if (error != DosError::None) return Reply::failure(error);

    // Supplies CS, IP and the flags afterwards; the other registers are reloaded from the parent's
    // stack.
    const Registers caller = cpu.regs;
    run(program);

    // Back in the parent: its stack as its PSP recorded it at this call, and
    // the registers saved there.
    const FarPtr stack = m.at<Psp>(FarPtr(parent, 0)).savedStack;
    cpu.regs = caller;
    cpu.regs.ss = stack.segment;
    cpu.regs.sp = stack.offset;
    // The order is that of the saved frame: AX at offset 0, BX at 2, and so on to ES at 16.
    uint16_t* restored[] = {&cpu.regs.ax, &cpu.regs.bx, &cpu.regs.cx, &cpu.regs.dx, &cpu.regs.si,
                            &cpu.regs.di, &cpu.regs.bp, &cpu.regs.ds, &cpu.regs.es};
    for (size_t i = 0; i < std::size(restored); ++i) *restored[i] = m.readWord(stack.plusWrapped(uint16_t(2 * i)));
    return Reply::success();
}

// Runs a program for the host and returns its exit type and code, or the load error. The host's
// registers come back on every way out through Restore.
ProcessResult Dos::startRootProcess(const std::string& dosPath, std::string_view tail) {
    Cpu& cpu = board_.cpu;
    const Registers host = cpu.regs;
    const uint16_t previousPsp = currentPsp();
    const FarPtr previousDta = diskTransferAddress();
    struct Restore {
        Cpu& cpu;
        const Registers& regs;
        ~Restore() { cpu.regs = regs; }
    } restore{cpu, host};

    cpu.regs = Registers{};
    // Until the program has a stack of its own, the registers point at the kernel's.
    cpu.regs.ss = KernelSegment;
    cpu.regs.sp = layout::DosStackTop;
    cpu.regs.cs = KernelSegment;
    cpu.regs.flags = 0x0202;

    ExecRequest request;
    request.path = dosPath;
    request.tail = std::string(tail);
    // fcbFromWord shortens this view, so the second call sees the second word; request.tail keeps
    // the full text.
    std::string_view words = tail;
    request.fcb1 = fcbFromWord(words);
    request.fcb2 = fcbFromWord(words);
    request.root = true;
    request.returnAddress = cpu.vector(0x22);

    LoadedProgram program;
    const DosError error = load(request, program);
    // load makes the child current only at its end, so after a failure there is no PSP or transfer
    // area to put back.
    if (error != DosError::None) return ProcessResult{error};
    run(program);

    const uint16_t word = exitWord();
    // Type in the high byte, code in the low: 0105h is type 1, code 5.
    ProcessResult result{DosError::None, ExitType(word >> 8), uint8_t(word)};
    // DOS never ends its first process; the host may start another, so
    // this one gives its memory and files back like any other.
    if (result.type != ExitType::Resident) {
        files_->closeProcessHandles(program.psp);
        arena_.releaseOwnedBy(program.psp);
    }
    // A root has no other parent for finishProcess to switch to, so the previous process and
    // transfer area are put back here.
    setCurrentPsp(previousPsp);
    setDiskTransferAddress(previousDta);
    return result;
}

}  // namespace pc
