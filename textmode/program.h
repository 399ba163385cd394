// A program's view of its own segment: its data area at a fixed offset, the
// near offsets of buffers in it that DOS calls take in DS:DX, and its
// command tail.
//
// The segment is always the one CS names. At start-up that is the PSP (the
// program runs as a .COM program does); inside a handler it is the segment
// of the handler's far address, which lies in the program's own code area:
// either way it is the program's own copy, so two copies of the program
// never see each other's data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textmode/machine_types.h"

namespace lexavo::textmode {

// The segment of the running routine (CS).
uint16_t ownSegment(Cpu& cpu);

// n bytes at offset of the own segment, as host memory; a view that would
// run past the end of the segment is a machine fault.
uint8_t* ownBytes(Cpu& cpu, uint16_t offset, size_t n);

template <PcStruct T>
T& dataArea(Cpu& cpu, uint16_t offset) {
    return *reinterpret_cast<T*>(ownBytes(cpu, offset, sizeof(T)));
}

// The far address of a host pointer into PC memory, in the own segment (the
// only place a program keeps buffers it hands to DOS). A pointer outside
// that segment is a machine fault: a buffer DOS cannot reach is a bug.
FarPtr farAddressOf(Cpu& cpu, const void* inOwnSegment);

// Runs body with SP at stackTop of the own segment (SS = CS), as a program
// that brings its own stack does, and puts the caller's SS:SP back when it
// returns. Everything pushed meanwhile (interrupt frames included) lands in
// the program's own image.
void runOnOwnStack(Cpu& cpu, uint16_t stackTop, void (*body)(Cpu&));

// The same switch for a program whose body is not a plain function (one
// that keeps host state of its own, such as the terminal bridge): SS:SP is
// at stackTop of the own segment while the object lives, and the caller's
// stack comes back when it goes, however the body is left.
class OwnStack {
public:
    OwnStack(Cpu& cpu, uint16_t stackTop);
    ~OwnStack();
    OwnStack(const OwnStack&) = delete;
    OwnStack& operator=(const OwnStack&) = delete;

private:
    Cpu& cpu_;
    uint16_t savedSs_, savedSp_;
};

// Copies the command tail from the PSP (INT 21h 62h) into out, at most
// capacity - 1 bytes, NUL-terminated, without the closing CR. Returns the
// length.
uint16_t readCommandTail(Cpu& cpu, uint8_t* out, uint16_t capacity);

}  // namespace lexavo::textmode
