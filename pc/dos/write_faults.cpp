/*
 * Decides how much of a write may be stored and when the power goes off. admit() counts the write
 * and trims it; written() then charges the growth and tests that same count, so admit() must come
 * first. One counter serves both failWrite() and cutPowerAfter().
 */
#include "pc/dos/write_faults.h"

#include <algorithm>

namespace pc {

void WriteFaults::failWrite(uint32_t n, DosError error) {
    writes_ = 0;
    failAt_ = n;
    failError_ = error;
}

void WriteFaults::limitFreeSpace(int drive, uint32_t freeBytes) {
    if (drive >= 0 && drive < Drives) freeBytes_[size_t(drive)] = freeBytes;
}

void WriteFaults::cutPowerAfter(uint32_t n) {
    writes_ = 0;
    cutAt_ = n;
}

WriteFaults::Admitted WriteFaults::admit(int drive, uint32_t position, uint16_t count, uint32_t sizeBytes) {
    ++writes_;
    if (failAt_ != 0 && writes_ == failAt_) return {failError_, 0};
    Admitted admitted{DosError::None, count};
    if (drive < 0 || drive >= Drives || !freeBytes_[size_t(drive)] || count == 0) return admitted;
    const uint32_t free = *freeBytes_[size_t(drive)];
    const uint32_t end = position + count;
    if (end > sizeBytes && end - sizeBytes > free) {
        // Size 100, free 10, position 95, count 20: the end is 115 and room is 100 + 10 - 95 = 15.
        // From position 110 on there is no room.
        const uint32_t room = sizeBytes + free > position ? sizeBytes + free - position : 0;
        admitted.count = uint16_t(std::min<uint32_t>(room, count));
    }
    return admitted;
}

void WriteFaults::released(int drive, uint32_t bytes) {
    if (drive >= 0 && drive < Drives && freeBytes_[size_t(drive)]) *freeBytes_[size_t(drive)] += bytes;
}

bool WriteFaults::written(int drive, uint32_t oldSize, uint32_t newSize) {
    if (drive >= 0 && drive < Drives && freeBytes_[size_t(drive)]) {
        uint32_t& free = *freeBytes_[size_t(drive)];
        // Stops at zero, where a plain subtraction could wrap round to a huge free space.
        if (newSize > oldSize) free -= std::min(free, newSize - oldSize);
        else free += oldSize - newSize;
    }
    return cutAt_ != 0 && writes_ == cutAt_;
}

}  // namespace pc
