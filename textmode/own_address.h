// For the wrappers inside textmode/ only (it includes the processor): the
// far address of a buffer in the program's own segment, worked out in line,
// since every DOS call with a buffer asks for one. Everyone else calls
// farAddressOf (textmode/program.h), which is this.
#pragma once

#include <cstdint>
#include <span>

#include "pc/cpu.h"
#include "textmode/machine_types.h"

namespace lexavo::textmode::detail {

[[noreturn, gnu::cold, gnu::noinline]] void bufferOutsideSegment(uint16_t segment);

// One unsigned distance from the start of the own segment (CS, as
// ownSegment says): below 64 KB and inside the machine's memory, else a
// machine fault.
inline FarPtr ownAddress(Cpu& cpu, const void* inOwnSegment) {
    const std::span<const uint8_t> memory = cpu.memory().all();
    const uint16_t segment = cpu.regs.cs;
    const uintptr_t segmentStart = uintptr_t(segment) * 16u;
    const uintptr_t offset = uintptr_t(inOwnSegment) - uintptr_t(memory.data()) - segmentStart;
    if (offset >= 0x10000u || segmentStart + offset >= memory.size()) bufferOutsideSegment(segment);
    return FarPtr(segment, uint16_t(offset));
}

}  // namespace lexavo::textmode::detail
