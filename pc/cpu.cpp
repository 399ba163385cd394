#include "pc/cpu.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "pc/fault.h"

namespace pc {

namespace {

std::string farText(FarPtr p) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", p.segment, p.offset);
    return text;
}

}  // namespace

void Cpu::registerRoutine(FarPtr at, RoutineOwner owner, RoutineKind kind, Routine routine,
                          std::string name) {
    if (owner.kind == RoutineOwner::Kind::Program && placementCheck_) placementCheck_(at, owner, name);
    std::unique_ptr<Entry>& slot = routines_[memory_.resolve(at).value];
    retire(std::move(slot));
    slot = std::make_unique<Entry>(Entry{owner, kind, std::move(routine), std::move(name)});
}

void Cpu::dropRoutinesIn(Linear begin, Linear end) {
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->first >= begin.value && it->first < end.value) {
            retire(std::move(it->second));
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
}

const Cpu::Entry* Cpu::lookUpInMap(uint32_t linear) {
    auto found = routines_.find(linear);
    if (found == routines_.end()) return nullptr;
    RecentRoutine& recent = recent_[(linear ^ linear >> 7) % recent_.size()];
    recent = RecentRoutine{linear, found->second.get()};
    return recent.entry;
}

void Cpu::retire(std::unique_ptr<Entry> entry) {
    recent_.fill(RecentRoutine{});
    routes_.fill(Route{});
    // A routine replaced or freed while routines run may be one of them: it
    // is kept until the outermost returns.
    if (entry && depth_ > 0) {
        retired_.push_back(std::move(entry));
        retiredWaiting_ = true;
    }
}

bool Cpu::hasRoutineAt(FarPtr at) const {
    return routines_.contains(memory_.resolve(at).value);
}

std::string Cpu::routineNameAt(FarPtr at) const {
    auto it = routines_.find(memory_.resolve(at).value);
    return it == routines_.end() ? std::string() : it->second->name;
}

// Inlined into each control transfer below, so that every one of them gets
// the checks for its own kind of frame and no call of its own.
[[gnu::always_inline]] inline void Cpu::enter(FarPtr target, bool pushedFlags, uint16_t returnCs,
                                              uint16_t returnIp, Pushed pushed) {
    enter(target, lookUp(memory_.resolve(target).value), pushedFlags, returnCs, returnIp, pushed);
}

// `entry` is the routine at target, or null; `pushed` what pushFrame gave
// for the frame just pushed.
[[gnu::always_inline]] inline void Cpu::enter(FarPtr target, const Entry* entry, bool pushedFlags,
                                              uint16_t returnCs, uint16_t returnIp, Pushed pushed) {
    // Alive even if its memory is freed meanwhile: see retire().
    if (entry == nullptr) [[unlikely]]
        noRoutineFault(target);
    if (depth_ >= NestingLimit) [[unlikely]]
        nestingFault(entry->name, target);
    const bool interruptKind = entry->kind != RoutineKind::Far;
    if (interruptKind != pushedFlags) [[unlikely]]
        entryKindFault(entry->name, pushedFlags);

    // Only a frame with FLAGS keeps its bytes for setFrameFlag: in a far
    // routine it faults.
    uint8_t* const frameBytes = pushed.bytes;
    const InnerFrame frame{pushed.at, pushedFlags, pushedFlags ? frameBytes : nullptr};
    regs.cs = target.segment;
    regs.ip = target.offset;

    // The outer routine's frame comes back for setFrameFlag however this
    // one ends (a fault, power-off and ^C unwind through here).
    struct Nesting {
        Cpu& cpu;
        const InnerFrame* outer;
        ~Nesting() { cpu.leave(outer); }
    } nesting{*this, inner_};
    ++depth_;
    inner_ = &frame;

    entry->routine(*this);

    if (regs.stackTop() != frame.at) [[unlikely]]
        unbalancedFault(entry->name, frame.at);
    // SS:SP is where the frame was pushed, so its bytes are where they were
    // then (kept only where A20 cannot move them).
    Frame popped;
    if (frameBytes != nullptr) [[likely]] {
        popped = Frame{loadWord(frameBytes), loadWord(frameBytes + 2), pushedFlags ? loadWord(frameBytes + 4) : uint16_t(0)};
        regs.sp = uint16_t(regs.sp + (pushedFlags ? 6 : 4));
    } else {
        popped = popFrame(pushedFlags);
    }
    if (popped.cs != returnCs || popped.ip != returnIp) [[unlikely]]
        overwrittenFault(entry->name, FarPtr(popped.cs, popped.ip), FarPtr(returnCs, returnIp));
    if (pushedFlags) {
        const uint16_t stacked = popped.flags;
        if (entry->kind == RoutineKind::Interrupt)
            regs.flags = stacked;
        else
            regs.flags = uint16_t((stacked & ~(CarryFlag | ZeroFlag)) | (regs.flags & (CarryFlag | ZeroFlag)));
    }
    regs.cs = returnCs;
    regs.ip = returnIp;
}

