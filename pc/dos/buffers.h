// DOS's sector buffers (BUFFERS=30): 512-byte sectors in PC memory, shared
// by every handle, looked up by file and sector. A hit costs a copy in
// memory; a miss is filled through INT 13h. Writes go through at once (the
// caller writes the sector out after changing it), so a buffer never holds
// the only copy of anything and can be reused without a flush.
//
// A buffer being filled is reserved and holds nothing until it is
// labelled, so whatever runs during its INT 13h (a resident hook, a timer
// tick) never finds bytes under a label that has not yet got them.
//
// Every INT 21h read asks for a sector, so the look-up is a small hash of
// (file, sector) with chains through the labels, and the use order is a
// list from the least to the most recently used buffer: finding, reusing
// and labelling cost the same with 30 buffers as with 3.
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

    explicit SectorBuffers(FarPtr base);

    // The buffer holding the sector, if one does; counts as a use. Every
    // read asks, so this and what it uses are inline.
    std::optional<FarPtr> find(uint32_t fileId, uint32_t sector) {
        FarPtr buffer;
        if (!find(fileId, sector, buffer)) return std::nullopt;
        return buffer;
    }
    // The same into `buffer`, which is left alone on a miss: what a read
    // asks with (an optional's flag and place would go through memory).
    bool find(uint32_t fileId, uint32_t sector, FarPtr& buffer) {
        const int8_t index = lookUp(bucketOf(fileId, sector), fileId, sector);
        if (index == None) {
            ++misses_;
            return false;
        }
        makeNewest(index);
        ++hits_;
        buffer = at(size_t(index));
        return true;
    }
    // The least recently used buffer not being filled, reserved for the
    // caller to fill; it holds nothing until labelled or released. Inline
    // with label(), as every miss takes both.
    FarPtr reserve() {
        // The buffers holding nothing stand at the old end of the use order.
        int8_t victim = oldest();
        while (victim != Ends && labels_[size_t(victim)].reserved) victim = labels_[size_t(victim)].newer;
        if (victim == Ends) [[unlikely]] allReserved();
        Label& label = labels_[size_t(victim)];
        if (label.valid) unhash(victim);
        label.valid = false;
        label.reserved = true;
        makeNewest(victim);
        return at(size_t(victim));
    }
    // The reserved buffer now holds the sector (and no other buffer does).
    void label(FarPtr buffer, uint32_t fileId, uint32_t sector) {
        // Another buffer may have got the sector while this one was filled.
        const int bucket = bucketOf(fileId, sector);
        if (const int8_t other = lookUp(bucket, fileId, sector); other != None) [[unlikely]] forget(other);
        const int8_t index = indexOf(buffer);
        Label& label = labels_[size_t(index)];
        if (label.valid) unhash(index);
        label.valid = true;
        label.reserved = false;
        label.fileId = fileId;
        label.sector = sector;
        hash(index, bucket);
        makeNewest(index);
    }
    void release(FarPtr buffer);
    // Forgets the file's sectors from `firstSector` on.
    void dropFrom(uint32_t fileId, uint32_t firstSector);
    // Forgets one sector (a transfer that failed or was ignored).
    void drop(uint32_t fileId, uint32_t sector);

    uint64_t hits() const { return hits_; }
    uint64_t misses() const { return misses_; }

private:
    // About four times the buffers: a chain is nearly always one label or
    // none, so the walk seldom goes the less usual way.
    static constexpr int Buckets = 128;
    static constexpr int8_t None = -1;
    struct Label {
        bool valid = false;
        bool reserved = false;
        uint8_t bucket = 0;    // the one it is hashed in, while valid
        uint32_t fileId = 0;
        uint32_t sector = 0;
        int8_t chain = None;   // the next valid label of its bucket
        int8_t newer = None;   // the use order
        int8_t older = None;
    };
    // The use order is a ring through one more label, which holds no
    // buffer: its newer is the least recently used buffer, its older the
    // most recently used one. No link is ever None, so moving a buffer
    // tests nothing.
    static constexpr int8_t Ends = Count;
    int8_t oldest() const { return labels_[size_t(Ends)].newer; }
    int8_t newest() const { return labels_[size_t(Ends)].older; }
    FarPtr at(size_t index) const { return base_.plusWrapped(uint16_t(index * SectorBytes)); }
    int8_t indexOf(FarPtr buffer) const { return int8_t((buffer.offset - base_.offset) / SectorBytes); }
    static int bucketOf(uint32_t fileId, uint32_t sector) {
        static_assert(Buckets == 1 << 7, "the bucket is the hash's top seven bits");
        return int((fileId * 0x9E3779B1u ^ sector * 0x85EBCA6Bu) >> 25);
    }
    int8_t lookUp(int bucket, uint32_t fileId, uint32_t sector) const {
        for (int8_t i = buckets_[size_t(bucket)]; i != None; i = labels_[size_t(i)].chain) {
            const Label& label = labels_[size_t(i)];
            if (label.fileId == fileId && label.sector == sector) return i;
        }
        return None;
    }
    void hash(int8_t index, int bucket) {
        Label& label = labels_[size_t(index)];
        int8_t& head = buckets_[size_t(bucket)];
        label.bucket = uint8_t(bucket);
        label.chain = head;
        head = index;
    }
    void unhash(int8_t index) {
        Label& label = labels_[size_t(index)];
        int8_t* link = &buckets_[label.bucket];
        while (*link != index) link = &labels_[size_t(*link)].chain;
        *link = label.chain;
        label.chain = None;
    }
    void unlink(int8_t index) {
        const Label& label = labels_[size_t(index)];
        labels_[size_t(label.older)].newer = label.newer;
        labels_[size_t(label.newer)].older = label.older;
    }
    // Puts the buffer, not in the ring, between `older` and `newer`.
    void linkBetween(int8_t index, int8_t older, int8_t newer) {
        Label& label = labels_[size_t(index)];
        label.older = older;
        label.newer = newer;
        labels_[size_t(older)].newer = index;
        labels_[size_t(newer)].older = index;
    }
    void makeNewest(int8_t index) {
        if (newest() == index) return;
        unlink(index);
        linkBetween(index, newest(), Ends);
    }
    [[noreturn, gnu::cold, gnu::noinline]] static void allReserved();
    void makeOldest(int8_t index);
    // The buffer holds nothing any more and is the first to be reused.
    void forget(int8_t index);

    FarPtr base_;
    std::array<Label, Count + 1> labels_{};
    std::array<int8_t, Buckets> buckets_{};
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
};

}  // namespace pc
