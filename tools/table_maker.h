// Making a substitution table from a dictionary's own words, so that the
// frequent groups of two to four characters get one code each.
//
// Slot 0 stays empty and slot 119 holds the space, as the loader forces.
// Slot 42 gets a text that no translation contains (four bytes 255, or
// another unused text), so code 42, which ends a record, never comes out of
// a translation. Slot 254, the fallback, holds "?". Every byte of the corpus
// (and the letters, digits and usual punctuation a user may type) gets a
// slot of its own; the groups stand before all single characters, longer
// groups before shorter ones and groups that start with a space before slot
// 119, since the encoder takes the first slot that matches, not the longest.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dictionary/substitution.h"
#include "tools/dictionary_image.h"

namespace lexavo::tools {

struct TableCorpus {
    std::vector<std::string> words;         // headwords and forms, code page bytes
    std::vector<std::string> translations;  // code page bytes
};

struct MadeTable {
    std::array<std::string, dictionary::SlotCount> slots;
    std::vector<std::string> problems;  // bytes no slot can hold
};

MadeTable makeSubstitutionTable(const TableCorpus& corpus, int codePage);

// The .sbs file: lines 1 to 255, each ended by a line feed.
Bytes substitutionFileBytes(const MadeTable& table);

}  // namespace lexavo::tools
