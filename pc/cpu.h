// The processor as the programs see it: the registers they pass values in,
// the flags (IF above all), the stack in PC memory, INT through the vector
// table and far calls to addresses that hold host routines.
//
// There is no instruction interpreter. A program is host code; its interrupt
// handlers and entry points are host routines registered at far addresses.
// INT n reads the vector from 0000:n*4 and runs whatever routine that address
// names, with the frame an 8086 would push (FLAGS, CS, IP) really pushed on
// SS:SP. So chaining through a saved vector, a handler hooked later seeing a
// key first, and removal's vector check all work on real addresses.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "pc/devices/pic.h"
#include "pc/memory.h"
#include "pc/scheduler.h"

namespace pc {

enum Flag : uint16_t {
    CarryFlag = 0x0001,
    ZeroFlag = 0x0040,
    SignFlag = 0x0080,
    TrapFlag = 0x0100,
    InterruptFlag = 0x0200,
    DirectionFlag = 0x0400,
};

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0, sp = 0;
    uint16_t cs = 0, ip = 0, ds = 0, es = 0, ss = 0;
    uint16_t flags = 0x0002;  // bit 1 always reads 1 on an 8086

    uint8_t al() const { return uint8_t(ax); }
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | v << 8); }
    void setBl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void setBh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | v << 8); }
    void setCl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void setCh(uint8_t v) { cx = uint16_t((cx & 0x00FF) | v << 8); }
    void setDl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
    void setDh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | v << 8); }

    bool flag(Flag f) const { return (flags & f) != 0; }
    void setFlag(Flag f, bool on) { flags = uint16_t(on ? (flags | f) : (flags & ~f)); }
    bool carry() const { return flag(CarryFlag); }
    void setCarry(bool on) { setFlag(CarryFlag, on); }
    bool zero() const { return flag(ZeroFlag); }
    void setZero(bool on) { setFlag(ZeroFlag, on); }
    bool interruptsEnabled() const { return flag(InterruptFlag); }

    FarPtr stackTop() const { return FarPtr(ss, sp); }
};
// Fourteen words and no padding: copied and compared as words.
static_assert(sizeof(Registers) == 14 * sizeof(uint16_t) && std::is_trivially_copyable_v<Registers>);

// How a routine returns, which decides what it pops.
enum class RoutineKind : uint8_t {
    Interrupt,        // IRET: IP, CS and FLAGS popped, FLAGS restored as pushed
    InterruptStatus,  // IRET with CF and ZF as the routine left them (a service's
                      // status, as DOS and the BIOS patch the stacked FLAGS)
    Far,              // RETF: IP and CS popped, FLAGS as the routine left them
};

// Who a routine belongs to: the BIOS, DOS, or the program whose memory block
// holds it. Routines of a program go when its memory is released.
struct RoutineOwner {
    enum class Kind : uint8_t { Bios, Dos, Program } kind = Kind::Bios;
    uint16_t segment = 0;  // the program's PSP for Kind::Program
};

// Registers named in checks: the ones an interrupt handler must give back
// as it found them, less those that a service returns its results in.
enum RegisterBit : uint16_t {
    RegisterAx = 1 << 0, RegisterBx = 1 << 1, RegisterCx = 1 << 2, RegisterDx = 1 << 3,
    RegisterSi = 1 << 4, RegisterDi = 1 << 5, RegisterBp = 1 << 6, RegisterSp = 1 << 7,
    RegisterCs = 1 << 8, RegisterIp = 1 << 9, RegisterDs = 1 << 10, RegisterEs = 1 << 11,
    RegisterSs = 1 << 12, RegisterFlags = 1 << 13,
};
inline constexpr uint16_t NoRegisters = 0;

class Cpu;
using Routine = std::function<void(Cpu&)>;

// Port I/O is answered by the machine's devices.
class PortBus {
public:
    virtual ~PortBus() = default;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
};

class Cpu {
public:
    // What host code costs on the virtual clock, so that timer ticks can fall
    // between two calls of a handler as they do on a PC. Counted in PIT
    // clocks (4 cycles of a 4.77 MHz 8088 each): INT n with its IRET takes
    // about 75 cycles, IN or OUT about 12.
    static constexpr uint64_t SoftwareInterruptClocks = 19;
    static constexpr uint64_t PortAccessClocks = 3;
    // Interrupts and far calls nested deeper than this are a runaway (a
    // handler that re-enters itself), not a program: a machine fault instead
    // of a host stack overflow.
    static constexpr int NestingLimit = 96;

