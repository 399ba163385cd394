#include "pc/dos/dos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/dos/files.h"
#include "pc/dos/structures.h"
#include "pc/dos/unwinding.h"
#include "pc/fault.h"

namespace pc {

namespace layout = kernel_layout;

static_assert(DosFiles::EndSegment <= Dos::FirstMcbSegment, "the file system's data runs into the first memory block");
static_assert(layout::Flags + sizeof(SwappableArea) <= layout::Version2PspFirst);
static_assert(layout::ListOfLists + sizeof(ListOfLists) <= layout::Flags);
static_assert(layout::DiskDevice + sizeof(DeviceHeader) <= layout::AllocationStrategy);

namespace {

// The nine registers INT 21h saves on the caller's stack: AX, BX, CX, DX,
// SI, DI, BP, DS and ES from the lowest address up.
//
// Every INT 21h call runs the code that saves and copies them, so it is
// written for what the host processor does quickly, and these notes say
// why it reads as it does:
// - The processor model has just written some registers a word at a time
//   (the INT frame's SP, CS:IP, IF). A read of them in wider pieces, or a
//   copy the compiler assembles in vector registers, waits for those writes
//   to reach the cache (a store-forwarding stall) on every call. So the
//   registers are copied and stored a word each: copyByWords through
//   volatile words, which keeps the compiler from merging them, and
//   pushCallerRegisters with one store for each register.
// - Cpu::pushWords with the nine words, read the same way, costs about 13
//   instructions more a call: GCC gathers the words through the host stack
//   first and reads parts back wider than it wrote them. The slow path,
//   pushCallerRegistersOneByOne, pushes in two runs for that reason: DS and
//   ES, then the seven that lie together in Registers.
// - serve() stores SS and SP in the PSP a word each, read again from the
//   registers rather than from its FarPtr `saved`, which GCC keeps on the
//   host stack in two words and would read back as one.
constexpr uint16_t SavedRegisterBytes = 9 * 2;

// Vector slots of the kernel's routines, one paragraph apart in its segment.
enum RoutineSlot : uint16_t {
    TerminateSlot,
    ServiceSlot,
    TerminateAddressSlot,
    BreakSlot,
    CriticalSlot,
    KeepSlot,
    IdleSlot,
    MultiplexSlot,
    ConsoleBreakSlot,
};

// The registers copied a word at a time (see SavedRegisterBytes).
void copyByWords(const Registers& from, Registers& to) {
    auto copy = [](const uint16_t& in, uint16_t& out) {
        static_cast<volatile uint16_t&>(out) = static_cast<const volatile uint16_t&>(in);
    };
    copy(from.ax, to.ax), copy(from.bx, to.bx), copy(from.cx, to.cx), copy(from.dx, to.dx);
    copy(from.si, to.si), copy(from.di, to.di), copy(from.bp, to.bp), copy(from.sp, to.sp);
    copy(from.cs, to.cs), copy(from.ip, to.ip), copy(from.ds, to.ds), copy(from.es, to.es);
    copy(from.ss, to.ss), copy(from.flags, to.flags);
}

void writeName(uint8_t (&field)[8], const char* text) {
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, text, std::min(std::strlen(text), sizeof field));
}

}  // namespace

Dos::Dos(Board& board, DosVersion version, DriveFolders drives)
    : board_(board),
      version_(version),
      files_(std::make_unique<DosFiles>(board, *this, std::move(drives))),
      arena_(board.memory, [&board](Linear begin, Linear end) { board.cpu.dropRoutinesIn(begin, end); }) {}

Dos::~Dos() = default;

std::string Dos::programFileText(const std::string& name) { return "VPC-PROGRAM " + name + "\r\n"; }

// ---- the kernel's data --------------------------------------------------------

FarPtr Dos::breakAddress() const {
    return FarPtr(KernelSegment, layout::Flags + offsetof(SwappableArea, breakChecking));
}
uint8_t& Dos::breakByte() { return board_.memory.at<uint8_t>(breakAddress()); }

