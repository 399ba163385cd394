#include "pc/machine.h"

#include "pc/fault.h"

namespace pc {

Machine::Machine(MachineConfig config)
    : bios(board), dos(board, config.dosVersion, config.drives), config_(std::move(config)) {}

void Machine::boot() {
    if (booted_) return;
    bios.install();
    dos.install();
    board.powerOn();
    booted_ = true;
}

bool Machine::runUntilPowerOff(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const PowerOff&) {
        return false;
    }
}

}  // namespace pc
