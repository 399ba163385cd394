// kelva's spell check over its open dictionary: whether a word is known
// (the search and its retries, dictionary/spelling.h) and, for one that is
// not, the words to suggest, best first: the folded index's and those one
// slip away (dictionary/typos.h). The folded and typo indexes are the
// files beside the index with the extensions .fdx and .tdx; they are
// opened, read and closed within each call, so the language switch and
// removal need not know them. A missing file gives no candidates of its own.
#pragma once

#include <cstdint>

#include "dictionary/dictionary_paths.h"
#include "dictionary/folded.h"
#include "dictionary/spelling.h"
#include "dictionary/store.h"
#include "dictionary/typos.h"

namespace lexavo::dictionary {

struct SpellCheckBuffers {
    SpellingBuffers spelling;
    FoldedLookup folded;                   // candidates and count after foldedSuggestions
    uint8_t foldedPath[PathBytes];
    uint8_t key[CodeBufferBytes];
    uint8_t typoPath[PathBytes];
    TypoBuffers typos;
};
static_assert(alignof(SpellCheckBuffers) == 1);

// The code page a language's dictionary is kept in (0 Danish, 1 Spanish,
// 2 German, 3 Portuguese, 4 Russian): its folded index is folded with it.
uint16_t codePageOfLanguage(uint16_t language);

// The spell check on Space: word (NUL-terminated) found as typed, or by a
// retry with the capitals of the display code page.
bool spellingKnown(Cpu& cpu, DictionaryStore& store, SpellCheckBuffers& buffers, const uint8_t* word);

// The suggestions for word that the spell check knows, best first, into
// buffers.folded.candidates; returns their number (0 to 5). variety
// (European or Brazilian, folded.h) decides which spelling leads.
uint16_t foldedSuggestions(Cpu& cpu, DictionaryStore& store, const DictionaryPaths& paths, uint16_t codePage,
                           SpellCheckBuffers& buffers, const uint8_t* word, uint8_t variety = European);

}  // namespace lexavo::dictionary