FarPtr Dos::inDosAddress() const {
    return FarPtr(KernelSegment, uint16_t(layout::Flags + (version3() ? offsetof(SwappableArea, inDos) : 0)));
}
FarPtr Dos::errorModeAddress() const {
    return FarPtr(KernelSegment, uint16_t(layout::Flags + (version3() ? offsetof(SwappableArea, errorMode) : 1)));
}
uint8_t Dos::inDos() const { return board_.memory.readByte(inDosAddress()); }
uint8_t Dos::errorMode() const { return board_.memory.readByte(errorModeAddress()); }
bool Dos::breakChecking() const { return board_.memory.readByte(breakAddress()) != 0; }

FarPtr Dos::currentPspAddress() const {
    if (version3()) return FarPtr(KernelSegment, layout::Flags + offsetof(SwappableArea, currentPsp));
    // DOS 2 reads its first copy; a resident program that wrote both copies
    // has switched the process for every later call.
    return FarPtr(KernelSegment, layout::Version2PspFirst);
}
uint16_t Dos::currentPsp() const { return board_.memory.readWord(currentPspAddress()); }

// The kernel's bytes that every INT 21h call reads and writes. They lie at
// fixed places in the kernel's segment, which no program can move, so a
// call finds them once instead of at every use.
struct Dos::KernelBytes {
    uint8_t& inDos;
    uint8_t& errorMode;
    const uint8_t& breakChecking;
    const Le16& currentPsp;
};
static_assert(layout::Version2PspSecond + 2 <= layout::Routines && layout::Flags + sizeof(SwappableArea) <= layout::Routines);

inline Dos::KernelBytes Dos::kernelBytes() {
    uint8_t* const kernel = board_.memory.view(FarPtr(KernelSegment, 0), layout::Routines).data();
    return KernelBytes{kernel[inDosAddress().offset], kernel[errorModeAddress().offset],
                       kernel[breakAddress().offset],
                       *reinterpret_cast<const Le16*>(kernel + currentPspAddress().offset)};
}

void Dos::setCurrentPsp(uint16_t psp) {
    if (version3()) {
        board_.memory.writeWord(FarPtr(KernelSegment, layout::Flags + offsetof(SwappableArea, currentPsp)), psp);
    } else {
        board_.memory.writeWord(FarPtr(KernelSegment, layout::Version2PspFirst), psp);
        board_.memory.writeWord(FarPtr(KernelSegment, layout::Version2PspSecond), psp);
    }
}

FarPtr Dos::diskTransferAddress() const {
    return FarPtr::fromVectorDword(
        board_.memory.readDword(FarPtr(KernelSegment, layout::Flags + offsetof(SwappableArea, diskTransfer))));
}
void Dos::setDiskTransferAddress(FarPtr p) {
    board_.memory.writeDword(FarPtr(KernelSegment, layout::Flags + offsetof(SwappableArea, diskTransfer)),
                             p.toVectorDword());
}
uint16_t Dos::exitWord() const {
    return board_.memory.readWord(FarPtr(KernelSegment, layout::Flags + offsetof(SwappableArea, lastExitWord)));
}
void Dos::setExitWord(uint16_t word) {
    board_.memory.writeWord(FarPtr(KernelSegment, layout::Flags + offsetof(SwappableArea, lastExitWord)), word);
}

