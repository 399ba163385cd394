// INT 13h, the disk service. The data of a transfer moves on the host side
// (DOS reads its drive folders); this service is what programs and
// resident hooks see of a disk call: it takes time, with interrupts
// enabled, and answers in AH and CF.
#include "pc/bios/bios.h"

namespace pc {

namespace {

enum DiskStatus : uint8_t {
    Ok = 0x00,
    BadCommand = 0x01,
    MediaChanged = 0x06,
    NotReady = 0x80,
};

constexpr uint8_t FloppyMotorRunTicks = 37;  // about two seconds

// The hard disk's geometry as 08h reports it: 1024 cylinders, 16 heads,
// 63 sectors a track.
constexpr uint16_t HardDiskCylinders = 1024;
constexpr uint8_t HardDiskHeads = 16;
constexpr uint8_t HardDiskSectors = 63;
// 1.44 MB diskettes: 80 cylinders, 2 heads, 18 sectors.
constexpr uint8_t FloppyCylinders = 80;
constexpr uint8_t FloppySectors = 18;
constexpr uint8_t FloppyType144 = 0x04;
constexpr uint8_t FloppyDrives = 2;

}  // namespace

void Bios::diskService(Cpu& cpu) {
    Registers& r = cpu.regs;
    BiosDataArea& d = data();
    const uint8_t function = r.ah();
    const uint8_t drive = r.dl();
    const bool floppy = drive < 0x80;
    const bool known = drive == 0x00 || drive == 0x01 || drive == 0x80;

    cpu.sti();
    board_.passTime(DiskCallClocks);

    auto finish = [&](uint8_t status) {
        r.setAh(status);
        if (floppy) d.floppyLastStatus = status;
        else d.hardDiskLastStatus = status;
        cpu.setFrameFlag(CarryFlag, status != Ok);
    };
    if (function == 0x15 && !known) {  // no such drive: type 00h, not an error
        r.setAh(0x00);
        cpu.setFrameFlag(CarryFlag, false);
        return;
    }
    if (!known && function != 0x01) {
        finish(BadCommand);
        return;
    }
    switch (function) {
    case 0x00:  // reset
        finish(Ok);
        return;
    case 0x01: {  // status of the last operation
        const uint8_t last = floppy ? d.floppyLastStatus : d.hardDiskLastStatus;
        r.setAh(last);
        cpu.setFrameFlag(CarryFlag, last != Ok);
        return;
    }
    case 0x02:  // read
    case 0x03:  // write
    case 0x04:  // verify
        if (r.al() == 0 || (r.cl() & 0x3F) == 0) {
            r.setAl(0);
            finish(BadCommand);
            return;
        }
        if (floppy) {
            d.floppyMotorStatus = uint8_t((d.floppyMotorStatus & 0xF0) | (1u << drive));
            d.floppyMotorTicks = FloppyMotorRunTicks;
        }
        if (!mediaPresent(drive)) {
            r.setAl(0);
            finish(NotReady);
            return;
        }
        finish(Ok);  // AL, the sectors asked for, all transferred
        return;
    case 0x08:  // drive parameters
        if (floppy) {
            r.setAl(0);
            r.setBl(FloppyType144);
            r.setCh(FloppyCylinders - 1);
            r.setCl(FloppySectors);
            r.setDh(1);
            r.setDl(FloppyDrives);
            r.es = RomSegment;
            r.di = DisketteParametersOffset;
            finish(Ok);
            return;
        }
        if (!mediaPresent(drive)) {
            finish(BadCommand);
            return;
        }
        r.setAl(0);
        r.setCh(uint8_t((HardDiskCylinders - 1) & 0xFF));
        r.setCl(uint8_t((((HardDiskCylinders - 1) >> 2) & 0xC0) | HardDiskSectors));
        r.setDh(HardDiskHeads - 1);
        r.setDl(d.hardDiskCount);
        finish(Ok);
        return;
    case 0x15: {  // drive type: AH is the type, not a status
        if (floppy) {
            r.setAh(0x02);  // diskette drive with change line
        } else if (mediaPresent(drive)) {
            const uint32_t sectors = uint32_t(HardDiskCylinders) * HardDiskHeads * HardDiskSectors;
            r.setAh(0x03);
            r.cx = uint16_t(sectors >> 16);
            r.dx = uint16_t(sectors);
        } else {
            r.setAh(0x00);
        }
        cpu.setFrameFlag(CarryFlag, false);
        return;
    }
    case 0x16:  // change line
        if (!floppy) {
            finish(BadCommand);
            return;
        }
        if (!mediaPresent(drive)) {
            finish(NotReady);
            return;
        }
        if (mediaChanged_[drive]) {
            mediaChanged_[drive] = false;
            finish(MediaChanged);
            return;
        }
        finish(Ok);
        return;
    default:
        finish(BadCommand);
        return;
    }
}

}  // namespace pc
