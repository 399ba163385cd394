// INT 9, the keyboard interrupt (IRQ 1): scan codes from port 60h become
// shift states and key words in the buffer; INT 16h hands them out.
#include "pc/bios/bios.h"
#include "pc/bios/keytable.h"

namespace pc {

namespace {

constexpr uint8_t BreakBit = 0x80;
constexpr uint8_t LockLamps = 0x07;  // 0040:0097: Scroll, Num, Caps as 0040:0017 bits 4-6

// What INT 16h 00h/01h make of a key word: the codes of an 83/84-key
// keyboard only. Grey keys lose their E0h marker, keypad Enter and slash
// become the main keys, and the enhanced keyboard's own codes (character
// F0h, scan code above 84h) are dropped.
std::optional<uint16_t> basicKeyWord(uint16_t keyWord) {
    uint8_t scan = uint8_t(keyWord >> 8);
    uint8_t character = uint8_t(keyWord);
    if (scan == 0xE0) scan = character == '/' ? 0x35 : 0x1C;
    if (character == 0xF0 && scan != 0) return std::nullopt;
    if (scan > 0x84) return std::nullopt;
    if (character == 0xE0 && scan != 0) character = 0;
    return uint16_t(scan << 8 | character);
}

// What 10h/11h make of it: everything, the F0h marker turned into 00h.
uint16_t enhancedKeyWord(uint16_t keyWord) {
    if ((keyWord & 0xFF) == 0xF0 && (keyWord >> 8) != 0) return uint16_t(keyWord & 0xFF00);
    return keyWord;
}

}  // namespace

void Bios::keyboardInterrupt(Cpu& cpu) {
    const Registers saved = cpu.regs;
    const uint8_t scan = cpu.in(0x60);
    const uint8_t portB = cpu.in(0x61);
    cpu.out(0x61, uint8_t(portB | Speaker::KeyboardAcknowledgeBit));
    cpu.out(0x61, portB);

    // The AT's keyboard intercept: a program on INT 15h 4Fh may change the
    // code in AL or clear CF to have it ignored.
    cpu.regs.ax = uint16_t(0x4F00 | scan);
    cpu.regs.setCarry(true);
    cpu.interrupt(0x15);
    if (cpu.regs.carry()) processScanCode(cpu, cpu.regs.al());

    // The lock lamps (0040:0097 bits 0-2) follow the lock states after every
    // byte, so a program that writes 0040:0017 itself sees them change at the
    // next keyboard interrupt, as an AT BIOS resends the lamps then.
    BiosDataArea& d = data();
    d.keyboardFlags4 = uint8_t((d.keyboardFlags4 & ~LockLamps) | ((d.shiftFlags >> 4) & LockLamps));

    cpu.out(0x20, 0x20);
    cpu.regs = saved;
}

void Bios::processScanCode(Cpu& cpu, uint8_t scan) {
    BiosDataArea& d = data();
    switch (scan) {
    case 0x00:
    case 0xEE:
    case 0xFF:
        return;  // overrun, echo: not keys
    case 0xFA:
        d.keyboardFlags4 |= 0x10;  // acknowledge of a command (LEDs)
        return;
    case 0xFE:
        d.keyboardFlags4 |= 0x20;  // resend
        return;
    case 0xE0:
        d.keyboardFlags3 = uint8_t((d.keyboardFlags3 & ~LastCodeE1) | LastCodeE0);
        return;
    case 0xE1:
        d.keyboardFlags3 = uint8_t((d.keyboardFlags3 & ~LastCodeE0) | LastCodeE1);
        return;
    default:
        break;
    }
    const bool grey = d.keyboardFlags3 & LastCodeE0;
    const bool pauseSequence = d.keyboardFlags3 & LastCodeE1;
    d.keyboardFlags3 &= uint8_t(~(LastCodeE0 | LastCodeE1));
    const bool released = scan & BreakBit;
    const uint8_t make = scan & uint8_t(~BreakBit);

    // Pause (E1 1D 45): the wait it starts is not modelled; its bytes store
    // nothing.
    if (pauseSequence) {
        if (make == 0x1D) d.keyboardFlags3 |= LastCodeE1;
        return;
    }

    auto setBit = [released](uint8_t& flags, uint8_t bit) {
        flags = uint8_t(released ? (flags & ~bit) : (flags | bit));
    };
    switch (make) {
    case 0x2A:
    case 0x36:
        // After E0h these are the keyboard's fake shifts around grey keys.
        if (!grey) setBit(d.shiftFlags, make == 0x2A ? LeftShiftDown : RightShiftDown);
        return;
    case 0x1D:
        if (grey) setBit(d.keyboardFlags3, RightCtrlHeld);
        else setBit(d.heldKeys, LeftCtrlHeld);
        d.shiftFlags = uint8_t((d.shiftFlags & ~CtrlDown) |
                               (((d.heldKeys & LeftCtrlHeld) || (d.keyboardFlags3 & RightCtrlHeld)) ? CtrlDown : 0));
        return;
    case 0x38: {
        if (grey) setBit(d.keyboardFlags3, RightAltHeld);
        else setBit(d.heldKeys, LeftAltHeld);
        const bool anyAlt = (d.heldKeys & LeftAltHeld) || (d.keyboardFlags3 & RightAltHeld);
        d.shiftFlags = uint8_t((d.shiftFlags & ~AltDown) | (anyAlt ? AltDown : 0));
        if (!anyAlt && d.altKeypadValue != 0) {
            keyBuffer().store(d.altKeypadValue);  // Alt+keypad entry: character, scan code 0
            d.altKeypadValue = 0;
        }
        return;
    }
    case 0x54:
        // SysRq (Alt+Print Screen): a multitasker may watch INT 15h 85h for
        // it (AL 0 pressed, 1 released); the keyboard's repeats are no news.
        if (const bool wasHeld = d.heldKeys & SysReqHeld; wasHeld != released) return;
        setBit(d.heldKeys, SysReqHeld);
        cpu.regs.ax = uint16_t(0x8500 | (released ? 1 : 0));
        cpu.interrupt(0x15);
        return;
    case 0x3A:
        lockKey(CapsLockHeld, CapsLockOn, released);
        return;
    case 0x45:
        lockKey(NumLockHeld, NumLockOn, released);
        return;
    case 0x46:
        // Ctrl+Scroll Lock, or Ctrl+Pause which sends E0 46: Break.
        if (!released && (grey || (d.shiftFlags & CtrlDown))) {
            ctrlBreak(cpu);
            return;
        }
        if (!grey) lockKey(ScrollLockHeld, ScrollLockOn, released);
        return;
    default:
        break;
    }

    if (released) {
        if (make == 0x52) d.heldKeys &= uint8_t(~InsertHeld);
        return;
    }
    if (grey && make == 0x37) {  // Print Screen
        cpu.interrupt(0x05);
        return;
    }
    if (make == 0x53 && (d.shiftFlags & CtrlDown) && (d.shiftFlags & AltDown)) {
        d.resetFlag = 0x1234;  // Ctrl+Alt+Del: a warm boot is not modelled
        return;
    }
    if (!grey && (d.shiftFlags & AltDown)) {
        if (const int digit = keypadDigit(make); digit >= 0) {
            d.altKeypadValue = uint8_t(d.altKeypadValue * 10 + digit);
            return;
        }
    }
    const uint16_t keyWord = translateKey(make, grey ? KeyPrefix::E0 : KeyPrefix::None, d.shiftFlags);
    if (keyWord == 0) return;
    if (make == 0x52 && (keyWord == 0x5200 || keyWord == 0x52E0)) {
        // Insert toggles once per press, not on the keyboard's repeats.
        if (!(d.heldKeys & InsertHeld)) d.shiftFlags ^= InsertOn;
        d.heldKeys |= InsertHeld;
    }
    keyBuffer().store(keyWord);  // a full buffer refuses the key
}

void Bios::lockKey(uint8_t heldBit, uint8_t stateBit, bool released) {
    BiosDataArea& d = data();
    if (released) {
        d.heldKeys &= uint8_t(~heldBit);
        return;
    }
    if (d.heldKeys & heldBit) return;  // the keyboard repeats a held key
    d.heldKeys |= heldBit;
    d.shiftFlags ^= stateBit;
}

void Bios::ctrlBreak(Cpu& cpu) {
    BiosDataArea& d = data();
    keyBuffer().clear();
    d.breakPressed |= 0x80;
    cpu.interrupt(0x1B);
    keyBuffer().store(0x0000);
}

void Bios::keyboardService(Cpu& cpu) {
    Registers& r = cpu.regs;
    BiosDataArea& d = data();
    KeyBuffer buffer = keyBuffer();
    switch (r.ah()) {
    case 0x00:
    case 0x10: {
        const bool basic = r.ah() == 0x00;
        cpu.sti();
        for (;;) {
            while (buffer.empty()) board_.idle();
            const uint16_t keyWord = *buffer.take();
            if (!basic) {
                r.ax = enhancedKeyWord(keyWord);
                return;
            }
            if (const auto kept = basicKeyWord(keyWord)) {
                r.ax = *kept;
                return;
            }
        }
    }
    case 0x01:
    case 0x11: {
        const bool basic = r.ah() == 0x01;
        if (buffer.empty()) {
            // A status call costs the caller some time, as on a real PC, so a
            // program that polls for a key in a loop still sees the clock move
            // (and its keys arrive) instead of spinning at one instant.
            cpu.sti();
            board_.passTime(StatusPollClocks);
        }
        while (const auto keyWord = buffer.peek()) {
            const auto shown = basic ? basicKeyWord(*keyWord) : std::optional<uint16_t>(enhancedKeyWord(*keyWord));
            if (shown) {
                r.ax = *shown;
                cpu.setFrameFlag(ZeroFlag, false);
                return;
            }
            buffer.take();  // a code the caller cannot see: dropped, as a read would
        }
        cpu.setFrameFlag(ZeroFlag, true);
        return;
    }
    case 0x02:
        r.setAl(d.shiftFlags);
        return;
    case 0x05:
        r.setAl(buffer.store(r.cx) ? 0 : 1);
        return;
    case 0x12: {
        uint8_t extended = 0;
        if (d.heldKeys & LeftCtrlHeld) extended |= 0x01;
        if (d.heldKeys & LeftAltHeld) extended |= 0x02;
        if (d.keyboardFlags3 & RightCtrlHeld) extended |= 0x04;
        if (d.keyboardFlags3 & RightAltHeld) extended |= 0x08;
        extended |= uint8_t(d.heldKeys & (ScrollLockHeld | NumLockHeld | CapsLockHeld));
        if (d.heldKeys & SysReqHeld) extended |= 0x80;
        r.setAl(d.shiftFlags);
        r.setAh(extended);
        return;
    }
    default:
        return;
    }
}

}  // namespace pc