    explicit Cpu(Memory& memory) : memory_(memory), low_(memory.lowBytes(Linear(0))) {}
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    Registers regs;
    Memory& memory() { return memory_; }

    // ---- routines at far addresses --------------------------------------
    // A program's routine must lie in memory that program owns; the check
    // (set by DOS, which keeps the memory blocks) throws a MachineFault when
    // it does not.
    void registerRoutine(FarPtr at, RoutineOwner owner, RoutineKind kind, Routine routine,
                         std::string name);
    using PlacementCheck = std::function<void(FarPtr at, const RoutineOwner& owner, const std::string& name)>;
    void setPlacementCheck(PlacementCheck check) { placementCheck_ = std::move(check); }
    // Drops every routine whose address lies in [begin, end): called when the
    // memory that holds them is released.
    void dropRoutinesIn(Linear begin, Linear end);
    bool hasRoutineAt(FarPtr at) const;
    // The registered name of the routine at an address, or "" when none.
    std::string routineNameAt(FarPtr at) const;

    // ---- control transfers ----------------------------------------------
    // Software INT n: FLAGS, CS, IP pushed, IF and TF cleared, then the
    // routine that vector n names. Afterwards the poll hook runs, so pending
    // hardware interrupts are delivered on the way out of every service.
    void interrupt(uint8_t vector);
    // What a handler does to chain: PUSHF, then a far call to the saved
    // vector (which returns with IRET).
    void callInterruptHandler(FarPtr target);
    // A far call: CS and IP pushed; the routine returns with RETF.
    void farCall(FarPtr target);

    // The vector table lies at 0000:0000-0000:03FF, in one piece below 1 MiB.
    FarPtr vector(uint8_t n) const {
        return FarPtr::fromVectorDword(Memory::loadLe32(low_ + uint32_t(n) * 4));
    }
    void setVector(uint8_t n, FarPtr p) { memory_.writeDword(FarPtr(0, uint16_t(n * 4)), p.toVectorDword()); }

    void cli() { regs.setFlag(InterruptFlag, false); }
    void sti() { regs.setFlag(InterruptFlag, true); }

    // A little-endian word in PC memory, moved as one word when the host is
    // little-endian too.
    static void storeWord(uint8_t* to, uint16_t w) { Memory::storeLe16(to, w); }
    static uint16_t loadWord(const uint8_t* at) { return Memory::loadLe16(at); }

    // A push that would wrap SP through offset 0 is a fault.
    void push(uint16_t v) {
        if (regs.sp < 2) [[unlikely]]
            stackWrapFault();
        regs.sp = uint16_t(regs.sp - 2);
        memory_.writeWord(regs.stackTop(), v);
    }
    // The words pushed in order, pushWords(a, b, c), as that many PUSHes
    // would leave them: in one write when the stack has room below SP, else
    // push by push, so a wrap faults where it would. The count is known where
    // it is called, so the stores unroll there.
    template <std::convertible_to<uint16_t>... Words>
        requires(sizeof...(Words) > 0)
    [[gnu::always_inline]] void pushWords(Words... words) {
        constexpr uint16_t bytes = uint16_t(2 * sizeof...(Words));
        if (regs.sp >= bytes) [[likely]] {
            if (uint8_t* at = memory_.contiguousOrNull(FarPtr(regs.ss, uint16_t(regs.sp - bytes)), bytes)) {
                uint8_t* to = at + bytes;
                ((to -= 2, storeWord(to, uint16_t(words))), ...);
                regs.sp = uint16_t(regs.sp - bytes);
                return;
            }
        }
        (push(uint16_t(words)), ...);
    }
    // IP, CS and (with `flags`) FLAGS popped as that many POPs would.
    struct Frame {
        uint16_t ip, cs, flags;
    };
    Frame popFrame(bool flags) {
        const uint16_t bytes = flags ? 6 : 4;
        if (const uint8_t* at = memory_.contiguousOrNull(regs.stackTop(), bytes)) [[likely]] {
            regs.sp = uint16_t(regs.sp + bytes);
            return Frame{loadWord(at), loadWord(at + 2), flags ? loadWord(at + 4) : uint16_t(0)};
        }
        Frame frame{};
        frame.ip = pop();
        frame.cs = pop();
        if (flags) frame.flags = pop();
        return frame;
    }
    uint16_t pop() {
        const uint16_t v = memory_.readWord(regs.stackTop());
        regs.sp = uint16_t(regs.sp + 2);
        return v;
    }

