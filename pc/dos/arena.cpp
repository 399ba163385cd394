/*
 * Keeps a chain of memory blocks inside PC memory itself: each header gives its block's size, and
 * the next header follows directly after it. Allocation and resizing join free neighbours, then
 * cut off what is not needed; releasing only changes the owner. The chain must always add up to
 * topSegment_, with the last signature on the final block alone. format() has to run before
 * anything else, as it writes the first header.
 */
#include "pc/dos/arena.h"

#include <algorithm>
#include <cstdio>

#include "pc/fault.h"

namespace pc {

namespace {

bool validSignature(uint8_t s) { return s == Mcb::MiddleSignature || s == Mcb::LastSignature; }

Linear paragraphAddress(uint32_t paragraph) { return Linear(paragraph * 16u); }

}  // namespace

void MemoryArena::format(uint16_t firstMcb, uint16_t topSegment) {
    firstMcb_ = firstMcb;
    topSegment_ = topSegment;
    Mcb& m = mcb(firstMcb);
    m = Mcb{};
    m.signature = Mcb::LastSignature;
    m.owner = Mcb::FreeOwner;
    // The header takes one paragraph of its own: from 1000h to A000h the block has 8FFFh
    // paragraphs.
    m.sizeParagraphs = uint16_t(topSegment - firstMcb - 1);
}

Mcb& MemoryArena::mcb(uint16_t mcbSegment) const { return memory_.at<Mcb>(FarPtr(mcbSegment, 0)); }

void MemoryArena::walk(const std::function<void(uint16_t, const Mcb&)>& visit) const {
    uint32_t at = firstMcb_;
    for (;;) {
        const Mcb& m = mcb(uint16_t(at));
        if (!validSignature(m.signature)) broken(uint16_t(at), "a block without an M or Z signature");
        // The sum is kept in 32 bits, so a damaged size cannot wrap round to a low segment and
        // pass the test against the top.
        const uint32_t next = at + m.sizeParagraphs + 1;
        if (next > topSegment_) broken(uint16_t(at), "a block that runs past the top of memory");
        if (m.signature == Mcb::LastSignature && next != topSegment_)
            broken(uint16_t(at), "the last block ends below the top of memory");
        visit(uint16_t(at), m);
        if (m.signature == Mcb::LastSignature) return;
        // The step was computed before the visit, so a visitor may change owners, but must leave
        // sizes and signatures alone.
        at = next;
    }
}

std::string MemoryArena::describe() const {
    std::string text;
    uint32_t at = firstMcb_;
    // Called while reporting a broken chain, so it follows the headers itself: walk() would throw
    // again and recurse. It stops at the first signature that is not a middle one, and the guard
    // bounds the text.
    for (int guard = 0; guard < 4096; ++guard) {
        if (at >= 0xFFFF) break;
        const Mcb& m = mcb(uint16_t(at));
        char name[9] = {};
        for (int i = 0; i < 8 && m.name[i] >= ' ' && m.name[i] < 0x7F; ++i) name[i] = char(m.name[i]);
        char line[96];
        std::snprintf(line, sizeof line, "  %04X %c owner %04X size %04X %s\n", unsigned(at),
                      validSignature(m.signature) ? char(m.signature) : '?', unsigned(m.owner),
                      unsigned(m.sizeParagraphs), name);
        text += line;
        if (m.signature != Mcb::MiddleSignature) break;
        at += m.sizeParagraphs + 1u;
        if (at >= topSegment_) break;
    }
    return text;
}

void MemoryArena::broken(uint16_t at, const std::string& why) const {
    char head[96];
    std::snprintf(head, sizeof head, "memory control block chain broken at %04X: ", at);
    throw MachineFault(head + why + "\n" + describe());
}

void MemoryArena::released(uint16_t firstParagraph, uint32_t paragraphs) {
    if (onRelease_ && paragraphs != 0)
        onRelease_(paragraphAddress(firstParagraph), paragraphAddress(firstParagraph + paragraphs));
}

void MemoryArena::mergeFollowingFree(uint16_t mcbSegment) {
    Mcb& m = mcb(mcbSegment);
    while (m.signature == Mcb::MiddleSignature) {
        const uint32_t next = uint32_t(mcbSegment) + m.sizeParagraphs + 1;
        if (next >= topSegment_) broken(mcbSegment, "a middle block that reaches the top of memory");
        const Mcb& n = mcb(uint16_t(next));
        if (!validSignature(n.signature)) broken(uint16_t(next), "a block without an M or Z signature");
        if (n.owner != Mcb::FreeOwner) return;
        // The absorbed header becomes usable space, hence the extra one: 10h and 20h paragraphs
        // join to 31h. Taking over the signature also ends the loop once the last block is
        // swallowed.
        m.sizeParagraphs = uint16_t(m.sizeParagraphs + n.sizeParagraphs + 1);
        m.signature = n.signature;
    }
}

void MemoryArena::split(uint16_t mcbSegment, uint16_t paragraphs) {
    Mcb& m = mcb(mcbSegment);
    if (m.sizeParagraphs <= paragraphs) return;
    Mcb& rest = mcb(uint16_t(mcbSegment + 1 + paragraphs));
    rest = Mcb{};
    rest.signature = m.signature;
    rest.owner = Mcb::FreeOwner;
    // The new header costs a paragraph: cutting 100h to 40h leaves BFh. One paragraph of excess
    // leaves a free block of size 0, which is still a valid link. The old signature must be copied
    // before the front part becomes a middle block.
    rest.sizeParagraphs = uint16_t(m.sizeParagraphs - paragraphs - 1);
    m.signature = Mcb::MiddleSignature;
    m.sizeParagraphs = paragraphs;
}

ArenaResult MemoryArena::allocate(uint16_t paragraphs, uint16_t owner, AllocationStrategy strategy) {
    uint16_t largest = 0;
    bool found = false;
    uint16_t chosen = 0;
    uint16_t chosenSize = 0;
    // The search below follows sizes without testing them, so the chain is proved whole first.
    check();
    uint32_t at = firstMcb_;
    for (;;) {
        Mcb& m = mcb(uint16_t(at));
        if (m.owner == Mcb::FreeOwner) {
            mergeFollowingFree(uint16_t(at));
            largest = std::max<uint16_t>(largest, m.sizeParagraphs);
            if (m.sizeParagraphs >= paragraphs) {
                // Last fit replaces the choice at every later fit; best fit does so only for a
                // strictly smaller block, so the lowest of equals wins.
                const bool take = !found || strategy == AllocationStrategy::LastFit ||
                                  (strategy == AllocationStrategy::BestFit && m.sizeParagraphs < chosenSize);
                if (take) {
                    found = true;
                    chosen = uint16_t(at);
                    chosenSize = m.sizeParagraphs;
                }
                if (strategy == AllocationStrategy::FirstFit) break;
            }
        }
        if (m.signature == Mcb::LastSignature) break;
        at += m.sizeParagraphs + 1u;
    }
    if (!found) return {DosError::InsufficientMemory, largest};

    Mcb& m = mcb(chosen);
    uint16_t blockMcb = chosen;
    if (strategy == AllocationStrategy::LastFit && m.sizeParagraphs > paragraphs) {
        // From the top: the lower part stays free.
        const uint16_t lower = uint16_t(m.sizeParagraphs - paragraphs - 1);
        // A block at 1000h of 100h paragraphs, asked for 40h, keeps BFh below; the new header
        // stands at 10C0h and the caller gets 10C1h. The upper part inherits the signature because
        // it now ends where the whole block did.
        blockMcb = uint16_t(chosen + 1 + lower);
        Mcb& top = mcb(blockMcb);
        top = Mcb{};
        top.signature = m.signature;
        top.sizeParagraphs = paragraphs;
        m.signature = Mcb::MiddleSignature;
        m.sizeParagraphs = lower;
    } else {
        split(chosen, paragraphs);
    }
    Mcb& block = mcb(blockMcb);
    block.owner = owner;
    std::fill(std::begin(block.name), std::end(block.name), uint8_t(0));
    return {DosError::None, uint16_t(blockMcb + 1)};
}

DosError MemoryArena::release(uint16_t segment) {
    Mcb& m = mcb(uint16_t(segment - 1));
    if (!validSignature(m.signature)) return DosError::InvalidBlock;
    m.owner = Mcb::FreeOwner;
    released(segment, m.sizeParagraphs);
    return DosError::None;
}

ArenaResult MemoryArena::resize(uint16_t segment, uint16_t paragraphs, uint16_t owner) {
    const uint16_t at = uint16_t(segment - 1);
    Mcb& m = mcb(at);
    if (!validSignature(m.signature)) return {DosError::ArenaTrashed, 0};
    // Taken before merging, which may enlarge the block: only paragraphs the caller already had
    // are reported as released. Shrinking from 50h to 30h reports 20h, including the paragraph
    // that now holds the new header.
    const uint16_t oldSize = m.sizeParagraphs;
    mergeFollowingFree(at);
    if (paragraphs > m.sizeParagraphs) return {DosError::InsufficientMemory, m.sizeParagraphs};
    split(at, paragraphs);
    m.owner = owner;
    if (oldSize > paragraphs) released(uint16_t(segment + paragraphs), oldSize - paragraphs);
    check();
    return {DosError::None, segment};
}

// A request that cannot be met visits the whole chain and returns the largest size, or 0 with
// nothing free. As a side effect, adjoining free blocks are merged.
uint16_t MemoryArena::largestFree() {
    // The standard probe: no block below 1 MiB has FFFFh paragraphs.
    const ArenaResult probe = allocate(0xFFFF, Mcb::FreeOwner, AllocationStrategy::FirstFit);
    if (probe.ok()) broken(uint16_t(probe.value - 1), "a block of FFFFh paragraphs");
    return probe.value;
}

void MemoryArena::releaseOwnedBy(uint16_t owner) {
    // Blocks are freed without merging, since joining them here would change sizes under the
    // running walk.
    walk([&](uint16_t at, const Mcb& m) {
        if (m.owner != owner) return;
        mcb(at).owner = Mcb::FreeOwner;
        released(uint16_t(at + 1), m.sizeParagraphs);
    });
}

void MemoryArena::setOwner(uint16_t segment, uint16_t owner) { mcb(uint16_t(segment - 1)).owner = owner; }

void MemoryArena::setName(uint16_t segment, std::string_view name) {
    Mcb& m = mcb(uint16_t(segment - 1));
    // Shorter names are padded with zeros; one of eight characters has no terminator, so readers
    // must stop at eight.
    for (size_t i = 0; i < 8; ++i) m.name[i] = i < name.size() ? uint8_t(name[i]) : 0;
}

}  // namespace pc
