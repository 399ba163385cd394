// One command line run through the command interpreter that COMSPEC names
// (INT 21h 4B00h with " /C line" as its command tail), as install runs its
// copy and its deletion.
#pragma once

#include <cstdint>

#include "pc/dos/structures.h"
#include "textmode/machine_types.h"

namespace lexavo::textmode {

inline constexpr uint16_t InterpreterPathBytes = 68;
inline constexpr uint16_t CommandTailBytes = 128;   // count byte, up to 126 characters, CR

// The buffers EXEC reads; they live in the program's data area. The program
// must have given back the memory it does not use (resizeMemory) so the
// interpreter has room to load.
struct CommandRun {
    uint8_t interpreter[InterpreterPathBytes];
    uint8_t tail[CommandTailBytes];
    pc::ExecParameters parameters;
};
static_assert(sizeof(CommandRun) == 210 && alignof(CommandRun) == 1);
static_assert(offsetof(CommandRun, parameters) == 196);

// The value of the environment variable name (upper case, without "=") of
// the program's own environment, NUL-terminated in out. Returns its length,
// or -1 when there is no such variable or its value does not fit.
int16_t environmentValue(Cpu& cpu, const char* name, uint8_t* out, uint16_t capacity);

// Runs line (NUL-terminated) and returns the interpreter's exit code (0 to
// 255), or -1 when it could not be run: no COMSPEC, a line too long for a
// command tail or holding a CR (which would end the tail early and change
// what runs), or EXEC failed.
int16_t runCommandLine(Cpu& cpu, CommandRun& run, const uint8_t* line);

}  // namespace lexavo::textmode
