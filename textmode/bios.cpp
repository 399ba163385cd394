/*
 * Each service loads its arguments into the CPU registers and raises the BIOS interrupt. The
 * registers it loads are not put back, so a caller keeps nothing in them across a call.
 */
#include "textmode/bios.h"

#include "pc/cpu.h"

namespace lexavo::textmode {

void blankWindow(Cpu& cpu, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute) {
    cpu.regs.ax = 0x0600;
    cpu.regs.setBh(attribute);
    cpu.regs.setCh(top);
    cpu.regs.setCl(left);
    cpu.regs.setDh(bottom);
    cpu.regs.setDl(right);
    cpu.interrupt(0x10);
}

void setCursor(Cpu& cpu, uint8_t row, uint8_t column, uint8_t page) {
    cpu.regs.ax = 0x0200;
    cpu.regs.setBh(page);
    cpu.regs.setDh(row);
    cpu.regs.setDl(column);
    cpu.interrupt(0x10);
}

void getCursor(Cpu& cpu, uint16_t& row, uint16_t& column, uint8_t page) {
    cpu.regs.ax = 0x0300;
    cpu.regs.setBh(page);
    cpu.interrupt(0x10);
    row = cpu.regs.dh();
    column = cpu.regs.dl();
}

void teletype(Cpu& cpu, uint8_t character) {
    cpu.regs.setAh(0x0E);
    cpu.regs.setAl(character);
    cpu.regs.bx = 0;
    cpu.interrupt(0x10);
}

void waitMicroseconds(Cpu& cpu, uint32_t microseconds) {
    cpu.regs.ax = 0x8600;
    // The 32-bit count is split over CX:DX: 100000 (186A0h) goes out as CX = 1, DX = 86A0h.
    cpu.regs.cx = uint16_t(microseconds >> 16);
    cpu.regs.dx = uint16_t(microseconds);
    cpu.interrupt(0x15);
}

void clearScreen(Cpu& cpu) {
    // The window's corners are inclusive, hence 24 and 79. Blanking does not move the cursor, so
    // that is a second call.
    blankWindow(cpu, 0, 0, ScreenRows - 1, ScreenColumns - 1, NormalAttribute);
    setCursor(cpu, 0, 0);
}

}  // namespace lexavo::textmode
