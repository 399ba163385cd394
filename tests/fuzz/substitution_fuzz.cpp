// The substitution-table loader on any bytes: the whole-file load and the
// resident program's piecewise load agree whatever the read sizes, slot 0 is
// empty and slot 119 a space, every slot is terminated, and encoding then
// decoding stays within its buffers.
#include <cstring>

#include "dictionary/substitution.h"
#include "tests/fuzz/fuzz_input.h"

namespace dict = lexavo::dictionary;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the read size of the piecewise load (1 to 256).
    const size_t chunk = size_t(data[0]) + 1;
    const std::span<const uint8_t> file(data + 1, size - 1);

    dict::SubstitutionTable whole{};
    dict::loadSubstitutionTable(whole, file);

    dict::SubstitutionTable pieces{};
    dict::SubstitutionReader reader{};
    dict::beginSubstitutionLoad(pieces, reader);
    for (size_t at = 0; at < file.size(); at += chunk)
        if (dict::feedSubstitutionBytes(pieces, reader, file.subspan(at, std::min(chunk, file.size() - at))) == 1) break;
    dict::finishSubstitutionLoad(pieces, reader);

    if (std::memcmp(&whole, &pieces, sizeof whole) != 0) lexavo::fuzz::fail("piecewise load differs from whole load");
    if (dict::slotLength(whole, 0) != 0) lexavo::fuzz::fail("slot 0 is not empty");
    if (std::memcmp(whole.slots[dict::SpaceCode], " ", 2) != 0) lexavo::fuzz::fail("slot 119 is not a space");
    for (uint16_t slot = 0; slot < dict::SlotCount; ++slot)
        if (dict::slotLength(whole, uint8_t(slot)) > 4) lexavo::fuzz::fail("slot longer than four characters");

    // Whatever the table holds, its own texts encode and decode in bounds.
    uint8_t text[64] = {};
    std::memcpy(text, file.data(), std::min(file.size(), sizeof text - 1));
    uint8_t codes[40];
    const uint16_t count = dict::encodeText(whole, text, codes);
    if (count > sizeof codes) lexavo::fuzz::fail("encoder wrote past its buffer");
    uint8_t decoded[40];
    dict::decodeCodes(whole, std::span<const uint8_t>(codes, count), decoded);
    if (std::memchr(decoded, 0, sizeof decoded) == nullptr) lexavo::fuzz::fail("decoded text is not terminated");
    return 0;
}
