#include "pc/dos/disk.h"

namespace pc {

namespace {

struct Geometry {
    uint32_t cylinders, heads, sectors;
};
// A 360K floppy and a 10 MB fixed disk: no BIOS refuses these addresses.
constexpr Geometry FloppyGeometry{40, 2, 9};
constexpr Geometry FixedGeometry{306, 4, 17};

// The INT 24h error code for an INT 13h status.
uint8_t criticalErrorCode(uint8_t status) {
    switch (status) {
    case 0x03: return 0x00;  // write protected
    case 0x04: return 0x08;  // sector not found
    case 0x80: case 0xAA: return 0x02;  // not ready
    case 0x10: return 0x04;  // CRC
    case 0x40: return 0x06;  // seek
    case 0x0C: return 0x07;  // unknown media
    case 0xCC: return 0x0A;  // write fault
    default: return 0x0C;    // general failure
    }
}

// Where a notional sector lies; the geometry is a constant, so the
// divisions are multiplications.
struct Place {
    uint32_t cylinder, head, sectorNumber;
};
template <const Geometry& geometry>
Place placeOf(uint32_t sector) {
    const uint32_t lba = sector % (geometry.cylinders * geometry.heads * geometry.sectors);
    return Place{lba / (geometry.heads * geometry.sectors), lba / geometry.sectors % geometry.heads,
                 lba % geometry.sectors + 1};
}

}  // namespace

DiskOutcome Disk::transfer(int drive, Transfer direction, DiskArea area, uint32_t sector, FarPtr buffer) {
    const auto [cylinder, head, sectorNumber] =
        drive < 2 ? placeOf<FloppyGeometry>(sector) : placeOf<FixedGeometry>(sector);

    Cpu& cpu = board_.cpu;
    for (;;) {
        const Registers saved = cpu.regs;
        // AH the function, AL one sector, CH and CL the cylinder and sector,
        // DH the head, DL the drive, ES:BX the buffer.
        const uint16_t ax = uint16_t((direction == Transfer::Read ? 0x02 : 0x03) << 8 | 1);
        const uint16_t cx = uint16_t(uint8_t(cylinder) << 8 | uint8_t(sectorNumber | (cylinder >> 8 & 3) << 6));
        const uint16_t dx = uint16_t(uint8_t(head) << 8 | biosDrive(drive));
        // Set in the processor and in the copy the check compares with,
        // word by word: a copy of the processor's registers just after
        // writing some of them would wait for those writes.
        auto setUp = [&](Registers& r) {
            r.ax = ax;
            r.bx = buffer.offset;
            r.cx = cx;
            r.dx = dx;
            r.es = buffer.segment;
        };
        Registers call = saved;
        setUp(call);
        setUp(cpu.regs);
        // The disk service answers in AH, AL and CF; a hook that changes
        // anything else breaks DOS's own state.
        const FarPtr handler = cpu.vector(0x13);
        cpu.interrupt(0x13);
        cpu.requirePreserved(call, RegisterAx | RegisterFlags, handler, 0x13);
        const bool failed = cpu.regs.carry();
        const uint8_t status = cpu.regs.ah();
        cpu.regs = saved;
        if (!failed) return DiskOutcome::Done;

        // Fail, retry and ignore are all allowed for disk errors.
        const uint8_t ahBits = uint8_t(0x38 | uint8_t(area) << 1 | (direction == Transfer::Write ? 1 : 0));
        switch (dos_.criticalError(ahBits, uint8_t(drive), criticalErrorCode(status))) {
        case Dos::CriticalAnswer::Retry: continue;
        case Dos::CriticalAnswer::Ignore: return DiskOutcome::Ignored;
        case Dos::CriticalAnswer::Abort:  // ends the program before it returns; never seen here
        case Dos::CriticalAnswer::Fail: return DiskOutcome::Failed;
        }
        return DiskOutcome::Failed;
    }
}

}  // namespace pc
