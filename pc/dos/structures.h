// DOS's structures in PC memory, laid out byte for byte as programs read
// them: memory control blocks, the PSP, the List of Lists of both layouts,
// the swappable data area, device headers, the EXEC parameter block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/memory.h"

namespace pc {

// One paragraph in front of every memory block.
struct Mcb {
    static constexpr uint8_t MiddleSignature = 'M';
    static constexpr uint8_t LastSignature = 'Z';
    static constexpr uint16_t FreeOwner = 0x0000;
    static constexpr uint16_t SystemOwner = 0x0008;

    uint8_t signature;  // 'M' another follows, 'Z' last
    Le16 owner;         // PSP of the owner, 0 free, 8 DOS
    Le16 sizeParagraphs;
    uint8_t reserved[3];
    uint8_t name[8];  // DOS 4+: owner's file name without extension
};
static_assert(sizeof(Mcb) == 16);
static_assert(offsetof(Mcb, owner) == 1 && offsetof(Mcb, sizeParagraphs) == 3 && offsetof(Mcb, name) == 8);

// The program segment prefix, 256 bytes at the start of every program block.
struct Psp {
    static constexpr uint16_t Int20hWord = 0x20CD;  // CD 20 as a little-endian word
    static constexpr size_t HandleCount = 20;

