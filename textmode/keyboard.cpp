/*
 * Reads and stores keys through INT 16h, and reaches the shift flags and buffer pointers directly
 * in the BIOS data area. Each service call loads AX with the function number in AH, so the
 * caller's AX is lost.
 */
#include "textmode/keyboard.h"

#include "pc/cpu.h"

namespace lexavo::textmode {

uint16_t readKey(Cpu& cpu) {
    cpu.regs.ax = 0x0000;
    cpu.interrupt(0x16);
    return cpu.regs.ax;
}

uint8_t keyReady(Cpu& cpu) {
    cpu.regs.ax = 0x0100;
    cpu.interrupt(0x16);
    // The service answers in ZF: set means that no key waits, and AX then holds no key word.
    return cpu.regs.zero() ? 0 : 1;
}

void flushKeys(Cpu& cpu) {
    while (keyReady(cpu) != 0) readKey(cpu);
}

uint8_t storeKey(Cpu& cpu, uint8_t scanCode, uint8_t character) {
    cpu.regs.ax = 0x0500;
    cpu.regs.setCh(scanCode);
    cpu.regs.setCl(character);
    cpu.interrupt(0x16);
    return cpu.regs.al();
}

bool peekEnhancedKey(Cpu& cpu, uint16_t& keyWord) {
    cpu.regs.ax = 0x1100;
    cpu.interrupt(0x16);
    if (cpu.regs.zero()) return false;
    keyWord = cpu.regs.ax;
    return true;
}

uint16_t readEnhancedKey(Cpu& cpu) {
    cpu.regs.ax = 0x1000;
    cpu.interrupt(0x16);
    return cpu.regs.ax;
}

uint8_t shiftState(Cpu& cpu) {
    cpu.regs.ax = 0x0200;
    cpu.interrupt(0x16);
    return cpu.regs.al();
}

void setShiftFlags(Cpu& cpu, uint16_t value) { cpu.memory().writeWord(FarPtr(0x0040, 0x0017), value); }

uint8_t shiftFlags(Cpu& cpu) { return cpu.memory().readByte(FarPtr(0x0040, 0x0017)); }

KeyBufferEnds keyBufferEnds(Cpu& cpu) {
    return {cpu.memory().readWord(FarPtr(0x0040, 0x001A)), cpu.memory().readWord(FarPtr(0x0040, 0x001C))};
}

void setKeyBufferTail(Cpu& cpu, uint16_t tail) { cpu.memory().writeWord(FarPtr(0x0040, 0x001C), tail); }

// Only the low byte is read but a whole word is written, so the byte at 0040:0018 becomes zero.
// With Ctrl, left Shift and Caps Lock on, 0x46 & 0xF0 leaves 0x40, Caps Lock alone.
void releaseShiftKeys(Cpu& cpu) { setShiftFlags(cpu, uint16_t(shiftFlags(cpu) & LockStates)); }

}  // namespace lexavo::textmode
