// The spelling suggestions over any folded index (.fdx), typo index (.tdx)
// and word: they never read outside the files nor their buffers, list at
// most five words of at most 34 bytes, and come out the same whether the
// typo index is read through the file callback, as kelva reads it through
// DOS, or in place, as the tools read it.
#include <cstring>
#include <vector>

#include "dictionary/typos.h"
#include "tests/fuzz/fuzz_input.h"

namespace dict = lexavo::dictionary;

namespace {

uint16_t readPiece(void* context, uint32_t offset, uint8_t* bytes, uint16_t count) {
    const auto& piece = *static_cast<const std::vector<uint8_t>*>(context);
    if (offset >= piece.size()) return 0;
    const size_t got = std::min<size_t>(count, piece.size() - offset);
    std::memcpy(bytes, piece.data() + offset, got);
    return uint16_t(got);
}

struct Listed {
    uint8_t words[dict::FoldedCandidates][dict::FoldedWordBytes + 1];
    uint8_t count;
};

Listed suggest(const std::vector<std::vector<uint8_t>>& pieces, bool inPlace, uint8_t variety) {
    // Every text counts as known, so the readers alone decide the list.
    const dict::FindText known = [](void*, std::span<const uint8_t>) { return true; };
    const auto& folded = pieces[0];
    const auto& typos = pieces[1];
    const uint32_t typoSize = uint32_t(inPlace ? typos.size() - typos.size() % dict::TypoBucketBytes : typos.size());
    const dict::SuggestionFiles files{readPiece, const_cast<std::vector<uint8_t>*>(&folded), uint32_t(folded.size()),
                                      const_cast<std::vector<uint8_t>*>(&typos), typoSize,
                                      inPlace ? typos.data() : nullptr};
    dict::FoldedLookup lookup{};
    lookup.variety = variety;
    dict::TypoBuffers buffers{};
    const std::vector<uint8_t>& word = pieces[2];
    const uint16_t count = dict::suggestSpellings(dict::lettersOf(860), files, {word.data(), word.size()}, known,
                                                  nullptr, lookup, buffers);
    if (count != lookup.count || count > dict::FoldedCandidates) lexavo::fuzz::fail("more than five suggestions");
    Listed listed{};
    listed.count = lookup.count;
    for (uint8_t i = 0; i < lookup.count; ++i) {
        if (std::memchr(lookup.candidates[i], 0, dict::FoldedWordBytes + 1) == nullptr)
            lexavo::fuzz::fail("a suggestion without its end");
        std::memcpy(listed.words[i], lookup.candidates[i], dict::FoldedWordBytes + 1);
    }
    return listed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pieces = lexavo::fuzz::splitPieces({data, size}, 3);
    if (pieces[2].size() > dict::FoldedWordBytes * 2) return 0;
    const uint8_t variety = pieces[2].empty() ? 0 : uint8_t(pieces[2][0] & 1);
    // In place the reader sees whole buckets only; through the callback a
    // last partial bucket reads short and counts as no key: the same.
    const Listed through = suggest(pieces, false, variety);
    const Listed inPlace = suggest(pieces, true, variety);
    if (through.count != inPlace.count) lexavo::fuzz::fail("the two ways of reading the typo index disagree");
    for (uint8_t i = 0; i < through.count; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(through.words[i]), reinterpret_cast<const char*>(inPlace.words[i])) != 0)
            lexavo::fuzz::fail("the two ways of reading the typo index disagree");
    return 0;
}
