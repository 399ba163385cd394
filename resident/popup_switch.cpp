#include "resident/popup_switch.h"

#include "popups/accents.h"
#include "resident/handlers.h"
#include "resident/key_feeder.h"
#include "resident/popup_parts.h"
#include "resident/removal.h"
#include "textmode/dos.h"
#include "textmode/far_memory.h"
#include "textmode/interrupts.h"

namespace lexavo::resident {

using textmode::FarPtr;

namespace {

constexpr uint8_t CriticalErrorVector = 0x24, BiosBreakVector = 0x1B, DosBreakVector = 0x23;

uint16_t dosDataSegment(const KelvaData& data) { return FarPtr(data.resident.inDosFlag).segment; }

// Each old value is read before its replacement goes in, since giveBack has no other record of it.
// Interrupts stay off until the last swap, so no hardware interrupt arrives with kelva's stack in
// place and the foreground program's PSP still current.
void takeOver(Cpu& cpu, KelvaData& data) {
    PopupSwitch& s = data.popupSwitch;
    textmode::disableInterrupts(cpu);
    s.interruptedStack = textmode::stackPointer(cpu);
    textmode::switchStack(cpu, data.resident.residentStack);

    s.savedCriticalError = textmode::getVector(cpu, CriticalErrorVector);
    s.savedBiosBreak = textmode::getVector(cpu, BiosBreakVector);
    s.savedDosBreak = textmode::getVector(cpu, DosBreakVector);
    textmode::setVector(cpu, CriticalErrorVector, ownEntry(cpu, entry::CriticalError));
    textmode::setVector(cpu, BiosBreakVector, ownEntry(cpu, entry::Break));
    textmode::setVector(cpu, DosBreakVector, ownEntry(cpu, entry::Break));

    s.savedBreakState = textmode::breakChecking(cpu);
    textmode::setBreakChecking(cpu, 0);

    s.savedDta = textmode::diskTransferAddress(cpu);
    textmode::setDiskTransferAddress(cpu, data.resident.ownDta);

    s.savedPsp = recordCurrentPsp(cpu, data);
    makePspCurrent(cpu, data, data.resident.ownPsp);
    textmode::enableInterrupts(cpu);
}

// The interrupted stack comes back last, with interrupts off throughout. The enable at the end is
// unconditional, whatever the state was before takeOver.
void giveBack(Cpu& cpu, KelvaData& data) {
    const PopupSwitch& s = data.popupSwitch;
    textmode::disableInterrupts(cpu);
    makePspCurrent(cpu, data, s.savedPsp);
    textmode::setDiskTransferAddress(cpu, s.savedDta);
    textmode::setVector(cpu, CriticalErrorVector, s.savedCriticalError);
    textmode::setVector(cpu, BiosBreakVector, s.savedBiosBreak);
    textmode::setVector(cpu, DosBreakVector, s.savedDosBreak);
    textmode::setBreakChecking(cpu, s.savedBreakState);
    textmode::switchStack(cpu, s.interruptedStack);
    textmode::enableInterrupts(cpu);
}

void dispatch(Cpu& cpu, KelvaData& data) {
    PopupRequests& requests = data.requests;
    if (requests.accentRequested != 0) {
        requests.accentRequested = 0;
        popups::cycleAccent(cpu, data.keyFeed);
        return;
    }
    if (requests.setupRequested != 0) {
        requests.setupRequested = 0;
        popups::SetupWindowParts parts = setupWindowParts(data);
        popups::setupWindow(cpu, parts);
        return;
    }
    popups::TranslationPopupParts parts = translationPopupParts(data);
    takeTranslation(data.keyFeed, data.settings, popups::translationPopup(cpu, parts));
}

}  // namespace

void makePspCurrent(Cpu& cpu, const KelvaData& data, uint16_t psp) {
    const ResidentState& r = data.resident;
    if (r.dosMajorVersion >= 3) {
        textmode::setCurrentPsp(cpu, psp);
        return;
    }
    for (uint16_t i = 0; i < r.pspCopyCount; ++i)
        textmode::writeWordAt(cpu, FarPtr(dosDataSegment(data), r.pspCopies[i]), psp);
}

uint16_t recordCurrentPsp(Cpu& cpu, const KelvaData& data) {
    const ResidentState& r = data.resident;
    if (r.dosMajorVersion >= 3) return textmode::currentPsp(cpu);
    if (r.pspCopyCount == 0) return r.ownPsp;   // nothing is switched, nothing given back
    // One copy is enough to read, since findPspCopies keeps only words that followed the same PSP
    // change.
    return textmode::readWordAt(cpu, FarPtr(dosDataSegment(data), r.pspCopies[0]));
}

void runPopup(Cpu& cpu, KelvaData& data) {
    PopupRequests& requests = data.requests;
    // While this is set, matchHotkeys raises nothing and the key feeder hands on no held keys.
    requests.inPopup = 1;
    if (requests.removeRequested != 0) {
        // After a removal the data area is freed memory; nothing can take
        // it before this handler returns, as interrupts stay disabled and
        // no DOS call follows.
        removeFromMemory(cpu);
        // Cleared after a refused removal too; left set, it would make the next pop-up try the
        // removal again.
        requests.removeRequested = 0;
    } else {
        takeOver(cpu, data);
        dispatch(cpu, data);
        giveBack(cpu, data);
    }
    requests.inPopup = 0;
}

void findPspCopies(Cpu& cpu, KelvaData& data) {
    ResidentState& r = data.resident;
    const uint16_t segment = dosDataSegment(data);
    const uint16_t ownPsp = r.ownPsp;
    // A linear address: block 0900h gives 9000h, so with data segment 0070h the scan ends before
    // offset 8900h.
    const uint32_t end = uint32_t(uint16_t(r.firstMemoryBlock)) * 16;
    r.pspCopyCount = 0;
    textmode::disableInterrupts(cpu);
    for (uint32_t offset = 0; r.pspCopyCount < 2 && offset < 0xFFFF && uint32_t(segment) * 16 + offset < end;
         ++offset) {
        const FarPtr place(segment, uint16_t(offset));
        if (textmode::readWordAt(cpu, place) != ownPsp) continue;
        // A word may equal the own PSP by chance, so it must also follow a change: with PSP 1234h
        // it has to read 1235h next.
        textmode::setCurrentPsp(cpu, uint16_t(ownPsp + 1));
        if (textmode::readWordAt(cpu, place) == uint16_t(ownPsp + 1)) {
            r.pspCopies[r.pspCopyCount] = uint16_t(offset);
            ++r.pspCopyCount;
        }
        // Put back before the next place is tried, because the search looks for words equal to
        // ownPsp.
        textmode::setCurrentPsp(cpu, ownPsp);
    }
    textmode::enableInterrupts(cpu);
}

}  // namespace lexavo::resident
