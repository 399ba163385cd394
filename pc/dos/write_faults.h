// Faults a test can put on the writes of files on drives, to see what a
// program does when the disk lets it down: a write that fails with a DOS
// error, a disk that fills up, and the power going off right after a write.
//
// A write is one INT 21h 40h on a file of a drive, a cut (0 bytes) included;
// writes to devices are not counted. A failing write stores nothing. On a
// full disk a write stores what still fits and reports the shorter count
// with CF clear, as DOS does; a cut gives the freed bytes back. A power cut
// lets its write reach the host file whole and then stops the machine, so
// the host files hold exactly what was written before it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pc/dos/errors.h"

namespace pc {

class WriteFaults {
public:
    static constexpr int Drives = 3;

    // The n-th write from now (1: the next one) fails with `error`.
    void failWrite(uint32_t n, DosError error);
    // From now on the files of `drive` (0 = A:) may grow by freeBytes in all.
    void limitFreeSpace(int drive, uint32_t freeBytes);
    // The bytes the files of `drive` may still grow by, when limited.
    std::optional<uint32_t> freeSpace(int drive) const {
        return drive >= 0 && drive < Drives ? freeBytes_[size_t(drive)] : std::nullopt;
    }
    // The machine powers off right after the n-th write from now.
    void cutPowerAfter(uint32_t n);
    // No faults; the count of writes starts again.
    void clear() { *this = WriteFaults{}; }

    // Writes counted since the last clear() or arming of a fault.
    uint32_t writesSeen() const { return writes_; }

    // ---- for the file system's write function --------------------------------
    struct Admitted {
        DosError error = DosError::None;   // not None: the write fails, nothing stored
        uint16_t count = 0;                // the bytes that may be stored
    };
    // A write of `count` bytes at `position` of a file of `sizeBytes` bytes.
    Admitted admit(int drive, uint32_t position, uint16_t count, uint32_t sizeBytes);
    // The write took the file from oldSize to newSize bytes. True when the
    // power is to go off now.
    bool written(int drive, uint32_t oldSize, uint32_t newSize);
    // A file of `bytes` was deleted or emptied: its space is free again.
    void released(int drive, uint32_t bytes);

private:
    uint32_t writes_ = 0;
    uint32_t failAt_ = 0;   // 0: none
    DosError failError_ = DosError::None;
    uint32_t cutAt_ = 0;    // 0: none
    std::array<std::optional<uint32_t>, Drives> freeBytes_{};
};

}  // namespace pc
