// The few machine types a program's own code needs: byte-aligned
// little-endian fields for structures that live in PC memory, far addresses
// as stored there, and the processor the program runs on. The subsystems of
// kelva and install include this header, never a pc/ header directly.
#pragma once

#include "pc/memory.h"

namespace pc {
class Cpu;
}

namespace lexavo::textmode {

using pc::FarField;
using pc::FarPtr;
using pc::Le16;
using pc::Le32;
using pc::PcStruct;
using Cpu = pc::Cpu;

}  // namespace lexavo::textmode
