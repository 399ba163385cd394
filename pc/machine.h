// The whole virtual PC: the board, the BIOS and DOS, booted and run.
#pragma once

#include "pc/bios/bios.h"
#include "pc/board.h"
#include "pc/dos/dos.h"

namespace pc {

struct MachineConfig {
    DosVersion dosVersion{};
    DriveFolders drives{};
    uint16_t codePage = 437;  // the display code page at boot
};

class Machine {
public:
    explicit Machine(MachineConfig config = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Board board;
    Bios bios;
    Dos dos;

    // Vectors, the BIOS data area, video mode 3 and a cleared screen, DOS's
    // tables; the timer starts. No program runs yet.
    void boot();

    // Runs `body` until it returns or the machine powers off; a power-off
    // from any depth of nested handlers lands here. Returns false on
    // power-off.
    bool runUntilPowerOff(const std::function<void()>& body);

    // Boots if needed and runs a program file as the first process, the way
    // front ends start COMMAND.COM: Dos::startRootProcess.
    ProcessResult runProgram(const std::string& dosPath, std::string_view tail = {}) {
        boot();
        return dos.startRootProcess(dosPath, tail);
    }

private:
    MachineConfig config_;
    bool booted_ = false;
};

}  // namespace pc
