// What a resident program needs from the processor: its own interrupt
// handlers at far addresses of its code area, the vector table, chaining to
// the handler it replaced, the ports, the interrupt flag and the stack.
//
// Usage (kelva's handlers, a test harness hooking INT 8):
//
//   void timerInterrupt(Cpu& cpu) {              // entered as INT 8 enters
//       const SavedRegisters saved(cpu);         // every register back on return
//       KelvaData& d = dataArea<KelvaData>(cpu, DataOffset);   // CS = own segment
//       chainInterrupt(cpu, d.resident.previousTimer);          // PUSHF + CALL FAR
//       ...
//   }                                            // registers back, then the IRET
//
//   const FarPtr mine = installHandler(cpu, TimerEntryOffset, timerInterrupt, "kelva timer");
//   d.resident.previousTimer = getVector(cpu, 0x08);   // textmode/dos.h, 35h
//   setVector(cpu, 0x08, mine);                          // 25h
//
// A handler is a plain function: everything it keeps lives in PC memory
// (the program's data area), never in host variables, so two copies of a
// program have two states and a freed program leaves nothing behind. The
// entry offset lies in the program's own segment (CS at the time of the
// call, the PSP while a program starts), inside a memory block that the
// current process owns; an address outside it is a machine fault. Entry
// offsets are the program's own choice: one per handler, anywhere in its
// code area (data placed there is not touched by the routine table).
//
// A handler must leave every register as it found it, except those a
// service documents as results (the machine checks this after every
// hardware interrupt, INT 28h and DOS's INT 13h calls, and faults naming
// the handler and the register); the interrupt return restores FLAGS (and
// so IF) from the frame.
#pragma once

#include <cstdint>

#include "textmode/machine_types.h"

namespace lexavo::textmode {

using Handler = void (*)(Cpu&);

// How the routine is entered and returns: as an interrupt handler (INT or
// PUSHF + CALL FAR, IRET); as one that hands a service's status back (IRET
// with CF and ZF as the handler leaves them, as a handler that chains to a
// BIOS service returns the service's carry); or as a far procedure
// (CALL FAR, RETF).
enum class EntryKind : uint8_t { Interrupt, InterruptStatus, FarProcedure };

// Registers handler at offset of the program's own segment and returns its
// far address, to be set as a vector or called. name appears in fault
// reports.
FarPtr installHandler(Cpu& cpu, uint16_t offset, Handler handler, const char* name,
                      EntryKind kind = EntryKind::Interrupt);

// PUSHF + CALL FAR to a saved vector, as a handler chains to the previous
// one. The registers are passed and returned as they are.
void chainInterrupt(Cpu& cpu, FarPtr previous);
// CALL FAR to a routine that returns with RETF.
void callFar(Cpu& cpu, FarPtr routine);
// INT n.
void softwareInterrupt(Cpu& cpu, uint8_t vector);

// IN AL,DX and OUT DX,AL.
uint8_t portIn(Cpu& cpu, uint16_t port);
void portOut(Cpu& cpu, uint16_t port, uint8_t value);
inline constexpr uint16_t PicCommandPort = 0x20;
inline constexpr uint8_t EndOfInterrupt = 0x20;
// The non-specific end of interrupt to the 8259.
inline void sendEndOfInterrupt(Cpu& cpu) { portOut(cpu, PicCommandPort, EndOfInterrupt); }

// CLI, STI, and the state of IF.
void disableInterrupts(Cpu& cpu);
void enableInterrupts(Cpu& cpu);
bool interruptsEnabled(Cpu& cpu);

// SS:SP. A switch is what MOV SS / MOV SP do (under CLI): everything pushed
// afterwards, interrupt frames included, lands on the new stack.
FarPtr stackPointer(Cpu& cpu);
void switchStack(Cpu& cpu, FarPtr stack);

// The data segment register, which DOS calls read buffers through.
uint16_t dataSegment(Cpu& cpu);

// AL, in which a critical-error handler answers DOS (0 ignore, 1 retry,
// 2 abort, 3 fail).
void setAl(Cpu& cpu, uint8_t value);

// Every register as a handler found it on entry, put back when the guard
// goes out of scope: the PUSH ... POP that frames an interrupt handler.
// (FLAGS too; the interrupt return then restores the caller's from the
// frame.)
class SavedRegisters {
public:
    explicit SavedRegisters(Cpu& cpu);
    ~SavedRegisters();
    SavedRegisters(const SavedRegisters&) = delete;
    SavedRegisters& operator=(const SavedRegisters&) = delete;

private:
    Cpu& cpu_;
    uint16_t words_[14];
};

}  // namespace lexavo::textmode
