#include "pc/cpu.h"

#include <cstdio>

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
    routines_[memory_.resolve(at).value] =
        std::make_shared<Entry>(Entry{owner, kind, std::move(routine), std::move(name)});
}

void Cpu::dropRoutinesIn(Linear begin, Linear end) {
    std::erase_if(routines_, [&](const auto& item) {
        return item.first >= begin.value && item.first < end.value;
    });
}

bool Cpu::hasRoutineAt(FarPtr at) const {
    return routines_.contains(memory_.resolve(at).value);
}

std::string Cpu::routineNameAt(FarPtr at) const {
    auto it = routines_.find(memory_.resolve(at).value);
    return it == routines_.end() ? std::string() : it->second->name;
}

void Cpu::push(uint16_t v) {
    regs.sp = uint16_t(regs.sp - 2);
    memory_.writeWord(regs.stackTop(), v);
}

uint16_t Cpu::pop() {
    const uint16_t v = memory_.readWord(regs.stackTop());
    regs.sp = uint16_t(regs.sp + 2);
    return v;
}

void Cpu::interrupt(uint8_t vectorNumber) {
    push(regs.flags);
    push(regs.cs);
    push(regs.ip);
    regs.setFlag(InterruptFlag, false);
    regs.setFlag(TrapFlag, false);
    enter(vector(vectorNumber), true);
    poll();
}

void Cpu::callInterruptHandler(FarPtr target) {
    push(regs.flags);
    push(regs.cs);
    push(regs.ip);
    enter(target, true);
}

void Cpu::farCall(FarPtr target) {
    push(regs.cs);
    push(regs.ip);
    enter(target, false);
}

void Cpu::setFrameFlag(Flag f, bool on) {
    if (!haveFrame_) fault("setFrameFlag outside an interrupt frame");
    const FarPtr at = frameFlags_.plusWrapped(4);
    uint16_t stacked = memory_.readWord(at);
    stacked = uint16_t(on ? (stacked | f) : (stacked & ~f));
    memory_.writeWord(at, stacked);
    regs.setFlag(f, on);
}

void Cpu::enter(FarPtr target, bool pushedFlags) {
    auto found = routines_.find(memory_.resolve(target).value);
    if (found == routines_.end()) fault("call to " + farText(target) + ", which holds no routine");
    const std::shared_ptr<Entry> entry = found->second;  // alive even if its memory is freed meanwhile

    const bool interruptKind = entry->kind != RoutineKind::Far;
    if (interruptKind != pushedFlags)
        fault(entry->name + (pushedFlags ? " (a far routine) entered with an interrupt frame"
                                         : " (an interrupt routine) entered by a plain far call"));

    const FarPtr frame = regs.stackTop();
    const uint16_t returnCs = regs.cs;
    const uint16_t returnIp = regs.ip;
    regs.cs = target.segment;
    regs.ip = target.offset;

    struct Nesting {
        Cpu& cpu;
        FarPtr outerFrame;
        bool outerHave;
        ~Nesting() {
            --cpu.depth_;
            cpu.frameFlags_ = outerFrame;
            cpu.haveFrame_ = outerHave;
        }
    } nesting{*this, frameFlags_, haveFrame_};
    ++depth_;
    frameFlags_ = frame;
    haveFrame_ = pushedFlags;

    entry->routine(*this);

    if (regs.stackTop() != frame)
        fault(entry->name + " returned with SS:SP " + farText(regs.stackTop()) + ", its frame is at " +
              farText(frame));
    const uint16_t ip = pop();
    const uint16_t cs = pop();
    if (cs != returnCs || ip != returnIp)
        fault(entry->name + " returns to " + farText(FarPtr(cs, ip)) + ", called from " +
              farText(FarPtr(returnCs, returnIp)) + ": its frame was overwritten");
    if (pushedFlags) {
        const uint16_t stacked = pop();
        if (entry->kind == RoutineKind::Interrupt)
            regs.flags = stacked;
        else
            regs.flags = uint16_t((stacked & ~(CarryFlag | ZeroFlag)) | (regs.flags & (CarryFlag | ZeroFlag)));
    }
    regs.cs = returnCs;
    regs.ip = returnIp;
}

void Cpu::fault(const std::string& what) const {
    throw MachineFault(what + "\n  " + describe());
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
