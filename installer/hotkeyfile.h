// The hotkey file poreng.kys: four records of 39 bytes, no header, in the
// order word translation, setup, remove from memory, accent. install writes
// it; kelva reads it once at start-up, prints the four combinations under
// its banner and keeps the masks and scan codes for its keyboard handler.
//
//   bytes 0-3   shift mask, decimal digits, then zero bytes ("6\0\0\0")
//   bytes 4-7   scan code, the same form ("0\0\0\0" for none)
//   bytes 8-38  description for display: the installer's defaults padded
//               with spaces, texts built by its dialogue padded with zero
//               bytes; 31 characters fill the field with no terminator
//
// No field holds CR, LF or Ctrl-Z, so text-mode and binary reads agree.
#pragma once

#include <cstdint>

#include "textmode/dos.h"
#include "textmode/machine_types.h"

namespace lexavo::installer {

using textmode::Cpu;
using textmode::Le16;

inline constexpr uint16_t HotkeyCount = 4;
inline constexpr uint16_t NumberFieldBytes = 4;
inline constexpr uint16_t DescriptionBytes = 31;
inline constexpr uint16_t SpaceBarScanCode = 57;

// Shift-flag bits of the BIOS data area at 0040:0017.
inline constexpr uint16_t RightShift = 1, LeftShift = 2, Control = 4, Alt = 8;
inline constexpr uint16_t ShiftKeys = RightShift | LeftShift | Control | Alt;

// The keyboard handler's view of one hotkey: down when every bit of
// shiftMask is down and scanCode is 0 or the key just pressed.
struct HotkeySpec {
    Le16 shiftMask;
    Le16 scanCode;
};
static_assert(sizeof(HotkeySpec) == 4 && alignof(HotkeySpec) == 1);

struct Hotkeys {
    HotkeySpec wordTranslationHotkey;
    HotkeySpec setupHotkey;
    HotkeySpec removeHotkey;
    HotkeySpec accentHotkey;
    Le16 spellCheckKey;   // scan code that asks for a spell check: the space bar
};
static_assert(sizeof(Hotkeys) == 18 && alignof(Hotkeys) == 1);

// One record as it stands in the file.
struct HotkeyRecord {
    uint8_t shiftMask[NumberFieldBytes];
    uint8_t scanCode[NumberFieldBytes];
    uint8_t description[DescriptionBytes];
};
static_assert(sizeof(HotkeyRecord) == 39 && alignof(HotkeyRecord) == 1);
static_assert(offsetof(HotkeyRecord, scanCode) == 4 && offsetof(HotkeyRecord, description) == 8);
inline constexpr uint16_t HotkeyFileBytes = HotkeyCount * sizeof(HotkeyRecord);

// The installer's defaults, record by record (0 to 3): Control + Left Shift,
// Alt + Right Shift, Control + Alt + E, Alt + C. The reader falls back on
// them; the writer writes them with their descriptions padded with spaces.
struct DefaultHotkey {
    uint16_t shiftMask;
    uint16_t scanCode;
    const char* description;
};
const DefaultHotkey& defaultHotkey(uint16_t index);

// ---- reading (kelva start-up) ----------------------------------------------

// Lives in the data area: the reader's number buffer and text buffer, whose
// last bytes terminate what is read.
struct HotkeyReadBuffers {
    uint8_t number[NumberFieldBytes + 1];
    uint8_t text[DescriptionBytes + 1];
};
static_assert(sizeof(HotkeyReadBuffers) == 37 && alignof(HotkeyReadBuffers) == 1);

// The value of a number field as a decimal text-to-long conversion reads it
// (leading blanks, an optional sign, digits up to the first non-digit), cut
// to 16 bits.
uint16_t parseNumberField(const uint8_t* text);

inline constexpr char DamagedFileMessage[] = "\n\nError: hotkey file names no usable key! Run install to define the hotkeys.\n\n";

// Opens path read-only, fills the four slots and spellCheckKey (57) and
// prints one line for each hotkey. On a missing file it prints
// "\n\nError: hotkey file is missing!\n\n" and ends the program with exit
// code 1; so it does, with DamagedFileMessage, at a record whose shift mask
// holds no shift key (a file of zero bytes, of FFh bytes), which would fire
// on any key. A record the file ends inside (a file shorter than 156 bytes) is
// taken from the defaults, so no slot is left holding another record's keys
// or a mask of 0, which would match every key.
void readHotkeyFile(Cpu& cpu, const uint8_t* path, Hotkeys& hotkeys, HotkeyReadBuffers& buffers,
                    textmode::ConsoleStaging& staging);

}  // namespace lexavo::installer
