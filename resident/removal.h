// Taking kelva out of memory: the remove hotkey's request, served by the
// pop-up switch before any other and without its context switch. It undoes
// the residency step: checks that the four interrupts still lead to this
// copy, puts back the handlers that were there before, clears the
// signature and frees every memory block the program owns, environment
// included. When another resident program has hooked one of the four
// interrupts since, taking kelva out would cut that program's chain: the
// removal is refused with the console bell, and kelva goes on working.
#pragma once

#include "resident/data_area.h"

namespace lexavo::resident {

// The four vectors in the order they are checked: 13h, 9, 28h, 8. Returns 1
// when each holds exactly the address of this copy's own handler.
int vectorsStillOwn(Cpu& cpu, const ResidentState& state);

// Runs in the timer or idle handler with interrupts disabled, on the
// foreground program's stack. Makes no DOS call after the blocks are
// freed, so nothing can be loaded into them before the handler returns.
void removeFromMemory(Cpu& cpu);

}  // namespace lexavo::resident