void Dos::installKernelData() {
    Memory& m = board_.memory;
    m.fill(FarPtr(KernelSegment, 0), layout::Routines, 0);
    const FarField none(FarPtr(0xFFFF, 0xFFFF));

    auto& console = m.at<DeviceHeader>(FarPtr(KernelSegment, layout::ConsoleDevice));
    console.next = FarPtr(KernelSegment, layout::DiskDevice);
    console.attributes = uint16_t(DeviceHeader::CharacterDevice | 0x0013);  // standard input, output, fast output
    writeName(console.name, "CON");
    auto& disk = m.at<DeviceHeader>(FarPtr(KernelSegment, layout::DiskDevice));
    disk.next = none;
    disk.attributes = 0x0000;
    std::memset(disk.name, 0, sizeof disk.name);
    disk.name[0] = 3;  // units A:, B:, C:

    m.writeWord(FarPtr(KernelSegment, layout::FirstMcbWord), FirstMcbSegment);
    const FarPtr listAt(KernelSegment, layout::ListOfLists);
    DeviceHeader nul{};
    nul.next = FarPtr(KernelSegment, layout::ConsoleDevice);
    nul.attributes = uint16_t(DeviceHeader::CharacterDevice | 0x0004);
    writeName(nul.name, "NUL");
    // The file system's table lies at the start of its segment.
    const FarField fileTable(FarPtr(FileSystemSegment, 0));
    if (version3()) {
        auto& list = m.at<ListOfLists>(listAt);
        list.firstDriveParameterBlock = none;
        list.firstFileTable = fileTable;
        list.clockDevice = none;
        list.consoleDevice = FarPtr(KernelSegment, layout::ConsoleDevice);
        list.largestSectorBytes = 512;
        list.bufferInfo = none;
        list.currentDirectories = none;
        list.fcbFileTable = none;
        list.blockDevices = 3;
        list.lastDrive = 5;
        list.nulDevice = nul;
        auto& area = m.at<SwappableArea>(FarPtr(KernelSegment, layout::Flags));
        area.criticalDrive = 0xFF;
        area.currentDrive = 2;
    } else {
        auto& list = m.at<ListOfLists2>(listAt);
        list.firstDriveParameterBlock = none;
        list.firstFileTable = fileTable;
        list.clockDevice = none;
        list.consoleDevice = FarPtr(KernelSegment, layout::ConsoleDevice);
        list.blockDevices = 3;
        list.largestSectorBytes = 512;
        list.bufferChain = none;
        list.nulDevice = nul;
    }
}

void Dos::registerKernelRoutine(uint8_t vector, uint16_t slot, RoutineKind kind, Routine routine,
                                std::string name) {
    const FarPtr at(KernelSegment, uint16_t(layout::Routines + slot * 16));
    board_.cpu.registerRoutine(at, RoutineOwner{RoutineOwner::Kind::Dos, KernelSegment}, kind, std::move(routine),
                               std::move(name));
    board_.cpu.setVector(vector, at);
}

void Dos::install() {
    installKernelData();
    registerKernelRoutine(0x20, TerminateSlot, RoutineKind::Interrupt,
                          [this](Cpu&) { terminate(ExitType::Normal, 0); }, "DOS program terminate");
    registerKernelRoutine(0x21, ServiceSlot, RoutineKind::InterruptStatus, [this](Cpu& c) { int21(c); },
                          "DOS services");
    registerKernelRoutine(0x22, TerminateAddressSlot, RoutineKind::Interrupt,
                          [](Cpu& c) {
                              throw MachineFault("INT 22h is a terminate address, not a service to call\n  " +
                                                 c.describe());
                          },
                          "DOS terminate address");
    registerKernelRoutine(0x23, BreakSlot, RoutineKind::Interrupt,
                          [this](Cpu&) { terminate(ExitType::ControlC, 0); }, "DOS Ctrl-C abort");
    // Until a shell installs its prompt, a critical error fails the call.
    registerKernelRoutine(0x24, CriticalSlot, RoutineKind::Interrupt, [](Cpu& c) { c.regs.setAl(3); },
                          "DOS critical error answer");
    registerKernelRoutine(0x27, KeepSlot, RoutineKind::Interrupt,
                          [this](Cpu& c) {
                              keepResident(uint16_t((uint32_t(c.regs.dx) + 15) >> 4), 0);
                          },
                          "DOS terminate and stay resident");
    registerKernelRoutine(0x28, IdleSlot, RoutineKind::Interrupt, [](Cpu&) {}, "DOS idle");
    registerKernelRoutine(0x2F, MultiplexSlot, RoutineKind::Interrupt, [](Cpu&) {}, "DOS multiplex");
    registerKernelRoutine(0x1B, ConsoleBreakSlot, RoutineKind::Interrupt, [this](Cpu&) { breakPosted_ = true; },
                          "DOS console Ctrl-Break");

    board_.cpu.setPlacementCheck(
        [this](FarPtr at, const RoutineOwner& owner, const std::string& name) { checkPlacement(at, owner, name); });

    uint16_t kibibytes = board_.memory.readWord(FarPtr(0x0040, 0x0013));
    if (kibibytes == 0 || kibibytes > 640) kibibytes = 640;
    arena_.format(FirstMcbSegment, uint16_t(kibibytes * 64));
    files_->install();
}

