// Bytes anywhere in PC memory, by far address: DOS's InDOS byte, the memory
// control blocks, another copy's data area, the BIOS data area, video memory.
// Offsets wrap inside the segment, as the processor's do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textmode/machine_types.h"

namespace lexavo::textmode {

uint8_t readByteAt(Cpu& cpu, FarPtr at);
uint16_t readWordAt(Cpu& cpu, FarPtr at);
void writeByteAt(Cpu& cpu, FarPtr at, uint8_t value);
void writeWordAt(Cpu& cpu, FarPtr at, uint16_t value);

// n bytes from at as host memory; a view that runs past the end of the
// segment is a machine fault.
uint8_t* bytesAt(Cpu& cpu, FarPtr at, size_t n);

template <PcStruct T>
T& structAt(Cpu& cpu, FarPtr at) {
    return *reinterpret_cast<T*>(bytesAt(cpu, at, sizeof(T)));
}

}  // namespace lexavo::textmode