    // A routine of an interrupt entry may set CF/ZF here: they are written
    // into the FLAGS word of its own frame, which IRET then restores.
    // Equivalent to RoutineKind::InterruptStatus, for routines that decide
    // at run time. The stacked word is changed through its host bytes when
    // the frame lies in one piece below 1 MiB (one above 1 MiB or across
    // the wrap goes through SS:SP, byte by byte where it must).
    void setFrameFlag(Flag f, bool on) {
        const InnerFrame* frame = inner_;
        if (frame == nullptr || frame->bytes == nullptr) [[unlikely]] {
            setFrameFlagInPlace(f, on);
            return;
        }
        uint8_t* word = frame->bytes + 4;
        const uint16_t stacked = loadWord(word);
        storeWord(word, uint16_t(on ? (stacked | f) : (stacked & ~f)));
        regs.setFlag(f, on);
    }

    // ---- ports ------------------------------------------------------------
    // Each access takes PortAccessClocks.
    void attachPorts(PortBus* bus) { ports_ = bus; }
    uint8_t in(uint16_t port) {
        const uint8_t value = ports_ ? ports_->in(port) : 0xFF;
        spendClocks(PortAccessClocks);
        return value;
    }
    void out(uint16_t port, uint8_t value) {
        if (ports_) ports_->out(port, value);
        spendClocks(PortAccessClocks);
    }

    // Runs after every software INT returns (the machine delivers pending
    // IRQs there when IF is set).
    void setPollHook(std::function<void()> hook) { pollHook_ = std::move(hook); }
    void poll() { if (pollHook_) pollHook_(); }

    // Time a stretch of guest code takes on a real processor, in PIT clocks:
    // a busy loop calls this for the loop it stands for, so a delay lasts
    // as long on the virtual clock (timers fire, IRQs are delivered when
    // IF is set) instead of passing in no time at all.
    void setTimeHook(std::function<void(uint64_t)> hook) { timeHook_ = std::move(hook); }
    void spendClocks(uint64_t pitClocks) {
        if (pitClocks > 0 && !passQuietly(pitClocks) && timeHook_) timeHook_(pitClocks);
    }
    // The time hook's common case done in place: when the time hook lets
    // `scheduler`'s time pass and then polls (Board::passTime), a stretch in
    // which no event falls due only moves the clock, and the poll has work
    // only while IF is set and `pic` holds a request. Both must outlive the
    // processor, or be detached with nullptr first.
    void setQuietClock(Scheduler* scheduler, const Pic* pic) {
        quietScheduler_ = scheduler;
        quietPic_ = pic;
    }

    // How deeply routines are nested on the host stack right now.
    int depth() const { return depth_; }

    // A one-line picture of the registers, for fault reports.
    std::string describe() const;