void Dos::checkPlacement(FarPtr at, const RoutineOwner& owner, const std::string& name) const {
    const uint32_t linear = board_.memory.resolve(at).value;
    std::string where = "outside every memory block";
    arena_.walk([&](uint16_t mcbSegment, const Mcb& block) {
        const uint32_t begin = (uint32_t(mcbSegment) + 1) * 16;
        const uint32_t end = begin + uint32_t(block.sizeParagraphs) * 16;
        if (linear < begin || linear >= end) return;
        char text[64];
        std::snprintf(text, sizeof text, "in the block at %04X owned by %04X", mcbSegment + 1,
                      unsigned(block.owner));
        where = block.owner == owner.segment ? std::string() : text;
    });
    if (where.empty()) return;
    char text[96];
    std::snprintf(text, sizeof text, " at %04X:%04X lies %s, not in memory of its owner %04X", at.segment,
                  at.offset, where.c_str(), owner.segment);
    throw MachineFault("routine " + name + text);
}

// ---- INT 21h ------------------------------------------------------------------

// pushCallerRegisters() where SP has no room for the nine words or they
// do not lie in one piece (across the 1 MiB wrap).
[[gnu::noinline]] static void pushCallerRegistersOneByOne(Cpu& cpu) {
    // In two runs, DS and ES and then the seven that lie together in
    // Registers (see SavedRegisterBytes).
    const Registers& r = cpu.regs;
    cpu.pushWords(r.es, r.ds);
    cpu.pushWords(r.bp, r.di, r.si, r.dx, r.cx, r.bx, r.ax);
}

// ---- the table of functions ----------------------------------------------------

