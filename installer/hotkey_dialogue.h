// The definition of one hotkey in up to three stages: a shift key, then a
// second shift key, a letter or a function key, then (after a second shift
// key) a letter, a function key or nothing. Each stage is confirmed; a no
// repeats that stage and keeps the earlier ones.
#pragma once

#include "installer/install_data.h"

namespace lexavo::installer {

// Runs the dialogue and fills record with the mask, the scan code and the
// description padded with zero bytes; clears the screen at the end.
void defineHotkey(Cpu& cpu, InstallData& d, HotkeyRecord& record);

}  // namespace lexavo::installer
