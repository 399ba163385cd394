// kelva's spell check over its open dictionary: whether a word is known
// (the search and its retries, dictionary/spelling.h) and, for one that is
// not, the folded index's words for it, best first (dictionary/folded.h).
// The folded index is the file beside the index with the extension .fdx;
// it is opened, read and closed within each call, so the language switch
// and removal need not know it. A missing file means no candidates.
#pragma once

#include <cstdint>

#include "dictionary/dictionary_paths.h"
#include "dictionary/folded.h"
#include "dictionary/spelling.h"
#include "dictionary/store.h"

namespace lexavo::dictionary {

struct SpellCheckBuffers {
    SpellingBuffers spelling;
    FoldedLookup folded;                   // candidates and count after foldedSuggestions
    uint8_t foldedPath[PathBytes];
    uint8_t key[CodeBufferBytes];
};
static_assert(alignof(SpellCheckBuffers) == 1);

// The code page a language's dictionary is kept in (0 Danish, 1 Spanish,
// 2 German, 3 Portuguese, 4 Russian): its folded index is folded with it.
uint16_t codePageOfLanguage(uint16_t language);

// The spell check on Space: word (NUL-terminated) found as typed, or by a
// retry with the capitals of the display code page.
bool spellingKnown(Cpu& cpu, DictionaryStore& store, SpellCheckBuffers& buffers, const uint8_t* word);

// The folded index's candidates for word that the index holds, in its
// order, into buffers.folded.candidates; returns their number (0 to 5).
uint16_t foldedSuggestions(Cpu& cpu, DictionaryStore& store, const DictionaryPaths& paths, uint16_t codePage,
                           SpellCheckBuffers& buffers, const uint8_t* word);

}  // namespace lexavo::dictionary
