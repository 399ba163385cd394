// The folded index on the host: building it from an index and a word
// frequency list (mkdict), checking it against the index (dictcheck), and
// the suggestions kelva's Suggested Spelling window lists for a word
// (lexavo suggest). Format in dictionary/folded.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/codepage.h"
#include "tools/dictionary_image.h"

namespace lexavo::tools {

// How often words occur, by their code page bytes in small letters.
using WordFrequencies = std::unordered_map<std::string, uint64_t>;

// "count<TAB>word" lines of UTF-8 (data/scripts/frequencies.sh); words the
// page cannot store are skipped, a word listed twice adds up. Throws on a
// line of another shape, naming it.
WordFrequencies readFrequencies(const std::filesystem::path& path, const CodePage& codePage);

// Every single word of an index (end marker and phrases apart) that folds
// to a key, with that key, in the order of the index: decoded and folded
// once for both the folded and the typo index.
struct FoldedWords {
    struct Word {
        uint32_t position;    // in the index
        uint32_t at;          // the word's bytes in text, its key right after them
        uint8_t length;
        uint8_t keyLength;
    };
    const DictionaryImage& image;
    uint16_t codePage;
    std::vector<Word> words;
    std::string text;
    std::string_view word(const Word& w) const { return {text.data() + w.at, w.length}; }
    std::string_view key(const Word& w) const { return {text.data() + w.at + w.length, w.keyLength}; }
};
FoldedWords foldedWords(const DictionaryImage& image, uint16_t codePage);

struct FoldedIndexFigures {
    size_t keys = 0;
    size_t candidates = 0;
    size_t ranked = 0;       // candidates the frequency list knows
};

// The folded index of every single word of the index (end marker and
// phrases apart): candidates deduplicated by their small letters (the one
// already in small letters kept), ranked by frequency, then by the order of
// the index; the five best of each key. Spellings of the brazilian set
// (code page bytes) follow the others, behind the record's TAB.
Bytes buildFoldedIndex(const FoldedWords& words, const WordFrequencies& frequencies, FoldedIndexFigures& figures, const std::set<std::string>& brazilian = {});

// What dictcheck reports about image.folded, words in UTF-8: malformed
// records, keys out of order or repeated, a candidate that does not fold to
// its key, and a record that needs none (every candidate is its key). A
// candidate the index does not hold is what a word deleted or changed
// through kelva leaves (dictionary/folded.h), and no problem.
void checkFoldedIndex(const DictionaryImage& image, uint16_t codePage,
                      const std::function<void(std::string where, std::string what)>& problem);

// The list kelva's Suggested Spelling window opens with for a word the
// spell check does not know (code page bytes): the folded index's
// candidates that the spell check knows (for a hyphenated word, its parts
// looked up alone and joined), best first, then the words one slip away
// (dictionary/typos.h, through image.typos), then the entries of the word
// list at the word's place that are not among them, five rows in all;
// empty for a known word. variety (dictionary::European or Brazilian)
// decides which of two spellings of a word leads.
std::vector<std::string> suggestionsFor(const DictionaryImage& image, uint16_t codePage, const std::string& word,
                                        uint8_t variety = 0);

}  // namespace lexavo::tools
