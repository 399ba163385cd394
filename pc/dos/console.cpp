// The console: functions 01h-0Ch and the CON device behind handles 0-2.
// Keys come from INT 16h, text goes out through INT 10h 0Eh. While DOS
// waits for a key it keeps InDOS set and issues INT 28h, so resident
// programs can pop up over a program that is reading the keyboard.
//
// Ctrl-Break reaches DOS through its INT 1Bh handler, which posts a ^C that
// the next read or status check finds first; the 0000h word the BIOS
// stores after a break is not a key and is dropped.
#include <algorithm>

#include "pc/dos/dos.h"
#include "pc/dos/unwinding.h"

namespace pc {

namespace {

constexpr uint8_t ControlC = 0x03;
constexpr uint8_t Bell = 0x07;
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t Tab = 0x09;
constexpr uint8_t Escape = 0x1B;

}  // namespace

Registers Dos::callBios(uint8_t vector, uint16_t ax, uint16_t bx) {
    Cpu& cpu = board_.cpu;
    const Registers saved = cpu.regs;
    cpu.regs.ax = ax;
    cpu.regs.bx = bx;
    cpu.interrupt(vector);
    const Registers out = cpu.regs;
    cpu.regs = saved;
    return out;
}

std::optional<uint8_t> Dos::consolePeek() {
    if (breakPosted_) return ControlC;
    if (pendingScan_) return pendingScan_;
    for (;;) {
        const Registers status = callBios(0x16, 0x0100);
        if (status.zero()) return std::nullopt;
        if (status.ax != 0) return status.al();
        callBios(0x16, 0x0000);  // the word after a break
    }
}

uint8_t Dos::consoleTake() {
    if (breakPosted_) {
        breakPosted_ = false;
        return ControlC;
    }
    if (pendingScan_) {
        const uint8_t scan = *pendingScan_;
        pendingScan_.reset();
        return scan;
    }
    const Registers key = callBios(0x16, 0x0000);
    // An extended key reads as 00h, then its scan code.
    if (key.al() == 0) pendingScan_ = key.ah();
    return key.al();
}

void Dos::idleInterrupt() {
    if (errorMode() != 0) return;
    Cpu& cpu = board_.cpu;
    const Registers before = cpu.regs;
    const FarPtr handler = cpu.vector(0x28);
    cpu.interrupt(0x28);
    cpu.requirePreserved(before, NoRegisters, handler, 0x28);
}

uint8_t Dos::consoleWait(BreakCheck check) {
    for (;;) {
        if (consolePeek()) {
            const uint8_t ch = consoleTake();
            if (check == BreakCheck::On && ch == ControlC) throw BreakRequested{};
            return ch;
        }
        idleInterrupt();
        board_.idle();
    }
}

void Dos::checkBreak() {
    if (const auto next = consolePeek(); next && *next == ControlC) {
        consoleTake();
        throw BreakRequested{};
    }
}

void Dos::consoleOut(uint8_t ch) {
    if (ch == Tab) {
        do consoleOut(' ');
        while (column_ % 8 != 0);
        return;
    }
    callBios(0x10, uint16_t(0x0E00 | ch), 0x0007);
    if (ch == '\r')
        column_ = 0;
    else if (ch == Backspace)
        column_ = column_ > 0 ? uint16_t(column_ - 1) : 0;
    else if (ch >= ' ')
        ++column_;
}

void Dos::consoleWrite(uint8_t ch) { consoleOut(ch); }

std::vector<uint8_t> Dos::readLine(uint8_t capacity) {
    std::vector<uint8_t> line;
    std::vector<uint8_t> widths;  // columns each character's echo took
    if (capacity == 0) return line;
    for (;;) {
        const uint8_t ch = consoleWait(BreakCheck::On);
        if (ch == 0) {
            consoleWait(BreakCheck::Off);  // the editing keys are not kept
            continue;
        }
        if (ch == '\r') {
            consoleOut('\r');
            return line;
        }
        if (ch == Backspace || ch == 0x7F) {
            if (line.empty()) continue;
            for (uint8_t i = 0; i < widths.back(); ++i)
                for (uint8_t erase : {Backspace, uint8_t(' '), Backspace}) consoleOut(erase);
            line.pop_back();
            widths.pop_back();
            continue;
        }
        if (ch == Escape) {
            // The line is dropped and typed anew on the next row.
            for (uint8_t c : {uint8_t('\\'), uint8_t('\r'), uint8_t('\n')}) consoleOut(c);
            line.clear();
            widths.clear();
            continue;
        }
        if (ch == '\n') continue;
        if (line.size() + 1 >= capacity) {
            consoleOut(Bell);
            continue;
        }
        const uint16_t before = column_;
        if (ch < ' ' && ch != Tab) {
            consoleOut('^');
            consoleOut(uint8_t(ch + '@'));
        } else {
            consoleOut(ch);
        }
        line.push_back(ch);
        widths.push_back(uint8_t(column_ - before));
    }
}

void Dos::bufferedInput(FarPtr buffer) {
    Memory& m = board_.memory;
    const uint8_t capacity = m.readByte(buffer);
    const std::vector<uint8_t> line = readLine(capacity);
    if (capacity == 0) return;
    m.writeByte(buffer.plusWrapped(1), uint8_t(line.size()));
    m.writeBytes(buffer.plusWrapped(2), line);
    m.writeByte(buffer.plusWrapped(uint16_t(2 + line.size())), '\r');
}

uint16_t Dos::consoleReadLine(std::span<uint8_t> buffer) {
    const size_t room = buffer.size() >= 2 ? buffer.size() - 1 : 1;
    std::vector<uint8_t> line = readLine(uint8_t(std::min<size_t>(room, 128)));
    consoleOut('\n');
    line.push_back('\r');
    line.push_back('\n');
    const size_t count = std::min(line.size(), buffer.size());
    std::copy_n(line.begin(), count, buffer.begin());
    return uint16_t(count);
}

Dos::Reply Dos::consoleFunction(Cpu& cpu) {
    Registers& r = cpu.regs;
    switch (r.ah()) {
    case 0x01: {
        const uint8_t ch = consoleWait(BreakCheck::On);
        consoleOut(ch);
        r.setAl(ch);
        break;
    }
    case 0x02:
        checkBreak();
        consoleOut(r.dl());
        r.setAl(r.dl());
        break;
    case 0x03:  // no serial line behind AUX
        checkBreak();
        r.setAl(0);
        break;
    case 0x04:
        break;
    case 0x05:  // nor a printer behind PRN
        checkBreak();
        break;
    case 0x06:
        if (r.dl() != 0xFF) {
            consoleOut(r.dl());
            r.setAl(r.dl());
        } else if (consolePeek()) {
            r.setAl(consoleTake());
            r.setZero(false);
        } else {
            r.setAl(0);
            r.setZero(true);
            idleInterrupt();
        }
        break;
    case 0x07: r.setAl(consoleWait(BreakCheck::Off)); break;
    case 0x08: r.setAl(consoleWait(BreakCheck::On)); break;
    case 0x09: {
        checkBreak();
        const FarPtr text(r.ds, r.dx);
        for (uint16_t i = 0; i < 0xFFFF; ++i) {
            const uint8_t ch = board_.memory.readByte(text.plusWrapped(i));
            if (ch == '$') break;
            consoleOut(ch);
        }
        r.setAl('$');
        break;
    }
    case 0x0A: bufferedInput(FarPtr(r.ds, r.dx)); break;
    case 0x0B:
        checkBreak();
        if (consolePeek()) {
            r.setAl(0xFF);
        } else {
            r.setAl(0x00);
            idleInterrupt();
        }
        break;
    case 0x0C: {
        // Type-ahead is dropped; a posted break is not type-ahead.
        while (!breakPosted_ && consolePeek()) consoleTake();
        const uint8_t then = r.al();
        if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) {
            r.setAh(then);
            return consoleFunction(cpu);
        }
        r.setAl(0);
        break;
    }
    default: break;
    }
    return Reply::registers();
}

}  // namespace pc
