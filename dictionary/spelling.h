// The spell check's question: is a word known? The search answers for one
// exact text (a-z counting as A-Z, every other byte as itself); before the
// spell check calls a word unknown it asks again, each time with one more
// search:
//   - in small letters, with the capitals of the code page (OPÇÃO as opção);
//   - in the spelling before the 1990 agreement: without a silent c or p
//     before c, ç or t (acção as ação, óptimo as ótimo), each such letter
//     dropped alone and then all of them;
//   - a word with hyphens when each part is known the same ways
//     (palavra-passe, sub-processo), a verb before -lo, -la, -los or -las
//     as its infinitive (fazê-lo as fazer, parti-lo as partir, pô-lo as pôr).
// A number with ª or º (1ª, 2º, 3ºs) and nº (nºs, Nº) are known without a
// search, in the code pages that have those signs.
// The files and the search stay as they are; kelva's spell check on Space
// and the tools' unknownwords ask through this one function.
#pragma once

#include <cstdint>
#include <span>

#include "dictionary/format.h"
#include "dictionary/letters.h"

namespace lexavo::dictionary {

// The search the retries go to: true when text is found. Text is NUL
// terminated just past its span.
using FindText = bool (*)(void* context, std::span<const uint8_t> text);

// The retries' texts; kelva keeps them in its data area.
struct SpellingBuffers {
    uint8_t lowered[CodeBufferBytes];
    uint8_t part[CodeBufferBytes];
    uint8_t variant[CodeBufferBytes];
};
static_assert(alignof(SpellingBuffers) == 1);

// True when word (NUL terminated just past its span) is found as typed or
// by one of the retries. A word longer than the search can match
// (CodeBufferBytes - 1) is only searched as typed.
bool knownSpelling(const CodePageLetters& letters, std::span<const uint8_t> word, SpellingBuffers& buffers,
                   FindText find, void* context);

template <class Find>
bool knownSpelling(const CodePageLetters& letters, std::span<const uint8_t> word, SpellingBuffers& buffers,
                   Find& find) {
    return knownSpelling(
        letters, word, buffers,
        [](void* context, std::span<const uint8_t> text) { return bool((*static_cast<Find*>(context))(text)); },
        &find);
}

}  // namespace lexavo::dictionary
