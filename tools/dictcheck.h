// Verifying a built dictionary against everything the resident program
// relies on, and dumping it as UTF-8.
#pragma once

#include <string>
#include <vector>

#include "tools/codepage.h"
#include "tools/dictionary_image.h"

namespace lexavo::tools {

struct DictionaryProblem {
    std::string where;  // "entry 12", "poreng.rec offset 345", "poreng.sbs slot 42"
    std::string what;
};

// Whole entries, the end marker last (and nowhere before it), no entry
// twice in a row, heads and tails, offsets inside their files, records
// ended by "*" with their translations' 0 bytes, lengths, code 42, the
// table's slot 42, the order of the index, the round trip of every word
// and translation through the table, and the folded index when there is
// one (tools/folded_index.h).
std::vector<DictionaryProblem> checkDictionary(const DictionaryImage& image, const CodePage& codePage);

// The same check keeping only the first `keepAtMost` problems, and the
// count of all of them: bounded memory on a file that is broken throughout.
struct DictionaryReport {
    std::vector<DictionaryProblem> first;
    size_t total = 0;
};
DictionaryReport checkDictionary(const DictionaryImage& image, const CodePage& codePage, size_t keepAtMost);

// What dictcheck prints before it only counts.
inline constexpr size_t MostProblemsShown = 100;

}  // namespace lexavo::tools
