// The keyboard ring buffer in the BIOS data area: key words between the
// start and end offsets at 0040:0080/0082, read at the head (001Ah) and
// written at the tail (001Ch), all offsets in segment 0040h. Empty when head
// and tail meet; one slot always stays free, so the default 16 words hold
// 15 keys.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/memory.h"

namespace pc {

class KeyBuffer {
public:
    explicit KeyBuffer(Memory& memory) : memory_(memory) {}

    bool empty() const;
    // False, and nothing stored, when the buffer is full.
    bool store(uint16_t keyWord);
    std::optional<uint16_t> peek() const;
    std::optional<uint16_t> take();
    // Head and tail back to the start: what Ctrl-Break does.
    void clear();

private:
    uint16_t advanced(uint16_t offset) const;
    uint16_t word(uint16_t offset) const;

    Memory& memory_;
};

}  // namespace pc
