// wp.exe: a small full-screen word processor for the virtual PC.
//
//   wp [/L:n] [/R:n] FILE
//
// Opens FILE, or starts it empty when it does not exist. Text runs from
// column /L (10) to one column short of /R (70). Keys come through INT 16h,
// files through INT 21h, the cursor through INT 10h; the text is written
// straight into video memory. F2 saves, Esc leaves (asking first when the
// text has changed).
#pragma once

#include "textmode/machine_types.h"

namespace apps {

// The program's main, registered by the host as "wp".
void wordProcessorMain(lexavo::textmode::Cpu& cpu);

}  // namespace apps
