// The speaker, through timer channel 2 and the gate bits of port 61h.
#pragma once

#include <cstdint>

#include "textmode/machine_types.h"

namespace lexavo::textmode {

// The spell-checking beep's length.
inline constexpr int16_t SpellingBeepCount = 15000;

// A tone of about 262 Hz (divisor 4554) held for two count-downs from count
// to 0 as plain busy loops, so its length follows the processor's speed; a
// count of 0 or less gives no delay. Port 61h is put back as it was.
void beep(Cpu& cpu, int16_t count);

}  // namespace lexavo::textmode
