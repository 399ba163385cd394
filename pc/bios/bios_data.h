// The BIOS data area at 0040:0000, as the BIOS and the programs share it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/memory.h"

namespace pc {

// A segment counts 16-byte paragraphs, so 0040h is linear address 400h, right behind the 1024
// bytes of the vector table.
inline constexpr uint16_t BiosDataSegment = 0x0040;

// Bits of shift flags 1 (0040:0017).
enum ShiftFlag : uint8_t {
    RightShiftDown = 0x01,
    LeftShiftDown = 0x02,
    // Derived from LeftCtrlHeld and RightCtrlHeld, so letting go of one Ctrl key while the other
    // is down leaves it set; AltDown works the same way.
    CtrlDown = 0x04,
    AltDown = 0x08,
    // The keyboard interrupt shifts these three lock bits right by four to get the lamp bits of
    // keyboardFlags4, so their order and position must stay.
    ScrollLockOn = 0x10,
    NumLockOn = 0x20,
    CapsLockOn = 0x40,
    InsertOn = 0x80,
};
// Bits of shift flags 2 (0040:0018): keys held now.
enum HeldKeyFlag : uint8_t {
    LeftCtrlHeld = 0x01,
    LeftAltHeld = 0x02,
    // INT 16h 12h reports this one as 80h in AH, but passes the three lock-key bits below through
    // unchanged.
    SysReqHeld = 0x04,
    PauseActive = 0x08,
    ScrollLockHeld = 0x10,
    NumLockHeld = 0x20,
    CapsLockHeld = 0x40,
    InsertHeld = 0x80,
};
// Bits of keyboard flags 3 (0040:0096).
enum KeyboardFlag3 : uint8_t {
    // A prefix byte sets its own bit and clears the other; the next key byte consumes both. Only
    // the 1Dh inside a Pause sequence sets this one again, to cover the 45h that follows.
    LastCodeE1 = 0x01,
    LastCodeE0 = 0x02,
    RightCtrlHeld = 0x04,
    RightAltHeld = 0x08,
    EnhancedKeyboard = 0x10,
};

// Bios::data() lays this struct directly over guest memory, and programs read the same bytes by
// offset, so fields must not move or change width. Words may fall on odd offsets, as at 13h, which
// a naturally aligned uint16_t could not do without padding.
struct BiosDataArea {
    Le16 serialPorts[4];          // 00
    Le16 parallelPorts[3];        // 08
    Le16 extendedDataSegment;     // 0E
    Le16 equipment;               // 10
    uint8_t postStatus;           // 12
    Le16 memoryKibibytes;         // 13
    uint8_t reserved15[2];        // 15
    uint8_t shiftFlags;           // 17
    uint8_t heldKeys;             // 18
    // Each digit typed with Alt held makes this value * 10 + digit, cut to a byte: 3, 0, 0 leaves
    // 300 - 256 = 44. Zero means nothing was entered, so releasing Alt then stores no key.
    uint8_t altKeypadValue;       // 19
    Le16 keyBufferHead;           // 1A  offsets in segment 0040h
    Le16 keyBufferTail;           // 1C
    Le16 keyBuffer[16];           // 1E
    uint8_t floppyCalibration;    // 3E
    uint8_t floppyMotorStatus;    // 3F
    // A floppy read, write or verify reloads this before checking for a disk, so even a not-ready
    // answer restarts the count.
    uint8_t floppyMotorTicks;     // 40  ticks until the motors stop
    uint8_t floppyLastStatus;     // 41
    uint8_t floppyController[7];  // 42
    uint8_t videoMode;            // 49
    Le16 screenColumns;           // 4A
    Le16 videoPageBytes;          // 4C
    Le16 videoPageOffset;         // 4E
    Le16 cursorPositions[8];      // 50  low byte column, high byte row
    Le16 cursorShape;             // 60  high byte start line, low byte end line
    uint8_t activePage;           // 62
    Le16 crtcPort;                // 63
    uint8_t modeSelect;           // 65
    uint8_t colourPalette;        // 66
    uint8_t reserved67[5];        // 67
    Le32 timerTicks;              // 6C  since midnight
    uint8_t midnightPassed;       // 70
    uint8_t breakPressed;         // 71  bit 7
    Le16 resetFlag;               // 72
    uint8_t hardDiskLastStatus;   // 74
    uint8_t hardDiskCount;        // 75
    uint8_t hardDiskControl;      // 76
    uint8_t hardDiskPort;         // 77
    uint8_t parallelTimeouts[4];  // 78
    uint8_t serialTimeouts[4];    // 7C
    // KeyBuffer reads both bounds on every wrap, so a program can move the ring elsewhere in
    // segment 0040h by changing them along with head and tail.
    Le16 keyBufferStart;          // 80
    Le16 keyBufferEnd;            // 82  one past the last word
    uint8_t screenRowsMinusOne;   // 84
    Le16 characterHeight;         // 85
    uint8_t videoControl;         // 87
    uint8_t reserved88[14];       // 88
    uint8_t keyboardFlags3;       // 96
    // Bits 0-2 are the lock lamps; bits 4 and 5 record the keyboard's acknowledge and resend
    // bytes.
    uint8_t keyboardFlags4;       // 97
    // Fills up to 100h, since 98h + 68h = 100h, so install() clears the full 256 bytes with one
    // assignment.
    uint8_t reserved98[0x68];     // 98
};
static_assert(PcStruct<BiosDataArea>);
static_assert(sizeof(BiosDataArea) == 0x100);
static_assert(offsetof(BiosDataArea, equipment) == 0x10);
static_assert(offsetof(BiosDataArea, memoryKibibytes) == 0x13);
static_assert(offsetof(BiosDataArea, shiftFlags) == 0x17);
static_assert(offsetof(BiosDataArea, heldKeys) == 0x18);
static_assert(offsetof(BiosDataArea, altKeypadValue) == 0x19);
static_assert(offsetof(BiosDataArea, keyBufferHead) == 0x1A);
static_assert(offsetof(BiosDataArea, keyBufferTail) == 0x1C);
static_assert(offsetof(BiosDataArea, keyBuffer) == 0x1E);
static_assert(offsetof(BiosDataArea, floppyMotorStatus) == 0x3F);
static_assert(offsetof(BiosDataArea, floppyMotorTicks) == 0x40);
static_assert(offsetof(BiosDataArea, floppyLastStatus) == 0x41);
static_assert(offsetof(BiosDataArea, videoMode) == 0x49);
static_assert(offsetof(BiosDataArea, screenColumns) == 0x4A);
static_assert(offsetof(BiosDataArea, videoPageBytes) == 0x4C);
static_assert(offsetof(BiosDataArea, videoPageOffset) == 0x4E);
static_assert(offsetof(BiosDataArea, cursorPositions) == 0x50);
static_assert(offsetof(BiosDataArea, cursorShape) == 0x60);
static_assert(offsetof(BiosDataArea, activePage) == 0x62);
static_assert(offsetof(BiosDataArea, crtcPort) == 0x63);
static_assert(offsetof(BiosDataArea, timerTicks) == 0x6C);
static_assert(offsetof(BiosDataArea, midnightPassed) == 0x70);
static_assert(offsetof(BiosDataArea, breakPressed) == 0x71);
static_assert(offsetof(BiosDataArea, resetFlag) == 0x72);
static_assert(offsetof(BiosDataArea, hardDiskLastStatus) == 0x74);
static_assert(offsetof(BiosDataArea, hardDiskCount) == 0x75);
static_assert(offsetof(BiosDataArea, keyBufferStart) == 0x80);
static_assert(offsetof(BiosDataArea, keyBufferEnd) == 0x82);
static_assert(offsetof(BiosDataArea, screenRowsMinusOne) == 0x84);
static_assert(offsetof(BiosDataArea, videoControl) == 0x87);
static_assert(offsetof(BiosDataArea, keyboardFlags3) == 0x96);
static_assert(offsetof(BiosDataArea, keyboardFlags4) == 0x97);

inline constexpr uint16_t DefaultKeyBufferStart = offsetof(BiosDataArea, keyBuffer);
// 1Eh plus 32 bytes is 3Eh, the offset just behind the sixteenth word.
inline constexpr uint16_t DefaultKeyBufferEnd = DefaultKeyBufferStart + sizeof(BiosDataArea::keyBuffer);
// Ticks in a day: the count at 0040:006C goes back to 0 when it reaches this.
inline constexpr uint32_t TicksPerDay = 0x1800B0;

}  // namespace pc
