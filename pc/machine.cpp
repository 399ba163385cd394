/*
 * Builds the board, BIOS and DOS, boots them once and turns a power-off into a false return.
 */
#include "pc/machine.h"

#include "pc/fault.h"

namespace pc {

// dos is built from config before the move into config_, which is declared last.
Machine::Machine(MachineConfig config)
    : bios(board), dos(board, config.dosVersion, config.drives), config_(std::move(config)) {
    dos.setSystemCodePage(Dos::codePageSupported(config_.codePage) ? config_.codePage : 437);
}

void Machine::boot() {
    // runProgram() calls this each time; only the first call gets past here.
    if (booted_) return;
    bios.setMediaPresent(0x00, !config_.drives.a.empty());
    bios.setMediaPresent(0x01, !config_.drives.b.empty());
    bios.setMediaPresent(0x80, !config_.drives.c.empty());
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