    Le16 int20h;               // 00 CD 20
    Le16 memoryTopSegment;     // 02 first segment past the block
    uint8_t reserved04;        // 04
    uint8_t cpmCall[5];        // 05 far call into DOS
    FarField terminateVector;  // 0A saved INT 22h
    FarField breakVector;      // 0E saved INT 23h
    FarField criticalVector;   // 12 saved INT 24h
    Le16 parentPsp;            // 16
    uint8_t handles[HandleCount];  // 18 job file table
    Le16 environmentSegment;   // 2C
    FarField savedStack;       // 2E SS:SP at the last INT 21h entry (offset first)
    Le16 handleCount;          // 32 DOS 3+
    FarField handleTable;      // 34 DOS 3+
    FarField previousPsp;      // 38 DOS 3+
    uint8_t reserved3C[0x14];  // 3C
    uint8_t int21hRetf[3];     // 50 CD 21 CB
    uint8_t reserved53[9];     // 53
    uint8_t fcb1[16];          // 5C
    uint8_t fcb2[20];          // 6C
    uint8_t tailLength;        // 80 not counting the CR
    uint8_t tail[127];         // 81 text, then CR
};
static_assert(sizeof(Psp) == 256);
static_assert(offsetof(Psp, memoryTopSegment) == 0x02 && offsetof(Psp, terminateVector) == 0x0A &&
              offsetof(Psp, breakVector) == 0x0E && offsetof(Psp, criticalVector) == 0x12 &&
              offsetof(Psp, parentPsp) == 0x16 && offsetof(Psp, handles) == 0x18 &&
              offsetof(Psp, environmentSegment) == 0x2C && offsetof(Psp, savedStack) == 0x2E &&
              offsetof(Psp, handleCount) == 0x32 && offsetof(Psp, handleTable) == 0x34 &&
              offsetof(Psp, previousPsp) == 0x38 && offsetof(Psp, int21hRetf) == 0x50 &&
              offsetof(Psp, fcb1) == 0x5C && offsetof(Psp, fcb2) == 0x6C && offsetof(Psp, tailLength) == 0x80 &&
              offsetof(Psp, tail) == 0x81);

// A device driver's header; BP:SI of INT 24h points at one.
struct DeviceHeader {
    static constexpr uint16_t CharacterDevice = 0x8000;
    FarField next;
    Le16 attributes;
    Le16 strategy;
    Le16 interrupt;
    uint8_t name[8];  // character devices: blank-padded name; block devices: unit count, then unused
};
static_assert(sizeof(DeviceHeader) == 18);
static_assert(offsetof(DeviceHeader, attributes) == 4 && offsetof(DeviceHeader, name) == 10);

// INT 21h 52h, DOS 3.1 and later; the first MCB's segment is the word before it.
struct ListOfLists {
    FarField firstDriveParameterBlock;  // 00
    FarField firstFileTable;            // 04
    FarField clockDevice;               // 08
    FarField consoleDevice;             // 0C
    Le16 largestSectorBytes;            // 10
    FarField bufferInfo;                // 12
    FarField currentDirectories;        // 16
    FarField fcbFileTable;              // 1A
    Le16 protectedFcbs;                 // 1E
    uint8_t blockDevices;               // 20
    uint8_t lastDrive;                  // 21
    DeviceHeader nulDevice;             // 22
    uint8_t joinedDrives;               // 34
};
static_assert(sizeof(ListOfLists) == 0x35);
static_assert(offsetof(ListOfLists, firstFileTable) == 0x04 && offsetof(ListOfLists, consoleDevice) == 0x0C &&
              offsetof(ListOfLists, largestSectorBytes) == 0x10 && offsetof(ListOfLists, blockDevices) == 0x20 &&
              offsetof(ListOfLists, nulDevice) == 0x22 && offsetof(ListOfLists, joinedDrives) == 0x34);

// The same table as DOS 2.x lays it out: equal up to 0Ch, then shorter.
struct ListOfLists2 {
    FarField firstDriveParameterBlock;  // 00
    FarField firstFileTable;            // 04
    FarField clockDevice;               // 08
    FarField consoleDevice;             // 0C
    uint8_t blockDevices;               // 10
    Le16 largestSectorBytes;            // 11
    FarField bufferChain;               // 13
    DeviceHeader nulDevice;             // 17
};
static_assert(sizeof(ListOfLists2) == 0x29);
static_assert(offsetof(ListOfLists2, blockDevices) == 0x10 && offsetof(ListOfLists2, largestSectorBytes) == 0x11 &&
              offsetof(ListOfLists2, nulDevice) == 0x17);

// DOS 3+ swappable data area: what a resident program saves to call DOS
// from inside DOS. The InDOS byte of function 34h is `inDos`.
struct SwappableArea {
    uint8_t errorMode;          // 00 inside INT 24h
    uint8_t inDos;              // 01
    uint8_t criticalDrive;      // 02 FFh none
    uint8_t errorLocus;         // 03
    Le16 extendedError;         // 04
    uint8_t suggestedAction;    // 06
    uint8_t errorClass;         // 07
    FarField errorPointer;      // 08
    FarField diskTransfer;      // 0C
    Le16 currentPsp;            // 10
    Le16 breakStackPointer;     // 12
    Le16 lastExitWord;          // 14 type in the high byte, code in the low
    uint8_t currentDrive;       // 16
    uint8_t breakChecking;      // 17 BREAK ON/OFF
};
static_assert(sizeof(SwappableArea) == 0x18);
static_assert(offsetof(SwappableArea, inDos) == 1 && offsetof(SwappableArea, diskTransfer) == 0x0C &&
              offsetof(SwappableArea, currentPsp) == 0x10 && offsetof(SwappableArea, lastExitWord) == 0x14 &&
              offsetof(SwappableArea, breakChecking) == 0x17);

// INT 21h 4B00h's parameter block at ES:BX.
struct ExecParameters {
    Le16 environmentSegment;  // 0: a copy of the parent's
    FarField commandTail;     // count byte, text, CR
    FarField fcb1;
    FarField fcb2;
};
static_assert(sizeof(ExecParameters) == 14);
static_assert(offsetof(ExecParameters, commandTail) == 2 && offsetof(ExecParameters, fcb2) == 10);

// Where the kernel's data sits in its segment (Dos::KernelSegment). The
// InDOS byte, the error mode and the current PSP live at version-dependent
// places inside `Flags`; see KernelData.
namespace kernel_layout {
inline constexpr uint16_t ConsoleDevice = 0x0000;
inline constexpr uint16_t DiskDevice = 0x0012;
inline constexpr uint16_t AllocationStrategy = 0x0024;
inline constexpr uint16_t FirstMcbWord = 0x002E;
inline constexpr uint16_t ListOfLists = 0x0030;
// DOS 3+: the swappable area. DOS 2.x: InDOS at +0 and the error mode at +1.
inline constexpr uint16_t Flags = 0x0080;
// DOS 2.x keeps the current PSP in two words of its data (as its own code
// refers to it from two modules); a resident program that writes both has
// switched the PSP.
inline constexpr uint16_t Version2PspFirst = 0x00B4;
inline constexpr uint16_t Version2PspSecond = 0x00E6;
inline constexpr uint16_t DosStackTop = 0x0C00;  // for processes started by the host
inline constexpr uint16_t Routines = 0x0D00;      // host routines' addresses
}  // namespace kernel_layout

}  // namespace pc
