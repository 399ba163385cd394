// install's memory image and its data area. install is an ordinary
// program, but it keeps the discipline of the resident one: every buffer is
// a field here, in its own segment behind the PSP, and the block is cut to
// the image at start so the command interpreter has room to load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "installer/hotkeyfile.h"
#include "textmode/command_line.h"
#include "textmode/dos.h"
#include "textmode/program.h"

namespace lexavo::installer {

inline constexpr uint16_t DescriptionBufferBytes = 32;   // 31 characters and a terminator
inline constexpr uint16_t KeyTextBytes = 8;              // " + F10." and a terminator

// The hotkey under definition.
struct HotkeyDefinition {
    Le16 shiftMask;
    Le16 scanCode;
    uint8_t description[DescriptionBufferBytes];
    uint8_t keyText[KeyTextBytes];
};
static_assert(sizeof(HotkeyDefinition) == 44 && alignof(HotkeyDefinition) == 1);
static_assert(offsetof(HotkeyDefinition, description) == 4 && offsetof(HotkeyDefinition, keyText) == 36);

inline constexpr uint16_t PathBytes = 40;
inline constexpr uint16_t SmallWriteBytes = 32;

struct InstallData {
    textmode::ConsoleStaging console;
    textmode::CommandRun command;
    uint8_t path[PathBytes];          // the path of the DOS call at hand
    uint8_t commandLine[PathBytes];   // the copy or the deletion
    uint8_t source[4];                // "a:\" or "b:\"
    uint8_t bytes[SmallWriteBytes];   // an echoed key, the start-up line's bytes
    HotkeyDefinition definition;
    HotkeyRecord records[HotkeyCount];
};
static_assert(textmode::PcStruct<InstallData>);
static_assert(offsetof(InstallData, command) == 80 && offsetof(InstallData, path) == 290);
static_assert(offsetof(InstallData, definition) == 406 && offsetof(InstallData, records) == 450);
static_assert(sizeof(InstallData) == 606);

inline constexpr uint16_t PspBytes = 0x100;
inline constexpr uint16_t DataAreaOffset = PspBytes;
inline constexpr uint16_t StackBytes = 2048;
inline constexpr uint16_t StackTopOffset = 0x0C00;
static_assert(DataAreaOffset + sizeof(InstallData) <= StackTopOffset - StackBytes,
              "the data area must end below the stack");
inline constexpr uint16_t ImageParagraphs = StackTopOffset / 16;

inline InstallData& installData(Cpu& cpu) { return textmode::dataArea<InstallData>(cpu, DataAreaOffset); }

}  // namespace lexavo::installer
