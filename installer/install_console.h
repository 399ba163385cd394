// install's dialogue on the console: text out through standard output,
// single-key answers in through DOS (key without echo; with echo, the key
// is written back as the console echoes it).
#pragma once

#include <cstdint>

#include "installer/install_data.h"

namespace lexavo::installer {

void say(Cpu& cpu, InstallData& d, const char* text);
// Bytes that lie in the data area already (a buffer, a built text).
void sayBytes(Cpu& cpu, const uint8_t* text);
// One character followed by a new line, as "%c\n".
void sayCharacterLine(Cpu& cpu, InstallData& d, uint8_t character);

// A key with echo. An extended key (a function or cursor key) echoes
// nothing and answers 0, which no question takes.
uint8_t readAnswer(Cpu& cpu, InstallData& d);
inline bool isYes(uint8_t answer) { return answer == 'y' || answer == 'Y'; }

// The NUL-terminated text into a buffer of capacity bytes of the data area,
// cut to fit; returns the buffer.
uint8_t* stage(uint8_t* buffer, uint16_t capacity, const char* text);
// text appended to the NUL-terminated buffer, as much as fits.
void append(uint8_t* buffer, uint16_t capacity, const char* text);

}  // namespace lexavo::installer
