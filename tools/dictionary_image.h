// A dictionary's three files and its substitution table, read whole into
// host memory, and read through the format layer that kelva uses: the
// host tools' view of a built dictionary (check, dump, tests).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "dictionary/format.h"
#include "dictionary/substitution.h"

namespace lexavo::tools {

using Bytes = std::vector<uint8_t>;

Bytes readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes);
std::filesystem::path withExtension(const std::filesystem::path& stem, const char* extension);

// Throws, naming the file and the reason, when it cannot be read or is no
// substitution table (empty, a 0 byte, a line longer than a slot's four
// characters: the loader would cut it without a word).
dictionary::SubstitutionTable loadTableFile(const std::filesystem::path& path);
// Why these bytes are no substitution table file, or empty when they are one.
std::string substitutionFileProblem(std::span<const uint8_t> bytes);

// Codes of a text through the table, and the text of codes, with room for
// anything (the 34-code limit is the callers' to check).
// The first form indexes the table for the one text; a caller with many
// texts indexes it once (dictionary::indexSlots) and passes the index.
Bytes encodeWithTable(const dictionary::SubstitutionTable& table, const std::string& text);
Bytes encodeWithTable(const dictionary::SubstitutionTable& table, const dictionary::SlotIndex& index,
                      const std::string& text);
std::string decodeWithTable(const dictionary::SubstitutionTable& table, const Bytes& codes);

struct DictionaryImage {
    dictionary::SubstitutionTable table{};
    Bytes index;
    Bytes tails;
    Bytes records;
    Bytes folded;   // the folded index (STEM.fdx), empty when the dictionary has none
    Bytes typos;    // the typo index (STEM.tdx), empty when the dictionary has none

    // Whole entries only, the end marker included.
    uint32_t entryCount() const { return static_cast<uint32_t>(index.size() / dictionary::IndexEntryBytes); }
    dictionary::IndexEntry entry(uint32_t position) const;
    // The stored word's codes (at most 34) and its decoded text, as the
    // search reads them.
    Bytes keyCodes(uint32_t position) const;
    std::string word(uint32_t position) const;
    // The same text into text (36 bytes), NUL-terminated; returns its length.
    uint16_t wordInto(uint32_t position, std::span<uint8_t> text) const;
    // The decoded translations of the entry's record, in order.
    std::vector<std::string> translations(uint32_t position) const;
};

DictionaryImage loadDictionary(const std::filesystem::path& tablePath, const std::filesystem::path& stem);

// The lower-bound bisection of the resident search over the image: the
// first position whose word is not smaller than `word`, and whether it is
// equal. The end marker is never compared while halving.
struct SearchResult {
    uint32_t position;
    bool found;
};
// Compares in place, allocating nothing.
SearchResult findWord(const DictionaryImage& image, std::span<const uint8_t> word);
SearchResult findWord(const DictionaryImage& image, const std::string& word);

}  // namespace lexavo::tools