    // Handlers are checked, not repaired: after the handler at `handler`
    // ran for INT `vector`, every register outside `results` must hold what
    // `before` holds; else a MachineFault names the handler and the
    // registers that changed.
    //
    // Inline, so that with `results` known where it is called the check is
    // one comparison per register it covers.
    [[gnu::always_inline]] void requirePreserved(const Registers& before, uint16_t results, FarPtr handler,
                                                 uint8_t vector) const {
        if (!sameOutside(before, regs, results)) [[unlikely]]
            preservedFault(before, results, handler, vector);
    }
    // The registers that differ between a and b, as RegisterBit flags.
    static uint16_t changedRegisters(const Registers& a, const Registers& b) {
        return uint16_t((a.ax != b.ax) << 0 | (a.bx != b.bx) << 1 | (a.cx != b.cx) << 2 | (a.dx != b.dx) << 3 |
                        (a.si != b.si) << 4 | (a.di != b.di) << 5 | (a.bp != b.bp) << 6 | (a.sp != b.sp) << 7 |
                        (a.cs != b.cs) << 8 | (a.ip != b.ip) << 9 | (a.ds != b.ds) << 10 | (a.es != b.es) << 11 |
                        (a.ss != b.ss) << 12 | (a.flags != b.flags) << 13);
    }
    // Whether a and b agree in every register outside `results`, compared a
    // word at a time. b is the processor's registers just after an INT
    // returned, which wrote SP, FLAGS, CS and IP singly; reading them back
    // as a wider block (a copy, memcmp or vector load) would wait for those
    // stores to drain, so each of b's words is read as the word it was
    // written as (volatile: GCC would merge plain field reads again).
    [[gnu::always_inline]] static bool sameOutside(const Registers& a, const Registers& b, uint16_t results) {
        uint32_t differ = 0;
        auto check = [&](uint16_t bit, uint16_t x, const uint16_t& y) __attribute__((always_inline)) {
            if ((results & bit) == 0) differ |= uint32_t(x ^ wordOf(y));
        };
        check(RegisterAx, a.ax, b.ax);
        check(RegisterBx, a.bx, b.bx);
        check(RegisterCx, a.cx, b.cx);
        check(RegisterDx, a.dx, b.dx);
        check(RegisterSi, a.si, b.si);
        check(RegisterDi, a.di, b.di);
        check(RegisterBp, a.bp, b.bp);
        check(RegisterSp, a.sp, b.sp);
        check(RegisterCs, a.cs, b.cs);
        check(RegisterIp, a.ip, b.ip);
        check(RegisterDs, a.ds, b.ds);
        check(RegisterEs, a.es, b.es);
        check(RegisterSs, a.ss, b.ss);
        check(RegisterFlags, a.flags, b.flags);
        return differ == 0;
    }
    // One register read as one 16-bit load, never merged with its
    // neighbours into a wider one.
    [[gnu::always_inline]] static uint16_t wordOf(const uint16_t& field) { return *static_cast<const volatile uint16_t*>(&field); }

private:
    struct Entry {
        RoutineOwner owner;
        RoutineKind kind;
        Routine routine;
        std::string name;
    };
    // Where a frame was pushed: SS:SP after the push, and the frame's host
    // bytes as InnerFrame keeps them (or null).
    struct Pushed {
        FarPtr at;
        uint8_t* bytes;
    };
    // Runs the routine at target with the frame already pushed; pops the frame
    // according to the routine's kind. `pushedFlags` tells whether the frame
    // has a FLAGS word (INT, PUSHF + CALL FAR) or not (CALL FAR); the frame
    // returns to returnCs:returnIp, the CS:IP it holds.
    inline void enter(FarPtr target, bool pushedFlags, uint16_t returnCs, uint16_t returnIp, Pushed pushed);
    inline void enter(FarPtr target, const Entry* entry, bool pushedFlags, uint16_t returnCs, uint16_t returnIp,
                      Pushed pushed);
    [[noreturn]] void fault(const std::string& what) const;
    // The faults of enter() and the stack, out of the way of the common path.
    [[noreturn, gnu::noinline, gnu::cold]] void stackWrapFault() const;
    [[noreturn, gnu::noinline, gnu::cold]] void nestingFault(const std::string& name, FarPtr target) const;
    [[noreturn, gnu::noinline, gnu::cold]] void noRoutineFault(FarPtr target) const;
    [[noreturn, gnu::noinline, gnu::cold]] void noFrameFault() const;
    [[noreturn, gnu::noinline, gnu::cold]] void entryKindFault(const std::string& name, bool pushedFlags) const;
    [[noreturn, gnu::noinline, gnu::cold]] void unbalancedFault(const std::string& name, FarPtr frame) const;
    [[noreturn, gnu::noinline, gnu::cold]] void overwrittenFault(const std::string& name, FarPtr returnsTo,
                                                                 FarPtr calledFrom) const;
    [[noreturn]] void preservedFault(const Registers& before, uint16_t results, FarPtr handler,
                                     uint8_t vector) const;
    // setFrameFlag for a frame it cannot change through its host bytes: one
    // at the very end of its segment, across or above 1 MiB, or none at all.
    [[gnu::noinline]] void setFrameFlagInPlace(Flag f, bool on);

