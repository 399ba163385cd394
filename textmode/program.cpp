/*
 * Ties a program to the segment in CS: near offsets become host pointers, host pointers become far
 * addresses, and the stack can be moved into the segment and back. The command tail is the
 * exception, since it is found through the PSP that DOS reports.
 */
#include "textmode/program.h"

#include <string>

#include "pc/cpu.h"
#include "pc/fault.h"
#include "textmode/dos.h"
#include "textmode/own_address.h"

namespace lexavo::textmode {

uint16_t ownSegment(Cpu& cpu) { return cpu.regs.cs; }

uint8_t* ownBytes(Cpu& cpu, uint16_t offset, size_t n) {
    // The sum is taken in size_t, so it cannot wrap at 16 bits: offset 0xFFF0 with 16 bytes
    // reaches exactly 0x10000 and passes, while 17 bytes throw.
    if (size_t(offset) + n > 0x10000)
        throw pc::MachineFault("a structure of " + std::to_string(n) + " bytes at offset " +
                               std::to_string(offset) + " runs past the end of the program's segment");
    return cpu.memory().view(FarPtr(ownSegment(cpu), offset), n).data();
}

namespace detail {

void bufferOutsideSegment(uint16_t segment) {
    throw pc::MachineFault("a buffer handed to DOS lies outside the program's segment " + std::to_string(segment));
}

}  // namespace detail

FarPtr farAddressOf(Cpu& cpu, const void* inOwnSegment) { return detail::ownAddress(cpu, inOwnSegment); }

void runOnOwnStack(Cpu& cpu, uint16_t stackTop, void (*body)(Cpu&)) {
    // The guard's destructor restores SS:SP even when body leaves by an exception.
    const OwnStack stack(cpu, stackTop);
    body(cpu);
}

// The initializers copy the caller's SS:SP before the body overwrites them.
OwnStack::OwnStack(Cpu& cpu, uint16_t stackTop) : cpu_(cpu), savedSs_(cpu.regs.ss), savedSp_(cpu.regs.sp) {
    cpu.regs.ss = ownSegment(cpu);
    cpu.regs.sp = stackTop;
}

OwnStack::~OwnStack() {
    cpu_.regs.ss = savedSs_;
    cpu_.regs.sp = savedSp_;
}

uint16_t readCommandTail(Cpu& cpu, uint8_t* out, uint16_t capacity) {
    if (capacity == 0) return 0;
    // Through the service DOS 2 has too: there 62h does not exist, and its
    // BX would name some other segment's bytes as the tail.
    const uint16_t psp = currentPsp(cpu);
    pc::Memory& memory = cpu.memory();
    uint16_t length = memory.readByte(FarPtr(psp, 0x80));
    // The tail occupies PSP offsets 0x81 to 0xFF, 127 bytes, so a larger count would read beyond
    // the PSP.
    if (length > 127) length = 127;
    uint16_t n = 0;
    // One byte is kept for the terminator: a capacity of 4 takes at most 3 characters.
    for (uint16_t i = 0; i < length && n + 1 < capacity; ++i) {
        const uint8_t ch = memory.readByte(FarPtr(psp, uint16_t(0x81 + i)));
        if (ch == '\r') break;
        out[n++] = ch;
    }
    out[n] = 0;
    return n;
}

}  // namespace lexavo::textmode
