// The two ways the kernel leaves a function early. Both are thrown inside
// the virtual PC and caught by the kernel itself; host code between the
// throw and the catch (program entries, the file system) unwinds through
// them and must keep its state in RAII objects.
#pragma once

#include <cstdint>

namespace pc {

// A process ended (4Ch, INT 20h, INT 23h's abort, INT 24h's abort, 31h):
// unwinds to the EXEC that started it.
struct ProcessEnded {
    uint16_t psp = 0;
};

// ^C seen by a function that checks for it: unwinds to the dispatcher,
// which prints "^C" and issues INT 23h.
struct BreakRequested {};

}  // namespace pc
