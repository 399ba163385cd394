// Splitting one fuzzer input into the several files a reader takes.
//
// An input is a list of pieces, each introduced by a 16-bit little-endian
// length. A length running past the end takes what is left, and pieces that
// are missing are empty, so every byte string is a valid input and the
// fuzzer's mutations never fall outside the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lexavo::fuzz {

inline std::vector<std::vector<uint8_t>> splitPieces(std::span<const uint8_t> input, size_t count) {
    std::vector<std::vector<uint8_t>> pieces(count);
    size_t at = 0;
    for (size_t i = 0; i < count && at < input.size(); ++i) {
        size_t length = input[at];
        if (at + 1 < input.size()) length |= size_t(input[at + 1]) << 8;
        at += 2;
        if (at > input.size()) break;
        length = i + 1 == count ? input.size() - at : std::min(length, input.size() - at);
        pieces[i].assign(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(at + length));
        at += length;
    }
    return pieces;
}

inline std::vector<uint8_t> joinPieces(const std::vector<std::vector<uint8_t>>& pieces) {
    std::vector<uint8_t> out;
    for (const auto& piece : pieces) {
        out.push_back(uint8_t(piece.size()));
        out.push_back(uint8_t(piece.size() >> 8));
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

// A finding: the harness's own invariant did not hold. Aborting lets the
// fuzzer (and the corpus runner) report the input.
[[noreturn]] void fail(const char* what);

}  // namespace lexavo::fuzz
