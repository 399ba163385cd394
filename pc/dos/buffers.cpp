#include "pc/dos/buffers.h"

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

FarPtr SectorBuffers::claim(uint32_t fileId, uint32_t sector) {
    size_t victim = 0;
    for (size_t i = 0; i < labels_.size(); ++i) {
        if (!labels_[i].valid) {
            victim = i;
            break;
        }
        if (labels_[i].lastUse < labels_[victim].lastUse) victim = i;
    }
    labels_[victim] = Label{true, fileId, sector, ++clock_};
    return at(victim);
}

void SectorBuffers::dropFrom(uint32_t fileId, uint32_t firstSector) {
    for (Label& label : labels_)
        if (label.valid && label.fileId == fileId && label.sector >= firstSector) label.valid = false;
}

void SectorBuffers::drop(uint32_t fileId, uint32_t sector) {
    for (Label& label : labels_)
        if (label.valid && label.fileId == fileId && label.sector == sector) label.valid = false;
}

}  // namespace pc
