// Keys through the BIOS keyboard service (INT 16h) and the shift flags of
// the BIOS data area. A key word holds the scan code in its high byte and
// the character code in its low byte (0 for function and cursor keys).
#pragma once

#include <cstdint>

#include "textmode/machine_types.h"

namespace lexavo::textmode {

namespace keys {
inline constexpr uint16_t Escape = 0x011B, Enter = 0x1C0D, Backspace = 0x0E08, Space = 0x3920;
inline constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F10 = 0x4400;
inline constexpr uint16_t Up = 0x4800, PageUp = 0x4900, Left = 0x4B00, Right = 0x4D00, Down = 0x5000,
                          PageDown = 0x5100;
inline constexpr uint16_t Home = 0x4700, End = 0x4F00, Delete = 0x5300;
}  // namespace keys

inline constexpr uint8_t scanCodeOf(uint16_t keyWord) { return uint8_t(keyWord >> 8); }
inline constexpr uint8_t characterOf(uint16_t keyWord) { return uint8_t(keyWord); }

// INT 16h 00h: waits for a key and takes it.
uint16_t readKey(Cpu& cpu);
// INT 16h 01h: 1 when a key waits in the BIOS buffer, else 0. Takes nothing.
uint8_t keyReady(Cpu& cpu);
// Takes keys from the BIOS buffer until it is empty (INT 16h 01h, 00h).
void flushKeys(Cpu& cpu);
// INT 16h 11h: the next key word of the enhanced keyboard (F11, F12 and the
// grey keys kept apart) without taking it; false when the buffer is empty.
bool peekEnhancedKey(Cpu& cpu, uint16_t& keyWord);
// INT 16h 10h: waits for an enhanced key word and takes it.
uint16_t readEnhancedKey(Cpu& cpu);
// INT 16h 02h: the shift flags (bit 0 right Shift, 1 left Shift, 2 Ctrl,
// 3 Alt).
uint8_t shiftState(Cpu& cpu);

// INT 16h 05h: the key word at the tail of the BIOS buffer. Returns the
// BIOS status: 0 stored, 1 the buffer was full.
uint8_t storeKey(Cpu& cpu, uint8_t scanCode, uint8_t character);

// Writes the word at 0040:0017, both shift-flag bytes: 0 releases every
// shift key and clears the lock and insert states; ControlLeftShiftDown
// leaves exactly Ctrl and left Shift down.
inline constexpr uint16_t ShiftFlagsReleased = 0, ControlLeftShiftDown = 6;
void setShiftFlags(Cpu& cpu, uint16_t value);
// The shift-flag byte at 0040:0017.
uint8_t shiftFlags(Cpu& cpu);

// The BIOS keyboard buffer's head and tail (0040:001A and 001C, offsets in
// segment 0040h): a resident program that lets the BIOS see a key event
// and must keep the key from the foreground program puts the tail back.
struct KeyBufferEnds {
    uint16_t head;
    uint16_t tail;
};
KeyBufferEnds keyBufferEnds(Cpu& cpu);
void setKeyBufferTail(Cpu& cpu, uint16_t tail);

// Scroll Lock, Num Lock, Caps Lock and Insert: states the user switched,
// not keys held.
inline constexpr uint16_t LockStates = 0x00F0;
// Marks every shift key released (both bytes' held bits) and keeps the lock
// and insert states: a pop-up whose hotkey's releases never reached the
// BIOS leaves no key held behind, and the user's Caps Lock stays as it was.
void releaseShiftKeys(Cpu& cpu);

}  // namespace lexavo::textmode
