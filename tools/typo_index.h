// The typo index (.tdx, format in dictionary/typos.h) on the host: mkdict
// builds it from the index and the word frequency list; dictcheck checks
// its shape. Kept apart from the folded index: it only reads the index.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "tools/dictionary_image.h"
#include "tools/folded_index.h"

namespace lexavo::tools {

struct TypoIndexFigures {
    size_t keys = 0;
    size_t buckets = 0;
    size_t largest = 0;     // entries of the fullest bucket
};

// One entry for each folded key of the single words of the index (end
// marker and phrases apart): ranked by the most common of its words (the
// frequency list, and whether the word has translations), in as few
// buckets as hold them all.
Bytes buildTypoIndex(const FoldedWords& words, const WordFrequencies& frequencies, TypoIndexFigures& figures);

// What dictcheck reports about image.typos: a size of no whole number of
// buckets, a bucket counting more entries than it holds, entries out of
// order.
void checkTypoIndex(const DictionaryImage& image, const std::function<void(std::string where, std::string what)>& problem);

// Brazilian-only spellings (data/por-eng/poreng.var: one word a line,
// UTF-8, # comments), in the page's bytes; words the page cannot store are
// skipped. Throws when the file cannot be read.
std::set<std::string> readVarieties(const std::filesystem::path& path, const CodePage& codePage);

}  // namespace lexavo::tools
