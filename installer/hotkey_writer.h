// Writing the hotkey file: install, the distribution disk and tests. Not
// linked into kelva, which only reads the file.
#pragma once

#include <cstdint>

#include "installer/hotkeyfile.h"

namespace lexavo::installer {

enum class DescriptionFill : uint8_t { Spaces, Zeros };

// A number field: the decimal digits of value and zero bytes after them.
// Four digits is all the field holds, so a value above 9999 is refused
// (returns 0) rather than cut into a different number; masks and scan codes
// never come near it.
int formatNumberField(uint16_t value, uint8_t field[NumberFieldBytes]);

// A whole record. description: NUL-terminated, its first 31 characters are
// kept, the rest of the field is filled as asked. Returns 1, or 0 when a
// number does not fit.
int formatHotkeyRecord(HotkeyRecord& record, uint16_t shiftMask, uint16_t scanCode, const char* description,
                       DescriptionFill fill);

// The default record (0 to 3), its description padded with spaces.
HotkeyRecord defaultHotkeyRecord(uint16_t index);

// Writes the four records, in file order, to an open handle: number field,
// number field, description, as install writes them. The records must lie
// in the program's own segment. Returns 1 when every byte was written.
int writeHotkeyRecords(Cpu& cpu, int16_t handle, const HotkeyRecord* records);

}  // namespace lexavo::installer
