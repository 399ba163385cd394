/*
 * Handles the rarer side of the sector cache: set-up, and making buffers forget their sectors.
 * Each path ends in forget(), which takes the label out of its hash chain while it is still valid,
 * then moves the buffer to the old end of the ring.
 */
#include "pc/dos/buffers.h"

#include "pc/fault.h"

namespace pc {

SectorBuffers::SectorBuffers(FarPtr base) : base_(base) {
    buckets_.fill(None);
    // Buffer 0 is the first to be used.
    labels_[size_t(Ends)].older = labels_[size_t(Ends)].newer = Ends;
    // Each buffer joins at the newest end, leaving buffer 0 the oldest.
    for (int8_t i = 0; i < Count; ++i) linkBetween(i, newest(), Ends);
}

void SectorBuffers::makeOldest(int8_t index) {
    if (oldest() == index) return;
    unlink(index);
    linkBetween(index, Ends, oldest());
}

void SectorBuffers::forget(int8_t index) {
    Label& label = labels_[size_t(index)];
    if (label.valid) unhash(index);
    label.valid = false;
    label.reserved = false;
    makeOldest(index);
}

void SectorBuffers::allReserved() { throw MachineFault("every sector buffer is being filled at once"); }

void SectorBuffers::release(FarPtr buffer) { forget(indexOf(buffer)); }

void SectorBuffers::dropFrom(uint32_t fileId, uint32_t firstSector) {
    // Goes by index, not along the ring, because forget() reorders the ring.
    for (int8_t i = 0; i < Count; ++i) {
        const Label& label = labels_[size_t(i)];
        if (label.valid && label.fileId == fileId && label.sector >= firstSector) forget(i);
    }
}

void SectorBuffers::drop(uint32_t fileId, uint32_t sector) {
    if (const int8_t index = lookUp(bucketOf(fileId, sector), fileId, sector); index != None) forget(index);
}

}  // namespace pc
