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
    size_t dropped = 0;     // keys past a full bucket, the least common left out
    size_t largest = 0;     // entries of the fullest bucket
};

// One entry for each folded key of the single words of the index (end
// marker and phrases apart): ranked by the most common of its words (the
// frequency list, and whether the word has translations).
Bytes buildTypoIndex(const DictionaryImage& image, uint16_t codePage, const WordFrequencies& frequencies,
                     TypoIndexFigures& figures);

// What dictcheck reports about image.typos: a directory that does not
// count up within the file, a bucket larger than a reader takes.
void checkTypoIndex(const DictionaryImage& image, const std::function<void(std::string where, std::string what)>& problem);

// Brazilian-only spellings (data/por-eng/poreng.var: one word a line,
// UTF-8, # comments), in the page's bytes; words the page cannot store are
// skipped. Throws when the file cannot be read.
std::set<std::string> readVarieties(const std::filesystem::path& path, const CodePage& codePage);

}  // namespace lexavo::tools
