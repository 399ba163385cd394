/*
 * Throws the MachineFault for a structure or view that does not lie in one piece.
 */
#include "pc/memory.h"

#include <cstdio>

#include "pc/fault.h"

namespace pc {

void Memory::notContiguous(FarPtr p, size_t n) {
    char text[96];
    std::snprintf(text, sizeof text, "structure of %zu bytes at %04X:%04X is not contiguous", n, p.segment, p.offset);
    throw MachineFault(text);
}

}  // namespace pc
