// The command interpreter's working data in its own segment (it runs as a
// .COM program, so CS = DS = its PSP). Every buffer a DOS call reads or
// fills lies here, at a fixed place, so a test or a debugger finds it.
//
//   0100  the program file's image
//   0180  the critical-error handler, 0190 the Ctrl-Break handler
//   0200  ShellData
//   1000  the copy buffer, up to the stack at the top of the segment
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/dos/structures.h"
#include "pc/memory.h"

namespace pc::shell {

inline constexpr uint16_t CriticalErrorHandlerOffset = 0x0180;
inline constexpr uint16_t BreakHandlerOffset = 0x0190;
inline constexpr uint16_t DataOffset = 0x0200;
inline constexpr uint16_t CopyBufferOffset = 0x1000;
inline constexpr uint16_t CopyBufferBytes = 0x8000;
// What the interpreter keeps of its block before it runs a program: its
// 64 KiB segment, stack included.
inline constexpr uint16_t KeptParagraphs = 0x1000;

inline constexpr size_t PathBytes = 128;    // DOS paths are at most 127 characters and the NUL
inline constexpr size_t LineCharacters = 127;  // a command line, as function 0Ah can return it

// The DTA of a directory search (4Eh/4Fh).
struct FindData {
    uint8_t reserved[21];
    uint8_t attribute;  // 15h
    Le16 time;          // 16h hhhhhmmm mmmsssss
    Le16 date;          // 18h yyyyyyym mmmddddd, years from 1980
    Le32 sizeBytes;     // 1Ah
    uint8_t name[13];   // 1Eh "NAME.EXT" and NUL
};
static_assert(sizeof(FindData) == 43);
static_assert(offsetof(FindData, attribute) == 0x15 && offsetof(FindData, time) == 0x16 &&
              offsetof(FindData, date) == 0x18 && offsetof(FindData, sizeBytes) == 0x1A &&
              offsetof(FindData, name) == 0x1E);

struct ShellData {
    static constexpr uint8_t Yes = 1;
    static constexpr uint8_t No = 0;

    uint8_t lineInput[2 + LineCharacters + 1];  // 000 function 0Ah: capacity, count, text, CR
    uint8_t path[PathBytes];                    // 082 ASCIZ paths for calls
    uint8_t secondPath[PathBytes];              // 102
    FindData find;                              // 182
    uint8_t dosMajor;                           // 1AD DOS's version, for the critical-error answers
    uint8_t promptAtTop;                        // 1AE after CLS: no blank line before the prompt
    uint8_t reserved1AF;                        // 1AF
    ExecParameters exec;                        // 1B0
    uint8_t breakSeen;                          // 1BE Ctrl-Break gave up the interpreter's own call
    uint8_t reserved1BF;                        // 1BF
    uint8_t commandTail[128];                   // 1C0 count, text, CR
    uint8_t fcb1[16];                           // 240
    uint8_t fcb2[16];                           // 250
    uint8_t output[256];                        // 260 text on its way to handle 1
    uint8_t batchLine[PathBytes + 2];           // 360 the batch file and its parameters, ASCIZ
    Le32 batchPosition;                         // 3E2 where the next batch line starts
    uint8_t batchActive;                        // 3E6
    uint8_t echo;                               // 3E7
    uint8_t permanent;                          // 3E8 EXIT does nothing
    uint8_t errorLevel;                         // 3E9 of the last program
    uint8_t commandAbandoned;                   // 3EA Abort or Ctrl-Break on the interpreter's own call
    uint8_t exitRequested;                      // 3EB EXIT was typed
    FarField previousCriticalError;             // 3EC
    FarField previousBreak;                     // 3F0
    Le16 ownPsp;                                // 3F4
};
static_assert(offsetof(ShellData, path) == 0x082 && offsetof(ShellData, find) == 0x182 &&
              offsetof(ShellData, exec) == 0x1B0 && offsetof(ShellData, commandTail) == 0x1C0 &&
              offsetof(ShellData, output) == 0x260 && offsetof(ShellData, batchLine) == 0x360 &&
              offsetof(ShellData, batchPosition) == 0x3E2 && offsetof(ShellData, errorLevel) == 0x3E9 &&
              offsetof(ShellData, previousCriticalError) == 0x3EC && offsetof(ShellData, ownPsp) == 0x3F4);
static_assert(DataOffset + sizeof(ShellData) <= CopyBufferOffset);

}  // namespace pc::shell