// The return address and FLAGS are read as single words: the caller has
// just set some of the registers one by one, and a wider read of them
// would wait for those stores.
void Cpu::interrupt(uint8_t vectorNumber) {
    const uint16_t flags = wordOf(regs.flags), cs = wordOf(regs.cs), ip = wordOf(regs.ip);
    const Pushed pushed = pushFrame(flags, cs, ip);
    regs.flags = uint16_t(flags & ~(InterruptFlag | TrapFlag));
    // The routine the vector named last time is taken when the vector still
    // holds the same far address. Its slot is found from the vector number
    // alone, so the routine is fetched while the vector is still being read.
    const uint32_t named = Memory::loadLe32(low_ + uint32_t(vectorNumber) * 4);
    const FarPtr target = FarPtr::fromVectorDword(named);
    Route& route = routes_[vectorNumber];
    const Entry* entry = route.entry;
    if (entry == nullptr || route.vector != named) [[unlikely]]
        entry = routeFor(route, named);
    enter(target, entry, true, cs, ip, pushed);
    // The time the INT and its IRET take passes on the way out, where the
    // machine also delivers what is pending (the time hook polls).
    if (passQuietly(SoftwareInterruptClocks)) [[likely]]
        return;
    if (timeHook_)
        timeHook_(SoftwareInterruptClocks);
    else
        poll();
}

const Cpu::Entry* Cpu::routeFor(Route& route, uint32_t named) {
    const FarPtr target = FarPtr::fromVectorDword(named);
    const Entry* entry = lookUp(memory_.resolve(target).value);
    // Below 1 MiB the address is the same whatever A20 is, so the far
    // address alone keys the slot; above, the look-up runs every time.
    if (entry != nullptr && target.linearUnwrapped().value < Memory::ConventionalBytes) route = Route{named, entry};
    return entry;
}

void Cpu::callInterruptHandler(FarPtr target) {
    const uint16_t flags = wordOf(regs.flags), cs = wordOf(regs.cs), ip = wordOf(regs.ip);
    enter(target, true, cs, ip, pushFrame(flags, cs, ip));
}

void Cpu::farCall(FarPtr target) {
    const uint16_t cs = wordOf(regs.cs), ip = wordOf(regs.ip);
    enter(target, false, cs, ip, pushFrame(cs, ip));
}

void Cpu::setFrameFlagInPlace(Flag f, bool on) {
    if (inner_ == nullptr || !inner_->flags) [[unlikely]]
        noFrameFault();
    const FarPtr at = inner_->at.plusWrapped(4);
    const uint16_t stacked = memory_.readWord(at);
    memory_.writeWord(at, uint16_t(on ? (stacked | f) : (stacked & ~f)));
    regs.setFlag(f, on);
}

void Cpu::noFrameFault() const { fault("setFrameFlag outside an interrupt frame"); }

void Cpu::noRoutineFault(FarPtr target) const {
    fault("call to " + farText(target) + ", which holds no routine");
}

void Cpu::entryKindFault(const std::string& name, bool pushedFlags) const {
    fault(name + (pushedFlags ? " (a far routine) entered with an interrupt frame"
                              : " (an interrupt routine) entered by a plain far call"));
}

void Cpu::unbalancedFault(const std::string& name, FarPtr frame) const {
    fault(name + " returned with SS:SP " + farText(regs.stackTop()) + ", its frame is at " + farText(frame));
}

void Cpu::overwrittenFault(const std::string& name, FarPtr returnsTo, FarPtr calledFrom) const {
    fault(name + " returns to " + farText(returnsTo) + ", called from " + farText(calledFrom) +
          ": its frame was overwritten");
}

void Cpu::stackWrapFault() const {
    fault("a push at " + farText(regs.stackTop()) + " wraps the stack through offset 0");
}

void Cpu::nestingFault(const std::string& name, FarPtr target) const {
    fault("interrupts and calls nested past the limit of " + std::to_string(NestingLimit) + " on entering " + name +
          " at " + farText(target));
}

void Cpu::fault(const std::string& what) const {
    throw MachineFault(what + "\n  " + describe());
}

void Cpu::preservedFault(const Registers& before, uint16_t results, FarPtr handler, uint8_t vector) const {
    static constexpr const char* names[] = {"AX", "BX", "CX", "DX", "SI", "DI", "BP",
                                            "SP", "CS", "IP", "DS", "ES", "SS", "FLAGS"};
    const uint16_t changed = uint16_t(changedRegisters(before, regs) & ~results);
    const uint16_t values[][2] = {{before.ax, regs.ax}, {before.bx, regs.bx}, {before.cx, regs.cx},
                                  {before.dx, regs.dx}, {before.si, regs.si}, {before.di, regs.di},
                                  {before.bp, regs.bp}, {before.sp, regs.sp}, {before.cs, regs.cs},
                                  {before.ip, regs.ip}, {before.ds, regs.ds}, {before.es, regs.es},
                                  {before.ss, regs.ss}, {before.flags, regs.flags}};
    std::string list;
    for (size_t i = 0; i < std::size(names); ++i) {
        if ((changed & (1u << i)) == 0) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%s%s %04X -> %04X", list.empty() ? "" : ", ", names[i], values[i][0],
                      values[i][1]);
        list += text;
    }
    std::string name = routineNameAt(handler);
    if (name.empty()) name = "(no routine now)";
    char what[16];
    std::snprintf(what, sizeof what, "INT %02Xh", vector);
    fault("the " + std::string(what) + " handler " + name + " at " + farText(handler) + " changed " + list);
}

std::string Cpu::describe() const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X BP=%04X SP=%04X "
                  "CS=%04X IP=%04X DS=%04X ES=%04X SS=%04X FL=%04X depth=%d",
                  regs.ax, regs.bx, regs.cx, regs.dx, regs.si, regs.di, regs.bp, regs.sp, regs.cs, regs.ip,
                  regs.ds, regs.es, regs.ss, regs.flags, depth_);
    return text;
}

}  // namespace pc
