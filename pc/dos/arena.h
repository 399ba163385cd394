// The chain of memory control blocks ("arena") in PC memory, and the
// allocation rules of INT 21h 48h, 49h, 4Ah and 58h as DOS applies them:
// free blocks are merged lazily while a later allocation or resize walks
// past them, a split leaves the remainder free with the old signature.
//
// A chain that no longer ends in a 'Z' block at the top of memory is a
// broken machine, not a guest error: every walk checks it and throws a
// MachineFault with a picture of the chain.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/dos/errors.h"
#include "pc/dos/structures.h"
#include "pc/memory.h"

namespace pc {

enum class AllocationStrategy : uint8_t { FirstFit = 0, BestFit = 1, LastFit = 2 };

struct ArenaResult {
    DosError error = DosError::None;
    uint16_t value = 0;  // the block's segment, or the largest size on InsufficientMemory
    bool ok() const { return error == DosError::None; }
};

class MemoryArena {
public:
    // Called with the bytes of every block (or part of one) given back.
    using ReleaseHook = std::function<void(Linear begin, Linear end)>;

    MemoryArena(Memory& memory, ReleaseHook onRelease) : memory_(memory), onRelease_(std::move(onRelease)) {}

    // One free block from `firstMcb` to `topSegment`.
    void format(uint16_t firstMcb, uint16_t topSegment);
    uint16_t firstMcb() const { return firstMcb_; }
    uint16_t topSegment() const { return topSegment_; }

    ArenaResult allocate(uint16_t paragraphs, uint16_t owner, AllocationStrategy strategy);
    // 49h: the owner is not checked, as DOS does not.
    DosError release(uint16_t segment);
    // 4Ah: on failure the block is left as large as it could grow.
    ArenaResult resize(uint16_t segment, uint16_t paragraphs, uint16_t owner);
    uint16_t largestFree();
    void releaseOwnedBy(uint16_t owner);
    void setOwner(uint16_t segment, uint16_t owner);
    // DOS 4+: the owner's name in the MCB, up to 8 characters.
    void setName(uint16_t segment, std::string_view name);

    // Visits every MCB in order (segment of the MCB), checking the chain.
    void walk(const std::function<void(uint16_t mcbSegment, const Mcb&)>& visit) const;
    // Throws a MachineFault with the chain's picture unless it is sound.
    void check() const { walk([](uint16_t, const Mcb&) {}); }
    std::string describe() const;

private:
    Mcb& mcb(uint16_t mcbSegment) const;
    // Joins the free blocks that follow a free block at `mcbSegment`.
    void mergeFollowingFree(uint16_t mcbSegment);
    // Cuts the block at `mcbSegment` to `paragraphs`; the rest becomes free.
    void split(uint16_t mcbSegment, uint16_t paragraphs);
    [[noreturn]] void broken(uint16_t at, const std::string& why) const;
    void released(uint16_t firstParagraph, uint32_t paragraphs);

    Memory& memory_;
    ReleaseHook onRelease_;
    uint16_t firstMcb_ = 0;
    uint16_t topSegment_ = 0;
};

}  // namespace pc