// Every AH: the functions DOS itself serves, and for the rest the file
// system, which answers the functions of files, directories and drives and
// leaves any other to unknownFunction.
std::array<Dos::Function, 256> Dos::functionTable() {
    using Stack = FunctionStack;
    std::array<Function, 256> table;
    table.fill(Function{[](Dos& dos, Cpu& cpu, uint16_t psp) { return dos.files_->dispatch(cpu, psp); }, 0,
                        Stack::Disk, false});
    auto set = [&](uint8_t function, Reply (*serve)(Dos&, Cpu&, uint16_t), uint16_t since = 0, bool fast = false) {
        table[function].serve = serve;
        table[function].since = since;
        table[function].fast = fast;
    };
    set(0x00, [](Dos& dos, Cpu&, uint16_t) -> Reply { dos.terminate(ExitType::Normal, 0); });
    for (uint8_t function = 0x01; function <= 0x0C; ++function) {
        set(function, [](Dos& dos, Cpu& cpu, uint16_t) { return dos.consoleFunction(cpu); });
        table[function].stack = Stack::Console;
    }
    set(0x0D, [](Dos&, Cpu&, uint16_t) { return Reply::registers(); });
    set(0x1A, [](Dos& dos, Cpu& cpu, uint16_t) {
        dos.setDiskTransferAddress(FarPtr(cpu.regs.ds, cpu.regs.dx));
        return Reply::registers();
    });
    set(0x25, [](Dos&, Cpu& cpu, uint16_t) {
        cpu.setVector(cpu.regs.al(), FarPtr(cpu.regs.ds, cpu.regs.dx));
        return Reply::registers();
    });
    set(0x2F, [](Dos& dos, Cpu& cpu, uint16_t) {
        const FarPtr dta = dos.diskTransferAddress();
        cpu.regs.es = dta.segment;
        cpu.regs.bx = dta.offset;
        return Reply::registers();
    });
    set(0x30, [](Dos& dos, Cpu& cpu, uint16_t) {
        Registers& r = cpu.regs;
        r.setAl(dos.version_.major);
        r.setAh(dos.version_.minor);
        r.bx = 0xFF00;
        r.cx = 0;
        return Reply::registers();
    });
    set(0x31, [](Dos& dos, Cpu& cpu, uint16_t) -> Reply { dos.keepResident(cpu.regs.dx, cpu.regs.al()); });
    set(0x33, [](Dos& dos, Cpu& cpu, uint16_t) { return dos.breakFunction(cpu); }, 0, true);
    set(0x34, [](Dos& dos, Cpu& cpu, uint16_t) {
        const FarPtr at = dos.inDosAddress();
        cpu.regs.es = at.segment;
        cpu.regs.bx = at.offset;
        return Reply::registers();
    });
    set(0x35, [](Dos&, Cpu& cpu, uint16_t) {
        const FarPtr v = cpu.vector(cpu.regs.al());
        cpu.regs.es = v.segment;
        cpu.regs.bx = v.offset;
        return Reply::registers();
    });
    set(0x48, [](Dos& dos, Cpu& cpu, uint16_t) { return dos.allocateMemory(cpu); });
    set(0x49, [](Dos& dos, Cpu& cpu, uint16_t) { return dos.releaseMemory(cpu); });
    set(0x4A, [](Dos& dos, Cpu& cpu, uint16_t) { return dos.resizeMemory(cpu); });
    set(0x4B, [](Dos& dos, Cpu& cpu, uint16_t) { return dos.exec(cpu); });
    set(0x4C, [](Dos& dos, Cpu& cpu, uint16_t) -> Reply { dos.terminate(ExitType::Normal, cpu.regs.al()); });
    set(0x4D, [](Dos& dos, Cpu& cpu, uint16_t) {
        cpu.regs.ax = dos.exitWord();
        dos.setExitWord(0);
        return Reply::success();
    });
    // 50h, 51h and 62h: DOS 2 serves them through the ordinary path.
    set(0x50, [](Dos& dos, Cpu& cpu, uint16_t) {
        dos.setCurrentPsp(cpu.regs.bx);
        return Reply::registers();
    }, 0, true);
    set(0x51, [](Dos&, Cpu& cpu, uint16_t psp) {
        cpu.regs.bx = psp;
        return Reply::registers();
    }, 0, true);
    set(0x52, [](Dos&, Cpu& cpu, uint16_t) {
        cpu.regs.es = KernelSegment;
        cpu.regs.bx = layout::ListOfLists;
        return Reply::registers();
    });
    set(0x58, [](Dos& dos, Cpu& cpu, uint16_t) { return dos.allocationStrategy(cpu); });
    set(0x5D, [](Dos&, Cpu& cpu, uint16_t) {
        if (cpu.regs.al() != 0x06) return Reply::unknown();
        // The swappable data area: all of it must be saved to call DOS
        // from inside DOS, and all of it when DOS is idle, as the model
        // keeps nothing beyond it there (DOS's stacks are the host's).
        cpu.regs.ds = KernelSegment;
        cpu.regs.si = layout::Flags;
        cpu.regs.cx = sizeof(SwappableArea);
        cpu.regs.dx = sizeof(SwappableArea);
        return Reply::success();
    }, 300);
    set(0x62, [](Dos&, Cpu& cpu, uint16_t psp) {
        cpu.regs.bx = psp;
        return Reply::registers();
    }, 300, true);
    set(0x64, [](Dos&, Cpu&, uint16_t) { return Reply::registers(); }, 300, true);
    set(0x66, [](Dos& dos, Cpu& cpu, uint16_t) { return dos.codePageFunction(cpu); }, 330);
    table[0x30].stack = table[0x59].stack = Stack::DiskOutsideCriticalError;
    // DOS 2.x dispatches 50h and 51h as it does the character functions, so
    // a critical-error handler may call them; 3.0 serves them before any
    // stack (fastFunction), and this is never asked there.
    table[0x50].stack = table[0x51].stack = Stack::Console;
    return table;
}

const std::array<Dos::Function, 256> Dos::functions_ = Dos::functionTable();

