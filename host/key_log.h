// LEXAVO_KEY_LOG=FILE makes the interactive front ends write every scan
// code byte they hand the keyboard controller ("scan 1D") and every change
// of the BIOS shift flags at 0040:0017 the machine then made ("shift 06"),
// so tests can drive a real window or terminal and see what the virtual PC
// received.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>

#include "host/key_names.h"
#include "pc/machine.h"

namespace host {

class KeyLog {
public:
    KeyLog();
    void keySent(const KeyAction& action);
    // Call from the wait loop: notes a change of the shift flags.
    void watch(const pc::Machine& machine);

private:
    std::unique_ptr<std::ofstream> file_;
    int lastShiftFlags_ = -1;
};

// Applies the action to the keyboard and logs it.
void sendKey(pc::Machine& machine, KeyLog& log, const KeyAction& action);

}  // namespace host
