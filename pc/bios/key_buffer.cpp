/*
 * Runs the key ring on the words in guest memory and holds no copy, so programs that read or
 * change head, tail or bounds stay in step with it. store() moves only the tail, and take() only
 * the head.
 */
#include "pc/bios/key_buffer.h"

#include "pc/bios/bios_data.h"

namespace pc {

namespace {
constexpr FarPtr field(uint16_t offset) { return FarPtr(BiosDataSegment, offset); }
constexpr uint16_t HeadField = offsetof(BiosDataArea, keyBufferHead);
constexpr uint16_t TailField = offsetof(BiosDataArea, keyBufferTail);
constexpr uint16_t StartField = offsetof(BiosDataArea, keyBufferStart);
constexpr uint16_t EndField = offsetof(BiosDataArea, keyBufferEnd);
}  // namespace

uint16_t KeyBuffer::word(uint16_t offset) const { return memory_.readWord(field(offset)); }

uint16_t KeyBuffer::advanced(uint16_t offset) const {
    const uint16_t next = uint16_t(offset + 2);
    // With the default bounds, 3Ch advances to 3Eh, the end, and so wraps to 1Eh.
    return next >= word(EndField) ? word(StartField) : next;
}

bool KeyBuffer::empty() const { return word(HeadField) == word(TailField); }

bool KeyBuffer::store(uint16_t keyWord) {
    const uint16_t tail = word(TailField);
    const uint16_t next = advanced(tail);
    // Filling the last free slot would make tail equal head, which empty() reads as no keys.
    if (next == word(HeadField)) return false;
    memory_.writeWord(field(tail), keyWord);
    memory_.writeWord(field(TailField), next);
    return true;
}

std::optional<uint16_t> KeyBuffer::peek() const {
    if (empty()) return std::nullopt;
    return memory_.readWord(field(word(HeadField)));
}

std::optional<uint16_t> KeyBuffer::take() {
    if (empty()) return std::nullopt;
    const uint16_t head = word(HeadField);
    const uint16_t keyWord = memory_.readWord(field(head));
    memory_.writeWord(field(HeadField), advanced(head));
    return keyWord;
}

void KeyBuffer::clear() {
    const uint16_t start = word(StartField);
    // The old key words stay in memory; only the offsets are reset.
    memory_.writeWord(field(HeadField), start);
    memory_.writeWord(field(TailField), start);
}

}  // namespace pc