[[gnu::always_inline]] inline bool Dos::fastFunction(Cpu& cpu) {
    // DOS 3+ serves these before it touches its stacks or InDOS, so they are
    // safe from any interrupt handler.
    const Function& f = functions_[cpu.regs.ah()];
    if (!f.fast || !version3()) [[likely]]
        return false;
    f.serve(*this, cpu, currentPsp());
    return true;
}

std::optional<Dos::DosStack> Dos::stackFor(uint8_t function, uint8_t errorMode) const {
    switch (functions_[function].stack) {
    case FunctionStack::Console:
        [[unlikely]] return errorMode != 0 ? DosStack::CriticalError : DosStack::Console;
    case FunctionStack::DiskOutsideCriticalError:
        // A critical-error handler may also ask for the version and the
        // extended error; neither needs a stack.
        if (errorMode != 0) [[unlikely]]
            return std::nullopt;
        return DosStack::Disk;
    case FunctionStack::Disk: break;
    }
    return DosStack::Disk;
}

// Holds one of DOS's stacks for the length of a function. Every INT 21h
// call takes one, so the claim is inline and only the fault is not.
class Dos::StackClaim {
public:
    StackClaim(Dos& dos, std::optional<DosStack> stack, uint8_t function, uint8_t subfunction) {
        if (!stack) [[unlikely]]
            return;
        StackUse* const use = dos.stacks_.data() + size_t(*stack);
        if (use->busy) [[unlikely]]
            reentered(dos, use, function, subfunction);
        *use = StackUse{true, function, subfunction};
        use_ = use;
    }
    ~StackClaim() {
        if (use_ != nullptr) use_->busy = false;
    }
    StackClaim(const StackClaim&) = delete;
    StackClaim& operator=(const StackClaim&) = delete;

private:
    // Given the stack's use rather than the stack, so the common path keeps
    // nothing else for it.
    [[noreturn, gnu::noinline, gnu::cold]] static void reentered(const Dos& dos, const StackUse* use,
                                                              uint8_t function, uint8_t subfunction) {
        static constexpr const char* names[] = {"console", "critical-error", "disk"};
        char text[200];
        std::snprintf(text, sizeof text,
                      "DOS re-entered: INT 21h function %02Xh (AL=%02Xh) needs DOS's %s stack, which INT 21h "
                      "function %02Xh (AL=%02Xh) is using",
                      function, subfunction, names[use - dos.stacks_.data()], use->function, use->subfunction);
        throw MachineFault(std::string(text) + "\n  " + dos.board_.cpu.describe());
    }

    StackUse* use_ = nullptr;
};

void Dos::int21(Cpu& cpu) {
    if (fastFunction(cpu)) return;
    cpu.sti();
    const FarPtr frame = cpu.regs.stackTop();
    // The registers as the function was called: kept for a ^C, which
    // starts the function again.
    Registers entry;
    copyByWords(cpu.regs, entry);
    for (;;) {
        if (serve(cpu)) return;
        // ^C: DOS has left its stack and InDOS; INT 23h decides.
        cpu.regs = entry;
        if (cpu.regs.stackTop() != frame) throw MachineFault("INT 21h lost its frame\n  " + cpu.describe());
        inDosByte() = 0;
        errorModeByte() = 0;
        for (uint8_t ch : {'^', 'C', '\r', '\n'}) consoleOut(ch);
        cpu.regs.setCarry(false);
        cpu.interrupt(0x23);
        // An IRET (CF as it was, clear) asks for the function again, with
        // the registers the handler left; CF set asks for the abort.
        if (cpu.regs.carry()) terminate(ExitType::ControlC, 0);
        entry = cpu.regs;
    }
}

// The function's entry in the table, if this version has it; what names no
// function goes to unknownFunction.
inline Dos::Reply Dos::dispatch(Cpu& cpu, uint16_t psp) {
    const Function& f = functions_[cpu.regs.ah()];
    if (versionNumber() < f.since) [[unlikely]]
        return unknownFunction(cpu);
    const Reply reply = f.serve(*this, cpu, psp);
    if (reply.kind == Reply::Kind::Unknown) [[unlikely]]
        return unknownFunction(cpu);
    return reply;
}

