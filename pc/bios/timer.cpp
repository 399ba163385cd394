// INT 8, the timer tick (IRQ 0), and INT 1Ah, the time of day.
#include "pc/bios/bios.h"

namespace pc {

void Bios::timerInterrupt(Cpu& cpu) {
    const Registers saved = cpu.regs;
    BiosDataArea& d = data();
    uint32_t ticks = d.timerTicks + 1;
    if (ticks >= TicksPerDay) {
        ticks = 0;
        d.midnightPassed = 1;
    }
    d.timerTicks = ticks;
    if (d.floppyMotorTicks != 0 && --d.floppyMotorTicks == 0) d.floppyMotorStatus &= 0xF0;
    // The tick's own routine saves AX, DX and DS around the user tick, as
    // the PC BIOS does; whatever else a hook of INT 1Ch changes would reach
    // the interrupted program.
    const Registers beforeHook = cpu.regs;
    const FarPtr hook = cpu.vector(0x1C);
    cpu.interrupt(0x1C);
    cpu.requirePreserved(beforeHook, RegisterAx | RegisterDx | RegisterDs, hook, 0x1C);
    cpu.out(0x20, 0x20);
    cpu.regs = saved;
}

void Bios::timeOfDayService(Cpu& cpu) {
    Registers& r = cpu.regs;
    BiosDataArea& d = data();
    switch (r.ah()) {
    case 0x00: {
        const uint32_t ticks = d.timerTicks;
        r.cx = uint16_t(ticks >> 16);
        r.dx = uint16_t(ticks);
        r.setAl(d.midnightPassed);
        d.midnightPassed = 0;
        return;
    }
    case 0x01:
        d.timerTicks = (uint32_t(r.cx) << 16 | r.dx) % TicksPerDay;
        d.midnightPassed = 0;
        return;
    default:
        cpu.setFrameFlag(CarryFlag, true);  // no real-time clock
        return;
    }
}

}  // namespace pc
