// Scan code to key word translation of a 101-key keyboard, as the BIOS's
// keyboard interrupt stores key words: scan code in the high byte,
// character code in the low byte, 0000h for a key that stores nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/devices/keyboard.h"

namespace pc {

// The key word of a make code (without bit 7) under the shift flags of
// 0040:0017. Alt wins over Ctrl, Ctrl over Shift; Caps Lock inverts Shift
// for letters, Num Lock for the keypad (not for the grey keys).
uint16_t translateKey(uint8_t makeCode, KeyPrefix prefix, uint8_t shiftFlags);

// The main-keyboard key that types a character of the US layout, and the
// shift flags (0, LeftShiftDown or CtrlDown) it needs: how a front end or a
// script turns text into key presses.
struct CharacterKey {
    uint8_t makeCode;
    uint8_t shiftFlags;
};
std::optional<CharacterKey> keyForCharacter(uint8_t character);

// The digit of a keypad key (without E0h) for Alt+keypad entry, or -1.
int keypadDigit(uint8_t makeCode);

}  // namespace pc
