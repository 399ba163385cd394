/*
 * Forwards each access to the machine's memory object; bytesAt gives out the raw host pointer of a
 * view whose length was checked, and structAt lays a structure over it.
 */
#include "textmode/far_memory.h"

#include "pc/cpu.h"

namespace lexavo::textmode {

uint8_t readByteAt(Cpu& cpu, FarPtr at) { return cpu.memory().readByte(at); }
uint16_t readWordAt(Cpu& cpu, FarPtr at) { return cpu.memory().readWord(at); }
void writeByteAt(Cpu& cpu, FarPtr at, uint8_t value) { cpu.memory().writeByte(at, value); }
void writeWordAt(Cpu& cpu, FarPtr at, uint16_t value) { cpu.memory().writeWord(at, value); }
uint8_t* bytesAt(Cpu& cpu, FarPtr at, size_t n) { return cpu.memory().view(at, n).data(); }

}  // namespace lexavo::textmode
