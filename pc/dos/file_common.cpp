/*
 * Turns host file times and DOS devices into the packed values and names that system file table
 * entries hold, keeping no state.
 */
#include "pc/dos/file_common.h"

#include <sys/stat.h>

#include <ctime>

#include "pc/dos/sft.h"

namespace pc {

DosStamp stampOf(const std::filesystem::path& path) {
    struct stat info {};
    DosStamp stamp;
    if (::stat(path.c_str(), &info) != 0) return stamp;
    std::tm local{};
    const time_t seconds = info.st_mtime;
    // A year before 1980 would make the year field negative, so the default stamp is returned.
    if (!::localtime_r(&seconds, &local) || local.tm_year < 80) return stamp;
    // Seconds are kept in steps of two: 13:45:30 gives 13 << 11 | 45 << 5 | 15, which is 0x6DAF.
    stamp.time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    stamp.date = uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    return stamp;
}

// None falls back to the same name as Null.
FcbName deviceName(DosDevice device) {
    const char* text = "NUL";
    switch (device) {
    case DosDevice::Console: text = "CON"; break;
    case DosDevice::Auxiliary: text = "AUX"; break;
    case DosDevice::Printer: text = "PRN"; break;
    case DosDevice::Clock: text = "CLOCK$"; break;
    case DosDevice::None: case DosDevice::Null: break;
    }
    return *parseName(text, Wildcards::Refused);
}

uint16_t deviceInfo(DosDevice device) {
    uint16_t info = IsDevice | DeviceNotEndOfFile;
    if (device == DosDevice::Console) info |= DeviceStandardInput | DeviceStandardOutput;
    if (device == DosDevice::Null) info |= DeviceNull;
    return info;
}

}  // namespace pc
