#include "pc/dos/buffers.h"

#include "pc/fault.h"

namespace pc {

std::optional<FarPtr> SectorBuffers::find(uint32_t fileId, uint32_t sector) {
    for (size_t i = 0; i < labels_.size(); ++i) {
        Label& label = labels_[i];
        if (label.valid && label.fileId == fileId && label.sector == sector) {
            label.lastUse = ++clock_;
            ++hits_;
            return at(i);
        }
    }
    ++misses_;
    return std::nullopt;
}

FarPtr SectorBuffers::reserve() {
    size_t victim = labels_.size();
    for (size_t i = 0; i < labels_.size(); ++i) {
        if (labels_[i].reserved) continue;
        if (!labels_[i].valid) {
            victim = i;
            break;
        }
        if (victim == labels_.size() || labels_[i].lastUse < labels_[victim].lastUse) victim = i;
    }
    if (victim == labels_.size()) throw MachineFault("every sector buffer is being filled at once");
    labels_[victim] = Label{false, true, 0, 0, ++clock_};
    return at(victim);
}

void SectorBuffers::label(FarPtr buffer, uint32_t fileId, uint32_t sector) {
    drop(fileId, sector);
    labels_[indexOf(buffer)] = Label{true, false, fileId, sector, ++clock_};
}

void SectorBuffers::release(FarPtr buffer) { labels_[indexOf(buffer)] = Label{}; }

void SectorBuffers::dropFrom(uint32_t fileId, uint32_t firstSector) {
    for (Label& label : labels_)
        if (label.valid && label.fileId == fileId && label.sector >= firstSector) label.valid = false;
}

void SectorBuffers::drop(uint32_t fileId, uint32_t sector) {
    for (Label& label : labels_)
        if (label.valid && label.fileId == fileId && label.sector == sector) label.valid = false;
}

}  // namespace pc
