/*
 * Carries the installer's text and single-key answers between the DOS console and the buffers in
 * InstallData. Echoed characters pass through the first byte of d.bytes, so an echo overwrites
 * what was there.
 */
#include "installer/install_console.h"

#include <cstring>

namespace lexavo::installer {

void say(Cpu& cpu, InstallData& d, const char* text) { textmode::writeConsole(cpu, d.console, text); }

void sayBytes(Cpu& cpu, const uint8_t* text) {
    textmode::writeConsoleBytes(cpu, text, uint16_t(std::strlen(reinterpret_cast<const char*>(text))));
}

void sayCharacterLine(Cpu& cpu, InstallData& d, uint8_t character) {
    d.bytes[0] = character;
    textmode::writeConsoleBytes(cpu, d.bytes, 1);
    say(cpu, d, "\n");
}

uint8_t readAnswer(Cpu& cpu, InstallData& d) {
    const uint8_t character = textmode::readCharacter(cpu);
    // An extended key arrives as 0 and then its scan code; left unread, that code would answer the
    // next question.
    if (character == 0) {
        textmode::readCharacter(cpu);   // the extended key's scan code
        return 0;
    }
    d.bytes[0] = character;
    textmode::writeConsoleBytes(cpu, d.bytes, 1);
    return character;
}

uint8_t* stage(uint8_t* buffer, uint16_t capacity, const char* text) {
    buffer[0] = 0;
    append(buffer, capacity, text);
    return buffer;
}

void append(uint8_t* buffer, uint16_t capacity, const char* text) {
    uint16_t at = uint16_t(std::strlen(reinterpret_cast<const char*>(buffer)));
    // One byte is kept for the terminator: capacity 4 takes "abc" from "abcdef".
    for (; *text != 0 && at + 1 < capacity; ++text) buffer[at++] = uint8_t(*text);
    buffer[at] = 0;
}

}  // namespace lexavo::installer
