// kelva's interrupt handlers, each a routine at a far address of its own
// code area, reached only through the vector table and chaining to the
// handler it replaced through the far address saved at residency:
//
//   INT 8   timer      previous handler, the shift-only hotkey test, a
//                      waiting pop-up when DOS is not busy and no disk call
//                      runs, the key feeder on every tick
//   INT 9   keyboard   hotkeys and the spell-check key; kept-back keys
//   INT 28h DOS idle   previous handler, a waiting pop-up while DOS waits
//                      for console input
//   INT 13h disk       counts the calls in progress, results untouched
//
// and the two replacements runPopup puts on INT 24h (critical error:
// ignore) and INT 1Bh/23h (break: nothing) while a pop-up runs.
#pragma once

#include <cstdint>

#include "resident/data_area.h"

namespace lexavo::resident {

// Entry offsets in the code area (0100h to 0FFFh), the same in every copy.
namespace entry {
inline constexpr uint16_t Timer = 0x0100;
inline constexpr uint16_t Keyboard = 0x0110;
inline constexpr uint16_t Idle = 0x0120;
inline constexpr uint16_t Disk = 0x0130;
inline constexpr uint16_t CriticalError = 0x0140;
inline constexpr uint16_t Break = 0x0150;
}  // namespace entry
static_assert(entry::Break < DataAreaOffset && entry::Timer >= CodeAreaOffset);

void timerInterrupt(Cpu& cpu);
void keyboardInterrupt(Cpu& cpu);
void idleInterrupt(Cpu& cpu);
void diskInterrupt(Cpu& cpu);
void criticalErrorInterrupt(Cpu& cpu);
void breakInterrupt(Cpu& cpu);

// Registers the six routines at their entry offsets of the running copy
// (its PSP current) and records the four handlers' far addresses as the
// program's own in ResidentState. Nothing is hooked yet.
void registerHandlers(Cpu& cpu, KelvaData& data);

// The far address of a replacement handler of this copy.
textmode::FarPtr ownEntry(Cpu& cpu, uint16_t offset);

}  // namespace lexavo::resident
