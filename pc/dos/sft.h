// The system file table as it lies in PC memory at Dos::FileSystemSegment:
// one table (link, count, entries) in the DOS 4 entry layout, so programs
// that walk it from the List of Lists find real fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/memory.h"

namespace pc {

struct SftHeader {
    FarField next;   // FFFF:FFFF: the only table
    Le16 entryCount;
};
static_assert(sizeof(SftHeader) == 6);

// Open mode bits kept in SftEntry::openMode.
enum SftMode : uint16_t {
    AccessMask = 0x0007,     // 0 read, 1 write, 2 read/write
    NoInheritance = 0x0080,  // not passed to child processes
};

// Device information word: bit 7 tells a character device from a file.
enum SftDeviceInfo : uint16_t {
    FileDriveMask = 0x003F,  // files: the drive, 0 = A:
    FileClean = 0x0040,      // files: not written since opened
    IsDevice = 0x0080,
    DeviceStandardInput = 0x0001,
    DeviceStandardOutput = 0x0002,
    DeviceNull = 0x0004,
    DeviceNotEndOfFile = 0x0040,
};

struct SftEntry {
    Le16 referenceCount;  // job file table slots, in all processes, naming the entry
    Le16 openMode;
    uint8_t attribute;
    Le16 deviceInfo;
    FarField driver;      // device header or drive parameter block; none here
    Le16 startCluster;
    Le16 time;
    Le16 date;
    Le32 sizeBytes;
    Le32 positionBytes;
    Le16 relativeCluster;
    Le32 directorySector;
    uint8_t directoryEntry;
    char name[11];        // blank-padded 8.3 name
    FarField sharePrevious;
    Le16 shareMachine;
    Le16 ownerPsp;
    Le16 shareOffset;
    Le16 absoluteCluster;
    FarField fileSystemDriver;
};
static_assert(sizeof(SftEntry) == 0x3B);
static_assert(offsetof(SftEntry, openMode) == 0x02);
static_assert(offsetof(SftEntry, attribute) == 0x04);
static_assert(offsetof(SftEntry, deviceInfo) == 0x05);
static_assert(offsetof(SftEntry, time) == 0x0D);
static_assert(offsetof(SftEntry, sizeBytes) == 0x11);
static_assert(offsetof(SftEntry, positionBytes) == 0x15);
static_assert(offsetof(SftEntry, name) == 0x20);
static_assert(offsetof(SftEntry, ownerPsp) == 0x31);

// The disk transfer area as find-first and find-next leave it. The first
// 21 bytes are DOS's own: they carry the search from one call to the next.
struct FindData {
    uint8_t drive;          // 1 = A:
    char pattern[11];
    uint8_t searchAttribute;
    Le16 entryIndex;        // the next directory entry to look at
    Le16 searchId;          // which directory (a slot of DosFiles' search table)
    uint8_t reserved[4];
    uint8_t attribute;
    Le16 time;
    Le16 date;
    Le32 sizeBytes;
    char name[13];          // "NAME.EXT", NUL-terminated
};
static_assert(sizeof(FindData) == 43);
static_assert(offsetof(FindData, searchAttribute) == 0x0C);
static_assert(offsetof(FindData, entryIndex) == 0x0D);
static_assert(offsetof(FindData, attribute) == 0x15);
static_assert(offsetof(FindData, time) == 0x16);
static_assert(offsetof(FindData, sizeBytes) == 0x1A);
static_assert(offsetof(FindData, name) == 0x1E);

// A job file table slot that names no entry.
constexpr uint8_t ClosedHandle = 0xFF;

}  // namespace pc
