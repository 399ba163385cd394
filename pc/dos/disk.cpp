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

// INT 24h for a failed transfer; fail, retry and ignore are all allowed
// for disk errors. Out of the way of the transfers that work.
[[gnu::cold, gnu::noinline]] Dos::CriticalAnswer askCriticalError(Dos& dos, int drive, Transfer direction,
                                                                   DiskArea area, uint8_t status) {
    const uint8_t ahBits = uint8_t(0x38 | uint8_t(area) << 1 | (direction == Transfer::Write ? 1 : 0));
    return dos.criticalError(ahBits, uint8_t(drive), criticalErrorCode(status));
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

    // AH the function, AL one sector, CH and CL the cylinder and sector,
    // DH the head, DL the drive, ES:BX the buffer.
    const uint16_t ax = uint16_t((direction == Transfer::Read ? 0x02 : 0x03) << 8 | 1);
    const uint16_t cx = uint16_t(uint8_t(cylinder) << 8 | uint8_t(sectorNumber | (cylinder >> 8 & 3) << 6));
    const uint16_t dx = uint16_t(uint8_t(head) << 8 | biosDrive(drive));

    Cpu& cpu = board_.cpu;
    Registers& regs = cpu.regs;
    for (;;) {
        // The disk service answers in AH, AL and CF, and every other
        // register must come back as it went in (the check below), so the
        // ones the call sets and FLAGS are all DOS needs to put back. Read
        // from the processor, not from the copy just stored below: a load
        // from part of a wide store may have to wait for it.
        const uint16_t savedAx = regs.ax, savedBx = regs.bx, savedCx = regs.cx, savedDx = regs.dx,
                       savedEs = Cpu::wordOf(regs.es), savedFlags = Cpu::wordOf(regs.flags);
        // What the check compares with: DOS's registers with the call's.
        // Copied before the call's are written, and those set in the copy
        // and in the processor word by word: a copy just after writing
        // some of them would wait for those writes.
        Registers call = regs;
        call.ax = ax;
        call.bx = buffer.offset;
        call.cx = cx;
        call.dx = dx;
        call.es = buffer.segment;
        regs.ax = ax;
        regs.bx = buffer.offset;
        regs.cx = cx;
        regs.dx = dx;
        regs.es = buffer.segment;
        // A hook that changes anything else breaks DOS's own state.
        const FarPtr handler = cpu.vector(0x13);
        cpu.interrupt(0x13);
        cpu.requirePreserved(call, RegisterAx | RegisterFlags, handler, 0x13);
        const bool failed = regs.carry();
        const uint8_t status = regs.ah();
        regs.ax = savedAx;
        regs.bx = savedBx;
        regs.cx = savedCx;
        regs.dx = savedDx;
        regs.es = savedEs;
        regs.flags = savedFlags;
        if (!failed) [[likely]] return DiskOutcome::Done;

        switch (askCriticalError(dos_, drive, direction, area, status)) {
        case Dos::CriticalAnswer::Retry: continue;
        case Dos::CriticalAnswer::Ignore: return DiskOutcome::Ignored;
        case Dos::CriticalAnswer::Abort:  // ends the program before it returns; never seen here
        case Dos::CriticalAnswer::Fail: return DiskOutcome::Failed;
        }
        return DiskOutcome::Failed;
    }
}

}  // namespace pc
