// Sector transfers through INT 13h, and the critical-error dialogue when the
// BIOS reports a failure. There is no disk image: the host folder holds the
// bytes, and INT 13h is issued for every sector that moves between it and
// DOS's buffers, so a hooked INT 13h sees the traffic and the BIOS lets
// virtual time pass. The cylinder, head and sector are notional, derived
// from what is moved, inside a small geometry every BIOS accepts.
#pragma once

#include <cstdint>

#include "pc/board.h"
#include "pc/dos/dos.h"

namespace pc {

enum class Transfer : uint8_t { Read, Write };
// The disk area bits of INT 24h's AH.
enum class DiskArea : uint8_t { System = 0, Fat = 1, Directory = 2, Data = 3 };

enum class DiskOutcome : uint8_t {
    Done,     // the sector moved
    Ignored,  // it failed and the critical-error handler said ignore
    Failed,   // it failed and the handler said fail: the DOS call fails
};

class Disk {
public:
    Disk(Board& board, Dos& dos) : board_(board), dos_(dos) {}

    // One sector of `drive` (0 = A:) at the notional `sector`, to or from
    // the 512 bytes at `buffer`. Retries as long as the handler says retry;
    // an abort ends the program and does not return.
    DiskOutcome transfer(int drive, Transfer direction, DiskArea area, uint32_t sector, FarPtr buffer);

    static uint8_t biosDrive(int drive) { return drive < 2 ? uint8_t(drive) : uint8_t(0x80 + drive - 2); }

private:
    Board& board_;
    Dos& dos_;
};

}  // namespace pc
