#include "pc/memory.h"

#include <cstdio>

#include "pc/fault.h"

namespace pc {

uint8_t* Memory::contiguous(FarPtr p, size_t n) {
    const uint32_t start = resolve(p).value;
    const bool pastSegment = uint32_t(p.offset) + n > 0x10000;
    const bool pastWrap = !a20_ && start + n > ConventionalBytes;
    if (pastSegment || pastWrap || start + n > TotalBytes) {
        char text[96];
        std::snprintf(text, sizeof text, "structure of %zu bytes at %04X:%04X is not contiguous", n,
                      p.segment, p.offset);
        throw MachineFault(text);
    }
    return bytes_.data() + start;
}

}  // namespace pc
