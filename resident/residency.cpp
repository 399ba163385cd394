#include "resident/residency.h"

#include <cstring>

#include "textmode/far_memory.h"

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
            if (owner == ownPsp) return 0;
            const size_t length = std::strlen(signature);
            if (std::memcmp(textmode::bytesAt(cpu, FarPtr(owner, SignatureOffset), length), signature, length) == 0)
                return 1;
        }
        const uint32_t next = uint32_t(header) + size + 1;
        if (next > 0xFFFF) return 0;
        header = uint16_t(next);
    }
    return 0;
}

uint16_t residentParagraphs(uint16_t stackSegment, uint16_t stackPointer, uint16_t ownPsp) {
    return uint16_t((uint32_t(stackPointer) + 50) / 16 + stackSegment - ownPsp);
}

}  // namespace lexavo::resident
