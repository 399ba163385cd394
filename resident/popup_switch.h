// runPopup: one pop-up run inside the interrupted foreground program as if
// kelva were the current DOS process, on its own stack, PSP and transfer
// address, with critical-error and break handlers that cannot end or
// disturb the foreground program, and everything given back afterwards.
#pragma once

#include "resident/data_area.h"

namespace lexavo::resident {

// Called by the timer handler (InDOS 0, no disk call in progress) and the
// DOS idle handler (DOS waiting for console input), after popupPending was
// cleared. A remove request is served first and alone, on the interrupted
// stack and without the switch; otherwise exactly one of accent cycling,
// the setup window or the translation pop-up runs, in that order of
// precedence. Returns with interrupts enabled after a pop-up (they stay as
// the caller had them after a removal).
void runPopup(Cpu& cpu, KelvaData& data);

// The current PSP becomes psp: through DOS from version 3, by writing the
// places found at start-up before it (none found: nothing changes).
void makePspCurrent(Cpu& cpu, const KelvaData& data, uint16_t psp);
// The current PSP, read the same way (the own PSP when DOS 2's places were
// not found, so that nothing is given back).
uint16_t recordCurrentPsp(Cpu& cpu, const KelvaData& data);

// DOS before 3 keeps the current PSP at places in its data segment (the
// segment of the InDOS byte) and the switch writes them directly: finds up
// to two, below the first memory control block, as the words that follow a
// change of the current PSP through INT 21h 50h.
void findPspCopies(Cpu& cpu, KelvaData& data);

}  // namespace lexavo::resident
