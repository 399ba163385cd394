// The install program of the virtual PC: its entry point, which the host
// registers with DOS as "install", so the distribution disk's install.exe
// runs the installer.
//
// install copies the distribution disk into c:\kelva through the command
// interpreter, can append kelva's start-up line to c:\autoexec.bat and
// writes the four hotkeys the user keeps or defines to c:\kelva\poreng.kys.
// Exit status: 0 when all that was asked is done; 1 when c:\kelva cannot be
// made, the copy did not bring kelva.exe over, or the hotkey file could not
// be written.
#pragma once

#include "textmode/machine_types.h"

namespace lexavo {

// The program's main: the installer on the program's own stack.
void installMain(textmode::Cpu& cpu);

namespace installer {

inline constexpr uint8_t InstallDone = 0;
inline constexpr uint8_t InstallFailed = 1;

// The program's main, on its own stack.
void runInstaller(textmode::Cpu& cpu);

}  // namespace installer

}  // namespace lexavo