// The caller's registers on its own stack, where INT 24h handlers and the
// return from a child find them (PSP:2Eh points at them): AX, BX, CX, DX,
// SI, DI, BP, DS and ES from the lowest address up, as PUSH ES, DS, BP, DI,
// SI, DX, CX, BX, AX leave them. With room for all nine below SP in one
// piece they go in one go, each read as one word (see SavedRegisterBytes).
// Otherwise they go as the pushes do, so a stack that wraps faults at the
// push that wraps.
[[gnu::always_inline]] inline void Dos::pushCallerRegisters(Cpu& cpu) {
    Registers& r = cpu.regs;
    if (r.sp >= SavedRegisterBytes) [[likely]] {
        if (uint8_t* at = board_.memory.contiguousOrNull(FarPtr(r.ss, uint16_t(r.sp - SavedRegisterBytes)),
                                                         SavedRegisterBytes)) {
            Memory::storeLe16(at + 0, Cpu::wordOf(r.ax));
            Memory::storeLe16(at + 2, Cpu::wordOf(r.bx));
            Memory::storeLe16(at + 4, Cpu::wordOf(r.cx));
            Memory::storeLe16(at + 6, Cpu::wordOf(r.dx));
            Memory::storeLe16(at + 8, Cpu::wordOf(r.si));
            Memory::storeLe16(at + 10, Cpu::wordOf(r.di));
            Memory::storeLe16(at + 12, Cpu::wordOf(r.bp));
            Memory::storeLe16(at + 14, Cpu::wordOf(r.ds));
            Memory::storeLe16(at + 16, Cpu::wordOf(r.es));
            r.sp = uint16_t(r.sp - SavedRegisterBytes);
            return;
        }
    }
    pushCallerRegistersOneByOne(cpu);
}

[[gnu::always_inline]] inline bool Dos::serve(Cpu& cpu) {
    // The caller's registers, as they are until the function changes them.
    const Registers& entry = cpu.regs;
    const uint8_t function = entry.ah();
    const KernelBytes kernel = kernelBytes();
    const StackClaim claim(*this, stackFor(function, kernel.errorMode), function, entry.al());
    pushCallerRegisters(cpu);
    const FarPtr saved = cpu.regs.stackTop();
    if (const uint16_t psp = kernel.currentPsp; psp != 0) {
        // SS and SP read again a word each (see SavedRegisterBytes).
        FarField& field = board_.memory.at<Psp>(FarPtr(psp, 0)).savedStack;
        Memory::storeLe16(field.offset.b, Cpu::wordOf(cpu.regs.sp));
        Memory::storeLe16(field.segment.b, Cpu::wordOf(cpu.regs.ss));
    }
    ++kernel.inDos;
    if (function > 0x0C) kernel.errorMode = 0;
    try {
        if (function > 0x0C && kernel.breakChecking != 0) checkBreak();
        const Reply reply = dispatch(cpu, kernel.currentPsp);
        switch (reply.kind) {
        case Reply::Kind::Registers: break;
        case Reply::Kind::Success: cpu.regs.setCarry(false); break;
        case Reply::Kind::Failure:
            cpu.regs.ax = reply.error;
            cpu.regs.setCarry(true);
            break;
        case Reply::Kind::Unknown: break;   // dispatch() has answered it
        }
    } catch (const BreakRequested&) {
        return false;
    }
    if (cpu.regs.stackTop() != saved)
        throw MachineFault("INT 21h function " + std::to_string(function) + " left the caller's stack moved\n  " +
                           cpu.describe());
    cpu.regs.sp = uint16_t(cpu.regs.sp + SavedRegisterBytes);
    if (kernel.inDos > 0) --kernel.inDos;
    return true;
}

Dos::Reply Dos::unknownFunction(Cpu& cpu) {
    // Beyond the last function, and among the old character and FCB
    // functions, DOS answers AL = 0 and no carry; newer ones fail.
    const uint8_t last = version_.major < 3 ? 0x57 : version_.major == 3 ? 0x65 : 0x6C;
    if (cpu.regs.ah() > last || cpu.regs.ah() < 0x30) {
        cpu.regs.setAl(0);
        return Reply::registers();
    }
    return Reply::failure(DosError::InvalidFunction);
}