    // The innermost frame a routine was entered with, kept on the host
    // stack by enter(). `bytes` are the host bytes of a frame with FLAGS
    // when it lies in one piece at or below 1 MiB, where neither A20 nor a
    // wrap can move it; else null, and setFrameFlag goes through `at`.
    struct InnerFrame {
        FarPtr at;       // SS:SP just after the push: IP, CS (and FLAGS) from here
        bool flags;      // pushed with FLAGS (INT, PUSHF + CALL FAR)
        uint8_t* bytes;
    };
    // Pushes the words of a frame, words[0] deepest, as that many PUSHes
    // would.
    template <std::convertible_to<uint16_t>... Words>
    [[gnu::always_inline]] Pushed pushFrame(Words... words) {
        constexpr uint16_t bytes = uint16_t(2 * sizeof...(Words));
        const uint16_t sp = regs.sp, ss = regs.ss;
        const uint32_t linear = uint32_t(ss) * 16 + uint16_t(sp - bytes);
        if (sp >= bytes && linear + bytes <= Memory::ConventionalBytes) [[likely]] {
            uint8_t* const at = low_ + linear;
            uint8_t* to = at + bytes;
            ((to -= 2, storeWord(to, uint16_t(words))), ...);
            regs.sp = uint16_t(sp - bytes);
            return Pushed{FarPtr(ss, uint16_t(sp - bytes)), at};
        }
        pushWords(words...);
        return Pushed{FarPtr(wordOf(regs.ss), wordOf(regs.sp)), nullptr};
    }

    Memory& memory_;
    // memory_.lowBytes(Linear(0)): the bytes never move, and a frame or a
    // vector below 1 MiB is reached from here without loading them.
    uint8_t* const low_;
    PortBus* ports_ = nullptr;
    std::function<void()> pollHook_;
    PlacementCheck placementCheck_;
    std::function<void(uint64_t)> timeHook_;
    Scheduler* quietScheduler_ = nullptr;
    const Pic* quietPic_ = nullptr;
    // Lets `clocks` pass as the time hook would, when no event falls due
    // in them; false, with nothing done, otherwise (or with no quiet clock).
    [[gnu::always_inline]] bool passQuietly(uint64_t clocks) {
        if (quietScheduler_ == nullptr || !quietScheduler_->passQuietly(clocks)) [[unlikely]]
            return false;
        // FLAGS read as the word the pop has just stored.
        if ((wordOf(regs.flags) & InterruptFlag) != 0 && quietPic_->pendingRequest() >= 0) [[unlikely]]
            poll();
        return true;
    }
    // The routine at a linear address, or null; the addresses entered last
    // are kept in a small table before the map (every INT comes here).
    const Entry* lookUp(uint32_t linear) {
        const RecentRoutine& recent = recent_[(linear ^ linear >> 7) % recent_.size()];
        if (recent.entry != nullptr && recent.linear == linear) [[likely]]
            return recent.entry;
        return lookUpInMap(linear);
    }
    const Entry* lookUpInMap(uint32_t linear);
    // Takes a routine out of use; forgets every kept address.
    void retire(std::unique_ptr<Entry> entry);
    struct RecentRoutine {
        uint32_t linear = 0;
        const Entry* entry = nullptr;
    };
    std::array<RecentRoutine, 32> recent_{};
    // Per vector, the far address INT n went to last and its routine, kept
    // only for an address below 1 MiB; emptied with recent_ whenever a
    // routine is registered or dropped.
    struct Route {
        uint32_t vector = 0;  // as the vector table holds it
        const Entry* entry = nullptr;
    };
    std::array<Route, 256> routes_{};
    // The routine of vector `named` when its slot does not hold it; fills
    // the slot where it may.
    [[gnu::noinline]] const Entry* routeFor(Route& route, uint32_t named);

    std::unordered_map<uint32_t, std::unique_ptr<Entry>> routines_;
    std::vector<std::unique_ptr<Entry>> retired_;
    bool retiredWaiting_ = false;  // !retired_.empty()
    // The end of a routine: one level out, its frame gives way to the outer
    // one, and what was retired meanwhile goes once the outermost returns.
    [[gnu::always_inline]] void leave(const InnerFrame* outer) {
        inner_ = outer;
        if (--depth_ == 0 && retiredWaiting_) [[unlikely]] {
            retired_.clear();
            retiredWaiting_ = false;
        }
    }
    int depth_ = 0;
    // The innermost frame, for setFrameFlag; null outside every routine.
    const InnerFrame* inner_ = nullptr;
};

}  // namespace pc
