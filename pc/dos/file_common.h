// What the parts of DOS's file system share: the attribute bits of
// directory entries, their date and time stamps, and the device entries.
#pragma once

#include <cstdint>
#include <filesystem>

#include "pc/dos/buffers.h"
#include "pc/dos/names.h"

namespace pc {

enum Attribute : uint8_t {
    ReadOnlyAttribute = 0x01,
    HiddenAttribute = 0x02,
    SystemAttribute = 0x04,
    VolumeAttribute = 0x08,
    DirectoryAttribute = 0x10,
    ArchiveAttribute = 0x20,
    DeviceAttribute = 0x40,
};
// What the host cannot keep for a file and DOS keeps beside it.
constexpr uint8_t KeptAttributes = HiddenAttribute | SystemAttribute | ArchiveAttribute;

constexpr uint16_t Sector = SectorBuffers::SectorBytes;

struct DosStamp {
    uint16_t time = 0;
    uint16_t date = 1 << 5 | 1;  // 1980-01-01
};
// The host file's modification time in local time; 1980-01-01 for what
// is older or unknown.
DosStamp stampOf(const std::filesystem::path& path);

FcbName deviceName(DosDevice device);
// The device information word of a device's system file table entry.
uint16_t deviceInfo(DosDevice device);

}  // namespace pc
