// The kelva program of the virtual PC: its entry point, which the host
// registers with DOS as "kelva", so a program file naming it
// (c:\kelva\kelva.exe) runs start-up.
#pragma once

#include "textmode/machine_types.h"

namespace lexavo {

// The program's main: start-up on the program's own stack.
void kelvaMain(textmode::Cpu& cpu);

}  // namespace lexavo
