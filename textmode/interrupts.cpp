/*
 * Binds plain host functions to far addresses in PC memory and wraps the processor steps such
 * functions need. A routine registered by installHandler runs only once its address has been put
 * into a vector or is called. While it runs, a SavedRegisters guard brackets its work, and
 * chainInterrupt passes control on to the address the vector held before. Apart from the copy
 * inside a guard, all state stays in the Cpu.
 */
#include "textmode/interrupts.h"

#include "pc/cpu.h"
#include "textmode/dos.h"
#include "textmode/program.h"

namespace lexavo::textmode {

FarPtr installHandler(Cpu& cpu, uint16_t offset, Handler handler, const char* name, EntryKind kind) {
    const FarPtr at(ownSegment(cpu), offset);
    // The owner is the PSP that DOS reports as current, while the address above is built from CS;
    // at start-up both name the same segment.
    const pc::RoutineOwner owner{pc::RoutineOwner::Kind::Program, currentPsp(cpu)};
    const pc::RoutineKind routineKind = kind == EntryKind::Interrupt         ? pc::RoutineKind::Interrupt
                                        : kind == EntryKind::InterruptStatus ? pc::RoutineKind::InterruptStatus
                                                                             : pc::RoutineKind::Far;
    cpu.registerRoutine(at, owner, routineKind, handler, name);
    return at;
}

void chainInterrupt(Cpu& cpu, FarPtr previous) { cpu.callInterruptHandler(previous); }
void callFar(Cpu& cpu, FarPtr routine) { cpu.farCall(routine); }
void softwareInterrupt(Cpu& cpu, uint8_t vector) { cpu.interrupt(vector); }

uint8_t portIn(Cpu& cpu, uint16_t port) { return cpu.in(port); }
void portOut(Cpu& cpu, uint16_t port, uint8_t value) { cpu.out(port, value); }

void disableInterrupts(Cpu& cpu) { cpu.cli(); }
void enableInterrupts(Cpu& cpu) { cpu.sti(); }
bool interruptsEnabled(Cpu& cpu) { return cpu.regs.interruptsEnabled(); }

FarPtr stackPointer(Cpu& cpu) { return cpu.regs.stackTop(); }
void switchStack(Cpu& cpu, FarPtr stack) {
    cpu.regs.ss = stack.segment;
    cpu.regs.sp = stack.offset;
}

uint16_t dataSegment(Cpu& cpu) { return cpu.regs.ds; }

void setAl(Cpu& cpu, uint8_t value) { cpu.regs.setAl(value); }

SavedRegisters::SavedRegisters(Cpu& cpu) : cpu_(cpu) {
    const pc::Registers& r = cpu.regs;
    // Values are paired with registers by index alone, so this order must match the destructor's
    // list entry for entry: SP, for example, is index 7 in both.
    const uint16_t words[14] = {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp, r.sp, r.cs, r.ip, r.ds, r.es, r.ss, r.flags};
    static_assert(sizeof words == sizeof words_);
    for (int i = 0; i < 14; ++i) words_[i] = words[i];
}

SavedRegisters::~SavedRegisters() {
    pc::Registers& r = cpu_.regs;
    uint16_t* fields[14] = {&r.ax, &r.bx, &r.cx, &r.dx, &r.si, &r.di, &r.bp, &r.sp, &r.cs, &r.ip, &r.ds, &r.es, &r.ss, &r.flags};
    // SS and SP are among the fields, so a switchStack made within the guard's scope is undone
    // here as well.
    for (int i = 0; i < 14; ++i) *fields[i] = words_[i];
}

}  // namespace lexavo::textmode
