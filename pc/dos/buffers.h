// DOS's sector buffers (BUFFERS=30): 512-byte sectors in PC memory, shared
// by every handle, looked up by file and sector. A hit costs a copy in
// memory; a miss is filled through INT 13h. Writes go through at once (the
// caller writes the sector out after changing it), so a buffer never holds
// the only copy of anything and can be reused without a flush.
//
// A buffer being filled is reserved and holds nothing until it is
// labelled, so whatever runs during its INT 13h (a resident hook, a timer
// tick) never finds bytes under a label that has not yet got them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pc/memory.h"

namespace pc {

class SectorBuffers {
public:
    static constexpr int Count = 30;
    static constexpr uint16_t SectorBytes = 512;

    explicit SectorBuffers(FarPtr base) : base_(base) {}

    // The buffer holding the sector, if one does; counts as a use.
    std::optional<FarPtr> find(uint32_t fileId, uint32_t sector);
    // The least recently used buffer not being filled, reserved for the
    // caller to fill; it holds nothing until labelled or released.
    FarPtr reserve();
    // The reserved buffer now holds the sector (and no other buffer does).
    void label(FarPtr buffer, uint32_t fileId, uint32_t sector);
    void release(FarPtr buffer);
    // Forgets the file's sectors from `firstSector` on.
    void dropFrom(uint32_t fileId, uint32_t firstSector);
    // Forgets one sector (a transfer that failed or was ignored).
    void drop(uint32_t fileId, uint32_t sector);

    uint64_t hits() const { return hits_; }
    uint64_t misses() const { return misses_; }

private:
    struct Label {
        bool valid = false;
        bool reserved = false;
        uint32_t fileId = 0;
        uint32_t sector = 0;
        uint64_t lastUse = 0;
    };
    FarPtr at(size_t index) const { return base_.plusWrapped(uint16_t(index * SectorBytes)); }
    size_t indexOf(FarPtr buffer) const { return size_t(buffer.offset - base_.offset) / SectorBytes; }

    FarPtr base_;
    std::array<Label, Count> labels_{};
    uint64_t clock_ = 0;
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
};

}  // namespace pc
