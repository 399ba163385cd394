#include "resident/removal.h"

#include "dictionary/store.h"
#include "resident/popup_switch.h"
#include "textmode/bios.h"
#include "textmode/dos.h"
#include "textmode/far_memory.h"

namespace lexavo::resident {

using textmode::FarPtr;

namespace {

constexpr char RemovedMessage[] = "\nLexavo 3.0 has been removed from memory.\n";

constexpr uint8_t NotLastBlock = 0x4D;   // 'M'
constexpr uint8_t LastBlock = 0x5A;      // 'Z'

bool same(FarPtr a, FarPtr b) { return a.segment == b.segment && a.offset == b.offset; }

// Straight to the screen at the cursor through the BIOS teletype, no DOS
// call: each "\n" moves the cursor one row down in the same column, and the
// screen scrolls at the bottom.
void writeAtCursor(Cpu& cpu, const char* text) {
    for (; *text != 0; ++text) textmode::teletype(cpu, uint8_t(*text));
}

}  // namespace

int vectorsStillOwn(Cpu& cpu, const ResidentState& state) {
    const struct {
        uint8_t vector;
        const FarField& own;
    } checks[] = {
        {0x13, state.ownDisk},
        {0x09, state.ownKeyboard},
        {0x28, state.ownIdle},
        {0x08, state.ownTimer},
    };
    for (const auto& check : checks)
        if (!same(textmode::getVector(cpu, check.vector), check.own)) return 0;
    return 1;
}

void removeFromMemory(Cpu& cpu) {
    KelvaData& data = dataArea(cpu);
    ResidentState& state = data.resident;
    if (!vectorsStillOwn(cpu, state)) {
        textmode::teletype(cpu, textmode::Bell);
        return;
    }

    // The dictionary files stay open for the whole resident life, in this
    // program's handle table: closed under its own PSP, or their entries of
    // DOS's file table would stay taken after the program is gone, and a few
    // starts and removals later no program could open a file.
    const uint16_t foreground = recordCurrentPsp(cpu, data);
    makePspCurrent(cpu, data, state.ownPsp);
    dictionary::closeDictionary(cpu, data.dictionary);
    makePspCurrent(cpu, data, foreground);

    writeAtCursor(cpu, RemovedMessage);

    textmode::setVector(cpu, 0x08, state.previousTimer);
    textmode::setVector(cpu, 0x09, state.previousKeyboard);
    textmode::setVector(cpu, 0x28, state.previousIdle);
    textmode::setVector(cpu, 0x13, state.previousDisk);

    state.residentSignature[0] = 0;

    // The data area goes with the program's block; what the walk needs is
    // read out of it first.
    const uint16_t ownPsp = state.ownPsp;
    uint16_t header = state.firstMemoryBlock;
    for (;;) {
        const uint8_t kind = textmode::readByteAt(cpu, FarPtr(header, 0));
        if (kind != NotLastBlock && kind != LastBlock) break;
        if (textmode::readWordAt(cpu, FarPtr(header, 1)) == ownPsp) textmode::freeMemory(cpu, uint16_t(header + 1));
        // The last block is looked at too: a block of the program standing
        // at the top of memory would otherwise stay allocated for ever.
        if (kind == LastBlock) break;
        header = uint16_t(header + textmode::readWordAt(cpu, FarPtr(header, 3)) + 1);
    }
}

}  // namespace lexavo::resident
