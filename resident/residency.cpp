#include "resident/residency.h"

#include <cstring>

#include "resident/handlers.h"
#include "resident/popup_switch.h"
#include "textmode/dos.h"
#include "textmode/far_memory.h"
#include "textmode/interrupts.h"
#include "textmode/program.h"

namespace lexavo::resident {

using textmode::FarPtr;
using textmode::readByteAt;
using textmode::readWordAt;

int checkResidentCopy(Cpu& cpu, const KelvaData& data, const char* signature) {
    const uint16_t ownPsp = data.resident.ownPsp;
    uint16_t header = data.resident.firstMemoryBlock;
    while (readByteAt(cpu, FarPtr(header, 0)) == MemoryBlockFollows) {
        const uint16_t owner = readWordAt(cpu, FarPtr(header, 1));
        const uint16_t size = readWordAt(cpu, FarPtr(header, 3));
        if (readWordAt(cpu, FarPtr(owner, 0)) == PspSignature) {
            // This program's own data area holds the signature too, so the walk has to stop here
            // before comparing, or the program would find itself.
            if (owner == ownPsp) return 0;
            const size_t length = std::strlen(signature);
            if (std::memcmp(textmode::bytesAt(cpu, FarPtr(owner, SignatureOffset), length), signature, length) == 0)
                return 1;
        }
        // The 1 counts the header's own paragraph: a block at 1000h of size 20h is followed by
        // 1021h. The 32-bit sum lets an overflow past FFFFh show instead of wrapping to a low
        // segment.
        const uint32_t next = uint32_t(header) + size + 1;
        if (next > 0xFFFF) return 0;
        header = uint16_t(next);
    }
    return 0;
}

uint16_t residentParagraphs(uint16_t stackSegment, uint16_t stackPointer, uint16_t ownPsp) {
    // With the stack in the PSP's segment and a pointer of 4096, 4146 / 16 gives 259 paragraphs; a
    // stack segment 100h higher adds 256.
    return uint16_t((uint32_t(stackPointer) + 50) / 16 + stackSegment - ownPsp);
}

void takeDosAddresses(Cpu& cpu, KelvaData& data) {
    ResidentState& r = data.resident;
    r.ownPsp = textmode::ownSegment(cpu);
    r.dosMajorVersion = textmode::dosMajorVersion(cpu);
    r.inDosFlag = textmode::inDosAddress(cpu);
    r.firstMemoryBlock = textmode::firstMemoryBlock(cpu);
    r.ownDta = textmode::diskTransferAddress(cpu);
    if (r.dosMajorVersion < 3) findPspCopies(cpu, data);
}

void becomeResident(Cpu& cpu, KelvaData& data) {
    takeDosAddresses(cpu, data);
    if (checkResidentCopy(cpu, data, ResidentSignature) != 0) {
        textmode::writeConsole(cpu, data.console, AlreadyResidentMessage);
        return;
    }
    goResident(cpu, data);
}

void goResident(Cpu& cpu, KelvaData& data) {
    ResidentState& r = data.resident;
    std::memcpy(r.residentSignature, ResidentSignature, SignatureBytes);
    registerHandlers(cpu, data);

    const FarPtr stack = textmode::stackPointer(cpu);
    r.residentStack = stack;
    if (stack.segment == r.ownPsp && stack.offset > StackOffset)
        std::memset(textmode::bytesAt(cpu, FarPtr(stack.segment, uint16_t(StackOffset)), stack.offset - StackOffset),
                    StackPaint, stack.offset - StackOffset);

    r.previousTimer = textmode::getVector(cpu, 0x08);
    r.previousIdle = textmode::getVector(cpu, 0x28);
    r.previousKeyboard = textmode::getVector(cpu, 0x09);
    r.previousDisk = textmode::getVector(cpu, 0x13);
    textmode::setVector(cpu, 0x08, r.ownTimer);
    textmode::setVector(cpu, 0x09, r.ownKeyboard);
    textmode::setVector(cpu, 0x28, r.ownIdle);
    textmode::setVector(cpu, 0x13, r.ownDisk);

    r.residentParagraphs = residentParagraphs(stack.segment, stack.offset, r.ownPsp);
    textmode::keepResident(cpu, r.residentParagraphs, 0);
}

// The stack grows down, so the first overwritten byte from the bottom marks its deepest use.
uint16_t untouchedStackBytes(Cpu& cpu, uint16_t psp) {
    uint16_t n = 0;
    while (StackOffset + n < StackTopOffset && readByteAt(cpu, FarPtr(psp, uint16_t(StackOffset + n))) == StackPaint) ++n;
    return n;
}

}  // namespace lexavo::resident