// 6601h: BX the active page, DX the system page. 6602h: select page BX;
// only the pages the front ends can draw are "prepared".
Dos::Reply Dos::codePageFunction(Cpu& cpu) {
    Registers& r = cpu.regs;
    switch (r.al()) {
    case 0x01:
        r.bx = displayCodePage_;
        r.dx = systemCodePage_;
        return Reply::success();
    case 0x02:
        if (!codePageSupported(r.bx)) return Reply::failure(DosError::FileNotFound);
        displayCodePage_ = r.bx;
        return Reply::success();
    default:
        return Reply::failure(DosError::InvalidFunction);
    }
}

Dos::Reply Dos::breakFunction(Cpu& cpu) {
    Registers& r = cpu.regs;
    const uint8_t subfunction = r.al();
    if (subfunction == 0x00) {
        r.setDl(breakByte());
    } else if (subfunction == 0x01) {
        breakByte() = r.dl() & 1;
    } else if (subfunction == 0x02 && version_.major >= 4) {
        const uint8_t old = breakByte();
        breakByte() = r.dl() & 1;
        r.setDl(old);
    } else if (subfunction == 0x05 && version_.major >= 4) {
        r.setDl(3);  // booted from C:
    } else if (subfunction == 0x06 && version_.major >= 5) {
        r.setBl(version_.major);
        r.setBh(version_.minor);
        r.dx = 0;
    } else {
        r.setAl(0xFF);
    }
    return Reply::registers();
}

// ---- critical errors ------------------------------------------------------------

Dos::CriticalAnswer Dos::criticalError(uint8_t ahBits, uint8_t drive, uint8_t errorCode) {
    // No second INT 24h from inside the first.
    if (errorMode() != 0) return version3() ? CriticalAnswer::Fail : CriticalAnswer::Ignore;

    Cpu& cpu = board_.cpu;
    const Registers saved = cpu.regs;
    const bool character = (ahBits & 0x80) != 0;
    cpu.regs.setAh(ahBits);
    cpu.regs.setAl(drive);
    cpu.regs.di = errorCode;
    cpu.regs.bp = KernelSegment;
    cpu.regs.si = character ? layout::ConsoleDevice : layout::DiskDevice;
    if (inDosByte() > 0) --inDosByte();
    errorModeByte() = 1;
    cpu.interrupt(0x24);
    const uint8_t answer = cpu.regs.al();
    cpu.regs = saved;
    errorModeByte() = 0;
    ++inDosByte();

    CriticalAnswer result = CriticalAnswer::Abort;
    if (!version3()) {
        result = answer == 1 ? CriticalAnswer::Retry : answer == 2 ? CriticalAnswer::Abort : CriticalAnswer::Ignore;
    } else {
        const bool failAllowed = (ahBits & 0x08) != 0;
        const bool retryAllowed = (ahBits & 0x10) != 0;
        const bool ignoreAllowed = (ahBits & 0x20) != 0;
        const CriticalAnswer fail = failAllowed ? CriticalAnswer::Fail : CriticalAnswer::Abort;
        switch (answer) {
        case 0: result = ignoreAllowed ? CriticalAnswer::Ignore : fail; break;
        case 1: result = retryAllowed ? CriticalAnswer::Retry : fail; break;
        case 2: result = CriticalAnswer::Abort; break;
        case 3: result = fail; break;
        default: result = CriticalAnswer::Abort; break;
        }
    }
    if (result == CriticalAnswer::Abort) {
        // An abort while the program is already being ended (closing its
        // files) cannot end it twice.
        if (abortInProgress_) return CriticalAnswer::Fail;
        // Nor can it end a process that is not there yet (the host loading
        // the first program).
        if (currentPsp() == 0) return CriticalAnswer::Fail;
        terminate(ExitType::CriticalError, 0);
    }
    return result;
}

}  // namespace pc
