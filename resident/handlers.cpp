#include "resident/handlers.h"

#include "resident/hotkeys.h"
#include "resident/key_feeder.h"
#include "resident/popup_switch.h"
#include "textmode/far_memory.h"
#include "textmode/interrupts.h"
#include "textmode/keyboard.h"
#include "textmode/program.h"

namespace lexavo::resident {

using textmode::FarPtr;

namespace {

constexpr uint16_t KeyboardDataPort = 0x60;
constexpr uint16_t KeyboardControlPort = 0x61;
constexpr uint8_t KeyboardAcknowledge = 0x80;
constexpr uint8_t BreakBit = 0x80;
constexpr uint8_t GreyKeyPrefix = 0xE0;
constexpr uint16_t BiosDataSegment = 0x0040;

// The make codes of the keys the BIOS keeps in the shift flags as held:
// Ctrl, Alt, left and right Shift.
int isShiftKey(uint8_t make) { return make == 0x1D || make == 0x38 || make == 0x2A || make == 0x36; }

uint8_t inDos(Cpu& cpu, const KelvaData& data) { return textmode::readByteAt(cpu, data.resident.inDosFlag); }

// The keyboard controller told the byte has been taken, and the 8259 its
// end of interrupt: the key is gone and the BIOS never saw it.
void absorbKey(Cpu& cpu) {
    const uint8_t control = textmode::portIn(cpu, KeyboardControlPort);
    textmode::portOut(cpu, KeyboardControlPort, uint8_t(control | KeyboardAcknowledge));
    textmode::portOut(cpu, KeyboardControlPort, control);
    textmode::sendEndOfInterrupt(cpu);
}

// The BIOS sees the byte, so its shift, lock and prefix states follow the
// keyboard, but a key word it stores is taken back out of the buffer: the
// foreground program never gets it. (When the BIOS emptied the buffer
// itself, for a break, it stays as the BIOS left it.)
void passKeyStateOnly(Cpu& cpu, const KelvaData& data) {
    const textmode::KeyBufferEnds before = textmode::keyBufferEnds(cpu);
    textmode::chainInterrupt(cpu, data.resident.previousKeyboard);
    const textmode::KeyBufferEnds after = textmode::keyBufferEnds(cpu);
    if (after.head == before.head && after.tail != before.tail) textmode::setKeyBufferTail(cpu, before.tail);
}

// A key typed while a request waits. The BIOS sees it, as above, and the key
// word it stores is taken back out of its buffer into the held keys, to be
// handed on after the pop-up; with every slot taken it is absorbed.
void holdKey(Cpu& cpu, KelvaData& data) {
    const textmode::KeyBufferEnds before = textmode::keyBufferEnds(cpu);
    textmode::chainInterrupt(cpu, data.resident.previousKeyboard);
    const textmode::KeyBufferEnds after = textmode::keyBufferEnds(cpu);
    if (after.head != before.head || after.tail == before.tail) return;
    HeldKeys& held = data.heldKeys;
    if (held.count < HeldKeySlots) {
        held.words[held.count] = textmode::readWordAt(cpu, FarPtr(BiosDataSegment, before.tail));
        held.count = uint16_t(held.count + 1);
    }
    textmode::setKeyBufferTail(cpu, before.tail);
}

}  // namespace

void keyboardInterrupt(Cpu& cpu) {
    textmode::SavedRegisters saved(cpu);
    KelvaData& data = dataArea(cpu);
    const uint8_t scan = textmode::portIn(cpu, KeyboardDataPort);
    const int greyKey = data.handlers.lastScan == GreyKeyPrefix;
    data.handlers.lastScan = scan;

    const uint16_t match = matchHotkeys(cpu, data, scan);
    if (match == KeyPasses) {
        textmode::chainInterrupt(cpu, data.resident.previousKeyboard);
        return;
    }
    if (match == KeyHeld) {
        holdKey(cpu, data);
        return;
    }
    // A hotkey's key. A plain key's press is absorbed outright, as the BIOS
    // would do nothing with it but store it. Everything else (releases, the
    // prefix bytes, the shift keys' own presses, grey keys) changes state
    // the BIOS keeps: absorbed, a quick Alt + C would leave the BIOS
    // believing Alt held after the pop-up, and a prefix byte swallowed would
    // make the BIOS misread the next byte it sees.
    if ((scan & BreakBit) == 0 && !greyKey && !isShiftKey(scan))
        absorbKey(cpu);
    else
        passKeyStateOnly(cpu, data);
}

void timerInterrupt(Cpu& cpu) {
    textmode::SavedRegisters saved(cpu);
    KelvaData& data = dataArea(cpu);
    textmode::chainInterrupt(cpu, data.resident.previousTimer);
    matchHotkeys(cpu, data, 0);
    if (data.requests.popupPending != 0 && inDos(cpu, data) == 0 && data.handlers.diskBusy == 0) {
        textmode::sendEndOfInterrupt(cpu);
        data.requests.popupPending = 0;
        runPopup(cpu, data);
    }
    // A copy that has just removed itself types nothing more: its data area
    // is freed memory now.
    if (data.resident.residentSignature[0] == 0) return;
    feedKeys(cpu, data);
}

void idleInterrupt(Cpu& cpu) {
    textmode::SavedRegisters saved(cpu);
    KelvaData& data = dataArea(cpu);
    textmode::chainInterrupt(cpu, data.resident.previousIdle);
    if (data.requests.popupPending != 0 && inDos(cpu, data) != 0) {
        data.requests.popupPending = 0;
        runPopup(cpu, data);
    }
}

void diskInterrupt(Cpu& cpu) {
    // No register is saved here: the caller gets the previous handler's
    // results (AX, carry, and what a function returns in BX, CX, DX, ES, DI)
    // exactly as it left them.
    KelvaData& data = dataArea(cpu);
    ++data.handlers.diskBusy;
    textmode::chainInterrupt(cpu, data.resident.previousDisk);
    --data.handlers.diskBusy;
}

void criticalErrorInterrupt(Cpu& cpu) {
    // Ignore; every other register as it came.
    textmode::setAl(cpu, 0);
}

void breakInterrupt(Cpu&) {}

FarPtr ownEntry(Cpu& cpu, uint16_t offset) { return FarPtr(textmode::ownSegment(cpu), offset); }

void registerHandlers(Cpu& cpu, KelvaData& data) {
    using textmode::EntryKind;
    using textmode::installHandler;
    ResidentState& r = data.resident;
    r.ownTimer = installHandler(cpu, entry::Timer, timerInterrupt, "kelva timer (INT 8)");
    r.ownKeyboard = installHandler(cpu, entry::Keyboard, keyboardInterrupt, "kelva keyboard (INT 9)");
    r.ownIdle = installHandler(cpu, entry::Idle, idleInterrupt, "kelva DOS idle (INT 28h)");
    r.ownDisk = installHandler(cpu, entry::Disk, diskInterrupt, "kelva disk (INT 13h)", EntryKind::InterruptStatus);
    installHandler(cpu, entry::CriticalError, criticalErrorInterrupt, "kelva critical error (INT 24h)");
    installHandler(cpu, entry::Break, breakInterrupt, "kelva break (INT 1Bh, 23h)");
}

}  // namespace lexavo::resident
